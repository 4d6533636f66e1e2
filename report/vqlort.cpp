/*
** REPHEADER and REPFOOTER as the page flow and the end of a report print
** them: their items, or one blank line when the title has no text.
*/
#include "foundation/vqlfmt.h"
#include "report/vqlqry.h"
#include "report/vqlrpt.h"
#include "vqlctx.h"

int vqlort(ClientContext *ctx, TitleRecord *title, StatementContext *statement)
{
    if (title->textLength > 0 && title->text != nullptr) {
        vqlprt(ctx, title->text, statement);
        return 1;
    }
    if (ctx->set.trimSpool)
        ctx->printedLength = 3;
    vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
    ctx->linesLeft -= 1;
    return 1;
}
