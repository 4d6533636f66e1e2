/*
** The listing of an object type: the notes on its nature (incomplete,
** system-defined, not final, not instantiable), its attributes as rows of
** the column listing, or for a collection type the line naming the
** collection and its element type followed by the element's own object
** type, then every method with its heading and arguments.  The type's
** properties come from the describe handle of the dispatch; attributes go
** through the column walk, arguments through the argument walk.
*/
#include <cstdio>
#include <cstring>

#include "describe/vqldes.h"
#include "describe/vqldesi.h"
#include "exec/vqlses.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "platform/nls/nls.h"
#include "report/vqlrpt.h"
#include "vqlzdx.h"

namespace {

/* The collection kinds of attribute 217. */
constexpr uint16_t kNestedTable = 248;
constexpr uint16_t kVaryingArray = 247;
// Serves two tests: as a type's code it makes vqldestype read a collection kind and an element,
// and as an element's data type in vqldescoll it is, with 108, one of the two whose names can get
// a schema prefix.
constexpr uint16_t kCollectionType = 122;

/* The collection line's work buffer. */
constexpr uint32_t kLineSize = 513;

/* Attributes of a method descriptor. */
constexpr uint32_t kArgumentCount = 215;
constexpr uint32_t kIsFunction = 240;
constexpr uint32_t kIsMap = 244;
constexpr uint32_t kIsOrder = 245;
constexpr uint32_t kIsFinal = 281;
constexpr uint32_t kIsInstantiable = 282;
constexpr uint32_t kIsHidden = 325;
constexpr uint32_t kIsConstructor = 241;
constexpr uint32_t kIsMember = 236;

/* Attributes of a type descriptor. */
constexpr uint32_t kTypeCode = 216;
constexpr uint32_t kCollectionKind = 217;
constexpr uint32_t kElement = 227;
constexpr uint32_t kSystemDefined = 258;
constexpr uint32_t kSystemText1 = 259;
constexpr uint32_t kSystemText2 = 260;
constexpr uint32_t kIncomplete = 219;
constexpr uint32_t kFinalType = 279;
constexpr uint32_t kInstantiableType = 280;
constexpr uint32_t kAttributeList = 229;
constexpr uint32_t kAttributeCount = 228;
constexpr uint32_t kMethodList = 231;
constexpr uint32_t kMethodCount = 230;
constexpr uint32_t kVarrayLimit = 234;

// The value goes through a void pointer, so the compiler cannot check its width. The caller must
// pass a variable as wide as the attribute, as the callers below do with uint8_t for flags and
// uint16_t for kinds and counts.
int32_t get(ClientContext *ctx, void *item, void *value, uint32_t attribute)
{
    return vqldesget(ctx, item, ZDX_DTYPE_PARAM, value, nullptr, attribute);
}

/* A text attribute copied into *slot when it came back (the copy may be
** empty); 0 after the allocator refused. */
int32_t copyText(ClientContext *ctx, void *item, uint32_t attribute, char **slot, uint32_t *length, bool *copied)
{
    // The status and the copy are reported apart. The return value is that of the describe call
    // and stays 0 when only the copy failed, while *copied is cleared here but never set, so a
    // caller must start it as true and test both.
    const char *text = nullptr;
    uint32_t n = 0;
    int32_t s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &text, &n, attribute);
    if (s == 0 && !vqldescpy(ctx, text, text != nullptr ? n : 0, slot, length))
        *copied = false;
    return s;
}

/* A text the listing makes itself, written unmapped. */
void writeRaw(ClientContext *ctx, const char *text, int newline)
{
    // Only the listing's own words belong here. A method's name goes straight to vqlhtmwrite under
    // the setting in force, so that its characters are still mapped when mapping is on. The old
    // setting is put back afterwards, whatever it was.
    HtmlMarkupState *m = ctx->markup;
    const uint8_t entmap = m->entmapOn;
    m->entmapOn = 0;
    vqlhtmwrite(ctx, text, newline);
    m->entmapOn = entmap;
}

