/*
** Page starts and page ends of the text report: the PAGE break, the bottom
** title of the old page, the pause, the NEWPAGE separation, the page count,
** the top title (the default date-and-page line of an old-form TTITLE, or
** an item-form title), REPHEADER on page 1, and headings owed to the next
** line.  In HTML table mode the titles are rows of title tables of their
** own.  With PAGESIZE 0 none of it happens.
*/
#include <cstdio>
#include <cstring>

#include "driver/vqlpp.h"
#include "driver/vqlsmall.h"
#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "report/vqlqry.h"
#include "report/vqlrepi.h"
#include "report/vqlrpt.h"
#include "state/vqlbuf.h"
#include "state/vqlvar.h"

/* The old-form top title as one table row: date, TTITLE text, page label. */
int vqlnpghtmold(ClientContext *ctx, StatementContext *statement, const char *label, const char *date,
                 uint32_t dateLength);

namespace {

// Writes an empty line but leaves linesLeft alone; the callers in vqlnpg and vqlbpg count it off
// themselves.
void newline(ClientContext *ctx)
{
    if (ctx->set.trimSpool)
        ctx->printedLength = 3;
    vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
}

/* The date text of the default top title, cut to the width; page 1 fixes
** the date of the report. */
uint32_t topDate(ClientContext *ctx, const char **text, uint32_t width)
{
    // vqlnpg raises pageNumber before it prints a title, so the first page already counts as 1
    // here. Later pages reuse the text stored then.
    if (ctx->set.pageNumber == 1) {
        uint32_t length = sizeof ctx->firstPageDate;
        vqlgdtgdate(ctx, ctx->firstPageDate, &length, "Dy Mon DD", 9);
    }
    // A _DATE variable that is not dynamic and has a value takes the place of the stored date.
    const SubstitutionVariable *date = vqlgsv(ctx, "_DATE");
    *text = ctx->firstPageDate;
    // The length is bounded by the array, so a date that fills it with no NUL is still measured
    // correctly.
    uint32_t dateLength = static_cast<uint32_t>(strnlen(ctx->firstPageDate, sizeof ctx->firstPageDate));
    if (date != nullptr && !date->dynamic && date->value != nullptr) {
        *text = date->value;
        // A negative length counts as zero, which leaves the date part of the title empty.
        dateLength = static_cast<uint32_t>(date->length > 0 ? date->length : 0);
    }
    // The cut keeps the caller's copy of the date within the width it passed in.
    return dateLength > width ? width : dateLength;
}

/* The default top title in HTML table mode: one row of three cells, the
** date, the TTITLE text centred and the page label (its head and the page
** number), in a title table of its own between the data tables. */
void htmlTopTitle(ClientContext *ctx, StatementContext *statement)
{
    HtmlMarkupState *m = ctx->markup;
    const uint32_t width = vqlrepSingleByte(ctx) ? ctx->lineBufferSize : ctx->set.lineSize;
    const char *dateText = nullptr;
    const uint32_t dateLength = topDate(ctx, &dateText, width);
    char *message = nullptr;
    const char *label = nullptr;
    const SubstitutionVariable *page = vqlgsv(ctx, "_page");
    if (page != nullptr && page->value != nullptr) {
        label = page->value;
    } else {
        // Without a _page value the label comes from a message. The separate pointer records that
        // this text has to be freed, while a variable's value must not be.
        message = vqlerrg(ctx, FACILITY_QU2, 123);
        label = message;
    }
    char labelText[160] = "";
    if (label != nullptr) {
        const char *mark = std::strstr(label, "&P");
        if (mark == nullptr)
            mark = std::strstr(label, "&p");
        // Only the text before the placeholder and the page number are kept; whatever follows is
        // dropped. A label "Page &P4 x" on page 3 becomes "Page 3", unlike in defaultTopLine,
        // which honours the digit and the tail.
        if (mark != nullptr)
            std::snprintf(labelText, sizeof labelText, "%.*s%d", static_cast<int>(mark - label), label,
                          static_cast<int>(ctx->set.pageNumber));
        else
            std::snprintf(labelText, sizeof labelText, "%s", label);
    }
    // labelText holds its own copy by now, so the message can go.
    vqlfre(ctx, message);

    // An open data table has to be ended first, or the title table would be nested inside it.
    if (m->tableOpen) {
        vqlhtmend(ctx, HTML_TAG_TABLE);
        vqlhtm(ctx, HTML_TAG_P);
        vqlhtmClropt(ctx, m);
        m->htmlHeadingsDue = 1;
    }
    m->htmlHeadingsDue = 1;
    if (m->titleTable)
        m->htmlHeadingsDue = 0;
    else
        vqlhtm(ctx, HTML_TAG_P);
    // titleTable is up only while the title's own table is opened, filled and ended. It is cleared
    // before the next table starts, because that one takes data rows and owes headings.
    m->titleTable = 1;
    vqlhtm(ctx, HTML_TAG_TABLE);
    vqlnpghtmold(ctx, statement, labelText, dateText, dateLength);
    vqlhtmend(ctx, HTML_TAG_TABLE);
    m->titleTable = 0;
    vqlhtmClropt(ctx, m);
    m->htmlHeadingsDue = 1;
    vqlhtm(ctx, HTML_TAG_TABLE);
    if (!m->rowOpen)
        vqlhtm(ctx, HTML_TAG_TR);
}

/* The line of the default top title: the date at the left, the page label
** flush right. */
void defaultTopLine(ClientContext *ctx)
{
    const uint32_t size = ctx->lineBufferSize;
    // One byte more than the line, for the NUL at line[size]. If the memory is refused, no line is
    // printed and linesLeft stays as it was.
    auto *line = static_cast<char *>(vqlaloe(ctx, uint64_t{size} + 1));
    if (line == nullptr)
        return;
    std::memset(line, ' ', size);
    line[size] = '\0';
    // The same width choice decides where the label ends and, further down, how many bytes are
    // printed. The two must agree, or the label would be cut off or followed by stray blanks.
    const uint32_t width = vqlrepSingleByte(ctx) ? size : ctx->set.lineSize;
    const char *dateText = nullptr;
    const uint32_t dateLength = topDate(ctx, &dateText, width);
    std::memcpy(line, dateText, dateLength);

    char *message = nullptr;
    const char *label = nullptr;
    const SubstitutionVariable *page = vqlgsv(ctx, "_page");
    if (page != nullptr && page->value != nullptr) {
        label = page->value;
    } else {
        message = vqlerrg(ctx, FACILITY_QU2, 123);
        label = message;
    }
    if (label != nullptr) {
        const char *mark = std::strstr(label, "&P");
        if (mark == nullptr)
            mark = std::strstr(label, "&p");
        char text[160];
        int n;
        if (mark != nullptr) {
            // The placeholder may carry one digit, the least width of the number: "&P4" on page 7
            // gives three blanks and a 7. Then three characters are skipped instead of two, and
            // the rest of the label follows the number.
            uint32_t digits;
            size_t placeholder = 2;
            if (mark[2] >= '0' && mark[2] <= '9') {
                digits = static_cast<uint32_t>(mark[2] - '0');
                placeholder = 3;
            } else {
                uint32_t p = ctx->set.pageNumber;
                digits = p > 99999 ? 6 : 1;
                // Counts the decimal digits, so that the number gets no padding: for page 123, v
                // runs 123, 12, 1 and digits goes from 1 to 3. Above 99999 the width is 6, which
                // %*u exceeds when it needs to.
                for (uint32_t v = p; v >= 10 && digits < 6; v /= 10)
                    ++digits;
            }
            n = std::snprintf(text, sizeof text, "%.*s%*u%s", static_cast<int>(mark - label), label,
                              static_cast<int>(digits), ctx->set.pageNumber, mark + placeholder);
        } else {
            n = std::snprintf(text, sizeof text, "%s", label);
        }
        // A label that was cut by the text buffer or is wider than the line is left out whole. The
        // test also keeps the start position from going below the start of the line. A long label
        // that fits may overwrite the date.
        if (n > 0 && static_cast<uint32_t>(n) < sizeof text && static_cast<uint32_t>(n) <= width)
            std::memcpy(line + width - static_cast<uint32_t>(n), text, static_cast<size_t>(n));
    }
    vqlfre(ctx, message);
    if (ctx->set.trimSpool)
        ctx->printedLength = size;
    if (vqlrepSingleByte(ctx))
        vqlfmt(ctx, CHANNEL_OUTPUT, "%.*s\n", static_cast<int>(size), line);
    else
        vqlfmt(ctx, CHANNEL_OUTPUT, "%.*s\n", static_cast<int>(ctx->set.lineSize), line);
    ctx->linesLeft -= 1;
    vqlfre(ctx, line);
}

/* Runs one part of an old-form title (at most lineBufferSize bytes) through
** the substitution pass in `work` (2 * lineBufferSize + 2 bytes): the text to
** show is the part itself, or its substituted form when the pass made one. */
void substitutedPart(ClientContext *ctx, const char *text, uint32_t length, char *work, const char **shown,
                     uint32_t *shownLength)
{
    // `work` is used as two halves of size + 1 bytes: the NUL-terminated part first, the
    // substituted text second. The length must not exceed size, which oldFormTitle ensures by
    // clipping. The result points into `work`, so the caller may free it only after printing.
    const uint32_t size = ctx->lineBufferSize;
    char *substituted = work + size + 1;
    uint32_t emptyOk = 0, aborted = 0;
    std::memcpy(work, text, length);
    work[length] = '\0';
    // A negative result means that a substituted text was made, and its size is the length: -12
    // stands for 12 bytes in the second half. Otherwise the part is shown unchanged.
    int32_t n = vqlpp(ctx, work, static_cast<int32_t>(length), substituted, static_cast<int32_t>(size), &emptyOk,
                      &aborted);
    *shown = n < 0 ? substituted : work;
    *shownLength = n < 0 ? static_cast<uint32_t>(-n) : length;
}

/* One part of an old-form title, substituted and centred. */
void centredLine(ClientContext *ctx, const char *text, uint32_t length)
{
    const uint32_t size = ctx->lineBufferSize;
    auto *work = static_cast<char *>(vqlaloe(ctx, 2 * uint64_t{size} + 2));
    if (work == nullptr)
        return;
    const char *shown = nullptr;
    uint32_t shownLength = 0;
    substitutedPart(ctx, text, length, work, &shown, &shownLength);
    char *line = static_cast<char *>(vqlaloe(ctx, uint64_t{size} + 1));
    if (line != nullptr) {
        std::memset(line, ' ', size);
        line[size] = '\0';
        const uint32_t width = vqlrepSingleByte(ctx) ? size : ctx->set.lineSize;
        // The substituted text may be longer than the part it came from, so it is clipped again to
        // the line.
        vqlcenbuf(ctx, line, width, shown, shownLength > size ? size : shownLength, size);
        // A NUL would end the %.*s output early, and a tab would shift the centred text, so both
        // become blanks.
        for (uint32_t i = 0; i < size; ++i)
            if (line[i] == '\0' || line[i] == '\t')
                line[i] = ' ';
        if (ctx->set.trimSpool)
            ctx->printedLength = size;
        vqlfmt(ctx, CHANNEL_OUTPUT, "%.*s\n", static_cast<int>(size), line);
        ctx->linesLeft -= 1;
        vqlfre(ctx, line);
    }
    vqlfre(ctx, work);
}

/* One part of an old-form title in an HTML cell: substituted, inside the
** center element. */
void htmlCentredPart(ClientContext *ctx, const char *text, uint32_t length)
{
    const uint32_t size = ctx->lineBufferSize;
    auto *work = static_cast<char *>(vqlaloe(ctx, 2 * uint64_t{size} + 2));
    if (work == nullptr)
        return;
    const char *shown = nullptr;
    uint32_t shownLength = 0;
    substitutedPart(ctx, text, length, work, &shown, &shownLength);
    vqlhtm(ctx, HTML_TAG_CENTER);
    if (ctx->set.trimSpool)
        ctx->printedLength = shownLength;
    vqlfmt(ctx, CHANNEL_OUTPUT, "%.*s\n", static_cast<int>(shownLength), shown);
    vqlhtmend(ctx, HTML_TAG_CENTER);
    // The shown text lies inside `work`, so this has to wait until it has been printed.
    vqlfre(ctx, work);
}

// Splits the title at the headsep character and prints each part as a line of its own; a headsep
// of 0 turns splitting off. In HTML table mode all parts share one cell, which is opened and ended
// here, so callers must not wrap the call in a cell.
void oldFormTitle(ClientContext *ctx, const char *text, uint32_t length, uint8_t headsep)
{
    const uint32_t size = ctx->lineBufferSize;
    const bool html = vqlrepHtmlTable(ctx);
    HtmlMarkupState *m = ctx->markup;
    if (html) {
        if (m->cellOpen)
            vqlhtmend(ctx, HTML_TAG_TD);
        vqlhtm(ctx, HTML_TAG_TD);
    }
    uint32_t start = 0;
    // The loop runs one step past the text so that the last part is printed too. "A|B" split at
    // "|" gives "A" and "B"; an empty text, or a separator at the end, gives an empty part.
    for (uint32_t i = 0; i <= length; ++i) {
        if (i == length || (headsep != 0 && static_cast<uint8_t>(text[i]) == headsep)) {
            uint32_t n = i - start;
            // Each part is clipped to lineBufferSize, since the work areas of both printers are
            // sized by it.
            if (html)
                htmlCentredPart(ctx, text + start, n > size ? size : n);
            else
                centredLine(ctx, text + start, n > size ? size : n);
            start = i + 1;
        }
    }
    if (html && m->cellOpen)
        vqlhtmend(ctx, HTML_TAG_TD);
}

} // namespace

