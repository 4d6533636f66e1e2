/*
** Scripts: START, @, @@ and the script stack.  STAND-IN: scripts are not built
** yet, so no level can be pushed; popping only moves the depth back.
*/
#include "vqlctx.h"
#include "vqldrvi.h"

int vqlret(ClientContext *ctx)
{
    if (ctx->scriptDepth < 0)
        return 0;
    ctx->scriptDepth--;
    return 1;
}