/* The element text of a number: NUMBER, NUMBER(p), NUMBER(p,s) or FLOAT(p). */
void numberText(const DescribeEntry *e, char *out, uint32_t size)
{
    // Precision 0 is tested first, so the scale does not matter then. Precision 10 with scale 2
    // gives NUMBER(10,2), with 0 NUMBER(10), with -2 NUMBER(10,-2). A scale of -127 marks a FLOAT
    // and is itself left out: 126 with -127 gives FLOAT(126).
    if (e->precision == 0) {
        std::snprintf(out, size, "NUMBER");
        return;
    }
    const char *head = e->scale == -127 ? "FLOAT" : "NUMBER";
    if (e->scale != 0 && e->scale != -127)
        std::snprintf(out, size, "%s(%u,%d)", head, static_cast<unsigned>(e->precision), static_cast<int>(e->scale));
    else
        std::snprintf(out, size, "%s(%u)", head, static_cast<unsigned>(e->precision));
}

// Lets strlen and the %s formats take a name that was not filled in. Both need a real string, and
// an empty one simply prints nothing.
const char *text(const char *t)
{
    return t != nullptr ? t : "";
}

/* The collection line for the datetime and interval elements, into the
** buffer; false for a code the table has no row for. */
bool datetimeLine(const DescribeEntry *e, bool table, uint32_t limit, char *out, uint32_t size)
{
    const char *name = text(e->name);
    const char *typeName = text(e->typeName);
    // Apart from 185 and 187, the type's words are spelled out in the cases, because the digits
    // fall in the middle of them and cannot be appended to typeName. For type 190 with leading 2
    // and fraction 6, a varying array T of 5 becomes " T VARRAY(5) OF INTERVAL DAY(2) TO
    // SECOND(6)".
    const int fraction = e->fractionalPrecision, leading = e->leadingPrecision;
    const int lim = static_cast<int>(limit);
    switch (e->dataType) {
    case 185:
    case 187:
        if (table)
            std::snprintf(out, size, " %s TABLE OF %s(%d)\n", name, typeName, fraction);
        else
            std::snprintf(out, size, " %s VARRAY(%d) OF %s(%d)\n", name, lim, typeName, fraction);
        return true;
    case 186:
        if (table)
            std::snprintf(out, size, " %s TABLE OF TIME(%d) WITH TIME ZONE\n", name, fraction);
        else
            std::snprintf(out, size, " %s VARRAY(%d) OF TIME(%d) WITH TIME ZONE\n", name, lim, fraction);
        return true;
    case 188:
        if (table)
            std::snprintf(out, size, " %s TABLE OF TIMESTAMP(%d) WITH TIME ZONE\n", name, fraction);
        else
            std::snprintf(out, size, " %s VARRAY(%d) OF TIMESTAMP(%d) WITH TIME ZONE\n", name, lim, fraction);
        return true;
    case 232:
        if (table)
            std::snprintf(out, size, " %s TABLE OF TIMESTAMP(%d) WITH LOCAL TIME ZONE\n", name, fraction);
        else
            std::snprintf(out, size, " %s VARRAY(%d) OF TIMESTAMP(%d) WITH LOCAL TIME ZONE\n", name, lim, fraction);
        return true;
    case 189:
        if (table)
            std::snprintf(out, size, " %s TABLE OF INTERVAL YEAR(%d) TO MONTH\n", name, leading);
        else
            std::snprintf(out, size, " %s VARRAY(%d) OF INTERVAL YEAR(%d) TO MONTH\n", name, lim, leading);
        return true;
    case 190:
        if (table)
            std::snprintf(out, size, " %s TABLE OF INTERVAL DAY(%d) TO SECOND(%d)\n", name, leading, fraction);
        else
            std::snprintf(out, size, " %s VARRAY(%d) OF INTERVAL DAY(%d) TO SECOND(%d)\n", name, lim, leading,
                          fraction);
        return true;
    default:
        // The buffer has not been written at this point, so vqldespnc can go on to its other
        // wordings.
        return false;
    }
}

