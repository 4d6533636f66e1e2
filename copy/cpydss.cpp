/*
** What the copy engine learns before a row moves: the columns of the
** source query (described into the runtime's dynamic descriptor, and again
** into a larger one when there are more than it holds), the columns of the
** destination table through "SELECT * FROM", the checks that the two sets
** fit, and the select list of the opened source cursor for the transfer.
*/
#include <cstring>

#include "copy/cpytbl.h"

namespace {

// Pairs a server type code with the name written into column descriptors. Those names drive the
// declared types in CREATE TABLE and the comparison in cpyval, so their spelling matters.
struct TypeName {
    uint16_t code;
    const char *name;
};

/* The type names of the server types a copy knows. */
constexpr TypeName kCPYdsc[] = {
    {1, "VARCHAR2"}, {96, "CHAR"}, {12, "DATE"},  {8, "LONG"},   {24, "LONG RAW"},
    {2, "NUMBER"},   {23, "RAW"},  {11, "ROWID"}, {104, "ROWID"},
};
constexpr uint32_t kCPYdsl = sizeof kCPYdsc / sizeof kCPYdsc[0];

/* The types a copy cannot move. */
constexpr uint16_t kRefused[] = {100, 101, 102, 108, 110, 112, 113, 114, 116, 122, 186, 187, 188, 189, 190, 232};

// A code missing from the table yields question marks and never null, so the result can be copied
// without a test.
const char *typeName(uint16_t code)
{
    for (uint32_t i = 0; i < kCPYdsl; ++i)
        if (kCPYdsc[i].code == code)
            return kCPYdsc[i].name;
    return "??????";
}


// Copies at most size - 1 bytes and adds the NUL: 40 bytes into a field of 31 keep 30. The source
// needs no NUL of its own, but size must be at least 1.
void copyBounded(char *to, uint32_t size, const char *from, uint32_t n)
{
    if (n > size - 1)
        n = size - 1;
    std::memcpy(to, from, n);
    to[n] = '\0';
}

/* DESCRIBE SELECT LIST of a database's statement into the descriptor, and
** again into one of the size the first describe asked for. */
int describeList(CopyEngineRecord *engine, zesql::Descriptor **descriptor, CopyDatabase database, CopyEntry entry,
                 CopyErrorRecord *error)
{
    // Works through the caller's pointer, because the descriptor may be replaced; the caller frees
    // whatever the pointer holds afterwards.
    zesql::Call call;
    call.descriptor = *descriptor;
    if (cpyrun(engine, database, entry, call) < 0) {
        cpyerrdb(engine, error, CopyPosition::take);
        return -1;
    }
    // A negative count means the descriptor was too small, and its size is the number needed: 30
    // columns against room for 12 give -30, and a descriptor for 30 takes its place.
    if ((*descriptor)->found < 0) {
        engine->descriptorColumns = static_cast<uint32_t>(-(*descriptor)->found);
        zesql::esqlFreeDescriptor(nullptr, *descriptor);
        *descriptor = zesql::esqlAllocDescriptor(nullptr, engine->descriptorColumns, engine->descriptorNameLength, 0);
        if (*descriptor == nullptr) {
            cpyerrown(engine, error, 4030, "ZDL-04030: out of process memory");
            return -1;
        }
        // The call still points at the freed descriptor and must be given the new one before the
        // second describe.
        call.descriptor = *descriptor;
        if (cpyrun(engine, database, entry, call) < 0) {
            cpyerrdb(engine, error, CopyPosition::take);
            return -1;
        }
    }
    (*descriptor)->capacity = static_cast<uint32_t>((*descriptor)->found);
    return 0;
}

} // namespace

