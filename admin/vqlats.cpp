/*
** The statistics part of AUTOTRACE: ten statistics of the user's session,
** read before and after a traced statement through a second session of
** the same user on the same server (the HandleSet's second server, service
** context, error and session handles), so that the measuring queries never
** count in what they measure.  Each snapshot pings that session first and
** repairs it when it was lost: a new session when the server said it had
** none (ZDL-01012), new handles and a new attach for any other loss.
*/
#include <cstdio>
#include <cstring>

#include "admin/vqladm.h"
#include "admin/vqlat.h"
#include "exec/vqlses.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlpoe.h"
#include "foundation/vqlstr.h"
#include "platform/number/number.h"
#include "report/vqlnpr.h"
#include "report/vqlrpt.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

// Sizes the arrays and the fetch, and equals the number of names listed in kNamesQuery. A name
// added there needs this raised too, or the fetch stops short of the last row.
constexpr uint32_t kStatistics = 10;
constexpr uint32_t kNumberBytes = 22;
constexpr uint32_t kStatNumberSize = 6;
constexpr uint32_t kStatNameSize = 40;

} // namespace

// The server fills both arrays directly, one fixed-size row per statistic. Index i means the same
// statistic here, in the query's number list and in the two snapshots.
struct StatNamesRecord {
    char numbers[kStatistics][kStatNumberSize];
    char names[kStatistics][kStatNameSize];
    uint32_t count;
};

// The values stay in the server's NUMBER form, each with its byte length, and are turned into
// decimal numbers only when the report is printed.
struct StatSnapshot {
    uint8_t values[kStatistics][kNumberBytes];
    uint32_t lengths[kStatistics];
};

// `attached` and `sessionOpen` are separate because a server connection can outlive its session,
// and the repair in connect() depends on the difference. `sid` identifies the user's session, the
// one being measured, not the session that does the reading. The record owns the names and the
// query, which are built once and kept when AUTOTRACE is switched off.
struct AutotraceStatsRecord {
    uint8_t sessionOpen;
    uint8_t attached;
    uint8_t sid[kNumberBytes];
    uint32_t sidLength;
    char *sesstatQuery;
    uint32_t sesstatQueryLength;
    StatNamesRecord *names;
    StatSnapshot before;
    StatSnapshot after;
    uint64_t rowsProcessed;
};

namespace {

constexpr char kSidQuery[] = "SELECT DISTINCT SID FROM V$MYSTAT";
// The order by statistic number is essential: kValuesQuery returns bare values in that same order,
// and the position is all that ties a value to its name.
constexpr char kNamesQuery[] =
    "SELECT STATISTIC# S, NAME FROM SYS.V_$STATNAME WHERE NAME IN ('recursive calls','db block gets',"
    "'consistent gets','physical reads','redo size','bytes sent via Wireline to client',"
    "'bytes received via Wireline from client','Wireline roundtrips to/from client','sorts (memory)',"
    "'sorts (disk)') ORDER BY S";
constexpr char kValuesQuery[] =
    "SELECT PT.VALUE FROM SYS.V_$SESSTAT PT WHERE PT.SID=:1 AND PT.STATISTIC# IN (%s) ORDER BY PT.STATISTIC#";
/* The server error of a session that is gone while its server stays. */
constexpr int32_t kNotLoggedOn = 1012;
// This error number comes with a login that did succeed, so beginSession counts it as success.
constexpr int32_t kPasswordWillExpire = 28002;
constexpr int32_t kNoServiceContext = 99999;
// A value cut to fit its column is accepted by executeAndFetch; loadNames puts a terminator at the
// end of each text for that reason.
constexpr int32_t kValueTruncated = 1406;

HandleSet *handles(const ClientContext *ctx)
{
    return ctx->handles;
}

ZDXError *statsError(const ClientContext *ctx)
{
    return static_cast<ZDXError *>(ctx->handles->error2);
}

ZDXSvcCtx *statsService(const ClientContext *ctx)
{
    return static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext2);
}

/* A copy of an ASCII query in the client character set (vqlst1uuc). */
char *clientText(ClientContext *ctx, const char *query)
{
    return vqlst1uuc(ctx, query, static_cast<uint32_t>(std::strlen(query)));
}

void reportStatus(ClientContext *ctx, int32_t status)
{
    vqlpoezdxerr(ctx, nullptr, statsError(ctx), ZDX_HTYPE_ERROR, status);
}

