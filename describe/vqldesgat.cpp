/*
** Describe entries and the column walk: one DescribeEntry serves a whole
** list, cleared for every item, filled from the item's parameter
** descriptor attribute by attribute and printed as a row of the column
** listing.  A column of an object type is followed by the listing of that
** type while SET DESCRIBE DEPTH allows.  The texts an entry copies are
** freed before the next item.
*/
#include <cstring>
#include <type_traits>

#include "describe/vqldes.h"
#include "describe/vqldesi.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "foundation/vqlvcu.h"
#include "platform/nls/nls.h"
#include "report/vqlrpt.h"
#include "vqlzdx.h"

namespace {

/* The suffixes of invisible and JSON columns. */
constexpr char kInvisible[] = " (INVISIBLE)";
constexpr char kJson[] = " (JSON)";
constexpr char kBoth[] = " (INVISIBLE, JSON)";

// Setting the slot back to null and 0 lets the entry be released again or refilled without freeing
// the same block twice.
void freeText(ClientContext *ctx, char **text, uint32_t *length)
{
    vqlfre(ctx, *text);
    *text = nullptr;
    *length = 0;
}

/* A text attribute as pointer and length (null and 0 when there is none). */
int32_t textAttribute(ClientContext *ctx, void *item, uint32_t attribute, const char **text, uint32_t *length)
{
    *text = nullptr;
    *length = 0;
    int32_t status = vqldesget(ctx, item, ZDX_DTYPE_PARAM, text, length, attribute);
    // Makes a nonzero length proof that there is a text, so callers test the length alone.
    if (*text == nullptr)
        *length = 0;
    return status;
}

/* The name with the suffix of its flags, into the entry. */
int copyName(ClientContext *ctx, DescribeEntry *e, const char *name, uint32_t length, uint8_t invisible, uint8_t json)
{
    // Both flags are tested first, since either single test would also match a column that has
    // both and lose half of the suffix.
    const char *suffix = invisible == 1 && json == 1 ? kBoth : invisible == 1 ? kInvisible : json == 1 ? kJson : "";
    const uint32_t suffixLength = static_cast<uint32_t>(znls::nlsStrLen(vqlstrlang(ctx), suffix));
    // One byte more for the terminator, which the second memcpy brings along from the suffix. A
    // name of 2 bytes with " (JSON)" takes 2 + 7 + 1 = 10 bytes and gets nameLength 9.
    auto *copy = static_cast<char *>(vqlaloe(ctx, uint64_t{length} + suffixLength + 1));
    if (copy == nullptr)
        return 0;
    std::memcpy(copy, name, length);
    std::memcpy(copy + length, suffix, suffixLength + 1);
    e->name = copy;
    e->nameLength = length + suffixLength;
    return 1;
}

/* A type name qualified with its schema when the schema is not the
** connected user's. */
int copyTypeName(ClientContext *ctx, DescribeEntry *e, const char *typeName, uint32_t length)
{
    // Relies on typeSchema having been stored before, which readColumn does for code 108. Schema
    // HR and type ADDR_T give HR.ADDR_T: a total of 2 + 1 + 6 = 9, and 10 bytes with the
    // terminator. The type of a REF, code 110, keeps its plain name.
    if (e->dataType == 108 && e->typeSchemaLength != 0 &&
        std::strcmp(e->typeSchema, ctx->set.userVariableText) != 0) {
        const uint64_t total = uint64_t{e->typeSchemaLength} + 1 + length;
        auto *copy = static_cast<char *>(vqlaloe(ctx, total + 1));
        if (copy == nullptr)
            return 0;
        std::memcpy(copy, e->typeSchema, e->typeSchemaLength);
        copy[e->typeSchemaLength] = '.';
        std::memcpy(copy + e->typeSchemaLength + 1, typeName, length);
        copy[total] = '\0';
        e->typeName = copy;
        e->typeNameLength = static_cast<uint32_t>(total);
        return 1;
    }
    return vqldescpy(ctx, typeName, length, &e->typeName, &e->typeNameLength);
}

} // namespace

