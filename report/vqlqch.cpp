/*
** Column headings of the text report.  They are built once per query into
** the statement's heading cache and printed again after every page start.
** A heading splits into lines at the column's heading separator; the
** lines of all columns of a physical line are bottom-aligned, each part
** justified in its column's width, with COLSEP in the gaps and an
** underline line of each column's UNDERLINE character after them.  A row
** that wraps onto several physical lines gets a heading block for each.
*/
#include <cstring>

#include "exec/vqlstm.h"
#include "foundation/vqlmem.h"
#include "report/vqlqry.h"
#include "report/vqlrepi.h"

namespace {

bool printed(const SelectColumn *c)
{
    return !(c->flags & COLUMN_NOPRINT);
}

// An empty heading counts 0 lines, so it adds no height to the block. Otherwise the count is one
// more than the separators: "A|B" with '|' gives 2, and so does "A|", whose last part is empty. A
// separator of 0 means the heading is never split.
uint32_t headingLineCount(const SelectColumn *c)
{
    if (c->headingLength == 0)
        return 0;
    uint32_t n = 1;
    if (c->headsepChar != 0)
        for (uint32_t i = 0; i < c->headingLength; ++i)
            if (static_cast<uint8_t>(c->heading[i]) == c->headsepChar)
                ++n;
    return n;
}

/* The k-th (0-based) part of the heading between separators. */
void headingPart(const SelectColumn *c, uint32_t k, const char **part, uint32_t *length)
{
    // The loop runs one step past the last byte so that the end of the heading closes the last
    // part as a separator would. In "AB|C" part 1 starts at 3 and ends at 4, length 1. A k beyond
    // the last part yields length 0.
    uint32_t start = 0, index = 0;
    for (uint32_t i = 0; i <= c->headingLength; ++i) {
        bool end = i == c->headingLength || (c->headsepChar != 0 && static_cast<uint8_t>(c->heading[i]) == c->headsepChar);
        if (!end)
            continue;
        if (index == k) {
            *part = c->heading + start;
            *length = i - start;
            return;
        }
        ++index;
        start = i + 1;
    }
    *part = c->heading;
    *length = 0;
}

void putColsep(ClientContext *ctx, ReportLine *line, const SelectColumn *c)
{
    const uint32_t gap = ctx->set.space;
    // The test keeps the unsigned subtraction from wrapping and leaves out a column with no room
    // before it. With a gap of 1, a column starting at 11 gets the text at 10.
    if (ctx->colsepText != nullptr && c->start > gap)
        vqlrlnput(ctx, line, c->start - gap, ctx->colsepText, static_cast<uint32_t>(std::strlen(ctx->colsepText)),
                  gap, nullptr);
}

} // namespace

// Appends a copy of the line to the statement's cache, which owns it. The full buffer size is read
// from `line`, whatever NULs it holds. On failure the whole cache is dropped, so a partly built
// heading is never printed and the next vqlqch builds afresh.
int vqlqchcacheln(ClientContext *ctx, StatementContext *statement, const char *line)
{
    const uint32_t size = ctx->lineBufferSize;
    auto empty = [&]() {
        for (uint32_t i = 0; i < statement->headingLineCount; ++i)
            vqlfre(ctx, statement->headingLines[i]);
        vqlfre(ctx, statement->headingLines);
        statement->headingLines = nullptr;
        statement->headingLineCount = 0;
        return 0;
    };
    auto *copy = static_cast<char *>(vqlaloe(ctx, uint64_t{size} + 1));
    if (copy == nullptr)
        return empty();
    auto *lines = static_cast<char **>(
        vqlalor(ctx, statement->headingLines, (uint64_t{statement->headingLineCount} + 1) * sizeof(char *)));
    if (lines == nullptr) {
        vqlfre(ctx, copy);
        return empty();
    }
    std::memcpy(copy, line, size);
    copy[size] = '\0';
    statement->headingLines = lines;
    lines[statement->headingLineCount++] = copy;
    return 1;
}