/* A server error while reading the statistics: QU2-0621 and WHENEVER. */
void readFailed(ClientContext *ctx, int32_t status)
{
    int32_t code = vqlpoegen(ctx, statsError(ctx), ZDX_HTYPE_ERROR, status, 1);
    if (code == 0)
        return;
    vqlerrp(ctx, FACILITY_QU2, MSG_REPORT, 621, 1, static_cast<int>(code));
    if (ctx->whenever.sqlerror[0] != '\0') {
        ctx->sqlcode = code;
        vqlwhnbuf(ctx, ctx->whenever.sqlerror, 1);
    }
}

void release(ClientContext *ctx, ZDXStmt *statement)
{
    if (statement == nullptr)
        return;
    CallRequest r{};
    r.opcode = ZOP_STMT_RELEASE;
    r.args.stmtRelease = {statement, statsError(ctx), nullptr, 0, 0};
    vqlzdx(ctx, &r);
}

int32_t prepare(ClientContext *ctx, const char *text, ZDXStmt **statement)
{
    CallRequest r{};
    r.opcode = ZOP_STMT_PREPARE2;
    r.args.stmtPrepare2 = {statsService(ctx), statement, statsError(ctx), text,
                           static_cast<uint32_t>(std::strlen(text)), nullptr, 0, ZDX_NTV_SYNTAX, 0x20};
    return vqlzdx(ctx, &r);
}

// `values` is the start of an array with a stride of `size` bytes, so one define serves all the
// rows of a fetch. `lengths`, when given, receives one entry per row and needs as many entries as
// rows are fetched.
int32_t defineArray(ClientContext *ctx, ZDXStmt *statement, uint32_t position, void *values, uint32_t size,
                    uint16_t type, uint32_t *lengths)
{
    ZDXDefine *define = nullptr;
    CallRequest r{};
    r.opcode = ZOP_DEFINE_BY_POS2;
    r.args.defineByPos2 = {statement, &define, statsError(ctx), position, values, size, type, nullptr, lengths,
                           nullptr, 0};
    return vqlzdx(ctx, &r);
}

/* Executes without fetching, then fetches up to ten rows in one call; the
** rows the server returned, or -1 after a failure (status in *status). */
int64_t executeAndFetch(ClientContext *ctx, ZDXStmt *statement, int32_t *status)
{
    CallRequest r{};
    r.opcode = ZOP_STMT_EXECUTE;
    r.args.stmtExecute = {statsService(ctx), statement, statsError(ctx), 0, 0, nullptr, nullptr, 0};
    *status = vqlzdx(ctx, &r);
    if (*status != ZDX_SUCCESS)
        return -1;
    r = {};
    r.opcode = ZOP_STMT_FETCH2;
    r.args.stmtFetch2 = {statement, statsError(ctx), kStatistics, 2, 0, 0};
    *status = vqlzdx(ctx, &r);
    // Fewer than ten rows is a normal end. If the server knows nine of the statistics, the fetch
    // reports no more data and the row count read below gives 9.
    if (*status == ZDX_NO_DATA) {
        *status = ZDX_SUCCESS;
    } else if (*status == ZDX_ERROR && vqlpoegen(ctx, statsError(ctx), ZDX_HTYPE_ERROR, *status, 1) == kValueTruncated) {
        *status = ZDX_SUCCESS;
    } else if (*status != ZDX_SUCCESS && *status != ZDX_SUCCESS_WITH_INFO) {
        return -1;
    }
    // The number of rows is taken from the statement handle, since the fetch status does not tell
    // how many arrived. If reading it fails, the whole operation counts as failed.
    uint64_t rows = 0;
    r = {};
    r.opcode = ZOP_ATTR_GET;
    r.args.attrGet = {statement, ZDX_HTYPE_STMT, &rows, nullptr, ZDX_ATTR_UB8_ROW_COUNT, statsError(ctx)};
    *status = vqlzdx(ctx, &r);
    if (*status != ZDX_SUCCESS)
        return -1;
    return static_cast<int64_t>(rows);
}

