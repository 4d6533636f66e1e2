/*
** The select-list describe and define.  After a query has run, each select
** item becomes one SelectColumn: how wide it prints, where it stands on the
** report line, how its value becomes text and which BREAK element it
** feeds.  Each record is one allocation holding its per-row arrays, so one
** array fetch fills up to rowsPerFetch rows in place; the define then
** hands those arrays to the call interface.
*/
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "exec/vqlobj.h"
#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlnls.h"
#include "foundation/vqlpoe.h"
#include "platform/nls/nls.h"
#include "report/vqlbrk.h"
#include "report/vqlcol.h"
#include "report/vqlrpt.h"
#include "state/vqlvar.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

// Item names are cut to this many bytes in buildColumn before they reach columnSetting, whose
// stack buffer holds a leading dot, the name and a terminator: 1 + 199 + 1 = 201 bytes. Raising
// the cut in one place without the other would overrun that buffer.
constexpr uint32_t kNameLimit = 199;

/* One select item as the server describes it. */
using ItemAttributes = SelectItemAttributes;

// Carries the placement state from one buildColumn call to the next. linePosition is the column
// just past the last item placed; minus SPACE stands for an empty line, so that adding SPACE gives
// column 0. widthLimit caps the width of items that are not numbers: with WRAP on it keeps the
// value vqlxdpdsc sets, with WRAP off buildColumn works it out again for each item.
struct LayoutCursor {
    int32_t linePosition;
    int32_t widthLimit;
};

ZDXError *userError(const ClientContext *ctx)
{
    return static_cast<ZDXError *>(ctx->handles->error);
}

// Hands the status back unchanged, so a caller can report and test in one expression. ZDX_SUCCESS
// prints nothing, which the fail path of vqldfndfb relies on.
int32_t report(ClientContext *ctx, int32_t status)
{
    if (status != ZDX_SUCCESS)
        vqlpoezdxerr(ctx, nullptr, userError(ctx), ZDX_HTYPE_ERROR, status);
    return status;
}

// Reports nothing itself: a failing status travels up through readAttributes to vqlxdpdsc, which
// shows it once. The variable behind value must have the width the attribute is written with; size
// is passed for the text attributes, which come back as a pointer and a length.
int32_t paramAttribute(ClientContext *ctx, void *parameter, void *value, uint32_t *size, uint32_t attribute)
{
    CallRequest r{};
    r.opcode = ZOP_ATTR_GET;
    r.args.attrGet = {parameter, ZDX_DTYPE_PARAM, value, size, attribute, userError(ctx)};
    return vqlzdx(ctx, &r);
}

bool textType(uint16_t type)
{
    return type == ZDX_TYPE_VARCHAR2 || type == ZDX_TYPE_CHAR;
}

bool lobType(uint16_t type)
{
    return type == ZDX_TYPE_CLOB || type == ZDX_TYPE_BLOB;
}

/* Named types (objects, collections, XMLTYPE) and REFs: shown as text by
** the object display. */
bool objectType(uint16_t type)
{
    return type == ZDX_TYPE_NAMED || type == ZDX_TYPE_REF;
}

bool numberType(uint16_t type)
{
    return type == ZDX_TYPE_NUMBER || type == ZDX_TYPE_BINARY_FLOAT || type == ZDX_TYPE_BINARY_DOUBLE;
}

bool singleByte(const ClientContext *ctx)
{
    return !vqlnlsmultibyte(ctx);
}

uint64_t align8(uint64_t n)
{
    // Rounds up to a multiple of 8: 13 becomes 20, and clearing the low three bits gives 16, while
    // 16 becomes 23 and falls back to 16.
    return (n + 7) & ~uint64_t{7};
}

/* vqlxdpatr: the attributes of one item; 0 or the failing call's status. */
int32_t readAttributes(ClientContext *ctx, void *parameter, ItemAttributes &a, uint32_t position)
{
    a = ItemAttributes{};
    a.position = position;
    // The default stays for items that are neither text nor LOB, since the form is asked only for
    // those.
    a.charsetForm = 1;
    int32_t status = paramAttribute(ctx, parameter, &a.dataType, nullptr, ZDX_ATTR_DATA_TYPE);
    if (status != ZDX_SUCCESS)
        return status;
    if (textType(a.dataType) || lobType(a.dataType)) {
        status = paramAttribute(ctx, parameter, &a.charsetForm, nullptr, ZDX_ATTR_CHARSET_FORM);
        if (status != ZDX_SUCCESS)
            return status;
    }
    uint16_t charsetId = 0;
    status = paramAttribute(ctx, parameter, &charsetId, nullptr, ZDX_ATTR_CHARSET_ID);
    if (status != ZDX_SUCCESS)
        return status;
    status = paramAttribute(ctx, parameter, &a.dataSize, nullptr, ZDX_ATTR_DATA_SIZE);
    if (status != ZDX_SUCCESS)
        return status;
    if (textType(a.dataType)) {
        uint8_t charUsed = 0;
        status = paramAttribute(ctx, parameter, &charUsed, nullptr, ZDX_ATTR_CHAR_USED);
        if (status != ZDX_SUCCESS)
            return status;
        // A column declared in characters gets its size in bytes, because the value arrays are
        // measured in bytes: 10 characters of at most 3 bytes give 30. The result is capped at
        // 65535 to fit the 16-bit field, so 40000 characters of 4 bytes end at 65535 instead of
        // wrapping round.
        if (charUsed) {
            uint16_t characters = 0;
            status = paramAttribute(ctx, parameter, &characters, nullptr, ZDX_ATTR_CHAR_SIZE);
            if (status != ZDX_SUCCESS)
                return status;
            uint32_t perChar = ctx->nlsLanguage != nullptr
                                   ? static_cast<uint32_t>(znls::nlsCharsetMaxWidth(*ctx->nlsLanguage))
                                   : 1;
            uint32_t bytes = uint32_t{characters} * perChar;
            a.dataSize = static_cast<uint16_t>(bytes > 65535 ? 65535 : bytes);
        }
    }
    /* Client and column share one character set here: the ratio is 1. */
    if (!singleByte(ctx))
        ctx->charsetConversionRatio = 1;
    uint32_t nameLength = 0;
    status = paramAttribute(ctx, parameter, &a.name, &nameLength, ZDX_ATTR_NAME);
    if (status != ZDX_SUCCESS)
        return status;
    a.nameLength = nameLength;
    status = paramAttribute(ctx, parameter, &a.displaySize, nullptr, ZDX_ATTR_DISP_SIZE);
    // Only named types and REFs have a schema and type name to read. Other items leave here with
    // the status of the last call, which is success if nothing failed.
    if (status != ZDX_SUCCESS || !objectType(a.dataType))
        return status;
    status = paramAttribute(ctx, parameter, &a.schemaName, &a.schemaNameLength, ZDX_ATTR_SCHEMA_NAME);
    if (status != ZDX_SUCCESS)
        return status;
    return paramAttribute(ctx, parameter, &a.typeName, &a.typeNameLength, ZDX_ATTR_TYPE_NAME);
}