// Builds the name that vqldesgat hands to vqldesany for a nested describe. The result is a new
// string that the caller frees, or null when the allocation fails.
char *vqldesnestnm(ClientContext *ctx, const DescribeEntry *e)
{
    // A type name for which vqlstrlwr answers 0 needs no quotes and is copied as it stands.
    if (!vqlstrlwr(ctx, e->typeName)) {
        char *copy = nullptr;
        uint32_t length = 0;
        return vqldescpy(ctx, e->typeName, e->typeNameLength, &copy, &length) ? copy : nullptr;
    }
    // The schema is split off only where the name really begins with typeSchema and a dot, as
    // copyTypeName writes it. A dot inside an unqualified name therefore stays within its quotes.
    // The length test comes first so that the index of the dot lies inside the name.
    const uint32_t schemaLength = e->typeSchemaLength != 0 && e->typeNameLength > e->typeSchemaLength &&
                                          std::strncmp(e->typeName, e->typeSchema, e->typeSchemaLength) == 0 &&
                                          e->typeName[e->typeSchemaLength] == '.'
                                      ? e->typeSchemaLength
                                      : 0;
    // Room for the worst case, in which each byte is a quote and doubles, plus four enclosing
    // quotes and the terminator. HR.Addr has 7 bytes and gets 20; its quoted form "HR"."Addr"
    // needs 12 with the terminator.
    auto *out = static_cast<char *>(vqlaloe(ctx, 2 * uint64_t{e->typeNameLength} + 6));
    if (out == nullptr)
        return nullptr;
    char *p = out;
    // Captures p by reference, so successive calls append to the same output. A quote inside the
    // text is written twice, which is how SQL keeps it within a quoted identifier.
    auto quote = [&p](const char *text, uint32_t length) {
        *p++ = '"';
        for (uint32_t i = 0; i < length; ++i) {
            if (text[i] == '"')
                *p++ = '"';
            *p++ = text[i];
        }
        *p++ = '"';
    };
    if (schemaLength != 0) {
        quote(e->typeName, schemaLength);
        *p++ = '.';
        // Starts one past the dot, which has just been written outside the quotes.
        quote(e->typeName + schemaLength + 1, e->typeNameLength - schemaLength - 1);
    } else {
        quote(e->typeName, e->typeNameLength);
    }
    *p = '\0';
    return out;
}

