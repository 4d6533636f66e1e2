/*
** The plan part of AUTOTRACE: the server explains each traced statement
** into PLAN_TABLE under an identifier of this session's own ("QUILLET" and
** the session number), the plan is printed by a query on that table (the
** DBMS_XPLAN form from release 10.1 on, the hierarchical listing before),
** and its rows are deleted again.  The plan query is chosen and checked
** once, when the part is first switched on in a session.
*/
#include <cstdio>
#include <cstring>

#include "admin/vqladm.h"
#include "admin/vqlat.h"
#include "exec/vqlses.h"
#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlpoe.h"
#include "foundation/vqlstr.h"
#include "foundation/vqlvcu.h"
#include "platform/number/number.h"
#include "report/vqlrpt.h"
#include "vqlctx.h"
#include "vqlzdx.h"

// What one session keeps between traced statements. statementId, explainText and planQuery are
// heap copies owned by the record and freed in vqlatxfre; otherQuery and deleteText point at the
// constants below and must not be freed. The lengths follow two conventions: those of planQuery,
// otherQuery and deleteText count the terminating zero, so their users subtract 1, while those of
// statementId and explainText leave it out.
struct AutotraceExplainRecord {
    char *statementId;
    uint32_t statementIdLength;
    char *explainText;
    uint32_t explainTextLength;
    char *planQuery;
    uint32_t planQueryLength;
    const char *otherQuery;
    uint32_t otherQueryLength;
    const char *deleteText;
    uint32_t deleteTextLength;
    uint32_t prefixLength;
    uint32_t infixLength;
    // Set to 1 once the DBMS_XPLAN query has passed its check; vqlatxrpt picks the HTML treatment
    // of the plan by it.
    uint8_t xplanForm;
    // Lives in the record because the bind in vqlatxvbn passes its address, and the statement is
    // executed only after that function has returned.
    int16_t idIndicator;
};

