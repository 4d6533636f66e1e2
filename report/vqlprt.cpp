/*
** The title item interpreter: TTITLE, BTITLE, REPHEADER and REPFOOTER in
** the item form are lists of texts, variables and layout items (LEFT,
** CENTER, RIGHT, COL, TAB, SKIP, LINE, PAGE, BOLD, UNDERLINE, FORMAT).  In
** print mode the items are laid out into lines of LINESIZE and printed
** through the report lines; in check mode (when a title command stores a
** list) only the lines are counted and errors reported.
**
** A line is built in three segments: left, center and right.  The center
** and right segments are merged into the line when they end, each clamped
** to the line buffer like the left one, so no TAB or long text can carry a
** copy past the buffer.
*/
#include <algorithm>
#include <cstring>

#include "driver/vqlpp.h"
#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "report/vqlqry.h"
#include "report/vqlprtblk.h"
#include "report/vqlrepi.h"
#include "report/vqltit.h"
#include "state/vqlvar.h"

namespace {

// Longest word, literal or formatted value of one item: 240 characters plus the NUL.
constexpr uint32_t kItemSize = 241;
constexpr uint32_t kSkipLimit = 1024;

// The values follow the order of kItems, starting at 1, so both must change together. The order up
// to ITEM_CENTER also matters: vqlpcp closes the open segment for that range, TAB excepted.
enum Item : int { ITEM_PAGE = 1, ITEM_SKIP, ITEM_LINE, ITEM_COL, ITEM_TAB, ITEM_LEFT, ITEM_RIGHT, ITEM_CENTER,
                  ITEM_BOLD, ITEM_UNDERLINE, ITEM_FORMAT, ITEM_WRAP, ITEM_HELP };

struct ItemRow {
    const char *keyword;
    uint32_t minimum;
};

constexpr ItemRow kItems[] = {
    {"page", 1}, {"skip", 1}, {"line", 0}, {"col", 3}, {"tab", 0}, {"left", 2}, {"right", 1},
    {"center", 2}, {"bold", 0}, {"underline", 2}, {"format", 0}, {"wrap", 1}, {"?", 0}, {nullptr, 0},
};

// Lets the nine segment buffers (text, bold and underline of left, center and right) be walked as
// one array. This holds only while the nine pointers are declared side by side with leftText
// first.
char **buffers(TitlePrintBlock *b)
{
    return &b->leftText;
}

// Starts an empty line: all buffers are filled with blanks, so columns skipped by COL or TAB print
// as blanks. boldOn, underlineOn, the open segment and the format are left as they are and carry
// over to the next line.
void blankLine(TitlePrintBlock *b)
{
    char **all = buffers(b);
    for (int i = 0; i < 9; ++i) {
        std::memset(all[i], ' ', b->bufferSize - 1);
        all[i][b->bufferSize - 1] = '\0';
    }
    b->leftPosition = b->centerLength = b->rightLength = 0;
    b->lineHasText = b->leftUsed = b->centerUsed = b->rightUsed = 0;
}

/* Reads a word of the list (up to a blank, comma or quote) into out. */
const char *readWord(const char *p, char *out, uint32_t size)
{
    uint32_t n = 0;
    while (*p != '\0' && *p != ' ' && *p != '\t' && *p != ',' && *p != '\'' && *p != '"') {
        // A word too long for out is cut, but the scan still runs to its end, so the rest is not
        // taken for another item.
        if (n + 1 < size)
            out[n++] = *p;
        ++p;
    }
    out[n] = '\0';
    return p;
}

/* The whole number that follows (blanks skipped), or -1 when none. */
int64_t readNumber(ClientContext *ctx, const char **p)
{
    const char *q = vqlwsk(ctx, *p);
    // Without a digit *p stays where it was, so the caller goes on with the next item. A minus
    // sign is no digit either: "-3" gives -1.
    if (*q < '0' || *q > '9')
        return -1;
    int64_t v = 0;
    while (*q >= '0' && *q <= '9') {
        // Further digits are read but dropped once v reaches 100000000, so the result never
        // exceeds 999999999.
        if (v < 100000000)
            v = v * 10 + (*q - '0');
        ++q;
    }
    *p = q;
    return v;
}

/* Copies n bytes of text and its overlays into a segment at `at`, never
** past the limit; the bytes written. */
uint32_t place(TitlePrintBlock *b, char *text, char *bold, char *under, uint32_t at, const char *source, uint32_t n)
{
    // The limit is one below the buffer size, so the closing NUL survives. This test also keeps
    // the subtraction below from wrapping. Callers advance by the clamped count returned, not by
    // the length they asked for.
    if (at >= b->limit)
        return 0;
    n = std::min(n, b->limit - at);
    std::memcpy(text + at, source, n);
    if (b->boldOn)
        std::memcpy(bold + at, source, n);
    if (b->underlineOn)
        std::memset(under + at, '_', n);
    return n;
}

void printPlain(ClientContext *ctx, TitlePrintBlock *b, char *text, uint32_t lines, StatementContext *statement)
{
    // The length is the left position, so blankLine must not run before the line's text has been
    // printed.
    if (ctx->set.trimSpool)
        ctx->printedLength = b->leftPosition;
    vqlqpl(ctx, statement, text, lines);
}

} // namespace