bool isDatetimeOrNumber(uint16_t t)
{
    // The seven codes of datetimeLine and the three that numberText formats. For these vqldespnc
    // insists on one of the two known collection kinds before it writes, so a code added to
    // datetimeLine needs a place here to get the same check.
    return t == 185 || t == 186 || t == 187 || t == 188 || t == 232 || t == 189 || t == 190 || t == 2 || t == 4 ||
           t == 7;
}

/* The heading kind of a method, for the argument walk. */
int headingKind(uint8_t constructor, uint8_t map, uint8_t order, uint8_t function, uint8_t member)
{
    // The order of the tests is the rule, since several flags may be set at once and the first
    // match wins. A constructor that is also flagged as a function gives 9, not 7 or 8, and a map
    // function gives 1. Only what remains is split by member: functions into 8 and 7, procedures
    // into 0 and 6.
    if (constructor)
        return 9;
    if (map)
        return 1;
    if (order)
        return 2;
    if (function)
        return member ? 8 : 7;
    return member ? 0 : 6;
}

} // namespace

// Formats one line from an entry whose name is the collection's and whose type fields are the
// element's, as vqldescoll fills it. A result of 1 does not prove that a line was written, because
// a counter other than zero also ends in 1. The work buffer is freed on each way out.
int vqldespnc(ClientContext *ctx, const DescribeEntry *e, uint16_t collectionKind, uint32_t limit,
              const uint16_t *lineCounter)
{
    auto *line = static_cast<char *>(vqlaloe(ctx, kLineSize));
    if (line == nullptr)
        return 0;
    /* Only the collection type itself, described first, has this line. */
    if (*lineCounter != 0) {
        vqlfre(ctx, line);
        return 1;
    }
    const bool table = collectionKind == kNestedTable;
    const uint16_t t = e->dataType;
    if (isDatetimeOrNumber(t) && collectionKind != kNestedTable && collectionKind != kVaryingArray) {
        vqlfre(ctx, line);
        vqlieri(ctx, 2180, 1, 0);
        return 0;
    }
    const char *name = text(e->name);
    const char *typeName = text(e->typeName);
    const int lim = static_cast<int>(limit);
    char element[130] = {};   // a type text: a word and its numbers
    if (datetimeLine(e, table, limit, line, kLineSize)) {
        /* written */
    } else if (t == 1 || t == 96 || t == 112 || t == 113 || t == 2 || t == 4 || t == 7) {
        // Both sources write into element first, so the two collection wordings below need only a
        // plain %s. Type 2 with precision 8 and scale 0 gives " T TABLE OF NUMBER(8)".
        if (t == 2 || t == 4 || t == 7)
            numberText(e, element, sizeof element);
        else
            vqldespls(ctx, e, element, sizeof element, vqldestypename(t));
        if (table)
            std::snprintf(line, kLineSize, " %s TABLE OF %s\n", name, element);
        else
            std::snprintf(line, kLineSize, " %s VARRAY(%d) OF %s\n", name, lim, element);
    } else if (e->dataSize != 0) {
        // Only types that none of the earlier tests took come here. A size of zero means there is
        // nothing to put in parentheses and leaves the line to the last two branches.
        if (table)
            std::snprintf(line, kLineSize, " %s TABLE OF %s(%d)\n", name, typeName, static_cast<int>(e->dataSize));
        else
            std::snprintf(line, kLineSize, " %s VARRAY(%d) OF %s(%d)\n", name, lim, typeName,
                          static_cast<int>(e->dataSize));
    } else if (table) {
        std::snprintf(line, kLineSize, " %s TABLE OF %s\n", name, typeName);
    } else {
        std::snprintf(line, kLineSize, t == 110 ? " %s VARRAY(%d) OF REF %s\n" : " %s VARRAY(%d) OF %s\n", name, lim,
                      typeName);
    }
    vqldestrim(ctx, std::strlen(line) + 2);
    // The line is passed as an argument and not as the format, because a percent sign inside a
    // quoted name would otherwise be taken for a conversion.
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s", line);
    vqlfre(ctx, line);
    return 1;
}

