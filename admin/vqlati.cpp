/*
** AUTOTRACE control: the record with its mode word, SET AUTOTRACE's rules
** for switching the plan and the statistics on and off, and the hooks that
** statement execution calls around every traced statement (before, after,
** the report).  The low five bits of the mode are the setting; the bits
** above them follow one statement from the before-hook to the end of its
** report.
*/
#include <cstring>

#include "admin/vqladm.h"
#include "admin/vqlat.h"
#include "exec/vqlses.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmem.h"
#include "report/vqlnpr.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

constexpr const char *kFlaggerNames[] = {"Off", "Entry", "Intermediate", "Full"};

// With a mask of several bits this is true as soon as one of them is set, which is how the callers
// ask for "either part" or "ON or TRACEONLY".
bool on(uint16_t mode, uint16_t bit)
{
    return (mode & bit) != 0;
}

bool idleInstance(const ClientContext *ctx)
{
    return ctx->session != nullptr && (ctx->session->state & (SESSION_IDLE_INSTANCE | SESSION_PRELIMINARY)) != 0;
}

/* The mode becomes OFF; the parts keep what they hold. */
void setOff(AutotraceRecord *record)
{
    // Bits above the five of the setting survive, so a mode of 0x41A becomes 0x401.
    record->mode = static_cast<uint16_t>((record->mode & ~(AUTOTRACE_SETTING)) | AUTOTRACE_OFF);
}

ZDXError *userError(const ClientContext *ctx)
{
    return static_cast<ZDXError *>(ctx->handles->error);
}

} // namespace

// Any old record is released first, along with both its parts, so the caller must replace its
// pointer even when the result is null.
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
    vqlatsfre(ctx, record->statistics);
    vqlatxfre(ctx, record->explain);
    vqlfre(ctx, record);
}

int vqlatitraced(const ClientContext *ctx)
{
    return ctx->autotrace != nullptr && (ctx->autotrace->mode & (AUTOTRACE_ON | AUTOTRACE_TRACEONLY)) != 0;
}

// While vqlatirpt has the REPORTING bit set this answers 0. Without that exception TRACEONLY would
// hide the rows of the plan queries as well.
int vqlatisuppress(const ClientContext *ctx)
{
    return ctx->autotrace != nullptr && (ctx->autotrace->mode & AUTOTRACE_TRACEONLY) != 0 &&
           (ctx->autotrace->mode & AUTOTRACE_REPORTING) == 0;
}

// Works in a fixed order: refuse what cannot be done, complete the requested bits, stop the parts
// that are no longer wanted, start the wanted ones, and store the mode last. The mode thus records
// the parts that really started, not the ones asked for.
int vqlatiset(ClientContext *ctx, AutotraceRecord *record, uint16_t bits)
{
    if (bits == 0) {
        vqlieri(ctx, 1050, 1, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 277, 1, "AUTOTRACE");
        return 0;
    }
    if (record == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 382, 1, "AUTOTRACE");
        return 0;
    }
    if (vqlsesconnected(ctx->session)) {
        if (idleInstance(ctx))
            return 0;
        /* Under FLAGGER no part can be switched on; switching them off is
        ** always allowed, and is carried out in full below. */
        if (ctx->set.flagger != 0 && !on(bits, AUTOTRACE_OFF)) {
            uint32_t level = ctx->set.flagger < 4 ? ctx->set.flagger : 0;
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 575, 1, kFlaggerNames[level]);
            setOff(record);
            return 0;
        }
    }
    // OFF overrides any part named with it, so 0x9 becomes 0x1. ON or TRACEONLY without a part
    // means both parts, so 0x2 becomes 0x1A, while 0xA stays as it is and brings the plan alone.
    if (on(bits, AUTOTRACE_OFF))
        bits = static_cast<uint16_t>(bits & ~(AUTOTRACE_EXPLAIN | AUTOTRACE_STATISTICS));
    else if (on(bits, AUTOTRACE_ON | AUTOTRACE_TRACEONLY) && !on(bits, AUTOTRACE_EXPLAIN | AUTOTRACE_STATISTICS))
        bits = static_cast<uint16_t>(bits | AUTOTRACE_EXPLAIN | AUTOTRACE_STATISTICS);

    if (on(record->mode, AUTOTRACE_EXPLAIN) && !on(bits, AUTOTRACE_EXPLAIN))
        vqlatxoff(ctx, record->explain);
    if (on(record->mode, AUTOTRACE_STATISTICS) && !on(bits, AUTOTRACE_STATISTICS) && record->statistics != nullptr)
        vqlatsoff(ctx, record->statistics);

    // A part that fails to start is dropped and the other is still tried. If EXPLAIN fails for
    // 0x1A, the mode ends as 0x12 and the statistics run, yet the result is 0. When no part is
    // left the mode becomes OFF.
    int result = 1;
    if (on(bits, AUTOTRACE_EXPLAIN) && !vqlatxenb(ctx, record)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 611, 1, "EXPLAIN");
        result = 0;
        bits = static_cast<uint16_t>(bits & ~AUTOTRACE_EXPLAIN);
    }
    if (on(bits, AUTOTRACE_STATISTICS) && !vqlatsenb(ctx, record)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 611, 1, "STATISTICS");
        result = 0;
        bits = static_cast<uint16_t>(bits & ~AUTOTRACE_STATISTICS);
    }
    if (on(bits, AUTOTRACE_EXPLAIN | AUTOTRACE_STATISTICS))
        record->mode = static_cast<uint16_t>((record->mode & ~AUTOTRACE_SETTING) | (bits & AUTOTRACE_SETTING));
    else
        setOff(record);
    return result;
}

