/*
** '@' and '@@' lines read by the line input.  The START row's RESTRICT
** refusal comes first and names the form typed ("@ (START)", "@@ (START)").
** STAND-IN: scripts are not built yet; an allowed line is reported as not
** available and dropped.
*/
#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "driver/vqldrv.h"
#include "foundation/vqlerr.h"

int vqlstaline(ClientContext *ctx, const char *line)
{
    const char *at = line;
    while (*at == ' ' || *at == '\t')
        at++;
    int style = at[0] == '@' && at[1] == '@' ? REFUSED_AT_AT : REFUSED_AT;
    if (!vqlcmxguard(ctx, "start", style))
        return STA_NEXT_LINE;
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 9201, 1, "START");
    return STA_NEXT_LINE;
}
