/*
** The catalogue-query DESCRIBE on the legacy call interface: the handler
** with its legacy cursor, the name grammar (up to three parts, a link and
** a column word), the dispatch by the kinds the catalogue queries found,
** and the three listings: a table's columns from the describe of a SELECT,
** a procedure's arguments from the legacy procedure describe, an object
** type's heading.  The SELECT is made of the name as typed, which the
** grammar holds to identifiers, in an area of fixed size that a name too
** long for it is refused from.
*/
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "describe/vqldesv7.h"
#include "describe/vqldesi.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlpoe.h"
#include "foundation/vqlstr.h"
#include "platform/legacy/legacy.h"
#include "platform/nls/nls.h"
#include "report/vqlrpt.h"
#include "vqlzdx.h"

namespace {

/* The statement area of the table listing. */
constexpr size_t kStatementArea = 300;
/* The entries of a procedure describe. */
constexpr uint32_t kEntries = 255;

// A suffixKind of 1 marks the types printed with their size in parentheses, such as RAW(16). Its
// other values are not tested in the listings: type 2 is recognised by its code and formats
// precision and scale itself.
struct CatalogueTypeName {
    uint64_t code;
    const char *name;
    uint8_t suffixKind;
};

// UNDEFINED has to stay last, because catalogueType falls back to the last row. The name of row
// 251 ends in a blank since vqldes8dtype writes the element's type directly after it.
constexpr CatalogueTypeName kCatalogueTypes[] = {
    {1, "VARCHAR2", 1}, {2, "NUMBER", 3}, {3, "BINARY_INTEGER", 0}, {6, "VARNUM", 0}, {8, "LONG", 0},
    {11, "ROWID", 0}, {12, "DATE", 0}, {23, "RAW", 1}, {24, "LONG RAW", 0}, {96, "CHAR", 1}, {97, "VARCHAR", 1},
    {102, "REF CURSOR", 0}, {105, "MLSLABEL", 0}, {106, "RAW MLSLABEL", 0}, {121, "NAMED TYPE", 0},
    {251, "TABLE OF ", 0}, {250, "RECORD", 0}, {252, "BOOLEAN", 0}, {108, "NAMED TYPE", 0}, {109, "NAMED TYPE", 0},
    {110, "REF", 0}, {111, "REF", 0}, {112, "CLOB", 0}, {113, "BLOB", 0}, {114, "BINARY FILE LOB", 0},
    {115, "CHARACTER FILE LOB", 0}, {116, "NESTED TABLE", 0}, {0, "UNDEFINED", 3},
};

// Only the low 8 bits are compared, so 258 finds the row of 2. The result is never null, and
// callers use the row without a test.
const CatalogueTypeName *catalogueType(uint64_t code)
{
    for (const CatalogueTypeName &row : kCatalogueTypes)
        if ((row.code & 0xFF) == (code & 0xFF))
            return &row;
    return &kCatalogueTypes[std::size(kCatalogueTypes) - 1];
}

/* ---- The name grammar ----------------------------------------------- */

int usage(ClientContext *ctx)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 560, 0);
    return 4;
}

// Like usage, it returns the parser's failure code after the message, so a caller can report and
// leave in one statement. The difference lies in the message and its severity.
int invalid(ClientContext *ctx)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 565, 0);
    return 4;
}

// A thin cover over the language's character iterator. Positions are plain pointers into the text,
// so a length taken as the difference of two at() calls is in bytes, not in characters.
struct Walk {
    znls::Iter it;
    bool atEnd() const { return znls::nlsIterAtEnd(it); }
    bool is(char c) const { return znls::nlsIterIsChar(it, c); }
    bool blank() const { return znls::nlsIterIsSpace(it); }
    bool bare() const { return znls::nlsIterIsAlnum(it) || is('_') || is('$') || is('#'); }
    const char *at() const { return znls::nlsIterPosition(it); }
    void next() { znls::nlsIterNext(it); }
};

