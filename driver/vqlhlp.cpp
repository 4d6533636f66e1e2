/*
** The usage summary that COMPUTE shows when its text cannot be read.
*/
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "driver/vqlsmall.h"

int vqlhlp(ClientContext *ctx)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 176, 0);
    return 1;
}