namespace {

constexpr char kSessionQuery[] = "SELECT USERENV('SESSIONID') FROM SYS.DUAL";
// Together with kInfix this wraps the identifier in quotes in front of the user's statement. The
// identifier is built from letters and digits alone, so it needs no quote doubling.
constexpr char kPrefix[] = "EXPLAIN PLAN SET STATEMENT_ID='";
constexpr char kInfix[] = "' FOR ";
constexpr char kXplanQuery[] = "SELECT PLAN_TABLE_OUTPUT FROM TABLE(DBMS_XPLAN.DISPLAY('PLAN_TABLE', :1))";
// Two columns for each level of the plan tree: level 3 gives LPAD(' ',4), four blanks. At level 1
// the length is 0, for which LPAD returns null, and the concatenation adds nothing.
constexpr char kPlainIndent[] = "LPAD(' ',2*(LEVEL-1))";
// The pad string is 7 characters long, so 14 makes two units a level. LPAD keeps the blank it pads
// as the last character: at level 2 that leaves 13 characters of padding, one full unit and a
// second without its line break, so no entity is cut in half. Changing 14 or the pad string alone
// would break this.
constexpr char kHtmlIndent[] = "LPAD(' ',14*(LEVEL-1), '&nbsp;\n')";
constexpr char kHierarchicalHead[] = "SELECT ID ID_QUILLET_EXP,PARENT_ID PARENT_ID_QUILLET_EXP,";
// Continues the expression that the indent starts, hence the leading concatenation. Cardinality
// and bytes are nested in the test on COST and show only when there is a cost. A full scan of EMP
// with cost 3, 14 rows and 532 bytes reads: TABLE ACCESS (FULL) OF 'EMP' (TABLE) (Cost=3 Card=14
// Bytes=532). An asterisk after the operation marks a row with an OTHER_TAG.
constexpr char kHierarchicalTail[] =
    "||OPERATION||DECODE(OTHER_TAG,NULL,'','*')||DECODE(OPTIONS,NULL,'',' ('||OPTIONS||')')"
    "||DECODE(OBJECT_NAME,NULL,'',' OF '''||OBJECT_NAME||'''')||DECODE(OBJECT_TYPE,NULL,'',' ('||OBJECT_TYPE||')')"
    "||DECODE(ID,0,DECODE(OPTIMIZER,NULL,'',' Optimizer='||OPTIMIZER))||DECODE(COST,NULL,'',' (Cost='||COST"
    "||DECODE(CARDINALITY,NULL,'',' Card='||CARDINALITY)||DECODE(BYTES,NULL,'',' Bytes='||BYTES)||')') "
    "PLAN_QUILLET_EXP,OBJECT_NODE OBJECT_NODE_QUILLET_EXP FROM PLAN_TABLE START WITH ID=0 AND STATEMENT_ID=:1 "
    "CONNECT BY PRIOR ID=PARENT_ID AND STATEMENT_ID=:1 ORDER BY ID,POSITION";
// Goes with the hierarchical listing only, and returns the rows that the listing marks with an
// asterisk; ID ties the two together.
constexpr char kOtherQuery[] = "SELECT ID ID_QUILLET_EXP,OTHER_TAG OTHER_TAG_QUILLET_EXP,OTHER OTHER_QUILLET_EXP "
                               "FROM PLAN_TABLE WHERE STATEMENT_ID=:1 AND OTHER_TAG IS NOT NULL ORDER BY ID";
constexpr char kDeleteText[] = "DELETE FROM PLAN_TABLE WHERE STATEMENT_ID=:1";
/* The room the plan-query check binds for the identifier. */
constexpr uint32_t kCheckValueSize = 513;

ZDXError *userError(const ClientContext *ctx)
{
    return static_cast<ZDXError *>(ctx->handles->error);
}

/* Prepares the plan query and executes it without fetching, so that the
** server resolves PLAN_TABLE (and DBMS_XPLAN); 1 when it could. */
int checkPlanQuery(ClientContext *ctx, const char *query)
{
    ZDXStmt *statement = nullptr;
    CallRequest r{};
    r.opcode = ZOP_STMT_PREPARE2;
    r.args.stmtPrepare2 = {static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext), &statement, userError(ctx), query,
                           static_cast<uint32_t>(std::strlen(query)), nullptr, 0, ZDX_NTV_SYNTAX, 0x20};
    int32_t status = vqlzdx(ctx, &r);
    if (status == ZDX_SUCCESS) {
        // A zeroed buffer stands in for the identifier, which vqlatxenb fetches only after the
        // query has passed. The buffer is bound by address, so the execute has to stay inside this
        // block.
        char value[kCheckValueSize] = {};
        ZDXBind *bind = nullptr;
        r = {};
        r.opcode = ZOP_BIND_BY_POS2;
        r.args.bindByPos2 = {statement, &bind, userError(ctx), 1, value, kCheckValueSize, ZDX_EXT_STRING, nullptr,
                             nullptr, nullptr, 0, nullptr, 0};
        status = vqlzdx(ctx, &r);
        if (status == ZDX_SUCCESS) {
            r = {};
            r.opcode = ZOP_STMT_EXECUTE;
            r.args.stmtExecute = {static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext), statement, userError(ctx),
                                  0, 0, nullptr, nullptr, 0};
            status = vqlzdx(ctx, &r);
        }
    }
    int ok = status == ZDX_SUCCESS || status == ZDX_SUCCESS_WITH_INFO;
    if (!ok) {
        // The error is read and printed before the release below, which is given the same error
        // handle. Server error 942, table or view does not exist, is replaced by message 613;
        // other errors are shown as the server gave them.
        int32_t code = vqlpoegen(ctx, userError(ctx), ZDX_HTYPE_ERROR, status, 1);
        if (code == 942)
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 613, 0);
        else
            vqlpoezdxerr(ctx, nullptr, userError(ctx), ZDX_HTYPE_ERROR, status);
    }
    // Reached on failure too, so a prepared statement is not left behind. A failing release is
    // reported but does not change the result of the check.
    if (statement != nullptr) {
        r = {};
        r.opcode = ZOP_STMT_RELEASE;
        r.args.stmtRelease = {statement, userError(ctx), nullptr, 0, 0};
        int32_t released = vqlzdx(ctx, &r);
        if (released != ZDX_SUCCESS)
            vqlpoezdxerr(ctx, nullptr, userError(ctx), ZDX_HTYPE_ERROR, released);
    }
    return ok;
}

/* The hierarchical plan query, in its HTML form when asked. */
char *hierarchicalQuery(ClientContext *ctx, bool html)
{
    const char *indent = html ? kHtmlIndent : kPlainIndent;
    size_t head = sizeof kHierarchicalHead - 1, middle = std::strlen(indent), tail = sizeof kHierarchicalTail - 1;
    auto *text = static_cast<char *>(vqlalo(ctx, head + middle + tail + 1));
    if (text == nullptr)
        return nullptr;
    std::memcpy(text, kHierarchicalHead, head);
    std::memcpy(text + head, indent, middle);
    // The extra byte brings the terminating zero along with the tail.
    std::memcpy(text + head + middle, kHierarchicalTail, tail + 1);
    /* The characters the client character set may give other codes. */
    char *copy = vqlst1uuc(ctx, text, static_cast<uint32_t>(head + middle + tail));
    vqlfre(ctx, text);
    return copy;
}