// The copy is terminated, so length + 1 bytes are taken. It belongs to the caller, and null means
// that the allocator refused.
char *copyOf(ClientContext *ctx, const char *start, size_t length)
{
    auto *copy = static_cast<char *>(vqlaloe(ctx, uint64_t{length} + 1));
    if (copy != nullptr) {
        std::memcpy(copy, start, length);
        copy[length] = '\0';
    }
    return copy;
}

/* One part: 0, or 4 after its message. */
int readPart(ClientContext *ctx, Walk &w, CatalogueNamePart &part)
{
    // Leaves the walk on the character after the part, for vqldesname to judge. A quoted part
    // keeps everything up to the next quote but not the quotes: "My Tab" has length 6 with quoted
    // set. The text is stored last, so a part that is refused holds no memory.
    const char *start;
    size_t length;
    if (w.is('"')) {
        w.next();
        start = w.at();
        while (!w.atEnd() && !w.is('"'))
            w.next();
        if (w.atEnd()) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 312, 2, 1, "\"");
            return 4;
        }
        length = static_cast<size_t>(w.at() - start);
        w.next();
        part.quoted = 1;
    } else {
        start = w.at();
        while (!w.atEnd() && !w.blank() && !w.is('.') && !w.is('@')) {
            if (!w.bare())
                return invalid(ctx);
            w.next();
        }
        length = static_cast<size_t>(w.at() - start);
    }
    // An empty part comes from a leading dot, two dots in a row, a dot at the end as in HR. or a
    // pair of quotes with nothing between them.
    if (length == 0)
        return usage(ctx);
    if (length > CATALOGUE_NAME_LIMIT)
        return invalid(ctx);
    part.text = copyOf(ctx, start, length);
    if (part.text == nullptr)
        return 4;
    part.length = static_cast<uint32_t>(length);
    return 0;
}

/* This module's own name parser: 0, or 4 after a reported error. */
int vqldesname(ClientContext *ctx, const char *text, CatalogueNameRecord *record, uint32_t *partCount)
{
    *partCount = 0;
    // Goes once from left to right: HR.EMP@L SAL gives two parts, the link L and the column SAL.
    // After a failure the record still holds what was copied up to then, so the caller must pass
    // it in zeroed and release it with freeRecord on either result.
    const char *start = vqlwsk(ctx, text);
    Walk w{znls::nlsIterOpen(vqlstrlang(ctx), start, -1)};
    if (w.atEnd())
        return usage(ctx);
    for (;;) {
        if (readPart(ctx, w, record->part[*partCount]) != 0)
            return 4;
        ++*partCount;
        if (!w.is('.'))
            break;
        // Tested once a dot is seen and before another part is read, so record->part is not
        // indexed beyond 2.
        if (*partCount == 3)
            return usage(ctx);
        w.next();
    }
    if (w.is('@')) {
        /* A link is an identifier of the queries: a name, dots and at signs. */
        w.next();
        const char *link = w.at();
        while (!w.atEnd() && !w.blank()) {
            if (!w.bare() && !w.is('.') && !w.is('@'))
                return invalid(ctx);
            w.next();
        }
        const size_t length = static_cast<size_t>(w.at() - link);
        if (length > CATALOGUE_NAME_LIMIT)
            return invalid(ctx);
        if (length != 0) {
            record->link = copyOf(ctx, link, length);
            if (record->link == nullptr)
                return 4;
            record->linkLength = length;
        }
    }
    // Not a copy but a pointer into the text being walked, which must therefore outlive the
    // record's use in listTable. The length covers the parts, their quotes and the link, and stops
    // before the column word.
    record->typed = start;
    record->typedLength = static_cast<uint32_t>(w.at() - start);
    // A link ends only at a blank or at the end, so this catches a character directly after a
    // part, such as the b in "a"b.
    if (!w.atEnd() && !w.blank())
        return usage(ctx);
    while (!w.atEnd() && w.blank())
        w.next();
    if (w.atEnd())
        return 0;
    const char *column = w.at();
    while (!w.atEnd() && !w.blank()) {
        if (!w.bare())
            return usage(ctx);
        w.next();
    }
    // At least 1 here, because the walk stood on a character that was neither blank nor the end,
    // and the loop has either taken it or returned.
    const size_t length = static_cast<size_t>(w.at() - column);
    if (length > CATALOGUE_NAME_LIMIT)
        return invalid(ctx);
    while (!w.atEnd() && w.blank())
        w.next();
    if (!w.atEnd())
        return usage(ctx);
    record->column = copyOf(ctx, column, length);
    if (record->column == nullptr)
        return 4;
    record->columnLength = length;
    return 0;
}