uint32_t doubledForQuote(const ClientContext *ctx, uint32_t n)
{
    // The worst case for a quoted CSV value is that each character is a quote and is written
    // twice, so 10 characters may need 20.
    return ctx->csvQuote ? 2 * n : n;
}

/* A heading text cut to at most `limit` display columns at a character
** boundary; the bytes kept. */
uint32_t cutHeading(const ClientContext *ctx, const char *text, uint32_t length, uint32_t limit)
{
    // In a single-byte character set bytes and display columns are the same number, so the limit
    // applies directly. Otherwise the cut must not split a character, and the byte count kept can
    // differ from the limit.
    if (singleByte(ctx) || ctx->nlsLanguage == nullptr)
        return length < limit ? length : limit;
    size_t skip = znls::nlsSkip(*ctx->nlsLanguage, text, length, limit);
    return static_cast<uint32_t>(skip);
}

uint32_t headingWidth(const ClientContext *ctx, const char *text, uint32_t length)
{
    if (singleByte(ctx) || ctx->nlsLanguage == nullptr)
        return length;
    return static_cast<uint32_t>(znls::nlsDisplayWidth(*ctx->nlsLanguage, text, length));
}

/* The COLUMN record that applies to an item: looked up under ".name", then
** under the name; one turned OFF or last defined by ATTRIBUTE is not used. */
const ColumnFormatRecord *columnSetting(ClientContext *ctx, const char *name, uint32_t length)
{
    if (ctx->columnFormats == nullptr)
        return nullptr;
    // One buffer serves both lookups: key is ".name" and key + 1 is the plain name. The name comes
    // with a length, so the terminator is added here; the length must not exceed kNameLimit.
    char key[kNameLimit + 2];
    key[0] = '.';
    std::memcpy(key + 1, name, length);
    key[length + 1] = '\0';
    const ColumnFormatRecord *r = vqlcollco(ctx, key, nullptr);
    if (r == nullptr)
        r = vqlcollco(ctx, key + 1, nullptr);
    if (r == nullptr || r->enabled == 0 || (r->recordFlags & COLFMT_ATTRIBUTE))
        return nullptr;
    return r;
}

/* The display width of the widest heading line. */
uint32_t widestPart(const ClientContext *ctx, const char *text, uint32_t length, uint8_t headsep)
{
    uint32_t widest = 0, start = 0;
    // The loop runs one step past the text so that the last part is measured without a closing
    // separator; testing i == length first keeps text[length] from being read. With '|' as
    // separator, "AB|CDEF" has parts of 2 and 4 columns and gives 4. A separator of 0 makes the
    // whole text one part.
    for (uint32_t i = 0; i <= length; ++i) {
        if (i == length || (headsep != 0 && static_cast<uint8_t>(text[i]) == headsep)) {
            uint32_t w = headingWidth(ctx, text + start, i - start);
            widest = w > widest ? w : widest;
            start = i + 1;
        }
    }
    return widest;
}

/* A NEW_VALUE or OLD_VALUE variable is defined when it does not exist yet,
** with the type of the column's values; the column keeps its name. */
/* The variable type of a column's values. */
uint8_t variableTypeOf(uint16_t type)
{
    return type == ZDX_TYPE_NUMBER          ? uint8_t{VAR_NUMBER}
           : type == ZDX_TYPE_BINARY_FLOAT  ? uint8_t{VAR_BINARY_FLOAT}
           : type == ZDX_TYPE_BINARY_DOUBLE ? uint8_t{VAR_BINARY_DOUBLE}
                                            : uint8_t{VAR_CHAR};
}

/* A variable that does not exist yet is made, of the column's type; one
** that exists keeps its value until a row gives it one, so that a query
** without rows leaves it as it was. */
bool prepareVariable(ClientContext *ctx, const char *variable, uint16_t type, char **nameOut, const char *column)
{
    // Makes the column's own copy of the variable name. On success the copy belongs to the column
    // and vqlxdpcfr frees it; on failure it is freed here, nameOut is left alone and the message
    // has been shown.
    size_t n = std::strlen(variable);
    auto *name = static_cast<char *>(vqlalo(ctx, n + 1));
    if (name == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 258, 2, variable, column);
        return false;
    }
    std::memcpy(name, variable, n + 1);
    if (vqlfve(ctx, name) == nullptr) {
        VariableSpec spec{};
        spec.name = name;
        spec.type = variableTypeOf(type);
        // The second lookup confirms that the variable can really be found under this name, so
        // that success means the name resolves.
        if (vqlpsv(ctx, &spec, "") != STORE_OK || vqlfve(ctx, name) == nullptr) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 258, 2, variable, column);
            vqlfre(ctx, name);
            return false;
        }
    }
    *nameOut = name;
    return true;
}

