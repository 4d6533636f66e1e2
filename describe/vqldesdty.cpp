/*
** Type names of DESCRIBE: the table of the server's type codes and the
** rules that turn a describe entry into the text a listing prints, for
** character types (national prefix, BYTE or CHAR where the semantics
** differ from the session's), subprogram arguments, the element of a
** table argument, and columns and type attributes with their number,
** datetime and interval precisions.  Every text is written within the
** size of its buffer.
*/
#include <cstdio>
#include <cstring>
#include <iterator>

#include "describe/vqldes.h"
#include "describe/vqldesi.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "vqlzdx.h"

namespace {

// Turns a numeric data type code and the sizes held in a DescribeEntry into printable text. Each
// path starts with vqldestypename, whose row supplies the name and a suffixKind, where 1 allows a
// size in parentheses; its scan falls back to the last row, so new rows belong before code 0.
// vqldesdtype writes into the caller's buffer and, for code 251, has vqldesgtdty describe the list
// below the argument and appends that text. vqldesctype instead allocates its result and passes it
// to the caller. Both hand codes 1, 96, 112 and 113 to vqldespls, so length units and national
// prefix follow one rule.
constexpr DescribeTypeName kTypeNames[] = {
    {1, "VARCHAR2", 1},
    {9, "VARCHAR2", 1},
    {2, "NUMBER", 3},
    {7, "DECIMAL", 1},
    {4, "FLOAT", 1},
    {3, "BINARY_INTEGER", 0},
    {6, "VARNUM", 0},
    {8, "LONG", 0},
    {11, "ROWID", 0},
    {12, "DATE", 0},
    {23, "RAW", 1},
    {95, "RAW", 1},
    {24, "LONG RAW", 0},
    {96, "CHAR", 1},
    {97, "VARCHAR", 1},
    {102, "REF CURSOR", 0},
    {105, "MLSLABEL", 0},
    {106, "RAW MLSLABEL", 0},
    {248, "TABLE OF ", 0},
    {247, "VARRAY OF ", 0},
    {252, "BOOLEAN", 0},
    {250, "RECORD", 0},
    {251, "TABLE OF ", 0},
    {122, "NAMED COLLECTION", 0},
    {108, "NAMED TYPE", 0},
    {109, "NAMED TYPE", 0},
    {104, "ROWID", 0},
    {110, "REF OF", 0},
    {111, "REF OF", 0},
    {112, "CLOB", 0},
    {113, "BLOB", 0},
    {22, "DOUBLE PRECISION", 0},
    {21, "REAL", 0},
    {100, "BINARY_FLOAT", 0},
    {101, "BINARY_DOUBLE", 0},
    {246, "SMALLINT", 0},
    {114, "BINARY FILE LOB", 0},
    {115, "CHARACTER FILE LOB", 0},
    {116, "NESTED TABLE", 0},
    {185, "TIME", 0},
    {186, "TIME WITH TIME ZONE", 0},
    {187, "TIMESTAMP", 0},
    {188, "TIMESTAMP WITH TIME ZONE", 0},
    {232, "TIMESTAMP WITH LOCAL TIME ZONE", 0},
    {189, "INTERVAL YEAR TO MONTH", 0},
    {190, "INTERVAL DAY TO SECOND", 0},
    {266, "KVL_INTEGER", 0},
    {0, "UNDEFINED", 3},
};

/* The buffer of the element text of a table argument. */
constexpr uint32_t kElementSize = 513;

// A text that is too long is cut and still ends with a zero byte. Going through "%s" keeps a
// percent sign in a name from being read as a format, and a null text gives an empty string.
void copyText(char *destination, uint32_t size, const char *text)
{
    std::snprintf(destination, size, "%s", text != nullptr ? text : "");
}

/* NUMBER(p) or NUMBER(p,s) of an argument or an element: a scale of 0 or
** FLOAT's -127 gives NUMBER(p), any other is written with its sign. */
void argumentNumber(const DescribeEntry *e, char *destination, uint32_t size)
{
    // Precision 0 ends the choice before the scale is looked at, so scale 2 without a precision
    // prints plain NUMBER. Precision 10 with scale 2 gives NUMBER(10,2), 5 with -2 gives
    // NUMBER(5,-2), and 126 with -127 gives NUMBER(126).
    if (e->precision == 0)
        copyText(destination, size, "NUMBER");
    else if (e->scale == 0 || e->scale == -127)
        std::snprintf(destination, size, "%s(%u)", "NUMBER", static_cast<unsigned>(e->precision));
    else
        std::snprintf(destination, size, "%s(%u,%d)", "NUMBER", static_cast<unsigned>(e->precision),
                      static_cast<int>(e->scale));
}

/* The generic rule: the size in parentheses for suffix kind 1. */
void generic(const DescribeTypeName *row, const DescribeEntry *e, char *destination, uint32_t size)
{
    // A dataSize of 0 drops the parentheses: RAW with 16 prints RAW(16), with 0 plain RAW. DATE
    // has suffixKind 0 and stays bare whatever its size.
    if (row->suffixKind == 1 && e->dataSize != 0)
        std::snprintf(destination, size, "%s(%u)", row->name, static_cast<unsigned>(e->dataSize));
    else
        copyText(destination, size, row->name);
}

// Folds an empty text and a missing one into null, so that a chain of conditionals can pass to the
// next candidate with one test.
const char *nonEmpty(const char *text, uint32_t length)
{
    return length != 0 && text != nullptr ? text : nullptr;
}

} // namespace

