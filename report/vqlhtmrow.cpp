/*
** The HTML row road: the usual row of an HTML table, written whole in one
** pass (into the terminal file's buffer, or for a C stream the formatting
** buffer) and handed to the output once.  vqlhtmpde prints a row line by line
** through the tag writer and the report-line printer, which format, map,
** shape and hand over every tag and every cell on its own.  When a row
** needs nothing of what that road is for (a page break, headings, break
** rows, secured or LOB or cursor columns, wrapped slices, spooling, bytes
** other than printable ASCII), vqlhtmrow writes the same bytes itself:
** the tags as they are, and each cell's text entity-mapped by runs of plain
** bytes and shaped as the plain line is (foundation/vqlfmtcpy.h).  It changes what the general road would
** have changed (the columns' slices, the open flags, the rows left on the
** page, the printed length) and nothing else; a row it does not take it
** leaves untouched for the general road.
*/
#include <cstring>

#include "driver/vqldrvi.h"
#include "exec/vqlstm.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlfmtcpy.h"
#include "report/vqlhtm1.h"
#include "report/vqlqry.h"
#include "report/vqlrepi.h"

namespace {

constexpr uint32_t kRepeatedBreakValue = 0x20;
/* More printed columns than this take the general road. */
constexpr uint32_t kMostCells = 64;

constexpr char kRowOpen[] = "<tr>\n";
constexpr char kRowClose[] = "</tr>\n";
constexpr char kCellOpen[] = "<td>\n";
constexpr char kNumberCellOpen[] = "<td align=\"right\">\n";
constexpr char kCellClose[] = "</td>\n";
constexpr char kNoText[] = "&nbsp;";

/* What a byte of a cell's text is to the road: printable and plain, a
** blank, one of the characters ENTMAP maps, or a byte the road does not
** take (a control, a NUL, anything above ASCII). */
enum : uint8_t { BYTE_PLAIN, BYTE_BLANK, BYTE_MAPPED, BYTE_OTHER };

struct ByteClasses {
    uint8_t of[256];
};

constexpr ByteClasses byteClasses()
{
    ByteClasses t{};
    for (uint32_t b = 0; b < 256; ++b)
        t.of[b] = b < 0x20 || b >= 0x7F ? BYTE_OTHER : b == ' ' ? BYTE_BLANK : BYTE_PLAIN;
    for (unsigned char b : {'<', '>', '&', '"'})
        t.of[b] = BYTE_MAPPED;
    return t;
}

constexpr ByteClasses kClasses = byteClasses();

/* The entity of a mapped byte, as vqlhtmemap writes it. */
const char *entityOf(char c, uint32_t *length)
{
    switch (c) {
    case '<': *length = 4; return "&lt;";
    case '>': *length = 4; return "&gt;";
    case '&': *length = 5; return "&amp;";
    default: *length = 6; return "&quot;";
    }
}

/* Cell texts are looked at eight bytes at a time, each test asking whether
** any byte is of a kind, so the order of the bytes in the word does not
** matter and a byte may be looked at twice: the last word of a text of
** eight bytes or more is its last eight, and a shorter text is filled up
** with blanks, which are printable, map to nothing and are no text. */
constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u, kLow = 0x7F7F7F7F7F7F7F7Fu;
constexpr uint64_t kBlanks = 0x20 * kOnes;

uint64_t wordAt(const char *text, uint32_t at, uint32_t length)
{
    uint64_t w = kBlanks;
    if (at + 8 <= length)
        std::memcpy(&w, text + at, 8);
    else if (length >= 8)
        std::memcpy(&w, text + length - 8, 8);
    else
        std::memcpy(&w, text + at, length - at);
    return w;
}

/* The high bit of each byte of x that is zero, and of no other. */
uint64_t zeroBytes(uint64_t x)
{
    return ~(((x & kLow) + kLow) | x | kLow);
}

/* Whether a byte of w is not printable ASCII (below a blank, DEL, or above
** ASCII); a borrow can only make a byte after a true one look so. */
bool unprintable(uint64_t w)
{
    const uint64_t del = w ^ (0x7F * kOnes);
    return ((w | ((w - kBlanks) & ~w) | ((del - kOnes) & ~del)) & kHigh) != 0;
}

bool printableText(const char *text, uint32_t length)
{
    for (uint32_t i = 0; i < length; i += 8)
        if (unprintable(wordAt(text, i, length)))
            return false;
    return true;
}

/* Whether the text is printable ASCII; then whether it is blanks only and
** whether it has a character ENTMAP maps. */
bool scanText(const char *text, uint32_t length, bool &blank, bool &mapping)
{
    uint64_t special = 0, other = 0;
    for (uint32_t i = 0; i < length; i += 8) {
        const uint64_t w = wordAt(text, i, length);
        if (unprintable(w))
            return false;
        special |= zeroBytes(w ^ ('<' * kOnes)) | zeroBytes(w ^ ('>' * kOnes)) | zeroBytes(w ^ ('&' * kOnes)) |
                   zeroBytes(w ^ ('"' * kOnes));
        other |= ~zeroBytes(w ^ kBlanks) & kHigh;
    }
    blank = other == 0;
    mapping = special != 0;
    return true;
}

/* One printed column of the row, as the first pass found it. */
struct Cell {
    SelectColumn *column;
    const char *text;   /* the slice */
    uint32_t slice;     /* its bytes */
    uint32_t content;   /* without its trailing blanks */
    uint32_t growth;    /* what the entities add */
    uint32_t mapped;    /* how many bytes the entities stand for */
    bool noText;        /* shown as &nbsp; */
};

/* The slice of column c the general road would print, checked: false when
** the general road must print the row. */
bool planCell(const ClientContext *ctx, SelectColumn *c, Cell &cell)
{
    if (c->displayType == DISPLAY_CURSOR || c->displayType == DISPLAY_CLOB || c->displayType == DISPLAY_BLOB ||
        c->displayType == DISPLAY_BFILE)
        return false;
    const uint32_t length = c->displayLength;
    /* A slice of nothing, a value longer than a line, the slices of a
    ** wrapping value: the general road's. */
    if ((length > 0 && c->width == 0) || (length > c->width && (c->flags & COLUMN_WRAPS)))
        return false;
    const uint32_t slice = length < c->width ? length : c->width;
    if (slice > ctx->lineBufferSize)
        return false;
    const char *text = c->displayValue + c->displayOffset;
    /* In a multibyte set the slice is measured over the whole value left:
    ** all of it one byte a column keeps the slice as it is. */
    const uint32_t checked = vqlrepSingleByte(ctx) ? slice : length;
    bool blank = true, mapping = false;
    if (!scanText(text, slice, blank, mapping) || (checked > slice && !printableText(text + slice, checked - slice)))
        return false;
    uint32_t growth = 0, mapped = 0;
    for (uint32_t i = 0; mapping && c->entmap && i < slice; ++i)
        if (kClasses.of[static_cast<unsigned char>(text[i])] == BYTE_MAPPED) {
            uint32_t n = 0;
            entityOf(text[i], &n);
            growth += n - 1;
            ++mapped;
        }
    cell.column = c;
    cell.text = text;
    cell.slice = slice;
    cell.noText = length == 0 || blank || (c->flags & kRepeatedBreakValue) != 0;
    cell.content = cell.noText ? 0 : vqlfmtcpy::vqlfmtcontent(text, slice);
    cell.growth = cell.noText ? 0 : growth;
    cell.mapped = cell.noText ? 0 : mapped;
    /* The general road formats the line with its line feed into the row
    ** buffer and maps it into the formatting buffer; what they cannot hold
    ** it cuts and reports. */
    const HtmlMarkupState *m = ctx->markup;
    if (uint64_t{slice} + 1 >= m->rowBufferSize || uint64_t{slice} + growth + 1 >= ctx->formatBufferSize)
        return false;
    /* The mapped text is made in the row buffer. */
    if (cell.growth > 0 && uint64_t{cell.content} + cell.growth >= m->rowBufferSize)
        return false;
    return true;
}

/* Appends a constant text. */
uint32_t put(char *out, uint32_t at, const char *text, uint32_t length)
{
    std::memcpy(out + at, text, length);
    return at + length;
}

/* The cell's line: its text mapped (through the row buffer when it has
** entities) and shaped as a plain line, then its line feed; UINT32_MAX when
** the shaping refuses it. */
uint32_t putCellText(ClientContext *ctx, char *out, uint32_t at, const Cell &cell)
{
    if (cell.noText) {
        at = put(out, at, kNoText, sizeof kNoText - 1);
        out[at] = '\n';
        return at + 1;
    }
    const char *text = cell.text;
    uint32_t length = cell.content;
    if (cell.growth > 0) {
        char *mapped = ctx->markup->rowBuffer;
        uint32_t n = 0;
        for (uint32_t i = 0; i < cell.content;) {
            uint32_t run = i;
            while (run < cell.content && kClasses.of[static_cast<unsigned char>(text[run])] != BYTE_MAPPED)
                ++run;
            std::memcpy(mapped + n, text + i, run - i);
            n += run - i;
            if (run == cell.content)
                break;
            uint32_t e = 0;
            const char *entity = entityOf(text[run], &e);
            std::memcpy(mapped + n, entity, e);
            n += e;
            i = run + 1;
        }
        text = mapped;
        length = n;
    }
    const uint32_t end = vqlfmtcpy::vqlfmtcopy(out + at, text, length, ctx->set.tab != 0);
    if (end == UINT32_MAX)
        return UINT32_MAX;
    at += end;
    out[at] = '\n';
    return at + 1;
}

} // namespace