/* vqlxdpt: builds one SelectColumn.  Returns 1 with the record, or 0. */
int buildColumn(ClientContext *ctx, const ItemAttributes &a, LayoutCursor &layout, SelectColumn **columnOut,
                BreakElement **breakOut, int *newLineOut, uint32_t rowsPerFetch)
{
    // The outputs are cleared at once, so a failing return never leaves the caller with a stale
    // record, BREAK element or line flag. The layout cursor may already have moved when a later
    // step fails, but vqlxdpdsc then gives up the whole list.
    if (columnOut == nullptr || breakOut == nullptr || newLineOut == nullptr)
        return 0;
    *columnOut = nullptr;
    *breakOut = nullptr;
    *newLineOut = 0;
    const uint32_t space = ctx->set.space;
    const bool wrapOn = ctx->set.truncate == 0;
    // For CSV the line is as wide as the sum vqlxdpdsc stored in csvRowWidth, so that sum must be
    // complete before the first column is built.
    const uint32_t lineSize = ctx->csvMarkup ? ctx->csvRowWidth : ctx->set.lineSize;
    uint32_t flags = wrapOn ? uint32_t{COLUMN_WRAPS} : 0u;
    uint16_t type = a.dataType;

    if (!wrapOn) {
        // With WRAP off an item gets only the room left on the line: LINESIZE 80, position 70 and
        // SPACE 1 leave 9. At position 79 nothing is left, and the item is still built, since it
        // must be defined and fetched, but is marked as not printed. The limit of 1 then keeps the
        // width arithmetic positive.
        int32_t limit = static_cast<int32_t>(lineSize) - layout.linePosition - static_cast<int32_t>(space);
        if (limit <= 0) {
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 252, 0);
            flags |= COLUMN_NOPRINT | COLUMN_DROPPED;
            limit = 1;
        }
        layout.widthLimit = limit;
    }

    uint32_t nameLength = a.nameLength < kNameLimit ? a.nameLength : kNameLimit;
    uint32_t dataSize = a.dataSize;
    // An item described with size 0 still needs a buffer of at least one byte; with the full
    // column name setting it takes the length of its name.
    if (dataSize == 0)
        dataSize = ctx->set.fullColName ? (nameLength > 0 ? nameLength : 1) : 1;
    int32_t displaySize = static_cast<int16_t>(a.displaySize & 0xFFFF);
    if (type == ZDX_TYPE_DATE && ctx->sessionDateFormat != nullptr)
        displaySize = static_cast<int32_t>(ctx->sessionDateFormat->width);

    /* A named type's or REF's object display; a named type's heading is
    ** its attribute structure. */
    ObjectColumnDescriptor *object = nullptr;
    // The descriptor belongs to this call until column->handle takes it over. The return for a
    // number that is too wide needs no release, because it is reached only by number types, which
    // have no descriptor; the allocation failure further down releases it.
    if (objectType(type)) {
        object = vqlobdbcd(ctx, &a);
        if (object == nullptr)
            return 0;
    }
    /* The COLUMN setting of the item: under ".name" first, then the name;
    ** an ATTRIBUTE setting or one turned OFF does not apply. */
    const ColumnFormatRecord *format = columnSetting(ctx, a.name, nameLength);
    const char *headingText = a.name;
    uint32_t headingSource = nameLength;
    // The heading is chosen in rising order: the item name, then the attribute structure of a
    // named type, then a HEADING from the COLUMN setting, which replaces both.
    if (object != nullptr && type == ZDX_TYPE_NAMED) {
        headingText = object->headingText->data;
        headingSource = object->headingText->length;
    }
    if (format != nullptr && format->heading != nullptr) {
        headingText = format->heading;
        headingSource = static_cast<uint32_t>(std::strlen(format->heading));
    }
    // Only a heading given by the COLUMN setting is split into lines. A separator character that
    // happens to occur in an item name stays ordinary text.
    const uint8_t headsep = format != nullptr && format->heading != nullptr ? format->headsepChar : 0;
    if (format != nullptr && format->printMode == COLFMT_NOPRINT)
        flags |= COLUMN_NOPRINT;
    // The column's own wrap mode overrides SET WRAP for how its value prints. Placement on the
    // line still follows wrapOn, so a TRUNCATED column under WRAP on may move to a new line but is
    // not dropped.
    if (format != nullptr && format->wrapMode == COLFMT_WRAPPED)
        flags |= COLUMN_WRAPS;
    else if (format != nullptr && format->wrapMode == COLFMT_WORD_WRAPPED)
        flags |= COLUMN_WRAPS | COLUMN_WORD_WRAP;
    else if (format != nullptr && format->wrapMode == COLFMT_TRUNCATED)
        flags &= ~uint32_t{COLUMN_WRAPS};
    /* FORMAT An: the display width of a text column. */
    uint32_t textWidth = 0;
    const bool characterFormat =
        format != nullptr && format->format != nullptr && (format->format[0] == 'a' || format->format[0] == 'A');
    // "A20" gives 20. A bare "A" gives 0, which counts below as no width given.
    if (characterFormat)
        textWidth = static_cast<uint32_t>(std::strtoul(format->format + 1, nullptr, 10));
    uint32_t headingLength = headingSource;

    uint32_t valueWidth = 0;
    uint32_t width = 0;
    uint32_t size = 0;
    uint16_t displayType = DISPLAY_TEXT;
    const char *formatText = nullptr;
    znum::Format compiled{};
    uint32_t displayBufferSize = 0;
    uint32_t bfileTextSize = 0;
    const uint32_t longWidth = ctx->set.longWidth;
    // The clamp is written back to the session setting, so it lasts beyond this query.
    if (ctx->set.longChunkSize > 32767)
        ctx->set.longChunkSize = 32767;
    const uint32_t chunk = ctx->set.longChunkSize;
    // Never gives a limit below 1, so a text column keeps at least one display column.
    auto limitWidth = [&](uint32_t w) {
        uint32_t limit = layout.widthLimit > 0 ? static_cast<uint32_t>(layout.widthLimit) : 1;
        return w < limit ? w : limit;
    };

    if (numberType(type)) {
        displayType = type == ZDX_TYPE_NUMBER       ? DISPLAY_NUMBER
                      : type == ZDX_TYPE_BINARY_FLOAT ? DISPLAY_FLOAT
                                                      : DISPLAY_DOUBLE;
        // The column's own format comes first, then SET NUMFORMAT, then the plain NUMWIDTH
        // display. A format that does not parse, or an A format on a number, falls through to the
        // next choice without a message. formatText points into the COLUMN record or the setting
        // and is not copied, so that text must stay in place while the column is used.
        if (format != nullptr && format->format != nullptr && !characterFormat &&
            znum::numParseFormat(format->format, compiled) == znum::Status::ok) {
            formatText = format->format;
            int w = znum::numFormatWidth(compiled);
            valueWidth = w > 0 ? static_cast<uint32_t>(w) : ctx->set.numWidth;
        } else if (ctx->set.numFormat[0] != '\0' &&
                   znum::numParseFormat(ctx->set.numFormat, compiled) == znum::Status::ok) {
            formatText = ctx->set.numFormat;
            int w = znum::numFormatWidth(compiled);
            valueWidth = w > 0 ? static_cast<uint32_t>(w) : ctx->set.numWidth;
        } else {
            flags |= COLUMN_DEFAULT_NUMBER;
            valueWidth = ctx->set.numWidth;
        }
        displayBufferSize = valueWidth + 1;
        // A printed number wider than the line fails the whole describe, whereas the widths of
        // other items are clamped by limitWidth. NOPRINT columns and CSV output have no such
        // bound.
        if (!(flags & COLUMN_NOPRINT) && !ctx->csvMarkup && valueWidth > ctx->set.lineSize) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 253, 2, static_cast<int>(a.position), a.name);
            return 0;
        }
        headingLength = cutHeading(ctx, headingText, headingSource, ctx->set.lineSize);
        uint32_t hw = widestPart(ctx, headingText, headingLength, headsep);
        // The column is as wide as the wider of value and heading: NUMWIDTH 10 under the heading
        // DEPARTMENT_ID, 13 characters, gives 13. valueWidth stays 10 and is used below to align
        // the number to the right.
        width = valueWidth > hw ? valueWidth : hw;
        size = dataSize;
    } else {
        if (type == ZDX_TYPE_LONG || lobType(type)) {
            // This is only the first estimate, used to find the print width. The buffer size of a
            // LONG or LOB is settled after that width is known.
            size = longWidth < chunk ? longWidth : chunk;
            displayType = type;
        } else if (textType(type)) {
            size = dataSize;
        } else {
            /* A cursor shows the text that stands for its nested report. */
            if (type == ZDX_TYPE_CURSOR)
                displayType = DISPLAY_CURSOR;
            if (objectType(type))
                displayType = type;
            /* A BFILE shows as the text its locator's names make. */
            if (type == ZDX_TYPE_BFILE) {
                displayType = DISPLAY_BFILE;
                // A ratio of 1 gives 19 + 1008 = 1027 bytes. A ratio not yet set takes 4051, which
                // is what the same formula gives for a ratio of 4.
                bfileTextSize = ctx->charsetConversionRatio == 0 ? 4051u : 19u + 1008u * ctx->charsetConversionRatio;
                displayBufferSize = bfileTextSize;
            }
            // Other types are fetched as text, so the display size decides the buffer; zero or
            // less falls back to one byte.
            size = displaySize > 0 ? static_cast<uint32_t>(displaySize) : 1;
        }
        if (size == 0)
            size = 1;
        // A FORMAT width wins over the natural size. A BLOB takes two display columns for each
        // byte, so 80 bytes ask for 160 columns before the limit applies.
        width = limitWidth(textWidth > 0 ? textWidth : type == ZDX_TYPE_BLOB ? 2 * size : size);
        // A heading with a separator is kept whole, since cutting at the column width would lose
        // its later lines. One without is cut to the width: EMPLOYEE over a column of 5 becomes
        // EMPLO.
        headingLength = headsep != 0 ? headingSource : cutHeading(ctx, headingText, headingSource, width);
        if (type == ZDX_TYPE_LONG || lobType(type)) {
            // The buffer holds a whole chunk or a whole print line, whichever is longer, but no
            // more than LONG. With LONG 1000 and a chunk of 80, FORMAT A120 gives 120 bytes and
            // FORMAT A20 still gives 80. LONG 0 leaves one byte.
            uint32_t wider = chunk > width ? chunk : width;
            size = longWidth < wider ? longWidth : wider;
            if (size == 0)
                size = 1;
        }
        // Room for two characters for each byte and a terminator.
        if (type == ZDX_TYPE_BLOB)
            displayBufferSize = 2 * size + 1;
        // For these types valueWidth is the capacity of the buffer, which may be larger than the
        // printed width.
        valueWidth = size;
    }

    /* Placement on the line. */
    uint32_t start = 0;
    if (!(flags & COLUMN_NOPRINT)) {
        // A line position below zero means that the line is still empty, so no second line break
        // is asked for.
        if (format != nullptr && format->spaceBefore == -1 && layout.linePosition >= 0) {
            layout.linePosition = -static_cast<int32_t>(space);
            *newLineOut = 1;
        }
        // The sum is made in 64 bits so that a very large width cannot wrap round. At position 75
        // with SPACE 1 and width 10 it is 86, over a LINESIZE of 80, so the item starts a new line
        // at column 0. An item wider than the line is placed all the same once the line is empty.
        // With WRAP off only numbers can be dropped here, since the other widths were already
        // limited to the room left.
        if (layout.linePosition + static_cast<int64_t>(space) + width > lineSize) {
            if (!wrapOn) {
                vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 256, 1, a.name);
                flags |= COLUMN_NOPRINT | COLUMN_DROPPED;
            } else if (layout.linePosition >= 0) {
                layout.linePosition = -static_cast<int32_t>(space);
                *newLineOut = 1;
            }
        }
    }
    uint32_t headingStart = 0, valueStart = 0;
    uint16_t justify = 0;
    // Tested again because the step above may just have dropped the item. A hidden column takes no
    // room and leaves the line position alone. From an empty line with SPACE 1 and width 10, start
    // is 0 and the position becomes 10, so the next item starts at 11.
    if (!(flags & COLUMN_NOPRINT)) {
        int64_t s = layout.linePosition + static_cast<int64_t>(space);
        start = s > 0 ? static_cast<uint32_t>(s) : 0;
        headingStart = valueStart = start;
        layout.linePosition = static_cast<int32_t>(start + width);
        if (numberType(type)) {
            headingStart = start + width - headingWidth(ctx, headingText, headingLength);
            // Moves the number to the right edge: start 11, width 13 and value width 10 put the
            // value at 14.
            valueStart = start + width - valueWidth;
            justify = 2;
        }
    }
    // An explicit JUSTIFY replaces the justification code only; the start positions worked out
    // above stay as they are.
    if (format != nullptr && format->justify != COLFMT_JUSTIFY_DEFAULT)
        justify = static_cast<uint16_t>(format->justify);

    // The distance between two rows in the value array. vqldfndfb passes the same number as the
    // size of the define, so the array and the call interface must agree on it. Number types
    // ignore the display format here, since their values are fetched in binary form and turned
    // into text in displayBuffer.
    uint32_t rowSize;
    if (object != nullptr || type == ZDX_TYPE_BFILE)
        rowSize = sizeof(void *);   /* an instance, REF or file locator pointer per row */
    else if (type == ZDX_TYPE_NUMBER)
        rowSize = (dataSize > 22 ? dataSize : 22) + 1;
    else if (type == ZDX_TYPE_BINARY_FLOAT)
        rowSize = 4;
    else if (type == ZDX_TYPE_BINARY_DOUBLE)
        rowSize = 8;
    else
        rowSize = size + 1;

    /* One allocation: the record, then each 8-byte aligned the lengths, the
    ** values, the indicators, the heading, the qualified name and the name. */
    uint64_t rows = rowsPerFetch;
    // The variable at runs through the block: each offset is noted before at moves past that part,
    // and its last value is the total size. For 15 rows the lengths take 60 bytes and the values
    // begin 64 bytes after them. Any new array must be added here and given its pointer below.
    uint64_t at = align8(sizeof(SelectColumn));
    uint64_t lengthsAt = at;
    at = align8(at + 4 * rows);
    uint64_t valuesAt = at;
    at = align8(at + rows * rowSize);
    /* A named type's indicators are its rows' null-structure pointers. */
    uint64_t indicatorsAt = at;
    at = align8(at + (type == ZDX_TYPE_NAMED ? sizeof(void *) : 2) * rows);
    uint64_t nullSizesAt = at;
    if (type == ZDX_TYPE_NAMED)
        at = align8(at + 4 * rows);
    uint64_t headingAt = at;
    at = align8(at + headingLength + 1);
    uint64_t qualifiedAt = at;
    at = align8(at + nameLength + 2);
    uint64_t nameAt = at;
    at = align8(at + nameLength + 1);
    // The offsets are 64-bit, so a huge row count or row size shows up as a total above 32 bits
    // and is treated like a failed allocation.
    auto *block = static_cast<char *>(at <= UINT32_MAX ? vqlalo(ctx, at) : nullptr);
    char *displayBuffer = nullptr;
    if (block != nullptr && displayBufferSize > 0) {
        displayBuffer = static_cast<char *>(vqlalo(ctx, displayBufferSize));
        if (displayBuffer == nullptr) {
            vqlfre(ctx, block);
            block = nullptr;
        }
    }
    // Each later allocation that fails frees the earlier ones and clears block, so one test below
    // covers all three.
    uint32_t *objectSizes = nullptr;
    if (block != nullptr && object != nullptr) {
        objectSizes = static_cast<uint32_t *>(vqlalo(ctx, 4 * rows));
        if (objectSizes == nullptr) {
            vqlfre(ctx, displayBuffer);
            vqlfre(ctx, block);
            block = nullptr;
        }
    }
    // Only the object descriptor is still held at this point. The message names the size of the
    // main block, whichever allocation failed.
    if (block == nullptr) {
        vqlobddcd(ctx, object);
        char shown[24];
        std::snprintf(shown, sizeof shown, "%llu", static_cast<unsigned long long>(at));
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 591, 1, shown);
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 677, 0);
        return 0;
    }
    // The zeros also terminate the heading and both names, which are copied below without a
    // terminator, and leave each pointer slot in the value array null until something is stored
    // there.
    std::memset(block, 0, at);
    // The record sits at the start of the block, so freeing the record's address frees its arrays
    // as well. They must not be freed one by one.
    auto *column = new (block) SelectColumn{};
    column->position = a.position;
    // Points at the COLUMN record's or the session's text and is not copied.
    column->nullText = format != nullptr && format->nullText != nullptr ? format->nullText : ctx->set.nullText;
    column->nullTextLength = static_cast<uint32_t>(std::strlen(column->nullText));
    column->serverType = type;
    column->displayType = displayType;
    column->charsetForm = a.charsetForm;
    column->underlineChar = static_cast<uint8_t>(ctx->set.underline);
    column->headsepChar = headsep;
    column->entmap = ctx->markup != nullptr ? ctx->markup->entmapOn : 0;
    if (format != nullptr && format->entmap != COLFMT_ENTMAP_UNSET)
        column->entmap = static_cast<uint8_t>(format->entmap);
    column->flags = flags;
    column->formatText = formatText;
    std::memcpy(column->compiledFormat, &compiled, sizeof compiled);
    column->valueWidth = valueWidth;
    column->width = width;
    column->start = start;
    column->headingStart = headingStart;
    column->valueStart = valueStart;
    column->justify = justify;
    column->headingLength = headingLength;
    column->rowSize = rowSize;
    column->displayBuffer = displayBuffer;
    column->bfileTextSize = bfileTextSize;
    column->lengths = reinterpret_cast<uint32_t *>(block + lengthsAt);
    column->values = block + valuesAt;
    column->indicators = reinterpret_cast<int16_t *>(block + indicatorsAt);
    column->heading = block + headingAt;
    std::memcpy(column->heading, headingText, headingLength);
    column->qualifiedName = block + qualifiedAt;
    column->qualifiedName[0] = '.';
    std::memcpy(column->qualifiedName + 1, a.name, nameLength);
    column->name = block + nameAt;
    std::memcpy(column->name, a.name, nameLength);
    column->valueLength = 0xFFFFFFFFu;
    // What handle holds depends on the type: the object descriptor here, and later a LOB locator
    // or a nested result set made by vqldfndfb. vqlxdpcfr picks the matching release from the same
    // type fields.
    column->handle = object;
    column->objectSizes = objectSizes;
    if (type == ZDX_TYPE_NAMED)
        column->nullStructSizes = reinterpret_cast<uint32_t *>(block + nullSizesAt);

    /* The BREAK element of the column: under the qualified name, then the
    ** name, then the alias its COLUMN setting gives it (none for an object
    ** display or a BFILE, whose values are no text to compare or hold). */
    const bool valueIsText = object == nullptr && type != ZDX_TYPE_BFILE;
    // The qualified name is tried first, so a BREAK on ".name" wins over one on the plain name,
    // and the alias is tried last.
    BreakElement *element = valueIsText ? vqllbr(ctx, column->qualifiedName, nullptr) : nullptr;
    if (element == nullptr && valueIsText)
        element = vqllbr(ctx, column->name, nullptr);
    if (element == nullptr && valueIsText && format != nullptr && format->alias != nullptr)
        element = vqllbr(ctx, format->alias, nullptr);
    if (element != nullptr) {
        column->flags |= COLUMN_BREAK;
        // The element is looked up, not made here, so it may carry links from an earlier query.
        // Clearing chainNext ends the chain at this element until vqlxdpdsc appends another.
        element->column = column;
        element->chainNext = nullptr;
        *breakOut = element;
    }

    if (type == ZDX_TYPE_LONG || lobType(type)) {
        // Only a LONG or LOB comes here, and these have no object descriptor or size array, so the
        // display buffer and the block are all there is to free.
        column->pieceBuffer = vqlfpiini(ctx, displayType);
        if (column->pieceBuffer == nullptr) {
            vqlfre(ctx, column->displayBuffer);
            vqlfre(ctx, block);
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 591, 1, "1");
            vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 677, 0);
            return 0;
        }
    }
    // Resetting the position makes the next printed item start at column 0 without asking for a
    // line break of its own.
    if (format != nullptr && format->spaceAfter == -1 && !(column->flags & COLUMN_NOPRINT)) {
        column->flags |= COLUMN_LINE_END;
        layout.linePosition = -static_cast<int32_t>(space);
    }
    bool variablesOk = true;
    column->valueVariableType = variableTypeOf(type);
    // NEW_VALUE and OLD_VALUE are passed over without a message for object displays and BFILEs.
    if (format != nullptr && format->newValueVariable != nullptr && valueIsText) {
        variablesOk = prepareVariable(ctx, format->newValueVariable, type, &column->newValueName, column->name);
        if (variablesOk) {
            // The hold starts empty. Its value is allocated apart from it, and vqlxdpcfr frees
            // both.
            column->newValueHold = static_cast<NewValueHold *>(vqlalo(ctx, sizeof(NewValueHold)));
            if (column->newValueHold == nullptr) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 258, 2, format->newValueVariable, column->name);
                variablesOk = false;
            } else {
                *column->newValueHold = NewValueHold{};
            }
        }
    }
    if (variablesOk && format != nullptr && format->oldValueVariable != nullptr && valueIsText)
        variablesOk = prepareVariable(ctx, format->oldValueVariable, type, &column->oldValueName, column->name);
    if (!variablesOk) {
        // A record without a successor lets vqlxdpcfr free just this column, including whatever
        // variable names and hold it already got. Columns built earlier are the caller's to free.
        column->next = nullptr;
        vqlxdpcfr(ctx, column);
        return 0;
    }
    *columnOut = column;
    return 1;
}

} // namespace