// The result points into the static table: it needs no release and is never null, so callers read
// name and suffixKind without a test. A code with no row, such as 5, gets the last row, UNDEFINED.
const DescribeTypeName *vqldestypename(uint16_t code)
{
    for (const DescribeTypeName &row : kTypeNames)
        if (row.code == code)
            return &row;
    return &kTypeNames[std::size(kTypeNames) - 1];
}

char *vqldespls(ClientContext *ctx, const DescribeEntry *e, char *destination, uint32_t size,
                const DescribeTypeName *row)
{
    // The number follows the unit: bytes from dataSize while charSemantics is 0, otherwise
    // characters from charLength. A column of 10 characters that takes 40 bytes prints 10.
    const unsigned n = e->charSemantics == 0 ? e->dataSize : e->charLength;
    const char *national = e->charsetForm == 2 ? "N" : "";
    const uint8_t k = e->itemKind;
    const bool itemWithSemantics = k == DESCRIBE_COLUMN || k == DESCRIBE_ARGUMENT || k == DESCRIBE_TYPE_ATTRIBUTE ||
                                   k == DESCRIBE_COLLECTION_ELEMENT;
    // The large object rows have suffixKind 0, so code 112 with charsetForm 2 ends here as NCLOB.
    // The test reads dataSize even where charLength would be printed, so an entry without a byte
    // size gets no parentheses.
    if (row->suffixKind != 1 || e->dataSize == 0)
        std::snprintf(destination, size, "%s%s", national, row->name);
    else if (e->charsetForm != 2 && e->dataType != 112 && e->dataType != 113 &&
             e->charSemantics != ctx->lengthSemantics && itemWithSemantics)
        std::snprintf(destination, size, "%s%s(%u %s)", national, row->name, n,
                      e->charSemantics == 0 ? "BYTE" : "CHAR");
    else
        std::snprintf(destination, size, "%s%s(%u)", national, row->name, n);
    return destination;
}

