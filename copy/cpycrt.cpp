/*
** The destination table's own statements: DROP TABLE (REPLACE, and after a
** failed CREATE or REPLACE) and CREATE TABLE from the source query's
** columns (CREATE, REPLACE, and APPEND into a missing table).  Names go in
** double quotes with their quotes doubled.
*/
#include <cstring>

#include "copy/cpytbl.h"

namespace {

/* The declared type of a NUMBER column.  A NUMBER without a precision
** stays NUMBER, which keeps fractions (FLOAT when _COPYNUMBERTOFLOAT asks
** for it); a binary precision stays FLOAT(b); any other is DECIMAL with its
** precision and its scale, a negative one included. */
int numberType(CopyEngineRecord *engine, CopyText *t, const CopyColumnDescriptor *c)
{
    // Room for a sign, ten digits and the NUL.
    char digits[12];
    // Comes before the plain NUMBER case, which would otherwise catch these columns too. A column
    // without a precision but with a positive scale still becomes NUMBER.
    if (engine->numberToFloat != 0 && c->width <= 0 && c->scale <= 0)
        return cpytxtapp(engine, t, "FLOAT", 5);
    if (c->width <= 0)
        return cpytxtapp(engine, t, "NUMBER", 6);
    // A scale of -127 marks a binary precision: width 126 gives FLOAT(126). Without this test the
    // column would be declared DECIMAL(126,-127).
    if (c->scale == -127) {
        cpytoa(engine, c->width, digits);
        if (cpytxtapp(engine, t, "FLOAT(", 6) != 0 || cpytxtapp(engine, t, digits, std::strlen(digits)) != 0)
            return -1;
        return cpytxtapp(engine, t, ")", 1);
    }
    if (cpytxtapp(engine, t, "DECIMAL(", 8) != 0)
        return -1;
    cpytoa(engine, c->width, digits);
    if (cpytxtapp(engine, t, digits, static_cast<uint32_t>(std::strlen(digits))) != 0)
        return -1;
    // A zero scale is left out: 10 and 0 give DECIMAL(10), 10 and 2 give DECIMAL(10,2), 5 and -2
    // give DECIMAL(5,-2).
    if (c->scale != 0) {
        cpytoa(engine, c->scale, digits);
        if (cpytxtapp(engine, t, ",", 1) != 0 ||
            cpytxtapp(engine, t, digits, static_cast<uint32_t>(std::strlen(digits))) != 0)
            return -1;
    }
    return cpytxtapp(engine, t, ")", 1);
}

// Tells whether the type is written with a length. The whole name is compared, so LONG RAW does
// not pass as RAW and goes without one, as do LONG and ROWID.
bool sized(const CopyColumnDescriptor *c)
{
    if (std::strcmp(c->typeName, "DATE") == 0 || c->width < 1)
        return false;
    return std::strcmp(c->typeName, "CHAR") == 0 || std::strcmp(c->typeName, "RAW") == 0 ||
           std::strcmp(c->typeName, "VARCHAR2") == 0;
}

// Writes one column, for example "NAME" VARCHAR2(30) NOT NULL. On failure the text is left half
// written, and cpygcr throws the buffer away.
int appendColumn(CopyEngineRecord *engine, CopyText *t, const CopyColumnDescriptor *c)
{
    if (cpytxtqnm(engine, t, c->name) != 0 || cpytxtapp(engine, t, " ", 1) != 0)
        return -1;
    if (std::strcmp(c->typeName, "NUMBER") == 0) {
        if (numberType(engine, t, c) != 0)
            return -1;
    } else {
        if (cpytxtapp(engine, t, c->typeName, static_cast<uint32_t>(std::strlen(c->typeName))) != 0)
            return -1;
        if (sized(c)) {
            char digits[12];
            cpytoa(engine, c->width, digits);
            if (cpytxtapp(engine, t, "(", 1) != 0 ||
                cpytxtapp(engine, t, digits, static_cast<uint32_t>(std::strlen(digits))) != 0 ||
                cpytxtapp(engine, t, ")", 1) != 0)
                return -1;
        }
    }
    // A nullable column gets no clause.
    if (std::strcmp(c->nullability, "NOT NULL") == 0 && cpytxtapp(engine, t, " NOT NULL", 9) != 0)
        return -1;
    return 0;
}

} // namespace