// Reads the element's properties into one describe entry, has vqldespnc write the collection line
// from it, and for an element of type 108 goes on to describe that type. Each read runs only while
// s is 0 and, once a copy has been tried, while the copies held, so the first failure drops
// through to the common cleanup and keeps its status.
int vqldescoll(ClientContext *ctx, void *element, uint16_t collectionKind, const char *collectionName,
               uint16_t *lineCounter, uint16_t parentLine, uint16_t level, DescribeTarget *target)
{
    DescribeEntry *e = vqldesalloc(ctx);
    if (e == nullptr)
        return 0;
    vqldesini(ctx, e);
    const char *collection = text(collectionName);
    if (!vqldescpy(ctx, collection, static_cast<uint32_t>(std::strlen(collection)), &e->name, &e->nameLength)) {
        vqldescln(ctx, e);
        return 0;
    }
    bool copied = true;
    uint32_t limit = 0;
    int32_t s = get(ctx, element, &e->dataType, ZDX_ATTR_DATA_TYPE);
    if (s == 0)
        s = vqldesgetsz(ctx, e, element);
    const uint16_t t = e->dataType;
    if (s == 0 && (t == 1 || t == 96 || t == 112))
        s = get(ctx, element, &e->charsetForm, ZDX_ATTR_CHARSET_FORM);
    const char *typeName = nullptr;
    uint32_t typeNameLength = 0;
    if (s == 0)
        s = vqldesget(ctx, element, ZDX_DTYPE_PARAM, &typeName, &typeNameLength, ZDX_ATTR_TYPE_NAME);
    // Ties the length to the pointer, so that neither the memcpy nor the copy below gets a null
    // source. The name block is then skipped and the type name stays as vqldesini left it.
    if (typeName == nullptr)
        typeNameLength = 0;
    if (s == 0 && typeNameLength != 0) {
        const char *schema = nullptr;
        uint32_t schemaLength = 0;
        s = vqldesget(ctx, element, ZDX_DTYPE_PARAM, &schema, &schemaLength, ZDX_ATTR_SCHEMA_NAME);
        if (s == 0 && schema != nullptr && schemaLength != 0 &&
            !vqldescpy(ctx, schema, schemaLength, &e->typeSchema, &e->typeSchemaLength))
            copied = false;
        // The schema counts as foreign when it differs from ctx->set.userVariableText. If that
        // text is null it is compared as an empty string, so a schema that is present then counts
        // as foreign.
        const bool other = e->typeSchemaLength != 0 &&
                           znls::nlsStrCompare(vqlstrlang(ctx), e->typeSchema, znls::kToNul,
                                               text(ctx->set.userVariableText), znls::kToNul, 0x10000000) != 0;
        if (s == 0 && copied && other && (t == 108 || t == kCollectionType)) {
            // The first length is widened so that the sum of two 32-bit lengths cannot wrap.
            // Schema HR and type ADDR give a total of 7: 8 bytes are taken, with HR at 0, the dot
            // at 2, ADDR from 3 and the terminator at 7.
            const uint64_t total = uint64_t{e->typeSchemaLength} + 1 + typeNameLength;
            auto *qualified = static_cast<char *>(vqlaloe(ctx, total + 1));
            if (qualified == nullptr) {
                copied = false;
            } else {
                std::memcpy(qualified, e->typeSchema, e->typeSchemaLength);
                qualified[e->typeSchemaLength] = '.';
                std::memcpy(qualified + e->typeSchemaLength + 1, typeName, typeNameLength);
                qualified[total] = '\0';
                // The pointer itself goes into the entry, which holds it from here on, so it must
                // not be freed separately in this method.
                e->typeName = qualified;
                e->typeNameLength = static_cast<uint32_t>(total);
            }
        } else if (s == 0 && copied && !vqldescpy(ctx, typeName, typeNameLength, &e->typeName, &e->typeNameLength)) {
            copied = false;
        }
    }
    if (s == 0 && copied && (t == 2 || t == 4 || t == 7)) {
        s = get(ctx, element, &e->precision, ZDX_ATTR_PRECISION);
        // The scale is asked for only beside a precision, because numberText prints a bare NUMBER
        // when the precision is 0 and does not look at the scale.
        if (s == 0 && e->precision != 0)
            s = get(ctx, element, &e->scale, ZDX_ATTR_SCALE);
    }
    if (s == 0 && copied && (t == 189 || t == 190))
        s = get(ctx, element, &e->leadingPrecision, ZDX_ATTR_LFPRECISION);
    // Type 190 is in this list and in the one before it, since its text has two numbers. The codes
    // must match the cases of datetimeLine that print fraction, or the line would show whatever
    // vqldesini left there.
    if (s == 0 && copied && (t == 185 || t == 186 || t == 187 || t == 188 || t == 190 || t == 232))
        s = get(ctx, element, &e->fractionalPrecision, ZDX_ATTR_FSPRECISION);
    // Only a varying array has an upper bound. For a nested table limit stays 0, and the TABLE OF
    // wordings do not print it.
    if (s == 0 && copied && collectionKind == kVaryingArray)
        s = get(ctx, element, &limit, kVarrayLimit);
    if (s != 0 || !copied) {
        vqldescln(ctx, e);
        vqldesrep(ctx, s);
        return 0;
    }
    // Comes before the nested describe, so that the collection line stands above the element's own
    // listing and the counter still has the value the caller passed in.
    vqldespnc(ctx, e, collectionKind, limit, lineCounter);
    int result = 1;
    if (t == 108) {
        /* The element's own type, at this level whatever DEPTH says; a
        ** qualified name is quoted part by part so that it still names the
        ** type in its schema. */
        char *nested = vqldesnestnm(ctx, e);
        result = nested != nullptr && vqldesany(ctx, nested, lineCounter, parentLine, level, target);
        vqlfre(ctx, nested);
    }
    vqldescln(ctx, e);
    return result;
}

