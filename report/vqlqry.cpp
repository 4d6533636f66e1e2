/*
** The query report.  STAND-IN: the report writer (headings, page layout,
** BREAK and COMPUTE, titles, HTML and CSV rows) is not built yet.  Until
** it is, each fetched row is printed as one line: the display texts of
** its printed columns separated by COLSEP, a LONG or LOB value whole up
** to LONG.  Headings and pages are not printed.
*/
#include <cstring>

#include "exec/vqlstm.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlpoe.h"
#include "vqlctx.h"

namespace {

bool interrupted(const ClientContext *ctx)
{
    return ctx->interruptFlag != nullptr && ctx->interruptFlag->flag != 0;
}

void printValue(ClientContext *ctx, const SelectColumn *c)
{
    vqlfmt(ctx, CHANNEL_OUTPUT, "%.*s", static_cast<int>(c->displayLength), c->displayValue);
}

} // namespace

int vqlqry(ClientContext *ctx, StatementContext *statement)
{
    const char *colsep = ctx->colsepText != nullptr ? ctx->colsepText : " ";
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
        for (SelectColumn *c = statement->selectList; c != nullptr; c = c->next) {
            if (c->flags & COLUMN_NOPRINT)
                continue;
            if (!first)
                vqlfmt(ctx, CHANNEL_OUTPUT, "%s", colsep);
            first = false;
            printValue(ctx, c);
            while (vqlfetlobnext(ctx, c))
                printValue(ctx, c);
            vqlfpifretmp(ctx, c->pieceBuffer);
        }
        vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
    }
    ctx->reportState = 0;
    return 1;
}