namespace {

/* Steps 3 to 15 of the walk for one column; the call status (0 after a
** failed copy, which the allocator reported). */
int32_t readColumn(ClientContext *ctx, DescribeEntry *e, void *item, int tableLike, uint8_t kind, bool *copied)
{
    *copied = true;
    // The data type is read first because the later steps branch on it: the type schema,
    // vqldesgetsz, copyTypeName, the precisions and the character set form.
    int32_t s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->dataType, nullptr, ZDX_ATTR_DATA_TYPE);
    if (s == 0 && (kind == DESCRIBE_HIERARCHY || kind == DESCRIBE_ANALYTIC_VIEW)) {
        // Role, dimension and hierarchy names are stored as the pointers the call returned, not as
        // copies. The entry does not own them, and vqldesfretxt leaves them out.
        s = textAttribute(ctx, item, 509, &e->role, &e->roleLength);
        if (s == 0 && kind == DESCRIBE_ANALYTIC_VIEW)
            s = textAttribute(ctx, item, 510, &e->dimensionName, &e->dimensionNameLength);
        if (s == 0 && kind == DESCRIBE_ANALYTIC_VIEW)
            s = textAttribute(ctx, item, 511, &e->hierarchyName, &e->hierarchyNameLength);
    }
    uint8_t invisible = 0, json = 0;
    // Asked only while the setting is 1; otherwise the flag stays 0 and copyName adds no suffix.
    if (s == 0 && ctx->set.colInvisible == 1)
        s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &invisible, nullptr, 461);
    if (s == 0 && ctx->set.colJson == 1)
        s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &json, nullptr, 534);
    const char *text = nullptr;
    uint32_t length = 0;
    if (s == 0 && e->dataType == 108) {
        s = textAttribute(ctx, item, ZDX_ATTR_SCHEMA_NAME, &text, &length);
        // The comma expression sets copied to false and returns 0, so the caller can tell a failed
        // allocation from a failed descriptor call. The same form is used for the other texts
        // below.
        if (s == 0 && length != 0 && !vqldescpy(ctx, text, length, &e->typeSchema, &e->typeSchemaLength))
            return *copied = false, 0;
    }
    if (s == 0)
        s = textAttribute(ctx, item, ZDX_ATTR_NAME, &text, &length);
    if (s == 0 && length != 0 && !copyName(ctx, e, text, length, invisible, json))
        return *copied = false, 0;
    // Must come before the character set step at the end, since vqldessiz works on the dataSize
    // and charSemantics stored here.
    if (s == 0)
        s = vqldesgetsz(ctx, e, item);
    // Kept apart from text and length, which the XML attributes below use again before the type
    // name is copied.
    const char *typeName = nullptr;
    uint32_t typeNameLength = 0;
    if (s == 0)
        s = textAttribute(ctx, item, ZDX_ATTR_TYPE_NAME, &typeName, &typeNameLength);
    // For lists that are not table-like, the XML fields stay 0 and nullable keeps the 1 that
    // vqldesgat set.
    if (s == 0 && tableLike) {
        s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->isXmlType, nullptr, ZDX_ATTR_IS_XMLTYPE);
        if (s == 0 && e->isXmlType) {
            s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->xmlBinary, nullptr, 422);
            if (s == 0)
                s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->xmlObjectRelational, nullptr, 320);
            // The SQL type is fetched for object-relational storage alone, and vqldesctype
            // recognises that storage by its nonzero length.
            if (s == 0 && e->xmlObjectRelational) {
                s = textAttribute(ctx, item, 319, &text, &length);
                if (s == 0 && length != 0 && !vqldescpy(ctx, text, length, &e->xmlSqlType, &e->xmlSqlTypeLength))
                    return *copied = false, 0;
            }
            if (s == 0) {
                s = textAttribute(ctx, item, 316, &text, &length);
                if (s == 0 && length != 0 && !vqldescpy(ctx, text, length, &e->xmlSchema, &e->xmlSchemaLength))
                    return *copied = false, 0;
            }
            if (s == 0) {
                s = textAttribute(ctx, item, 317, &text, &length);
                if (s == 0 && length != 0 && !vqldescpy(ctx, text, length, &e->xmlElement, &e->xmlElementLength))
                    return *copied = false, 0;
            }
        }
    }
    if (s == 0 && typeNameLength != 0 && !copyTypeName(ctx, e, typeName, typeNameLength))
        return *copied = false, 0;
    if (s == 0 && tableLike) {
        s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->nullable, nullptr, ZDX_ATTR_IS_NULL);
        if (s == 0)
            s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->encrypted, nullptr, ZDX_ATTR_ENCRYPTED);
    }
    if (s == 0) {
        switch (e->dataType) {
        case 2:
            s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->precision, nullptr, ZDX_ATTR_PRECISION);
            // With precision 0 the scale stays 0, and vqldesctype prints NUMBER without
            // parentheses.
            if (s == 0 && e->precision != 0)
                s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->scale, nullptr, ZDX_ATTR_SCALE);
            break;
        case 189:
            s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->leadingPrecision, nullptr, ZDX_ATTR_LFPRECISION);
            break;
        case 190:
            s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->leadingPrecision, nullptr, ZDX_ATTR_LFPRECISION);
            if (s == 0)
                s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->fractionalPrecision, nullptr, ZDX_ATTR_FSPRECISION);
            break;
        case 185: case 186: case 187: case 188: case 232:
            s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->fractionalPrecision, nullptr, ZDX_ATTR_FSPRECISION);
            break;
        default:
            break;
        }
    }
    if (s == 0) {
        const bool relation = kind == DESCRIBE_TABLE || kind == DESCRIBE_VIEW;
        const uint16_t t = e->dataType;
        // vqldesrel is asked with 8.1 for a table or view and with 8.2 for other kinds. When it
        // answers 0, charsetForm stays 0 and the type prints without the national prefix.
        if (vqldesrel(ctx, relation ? "8.1" : "8.2") && (t == 1 || t == 96 || t == 112 || t == 113)) {
            s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->charsetForm, nullptr, ZDX_ATTR_CHARSET_FORM);
            // A national column is printed with a length in characters, which vqldessiz works out
            // from the byte size where it has to.
            if (s == 0 && e->charsetForm == 2)
                s = vqldessiz(ctx, e, item);
        }
    }
    return s;
}

