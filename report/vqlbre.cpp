/*
** Break processing: before each row (and once more at the end of the
** report) the values of the BREAK columns are compared with the previous
** row's.  The outermost element whose value changed fires together with
** every element inside it, innermost first: each prints its COMPUTE
** summaries (a rule line, then one line per function in code order, with
** its label) and its SKIP lines or SKIP PAGE.  Unchanged columns are
** blanked on the next row unless the element keeps DUPLICATES.
**
** The check runs for every row, so the path where nothing fires only
** compares and copies the held values; buffers are taken only when an
** element fires.  A page started while summaries print fires the PAGE
** element inside this same machinery, so a nested run puts back the
** outer run's state when it ends.
*/
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "platform/fp/fp.h"
#include "report/vqlcom.h"
#include "report/vqlhtm1.h"
#include "report/vqlqry.h"
#include "report/vqlrepi.h"
#include "report/vqlrpt.h"
#include "vqlctx.h"


namespace {

// vqlbre sets this bit on a column whose value has not changed and whose element does not keep
// duplicates. The second bit parks it while the column shows summary text.
constexpr uint32_t kRepeated = 0x20;
constexpr uint32_t kRepeatedSaved = 0x40;

// There is room for one saved state: a second save with no restore between them finds kRepeated
// already cleared and records that instead.
void saveRepeated(SelectColumn *c)
{
    c->flags = (c->flags & ~kRepeatedSaved) | ((c->flags & kRepeated) ? kRepeatedSaved : 0);
    c->flags &= ~kRepeated;
}

void restoreRepeated(SelectColumn *c)
{
    // The saved bit is left in place, so summaries can restore the same state once for every
    // function.
    c->flags = (c->flags & ~kRepeated) | ((c->flags & kRepeatedSaved) ? kRepeated : 0);
}

/* The column shows text from its start (as a null value is placed). */
void showFromStart(SelectColumn *c, const char *text, uint32_t length)
{
    // Only the pointer is kept, so the text has to outlive its use by the column. vqlbre detaches
    // the columns before it frees the buffer that holds the rule and the stars.
    c->displayValue = text;
    c->displayOffset = 0;
    c->displayLength = length;
    c->flags |= COLUMN_NULL;
    saveRepeated(c);
}

/* Bytes of at most `limit` display columns of text, whole characters. */
uint32_t fitWidth(ClientContext *ctx, const char *text, uint32_t bytes, uint32_t limit)
{
    if (vqlrepSingleByte(ctx))
        return std::min(bytes, limit);
    uint32_t used = 0, width = 0;
    while (used < bytes) {
        uint32_t w = 0;
        uint32_t n = vqlrlnchar(ctx, text + used, bytes - used, &w);
        // A character that would cross the limit is left out whole. With a limit of 5, three
        // characters of two columns each give the bytes of the first two, 4 columns wide.
        if (n == 0 || width + w > limit)
            break;
        used += n;
        width += w;
    }
    return used;
}

bool sameValue(const BreakElement *e, const SelectColumn *c)
{
    if (c->valueLength != e->heldLength)
        return false;
    // Neither of these lengths has bytes to compare, so two equal lengths settle it. For
    // 0xFFFFFFFF vqlbre does not even refresh the held copy, which may be left from an earlier
    // row.
    if (c->valueLength == 0 || c->valueLength == 0xFFFFFFFFu)
        return true;
    // Floating values are compared as numbers, not as bytes. They are copied out first so that
    // nothing depends on the alignment of the two buffers.
    if (c->displayType == DISPLAY_FLOAT) {
        float a = 0, b = 0;
        std::memcpy(&a, c->currentValue, sizeof a);
        std::memcpy(&b, e->held, sizeof b);
        return zfp::fpEqual(a, b);
    }
    if (c->displayType == DISPLAY_DOUBLE) {
        double a = 0, b = 0;
        std::memcpy(&a, c->currentValue, sizeof a);
        std::memcpy(&b, e->held, sizeof b);
        return zfp::fpEqual(a, b);
    }
    // The held copy has at most heldSize bytes, so the comparison stops there as well.
    return std::memcmp(c->currentValue, e->held, std::min(c->valueLength, e->heldSize)) == 0;
}

void printSummaryLine(ClientContext *ctx, StatementContext *statement, uint8_t enclosing)
{
    ctx->breakRowPrinting = 1;
    if (vqlrepHtmlTable(ctx))
        vqlhtmpde(ctx, statement);
    else
        vqlpde(ctx, statement);
    // Goes back to the caller's setting, not to 0, since this element may itself be printing
    // inside an outer one that has summaries.
    ctx->breakRowPrinting = enclosing;
}

/* The column under which the labels of element e go, or null for none. */
SelectColumn *labelColumn(ClientContext *ctx, BreakElement *e, StatementContext *statement)
{
    if (e->column != nullptr)
        return e->column;
    SelectColumn *first = statement->selectList;
    if (first == nullptr)
        return nullptr;
    // An element without a column borrows the first select column for its labels, unless some
    // COMPUTE is for that very column; its figures would need the same place.
    for (const ComputeRecord *r = ctx->computeRecords; r != nullptr; r = r->next)
        if (r->ofName != nullptr && strcasecmp(r->ofName, first->name) == 0)
            return nullptr;
    // The loan is stored in the element; vqlbredobrak takes it back from REPORT and ROW when they
    // are done.
    e->column = first;
    return first;
}

// A label given for this function wins over the function's own word. The result is never null, so
// the caller can measure it directly.
const char *labelOf(const ComputeRecord *r, uint32_t function)
{
    for (uint32_t i = 0; i < r->functionCount; ++i)
        if (r->functions[i] == function && r->labels[i] != nullptr)
            return r->labels[i];
    const char *word = vqlcomword(function);
    return word != nullptr ? word : "";
}

bool wants(const ComputeRecord *r, uint32_t function)
{
    for (uint32_t i = 0; i < r->functionCount; ++i)
        if (r->functions[i] == function)
            return true;
    return false;
}

/* The rule line and one line per function for element e; 0 when the value
** buffer cannot be had. */
int summaries(ClientContext *ctx, BreakElement *e, uint8_t enclosing, uint32_t bufferSize, char *rule, char *stars,
              StatementContext *statement)
{
    // Each accumulator gets a slot as wide as the larger of its column's two widths, plus one
    // byte: widths 10 and 8 give 11. The loop below computes its slots by the same rule, and the
    // two must stay equal or the offsets run past the buffer.
    uint64_t total = 0;
    for (uint32_t i = 0; i < e->accumulatorCount; ++i) {
        SelectColumn *c = e->accumulators[i]->column;
        // For the first line every computed column shows dashes across its width, cut to what the
        // rule buffer holds.
        showFromStart(c, rule, std::min(c->width, bufferSize - 1));
        total += uint64_t{std::max(c->valueWidth, c->width)} + 1;
    }
    auto *values = static_cast<char *>(vqlalo(ctx, total + 1));
    if (values == nullptr) {
        char shown[24];
        std::snprintf(shown, sizeof shown, "%llu", static_cast<unsigned long long>(total + 1));
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 591, 1, shown);
        return 0;
    }
    std::memset(values, ' ', total);
    values[total] = '\0';
    printSummaryLine(ctx, statement, enclosing);