// Must run before the traced statement. It clears the progress bits of the statement before, then
// sets one bit for each part that got ready. A part that fails does not keep the other from
// running.
void vqlatibef(ClientContext *ctx, AutotraceRecord *record)
{
    if (!on(record->mode, AUTOTRACE_EXPLAIN | AUTOTRACE_STATISTICS)) {
        vqlieri(ctx, 1051, 1, 2, 24u, uint32_t{record->mode});
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 612, 1, "AUTOTRACE");
        return;
    }
    record->mode = static_cast<uint16_t>(record->mode & ~AUTOTRACE_PROGRESS);
    bool failed = false;
    if (on(record->mode, AUTOTRACE_EXPLAIN)) {
        if (vqlatxbef(ctx, record->explain))
            record->mode |= AUTOTRACE_EXPLAIN_BEFORE;
        else
            failed = true;
    }
    if (on(record->mode, AUTOTRACE_STATISTICS)) {
        if (vqlatsbef(ctx, record->statistics))
            record->mode |= AUTOTRACE_STATS_BEFORE;
        else
            failed = true;
    }
    if (failed)
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 612, 1, "AUTOTRACE");
}

// A part does its after-work only if its before-hook succeeded, since the statistics would
// otherwise be compared with a snapshot that was not taken. One message covers whatever is
// missing, even when both parts failed.
void vqlatiaft(ClientContext *ctx, AutotraceRecord *record, uint64_t rows, const char *text, int32_t length)
{
    if (!on(record->mode, AUTOTRACE_EXPLAIN | AUTOTRACE_STATISTICS)) {
        vqlieri(ctx, 1052, 1, 2, 24u, uint32_t{record->mode});
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 612, 1, "AUTOTRACE");
        return;
    }
    /* The statistics are read before EXPLAIN PLAN runs, so that neither it
    ** nor the plan queries count in them. */
    if (on(record->mode, AUTOTRACE_STATISTICS) && on(record->mode, AUTOTRACE_STATS_BEFORE) &&
        vqlatsaft(ctx, record->statistics, rows))
        record->mode |= AUTOTRACE_STATS_AFTER;
    if (on(record->mode, AUTOTRACE_EXPLAIN) && on(record->mode, AUTOTRACE_EXPLAIN_BEFORE) &&
        vqlatxaft(ctx, record->explain, text, length))
        record->mode |= AUTOTRACE_EXPLAIN_AFTER;
    bool explainMissing = on(record->mode, AUTOTRACE_EXPLAIN) && !on(record->mode, AUTOTRACE_EXPLAIN_AFTER);
    bool statsMissing = on(record->mode, AUTOTRACE_STATISTICS) && !on(record->mode, AUTOTRACE_STATS_AFTER);
    if (explainMissing || statsMissing)
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 612, 1, "AUTOTRACE");
}

// Ends the cycle of one statement. A mode of 0x7DA (setting 0x1A, all four progress bits, TRACED)
// becomes 0x3FA while the report prints and 0x1A afterwards, so a second call without new hooks
// finds neither part ready.
int vqlatirpt(ClientContext *ctx, AutotraceRecord *record)
{
    if (!on(record->mode, AUTOTRACE_EXPLAIN | AUTOTRACE_STATISTICS)) {
        vqlieri(ctx, 1053, 1, 2, 24u, uint32_t{record->mode});
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 612, 1, "AUTOTRACE");
        return 0;
    }
    record->mode = static_cast<uint16_t>((record->mode | AUTOTRACE_REPORTING) & ~AUTOTRACE_TRACED);
    int result = 1;
    if (on(record->mode, AUTOTRACE_EXPLAIN)) {
        // A part is printed only when both of its hooks succeeded. If not, its own message takes
        // the place of the report and the other part still gets its turn.
        bool ready = on(record->mode, AUTOTRACE_EXPLAIN_BEFORE) && on(record->mode, AUTOTRACE_EXPLAIN_AFTER);
        if (!ready || !vqlatxrpt(ctx, record->explain)) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 612, 1, "AUTOTRACE EXPLAIN");
            result = 0;
        }
    }
    if (on(record->mode, AUTOTRACE_STATISTICS)) {
        bool ready = on(record->mode, AUTOTRACE_STATS_BEFORE) && on(record->mode, AUTOTRACE_STATS_AFTER);
        if (!ready || !vqlatsrpt(ctx, record->statistics)) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 612, 1, "AUTOTRACE STATISTICS");
            result = 0;
        }
    }
    record->mode = static_cast<uint16_t>(record->mode & ~(AUTOTRACE_REPORTING | AUTOTRACE_PROGRESS));
    return result;
}