int vqlqchgen(ClientContext *ctx, StatementContext *statement)
{
    const uint32_t size = ctx->lineBufferSize;
    auto *text = static_cast<char *>(vqlaloe(ctx, uint64_t{size} + 1));
    if (text == nullptr)
        return 0;
    ReportLine line{};
    for (SelectColumn *first = statement->selectList; first != nullptr;) {
        SelectColumn *last = first;
        // A physical line runs up to the column flagged COLUMN_LINE_END or the end of the list;
        // `after` is its exclusive end.
        while (last->next != nullptr && !(last->flags & COLUMN_LINE_END))
            last = last->next;
        SelectColumn *after = last->next;
        uint32_t count = 0;
        for (SelectColumn *c = first; c != after; c = c->next)
            if (printed(c)) {
                uint32_t n = headingLineCount(c);
                count = n > count ? n : count;
            }
        // i counts from the bottom line up, which aligns short headings at the bottom. With count
        // 3, a heading of two parts is skipped at i = 3, then gives part 0 at i = 2 and part 1 at
        // i = 1.
        for (uint32_t i = count; i >= 1; --i) {
            vqlrlnini(&line, text, size);
            for (SelectColumn *c = first; c != after; c = c->next) {
                if (!printed(c))
                    continue;
                // Put before the height test, so the gap is filled even on lines where this column
                // has no text.
                putColsep(ctx, &line, c);
                uint32_t parts = headingLineCount(c);
                if (i > parts)
                    continue;
                const char *part = nullptr;
                uint32_t length = 0;
                headingPart(c, parts - i, &part, &length);
                uint32_t width = vqlrlnwidth(ctx, part, length);
                uint32_t offset = 0;
                // Justify 2 is right, 3 is centered, anything else left. A text of 5 in a width of
                // 10 moves by 5 or by 2; one that fills the width stays at offset 0.
                if (width < c->width) {
                    if (c->justify == 2)
                        offset = c->width - width;
                    else if (c->justify == 3)
                        offset = (c->width - width) / 2;
                }
                vqlrlnput(ctx, &line, c->start + offset, part, length, c->width, nullptr);
            }
            if (!vqlqchcacheln(ctx, statement, text)) {
                vqlfre(ctx, text);
                return 0;
            }
        }
        // One such line per physical line, even when all its headings are empty; vqlqchnhl counts
        // the same way and must stay in step.
        if (ctx->set.underline != 0) {
            vqlrlnini(&line, text, size);
            for (SelectColumn *c = first; c != after; c = c->next) {
                if (!printed(c))
                    continue;
                putColsep(ctx, &line, c);
                vqlrlnfill(ctx, &line, c->start, static_cast<char>(c->underlineChar), c->width);
            }
            if (!vqlqchcacheln(ctx, statement, text)) {
                vqlfre(ctx, text);
                return 0;
            }
        }
        first = after;
    }
    vqlfre(ctx, text);
    return 1;
}

int vqlqch(ClientContext *ctx, StatementContext *statement)
{
    // The cache is built on first use only, so later pages repeat the same lines.
    if (statement->headingLineCount == 0 && !vqlqchgen(ctx, statement))
        return 0;
    for (uint32_t i = 0; i < statement->headingLineCount; ++i) {
        // Set anew for each line, since a heading line counts as filling the whole buffer.
        if (ctx->set.trimSpool)
            ctx->printedLength = ctx->lineBufferSize;
        vqlqpl(ctx, statement, statement->headingLines[i], 1);
    }
    return 1;
}

// Computes the height of the heading blocks without building them. Two physical lines with tallest
// headings of 2 and 1, underlining on, make 2 + 1 + 1 + 1 = 5.
uint32_t vqlqchnhl(ClientContext *ctx, StatementContext *statement)
{
    if (!ctx->set.heading)
        return 0;
    uint32_t total = 0, count = 0;
    for (SelectColumn *c = statement->selectList; c != nullptr; c = c->next) {
        if (printed(c)) {
            uint32_t n = headingLineCount(c);
            count = n > count ? n : count;
        }
        // The last column closes its physical line even without the flag, as in vqlqchgen.
        if ((c->flags & COLUMN_LINE_END) || c->next == nullptr) {
            total += count + (ctx->set.underline != 0 ? 1 : 0);
            count = 0;
        }
    }
    return total;
}