// The argument descriptor is used for code 251 alone, where vqldesgtdty reads the list beneath it.
// hasSubArguments chooses between the keyword of the table row and the declared name for codes
// 102, 250 and 251.
int vqldesdtype(ClientContext *ctx, const DescribeEntry *e, char *destination, uint32_t size, void *argument,
                uint8_t itemKind, int hasSubArguments)
{
    const DescribeTypeName *row = vqldestypename(e->dataType);
    const char *sub = nonEmpty(e->subName, e->subNameLength);
    const char *type = nonEmpty(e->typeName, e->typeNameLength);
    switch (e->dataType) {
    case 1: case 96: case 112: case 113:
        vqldespls(ctx, e, destination, size, row);
        break;
    case 2:
        argumentNumber(e, destination, size);
        break;
    case 108:
    case 122:
        // The typeName may be null at this point; copyText then writes an empty string.
        copyText(destination, size, sub != nullptr ? sub : e->typeName);
        break;
    case 110:
        std::snprintf(destination, size, "%s %s", row->name, e->typeName != nullptr ? e->typeName : "");
        break;
    case 250:
        // Without sub-arguments the candidates run from subName to typeName, and an entry with
        // neither prints (null).
        copyText(destination, size,
                 hasSubArguments ? row->name : sub != nullptr ? sub : type != nullptr ? type : "(null)");
        break;
    case 251: {
        // Starts as an empty string because vqldesgtdty returns without writing when the argument
        // has no list. For an element of code 2 with precision 10 and scale 2 the result is TABLE
        // OF NUMBER(10,2), the blank before NUMBER coming from the table row.
        char element[kElementSize] = {};
        vqldesgtdty(ctx, argument, element, sizeof element, itemKind);
        if (hasSubArguments)
            std::snprintf(destination, size, "%s%s", row->name, element);
        else
            copyText(destination, size, sub != nullptr ? sub : "(null)");
        break;
    }
    case 102:
        // The same choice as for code 250, except that an entry without names falls back to REF
        // CURSOR.
        copyText(destination, size,
                 hasSubArguments ? row->name : sub != nullptr ? sub : type != nullptr ? type : row->name);
        break;
    default:
        // The datetime and interval codes come here too, so an argument shows TIMESTAMP without a
        // precision, where vqldesctype shows one for a column.
        generic(row, e, destination, size);
        break;
    }
    return 1;
}

