/*
** The answer to "?" in BREAK, COMPUTE, COLUMN, CLEAR and the title items:
** there is no help text to show.
*/
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "driver/vqlsmall.h"

int vqlhlp(ClientContext *ctx)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 176, 0);
    return 1;
}
