/*
** HTML query rows.  In HTML table mode (HTML on, PREFORMAT off, CSV off)
** every fetched row becomes one table row with a cell per printed column,
** and the column headings a row of heading cells, repeated after every
** page start while PAGESIZE is not 0.  A value longer than its column goes
** into its cell in slices of the column width (a wrapping column) or is
** cut after the first slice.  Every text line goes out through the report
** line printer, so paging, titles and TRIMSPOOL work as for plain text;
** values and headings are entity-mapped as the column's ENTMAP says.
*/
#include <cstring>

#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmem.h"
#include "platform/nls/nls.h"
#include "report/vqlhtm1.h"
#include "report/vqlqry.h"
#include "report/vqlrepi.h"

namespace {

// Column flag that makes vqlhtmprtitm print a blank cell in place of the value.
constexpr uint32_t kRepeatedBreakValue = 0x20;

bool printed(const SelectColumn *c)
{
    return !(c->flags & COLUMN_NOPRINT);
}

// Decides between a right-aligned and a plain data cell; a column with a format text counts as a
// number cell even without the default-number flag.
bool numberCell(const SelectColumn *c)
{
    return (c->flags & COLUMN_DEFAULT_NUMBER) || c->formatText != nullptr;
}

bool breaksRunning(const ClientContext *ctx)
{
    return (ctx->reportState & REPORT_BREAKS) != 0;
}

/* Prints text through the report-line printer with the column's ENTMAP in
** force for the moment. */
void printMapped(ClientContext *ctx, StatementContext *statement, char *line, uint32_t length, uint8_t entmap)
{
    HtmlMarkupState *m = ctx->markup;
    // Saved and restored because the flag belongs to the whole markup state, while ENTMAP is set
    // per column.
    const uint8_t saved = m->entmapOn;
    m->entmapOn = entmap;
    if (ctx->set.trimSpool)
        ctx->printedLength = length;
    vqlqpl(ctx, statement, line, 1);
    m->entmapOn = saved;
}

// Ends right-aligned cells too, as both cell tags share the open flag and the end text.
void closeCell(ClientContext *ctx)
{
    if (ctx->markup->cellOpen)
        vqlhtmend(ctx, HTML_TAG_TD);
}

void closeRow(ClientContext *ctx)
{
    if (ctx->markup->rowOpen)
        vqlhtmend(ctx, HTML_TAG_TR);
}

/* The cursor pass after a row: the nested reports of its cursor columns,
** each after the table is closed. */
void cursorPass(ClientContext *ctx, StatementContext *statement)
{
    HtmlMarkupState *m = ctx->markup;
    for (SelectColumn *c = statement->selectList; c != nullptr; c = c->next) {
        if (c->displayType != DISPLAY_CURSOR || !printed(c))
            continue;
        if (vqlrepHtmlTable(ctx) && m->tableOpen) {
            vqlhtmend(ctx, HTML_TAG_TABLE);
            vqlhtm(ctx, HTML_TAG_P);
            // The order matters: vqlhtmClropt also clears htmlHeadingsDue, so it is set again
            // afterwards and the next row of the outer query prints its headings in a new table.
            vqlhtmClropt(ctx, m);
            m->htmlHeadingsDue = 1;
        }
        if (c->displayValue != nullptr) {
            char text[64];
            // Shows at most 63 bytes of the value, which leaves one for the null.
            uint32_t n = c->displayLength < sizeof text - 1 ? c->displayLength : uint32_t{sizeof text - 1};
            std::memcpy(text, c->displayValue + c->displayOffset, n);
            text[n] = '\0';
            vqlhtmwrite(ctx, text, 1);
        }
        vqlpdeRCurs(ctx, statement, c);
    }
}

} // namespace

// For multi-byte text, brings the slice down to the display width of what is left and to the
// column width. If 12 bytes are left that fill 8 positions, a slice of 10 becomes 8. For
// single-byte text vqlhtmpde has already taken the smaller of the two.
void vqlhtmxsln(ClientContext *ctx, SelectColumn *column, uint32_t *slice)
{
    if (vqlrepSingleByte(ctx) || *slice == 0)
        return;
    /* The slice is a display width here; whole characters of the text
    ** left decide how much of it can be used. */
    const uint32_t width = vqlrlnwidth(ctx, column->displayValue + column->displayOffset, column->displayLength);
    if (*slice > width)
        *slice = width;
    if (*slice > column->width)
        *slice = column->width;
}