/* Chooses the plan query by the server's release and checks it. */
int choosePlanQuery(ClientContext *ctx, AutotraceExplainRecord *record)
{
    if (record == nullptr) {
        vqlieri(ctx, 1096, 1, 0);
        return 0;
    }
    record->xplanForm = 0;
    int atLeast101 = 0, atLeast80 = 0;
    if (vqlvcusrv(ctx, "10.1.0", &atLeast101) != 0 || vqlvcusrv(ctx, "8.0.0", &atLeast80) != 0) {
        vqlieri(ctx, 1096, 1, 1, 1u);
        return 0;
    }
    char *query = nullptr;
    const char *other = nullptr;
    bool ok = false;
    // With at101 off, a 10.1 or later server gets DBMS_XPLAN, a 9.2 server the hierarchical
    // listing, and a 7.3 server message 613 and no query. With at101 on, the hierarchical listing
    // is used whatever the release, and the check alone decides whether it works.
    if (atLeast101 && !ctx->set.at101) {
        query = vqlst1uuc(ctx, kXplanQuery, static_cast<uint32_t>(sizeof kXplanQuery - 1));
        ok = query != nullptr && checkPlanQuery(ctx, query);
        if (ok)
            record->xplanForm = 1;
    } else if (!atLeast80 && !ctx->set.at101) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 613, 0);
    } else {
        query = hierarchicalQuery(ctx, vqlhtmout(ctx) != 0);
        ok = query != nullptr && checkPlanQuery(ctx, query);
        if (ok)
            other = kOtherQuery;
    }
    vqlfre(ctx, record->planQuery);
    record->planQuery = nullptr;
    record->planQueryLength = 0;
    record->otherQuery = nullptr;
    record->otherQueryLength = 0;
    if (!ok) {
        vqlfre(ctx, query);
        return 0;
    }
    record->planQuery = query;
    record->planQueryLength = static_cast<uint32_t>(std::strlen(query) + 1);
    record->otherQuery = other;
    record->otherQueryLength = other != nullptr ? static_cast<uint32_t>(sizeof kOtherQuery) : 0;
    return 1;
}

/* "QUILLET" and the session number: the identifier of this session's plans. */
int fetchStatementId(ClientContext *ctx, AutotraceExplainRecord *record)
{
    vqlfre(ctx, record->statementId);
    record->statementId = nullptr;
    record->statementIdLength = 0;
    uint8_t number[22] = {};
    uint16_t length = vqlatignm(ctx, kSessionQuery, number, sizeof number);
    znum::Number value;
    uint32_t session = 0;
    char text[48];
    // Stays -1 when the query or either conversion fails, so those cases and a failed allocation
    // all end in message 617 below.
    int n = -1;
    if (length > 0 && znum::numFromImage(number, length, value) == znum::Status::ok &&
        znum::numToUint32(value, session) == znum::Status::ok)
        n = std::snprintf(text, sizeof text, "QUILLET%u", session);
    auto *copy = n > 0 ? static_cast<char *>(vqlaloe(ctx, static_cast<uint64_t>(n) + 1)) : nullptr;
    if (copy == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 617, 0);
        return 0;
    }
    std::memcpy(copy, text, static_cast<size_t>(n) + 1);
    record->statementId = copy;
    record->statementIdLength = static_cast<uint32_t>(n);
    return 1;
}

// Clearing the pointer makes the next vqlatxenb start again with a new record instead of using
// freed memory.
void dropRecord(ClientContext *ctx, AutotraceRecord *autotrace)
{
    vqlatxfre(ctx, autotrace->explain);
    autotrace->explain = nullptr;
}

/* The settings the plan report sets aside while it prints. */
struct SavedSettings {
    uint32_t pageSize, heading, feedback, timing;
};

} // namespace