// The block starts with every flag off and no format. The caller owns it and gives it back with
// vqlpcbfre; nullptr when memory is short, with nothing left allocated.
TitlePrintBlock *vqlpcbalo(ClientContext *ctx)
{
    auto *b = static_cast<TitlePrintBlock *>(vqlaloe(ctx, sizeof(TitlePrintBlock)));
    if (b == nullptr)
        return nullptr;
    std::memset(b, 0, sizeof *b);
    // The buffer is the limit plus one byte for the NUL: a line buffer size of 80 gives 241 and
    // 240, one of 500 gives 501 and 500.
    b->bufferSize = std::max(ctx->lineBufferSize + 1, 241u);
    b->limit = std::max(ctx->lineBufferSize, 240u);
    char **all = buffers(b);
    for (int i = 0; i < 9; ++i) {
        all[i] = static_cast<char *>(vqlaloe(ctx, b->bufferSize));
        if (all[i] == nullptr) {
            for (int j = 0; j < i; ++j)
                vqlfre(ctx, all[j]);
            vqlfre(ctx, b);
            return nullptr;
        }
    }
    blankLine(b);
    return b;
}

void vqlpcbrst(ClientContext *, TitlePrintBlock *b)
{
    blankLine(b);
}

void vqlpcbfre(ClientContext *ctx, TitlePrintBlock *b)
{
    if (b == nullptr)
        return;
    char **all = buffers(b);
    for (int i = 0; i < 9; ++i)
        vqlfre(ctx, all[i]);
    vqlfre(ctx, b);
}

// Text goes to the open center or right segment, else to the line itself at leftPosition. What
// passes the limit is cut without a message.
int vqlbldtxt(ClientContext *ctx, TitlePrintBlock *b, const char *text, uint32_t length)
{
    // Set even for an empty text, so a list holding just an empty literal still ends in a line of
    // its own.
    b->lineHasText = 1;
    if (b->inCenter) {
        b->centerLength += place(b, b->centerText, b->centerBold, b->centerUnderline, b->centerLength, text, length);
        return 1;
    }
    if (b->inRight) {
        b->rightLength += place(b, b->rightText, b->rightBold, b->rightUnderline, b->rightLength, text, length);
        return 1;
    }
    const int64_t room = int64_t{b->limit} - b->leftPosition;
    if (length > room && room < 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_WARNING, 1505, 0);
        return 0;
    }
    b->leftPosition += place(b, b->leftText, b->leftBold, b->leftUnderline, b->leftPosition, text, length);
    return 1;
}