    SelectColumn *label = labelColumn(ctx, e, statement);
    // One pass for each function code, over all accumulators, so that columns wanting the same
    // function share a line.
    for (uint32_t k = COMPUTE_AVG; k <= COMPUTE_VARIANCE; ++k) {
        bool content = false;
        uint64_t offset = 0;
        for (uint32_t i = 0; i < e->accumulatorCount; ++i) {
            ComputeAccumulator *a = e->accumulators[i];
            SelectColumn *c = a->column;
            const uint32_t slot = std::max(c->valueWidth, c->width) + 1;
            char *text = values + offset;
            offset += slot;
            c->displayValue = text;
            c->displayOffset = 0;
            c->displayLength = 0;
            // Showing the rule marked the column as null; the mark has to go so that a figure is
            // placed as a value.
            c->flags &= ~COLUMN_NULL;
            if (wants(a->compute, k) && vqlcalapplies(a, k)) {
                content = true;
                uint32_t length = 0;
                if (vqlcalval(ctx, a, k, text, slot, &length)) {
                    c->displayLength = length;
                } else {
                    // With no result for the function the column shows its null text, or stays
                    // blank if it has none.
                    c->flags |= COLUMN_NULL;
                    if (c->nullTextLength > 0) {
                        c->displayValue = c->nullText;
                        c->displayLength = c->nullTextLength;
                    }
                }
                // The label gives way when its column is the one that holds the figure. If several
                // accumulators want this function, each overwrites stars, so the label of the last
                // one is printed.
                if (label != nullptr && label != c) {
                    const char *word = labelOf(a->compute, k);
                    uint32_t n = static_cast<uint32_t>(std::strlen(word));
                    n = std::min({n, label->width, bufferSize - 1});
                    n = fitWidth(ctx, word, n, label->width);
                    std::memcpy(stars, word, n);
                    stars[n] = '\0';
                    showFromStart(label, stars, n);
                }
            }
            restoreRepeated(c);
        }
        // A function that no accumulator wants, or that applies to none of them, prints no line.
        if (content)
            printSummaryLine(ctx, statement, enclosing);
        // Blanked so that a shorter figure on the next line does not show the tail of this one.
        // The label is emptied too, as the next function may not set one.
        std::memset(values, ' ', total);
        if (label != nullptr && label->displayValue == stars)
            label->displayLength = 0;
    }
    // The columns still point into values, so they are turned away from it before it is freed.
    for (uint32_t i = 0; i < e->accumulatorCount; ++i) {
        SelectColumn *c = e->accumulators[i]->column;
        c->displayValue = c->nullText;
        c->displayLength = 0;
    }
    vqlfre(ctx, values);
    return 1;
}