// Releases the copies vqldesname made, also when it stopped partway: what it did not reach is
// still null from the zeroed record. The typed text is left alone because the record does not own
// it.
void freeRecord(ClientContext *ctx, CatalogueNameRecord *record)
{
    for (CatalogueNamePart &p : record->part)
        vqlfre(ctx, p.text);
    vqlfre(ctx, record->column);
    vqlfre(ctx, record->link);
}

/* The parts joined with dots, a quoted part quoted again, and the link. */
std::string joined(const CatalogueNameRecord *record, uint32_t partCount)
{
    // The quotes have to be put back because the parts are stored without them, and a part such as
    // "My Tab" would otherwise lose its limits. The column word is not part of the result.
    std::string out;
    for (uint32_t i = 0; i < partCount; ++i) {
        const CatalogueNamePart &p = record->part[i];
        if (i != 0)
            out += '.';
        if (p.quoted)
            out += '"';
        out.append(p.text, p.length);
        if (p.quoted)
            out += '"';
    }
    if (record->link != nullptr) {
        out += '@';
        out.append(record->link, record->linkLength);
    }
    return out;
}

/* ---- Errors of the legacy calls --------------------------------------- */

/* The legacy error printed, with the service context converted back
** around the printing. */
void legacyError(ClientContext *ctx, CatalogueSession *s, int32_t code)
{
    // The text is taken from the area before the context is converted for printing. The second
    // conversion is needed because the legacy area is still in use: vqldesv7w closes the cursor
    // and the area after the listing has failed.
    char text[2048];
    legacyErrorMessage(s->area, text, sizeof text);
    vqlzdxh2s(ctx, &ctx->handles->serviceContext, static_cast<ZDXError *>(ctx->handles->error));
    vqlpoe(ctx, text, code);
    vqlzdxs2h(ctx, &ctx->handles->serviceContext, static_cast<ZDXError *>(ctx->handles->error));
}

/* The object errors of a parse or describe: QU2-0561; others printed. */
void listingError(ClientContext *ctx, CatalogueSession *s, int32_t code)
{
    if (code == 933 || code == 942 || code == 1747 || code == 4044)
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 561, 0);
    else
        legacyError(ctx, s, code);
}

/* ---- The listings ------------------------------------------------------ */