int vqlxdpdsc(ClientContext *ctx, StatementContext *statement)
{
    // The old pointers are overwritten, not freed, so a list from an earlier describe must be
    // released with vqlxdpcfr before this call. The items are then walked twice: the first pass
    // settles the row width and rowsPerFetch, and the second builds the columns, whose arrays are
    // sized by them. Returns 1, or 0 with no select list left.
    statement->selectList = nullptr;
    statement->newValueList = nullptr;
    statement->oldValueList = nullptr;
    statement->breakChain = nullptr;
    statement->rowWidth = 0;
    uint32_t count = 0;
    CallRequest r{};
    r.opcode = ZOP_ATTR_GET;
    r.args.attrGet = {statement->statementHandle, ZDX_HTYPE_STMT, &count, nullptr, ZDX_ATTR_PARAM_COUNT,
                      userError(ctx)};
    if (report(ctx, vqlzdx(ctx, &r)) != ZDX_SUCCESS)
        return 0;
    statement->columnCount = count;
    // A statement without select items is an error, except for an opened cursor, which returns 0
    // without a message.
    if (count == 0) {
        if (statement->kind != STATEMENT_OPEN_CURSOR)
            vqlieri(ctx, 2147, 1, 1, count);
        return 0;
    }
    auto *items = static_cast<ItemAttributes *>(vqlalo(ctx, uint64_t{count} * sizeof(ItemAttributes)));
    if (items == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 146, 0);
        return 0;
    }
    const uint32_t space = ctx->set.space;
    for (uint32_t i = 0; i < count; ++i) {
        void *parameter = nullptr;
        CallRequest p{};
        p.opcode = ZOP_PARAM_GET;
        // Positions count from 1, and the same number is used later to define the column.
        p.args.paramGet = {statement->statementHandle, ZDX_HTYPE_STMT, userError(ctx), &parameter, i + 1};
        int32_t status = vqlzdx(ctx, &p);
        if (status == ZDX_SUCCESS)
            status = readAttributes(ctx, parameter, items[i], i + 1);
        if (status != ZDX_SUCCESS) {
            report(ctx, status);
            vqlfre(ctx, items);
            return 0;
        }
        const ItemAttributes &a = items[i];
        uint64_t grow;
        if (a.dataType == ZDX_TYPE_LONG || lobType(a.dataType)) {
            // One such item brings the whole statement down to one row per fetch, because a LOB
            // column has a single locator and a LONG a single piece buffer; a second row would
            // have nowhere to go. This has to be settled before any column is built.
            statement->rowsPerFetch = 1;
            if (ctx->set.longChunkSize > 32767)
                ctx->set.longChunkSize = 32767;
            grow = uint64_t{doubledForQuote(ctx, ctx->set.longWidth)} + space;
        } else {
            if (a.dataType == ZDX_TYPE_BFILE || a.dataType == ZDX_TYPE_CURSOR)
                statement->rowsPerFetch = 1;
            // The wider of value and heading counts. With CSV quoting, a display size of 10, a
            // name of 5 and SPACE 1 give 20 + 1 + 2 = 23.
            uint32_t larger = a.displaySize > a.nameLength ? a.displaySize : a.nameLength;
            grow = uint64_t{doubledForQuote(ctx, larger)} + space + 2;
        }
        // The sum stops at the largest 32-bit value instead of wrapping round to a small width.
        uint64_t total = uint64_t{statement->rowWidth} + grow;
        statement->rowWidth = total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
    }
    ctx->csvRowWidth = statement->rowWidth;
    LayoutCursor layout{-static_cast<int32_t>(space), 0};
    // This limit holds for the whole list only with WRAP on. Where it comes out as zero, LINESIZE
    // or else 80 takes its place.
    uint32_t limit = ctx->csvMarkup ? statement->rowWidth : (singleByte(ctx) ? ctx->lineBufferSize : ctx->set.lineSize);
    layout.widthLimit = limit > INT32_MAX ? INT32_MAX : static_cast<int32_t>(limit);
    if (layout.widthLimit <= 0)
        layout.widthLimit = static_cast<int32_t>(ctx->set.lineSize > 0 ? ctx->set.lineSize : 80);

    SelectColumn *last = nullptr;
    BreakElement *lastBreak = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        SelectColumn *column = nullptr;
        BreakElement *element = nullptr;
        int newLine = 0;
        // The failing column has already released its own memory, so only the columns linked
        // before it are freed here.
        if (!buildColumn(ctx, items[i], layout, &column, &element, &newLine, statement->rowsPerFetch)) {
            vqlfre(ctx, items);
            vqlxdpcfr(ctx, statement->selectList);
            statement->selectList = nullptr;
            return 0;
        }
        if (last == nullptr)
            statement->selectList = column;
        else
            last->next = column;
        // The item that needs a new line reports it, but the mark belongs on the column before it.
        // The first item has none, so its request is ignored; marking a column twice does no harm.
        if (newLine && last != nullptr)
            last->flags |= COLUMN_LINE_END;
        last = column;
        if (column->newValueName != nullptr) {
            // Walking to the end keeps the list in select order, and working on the link itself
            // makes the empty list no special case. Each list has its own link field, so a column
            // can be in both.
            SelectColumn **link = &statement->newValueList;
            while (*link != nullptr)
                link = &(*link)->nextNewValue;
            *link = column;
        }
        if (column->oldValueName != nullptr) {
            SelectColumn **link = &statement->oldValueList;
            while (*link != nullptr)
                link = &(*link)->nextOldValue;
            *link = column;
        }
        if (element != nullptr) {
            // The chain follows the order of the select list, not the order in which the BREAK
            // command names its elements.
            if (lastBreak == nullptr)
                statement->breakChain = element;
            else
                lastBreak->chainNext = element;
            lastBreak = element;
        }
    }
    // There is at least one column here, since a count of zero returned earlier.
    last->flags |= COLUMN_LINE_END;
    vqlfre(ctx, items);
    /* The item names belong to the statement, which outlives the list. */
    if (!vqldfndfb(ctx, statement)) {
        vqlxdpcfr(ctx, statement->selectList);
        statement->selectList = nullptr;
        return 0;
    }
    return 1;
}