/* Begins the statistics session with the user's credentials. */
int beginSession(ClientContext *ctx, AutotraceStatsRecord *record)
{
    HandleSet *h = handles(ctx);
    SessionRecord *s = ctx->session;
    CallRequest r{};
    r.opcode = ZOP_ATTR_SET;
    r.args.attrSet = {h->serviceContext2, ZDX_HTYPE_SVCCTX, h->session2, 0, ZDX_ATTR_SESSION, statsError(ctx)};
    int32_t status = vqlzdx(ctx, &r);
    if (status == ZDX_SUCCESS) {
        r.args.attrSet = {h->session2, ZDX_HTYPE_SESSION, s->userName, s->userNameLength, ZDX_ATTR_USERNAME,
                          statsError(ctx)};
        status = vqlzdx(ctx, &r);
    }
    if (status == ZDX_SUCCESS) {
        /* The password is in the clear only for this one call. */
        vqlsesdcp(ctx, s->password, s->passwordLength);
        r.args.attrSet = {h->session2, ZDX_HTYPE_SESSION, s->password, s->passwordLength, ZDX_ATTR_PASSWORD,
                          statsError(ctx)};
        status = vqlzdx(ctx, &r);
        // Comes before the status is looked at, so the stored password is scrambled again even
        // when setting the attribute failed.
        vqlsescrp(ctx, s->password, s->passwordLength);
    }
    if (status == ZDX_SUCCESS) {
        // The second login takes over just the privileged and preliminary bits of the user's own
        // login mode, so that it is made with the same kind of privilege.
        uint32_t mode = vqlsesbgnmode(nullptr, s->mode & (SESMODE_PRIVILEGED | SESMODE_PRELIM));
        r = {};
        r.opcode = ZOP_SESSION_BEGIN;
        r.args.sessionBegin = {statsService(ctx), statsError(ctx), static_cast<ZDXSession *>(h->session2),
                               s->credentialKind, mode};
        status = vqlzdx(ctx, &r);
        if (status != ZDX_SUCCESS &&
            vqlpoegen(ctx, statsError(ctx), ZDX_HTYPE_ERROR, status, 1) == kPasswordWillExpire)
            status = ZDX_SUCCESS;
    }
    if (status != ZDX_SUCCESS && status != ZDX_SUCCESS_WITH_INFO) {
        reportStatus(ctx, status);
        record->sessionOpen = 0;
        return 0;
    }
    record->sessionOpen = 1;
    return 1;
}

// Attaches the second server handle with the user's own connect identifier, then places it in the
// second service context. Both steps must succeed before beginSession can use that context.
int attach(ClientContext *ctx, AutotraceStatsRecord *record)
{
    HandleSet *h = handles(ctx);
    SessionRecord *s = ctx->session;
    CallRequest r{};
    r.opcode = ZOP_SERVER_ATTACH;
    r.server = static_cast<ZDXServer *>(h->server2);
    r.args.serverAttach = {statsError(ctx), s->connectIdentifier, static_cast<int32_t>(s->connectIdentifierLength), 0};
    int32_t status = vqlzdx(ctx, &r);
    if (status != ZDX_SUCCESS) {
        record->attached = 0;
        reportStatus(ctx, status);
        return 0;
    }
    r = {};
    r.opcode = ZOP_ATTR_SET;
    r.args.attrSet = {h->serviceContext2, ZDX_HTYPE_SVCCTX, h->server2, 0, ZDX_ATTR_SERVER, statsError(ctx)};
    if (vqlzdx(ctx, &r) != ZDX_SUCCESS) {
        record->attached = 0;
        return 0;
    }
    record->attached = 1;
    return 1;
}

/* Opens the statistics connection, or repairs it after a loss; 1 when a
** session is open on it. */
int connect(ClientContext *ctx, AutotraceStatsRecord *record)
{
    bool needAttach = true;
    if (record->sessionOpen || record->attached) {
        int32_t code = 0;
        if (vqlatsping(ctx, &code)) {
            if (record->sessionOpen)
                return 1;
            needAttach = false;
        } else if (code == kNotLoggedOn && record->attached) {
            needAttach = false;
        } else {
            vqlatsini(ctx, record);
            if (record->attached)
                vqlatsdta(ctx, record);
        }
        record->sessionOpen = 0;
    }
    if (needAttach && !attach(ctx, record))
        return 0;
    return beginSession(ctx, record);
}