// Fetches the next piece of a large value. The offset goes back to 0 because the new piece
// replaces the one already shown. A result other than 0 is passed on with the slice unchanged.
int vqlhtmgld(ClientContext *ctx, SelectColumn *column, uint32_t *slice)
{
    uint32_t amount = 0;
    const int r = vqlpdeLob(ctx, column, &amount);
    if (r != 0)
        return r;
    column->displayOffset = 0;
    *slice = column->displayLength;
    return 0;
}

// Refills a CLOB column whose piece is used up. Result 1 or 2 from the read is handed on; 0 means
// that nothing was due or that reading went on normally, so the caller still has to look at
// displayLength and valueComplete.
int vqlhtmClob(ClientContext *ctx, SelectColumn *column, uint32_t *slice)
{
    auto due = [&]() {
        return column->displayType == DISPLAY_CLOB && column->displayLength == 0 && !column->valueComplete &&
               !breaksRunning(ctx);
    };
    if (!due())
        return 0;
    int r = vqlhtmgld(ctx, column, slice);
    if (r == 1 || r == 2)
        return r;
    // In a multi-byte set, one more read is tried if the first left no text although the value is
    // not complete.
    if (!vqlrepSingleByte(ctx) && due()) {
        r = vqlhtmgld(ctx, column, slice);
        if (r == 1 || r == 2)
            return r;
    }
    return 0;
}

// Writes one heading cell per printed column, with a line break tag where the heading separator
// stands. The row must already be open, and vqlhtmprtitm closes it. Returns 0 only when the work
// buffer cannot be had.
int vqlhtmqch(ClientContext *ctx, StatementContext *statement)
{
    const uint32_t size = ctx->lineBufferSize;
    auto *text = static_cast<char *>(vqlaloe(ctx, uint64_t{size} + 1));
    if (text == nullptr)
        return 0;
    HtmlMarkupState *m = ctx->markup;
    for (SelectColumn *c = statement->selectList; c != nullptr; c = c->next) {
        if (!printed(c))
            continue;
        if (!m->headerCellOpen)
            vqlhtm(ctx, HTML_TAG_TH_COL);
        uint32_t start = 0;
        // Runs one step past the last character so that the final part is printed as well. With
        // the separator "|", "Dept|Name" is split at 4 and ended at 9, giving characters 0 to 3
        // and 5 to 8. An empty heading skips the loop and leaves an empty cell.
        for (uint32_t i = 0; i <= c->headingLength && c->headingLength > 0; ++i) {
            const bool end = i == c->headingLength ||
                             (c->headsepChar != 0 && static_cast<uint8_t>(c->heading[i]) == c->headsepChar);
            if (!end)
                continue;
            uint32_t n = i - start;
            // A part longer than the column is cut. The memcpy below needs bytes, so for
            // multi-byte text nlsSkip works out the cut from the width.
            if (n > c->width)
                n = vqlrepSingleByte(ctx) ? c->width
                                          : static_cast<uint32_t>(znls::nlsSkip(*ctx->nlsLanguage, c->heading + start,
                                                                                n, c->width));
            if (n > size)
                n = size;
            std::memcpy(text, c->heading + start, n);
            text[n] = '\0';
            printMapped(ctx, statement, text, n, c->entmap);
            if (i != c->headingLength)
                vqlhtm(ctx, HTML_TAG_BR);
            start = i + 1;
        }
        vqlhtmend(ctx, HTML_TAG_TH_COL);
    }
    vqlfre(ctx, text);
    return 1;
}

