/*
** The AUTOTRACE record of an instance: made OFF with empty plan and
** statistics parts.  The parts themselves come with AUTOTRACE.
*/
#include <cstring>

#include "vqladm.h"
#include "vqlctx.h"

AutotraceRecord *vqlatiint(ClientContext *ctx, AutotraceRecord *old)
{
    vqlatifre(ctx, old);
    auto *record = static_cast<AutotraceRecord *>(vqlaloe(ctx, sizeof(AutotraceRecord)));
    if (record == nullptr)
        return nullptr;
    std::memset(record, 0, sizeof *record);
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