// May be called repeatedly: each step runs only while its field is still unset, which relies on a
// new record starting out zeroed. If the plan query or the identifier cannot be had, the whole
// record is dropped and 0 returned.
int vqlatxenb(ClientContext *ctx, AutotraceRecord *autotrace)
{
    if (autotrace == nullptr) {
        vqlieri(ctx, 1090, 1, 0);
        return 0;
    }
    if (autotrace->explain == nullptr && (autotrace->explain = vqlalorec<AutotraceExplainRecord>(ctx)) == nullptr)
        return 0;
    // Without a connection there is no server to ask, yet the call succeeds with an unfinished
    // record. A later call made while connected fills in the rest.
    if (!vqlsesconnected(ctx->session))
        return 1;
    AutotraceExplainRecord *record = autotrace->explain;
    if (record->planQuery == nullptr && !choosePlanQuery(ctx, record)) {
        dropRecord(ctx, autotrace);
        return 0;
    }
    if (record->statementId == nullptr && !fetchStatementId(ctx, record)) {
        dropRecord(ctx, autotrace);
        return 0;
    }
    if (record->prefixLength == 0)
        record->prefixLength = static_cast<uint32_t>(sizeof kPrefix - 1);
    if (record->infixLength == 0)
        record->infixLength = static_cast<uint32_t>(sizeof kInfix - 1);
    if (record->deleteText == nullptr) {
        record->deleteText = kDeleteText;
        record->deleteTextLength = static_cast<uint32_t>(sizeof kDeleteText);
    }
    return 1;
}

// Forgets the last traced statement only. The identifier and the checked plan query stay for the
// next one, and vqlatxaft calls this before it builds a new text.
void vqlatxoff(ClientContext *ctx, AutotraceExplainRecord *record)
{
    if (record == nullptr || record->explainText == nullptr)
        return;
    vqlfre(ctx, record->explainText);
    record->explainText = nullptr;
    record->explainTextLength = 0;
}

// Refuses tracing while the flagger is on, and names its level in the message: a setting of 2
// gives Intermediate. Values of 4 and above fall back to the first name, which keeps the index
// inside the table.
int vqlatxbef(ClientContext *ctx, AutotraceExplainRecord *record)
{
    if (record == nullptr) {
        vqlieri(ctx, 1091, 1, 0);
        return 0;
    }
    if (ctx->set.flagger != 0) {
        static constexpr const char *kLevels[] = {"Off", "Entry", "Intermediate", "Full"};
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 575, 1, kLevels[ctx->set.flagger < 4 ? ctx->set.flagger : 0]);
        return 0;
    }
    return 1;
}

// Builds the EXPLAIN PLAN text that vqlatxrpt later runs. The statement is copied by length, so it
// need not be zero-terminated. It needs a record that vqlatxenb has completed while connected,
// since the identifier and the two lengths come from there.
int vqlatxaft(ClientContext *ctx, AutotraceExplainRecord *record, const char *text, int32_t length)
{
    if (record == nullptr || text == nullptr || length < 0) {
        vqlieri(ctx, 1092, 1, 0);
        return 0;
    }
    vqlatxoff(ctx, record);
    // Summed in 64 bits so that long statements cannot wrap the size. With QUILLET4711 and an
    // 18-character statement it is 31 + 11 + 6 + 18 + 1 = 67 bytes, and explainTextLength becomes
    // 66.
    uint64_t size = uint64_t{record->prefixLength} + record->statementIdLength + record->infixLength +
                    static_cast<uint64_t>(length) + 1;
    auto *explain = static_cast<char *>(vqlaloe(ctx, size));
    if (explain == nullptr)
        return 0;
    char *at = explain;
    std::memcpy(at, kPrefix, record->prefixLength);
    at += record->prefixLength;
    std::memcpy(at, record->statementId, record->statementIdLength);
    at += record->statementIdLength;
    std::memcpy(at, kInfix, record->infixLength);
    at += record->infixLength;
    std::memcpy(at, text, static_cast<size_t>(length));
    at += length;
    *at = '\0';
    record->explainText = explain;
    record->explainTextLength = static_cast<uint32_t>(at - explain);
    return 1;
}

// Callback handed to vqlsstu with the record as its argument; it supplies the identifier for
// placeholder 1 of the plan, other and delete statements. The bind passes addresses inside the
// record, so the record must outlive the execution.
int vqlatxvbn(ClientContext *ctx, StatementContext *statement, void *argument)
{
    auto *record = static_cast<AutotraceExplainRecord *>(argument);
    if (record == nullptr) {
        vqlieri(ctx, 1095, 1, 0);
        return 0;
    }
    // Zero tells the server that the bound value is not null.
    record->idIndicator = 0;
    ZDXBind *bind = nullptr;
    CallRequest r{};
    r.opcode = ZOP_BIND_BY_POS2;
    r.args.bindByPos2 = {static_cast<ZDXStmt *>(statement->statementHandle), &bind, userError(ctx), 1,
                         record->statementId, record->statementIdLength, ZDX_EXT_VARCHAR2, &record->idIndicator,
                         nullptr, nullptr, 0, nullptr, 0};
    int32_t status = vqlzdx(ctx, &r);
    if (status != ZDX_SUCCESS) {
        vqlpoezdxerr(ctx, statement, userError(ctx), ZDX_HTYPE_ERROR, status);
        return 0;
    }
    return 1;
}