// Merges the open segment into the line. Its start depends on its full length, so it can be placed
// only once complete. Without an open segment nothing happens, so a repeated call does no harm.
void vqlendmod(ClientContext *ctx, TitlePrintBlock *b)
{
    const bool single = vqlrepSingleByte(ctx);
    const bool html = vqlrepHtmlTable(ctx);
    uint32_t start;
    uint32_t length;
    char *text, *bold, *under;
    if (b->inCenter) {
        b->inCenter = 0;
        length = b->centerLength;
        // With a line buffer of 80 and 10 bytes of text the start is (81 - 10) / 2 = 35. Text
        // wider than the line gives a negative start, which becomes 0.
        int64_t s = single ? (int64_t{ctx->lineBufferSize} + 1 - length) / 2
                           : (int64_t{ctx->set.lineSize} + 1 - vqlrlnwidth(ctx, b->centerText, length)) / 2;
        start = s > 0 ? static_cast<uint32_t>(s) : 0;
        text = b->centerText;
        bold = b->centerBold;
        under = b->centerUnderline;
    } else if (b->inRight) {
        b->inRight = 0;
        length = b->rightLength;
        // Ends the text at the last column: 80 - 10 starts it at 70.
        int64_t s = single ? int64_t{ctx->lineBufferSize} - length
                           : int64_t{ctx->set.lineSize} - vqlrlnwidth(ctx, b->rightText, length);
        start = s > 0 ? static_cast<uint32_t>(s) : 0;
        text = b->rightText;
        bold = b->rightBold;
        under = b->rightUnderline;
    } else {
        return;
    }
    // For an HTML table the segments stay in their own buffers; only the position moves. Otherwise
    // the copy replaces whatever the left segment holds in those columns.
    if (!html && start < b->limit) {
        /* Clamped like the left segment: the copy ends at the limit. */
        const uint32_t n = std::min(length, b->limit - start);
        std::memcpy(b->leftText + start, text, n);
        std::memcpy(b->leftBold + start, bold, n);
        std::memcpy(b->leftUnderline + start, under, n);
    }
    // Text that follows without a new layout item continues right behind the merged segment.
    b->leftPosition = std::min(start + length, b->limit);
}

// Prints the line and ends it lineEnds times; with 0 it is printed with a line count of 0. HEADING
// is off meanwhile unless a report is running, so every path must reach the restore at the end.
void vqlputlin(ClientContext *ctx, TitlePrintBlock *b, uint32_t lineEnds, StatementContext *statement)
{
    const bool running = (ctx->reportState & REPORT_RUNNING) != 0;
    const uint32_t heading = ctx->set.heading;
    if (!running)
        ctx->set.heading = 0;
    // Bold is made by overprinting: the text once and its bold overlay twice, each with a line
    // count of 0. The text is then blanked, so the last print, which carries the line end, adds no
    // further strike.
    if (b->boldOn) {
        printPlain(ctx, b, b->leftText, 0, statement);
        printPlain(ctx, b, b->leftBold, 0, statement);
        printPlain(ctx, b, b->leftBold, 0, statement);
        if (b->underlineOn)
            printPlain(ctx, b, b->leftUnderline, 0, statement);
        std::memset(b->leftText, ' ', b->bufferSize - 1);
    } else if (b->underlineOn) {
        printPlain(ctx, b, b->leftText, 0, statement);
        printPlain(ctx, b, b->leftUnderline, 0, statement);
        std::memset(b->leftText, ' ', b->bufferSize - 1);
    }
    ctx->headingsDue = 0;
    printPlain(ctx, b, b->leftText, lineEnds != 0 ? 1 : 0, statement);
    blankLine(b);
    // The first line end went with the text; with lineEnds 3 this prints two more, blank since the
    // line was cleared just before.
    for (uint32_t i = 1; i < lineEnds; ++i)
        printPlain(ctx, b, b->leftText, 1, statement);
    if (!running)
        ctx->set.heading = heading;
}