/* The columns of the table or view: the select list of a SELECT from it. */
int listTable(ClientContext *ctx, CatalogueSession *s, const CatalogueNameRecord *record)
{
    char statement[kStatementArea];
    const char *column = record->column != nullptr ? record->column : "*";
    // The precision on %.*s is needed because the typed text is not terminated at typedLength; a
    // column word may follow it in the same buffer.
    const int n = std::snprintf(statement, sizeof statement, "SELECT %s FROM %.*s", column,
                                static_cast<int>(record->typedLength), record->typed);
    // The return value is the length the text would have needed, so 300 or more means that it was
    // cut, and the name is refused instead of being parsed in part. "SELECT * FROM " takes 14
    // characters, which leaves 285 for the typed name.
    if (n < 0 || static_cast<size_t>(n) >= sizeof statement) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 565, 0);
        return 0;
    }
    // The statement is parsed but not run: the columns are read by describing the parsed cursor.
    int32_t rc = legacyParse(s->area, s->cursor, statement, -1, ctx->set.compatibility, 0);
    ctx->sqlcode = rc;
    if (rc != 0) {
        listingError(ctx, s, rc);
        return 0;
    }
    const znls::Language &lang = vqlstrlang(ctx);
    for (uint32_t position = 1;; ++position) {
        // Declared inside the loop so that each position starts afresh. That matters for
        // nameLength, which goes in as the room in name and comes back as the length of this
        // column's name.
        int16_t size = 0;
        uint16_t shown = 0, ignored = 0, nameLength = 99;
        uint8_t type = 0, precision = 0, nullAllowed = 0;
        int8_t scale = 0;
        char name[100];
        rc = legacyDescribeColumn(s->area, s->cursor, position, &size, nullptr, &shown, &type, name, &nameLength,
                                  &ignored, &precision, &scale, &nullAllowed);
        // The normal way out. No column count is known beforehand, so positions are tried until
        // one is past the end: with three columns, position 4 gives 1007.
        if (rc == 1007) {
            vqldestrim(ctx, 3);
            vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
            return 1;
        }
        if (rc != 0) {
            ctx->sqlcode = rc;
            listingError(ctx, s, rc);
            return 0;
        }
        // The headings wait for the first successful describe, so that a failure at position 1
        // does not leave them standing above its message.
        if (position == 1) {
            vqlerrp(ctx, FACILITY_QU2, MSG_REPORT, 104, 0);
            vqlerrp(ctx, FACILITY_QU2, MSG_REPORT, 106, 0);
        }
        /* The name padded to 31 display columns. */
        char padded[160];
        std::memcpy(padded, name, nameLength);
        znls::nlsPad(lang, padded, sizeof padded, nameLength, 31);
        const CatalogueTypeName *row = catalogueType(type);
        const char *nullText = nullAllowed == 0 ? "NOT NULL" : "";
        vqldestrim(ctx, ctx->lineBufferSize);
        // FLOAT is tested first, because the row of type 2 would name it NUMBER. Precision 126
        // with scale -127 gives FLOAT(126), 7 with 2 gives NUMBER(7,2), 5 with 0 gives NUMBER(5),
        // and precision 0 gives NUMBER whatever the scale.
        if (type == 2 && precision != 0 && scale == -127) {
            vqlfmt(ctx, CHANNEL_OUTPUT, " %s %8s FLOAT(%d)\n", padded, nullText, precision);
        } else if (type == 2) {
            vqlfmt(ctx, CHANNEL_OUTPUT, " %s %8s %s", padded, nullText, row->name);
            if (precision != 0) {
                vqlfmt(ctx, CHANNEL_OUTPUT, "(%d", precision);
                if (scale != 0 && scale != -127)
                    vqlfmt(ctx, CHANNEL_OUTPUT, ",%d", scale);
                vqlfmt(ctx, CHANNEL_OUTPUT, ")");
            }
            vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
        } else if (row->suffixKind == 1) {
            vqlfmt(ctx, CHANNEL_OUTPUT, " %-31s %8s %s(%d)\n", padded, nullText, row->name, size);
        } else {
            vqlfmt(ctx, CHANNEL_OUTPUT, " %-31s %8s %s\n", padded, nullText, row->name);
        }
    }
}

/* The entries of one procedure describe. */
struct Entries {
    // Parallel arrays in the form legacyDescribeProcedure fills: one index means the same entry in
    // each of them. The names are rows of fixed width, passed as one flat block. The count goes in
    // as the number of slots and comes back as the number filled.
    uint16_t overload[kEntries], position[kEntries], level[kEntries], nameLength[kEntries], type[kEntries];
    uint16_t precision[kEntries], scale[kEntries];
    char names[kEntries][LEGACY_ARGUMENT_NAME_SIZE];
    uint8_t hasDefault[kEntries], mode[kEntries], radix[kEntries];
    uint32_t size[kEntries], spare[kEntries];
    uint32_t count;
};

} // namespace

