/*
** Statement execution.  STAND-IN: running statements is not built yet.  The
** buffer that would run is shown, so that what the read-execute loop
** collected can be seen, and the loop goes back to command level.
*/
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "exec/vqlexec.h"
#include "foundation/vqlfmt.h"

int vqlxeqr(ClientContext *ctx)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 9501, 0);
    for (uint32_t i = 0; i < ctx->lineCount; i++)
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", ctx->bufferLines[i].start);
    ctx->inputState = 2;
    ctx->kavelBlock = 0;
    return 1;
}