/* HTML markup on, PREFORMAT off and CSV off: the table closed and a
** paragraph opened after the listing. */
void closeTable(ClientContext *ctx)
{
    HtmlMarkupState *m = ctx->markup;
    if (vqldeshtml(ctx) && m->tableOpen) {
        vqlhtmend(ctx, HTML_TAG_TABLE);
        vqlhtmClropt(ctx, m);
        vqlhtm(ctx, HTML_TAG_P);
    }
}

int listRelation(ClientContext *ctx, void *object, uint16_t *lineCounter, uint16_t parentLine, uint16_t level,
                 DescribeTarget *target, uint8_t kind, bool typed)
{
    void *list = nullptr;
    uint16_t count = 0;
    int32_t s = vqldesget(ctx, object, ZDX_DTYPE_PARAM, &list, nullptr, ZDX_ATTR_LIST_COLUMNS);
    if (s == 0)
        s = vqldesget(ctx, object, ZDX_DTYPE_PARAM, &count, nullptr, ZDX_ATTR_NUM_COLS);
    // Has to be read before the walk, because vqldesgat copies target->typedTable into the entry
    // of each column.
    if (s == 0 && typed)
        s = vqldesget(ctx, object, ZDX_DTYPE_PARAM, &target->typedTable, nullptr, ZDX_ATTR_TYPED_TABLE);
    if (s != 0) {
        vqldesrep(ctx, s);
        return 0;
    }
    vqldesgat(ctx, list, count, 1, lineCounter, parentLine, level, target, kind);
    return 1;
}

} // namespace

DescribeEntry *vqldesalloc(ClientContext *ctx)
{
    return vqlalorec<DescribeEntry>(ctx);
}

// Zeroes the entry without freeing anything, so texts it still owns must go through vqldesfretxt
// first.
void vqldesini(ClientContext *, DescribeEntry *entry)
{
    std::memset(entry, 0, sizeof *entry);
}

void vqldesfretxt(ClientContext *ctx, DescribeEntry *e)
{
    freeText(ctx, &e->xmlSchema, &e->xmlSchemaLength);
    freeText(ctx, &e->xmlElement, &e->xmlElementLength);
    freeText(ctx, &e->xmlSqlType, &e->xmlSqlTypeLength);
    freeText(ctx, &e->name, &e->nameLength);
    freeText(ctx, &e->typeName, &e->typeNameLength);
    freeText(ctx, &e->typeSchema, &e->typeSchemaLength);
    freeText(ctx, &e->subName, &e->subNameLength);
}

// Accepts null. The texts go first, since their pointers are lost once the entry itself is freed.
void vqldescln(ClientContext *ctx, DescribeEntry *entry)
{
    if (entry == nullptr)
        return;
    vqldesfretxt(ctx, entry);
    vqlfre(ctx, entry);
}