// Each item is written at the start of destination, so a later one replaces the text of an earlier
// one. A failed descriptor call is reported through vqldesrep and gives 0.
int vqldesgtdty(ClientContext *ctx, void *argument, char *destination, uint32_t size, uint8_t itemKind)
{
    void *list = nullptr;
    int32_t s = vqldesget(ctx, argument, ZDX_DTYPE_PARAM, &list, nullptr, ZDX_ATTR_LIST_ARGUMENTS);
    if (s != 0) {
        vqldesrep(ctx, s);
        return 0;
    }
    // A missing list is no error: destination keeps what the caller put there, which is the empty
    // string in vqldesdtype.
    if (list == nullptr)
        return 1;
    uint16_t count = 0;
    s = vqldesget(ctx, list, ZDX_DTYPE_PARAM, &count, nullptr, ZDX_ATTR_NUM_PARAMS);
    if (s != 0) {
        vqldesrep(ctx, s);
        return 0;
    }
    DescribeEntry *e = vqldesalloc(ctx);
    if (e == nullptr)
        return 0;
    // Positions start at 1, and i is wider than count so that a count of 65535 still ends the
    // loop; a 16-bit counter would wrap to 0 and never pass it.
    for (uint32_t i = 1; i <= count && s == 0; ++i) {
        // The texts of the previous item are freed while the entry still points to them, and then
        // the entry is zeroed. In the other order the pointers would be lost and the memory
        // leaked.
        vqldesfretxt(ctx, e);
        vqldesini(ctx, e);
        void *item = nullptr;
        const char *text = nullptr;
        uint32_t length = 0;
        s = vqldesprm(ctx, list, i, &item);
        if (s == 0)
            s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->dataType, nullptr, ZDX_ATTR_DATA_TYPE);
        if (s == 0)
            s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &text, &length, ZDX_ATTR_TYPE_NAME);
        if (s == 0 && !vqldescpy(ctx, text, text != nullptr ? length : 0, &e->typeName, &e->typeNameLength))
            break;
        if (s == 0 && itemKind != DESCRIBE_METHOD_RESULT) {
            s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->hasDefault, nullptr, ZDX_ATTR_HAS_DEFAULT);
            if (s == 0)
                s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->mode, nullptr, ZDX_ATTR_IOMODE);
            if (s == 0)
                s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &text, &length, ZDX_ATTR_NAME);
            if (s == 0 && !vqldescpy(ctx, text, text != nullptr ? length : 0, &e->name, &e->nameLength))
                break;
        }
        // For arguments and results of methods dataSize and precision keep the 0 from vqldesini,
        // so the element prints as a bare VARCHAR2 or NUMBER.
        if (s == 0 && itemKind != DESCRIBE_METHOD_ARGUMENT && itemKind != DESCRIBE_METHOD_RESULT) {
            s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->dataSize, nullptr, ZDX_ATTR_DATA_SIZE);
            if (s == 0)
                s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->precision, nullptr, ZDX_ATTR_PRECISION);
            // argumentNumber ignores the scale when the precision is 0, so the call is not needed
            // in that case.
            if (s == 0 && e->precision != 0)
                s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->scale, nullptr, ZDX_ATTR_SCALE);
            if (s == 0)
                s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->level, nullptr, ZDX_ATTR_LEVEL);
            if (s == 0)
                s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->radix, nullptr, ZDX_ATTR_RADIX);
        }
        if (s != 0)
            break;
        const DescribeTypeName *row = vqldestypename(e->dataType);
        // typeName needs no null test: vqldescpy has stored at least an empty string by the time
        // this line is reached.
        if (e->dataType == 110)
            std::snprintf(destination, size, "%s %s", row->name, e->typeName);
        else if (e->dataType == 1 || e->dataType == 96 || e->dataType == 112)
            vqldespls(ctx, e, destination, size, row);
        else if (e->dataType == 108 || e->dataType == 122)
            copyText(destination, size, e->typeName);
        else if (e->dataType == 2)
            argumentNumber(e, destination, size);
        else
            generic(row, e, destination, size);
    }
    // The breaks in the loop land here as well, so the entry and its texts are freed on each way
    // out after a successful vqldesalloc. destination holds its own characters and is not
    // affected.
    vqldescln(ctx, e);
    if (s != 0) {
        vqldesrep(ctx, s);
        return 0;
    }
    return 1;
}

