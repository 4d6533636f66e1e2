/* Clearing the flag a cancel left, so that the next text runs. */
#include "driver/vqldrvi.h"
#include "driver/vqlm.h"
#include "vqlctx.h"

void vqlmRstIFlag(ClientContext *ctx)
{
    if (ctx != nullptr)
        vqlsasclear(ctx);
}