// On failure the count may be set and the array partly filled. The caller releases both with
// cpyfcl, which accepts a null array and null entries.
int cpydss(CopyEngineRecord *engine, CopyDatabase database, const char *text, CopyColumnDescriptor ***columns,
           uint32_t *count, CopyErrorRecord *error, const CopyColumnList *list)
{
    /* 1. */
    engine->descriptorColumns = 12;
    engine->descriptorNameLength = COPY_NAME_LIMIT;
    *columns = nullptr;
    *count = 0;
    zesql::Descriptor *descriptor =
        zesql::esqlAllocDescriptor(nullptr, engine->descriptorColumns, engine->descriptorNameLength, 0);
    if (descriptor == nullptr) {
        cpyerrown(engine, error, 4030, "ZDL-04030: out of process memory");
        return -1;
    }
    // Borrowed from the caller, unlike the text cpygcr builds, which the engine has to free.
    engine->statementText = const_cast<char *>(text);

    /* 2. to 4. */
    zesql::Call prepare;
    prepare.text = text;
    if (cpyrun(engine, database, COPY_PREPARE_DESCRIBE, prepare) < 0) {
        cpyerrdb(engine, error, CopyPosition::take);
        zesql::esqlFreeDescriptor(nullptr, descriptor);
        return -1;
    }
    if (describeList(engine, &descriptor, database, COPY_DESCRIBE_DESCRIBE, error) != 0) {
        zesql::esqlFreeDescriptor(nullptr, descriptor);
        return -1;
    }

    /* 5. */
    uint32_t found = descriptor->capacity;
    *count = found;

    /* 6. */
    if (list != nullptr && list->count > 0 && list->count != found) {
        // Code 9 means fewer names were given than the query has columns, code 8 more. A missing
        // or empty list skips the test, and the query's own names are used.
        cpyerrcpy(engine, error, list->count < found ? 9 : 8);
        zesql::esqlFreeDescriptor(nullptr, descriptor);
        return -1;
    }

    /* 7. */
    if (found > 0) {
        // Computed in 64 bits so that it cannot wrap before the comparison; the allocator takes a
        // 32-bit size.
        auto bytes = static_cast<uint64_t>(found) * sizeof(CopyColumnDescriptor *);
        auto *array = bytes <= UINT32_MAX ? static_cast<CopyColumnDescriptor **>(
                                                cpysqxalc(engine, static_cast<uint32_t>(bytes)))
                                          : nullptr;
        if (array == nullptr) {
            cpyerrown(engine, error, 4030, "ZDL-04030: out of process memory");
            zesql::esqlFreeDescriptor(nullptr, descriptor);
            return -1;
        }
        // Zeroed so that, if filling stops midway, the entries not reached are null and cpyfcl
        // skips them.
        std::memset(array, 0, static_cast<size_t>(bytes));
        *columns = array;
        // -1 means a column has a type that cannot be copied; the other failure is lack of memory.
        int filled = cpyfcd(engine, descriptor, array, database, found, list);
        if (filled != 0) {
            if (filled == -1)
                cpyerrcpy(engine, error, 12);
            else
                cpyerrown(engine, error, 4030, "ZDL-04030: out of process memory");
            zesql::esqlFreeDescriptor(nullptr, descriptor);
            return -1;
        }
    }

    /* 8. */
    zesql::esqlFreeDescriptor(nullptr, descriptor);
    return 0;
}

// Fills one descriptor for each column, taking the names from the list if it has any and otherwise
// from the query. Returns 0, -1 for a refused type or -2 when memory runs out.
int cpyfcd(CopyEngineRecord *engine, zesql::Descriptor *descriptor, CopyColumnDescriptor **columns, CopyDatabase,
           uint32_t count, const CopyColumnList *list)
{
    bool named = list != nullptr && list->count > 0;
    for (uint32_t i = 0; i < count; ++i) {
        /* 1. */
        auto *c = static_cast<CopyColumnDescriptor *>(cpysqxalc(engine, sizeof(CopyColumnDescriptor)));
        if (c == nullptr)
            return -2;
        std::memset(c, 0, sizeof *c);
        // Stored before it is filled in, so that an early return leaves it where cpyfcl finds it.
        columns[i] = c;

        /* 2. */
        if (named)
            copyBounded(c->name, sizeof c->name, list->names[i], static_cast<uint32_t>(std::strlen(list->names[i])));
        else
            copyBounded(c->name, sizeof c->name, descriptor->names[i], descriptor->nameLengths[i]);

        /* 3. and 4. */
        uint16_t type = 0;
        int nullAllowed = 0;
        // The described type also carries the null flag. The two must be separated before the code
        // can be compared with any type number.
        zesql::esqlNullCheck(nullptr, descriptor->types[i], &type, &nullAllowed);
        if (cpyrefused(type))
            return -1;

        /* 5. */
        std::strcpy(c->typeName, typeName(type));

        /* 6. */
        if (type == 2) {
            // For a NUMBER the length field holds precision and scale together. NUMBER(10,2) gives
            // width 10 and scale 2, from which numberType writes DECIMAL(10,2).
            int32_t precision = 0, scale = 0;
            zesql::esqlPrecScale(nullptr, descriptor->lengths[i], &precision, &scale);
            c->width = static_cast<int16_t>(precision);
            c->scale = static_cast<int16_t>(scale);
        } else if (type == 1 && descriptor->lengths[i] == 0) {
            // A VARCHAR2 described with length 0 gets width 1, because sized() writes no length
            // for a width below 1.
            c->width = 1;
        } else {
            uint32_t length = descriptor->lengths[i];
            // Capped because the width has 16 bits: 40000 becomes 32767 instead of a negative
            // number.
            c->width = static_cast<int16_t>(length > INT16_MAX ? INT16_MAX : length);
        }

        /* 7. */
        std::strcpy(c->nullability, nullAllowed ? "NULL" : "NOT NULL");
    }
    return 0;
}

