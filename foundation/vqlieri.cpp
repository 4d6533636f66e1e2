/*
** Internal errors: an inconsistency found by the program itself is reported
** with a state number and up to three values.  Severity 1 goes on; severity
** 0 ends the instance with exit status 1, and the transaction is rolled back,
** never committed: work that ran into an internal error is not to be trusted.
*/
#include <cstdarg>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "driver/vqlini.h"

int vqlieri(ClientContext *ctx, uint32_t state, int severity, int count, ...)
{
    uint32_t values[3] = {0, 0, 0};
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count && i < 3; i++)
        values[i] = va_arg(args, uint32_t);
    va_end(args);

    if (count > 3)
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 642, 4, 1000u, 0u, 0u, 0u);
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 642, 4, state, values[0], values[1], values[2]);
    if (severity == 1) {
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 643, 0);
        return 1;
    }
    if (severity == 0)
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 644, 0);
    else
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 642, 4, 1001u, 0u, 0u, 0u);
    ctx->exitStatus = 1;
    ctx->internalFailure = 1;
    vqlcex(ctx, 0);
    return 1;
}
