/*
** The SET handlers of the administration options: AUTOTRACE, which reads
** its mode words and hands the bits to AUTOTRACE's control; ERRORLOGGING,
** whose ON or OFF the row has stored before the error log reads the rest;
** and XQUERY, whose options the XQUERY settings read.  Each reads the rest
** of the line itself.
*/
#include "admin/vqladm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlstr.h"
#include "state/vqlset.h"
#include "vqlctx.h"

namespace {

struct ModeWord {
    const char *keyword;
    uint32_t minimum;
    uint16_t bit;
};

constexpr ModeWord kModeWords[] = {{"off", 0, AUTOTRACE_OFF},
                                   {"on", 0, AUTOTRACE_ON},
                                   {"traceonly", 5, AUTOTRACE_TRACEONLY},
                                   {"explain", 3, AUTOTRACE_EXPLAIN},
                                   {"statistics", 4, AUTOTRACE_STATISTICS},
                                   {nullptr, 0, 0}};

} // namespace

int vqlsohautotrace(ClientContext *ctx, const char **position)
{
    uint32_t consumed = 0;
    int match = vqlkwd(ctx, *position, kModeWords, &consumed);
    uint16_t bits = match > 0 ? kModeWords[match - 1].bit : 0;
    if ((bits & (AUTOTRACE_OFF | AUTOTRACE_ON | AUTOTRACE_TRACEONLY)) == 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 609, 0);
        return 0;
    }
    const char *p = *position + consumed;
    for (;;) {
        match = vqlkwd(ctx, p, kModeWords, &consumed);
        uint16_t bit = match > 0 ? kModeWords[match - 1].bit : 0;
        if (bit != AUTOTRACE_EXPLAIN && bit != AUTOTRACE_STATISTICS)
            break;
        bits = static_cast<uint16_t>(bits | bit);
        p += consumed;
    }
    *position = p;
    return vqlatiset(ctx, ctx->autotrace, bits) ? SET_CONTINUE : 0;
}

int vqlsoherrorlogging(ClientContext *ctx, uint32_t previous, const char **position)
{
    return vqlelgset(ctx, position, previous) ? SET_CONTINUE : 0;
}

int vqlsohxquery(ClientContext *ctx, const SetOptionDescriptor *row, const char **position)
{
    const char *rest = vqlwsk(ctx, *position);
    if (*rest == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 281, 1, vqlsetname(row).text);
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 5003, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 5004, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 5005, 0);
        return 0;
    }
    int ok = 0;
    *position = vqlxqyset(ctx, rest, &ok);
    return ok ? SET_CONTINUE : 0;
}