// Learns the destination's columns by describing a query on the table; no row is fetched. The text
// shares the engine's fixed buffer with cpydrp, so a later drop overwrites it.
int cpygc2(CopyEngineRecord *engine, CopyDatabase database, const char *tableName, CopyColumnDescriptor ***columns,
           uint32_t *count, CopyErrorRecord *error)
{
    /* 1. */
    if (database > COPY_H2) {
        cpyerrcpy(engine, error, 3);
        return -1;
    }
    /* 2. The name goes in quoted; one that is not a name, or too long for
    ** the fixed buffer, never reaches the statement. */
    char *text = engine->fixedStatement + 2;
    static constexpr char kSelect[] = "SELECT * FROM ";
    constexpr uint32_t kSelectLength = sizeof kSelect - 1;
    std::memcpy(text, kSelect, kSelectLength);
    if (cpyqtn(tableName, text + kSelectLength, COPY_FIXED_TEXT_SIZE - kSelectLength) == 0) {
        cpyerrown(engine, error, 903, "ZDL-00903: invalid table name");
        return -1;
    }
    /* 3. */
    int rc = cpydss(engine, database, text, columns, count, error, nullptr);
    /* 4. A position in this statement must not be shown against the query. */
    error->position = -1;
    return rc;
}

// Pairs columns by exact name, not by position. Widths, scales and nullability are not compared.
// Returns 0 when the sets fit, or -1 with the error record filled.
int cpyval(CopyEngineRecord *engine, CopyColumnDescriptor **source, uint32_t sourceCount,
           CopyColumnDescriptor **destination, uint32_t destinationCount, CopyErrorRecord *error, uint32_t typeCheck)
{
    /* 1. */
    if (sourceCount > destinationCount) {
        cpyerrcpy(engine, error, 6);
        return -1;
    }
    if (sourceCount < destinationCount) {
        cpyerrcpy(engine, error, 7);
        return -1;
    }
    /* 2. to 4. */
    for (uint32_t i = 0; i < sourceCount; ++i) {
        const CopyColumnDescriptor *s = source[i];
        const CopyColumnDescriptor *match = nullptr;
        for (uint32_t j = 0; j < destinationCount && match == nullptr; ++j)
            if (std::strcmp(s->name, destination[j]->name) == 0)
                match = destination[j];
        if (match == nullptr) {
            cpyerrcpy(engine, error, 4);
            return -1;
        }
        // With typeCheck 0 a matching name is enough.
        if (typeCheck == 0 || std::strcmp(s->typeName, match->typeName) == 0)
            continue;
        // CHAR and VARCHAR2 may stand for each other in both directions; any other pair of types
        // must be equal.
        bool text = (std::strcmp(s->typeName, "CHAR") == 0 && std::strcmp(match->typeName, "VARCHAR2") == 0) ||
                    (std::strcmp(s->typeName, "VARCHAR2") == 0 && std::strcmp(match->typeName, "CHAR") == 0);
        if (!text) {
            cpyerrcpy(engine, error, 5);
            return -1;
        }
    }
    return 0;
}

// Expects the bare type code, with the null flag already removed as cpyfcd does.
bool cpyrefused(uint16_t type)
{
    for (uint16_t r : kRefused)
        if (r == type)
            return true;
    return false;
}

// Describes through the source cursor's entry instead of the one cpydss uses. The caller's
// descriptor may be replaced by a larger one.
int cpydes(CopyEngineRecord *engine, zesql::Descriptor **descriptor, CopyDatabase database, CopyErrorRecord *error)
{
    return describeList(engine, descriptor, database, COPY_DESCRIBE_SOURCE, error);
}

// Frees the descriptors first and the array that points to them last. The count must be the one
// cpydss returned, since the allocator is told the size of each block it gets back.
void cpyfcl(CopyEngineRecord *engine, CopyColumnDescriptor **columns, uint32_t count)
{
    if (count == 0 || columns == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
        if (columns[i] != nullptr)
            cpysqxfre(engine, columns[i], sizeof(CopyColumnDescriptor));
    cpysqxfre(engine, columns, static_cast<uint32_t>(count * sizeof(CopyColumnDescriptor *)));
}