int cpydrp(CopyEngineRecord *engine, const char *tableName, CopyDatabase database, CopyErrorRecord *error)
{
    /* 1. */
    if (database > COPY_H2) {
        cpyerrcpy(engine, error, 3);
        return -1;
    }
    /* 2. */
    char *text = engine->fixedStatement + 2;
    static constexpr char kDrop[] = "DROP TABLE ";
    // The NUL is not counted, so the quoted name starts right behind the blank.
    constexpr uint32_t kDropLength = sizeof kDrop - 1;
    std::memcpy(text, kDrop, kDropLength);
    // The name gets only the space left behind the keyword; 0 means it could not be quoted or did
    // not fit.
    uint32_t name = cpyqtn(tableName, text + kDropLength, COPY_FIXED_TEXT_SIZE - kDropLength);
    if (name == 0) {
        cpyerrown(engine, error, 903, "ZDL-00903: invalid table name");
        return -1;
    }
    // The first two bytes of the buffer hold the length of the text that follows: a quoted name of
    // 3 bytes gives 11 + 3 = 14. It is copied bytewise because a char buffer need not be aligned
    // for a 16-bit value.
    auto length = static_cast<uint16_t>(kDropLength + name);
    std::memcpy(engine->fixedStatement, &length, sizeof length);
    /* 3. */
    zesql::Call prepare;
    prepare.text = engine->fixedStatement;
    prepare.form = zesql::HostString::lengthPrefixed;
    // The statement is executed only if its prepare succeeded.
    if (cpyrun(engine, database, COPY_PREPARE_DESTINATION, prepare) < 0 ||
        cpyrun(engine, database, COPY_EXECUTE_DESTINATION, {}) < 0) {
        /* 4. */
        cpyerrdb(engine, error, CopyPosition::keep);
        return -1;
    }
    return 0;
}

// Builds the statement with cpygcr, runs it and frees its text on success and failure alike.
// Returns 0, or -1 with the error record filled.
int cpycrt(CopyEngineRecord *engine, const char *tableName, CopyColumnDescriptor **columns, uint32_t count,
           CopyDatabase database, CopyErrorRecord *error)
{
    /* 1. */
    if (database > COPY_H2) {
        cpyerrcpy(engine, error, 3);
        return -1;
    }
    /* 2. */
    int built = cpygcr(engine, tableName, columns, count);
    if (built != 0) {
        if (built == -2)
            cpyerrown(engine, error, 903, "ZDL-00903: invalid table name");
        else
            cpyerrown(engine, error, 4030, "ZDL-04030: out of process memory");
        return -1;
    }
    /* 3. */
    zesql::Call prepare;
    prepare.text = engine->statementText;
    // Runs the statement by opening and closing the destination cursor, where cpydrp uses an
    // execute. The chain stops at the first failure, so a cursor that did not open is not closed.
    bool failed = cpyrun(engine, database, COPY_PREPARE_DESTINATION, prepare) < 0 ||
                  cpyrun(engine, database, COPY_OPEN_DESTINATION, {}) < 0 ||
                  cpyrun(engine, database, COPY_CLOSE_DESTINATION, {}) < 0;
    if (failed)
        cpyerrdb(engine, error, CopyPosition::keep);
    /* 4. */
    cpysqxfre(engine, engine->statementText, engine->statementTextCapacity + 1);
    // Cleared so that the engine keeps no pointer to the freed text.
    engine->statementText = nullptr;
    engine->statementTextCapacity = 0;
    return failed ? -1 : 0;
}

// Returns 0 with the text handed to the engine, which cpycrt then frees; -2 for a bad table name;
// -1 when memory runs out.
int cpygcr(CopyEngineRecord *engine, const char *tableName, CopyColumnDescriptor **columns, uint32_t count)
{
    char quoted[COPY_FIXED_TEXT_SIZE];
    // Checked before the buffer is allocated, so a bad name leaves nothing to free.
    if (cpyqtn(tableName, quoted, sizeof quoted) == 0)
        return -2;
    CopyText t{};
    if (cpytxtini(engine, &t) != 0)
        return -1;
    // Once rc is nonzero, every later append is skipped and control falls through to the cleanup.
    int rc = cpytxtapp(engine, &t, "CREATE TABLE ", 13);
    if (rc == 0)
        rc = cpytxtapp(engine, &t, quoted, static_cast<uint32_t>(std::strlen(quoted)));
    if (rc == 0)
        rc = cpytxtapp(engine, &t, "(", 1);
    // Commas go only between columns, giving for instance CREATE TABLE "T"("ID" DECIMAL(10) NOT
    // NULL,"NAME" VARCHAR2(30)).
    for (uint32_t i = 0; rc == 0 && i < count; ++i) {
        rc = appendColumn(engine, &t, columns[i]);
        if (rc == 0 && i + 1 < count)
            rc = cpytxtapp(engine, &t, ",", 1);
    }
    if (rc == 0)
        rc = cpytxtapp(engine, &t, ")", 1);
    if (rc != 0) {
        // The engine has not been given the text yet, so it is freed here, with one byte more than
        // the capacity as in cpycrt.
        cpysqxfre(engine, t.text, t.capacity + 1);
        return -1;
    }
    engine->statementText = t.text;
    engine->statementTextCapacity = t.capacity;
    return 0;
}