char *vqldesctype(ClientContext *ctx, const DescribeEntry *e)
{
    // Summed in 64 bits, since four 32-bit lengths could wrap. The 128 covers the terminator and
    // the fixed words, at most the 59 characters around the names of an object-relational XML
    // type. A type name of 30 bytes and a width of 4 give (30 + 128) * 4 = 632 bytes.
    const uint64_t texts = uint64_t{e->typeNameLength} + e->xmlSchemaLength + e->xmlElementLength + e->xmlSqlTypeLength;
    const uint64_t size = (texts + 128) * znls::nlsCharsetMaxWidth(vqlstrlang(ctx));
    // vqldespls takes the size as 32 bits, so a larger one is refused before the cast below could
    // cut it.
    if (size > UINT32_MAX)
        return nullptr;
    auto *out = static_cast<char *>(vqlaloe(ctx, size));
    if (out == nullptr)
        return nullptr;
    const uint32_t n = static_cast<uint32_t>(size);
    const DescribeTypeName *row = vqldestypename(e->dataType);
    const char *typeName = e->typeName != nullptr ? e->typeName : "";
    const int fraction = e->fractionalPrecision, leading = e->leadingPrecision;
    const int scale = e->scale;
    const unsigned precision = e->precision;
    switch (e->dataType) {
    case 1: case 96: case 112: case 113:
        vqldespls(ctx, e, out, n, row);
        break;
    case 2: {
        // Precision 126 with scale -127 gives FLOAT(126) here, where argumentNumber prints
        // NUMBER(126). Without a precision, scale -127 gives FLOAT(*) and scale 2 gives
        // NUMBER(*,2). readColumn leaves the scale at 0 when the precision is 0, so its columns
        // then print plain NUMBER.
        const char *head = scale == -127 ? "FLOAT" : "NUMBER";
        if (precision != 0 && scale != 0 && scale != -127)
            std::snprintf(out, n, "%s(%u,%d)", head, precision, scale);
        else if (precision != 0)
            std::snprintf(out, n, "%s(%u)", head, precision);
        else if (scale == -127)
            std::snprintf(out, n, "%s(*)", head);
        else if (scale != 0)
            std::snprintf(out, n, "%s(*,%d)", head, scale);
        else
            copyText(out, n, head);
        break;
    }
    case 4:
        if (precision == 0)
            copyText(out, n, "FLOAT");
        else if (scale != 0 && scale != -127)
            std::snprintf(out, n, "FLOAT(%u,%d)", precision, scale);
        else
            std::snprintf(out, n, "FLOAT(%u)", precision);
        break;
    // The precision stands inside these names, so they are written out here and not taken from the
    // row. A precision of 0 is printed too, as TIMESTAMP(0).
    case 185: std::snprintf(out, n, "TIME(%d)", fraction); break;
    case 186: std::snprintf(out, n, "TIME(%d) WITH TIME ZONE", fraction); break;
    case 187: std::snprintf(out, n, "TIMESTAMP(%d)", fraction); break;
    case 188: std::snprintf(out, n, "TIMESTAMP(%d) WITH TIME ZONE", fraction); break;
    case 232: std::snprintf(out, n, "TIMESTAMP(%d) WITH LOCAL TIME ZONE", fraction); break;
    case 189: std::snprintf(out, n, "INTERVAL YEAR(%d) TO MONTH", leading); break;
    case 190: std::snprintf(out, n, "INTERVAL DAY(%d) TO SECOND(%d)", leading, fraction); break;
    case 110: std::snprintf(out, n, "%s %s", row->name, typeName); break;
    case 108:
    case 122:
        // The order decides: object-relational storage, recognised by a stored xmlSqlType, comes
        // before binary, and binary before a schema or element alone. A text whose length was
        // tested is passed without a null test, because vqldescpy sets pointer and length
        // together.
        if (!e->isXmlType) {
            copyText(out, n, typeName);
        } else if (e->xmlSqlTypeLength != 0) {
            std::snprintf(out, n, "%s(XMLSchema \"%s\" Element \"%s\") STORAGE Object-relational TYPE \"%s\"", typeName,
                          e->xmlSchema != nullptr ? e->xmlSchema : "", e->xmlElement != nullptr ? e->xmlElement : "",
                          e->xmlSqlType);
        } else if (e->xmlBinary && e->xmlSchemaLength != 0) {
            std::snprintf(out, n, "%s(XMLSchema \"%s\" Element \"%s\") STORAGE BINARY", typeName, e->xmlSchema,
                          e->xmlElement != nullptr ? e->xmlElement : "");
        } else if (e->xmlBinary) {
            // Binary storage without a schema ends here even when xmlElement is set; the element
            // is then left out.
            std::snprintf(out, n, "%s STORAGE BINARY", typeName);
        } else if (e->xmlSchemaLength != 0 || e->xmlElementLength != 0) {
            std::snprintf(out, n, "%s(XMLSchema \"%s\" Element \"%s\")", typeName,
                          e->xmlSchema != nullptr ? e->xmlSchema : "", e->xmlElement != nullptr ? e->xmlElement : "");
        } else {
            /* Neither a schema nor an element: the type alone. */
            copyText(out, n, typeName);
        }
        break;
    default:
        // Unlike generic, this prints a size of 0 as well, as in RAW(0).
        if (row->suffixKind == 1)
            std::snprintf(out, n, "%s(%u)", row->name, static_cast<unsigned>(e->dataSize));
        else
            copyText(out, n, row->name);
        break;
    }
    return out;
}
