/*
** Scripts: START, @, @@ and the script stack.  STAND-IN: scripts are not built
** yet, so no level can be pushed; popping only moves the depth back, and
** START reports that it is not available once its RESTRICT guard has passed.
*/
#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "driver/vqldrvi.h"
#include "foundation/vqlerr.h"

int vqlret(ClientContext *ctx)
{
    if (ctx->scriptDepth < 0)
        return 0;
    ctx->scriptDepth--;
    return 1;
}

int vqlsta(ClientContext *ctx, const char *)
{
    /* First, whoever the caller: a history entry or another command may
    ** reach START without the dispatcher's test. */
    if (!vqlstaguard(ctx))
        return 0;
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 9201, 1, "START");
    return 0;
}