// Copies length bytes and adds the terminator, so the source need not have one. The old value of
// the slot is overwritten, not freed, and on a failed allocation both slot and length stay as they
// were.
int vqldescpy(ClientContext *ctx, const char *text, uint32_t length, char **slot, uint32_t *slotLength)
{
    auto *copy = static_cast<char *>(vqlaloe(ctx, uint64_t{length} + 1));
    if (copy == nullptr)
        return 0;
    // With length 0 the text may be null; memcpy is skipped and the slot gets an empty string of
    // its own.
    if (length != 0)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    *slot = copy;
    *slotLength = length;
    return 1;
}

int32_t vqldesgetsz(ClientContext *ctx, DescribeEntry *e, void *item)
{
    // Length semantics matter to codes 1 and 96 alone; other types need just the byte size, and
    // their itemKind is left untouched.
    if (e->dataType != 1 && e->dataType != 96)
        return vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->dataSize, nullptr, ZDX_ATTR_DATA_SIZE);
    int32_t s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->itemKind, nullptr, ZDX_ATTR_PTYPE);
    if (s != 0)
        return s;
    const uint8_t k = e->itemKind;
    if (k == DESCRIBE_COLUMN || k == DESCRIBE_ARGUMENT || k == DESCRIBE_TYPE_ATTRIBUTE ||
        k == DESCRIBE_COLLECTION_ELEMENT) {
        s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->charSemantics, nullptr, ZDX_ATTR_CHAR_USED);
        if (s != 0)
            return s;
        // Each nonzero answer becomes 2, the same value vqldessiz stores, so vqldespls compares
        // one value for characters with the session's setting.
        if (e->charSemantics != 0) {
            e->charSemantics = 2;
            s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->charLength, nullptr, ZDX_ATTR_CHAR_SIZE);
            if (s != 0)
                return s;
        }
    }
    // The byte size is read even when charLength is set, because vqldespls drops the parentheses
    // at dataSize 0. For 10 characters of up to 4 bytes, charLength is 10 and dataSize 40.
    return vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->dataSize, nullptr, ZDX_ATTR_DATA_SIZE);
}

// Gives a national column its length in characters. A return of 0 does not promise a change:
// without a usable width the entry keeps its byte size and the column is still listed.
int32_t vqldessiz(ClientContext *ctx, DescribeEntry *e, void *item)
{
    int atLeast = 0;
    if (vqlvcu(ctx, "8.2", ctx->set.serverVersion, &atLeast) != 0) {
        vqlieri(ctx, 2177, 1, 0);
        return 0;
    }
    // The character length that vqldesgetsz read from the server stands, and nothing has to be
    // computed.
    if (atLeast && e->charSemantics != 0)
        return 0;
    uint16_t charset = 0;
    int32_t s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &charset, nullptr, ZDX_ATTR_CHARSET_ID);
    if (s != 0)
        return s;
    /* The width comes from a copy of the session's language set to the
    ** item's character set; the session's own is left alone. */
    auto *copy = static_cast<znls::Language *>(vqlaloi(ctx->os, sizeof(znls::Language)));
    if (copy == nullptr)
        return 0;
    // The memcpy below is valid for trivially copyable types alone; if Language ever gains an
    // owning member, the build stops here.
    static_assert(std::is_trivially_copyable_v<znls::Language>);
    std::memcpy(copy, &vqlstrlang(ctx), sizeof *copy);
    if (znls::nlsLangSetCharset(*copy, charset) == znls::Status::ok) {
        const size_t width = znls::nlsCharsetMaxWidth(*copy);
        // Guards the division. A dataSize of 40 with a width of 2 gives 20 characters, which
        // vqldespls prints as NVARCHAR2(20) for code 1.
        if (width != 0) {
            e->charSemantics = 2;
            e->charLength = static_cast<uint16_t>(e->dataSize / width);
        }
    }
    vqlfre(ctx, copy);
    return 0;
}