int vqlhtmrow(ClientContext *ctx, StatementContext *statement)
{
    HtmlMarkupState *m = ctx->markup;
    /* The row the general road prints as a row and nothing more: the table
    ** open, no page to begin within it, no headings owed, no break rows. */
    if (!vqlrepHtmlTable(ctx) || !m->tableOpen || m->cellOpen || (ctx->reportState & REPORT_BREAKS) ||
        ctx->breakRowPrinting || vqlrepTraceOnly(ctx) || vqlsasinterrupted(ctx) || ctx->set.securedCol.on ||
        ctx->headingsDue || (ctx->set.heading && m->htmlHeadingsDue))
        return 0;
    const int64_t bottom = vqlrepTitleOn(ctx->btitle) ? ctx->btitle->lineCount : 0;
    if (ctx->set.pageSize != 0 && int64_t{ctx->htmlRowsLeft} - bottom - 1 < 0)
        return 0;

    Cell cells[kMostCells];
    uint32_t count = 0;
    uint64_t room = sizeof kRowOpen + sizeof kRowClose;
    for (SelectColumn *c = statement->selectList; c != nullptr; c = c->next) {
        if (c->flags & COLUMN_NOPRINT)
            continue;
        if (count == kMostCells || !planCell(ctx, c, cells[count]))
            return 0;
        /* The tags, the line (the entity texts in it; the shaping copies a
        ** word past its end) and its line feed. */
        room += sizeof kNumberCellOpen + sizeof kCellClose + sizeof kNoText + cells[count].content +
                cells[count].growth + 8 + 1;
        ++count;
    }
    if (count == 0 || room > UINT32_MAX)
        return 0;
    char *out = vqlfmtrowroom(ctx, static_cast<uint32_t>(room));
    if (out == nullptr)
        return 0;

    uint32_t at = 0;
    if (!m->rowOpen)
        at = put(out, at, kRowOpen, sizeof kRowOpen - 1);
    for (uint32_t i = 0; i < count; ++i) {
        const SelectColumn *c = cells[i].column;
        if ((c->flags & COLUMN_DEFAULT_NUMBER) || c->formatText != nullptr)
            at = put(out, at, kNumberCellOpen, sizeof kNumberCellOpen - 1);
        else
            at = put(out, at, kCellOpen, sizeof kCellOpen - 1);
        at = putCellText(ctx, out, at, cells[i]);
        if (at == UINT32_MAX)
            return 0; /* nothing is the file's yet */
        at = put(out, at, kCellClose, sizeof kCellClose - 1);
    }
    at = put(out, at, kRowClose, sizeof kRowClose - 1);
    vqlfmtrowdone(ctx, out, at);

    /* What the general road leaves behind it. */
    uint32_t entities = 0;
    for (uint32_t i = 0; i < count; ++i) {
        SelectColumn *c = cells[i].column;
        const uint32_t rest = c->displayLength - cells[i].slice;
        c->displayOffset += cells[i].slice;
        c->displayLength = 0;
        if (rest > 0)
            c->valueComplete = 1; /* cut after its first slice */
        entities += cells[i].growth + cells[i].mapped;
    }
    /* The last text the general road prints is the row's end tag; without
    ** TRIMSPOOL only the entity mapping counts the printed length up. */
    if (ctx->set.trimSpool)
        ctx->printedLength = sizeof kRowClose - 1;
    else
        ctx->printedLength += entities;
    if (!ctx->set.heading && ctx->set.embedded && ctx->continuePage)
        ctx->continuePage = 0;
    m->rowOpen = 0;
    m->cellOpen = 0;
    ctx->htmlRowsLeft -= 1;
    ctx->reportState &= static_cast<uint8_t>(~REPORT_PAGE_STARTED);
    return 1;
}