/* The numbers and names of the statistics the server knows. */
int loadNames(ClientContext *ctx, AutotraceStatsRecord *record)
{
    auto *names = vqlalorec<StatNamesRecord>(ctx);
    if (names == nullptr)
        return 0;
    char *query = clientText(ctx, kNamesQuery);
    ZDXStmt *statement = nullptr;
    int32_t status = query != nullptr ? prepare(ctx, query, &statement) : ZDX_SUCCESS;
    // The -1 stands for "nothing was fetched" through all the steps, so that one cleanup path can
    // release the statement and the query before the outcome is judged.
    int64_t rows = -1;
    if (query != nullptr && status == ZDX_SUCCESS)
        status = defineArray(ctx, statement, 1, names->numbers, kStatNumberSize, ZDX_EXT_STRING, nullptr);
    if (query != nullptr && status == ZDX_SUCCESS)
        status = defineArray(ctx, statement, 2, names->names, kStatNameSize, ZDX_EXT_STRING, nullptr);
    if (query != nullptr && status == ZDX_SUCCESS)
        rows = executeAndFetch(ctx, statement, &status);
    release(ctx, statement);
    vqlfre(ctx, query);
    // At least one statistic must be found, and no more than the arrays hold. A server error is
    // reported through readFailed; a copy of the query that could not be made, or an empty result,
    // returns 0 without a message from here.
    if (rows < 1 || rows > kStatistics) {
        if (rows < 0 && query != nullptr)
            readFailed(ctx, status);
        vqlfre(ctx, names);
        return 0;
    }
    names->count = static_cast<uint32_t>(rows);
    for (uint32_t i = 0; i < names->count; ++i) {
        names->numbers[i][kStatNumberSize - 1] = '\0';
        names->names[i][kStatNameSize - 1] = '\0';
    }
    record->names = names;
    return 1;
}

/* The values query with the statistic numbers of the names record. */
int buildValuesQuery(ClientContext *ctx, AutotraceStatsRecord *record)
{
    char list[kStatistics * kStatNumberSize + kStatistics] = {};
    size_t at = 0;
    for (uint32_t i = 0; i < record->names->count; ++i) {
        size_t n = strnlen(record->names->numbers[i], kStatNumberSize);
        if (i > 0)
            list[at++] = ',';
        std::memcpy(list + at, record->names->numbers[i], n);
        at += n;
    }
    list[at] = '\0';
    // The first snprintf only measures. The second writes into a buffer of exactly that length and
    // one byte for the terminator.
    int size = std::snprintf(nullptr, 0, kValuesQuery, list);
    if (size <= 0)
        return 0;
    auto *formatted = static_cast<char *>(vqlalo(ctx, static_cast<uint64_t>(size) + 1));
    if (formatted == nullptr)
        return 0;
    std::snprintf(formatted, static_cast<size_t>(size) + 1, kValuesQuery, list);
    char *query = clientText(ctx, formatted);
    vqlfre(ctx, formatted);
    if (query == nullptr)
        return 0;
    record->sesstatQuery = query;
    record->sesstatQueryLength = static_cast<uint32_t>(size) + 1;
    return 1;
}

/* One snapshot of the values, in the names record's order. */
int snapshot(ClientContext *ctx, AutotraceStatsRecord *record, StatSnapshot *into)
{
    int32_t code = 0;
    if ((!record->sessionOpen || !vqlatsping(ctx, &code)) && !connect(ctx, record)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 619, 0);
        return 0;
    }
    ZDXStmt *statement = nullptr;
    int32_t status = prepare(ctx, record->sesstatQuery, &statement);
    if (status == ZDX_SUCCESS) {
        ZDXBind *bind = nullptr;
        CallRequest r{};
        r.opcode = ZOP_BIND_BY_POS2;
        r.args.bindByPos2 = {statement, &bind, statsError(ctx), 1, record->sid, record->sidLength, ZDX_EXT_NUMBER,
                             nullptr, nullptr, nullptr, 0, nullptr, 0};
        status = vqlzdx(ctx, &r);
    }
    if (status == ZDX_SUCCESS)
        status = defineArray(ctx, statement, 1, into->values, kNumberBytes, ZDX_EXT_NUMBER, into->lengths);
    int64_t rows = -1;
    if (status == ZDX_SUCCESS)
        rows = executeAndFetch(ctx, statement, &status);
    release(ctx, statement);
    if (rows < 0) {
        readFailed(ctx, status);
        return 0;
    }
    // A different number of rows makes the snapshot useless: with one value missing, those after
    // it would move up and be printed under the wrong names.
    return static_cast<uint32_t>(rows) == record->names->count ? 1 : 0;
}