// Prints one slice of a column, after any heading row that is due. Returns 1, or 0 after the
// message when the value cannot be formatted. For multi-byte text it changes the slice to the
// amount really used, and vqlhtmpde advances by that.
int vqlhtmprtitm(ClientContext *ctx, StatementContext *statement, SelectColumn *column, char *line, uint32_t *slice)
{
    if (vqlrepTraceOnly(ctx))
        return 1;
    HtmlMarkupState *m = ctx->markup;
    vqlhea(ctx, statement, 1);
    if (ctx->set.heading && (m->htmlHeadingsDue || ctx->headingsDue)) {
        ctx->headingsDue = 0;
        ctx->newPageRunning = 1;
        if (!m->tableOpen)
            vqlhtm(ctx, HTML_TAG_TABLE);
        if (ctx->set.pageSize != 0) {
            // vqlhtmpde may already have opened a row for the data; the headings then take that
            // row and close it, which is why the row is tested and opened again below.
            if (!m->rowOpen)
                vqlhtm(ctx, HTML_TAG_TR);
            vqlhtmqch(ctx, statement);
            closeRow(ctx);
        }
        ctx->newPageRunning = 0;
        m->htmlHeadingsDue = 0;
    }
    if (!m->rowOpen)
        vqlhtm(ctx, HTML_TAG_TR);
    if (!m->cellOpen)
        vqlhtm(ctx, numberCell(column) ? HTML_TAG_TD_RIGHT : HTML_TAG_TD);

    const uint32_t size = ctx->lineBufferSize;
    ReportLine report{line, size, 0, 0};
    // Stands in as return code 0 unless SECUREDCOL is on, when the column's own code for this row
    // is looked up.
    uint16_t fallback = 0;
    const uint16_t *code = &fallback;
    if (ctx->set.securedCol.on)
        code = vqlpdeGetElementOfMatrix(ctx, statement->columnReturnCodes, statement->rowsPerFetch,
                                        statement->columnCount, statement->rowInBatch, column->position, &fallback);
    const bool secured = vqlpdesecured(ctx, *code);
    uint32_t end = 0;
    // A secured column is formatted even when its value is empty. Otherwise an empty slice leaves
    // the line blank and ends as a blank cell.
    if (secured || *slice > 0) {
        uint8_t bad = 0;
        uint32_t piece = *slice;
        const int r = svqlgdt(ctx->os, code, column, &report, 0, &piece, &bad);
        if (r == 2) {
            vqlhtm(ctx, HTML_TAG_BR);
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 784, 1, static_cast<int>(bad));
            return 0;
        }
        if (secured) {
            // The length of the secured text is not taken from the formatter but found by stepping
            // back over trailing blanks, which relies on vqlhtmpde having filled the line with
            // blanks.
            end = size;
            while (end > 0 && line[end - 1] == ' ')
                --end;
        } else if (vqlrepSingleByte(ctx)) {
            end = piece < size ? piece : size;
        } else {
            end = report.bytes;
            *slice = piece;
        }
    }
    bool text = false;
    for (uint32_t i = 0; i < end; ++i) {
        // A null byte inside the value would end the line early, so it is printed as a blank.
        if (line[i] == '\0')
            line[i] = ' ';
        if (line[i] != ' ')
            text = true;
    }
    if (text && !vqlrepSingleByte(ctx)) {
        /* Only blank characters of the session character set: no text. */
        text = false;
        for (uint32_t at = 0; at < end && !text;) {
            size_t n = 0;
            const char32_t c = znls::nlsCharAt(*ctx->nlsLanguage, line + at, end - at, &n);
            text = !znls::nlsWideIsSpace(*ctx->nlsLanguage, c);
            // Advances by at least one byte, so a sequence that yields no length cannot hold the
            // loop.
            at += n > 0 ? static_cast<uint32_t>(n) : 1;
        }
    }
    if ((column->displayLength != 0 || secured) && text && !(column->flags & kRepeatedBreakValue)) {
        line[end] = '\0';
        printMapped(ctx, statement, line, end, column->entmap);
        return 1;
    }
    std::strcpy(line, "&nbsp;");
    // ENTMAP is passed as 0 so that the ampersand of the entity stays as it is.
    printMapped(ctx, statement, line, 6, 0);
    return 1;
}