void skipLines(ClientContext *ctx, BreakElement *e, StatementContext *statement)
{
    int64_t n = e->skipLines;
    // Lines already carried over from an earlier skip absorb this one: the counts are added,
    // capped at INT32_MAX, and nothing is printed now.
    if (ctx->pendingSkipLines > 0) {
        ctx->pendingSkipLines = static_cast<int32_t>(std::min<int64_t>(int64_t{ctx->pendingSkipLines} + n, INT32_MAX));
        return;
    }
    bool pageBreak = false;
    if (ctx->set.pageSize != 0) {
        // The bottom title's lines are not available for skipping. With 5 lines left, a title of 2
        // and a skip of 6, 3 blank lines are printed, 3 are carried over and a new page starts.
        int64_t room = int64_t{ctx->linesLeft} - (vqlrepTitleOn(ctx->btitle) ? ctx->btitle->lineCount : 0);
        if (room < 0)
            room = 0;
        if (n > room) {
            ctx->pendingSkipLines = static_cast<int32_t>(std::min<int64_t>(n - room, INT32_MAX));
            n = room;
            pageBreak = true;
        }
    }
    if (!vqlhtmon(ctx) && n > 0) {
        const uint32_t size = ctx->lineBufferSize;
        auto *blank = static_cast<char *>(vqlaloe(ctx, uint64_t{size} + 1));
        if (blank == nullptr)
            return;
        // The line is refilled on every pass, so nothing depends on what vqlqpl leaves in the
        // buffer.
        for (int64_t i = 0; i < n; ++i) {
            std::memset(blank, ' ', size);
            blank[size] = '\0';
            vqlqpl(ctx, statement, blank, 1);
        }
        vqlfre(ctx, blank);
    }
    if (pageBreak) {
        ctx->reportState |= REPORT_PAGE_STARTED;
        vqlupd(ctx, statement->selectList);
        vqlnpg(ctx, statement);
    }
}

} // namespace

// Recurses to the end of the chain before doing its own work, which gives the innermost-first
// order. A 0 from an inner element stops the outer ones. pendingPage is shared by the whole run
// and carries a SKIP PAGE that was put off at the end of the report.
int vqlbredobrak(ClientContext *ctx, BreakElement *e, int *pendingPage, uint8_t enclosing, uint32_t bufferSize,
                 char *rule, char *stars, StatementContext *statement)
{
    ctx->breakRowPrinting = enclosing;
    if (e->chainNext != nullptr) {
        // Inner elements print with the flag set as soon as this element or one outside it has
        // accumulators.
        const uint8_t inner = enclosing || e->accumulatorCount > 0 ? 1 : 0;
        if (!vqlbredobrak(ctx, e->chainNext, pendingPage, inner, bufferSize, rule, stars, statement))
            return 0;
        ctx->breakRowPrinting = enclosing;
    }
    /* Firing PAGE only resets its accumulators; it touches no buffer, so a
    ** page started in the middle of a summary leaves the summary's texts. */
    if (e == ctx->pageElement)
        return 1;
    // Both texts are built anew for each element because the inner ones used the same buffers and
    // wrote their labels over the stars.
    const uint32_t fill = std::min(ctx->lineBufferSize, bufferSize - 1);
    std::memset(rule, '-', fill);
    rule[fill] = '\0';
    std::memset(stars, '*', fill);
    stars[fill] = '\0';
    if (e->column != nullptr) {
        SelectColumn *c = e->column;
        showFromStart(c, stars, fitWidth(ctx, stars, std::min(c->width, fill), c->width));
    }
    // Before the first row there is no finished group, so nothing is summarised or skipped.
    if (ctx->reportState & REPORT_FIRST_ROW)
        return 1;
    const bool ended = (statement->fetchState & FETCH_END) != 0;
    int result = 1;
    if (e->accumulatorCount > 0 && e->accumulators != nullptr) {
        // At the end of the report an inner SKIP PAGE was only noted. The page is started here,
        // once an outer element has summaries to put on it; if none has, no page follows the last
        // row.
        if (*pendingPage && ended) {
            ctx->breakRowPrinting = 0;
            vqlupd(ctx, statement->selectList);
            vqlnpg(ctx, statement);
            *pendingPage = 0;
        }
        result = summaries(ctx, e, enclosing, bufferSize, rule, stars, statement);
    }
    if (result && e->skipPage) {
        if (!ended) {
            vqlupd(ctx, statement->selectList);
            vqlnpg(ctx, statement);
        } else {
            *pendingPage = 1;
        }
    } else if (result && e->skipLines > 0) {
        skipLines(ctx, e, statement);
    }
    // Takes back the column labelColumn may have lent, so that vqlbre does not compare or hold
    // values for an element that has none of its own.
    if (e == ctx->reportElement || e == ctx->rowElement)
        e->column = nullptr;
    return result;
}