// Clears the pointer in the control record as well as freeing the part, so a later enable starts
// from an empty record and the control finds no statistics to stop.
void dropRecord(ClientContext *ctx, AutotraceRecord *autotrace)
{
    vqlatsfre(ctx, autotrace->statistics);
    autotrace->statistics = nullptr;
}

} // namespace

int vqlatsopen(const AutotraceStatsRecord *record)
{
    return record != nullptr && record->sessionOpen;
}

// Builds the part step by step and skips what an earlier call left in place, so switching on again
// after OFF mainly reopens the session. Before a connection exists it makes just the empty record
// and returns 1; SID, session, names and query wait for a call made while connected. A failure
// while connected drops the whole record.
int vqlatsenb(ClientContext *ctx, AutotraceRecord *autotrace)
{
    if (autotrace == nullptr) {
        vqlieri(ctx, 1070, 1, 0);
        return 0;
    }
    if (autotrace->statistics == nullptr &&
        (autotrace->statistics = vqlalorec<AutotraceStatsRecord>(ctx)) == nullptr)
        return 0;
    if (!vqlsesconnected(ctx->session))
        return 1;
    AutotraceStatsRecord *record = autotrace->statistics;
    // A zero first byte marks a SID that has not been read yet. It is read through the user's
    // session, as the statistics session would report its own.
    if (record->sid[0] == 0) {
        char *query = clientText(ctx, kSidQuery);
        uint16_t length = query != nullptr ? vqlatignm(ctx, query, record->sid, sizeof record->sid) : 0;
        vqlfre(ctx, query);
        if (length == 0) {
            std::memset(record->sid, 0, sizeof record->sid);
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 618, 0);
            dropRecord(ctx, autotrace);
            return 0;
        }
        record->sidLength = length;
    }
    if (!record->sessionOpen && !connect(ctx, record)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 619, 0);
        dropRecord(ctx, autotrace);
        return 0;
    }
    // The session must be open by now, since the names are read through it, and the values query
    // is built from the numbers that come with them.
    if ((record->names == nullptr && !loadNames(ctx, record)) ||
        (record->sesstatQuery == nullptr && !buildValuesQuery(ctx, record))) {
        dropRecord(ctx, autotrace);
        return 0;
    }
    return 1;
}

// Ends the session but keeps the SID, the names and the query for the next enable. A record that
// has no open session needs no work and brings no message.
void vqlatsoff(ClientContext *ctx, AutotraceStatsRecord *record)
{
    if (record == nullptr) {
        vqlieri(ctx, 1071, 1, 0);
        return;
    }
    if (record->sessionOpen && record->attached && !vqlatsdis(ctx, record))
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 620, 0);
}

int vqlatsbef(ClientContext *ctx, AutotraceStatsRecord *record)
{
    if (record == nullptr) {
        vqlieri(ctx, 1072, 1, 0);
        return 0;
    }
    // FLAGGER may have been switched on after AUTOTRACE was, so it is checked again for each
    // statement and not just when the setting is made.
    if (ctx->set.flagger != 0) {
        static constexpr const char *kLevels[] = {"Off", "Entry", "Intermediate", "Full"};
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 575, 1, kLevels[ctx->set.flagger < 4 ? ctx->set.flagger : 0]);
        return 0;
    }
    record->before = StatSnapshot{};
    return snapshot(ctx, record, &record->before);
}

int vqlatsaft(ClientContext *ctx, AutotraceStatsRecord *record, uint64_t rows)
{
    if (record == nullptr) {
        vqlieri(ctx, 1073, 1, 0);
        return 0;
    }
    // The old values are cleared first, so a snapshot that fails cannot leave those of an earlier
    // statement behind.
    record->after = StatSnapshot{};
    if (!snapshot(ctx, record, &record->after))
        return 0;
    record->rowsProcessed = rows;
    return 1;
}