// Differs from vqldeshcs in one point: it asks for the typed table flag and stores it in target,
// while vqldeshcs leaves target->typedTable as it was.
int vqldestab(ClientContext *ctx, void *object, uint16_t *lineCounter, uint16_t parentLine, uint16_t level,
              DescribeTarget *target, uint8_t kind)
{
    return listRelation(ctx, object, lineCounter, parentLine, level, target, kind, true);
}

int vqldeshcs(ClientContext *ctx, void *object, uint16_t *lineCounter, uint16_t parentLine, uint16_t level,
              DescribeTarget *target, uint8_t kind)
{
    return listRelation(ctx, object, lineCounter, parentLine, level, target, kind, false);
}

// Reuses one entry for the whole list and frees it on each way out. lineCounter is shared with
// nested walks, so numbering can run on through them, while parentLine and level describe this
// walk alone. Returns 0 as soon as an item or a nested describe fails.
int vqldesgat(ClientContext *ctx, void *list, uint16_t count, int tableLike, uint16_t *lineCounter,
              uint16_t parentLine, uint16_t level, DescribeTarget *target, uint8_t kind)
{
    DescribeEntry *e = vqldesalloc(ctx);
    if (e == nullptr)
        return 0;
    HtmlMarkupState *m = ctx->markup;
    // Wider than count, so a count of 65535 ends the loop instead of wrapping.
    for (uint32_t position = 1; position <= count; ++position) {
        if (vqldeshtml(ctx)) {
            // The flags in ctx->markup are shared with nested walks, so a table that is still open
            // is continued and not opened a second time.
            if (!m->tableOpen)
                vqlhtm(ctx, HTML_TAG_TABLE);
            if (!m->rowOpen)
                vqlhtm(ctx, HTML_TAG_TR);
        }
        // Comes before the three assignments below, which it would otherwise wipe out. nullable
        // starts at 1 because readColumn fills it for table-like lists alone.
        vqldesini(ctx, e);
        e->objectKind = kind;
        e->nullable = 1;
        e->typedTable = target->typedTable;
        void *item = nullptr;
        int32_t s = vqldesprm(ctx, list, position, &item);
        bool copied = true;
        if (s == 0)
            s = readColumn(ctx, e, item, tableLike, kind, &copied);
        if (s != 0 || !copied) {
            vqldescln(ctx, e);
            vqldesrep(ctx, s);
            return 0;
        }
        // The row is printed before the nested describe, so a type's attributes follow the column
        // they belong to and *lineCounter can serve as their parent line.
        vqldespde(ctx, e, position, lineCounter, parentLine, level);
        if (vqldeshtml(ctx) && m->rowOpen)
            vqlhtmend(ctx, HTML_TAG_TR);
        // With a depth of 2, level 0 passes as 1 < 2 and its types are described, while level 1
        // stops as 2 < 2 fails. A depth of 1 lists the columns alone. The type of a REF, code 110,
        // is expanded like an object type.
        if ((e->dataType == 108 || e->dataType == 110) && e->typeNameLength != 0 &&
            uint32_t{level} + 1 < ctx->set.describe.depth) {
            char *nested = vqldesnestnm(ctx, e);
            const int described = nested != nullptr &&
                                  vqldesany(ctx, nested, lineCounter, *lineCounter, static_cast<uint16_t>(level + 1),
                                            target);
            vqlfre(ctx, nested);
            // A failed nested describe ends this walk as well, and the 0 travels up through the
            // outer levels.
            if (!described) {
                vqldescln(ctx, e);
                return 0;
            }
        }
        // Has to precede the next vqldesini, which would zero the pointers and leak the texts.
        vqldesfretxt(ctx, e);
    }
    // Nested walks run at level 1 or higher and leave the table open for the rows that the outer
    // walk still has to add.
    if (level == 0)
        closeTable(ctx);
    vqldescln(ctx, e);
    return 1;
}
