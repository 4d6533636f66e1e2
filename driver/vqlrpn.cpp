/*
** RUNPANEL: a command of the form-based terminals that this client does not
** offer; it says so and goes on.
*/
#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"

int vqliap(ClientContext *ctx, const char *)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 382, 1, "RUNPANEL");
    return 1;
}