// Ends a row left open, then builds the title row. The caller must already have a table open. The
// row counts as one in htmlRowsLeft, however many parts the title text has.
int vqlnpghtmold(ClientContext *ctx, StatementContext *statement, const char *label, const char *date,
                 uint32_t dateLength)
{
    HtmlMarkupState *m = ctx->markup;
    if (m->rowOpen)
        vqlhtmend(ctx, HTML_TAG_TR);
    vqlhtm(ctx, HTML_TAG_TR);
    vqlhtm(ctx, HTML_TAG_TD);
    vqlfmt(ctx, CHANNEL_OUTPUT, "%.*s\n", static_cast<int>(dateLength), date);
    vqlhtmend(ctx, HTML_TAG_TD);
    // No cell tags around this call: oldFormTitle makes the middle cell itself.
    vqlnpgotit(ctx, ctx->ttitle, statement);
    vqlhtm(ctx, HTML_TAG_TD);
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", label);
    vqlhtmend(ctx, HTML_TAG_TD);
    vqlhtmend(ctx, HTML_TAG_TR);
    ctx->htmlRowsLeft -= 1;
    return 1;
}

// Turns the page and returns 1 in every case. The order matters: the break and the bottom title
// still belong to the old page and use its linesLeft and pageNumber, which are changed only after
// them.
int vqlnpg(ClientContext *ctx, StatementContext *statement)
{
    // The flags stop output made during a page turn or a bottom title from starting another page
    // within it.
    if (ctx->set.pageSize == 0 || ctx->newPageRunning || ctx->bottomTitleRunning)
        return 1;
    ctx->newPageRunning = 1;
    // When the page element heads the break list, its break is run alone: the statement's chain is
    // swapped for this single element, and both links are put back afterwards. Leaving out either
    // restore would lose the other breaks.
    if (ctx->pageElement != nullptr && ctx->breakElements == ctx->pageElement) {
        BreakElement *chain = statement->breakChain;
        BreakElement *next = ctx->pageElement->chainNext;
        ctx->pageBreakRunning = 1;
        ctx->pageElement->chainNext = nullptr;
        statement->breakChain = ctx->pageElement;
        vqlbre(ctx, statement);
        statement->breakChain = chain;
        ctx->pageElement->chainNext = next;
        ctx->pageBreakRunning = 0;
    }
    vqlbpg(ctx, statement);
    const auto pageSize = static_cast<int32_t>(ctx->set.pageSize);
    ctx->linesLeft = pageSize;
    ctx->htmlRowsLeft = pageSize;
    const bool standalone = !ctx->webEdition && !ctx->libraryInstance;
    if (standalone)
        vqlpau(ctx);
    const bool html = vqlrepHtmlTable(ctx);
    const uint32_t separation = ctx->set.newPage;
    // Zero gives a form feed and 1 to 999 give that many blank lines, except in HTML table mode;
    // from 1000 on nothing is written. The blank lines use up the new page: with PAGESIZE 14 and a
    // separation of 1, 13 lines are left.
    if (separation == 0) {
        if (ctx->set.trimSpool)
            ctx->printedLength = 2;
        vqlfmt(ctx, CHANNEL_OUTPUT, "\f");
    } else if (separation < 1000 && !html) {
        for (uint32_t i = 0; i < separation; ++i) {
            newline(ctx);
            ctx->linesLeft -= 1;
        }
    }
    // Where the pause was not taken above, HTML output takes it here, outside the open
    // preformatted block or table, so that element is ended first.
    if (!standalone && vqlhtmout(ctx)) {
        HtmlMarkupState *m = ctx->markup;
        const int tag = m->preformatOn ? 4 : 10;
        if (m->preformatOn ? m->preOpen : m->tableOpen)
            vqlhtmend(ctx, tag);
        vqlpau(ctx);
        // The flag is tested afresh, so the element is also started when none was open before the
        // pause.
        if (!(m->preformatOn ? m->preOpen : m->tableOpen))
            vqlhtm(ctx, tag);
    }
    ctx->set.pageNumber += 1;
    if (vqlrepTitleOn(ctx->ttitle)) {
        if (!ctx->ttitle->oldForm) {
            vqlnpgotit(ctx, ctx->ttitle, statement);
        } else if (!html) {
            // The default form takes the date line, one line for each part of the text, and a
            // blank line: a title of two parts uses four lines.
            defaultTopLine(ctx);
            vqlnpgotit(ctx, ctx->ttitle, statement);
            newline(ctx);
            ctx->linesLeft -= 1;
        } else {
            htmlTopTitle(ctx, statement);
        }
    }
    if (vqlrepTitleOn(ctx->repheader) && ctx->set.pageNumber == 1) {
        vqlort(ctx, ctx->repheader, statement);
        // In this mode the report header has a page to itself. The flag must be dropped first, or
        // the nested call would return at once. That call raises pageNumber to 2, so the header is
        // not printed again and the nesting stops there.
        if (ctx->repheader->pageMode == 1) {
            ctx->newPageRunning = 0;
            vqlnpg(ctx, statement);
        }
    }
    if (ctx->set.heading)
        ctx->headingsDue = 1;
    else
        ctx->pendingSkipLines = 0;
    ctx->newPageRunning = 0;
    ctx->reportState |= REPORT_PAGE_STARTED;
    return 1;
}