int vqlpcp(ClientContext *ctx, const char *text, uint32_t *lineCount, int print, StatementContext *statement)
{
    *lineCount = 0;
    // From here on every exit goes through the end of the function, where the block is freed;
    // leave the loop with break, not return.
    TitlePrintBlock *b = vqlpcbalo(ctx);
    if (b == nullptr)
        return 0;
    const bool html = vqlrepHtmlTable(ctx);
    const uint32_t cap = ctx->set.pageSize != 0 ? ctx->set.pageSize : kSkipLimit;
    // Lines are counted the same way in both modes; check mode just clears the line. Lines ended
    // before an error stay printed and counted.
    auto endLine = [&](uint32_t n) {
        if (print) {
            if (html)
                vqlprttdtag(ctx, b, n, statement);
            else
                vqlputlin(ctx, b, n, statement);
        } else {
            vqlpcbrst(ctx, b);
        }
        *lineCount += n;
    };
    auto bounded = [&](int64_t n) { return static_cast<uint32_t>(std::clamp<int64_t>(n, 0, cap)); };
    const char *p = text;
    int result = 1;
    for (;;) {
        p = vqlwsk(ctx, p);
        while (*p == ',')
            p = vqlwsk(ctx, p + 1);
        if (*p == '\0')
            break;
        char word[kItemSize];
        const char *after = readWord(p, word, sizeof word);
        // A variable is looked up before the keywords, so one named like a layout item hides it. A
        // quoted text gives an empty word and skips both lookups.
        SubstitutionVariable *variable = word[0] != '\0' ? vqlgsv(ctx, word) : nullptr;
        if (variable != nullptr) {
            int32_t width = vqlfvl(ctx, variable, b->formatText);
            if (width < 0) {
                // A value that does not fit its format is reported and left out; the list goes on.
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 249, 1, word);
            } else {
                width = std::min<int32_t>(width, kItemSize - 1);
                char value[kItemSize];
                vqlfmv(ctx, variable, value, b->formatText, width);
                if (!vqlbldtxt(ctx, b, value, static_cast<uint32_t>(width))) {
                    result = 0;
                    break;
                }
            }
            p = after;
            continue;
        }
        uint32_t consumed = 0;
        int item = word[0] != '\0' ? vqlkwd(ctx, word, kItems, &consumed) : 0;
        // The keyword must cover the whole word; otherwise the word is printed as a literal.
        if (item > 0 && consumed != std::strlen(word))
            item = 0;
        if (item <= 0) {
            char literal[kItemSize];
            int ok = 0;
            const char *next = vqlstr2(ctx, literal, sizeof literal, p, &ok);
            // A literal that does not advance would repeat this pass forever, so it ends the list.
            if (!ok || next == p) {
                result = 0;
                break;
            }
            p = next;
            if (!vqlbldtxt(ctx, b, literal, static_cast<uint32_t>(std::strlen(literal)))) {
                result = 0;
                break;
            }
            continue;
        }
        p = after;
        // The segment must be merged before PAGE, SKIP or LINE prints the line, and before another
        // segment opens. BOLD, UNDERLINE and FORMAT leave it open too.
        if (item <= ITEM_CENTER && item != ITEM_TAB) /* TAB moves inside the open segment */
            vqlendmod(ctx, b);
        switch (item) {
        case ITEM_PAGE:
            endLine(bounded(html ? ctx->htmlRowsLeft : ctx->linesLeft));
            break;
        case ITEM_SKIP: {
            int64_t n = readNumber(ctx, &p);
            endLine(bounded(n < 0 ? 1 : n));
            break;
        }
        case ITEM_LINE: {
            int64_t n = readNumber(ctx, &p);
            endLine(bounded((n < 0 ? 0 : n) - int64_t{ctx->set.pageSize} +
                            (html ? ctx->htmlRowsLeft : ctx->linesLeft)));
            break;
        }
        case ITEM_COL: {
            int64_t n = readNumber(ctx, &p);
            if (n < 1) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 277, 1, "column");
                result = 0;
                break;
            }
            if (html) {
                // A table has cells rather than columns, so the column picks one by its percentage
                // of the line. With both sizes 80, COL 70 (87) goes right, COL 40 (50) center and
                // COL 10 (12) left.
                const int64_t share = n * 100 / std::max<uint32_t>(ctx->set.lineSize, 1);
                const int64_t center = n * 100 / std::max<uint32_t>(ctx->lineBufferSize, 1);
                if (share > 75) {
                    b->inRight = 1;
                    b->rightUsed = 1;
                } else if (center >= 36 && center <= 74) {
                    b->inCenter = 1;
                    b->centerUsed = 1;
                } else {
                    b->leftUsed = 1;
                }
            }
            // Columns count from 1, positions from 0. A column to the left of the current one is
            // allowed; later text overwrites what is there.
            b->leftPosition = static_cast<uint32_t>(std::min<int64_t>(n - 1, b->limit));
            break;
        }
        case ITEM_TAB: {
            int64_t n = readNumber(ctx, &p);
            if (n < 0)
                break;
            // In a center or right segment the skipped blanks count toward its length and so shift
            // where it is placed.
            uint32_t *position = b->inCenter ? &b->centerLength : b->inRight ? &b->rightLength : &b->leftPosition;
            *position = static_cast<uint32_t>(std::min<int64_t>(int64_t{*position} + n, b->limit));
            if (b->inCenter)
                b->centerUsed = 1;
            else if (b->inRight)
                b->rightUsed = 1;
            else
                b->leftUsed = 1;
            break;
        }
        case ITEM_LEFT:
            b->leftUsed = 1;
            // The line is not cleared: new text overwrites from the first column.
            b->leftPosition = 0;
            break;
        case ITEM_RIGHT:
            b->inRight = 1;
            b->rightUsed = 1;
            b->rightLength = 0;
            break;
        case ITEM_CENTER:
            b->inCenter = 1;
            b->centerUsed = 1;
            b->centerLength = 0;
            break;
        case ITEM_BOLD:
            // Applies to text placed from now on; earlier text on the line has no overlay and is
            // struck once.
            b->boldOn = 1;
            break;
        case ITEM_UNDERLINE:
            b->underlineOn = 1;
            break;
        case ITEM_FORMAT: {
            p = vqlwsk(ctx, p);
            int ok = 0;
            const char *next = vqlstr2(ctx, b->formatText, sizeof b->formatText, p, &ok);
            const bool character = ok && (b->formatText[0] == 'a' || b->formatText[0] == 'A');
            // Only the A format is checked here, and its number must not be 0. A bad format is
            // cleared and the list goes on; other formats are tested when a variable is printed.
            if (!ok || (character && vqlpnm(ctx, b->formatText + 1) == 0)) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 246, 1, b->formatText);
                b->formatText[0] = '\0';
            }
            if (ok)
                p = next;
            break;
        }
        case ITEM_WRAP:
            vqlerrp(ctx, FACILITY_QU2, MSG_WARNING, 247, 0);
            break;
        default:
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 176, 0);
            break;
        }
        // A break inside the switch leaves just the switch, so a failed item is caught here.
        if (!result)
            break;
    }
    // After a failure the unfinished line is dropped. A list ending in SKIP adds no extra line, as
    // nothing was placed since.
    if (result) {
        vqlendmod(ctx, b);
        if (b->lineHasText)
            endLine(1);
    }
    vqlpcbfre(ctx, b);
    return result;
}