// Prints the difference of the two snapshots for each statistic, then the row count. There are
// three forms: plain lines, the same lines inside a PRE block, and an HTML table with a row per
// statistic. `table` is true only for the last, and the opening and closing tags must follow the
// same choice.
int vqlatsrpt(ClientContext *ctx, AutotraceStatsRecord *record)
{
    if (record == nullptr || record->names == nullptr) {
        vqlieri(ctx, 1074, 1, 0);
        return 0;
    }
    HtmlMarkupState *m = ctx->markup;
    const bool html = vqlhtmout(ctx) != 0;
    const bool table = html && !m->preformatOn;
    const uint32_t mode = vqlatmode(ctx);
    vqlatblank(ctx, "\n", 3);
    if (!html) {
        vqlathead(ctx, 616);
    } else {
        vqlhtm(ctx, HTML_TAG_P);
        vqlathead(ctx, 616);
        vqlhtm(ctx, HTML_TAG_BR);
        if (m->preformatOn) {
            vqlhtm(ctx, HTML_TAG_PRE);
        } else if (!m->tableOpen) {
            m->titleTable = 1;
            vqlhtm(ctx, HTML_TAG_TABLE);
        }
    }
    for (uint32_t i = 0; i < record->names->count; ++i) {
        znum::Number before, after, difference;
        char value[kNumberBytes] = {};
        // Each step runs only if the last one succeeded, and the subtraction is done on decimal
        // numbers, not on machine integers. For 1250 after and 1200 before the line shows 50.
        znum::Status st = znum::numFromImage(record->after.values[i], record->after.lengths[i], after);
        if (st == znum::Status::ok)
            st = znum::numFromImage(record->before.values[i], record->before.lengths[i], before);
        if (st == znum::Status::ok)
            st = znum::numSubtract(after, before, difference);
        if (st == znum::Status::ok)
            st = znum::numToTextSized(difference, value, sizeof value);
        // A value that cannot be converted costs its own line alone; the remaining statistics are
        // still printed.
        if (st != znum::Status::ok) {
            vqlieri(ctx, 1075, 1, 3, static_cast<uint32_t>(st), i, uint32_t{difference.len});
            continue;
        }
        const char *shown = value;
        // Leading blanks are dropped so that the width of 11 below decides the alignment: "50" is
        // printed after nine blanks.
        while (*shown == ' ')
            ++shown;
        char line[kNumberBytes + kStatNameSize + 16];
        if (!table) {
            int n = std::snprintf(line, sizeof line, "%*s  %s", 11, shown, record->names->names[i]);
            vqlnprp(ctx, static_cast<uint16_t>(n), line, mode);
            continue;
        }
        if (!m->rowOpen)
            vqlhtm(ctx, HTML_TAG_TR);
        if (!m->cellOpen)
            vqlhtm(ctx, HTML_TAG_TD);
        std::snprintf(line, sizeof line, "%*s", 11, shown);
        vqlhtmwrite(ctx, line, 0);
        if (m->cellOpen)
            vqlhtmend(ctx, HTML_TAG_TD);
        vqlhtm(ctx, HTML_TAG_TD);
        vqlhtmwrite(ctx, record->names->names[i], 0);
        if (m->cellOpen)
            vqlhtmend(ctx, HTML_TAG_TD);
        if (m->rowOpen)
            vqlhtmend(ctx, HTML_TAG_TR);
    }
    if (table) {
        if (m->tableOpen)
            vqlhtmend(ctx, HTML_TAG_TABLE);
        vqlhtm(ctx, HTML_TAG_P);
        m->titleTable = 0;
    } else if (m->preOpen && !ctx->csvMarkup) {
        vqlhtmend(ctx, HTML_TAG_PRE);
    }
    char line[64];
    // The count is the one handed to the after-hook, not a server statistic. It uses the same 11
    // columns as the lines above, so the figures line up in the plain report.
    int n = std::snprintf(line, sizeof line, "%11llu  rows processed", static_cast<unsigned long long>(record->rowsProcessed));
    vqlnprp(ctx, static_cast<uint16_t>(n), line, mode);
    if (html)
        vqlhtm(ctx, HTML_TAG_P);
    vqlatblank(ctx, "\n", 3);
    return 1;
}