// Reads all the method's properties before it writes, so a failed read leaves no half-written
// heading. The output has a fixed order: the heading of a bare procedure, a function's result, the
// arguments, the note on instantiation. The name is the one buffer held here and is freed before
// each return.
int vqldesmet(ClientContext *ctx, void *method)
{
    char *name = nullptr;
    uint32_t nameLength = 0;
    bool copied = true;
    uint32_t argumentCount = 0;
    uint8_t function = 0, map = 0, final = 0, instantiable = 1, hidden = 0, order = 0, constructor = 0, member = 0;
    void *arguments = nullptr;
    int32_t s = copyText(ctx, method, ZDX_ATTR_NAME, &name, &nameLength, &copied);
    if (s == 0 && copied)
        s = get(ctx, method, &argumentCount, kArgumentCount);
    if (s == 0 && copied)
        s = get(ctx, method, &function, kIsFunction);
    if (s == 0 && copied)
        s = get(ctx, method, &map, kIsMap);
    if (s == 0 && copied)
        s = get(ctx, method, &final, kIsFinal);
    if (s == 0 && copied)
        s = get(ctx, method, &instantiable, kIsInstantiable);
    if (s == 0 && copied)
        s = get(ctx, method, &hidden, kIsHidden);
    if (s == 0 && copied)
        s = get(ctx, method, &order, kIsOrder);
    if (s == 0 && copied)
        s = get(ctx, method, &arguments, ZDX_ATTR_LIST_ARGUMENTS);
    if (s == 0 && copied)
        s = get(ctx, method, &constructor, kIsConstructor);
    if (s == 0 && copied)
        s = get(ctx, method, &member, kIsMember);
    if (s != 0 || !copied) {
        vqlfre(ctx, name);
        vqldesrep(ctx, s);
        return 0;
    }
    // A hidden method counts as done and not as failed: it gives 1 without a line of output.
    if (hidden) {
        vqlfre(ctx, name);
        return 1;
    }
    const int kind = headingKind(constructor, map, order, function, member);
    // The blank belongs to the word, so the formats can begin with %s: a final method gives "
    // FINAL MEMBER PROCEDURE P", any other " MEMBER PROCEDURE P".
    const char *finalText = final ? " FINAL" : "";
    const bool html = vqldeshtml(ctx);
    // Without a session this is 0. Otherwise the first part of the server version decides: 8 gives
    // 0, 9 and above give 1.
    const int readCharset = ctx->session != nullptr && ctx->session->serverVersionParts[0] >= 9;
    // The two kinds of bare procedure have different counts: a member procedure still has one
    // argument, the implicit SELF, while a static one has none. A procedure with more arguments
    // gets no heading here, and its kind goes to the argument walk instead.
    if (!function && kind == 0 && argumentCount == 1) {
        if (html) {
            writeRaw(ctx, finalText, 0);
            writeRaw(ctx, " MEMBER PROCEDURE ", 0);
            vqlhtm(ctx, HTML_TAG_B);
            vqlhtmwrite(ctx, name, 1);
            vqlhtmend(ctx, HTML_TAG_B);
            vqlhtm(ctx, HTML_TAG_BR);
        } else {
            vqldestrim(ctx, std::strlen(finalText) + nameLength + 21);
            vqlfmt(ctx, CHANNEL_OUTPUT, "%s MEMBER PROCEDURE %s\n", finalText, name);
        }
    } else if (!function && kind == 6 && argumentCount == 0) {
        vqldestrim(ctx, std::strlen(finalText) + 18);
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s STATIC PROCEDURE ", finalText);
        vqldestrim(ctx, nameLength);
        if (html) {
            vqlhtm(ctx, HTML_TAG_B);
            vqlfmt(ctx, CHANNEL_OUTPUT, "%s", name);
            vqlhtmend(ctx, HTML_TAG_B);
        } else {
            vqlfmt(ctx, CHANNEL_OUTPUT, "%s", name);
        }
        vqldestrim(ctx, 3);
        vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
    }
    // The result and the arguments come from one list: 0 to 1 asks for the result, 1 to
    // argumentCount + 1 for the arguments. A function with two arguments makes two walks, 0 to 1
    // and 1 to 3, and the second gets 5 in place of the kind that the first was given.
    if (function && !vqldesppro(ctx, arguments, DESCRIBE_METHOD_RESULT, 0, 1, name, kind, readCharset, final)) {
        vqlfre(ctx, name);
        return 0;
    }
    if (argumentCount != 0 &&
        !vqldesppro(ctx, arguments, DESCRIBE_METHOD_ARGUMENT, 1, argumentCount + 1, name, function ? 5 : kind,
                    readCharset, final)) {
        vqlfre(ctx, name);
        return 0;
    }
    if (!instantiable) {
        if (html) {
            vqlhtmwrite(ctx, name, 0);
            writeRaw(ctx, " IS NOT INSTANTIABLE", 0);
            vqlhtm(ctx, HTML_TAG_BR);
        } else {
            vqldestrim(ctx, nameLength + 25);
            vqlfmt(ctx, CHANNEL_OUTPUT, " %s IS NOT INSTANTIABLE\n", name);
        }
    }
    vqlfre(ctx, name);
    return 1;
}

