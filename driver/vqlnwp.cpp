/*
** NEWPAGE: a form feed on the output.  A CSV document has no pages, so it
** gets nothing.
*/
#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "foundation/vqlfmt.h"

int vqlcpg(ClientContext *ctx, const char *)
{
    if (ctx->csvMarkup)
        return 1;
    if (ctx->set.trimSpool)
        ctx->printedLength = 2;
    vqlfmt(ctx, CHANNEL_OUTPUT, "%c", '\f');
    return 1;
}
