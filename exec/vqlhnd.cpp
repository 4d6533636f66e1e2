/*
** Release of the call-interface handles.  The environment goes last and
** takes with it whatever still hangs under it (the session handles,
** statements, descriptors), so only the handles a later owner might
** reuse are freed one by one first.
*/
#include "vqlctx.h"
#include "exec/vqlexec.h"
#include "vqlzdx.h"

int32_t vqlcnthdf(ClientContext *ctx, void **slot, uint32_t type)
{
    CallRequest r{};
    r.opcode = ZOP_HANDLE_FREE;
    r.args.handleFree = {*slot, type};
    const int32_t status = vqlzdx(ctx, &r);
    *slot = nullptr;
    return status;
}

void vqlhndfree(ClientContext *ctx)
{
    HandleSet *h = ctx->handles;
    if (h == nullptr)
        return;
    struct Step {
        void *HandleSet::*slot;
        uint32_t type;
    };
    static constexpr Step kOrder[] = {
        {&HandleSet::error, ZDX_HTYPE_ERROR},           {&HandleSet::error2, ZDX_HTYPE_ERROR},
        {&HandleSet::server, ZDX_HTYPE_SERVER},         {&HandleSet::server2, ZDX_HTYPE_SERVER},
        {&HandleSet::serviceContext, ZDX_HTYPE_SVCCTX}, {&HandleSet::serviceContext2, ZDX_HTYPE_SVCCTX},
        {&HandleSet::environment, ZDX_HTYPE_ENV},
    };
    for (const Step &step : kOrder)
        if (h->*step.slot != nullptr)
            vqlcnthdf(ctx, &(h->*step.slot), step.type);
    /* Freed with their environment. */
    h->session = nullptr;
    h->session2 = nullptr;
}