/* One argument's type text; the index of the last entry it took (a TABLE
** OF takes the entry of its element after it). */
uint32_t vqldes8dtype(ClientContext *ctx, const uint16_t *types, const uint32_t *sizes, const uint16_t *precisions,
                      const uint16_t *scales, uint32_t count, char *destination, uint32_t size, uint32_t index)
{
    // Works on the entry at index and, for a table, calls itself for the next one. With 251 at
    // index 4 and 96 of size 20 at index 5, the text is TABLE OF CHAR(20) and the result 5, from
    // which the caller's loop goes on.
    const CatalogueTypeName *row = catalogueType(types[index]);
    /* The scale is a signed value in its 16 bits: NUMBER(5,-2) and FLOAT's
    ** -127 print with their sign. */
    const int scale = static_cast<int16_t>(scales[index]);
    if (types[index] == 2) {
        if (precisions[index] == 0)
            std::snprintf(destination, size, "%s", row->name);
        else if (scale == 0)
            std::snprintf(destination, size, "%s(%u)", row->name, static_cast<unsigned>(precisions[index]));
        else
            std::snprintf(destination, size, "%s(%u,%d)", row->name, static_cast<unsigned>(precisions[index]), scale);
        return index;
    }
    // The bound keeps the recursion inside the filled entries. A 251 in the last entry falls
    // through and prints only its own words.
    if (types[index] == 251 && index + 1 < count) {
        const int n = std::snprintf(destination, size, "%s", row->name);
        // Stays 0 when the words did not fit, so destination + used remains inside the buffer and
        // size - used cannot wrap.
        const uint32_t used = n > 0 && static_cast<uint32_t>(n) < size ? static_cast<uint32_t>(n) : 0;
        return vqldes8dtype(ctx, types, sizes, precisions, scales, count, destination + used, size - used, index + 1);
    }
    if (row->suffixKind == 1 && sizes[index] != 0)
        std::snprintf(destination, size, "%s(%u)", row->name, static_cast<unsigned>(sizes[index]));
    else
        std::snprintf(destination, size, "%s", row->name);
    return index;
}