// Prints the bottom title of the current page, if there is one, and returns 1 in every case. Page
// number 0 means that no page has been started, so there is nothing to close.
int vqlbpg(ClientContext *ctx, StatementContext *statement)
{
    if (ctx->bottomTitleRunning || ctx->set.pageNumber == 0)
        return 1;
    // An embedded report that continues a page leaves the bottom title out, except on page 1 when
    // the report header takes a page to itself.
    if (ctx->set.embedded && ctx->continuePage &&
        !(ctx->set.pageNumber == 1 && ctx->repheader != nullptr && ctx->repheader->pageMode == 1))
        return 1;
    ctx->bottomTitleRunning = 1;
    TitleRecord *b = ctx->btitle;
    if (!vqlrepTitleOn(b)) {
        ctx->bottomTitleRunning = 0;
        return 1;
    }
    if (!vqlrepHtmlTable(ctx)) {
        // Blank lines push the title to the foot of the page: with 10 lines left and a title of 2,
        // 8 are written. If the title needs all that is left or more, none are.
        int64_t fill = int64_t{ctx->linesLeft} - b->lineCount;
        for (int64_t i = 0; i < fill; ++i) {
            newline(ctx);
            ctx->linesLeft -= 1;
        }
    }
    const bool htmlOld = b->oldForm && vqlrepHtmlTable(ctx);
    HtmlMarkupState *m = ctx->markup;
    if (htmlOld) {
        // The data table is ended so that the title gets a table of its own, marked by titleTable.
        if (m->tableOpen) {
            vqlhtmend(ctx, HTML_TAG_TABLE);
            vqlhtmClropt(ctx, m);
        }
        if (!m->tableOpen) {
            m->titleTable = 1;
            vqlhtm(ctx, HTML_TAG_TABLE);
        }
        if (!m->rowOpen)
            vqlhtm(ctx, HTML_TAG_TR);
    }
    vqlnpgotit(ctx, b, statement);
    if (htmlOld) {
        // The row has to be ended before its table, and titleTable is cleared so that the next
        // table is not taken for a title.
        if (m->rowOpen)
            vqlhtmend(ctx, HTML_TAG_TR);
        if (m->tableOpen) {
            vqlhtmend(ctx, HTML_TAG_TABLE);
            m->titleTable = 0;
            vqlhtmClropt(ctx, m);
        }
        ctx->htmlRowsLeft -= 1;
    }
    ctx->bottomTitleRunning = 0;
    return 1;
}

// Prints the body of a top or bottom title, in text or HTML, and returns 1 whatever happens. The
// date line, the rows and the tables around it are the callers' work.
int vqlnpgotit(ClientContext *ctx, TitleRecord *title, StatementContext *statement)
{
    // A title with no text of its own shows the SQL buffer instead, cut to lineBufferSize and not
    // split, as headsep is passed as 0. If that is empty too, nothing is printed.
    if (title->textLength <= 0) {
        const BufferValue *sql = ctx->sqlBuffer;
        if (sql != nullptr && sql->data != nullptr && sql->length > 0) {
            uint32_t n = static_cast<uint32_t>(sql->length);
            oldFormTitle(ctx, sql->data, n > ctx->lineBufferSize ? ctx->lineBufferSize : n, 0);
        }
        return 1;
    }
    // Item-form text goes to vqlprt, whose result is dropped by the comma.
    if (!title->oldForm)
        return vqlprt(ctx, title->text, statement), 1;
    oldFormTitle(ctx, title->text, static_cast<uint32_t>(title->textLength), title->titleHeadsep);
    return 1;
}