// Prints one fetched row, unless vqlhtmrow reports it as done. Returns 0 only when the line buffer
// cannot be allocated; a column that fails ends the row, but the result is still 1.
int vqlhtmpde(ClientContext *ctx, StatementContext *statement)
{
    if (vqlhtmrow(ctx, statement))
        return 1;
    const uint32_t size = ctx->lineBufferSize;
    auto *line = static_cast<char *>(vqlalo(ctx, uint64_t{size} + 1));
    if (line == nullptr) {
        vqlieri(ctx, 2355, 1, 0);
        return 0;
    }
    HtmlMarkupState *m = ctx->markup;
    const int64_t bottom = vqlrepTitleOn(ctx->btitle) ? ctx->btitle->lineCount : 0;
    bool firstOfPage = false;
    // Worked out before printing, since the row count and the state can change on the way. The
    // lines of the bottom title are kept free: 2 rows left with a 2-line title gives 0 and counts
    // as a page start.
    if (!breaksRunning(ctx))
        firstOfPage = (ctx->reportState & REPORT_PAGE_STARTED) ||
                      (ctx->set.pageSize != 0 && int64_t{ctx->htmlRowsLeft} - bottom <= 0);
    auto finish = [&]() {
        vqlfre(ctx, line);
        return 1;
    };

    if (!m->tableOpen)
        vqlhtm(ctx, HTML_TAG_TABLE);
    // With a page title on and no title table, the row is left for vqlhtmprtitm, which opens it
    // after its vqlhea call.
    if (!m->rowOpen && ((!vqlrepTitleOn(ctx->ttitle) && !vqlrepTitleOn(ctx->btitle)) || m->titleTable))
        vqlhtm(ctx, HTML_TAG_TR);

    uint32_t cursors = 0;
    for (SelectColumn *c = statement->selectList; c != nullptr; c = c->next) {
        if (!printed(c))
            continue;
        for (;;) {
            // Blanked again for each slice, so that a short slice does not show the rest of a
            // longer one before it.
            std::memset(line, ' ', size);
            line[size] = '\0';
            uint32_t slice = c->width < c->displayLength ? c->width : c->displayLength;
            // A cursor column without text gets no cell, but is still counted below for the cursor
            // pass.
            if (c->displayType == DISPLAY_CURSOR && c->displayLength == 0)
                break;
            vqlhtmxsln(ctx, c, &slice);
            if (!vqlhtmprtitm(ctx, statement, c, line, &slice)) {
                closeCell(ctx);
                closeRow(ctx);
                return finish();
            }
            c->displayOffset += slice;
            // The lengths are unsigned, so a slice larger than the remainder must give 0 and not
            // wrap.
            c->displayLength = c->displayLength > slice ? c->displayLength - slice : 0;
            bool more = c->displayLength > 0;
            if (c->displayType == DISPLAY_CLOB && !more && !c->valueComplete) {
                if (breaksRunning(ctx)) {
                    /* A summary row reads no further pieces: the value
                    ** ends with what it shows. */
                    c->valueComplete = 1;
                } else {
                    const int r = vqlhtmClob(ctx, c, &slice);
                    if (r == 1)
                        return finish();
                    // After result 2 nothing more is shown of the value; after 0 the loop goes on
                    // if text was read or the value has further pieces.
                    more = r == 0 && (c->displayLength > 0 || !c->valueComplete);
                }
            }
            /* A slice that took nothing would come round again forever. */
            if (more && slice == 0 && c->displayLength > 0)
                more = false;
            // With width 10 and 25 bytes of single-byte text, a wrapping column prints 10, 10 and
            // 5 into the same cell; another column stops after the first 10 and drops the rest
            // below.
            if (more && (c->flags & COLUMN_WRAPS))
                continue;
            if (more) {
                c->displayLength = 0;
                c->valueComplete = 1;
            }
            break;
        }
        if (c->displayType == DISPLAY_CURSOR)
            ++cursors;
        closeCell(ctx);
    }
    if (m->rowOpen) {
        vqlhtmend(ctx, HTML_TAG_TR);
        ctx->htmlRowsLeft -= 1;
    }
    // Runs after the row is closed, because a nested report needs the table ended first.
    if (cursors > 0)
        cursorPass(ctx, statement);
    if (firstOfPage)
        ctx->reportState &= static_cast<uint8_t>(~REPORT_PAGE_STARTED);
    return finish();
}
