/*
** The AUTOTRACE record of an instance: made OFF with empty plan and
** statistics parts.  The parts themselves come with AUTOTRACE.
*/
#include <cstring>

#include "admin/vqladm.h"
#include "vqlctx.h"

AutotraceRecord *vqlatiint(ClientContext *ctx, AutotraceRecord *old)
{
    vqlatifre(ctx, old);
    auto *record = vqlalorec<AutotraceRecord>(ctx);
    if (record == nullptr)
        return nullptr;
    record->mode = AUTOTRACE_OFF;
    return record;
}

void vqlatifre(ClientContext *ctx, AutotraceRecord *record)
{
    if (record == nullptr)
        return;
    /* The plan and statistics parts are never made before AUTOTRACE exists;
    ** their own release comes with them. */
    vqlfre(ctx, record);
}