// The order matters: the summaries print first, then the held values are refreshed from the
// current row, and the fired accumulators are reset last, after their totals have been shown.
// Returns 0 only when the work buffer cannot be had.
int vqlbre(ClientContext *ctx, StatementContext *statement)
{
    BreakElement *head = statement->breakChain;
    if (head == nullptr) {
        ctx->reportState &= static_cast<uint8_t>(~REPORT_FIRST_ROW);
        return 1;
    }
    const bool nested = (ctx->reportState & REPORT_BREAKS) != 0;
    // Taken now because breakRowPrinting is zeroed below even in a nested run.
    const uint8_t outerPrinting = ctx->breakRowPrinting;

    BreakElement *fired = nullptr;
    if (ctx->reportState & REPORT_FIRST_ROW) {
        // The first row fires the whole chain. vqlbredobrak prints nothing for it, but the
        // accumulators are reset and the values held.
        fired = head;
    } else {
        for (BreakElement *e = head; e != nullptr; e = e->chainNext) {
            SelectColumn *c = e->column;
            // An element without a column counts as changed each time the check reaches it. Only
            // the elements outside the fired one get their repeat mark updated here: with breaks
            // on a and b, where b alone changed, a is marked and b fires.
            if (c == nullptr || !sameValue(e, c)) {
                fired = e;
                break;
            }
            if (e->duplicates)
                c->flags &= ~kRepeated;
            else
                c->flags |= kRepeated;
        }
    }

    if (fired != nullptr) {
        // Two buffers in one block, the rule and then the stars, each with room for a full line
        // and its terminator and never under 501 bytes.
        const uint32_t size = std::max(ctx->lineBufferSize + 1, 501u);
        auto *work = static_cast<char *>(vqlaloe(ctx, 2 * uint64_t{size}));
        if (work == nullptr)
            return 0;
        ctx->reportState |= REPORT_BREAKS;
        int pendingPage = 0;
        vqlbredobrak(ctx, fired, &pendingPage, 0, size, work, work + size, statement);
        /* No column may keep pointing into the work buffers. */
        for (SelectColumn *c = statement->selectList; c != nullptr; c = c->next)
            if (c->displayValue >= work && c->displayValue < work + 2 * uint64_t{size}) {
                c->displayValue = c->nullText;
                c->displayLength = 0;
            }
        vqlfre(ctx, work);
        ctx->reportState &= static_cast<uint8_t>(~REPORT_FIRST_ROW);
    }
    ctx->breakRowPrinting = 0;
    if (statement->newValueList != nullptr)
        vqlupd(ctx, statement->selectList);

    // Every element is refreshed, fired or not, so the next check compares against this row.
    for (BreakElement *e = head; e != nullptr; e = e->chainNext) {
        const SelectColumn *c = e->column;
        if (c == nullptr)
            continue;
        e->heldLength = c->valueLength;
        if (c->valueLength != 0xFFFFFFFFu && e->held != nullptr)
            std::memcpy(e->held, c->currentValue, std::min(c->valueLength, e->heldSize));
    }
    // Elements outside the fired one keep accumulating, since their groups go on.
    if (fired != nullptr)
        for (BreakElement *e = fired; e != nullptr; e = e->chainNext)
            for (uint32_t i = 0; i < e->accumulatorCount && e->accumulators != nullptr; ++i)
                vqlcalrst(ctx, e->accumulators[i]);

    if (nested) {
        ctx->reportState |= REPORT_BREAKS;
        ctx->breakRowPrinting = outerPrinting;
    } else {
        ctx->reportState &= static_cast<uint8_t>(~REPORT_BREAKS);
    }
    return 1;
}