// Positions start at 1 and include count itself. The counter is wider than count on purpose of the
// loop's end: a 16-bit one would wrap to 0 after 65535 and never pass such a count. A method
// handle that cannot be fetched ends the whole list with 0.
int vqldesmlst(ClientContext *ctx, void *methods, uint16_t count)
{
    for (uint32_t position = 1; position <= count; ++position) {
        void *method = nullptr;
        const int32_t s = vqldesprm(ctx, methods, position, &method);
        if (s != 0) {
            vqldesrep(ctx, s);
            return 0;
        }
        /* A method that fails stops only its own lines. */
        vqldesmet(ctx, method);
    }
    return 1;
}

// Gathers all the properties first, then writes the notes, the attributes or the collection line,
// and last the methods. The counter, parent line, level and target are not used here but handed on
// to the attribute walk or to vqldescoll.
int vqldestype(ClientContext *ctx, void *object, const char *typeName, uint16_t *lineCounter, uint16_t parentLine,
               uint16_t level, DescribeTarget *target)
{
    uint16_t typeCode = 0, collectionKind = 0, attributeCount = 0, methodCount = 0;
    void *element = nullptr, *attributes = nullptr, *methods = nullptr;
    uint8_t systemDefined = 0, incomplete = 0, final = 1, instantiable = 1;
    char *text1 = nullptr, *text2 = nullptr;
    uint32_t text1Length = 0, text2Length = 0;
    bool copied = true;
    int32_t s = get(ctx, object, &typeCode, kTypeCode);
    // Kind and element are asked for only when the code says collection. For other types they stay
    // 0 and null, and nothing below looks at them.
    if (s == 0 && typeCode == kCollectionType)
        s = get(ctx, object, &collectionKind, kCollectionKind);
    if (s == 0 && typeCode == kCollectionType)
        s = get(ctx, object, &element, kElement);
    if (s == 0)
        s = get(ctx, object, &systemDefined, kSystemDefined);
    if (s == 0 && systemDefined)
        s = copyText(ctx, object, kSystemText1, &text1, &text1Length, &copied);
    if (s == 0 && copied && systemDefined)
        s = copyText(ctx, object, kSystemText2, &text2, &text2Length, &copied);
    if (s == 0 && copied)
        s = get(ctx, object, &incomplete, kIncomplete);
    if (s == 0 && copied)
        s = get(ctx, object, &final, kFinalType);
    if (s == 0 && copied)
        s = get(ctx, object, &instantiable, kInstantiableType);
    if (s == 0 && copied)
        s = get(ctx, object, &attributes, kAttributeList);
    if (s == 0 && copied)
        s = get(ctx, object, &attributeCount, kAttributeCount);
    if (s == 0 && copied)
        s = get(ctx, object, &methods, kMethodList);
    if (s == 0 && copied)
        s = get(ctx, object, &methodCount, kMethodCount);
    if (s != 0 || !copied) {
        // Both texts are released, because the first may already be copied when the second or a
        // later read fails.
        vqlfre(ctx, text1);
        vqlfre(ctx, text2);
        vqldesrep(ctx, s);
        return 0;
    }
    const char *name = text(typeName);
    int result = 1;
    // An incomplete type ends with its one note. Its attributes and methods are not listed even
    // when their counts are above 0, and the result is still 1.
    if (incomplete) {
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 764, 1, name);
        vqldestrim(ctx, 3);
        vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
    } else {
        if (systemDefined)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 765, 3, name, text(text1), text(text2));
        if (!final)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 766, 1, name);
        if (!instantiable)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 767, 1, name);
        // The collection line is written only for a type without attributes. A type that has
        // neither prints nothing at this step and keeps the result 1, so its methods still follow.
        if (attributeCount != 0)
            result = vqldesgat(ctx, attributes, attributeCount, 0, lineCounter, parentLine, level, target,
                               DESCRIBE_TYPE);
        else if (typeCode == kCollectionType)
            result = vqldescoll(ctx, element, collectionKind, name, lineCounter, parentLine, level, target);
        if (result && methodCount != 0)
            result = vqldesmlst(ctx, methods, methodCount);
    }
    vqlfre(ctx, text1);
    vqlfre(ctx, text2);
    return result;
}