int vqldnl(ClientContext *ctx, const char *text)
{
    uint32_t lines = 0;
    if (!vqlpcp(ctx, text, &lines, 0, nullptr))
        return 0;
    // At least 1, so that 0 can mean an error in the list.
    return lines > 0 ? static_cast<int>(lines) : 1;
}

int vqlprt(ClientContext *ctx, const char *text, StatementContext *statement)
{
    if (ctx->pageBreakRunning) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 244, 0);
        return 0;
    }
    /* The title goes through the substitution pass first. */
    const size_t length = std::strlen(text);
    const uint64_t size = uint64_t{length} + 4096;
    auto *substituted = static_cast<char *>(vqlaloe(ctx, size + 1));
    auto *copy = static_cast<char *>(vqlaloe(ctx, length + 1));
    const char *shown = text;
    // If memory is short or the size does not fit the int32_t arguments, the title is printed
    // without substitution.
    if (substituted != nullptr && copy != nullptr && size < INT32_MAX) {
        std::memcpy(copy, text, length + 1);
        uint32_t emptyOk = 0, aborted = 0;
        int32_t n = vqlpp(ctx, copy, static_cast<int32_t>(length), substituted, static_cast<int32_t>(size), &emptyOk,
                          &aborted);
        // Only a negative result selects the substituted text; any other keeps the title as given.
        if (n < 0)
            shown = substituted;
    }
    uint32_t lines = 0;
    const bool html = vqlrepHtmlTable(ctx);
    if (html)
        vqlprthtmbeg(ctx);
    int result = vqlpcp(ctx, shown, &lines, 1, statement);
    if (html)
        vqlprthtmend(ctx, result);
    // shown may point into substituted, so both buffers are freed only after the title is printed.
    vqlfre(ctx, copy);
    vqlfre(ctx, substituted);
    return result;
}
