/*
** The query report.  STAND-IN: the report writer (headings, page layout,
** BREAK and COMPUTE, titles, HTML and CSV rows) is not built yet.  Until
** it is, each fetched row is printed as one line: the display texts of
** its printed columns separated by COLSEP, a LONG or LOB value whole up
** to LONG.  Headings and pages are not printed.
*/
#include <cstring>

#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlpoe.h"
#include "vqlctx.h"

namespace {

bool interrupted(const ClientContext *ctx)
{
    return ctx->interruptFlag != nullptr && ctx->interruptFlag->flag != 0;
}

/* The row's line, collected so that it goes out in one formatted write. */
struct Line {
    char *text;
    uint64_t length;
    uint64_t capacity;
};

bool append(ClientContext *ctx, Line &line, const char *text, uint64_t n)
{
    if (line.length + n + 1 > line.capacity) {
        uint64_t want = (line.length + n + 1) * 2;
        auto *bigger = static_cast<char *>(vqlalo(ctx, want));
        if (bigger == nullptr)
            return false;
        if (line.length > 0)
            std::memcpy(bigger, line.text, line.length);
        vqlfre(ctx, line.text);
        line.text = bigger;
        line.capacity = want;
    }
    std::memcpy(line.text + line.length, text, n);
    line.length += n;
    return true;
}

} // namespace

int vqlqry(ClientContext *ctx, StatementContext *statement)
{
    const char *colsep = ctx->colsepText != nullptr ? ctx->colsepText : " ";
    const size_t colsepLength = std::strlen(colsep);
    Line line{};
    ctx->reportState |= 0x1;
    for (;;) {
        if (interrupted(ctx))
            break;
        if (vqlfet(ctx, statement) != 1 || (statement->fetchState & FETCH_END))
            break;
        if (!vqldetcvt(ctx, statement))
            break;
        if (ctx->feedbackOnly)
            continue;
        bool first = true;
        bool ok = true;
        line.length = 0;
        for (SelectColumn *c = statement->selectList; c != nullptr && ok; c = c->next) {
            if (c->flags & COLUMN_NOPRINT)
                continue;
            if (!first)
                ok = append(ctx, line, colsep, colsepLength);
            first = false;
            ok = ok && append(ctx, line, c->displayValue, c->displayLength);
            while (ok && vqlfetlobnext(ctx, c))
                ok = append(ctx, line, c->displayValue, c->displayLength);
            vqlfpifretmp(ctx, c->pieceBuffer);
        }
        if (!ok) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 146, 0);
            break;
        }
        vqlfmt(ctx, CHANNEL_OUTPUT, "%.*s\n", static_cast<int>(line.length), line.length > 0 ? line.text : "");
    }
    vqlfre(ctx, line.text);
    ctx->reportState = 0;
    return 1;
}