// The flag is cleared before the server call, so a failing end is not tried again. The server is
// detached in either case, and the result tells only whether ending the session worked.
int vqlatsdis(ClientContext *ctx, AutotraceStatsRecord *record)
{
    if (record == nullptr || !record->sessionOpen)
        return 1;
    record->sessionOpen = 0;
    int result = 1;
    CallRequest r{};
    r.opcode = ZOP_SESSION_END;
    r.args.sessionEnd = {statsService(ctx), statsError(ctx), static_cast<ZDXSession *>(handles(ctx)->session2), 0};
    int32_t status = vqlzdx(ctx, &r);
    if (status != ZDX_SUCCESS) {
        reportStatus(ctx, status);
        result = 0;
    }
    vqlatsdta(ctx, record);
    return result;
}

int32_t vqlatsdta(ClientContext *ctx, AutotraceStatsRecord *record)
{
    CallRequest r{};
    r.opcode = ZOP_SERVER_DETACH;
    r.server = static_cast<ZDXServer *>(handles(ctx)->server2);
    r.args.serverDetach = {statsError(ctx), 0};
    int32_t status = vqlzdx(ctx, &r);
    // The record counts as detached whatever the status was, so the next connect() attaches anew
    // and does not rely on a doubtful connection.
    if (record != nullptr)
        record->attached = 0;
    return status;
}

void vqlatsfre(ClientContext *ctx, AutotraceStatsRecord *record)
{
    if (record == nullptr)
        return;
    // The session must end while the record still exists, because vqlatsdis and the detach it
    // makes write to the record's flags.
    if (record->sessionOpen)
        vqlatsdis(ctx, record);
    record->before = StatSnapshot{};
    record->after = StatSnapshot{};
    vqlfre(ctx, record->sesstatQuery);
    vqlfre(ctx, record->names);
    vqlfre(ctx, record);
}

int vqlatsping(ClientContext *ctx, int32_t *code)
{
    *code = 0;
    // The special code differs from 1012, so connect() treats a missing service context as a full
    // loss and has new handles made.
    if (ctx->handles == nullptr || statsService(ctx) == nullptr) {
        *code = kNoServiceContext;
        return 0;
    }
    int32_t status = ZDXPing(statsService(ctx), statsError(ctx), 0);
    if (status == ZDX_SUCCESS)
        return 1;
    char text[ERROR_TEXT_SIZE];
    vqlpoerec(statsError(ctx), ZDX_HTYPE_ERROR, 1, code, text, sizeof text);
    return 0;
}

int32_t vqlatshda(ClientContext *ctx, void *parent, void **slot, uint32_t type)
{
    CallRequest r{};
    r.opcode = ZOP_HANDLE_ALLOC;
    r.args.handleAlloc = {parent, slot, type, 0, nullptr};
    return vqlzdx(ctx, &r);
}

// The slot is nulled even if the free failed, so the old handle is not used or freed again through
// it.
int32_t vqlatshdf(ClientContext *ctx, void **slot, uint32_t type)
{
    CallRequest r{};
    r.opcode = ZOP_HANDLE_FREE;
    r.args.handleFree = {*slot, type};
    int32_t status = vqlzdx(ctx, &r);
    *slot = nullptr;
    return status;
}

// Replaces the second session and service context handles. The session goes before the service
// context and the new ones are made in reverse order. The second server and error handles are left
// alone, as the detach and attach that follow in connect() still need them. A failure is reported
// and the remaining handles are still dealt with.
void vqlatsini(ClientContext *ctx, AutotraceStatsRecord *)
{
    HandleSet *h = handles(ctx);
    /* Whatever the old handles still hold of the lost session goes with
    ** them. */
    struct Slot {
        void **slot;
        uint32_t type;
    };
    const Slot slots[] = {{&h->session2, ZDX_HTYPE_SESSION}, {&h->serviceContext2, ZDX_HTYPE_SVCCTX}};
    for (const Slot &s : slots) {
        if (*s.slot == nullptr)
            continue;
        int32_t status = vqlatshdf(ctx, s.slot, s.type);
        if (status != ZDX_SUCCESS)
            vqlieri(ctx, 3001, 0, 2, static_cast<uint32_t>(status), s.type);
    }
    const Slot fresh[] = {{&h->serviceContext2, ZDX_HTYPE_SVCCTX}, {&h->session2, ZDX_HTYPE_SESSION}};
    for (const Slot &s : fresh) {
        int32_t status = vqlatshda(ctx, h->environment, s.slot, s.type);
        if (status != ZDX_SUCCESS)
            vqlieri(ctx, 3002, 0, 2, static_cast<uint32_t>(status), s.type);
    }
}
