/*
** RUN and "/": ask the read loop to run the SQL buffer once the command line
** is done.  RUN lists the buffer first; "/" runs it silently.
*/
#include <cstring>
#include <strings.h>

#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"

int vqlcru(ClientContext *ctx, const char *)
{
    /* What runs is always the SQL buffer, whichever buffer is being edited. */
    if (std::strcmp(ctx->currentBufferName, ctx->sqlBufferName) != 0)
        vqlset(ctx, "buffer sql");
    if (ctx->lineCount == 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 103, 0);
        return 0;
    }
    if (strcasecmp(ctx->commandName, "/") != 0)
        vqllis(ctx, "");
    ctx->runBufferRequest = 1;
    return 1;
}