namespace {

const char *modeText(uint8_t mode)
{
    return mode == 0 ? "IN" : mode == 1 ? "OUT" : mode == 2 ? "IN/OUT" : "UNKNOWN";
}

/* vqldes2proc: the arguments of a procedure or function; 0 on success. */
int vqldes2proc(ClientContext *ctx, CatalogueSession *s, const CatalogueNameRecord *record, uint32_t partCount)
{
    // The describe gets the name rebuilt from the parsed parts, not the typed text. The entries
    // are many arrays of 255 rows and so come from the allocator and not the stack; both ways out
    // after that free them.
    const std::string name = joined(record, partCount);
    auto *e = static_cast<Entries *>(vqlaloe(ctx, sizeof(Entries)));
    if (e == nullptr)
        return 1;
    e->count = kEntries;
    const int32_t rc =
        legacyDescribeProcedure(s->area, name.data(), static_cast<uint32_t>(name.size()), 0, 0, 0, 0, e->overload,
                                e->position, e->level, &e->names[0][0], e->nameLength, e->type, e->hasDefault,
                                e->mode, e->size, e->precision, e->scale, e->radix, e->spare, &e->count);
    if (rc != 0) {
        // The listed codes have messages of their own and leave ctx->sqlcode as it was. Only the
        // default case stores the code and prints the library's text.
        switch (rc) {
        case 6564: vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 561, 0); break;
        case 20000: vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 581, 1, name.c_str()); break;
        case 20001: vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 562, 0); break;
        case 20002: vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 608, 1, name.c_str()); break;
        case 20003: vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 564, 1, name.c_str()); break;
        case 20004: vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 565, 0); break;
        default:
            ctx->sqlcode = rc;
            legacyError(ctx, s, rc);
            break;
        }
        vqlfre(ctx, e);
        return 1;
    }
    // Without entries the loop below does not run, so the heading of a procedure with no arguments
    // has to be written here.
    if (e->count == 0) {
        vqldestrim(ctx, name.size() + 13);
        vqlfmt(ctx, CHANNEL_OUTPUT, "PROCEDURE %s\n", name.c_str());
    }
    bool first = true, tableHeadingDue = false;
    uint32_t overload = 0;
    char typeText[513];
    for (uint32_t i = 0; i < e->count; ++i) {
        // A change of overload number starts a new heading, so the entries of one overload must be
        // adjacent. The flag first is kept apart because overload begins at 0, which may also be
        // the number of the first entry.
        if (first || e->overload[i] != overload) {
            if (!first)
                vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
            first = false;
            overload = e->overload[i];
            tableHeadingDue = true;
            // Position 0 is the function's result. Its type may take more than one entry, so i
            // moves to the last one used. The continue leaves tableHeadingDue set, and the column
            // headings appear only if an argument follows.
            if (e->position[i] == 0) {
                i = vqldes8dtype(ctx, e->type, e->size, e->precision, e->scale, e->count, typeText, sizeof typeText, i);
                vqldestrim(ctx, name.size() + std::strlen(typeText) + 24);
                vqlfmt(ctx, CHANNEL_OUTPUT, "FUNCTION %s RETURNS %s\n", name.c_str(), typeText);
                continue;
            }
            vqldestrim(ctx, name.size() + 13);
            vqlfmt(ctx, CHANNEL_OUTPUT, "PROCEDURE %s\n", name.c_str());
        }
        if (tableHeadingDue) {
            vqlerrp(ctx, FACILITY_QU2, MSG_REPORT, 573, 0);
            vqlerrp(ctx, FACILITY_QU2, MSG_REPORT, 574, 0);
            tableHeadingDue = false;
        }
        // Keeps the argument's own entry. For a TABLE OF, i moves on to the element, whose name,
        // level and mode are not those of the argument.
        const uint32_t at = i;
        i = vqldes8dtype(ctx, e->type, e->size, e->precision, e->scale, e->count, typeText, sizeof typeText, i);
        // The %*.0s prints none of its string, only indent blanks, and the name fills the rest of
        // 30 columns. Level 1 gives 2 blanks and a field of 28; from level 15 on the field is 0
        // and the name takes just its own length.
        const int indent = 2 * e->level[at];
        const int field = indent < 30 ? 30 - indent : 0;
        vqldestrim(ctx, ctx->lineBufferSize);
        if (e->hasDefault[at])
            vqlfmt(ctx, CHANNEL_OUTPUT, " %*.0s%-*.*s %-23s %-6s DEFAULT\n", indent, " ", field,
                   static_cast<int>(e->nameLength[at]), e->names[at], typeText, modeText(e->mode[at]));
        else
            vqlfmt(ctx, CHANNEL_OUTPUT, " %*.0s%-*.*s %-23s %-6s\n", indent, " ", field,
                   static_cast<int>(e->nameLength[at]), e->names[at], typeText, modeText(e->mode[at]));
    }
    vqlfre(ctx, e);
    return 0;
}

/* vqldes9adt: an object type's heading. */
int vqldes9adt(ClientContext *ctx, const CatalogueNameRecord *record, uint32_t partCount)
{
    const std::string name = joined(record, partCount);
    // One part of the right kind is enough, and TYPE wins when the parts show both. With neither
    // kind nothing is printed, and the result is 0 all the same.
    bool type = false, body = false;
    for (uint32_t i = 0; i < partCount; ++i) {
        type = type || record->part[i].kind == CATALOGUE_TYPE;
        body = body || record->part[i].kind == CATALOGUE_TYPE_BODY;
    }
    if (type)
        vqlfmt(ctx, CHANNEL_OUTPUT, "TYPE %s\n", name.c_str());
    else if (body)
        vqlfmt(ctx, CHANNEL_OUTPUT, "TYPE BODY %s\n", name.c_str());
    return 0;
}

} // namespace