int vqldfndfb(ClientContext *ctx, StatementContext *statement)
{
    // Defines the columns in list order, so index i and the record c must advance together. The
    // fetch later writes through the addresses given here, so the records and their arrays must
    // stay in place until fetching ends. Returns 1, or 0 with the handle array released; the
    // columns stay with the caller.
    auto *defines = static_cast<void **>(vqlalo(ctx, uint64_t{statement->columnCount} * sizeof(void *)));
    if (defines == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 146, 0);
        return 0;
    }
    std::memset(defines, 0, statement->columnCount * sizeof(void *));
    statement->defineHandles = defines;
    // Passing ZDX_SUCCESS cleans up without a further message, as after an allocation failure that
    // has already been shown.
    auto fail = [&](int32_t status) {
        report(ctx, status);
        vqlfre(ctx, statement->defineHandles);
        statement->defineHandles = nullptr;
        return 0;
    };
    if (ctx->set.securedCol.on) {
        // One array serves all columns, with a run of rowsPerFetch codes for each. The size is
        // worked out in 64 bits.
        uint64_t bytes = uint64_t{statement->columnCount} * statement->rowsPerFetch * sizeof(uint16_t);
        statement->columnReturnCodes = static_cast<uint16_t *>(vqlalo(ctx, bytes));
        if (statement->columnReturnCodes == nullptr) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 146, 0);
            return fail(ZDX_SUCCESS);
        }
        std::memset(statement->columnReturnCodes, 0, bytes);
    } else {
        uint32_t one = 1;
        CallRequest r{};
        r.opcode = ZOP_ATTR_SET;
        r.args.attrSet = {statement->statementHandle, ZDX_HTYPE_STMT, &one, 0, ZDX_ATTR_NO_COLUMN_AUTH,
                          userError(ctx)};
        int32_t status = vqlzdx(ctx, &r);
        if (status != ZDX_SUCCESS)
            return fail(status);
    }
    uint32_t i = 0;
    for (SelectColumn *c = statement->selectList; c != nullptr; c = c->next, ++i) {
        void *value = c->values;
        int64_t size = c->rowSize;
        void *indicators = c->indicators;
        uint32_t *lengths = c->lengths;
        uint32_t mode = 0;
        if (lobType(c->serverType)) {
            if (!vqlzdxGetLoc(ctx, &c->handle, ZDX_DTYPE_LOB))
                return fail(ZDX_SUCCESS);
            // The call interface gets the address of the handle field, which holds the locator, so
            // its size is that of one pointer. This works because these statements fetch one row
            // at a time.
            value = &c->handle;
            size = sizeof(void *);
        } else if (c->displayType == DISPLAY_BFILE) {
            /* The fetch fills the file locator the first element holds. */
            if (!vqlzdxGetLoc(ctx, reinterpret_cast<void **>(c->values), ZDX_DTYPE_FILE))
                return fail(ZDX_SUCCESS);
        } else if (c->displayType == DISPLAY_CURSOR) {
            /* Each fetched row opens its nested query into this result set. */
            if (!vqlzdxGetLoc(ctx, &c->handle, ZDX_DTYPE_RSET))
                return fail(ZDX_SUCCESS);
            value = &c->handle;
            size = sizeof(void *);
        } else if (c->serverType == ZDX_TYPE_LONG) {
            // A LONG is fetched in pieces, so no buffer, indicator or length array is given, and
            // the size is only the upper bound set by LONG.
            value = nullptr;
            size = ctx->set.longWidth;
            indicators = nullptr;
            lengths = nullptr;
            mode = ZDX_DYNAMIC_FETCH;
        } else if (objectType(c->serverType)) {
            /* The instances and their null structures come by the object define. */
            value = nullptr;
            size = 0;
            lengths = nullptr;
            // A named type reports nulls through its null structure, while a REF keeps the plain
            // indicator array.
            if (c->serverType == ZDX_TYPE_NAMED)
                indicators = nullptr;
        }
        // Column i has its codes from i * rowsPerFetch on: with 15 rows the third column starts at
        // element 30. Without secured columns there is no array and null is passed.
        uint16_t *codes = statement->columnReturnCodes != nullptr
                              ? statement->columnReturnCodes + uint64_t{i} * statement->rowsPerFetch
                              : nullptr;
        CallRequest r{};
        r.opcode = ZOP_DEFINE_BY_POS2;
        r.args.defineByPos2 = {static_cast<ZDXStmt *>(statement->statementHandle),
                               reinterpret_cast<ZDXDefine **>(&defines[i]),
                               userError(ctx),
                               c->position,
                               value,
                               size,
                               c->displayType,
                               indicators,
                               lengths,
                               codes,
                               mode};
        int32_t status = vqlzdx(ctx, &r);
        if (status != ZDX_SUCCESS)
            return fail(status);
        // The object define works on the define handle the call above has just filled in, so the
        // order matters. For a named type the indicator area was allocated with a full pointer for
        // each row, which is why it can be passed as an array of pointers; for a REF it has 2
        // bytes per row and must not be.
        if (objectType(c->serverType)) {
            auto *object = static_cast<ObjectColumnDescriptor *>(c->handle);
            bool named = c->serverType == ZDX_TYPE_NAMED;
            CallRequest o{};
            o.opcode = ZOP_DEFINE_OBJECT;
            o.args.defineObject = {static_cast<ZDXDefine *>(defines[i]),
                                   userError(ctx),
                                   static_cast<const ZDXType *>(object->root->typeDescriptor),
                                   reinterpret_cast<void **>(c->values),
                                   c->objectSizes,
                                   named ? reinterpret_cast<void **>(c->indicators) : nullptr,
                                   named ? c->nullStructSizes : nullptr};
            status = vqlzdx(ctx, &o);
            if (status != ZDX_SUCCESS)
                return fail(status);
        }
        // The character set form is an attribute of the define handle, so it can be set only once
        // the define exists.
        if ((textType(c->serverType) || lobType(c->serverType)) && c->charsetForm != 0) {
            uint8_t form = c->charsetForm;
            CallRequest f{};
            f.opcode = ZOP_ATTR_SET;
            f.args.attrSet = {defines[i], ZDX_HTYPE_DEFINE, &form, 0, ZDX_ATTR_CHARSET_FORM, userError(ctx)};
            status = vqlzdx(ctx, &f);
            if (status != ZDX_SUCCESS)
                return fail(status);
        }
    }
    return 1;
}