void vqlaticonoff(ClientContext *ctx, int setOffToo)
{
    AutotraceRecord *record = ctx->autotrace;
    if (record == nullptr)
        return;
    if (setOffToo) {
        record->mode |= AUTOTRACE_OFF;
    } else if (!on(record->mode, AUTOTRACE_STATISTICS)) {
        // When OFF is not asked for, there is nothing to stop unless the statistics part is
        // switched on.
        return;
    }
    vqlatxoff(ctx, record->explain);
    if (record->statistics != nullptr && vqlatsopen(record->statistics)) {
        vqlatsoff(ctx, record->statistics);
        vqlatsdta(ctx, record->statistics);
    }
}

// Prepares, defines and executes on the user's own service context, so a query about "my session"
// describes the user's session and not the one used for statistics. The single row is fetched by
// the execute itself, through its iteration count of 1.
uint16_t vqlatignm(ClientContext *ctx, const char *query, void *buffer, uint32_t size)
{
    if (ctx->handles == nullptr || query == nullptr)
        return 0;
    ZDXStmt *statement = nullptr;
    CallRequest r{};
    r.opcode = ZOP_STMT_PREPARE2;
    r.args.stmtPrepare2 = {static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext), &statement, userError(ctx), query,
                           static_cast<uint32_t>(std::strlen(query)), nullptr, 0, ZDX_NTV_SYNTAX, 0x20};
    if (vqlzdx(ctx, &r) != ZDX_SUCCESS)
        return 0;
    uint16_t result = 0;
    uint32_t length = 0;
    int16_t indicator = 0;
    ZDXDefine *define = nullptr;
    r = {};
    r.opcode = ZOP_DEFINE_BY_POS2;
    r.args.defineByPos2 = {statement, &define, userError(ctx), 1, buffer, size, ZDX_EXT_NUMBER, &indicator, &length,
                           nullptr, 0};
    if (vqlzdx(ctx, &r) == ZDX_SUCCESS) {
        r = {};
        r.opcode = ZOP_STMT_EXECUTE;
        r.args.stmtExecute = {static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext), statement, userError(ctx), 1, 0,
                              nullptr, nullptr, 0};
        // A query without rows does not return plain success, and a NULL value sets the indicator;
        // both leave the result at 0. The length is checked against the buffer and against the
        // 16-bit return type before it is narrowed.
        if (vqlzdx(ctx, &r) == ZDX_SUCCESS && indicator == 0 && length <= size && length <= 0xFFFF)
            result = static_cast<uint16_t>(length);
    }
    // The release runs whether or not the define and the execute worked, because the statement has
    // existed since the prepare. Its own status does not change the result.
    r = {};
    r.opcode = ZOP_STMT_RELEASE;
    r.args.stmtRelease = {statement, userError(ctx), nullptr, 0, 0};
    vqlzdx(ctx, &r);
    return result;
}

/* ---- Shared by the two reports -------------------------------------------- */

uint32_t vqlatwidth(const ClientContext *ctx)
{
    // The cap also protects vqlathead, whose 64-byte line must hold the underline and its
    // terminator. LINESIZE 40 gives 40, LINESIZE 200 gives 58.
    return ctx->set.lineSize < 58 ? ctx->set.lineSize : 58;
}

uint32_t vqlatmode(const ClientContext *ctx)
{
    return ctx->set.truncate != 0 ? NPR_TRUNCATED : NPR_WRAPPED;
}

void vqlatblank(ClientContext *ctx, const char *text, uint32_t printedLength)
{
    // The remembered line length is changed only under TRIMSPOOL; otherwise it keeps its former
    // value.
    if (ctx->set.trimSpool)
        ctx->printedLength = printedLength;
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s", text);
}

void vqlathead(ClientContext *ctx, uint32_t message)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_REPORT, message, 0);
    char line[64];
    uint32_t width = vqlatwidth(ctx);
    // Without a SET UNDERLINE character the heading is still underlined, with dashes.
    std::memset(line, ctx->set.underline != '\0' ? ctx->set.underline : '-', width);
    line[width] = '\0';
    vqlnprp(ctx, static_cast<uint16_t>(width), line, vqlatmode(ctx));
}