// Parses the name, lets vqldes3gettype find the kinds of its parts and picks the listing from
// them. It returns 1 for success, as listTable does, while vqldes9adt and vqldes2proc return 0 for
// it, hence the comparison with 0 below. The record is freed whether or not the parse succeeded.
int vqldesv7(ClientContext *ctx, const char *text, CatalogueSession *session)
{
    if (text == nullptr || *vqlwsk(ctx, text) == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 560, 0);
        return 0;
    }
    CatalogueNameRecord record{};
    uint32_t partCount = 0;
    int ok = 0;
    if (vqldesname(ctx, text, &record, &partCount) == 0) {
        const int resolved = vqldes3gettype(ctx, session, &record, partCount);
        if (resolved != 1) {
            // The SELECT is used only if the kind of each part lies between CATALOGUE_UNKNOWN and
            // CATALOGUE_TABLE; one part outside that range rules it out. A column word makes sense
            // only there, so with other kinds it is refused before a listing starts.
            bool relation = true;
            for (uint32_t i = 0; i < partCount; ++i)
                relation = relation && record.part[i].kind >= CATALOGUE_UNKNOWN &&
                           record.part[i].kind <= CATALOGUE_TABLE;
            if (relation) {
                ok = listTable(ctx, session, &record);
            } else if (record.column != nullptr) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 567, 0);
            } else {
                bool type = false;
                for (uint32_t i = 0; i < partCount; ++i)
                    type = type || record.part[i].kind == CATALOGUE_TYPE || record.part[i].kind == CATALOGUE_TYPE_BODY;
                ok = (type ? vqldes9adt(ctx, &record, partCount) : vqldes2proc(ctx, session, &record, partCount)) == 0;
            }
        }
    }
    freeRecord(ctx, &record);
    return ok;
}

// Sets up what the legacy calls need, runs vqldesv7 and takes it down in reverse: cursor, area,
// service context. The context must be converted back on each way out, because the rest of the
// program expects it in its usual form.
int vqldesv7w(ClientContext *ctx, const char *text)
{
    auto *err = static_cast<ZDXError *>(ctx->handles->error);
    vqlzdxs2h(ctx, &ctx->handles->serviceContext, err);
    CatalogueSession session{nullptr, 0};
    int32_t rc = legacyAreaOpen(static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext), &session.area);
    if (rc != 0) {
        ctx->sqlcode = rc;
        vqlpoe(ctx, "ZDL-01012: not logged on", rc);
        vqlzdxh2s(ctx, &ctx->handles->serviceContext, err);
        return 0;
    }
    /* The handle kept beside the host data area. */
    void *hostHandle = legacyHostHandle(session.area);
    (void)hostHandle;
    rc = legacyOpenCursor(session.area, &session.cursor, -1);
    ctx->sqlcode = rc;
    if (rc != 0) {
        // The message has to be fetched while the area is still open, since it is read from there.
        char message[2048];
        legacyErrorMessage(session.area, message, sizeof message);
        vqlpoe(ctx, message, rc);
        ctx->sqlcode = legacyCloseCursor(session.area, session.cursor);
        legacyAreaClose(session.area);
        vqlzdxh2s(ctx, &ctx->handles->serviceContext, err);
        return 0;
    }
    const bool html = vqlhtmon(ctx);
    if (html)
        vqlhtm(ctx, HTML_TAG_PRE);
    const int ok = vqldesv7(ctx, text, &session);
    // The tag is ended only if the markup state still has it open after the listing, so it is not
    // closed twice.
    if (html && ctx->markup->preOpen)
        vqlhtmend(ctx, HTML_TAG_PRE);
    ctx->sqlcode = legacyCloseCursor(session.area, session.cursor);
    legacyAreaClose(session.area);
    vqlzdxh2s(ctx, &ctx->handles->serviceContext, err);
    return ok;
}