void vqlxdpcfr(ClientContext *ctx, SelectColumn *first)
{
    // Accepts an empty list. The successor is read first, because the record is gone by the end of
    // the step.
    for (SelectColumn *c = first; c != nullptr;) {
        SelectColumn *next = c->next;
        vqlfpifre(ctx, c->pieceBuffer);
        // The held value goes before the hold that points to it.
        if (c->newValueHold != nullptr) {
            vqlfre(ctx, c->newValueHold->value);
            vqlfre(ctx, c->newValueHold);
        }
        vqlfre(ctx, c->objectSizes);
        vqlfre(ctx, c->newValueName);
        vqlfre(ctx, c->oldValueName);
        // The handle is released by its type: an object descriptor, a LOB locator or a result set.
        // The last two are null when the define never reached this column.
        if (objectType(c->serverType))
            vqlobddcd(ctx, static_cast<ObjectColumnDescriptor *>(c->handle));
        else if (c->handle != nullptr && lobType(c->serverType))
            vqlzdxLocFree(ctx, c->handle, ZDX_DTYPE_LOB);
        else if (c->handle != nullptr && c->displayType == DISPLAY_CURSOR)
            vqlzdxLocFree(ctx, c->handle, ZDX_DTYPE_RSET);
        if (c->displayType == DISPLAY_BFILE) {
            void *locator = nullptr;
            // A BFILE's locator is in the first slot of the value array, inside the record's own
            // block, so it has to be released before the block. The slot is still zero if no
            // locator was made.
            std::memcpy(&locator, c->values, sizeof locator);
            if (locator != nullptr)
                vqlzdxLocFree(ctx, locator, ZDX_DTYPE_FILE);
        }
        vqlfre(ctx, c->displayBuffer);
        // The record was constructed in place in raw memory, so it is destroyed explicitly and its
        // block is then returned to the allocator, taking the arrays, heading and names with it.
        c->~SelectColumn();
        vqlfre(ctx, c);
        c = next;
    }
}