// Removes this session's rows from PLAN_TABLE. Feedback and timing are silenced so that the
// internal delete prints nothing of its own, and are put back whether or not it succeeded.
int vqlatxdel(ClientContext *ctx, AutotraceExplainRecord *record)
{
    uint32_t feedback = ctx->set.feedback, timing = ctx->set.timing;
    ctx->set.feedback = 0;
    ctx->set.timing = 0;
    int status = vqlsstu(ctx, record->deleteText, record->deleteTextLength - 1, STATEMENT_INTERNAL, vqlatxvbn,
                         record);
    ctx->set.feedback = feedback;
    ctx->set.timing = timing;
    return status;
}

int vqlatxrpt(ClientContext *ctx, AutotraceExplainRecord *record)
{
    if (record == nullptr) {
        vqlieri(ctx, 1093, 1, 0);
        return 0;
    }
    // The first delete clears rows still stored under the same identifier, which the plan query
    // would otherwise mix with the new plan. It must come before the explain.
    if (record->explainText == nullptr || record->planQuery == nullptr || !vqlatxdel(ctx, record))
        return 0;
    // Taken after the last early return, so every path from here on reaches the restore at the
    // end.
    SavedSettings saved{ctx->set.pageSize, ctx->set.heading, ctx->set.feedback, ctx->set.timing};
    ctx->set.pageSize = 0;
    ctx->set.heading = 0;
    ctx->set.feedback = 0;
    ctx->set.timing = 0;
    vqlatblank(ctx, "\n", 3);

    HtmlMarkupState *m = ctx->markup;
    const bool html = vqlhtmout(ctx) != 0;
    // Remembers that this call switched preformatting on, so that a setting already in force is
    // left on afterwards.
    bool preformatSet = false;
    uint8_t entmap = 0;
    if (!html) {
        vqlathead(ctx, 615);
    } else {
        vqlhtm(ctx, HTML_TAG_P);
        vqlathead(ctx, 615);
        entmap = m->entmapOn;
        if (record->xplanForm) {
            m->entmapOn = 1;
            if (!m->preformatOn && !m->preOpen) {
                m->preformatOn = 1;
                preformatSet = true;
            }
        } else {
            /* The query writes its own "&nbsp;" indents and line breaks. */
            m->entmapOn = 0;
            m->titleTable = 1;
        }
    }

    // Stays 0 if the explain fails; the queries are then skipped, but control still runs through
    // the restoring code below.
    int result = 0;
    if (vqlsstu(ctx, record->explainText, record->explainTextLength, STATEMENT_INTERNAL, nullptr, nullptr)) {
        int last = vqlsstu(ctx, record->planQuery, record->planQueryLength - 1, STATEMENT_INTERNAL_QUERY, vqlatxvbn,
                           record);
        if (record->otherQuery != nullptr) {
            vqlatblank(ctx, "\n\n", 6);
            last = vqlsstu(ctx, record->otherQuery, record->otherQueryLength - 1, STATEMENT_INTERNAL_QUERY, vqlatxvbn,
                           record);
        }
        vqlatblank(ctx, "\n", 2);
        // When last is 0 the rows stay in PLAN_TABLE until the delete at the start of the next
        // report.
        result = last ? vqlatxdel(ctx, record) : 0;
    }

    if (html) {
        if (preformatSet)
            m->preformatOn = 0;
        if (!m->preformatOn)
            m->titleTable = 0;
        if (entmap)
            m->entmapOn = 1;
    }
    ctx->set.pageSize = saved.pageSize;
    ctx->set.feedback = saved.feedback;
    ctx->set.timing = saved.timing;
    ctx->set.heading = saved.heading;
    return result;
}

// Frees the three owned strings and then the record itself. The caller's pointer is left as it
// was, so the caller has to clear it, as dropRecord does.
void vqlatxfre(ClientContext *ctx, AutotraceExplainRecord *record)
{
    if (record == nullptr)
        return;
    vqlfre(ctx, record->explainText);
    vqlfre(ctx, record->statementId);
    vqlfre(ctx, record->planQuery);
    vqlfre(ctx, record);
}
