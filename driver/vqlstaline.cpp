/*
** '@' and '@@' lines read by the line input.  STAND-IN: scripts are not built
** yet; the line is reported as not available and dropped.
*/
#include "vqlctx.h"
#include "driver/vqldrv.h"
#include "foundation/vqlerr.h"

int vqlstaline(ClientContext *ctx, const char *)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 9201, 1, "START");
    return STA_NEXT_LINE;
}
