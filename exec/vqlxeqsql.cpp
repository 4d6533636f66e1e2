/*
** The statement executor.  vqlxeqsql routes one StatementContext by its
** kind and first word: queries go down the query path (prepare, bind,
** execute without fetching, describe, define, the report, the row
** feedback), everything else down the other path (execute once, the row
** count, warnings by command type, feedback and AUTOCOMMIT, implicit
** results).  The StatementContext's own life, from vqlstmini to vqlstmfre,
** is kept here too.
*/
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "admin/vqladm.h"
#include "driver/vqlini.h"
#include "exec/vqlexec.h"
#include "exec/vqlpri.h"
#include "exec/vqlses.h"
#include "exec/vqlsop.h"
#include "exec/vqlstm.h"
#include "report/vqlqry.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlpoe.h"
#include "state/vqlvar.h"
#include "vqlctx.h"
#include "vqlzdx.h"
#include "driver/vqldrvi.h"

namespace {

constexpr uint32_t kPrepareMode = 0x20;
constexpr uint32_t kPrepareSqlId = 0x2000;

/* Command types the executor acts on. */
enum : uint16_t {
    CT_INSERT = 2,
    CT_QUERY = 3,
    CT_UPDATE = 6,
    CT_DELETE = 7,
    CT_CREATE_DATABASE = 34,
    CT_ALTER_DATABASE = 35,
    CT_ALTER_SESSION = 42,
    CT_ALTER_USER = 43,
    CT_BLOCK = 47,
    CT_CALL = 170,
    CT_MERGE = 189,
    CT_DISCONNECT = 203,
};

ZDXError *userError(const ClientContext *ctx)
{
    return static_cast<ZDXError *>(ctx->handles->error);
}

// Attribute reads report through this second handle, so they leave the diagnostics of the last
// execute in the first one. The other path depends on it: the command type, the row count and the
// SQL_ID are read after the execute and before vqlpoezdxerr reports from userError.
ZDXError *sideError(const ClientContext *ctx)
{
    return static_cast<ZDXError *>(ctx->handles->error2);
}

bool isKind(uint32_t kind, std::initializer_list<uint32_t> kinds)
{
    for (uint32_t k : kinds)
        if (k == kind)
            return true;
    return false;
}

bool isType(uint16_t type, std::initializer_list<uint16_t> types)
{
    for (uint16_t t : types)
        if (t == type)
            return true;
    return false;
}

// Writes the new handle straight into the StatementContext. Any status but ZDX_SUCCESS is reported
// here, so a caller has nothing left to do but return.
int32_t prepare(ClientContext *ctx, StatementContext *statement)
{
    CallRequest r{};
    r.opcode = ZOP_STMT_PREPARE2;
    auto **slot = reinterpret_cast<ZDXStmt **>(&statement->statementHandle);
    uint32_t mode = kPrepareMode | (ctx->sqlIdFeedback ? kPrepareSqlId : 0);
    r.args.stmtPrepare2 = {static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext), slot, userError(ctx),
                           statement->text, statement->textLength, nullptr, 0, ZDX_NTV_SYNTAX, mode};
    int32_t status = vqlzdx(ctx, &r);
    if (status != ZDX_SUCCESS) {
        // A null handle tells vqlstmfre that there is nothing to release, and keeps vqlxeqsql from
        // reading the _ROWSHIP attribute.
        statement->statementHandle = nullptr;
        vqlpoezdxerr(ctx, nullptr, userError(ctx), ZDX_HTYPE_ERROR, status);
    }
    return status;
}

// The query path passes 0 iterations, which opens the query without fetching; the other path
// passes 1, which runs the statement once. The status goes back unreported, because what counts as
// a failure depends on the command type.
int32_t execute(ClientContext *ctx, StatementContext *statement, uint32_t iterations, uint32_t mode)
{
    CallRequest r{};
    r.opcode = ZOP_STMT_EXECUTE;
    r.args.stmtExecute = {static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext),
                          static_cast<ZDXStmt *>(statement->statementHandle), userError(ctx), iterations, 0,
                          nullptr, nullptr, mode};
    return vqlzdx(ctx, &r);
}

/* Reads a statement attribute with the side error handle; 1, or 0 after
** the status handler. */
int statementAttribute(ClientContext *ctx, StatementContext *statement, void *value, uint32_t attribute)
{
    CallRequest r{};
    r.opcode = ZOP_ATTR_GET;
    r.args.attrGet = {statement->statementHandle, ZDX_HTYPE_STMT, value, nullptr, attribute, sideError(ctx)};
    int32_t status = vqlzdx(ctx, &r);
    if (status == ZDX_SUCCESS)
        return 1;
    vqlpoezdxerr(ctx, nullptr, sideError(ctx), ZDX_HTYPE_ERROR, status);
    return 0;
}

// The type exists only after an execute. The code the server gives goes through vqlsucmap first,
// so the CT_ constants are compared with mapped values, not with the raw attribute.
int readCommandType(ClientContext *ctx, StatementContext *statement)
{
    uint16_t code = 0;
    if (!statementAttribute(ctx, statement, &code, ZDX_ATTR_SQLFNCODE))
        return 0;
    statement->commandType = vqlsucmap(ctx, code);
    return 1;
}

// The text is printed by its length, not up to a NUL. It is the pointer vqlxeqsqlid left in the
// context.
void printSqlId(ClientContext *ctx)
{
    if (ctx->sqlIdFeedback && ctx->sqlIdText != nullptr && ctx->sqlIdLength > 0)
        vqlfmt(ctx, CHANNEL_OUTPUT, "SQL_ID: %.*s\n", static_cast<int>(ctx->sqlIdLength), ctx->sqlIdText);
}

/* A statement the user ran (the SQL buffer, XQUERY) while AUTOTRACE traces. */
bool traced(const ClientContext *ctx, const StatementContext *statement)
{
    return (statement->kind == STATEMENT_BUFFER || statement->kind == STATEMENT_XQUERY) && vqlatitraced(ctx);
}

/* TRACEONLY without STATISTICS: a query is only described, never run. */
bool describeOnly(const ClientContext *ctx, const StatementContext *statement)
{
    return traced(ctx, statement) && (ctx->autotrace->mode & AUTOTRACE_TRACEONLY) != 0 &&
           (ctx->autotrace->mode & AUTOTRACE_STATISTICS) == 0;
}

// Call this only once traced() holds, since it uses ctx->autotrace unchecked. The AUTOTRACE_TRACED
// bit set here is the one vqlxeqr clears before a run and tests afterwards to decide whether the
// trace report is printed.
void traceBefore(ClientContext *ctx)
{
    ctx->autotrace->mode |= AUTOTRACE_TRACED;
    vqlatibef(ctx, ctx->autotrace);
}

void traceAfter(ClientContext *ctx, const StatementContext *statement, uint64_t rows)
{
    vqlatiaft(ctx, ctx->autotrace, rows, statement->text, static_cast<int32_t>(statement->textLength));
}

/* The first words of the DML statements AUTOTRACE traces. */
bool tracedDml(const char *text)
{
    // The trace has to begin before the statement is prepared, when the command type is not known
    // yet, so the text decides. A whole word must match: "  Update t" qualifies, "updates" does
    // not. The closing half of the trace in the other path goes by the command type instead.
    static constexpr const char *kWords[] = {"insert", "update", "delete", "upsert", "merge"};
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    for (const char *w : kWords) {
        size_t n = std::strlen(w);
        char c = text[n];
        if (strncasecmp(text, w, n) == 0 && (c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\r'))
            return true;
    }
    return false;
}

/* The query path. */
int query(ClientContext *ctx, StatementContext *statement)
{
    if (traced(ctx, statement))
        traceBefore(ctx);
    // Such a statement arrives with an open cursor in statementHandle, as vqlxeqImpRset sets it,
    // so there is nothing to prepare, bind or execute. No command type is read either, so it is
    // set by hand for the feedback.
    if (statement->kind == STATEMENT_OPEN_CURSOR) {
        statement->commandType = CT_QUERY;
    } else {
        if (!vqlpersetLOBPref(ctx))
            return 0;
        if (prepare(ctx, statement) != ZDX_SUCCESS)
            return 0;
        if (!vqlpersetRowPref(ctx, statement))
            return 0;
        // A callback must return exactly 1 to let the statement go on; any other value stops it
        // here. It runs after the prepare because binding needs the statement handle.
        if (statement->bindCallback != nullptr &&
            statement->bindCallback(ctx, statement, statement->bindArgument) != 1)
            return 0;
        int32_t status = execute(ctx, statement, 0, describeOnly(ctx, statement) ? ZDX_DESCRIBE_ONLY : 0);
        // A warning is reported and the query goes on to its rows; any other status but success
        // ends it.
        if (status == ZDX_SUCCESS_WITH_INFO) {
            vqlpoezdxerr(ctx, statement, userError(ctx), ZDX_HTYPE_ERROR, status);
        } else if (status != ZDX_SUCCESS) {
            vqlpoezdxerr(ctx, statement, userError(ctx), ZDX_HTYPE_ERROR, status);
            return 0;
        }
        if (!readCommandType(ctx, statement))
            return 0;
        // The query was chosen by its first word or its kind, so the server's own view is checked
        // before the report is built on it.
        if (statement->commandType != CT_QUERY) {
            vqlieri(ctx, 2090, 1, 1, static_cast<uint32_t>(statement->commandType));
            return 0;
        }
        // Nothing is defined or fetched in this mode. The trace opened by traceBefore still has to
        // be closed, with 0 rows.
        if (describeOnly(ctx, statement)) {
            traceAfter(ctx, statement, 0);
            return 1;
        }
    }
    if (!vqlxdpdsc(ctx, statement))
        return 0;
    vqlqry(ctx, statement);

    // The row feedback is for what the user ran and for opened cursors. The program's own queries
    // print none and at most leave their row count for SHOW ERRORS. An unexpected kind is reported
    // here, after its rows have been shown, and does not change the result.
    switch (statement->kind) {
    case STATEMENT_BUFFER:
    case STATEMENT_XQUERY:
        vqlsuc(ctx, statement->commandType, statement->rowsProcessed, statement->kind);
        if (traced(ctx, statement))
            traceAfter(ctx, statement, statement->rowsProcessed);
        break;
    case STATEMENT_AUTOTRACE:
    case STATEMENT_INTERNAL_QUERY:
    case STATEMENT_SHOW:
    case STATEMENT_ADMIN:
        if (vqlserpending(ctx))
            ctx->showErrorsRows = statement->rowsProcessed;
        break;
    case STATEMENT_OPEN_CURSOR:
        vqlsuc(ctx, statement->commandType, statement->rowsProcessed, statement->kind);
        printSqlId(ctx);
        break;
    default:
        vqlieri(ctx, 2092, 1, 1, statement->kind);
        break;
    }
    if (ctx->sqlIdFeedback && !vqlxeqsqlid(ctx, statement))
        return 0;
    return 1;
}

/* Compilation-warning messages by command type: the QU1 variant and the
** QU2 variant for warning 24439. */
struct WarningMessage {
    uint16_t type;
    uint16_t qu1;
    uint16_t qu2;
};

// Type 24, for example, prints QU1 message 225, or QU2 message 804 when the warning code is 24439.
// Types 47, 88 and 227 have a row here but are not in compilableUnit: blocks are handled with the
// DML types, while 88 and 227 take the general warning branch. None of the three changes what SHOW
// ERRORS lists.
constexpr WarningMessage kWarnings[] = {
    {24, 225, 804},  {25, 226, 805},  {91, 227, 806},  {92, 228, 807},   {94, 229, 808},   {95, 230, 809},
    {97, 231, 810},  {98, 232, 811},  {21, 233, 812},  {88, 234, 813},   {59, 235, 814},   {60, 236, 815},
    {77, 237, 816},  {80, 238, 817},  {81, 239, 818},  {82, 240, 819},   {159, 250, 820},  {196, 251, 821},
    {160, 252, 822}, {161, 253, 823}, {47, 254, 824},  {174, 255, 825},  {175, 256, 826},  {216, 257, 1541},
    {217, 258, 1542}, {227, 259, 1555}, {243, 268, 1556}, {244, 269, 1557}, {246, 270, 1558}, {247, 271, 1559},
    {249, 272, 1560}, {250, 273, 1561},
};

const WarningMessage *warningOf(uint16_t type)
{
    for (const WarningMessage &w : kWarnings)
        if (w.type == type)
            return &w;
    return nullptr;
}

// A type in this list updates the unit SHOW ERRORS refers to: a compilation with a warning records
// the statement text, a plain success clears the record. Adding a type here does not give it a
// message; that takes a row in kWarnings.
bool compilableUnit(uint16_t type)
{
    return isType(type, {21, 24, 25, 59, 60, 77, 80, 81, 82, 91, 92, 94, 95, 97, 98, 159, 160, 161, 174, 175, 196,
                         216, 217, 243, 244, 246, 247, 249, 250});
}

/* A statement that succeeded may have changed the session's language
** (ALTER SESSION, or a block or a query whose function runs one). */
void adoptLanguage(ClientContext *ctx, StatementContext *statement)
{
    vqlinls(ctx);
    // The text is searched only for ALTER SESSION, since vqlxeqsem looks at the fourth word
    // without checking the three before it.
    if (statement->commandType == CT_ALTER_SESSION && vqlxeqsem(ctx, statement->text))
        vqlinisemupdate(ctx);
}

/* The other path. */
int other(ClientContext *ctx, StatementContext *statement)
{
    uint32_t kind = statement->kind;
    if (!isKind(kind, {1, 2, 4, 6, 7, 8, 9})) {
        vqlieri(ctx, 2093, 1, 1, kind);
        return 0;
    }
    if (traced(ctx, statement) && tracedDml(statement->text))
        traceBefore(ctx);
    if (prepare(ctx, statement) != ZDX_SUCCESS)
        return 0;
    if (statement->bindCallback != nullptr && statement->bindCallback(ctx, statement, statement->bindArgument) != 1)
        return 0;
    // The commit travels with the execute call only when the mode is 1 and no batch count is set.
    // With a batch count the statement is executed without it.
    bool autocommitOn = ctx->set.autocommit.mode == 1 && ctx->set.autocommit.batchCount == 0;
    int32_t status = execute(ctx, statement, 1, autocommitOn ? ZDX_COMMIT_ON_SUCCESS : 0);
    int32_t warningCode = 0;
    // The code is taken now, while the handle still describes the execute. It is needed further
    // down to tell the ALTER USER warnings apart and to choose between the QU1 and QU2 messages.
    if (status == ZDX_SUCCESS_WITH_INFO)
        warningCode = vqlpoegen(ctx, userError(ctx), ZDX_HTYPE_ERROR, status, 1);
    // This comes before the execute status is judged, because a failure is treated differently by
    // command type.
    if (!readCommandType(ctx, statement))
        return 0;
    uint16_t type = statement->commandType;
    // A failed block, ALTER DATABASE or ALTER SESSION passes this test and is dealt with in its
    // own branch below; a failure of any other type ends here.
    if (status != ZDX_SUCCESS && status != ZDX_SUCCESS_WITH_INFO &&
        !isType(type, {CT_BLOCK, CT_ALTER_DATABASE, CT_ALTER_SESSION})) {
        // Output the statement produced before it failed is shown ahead of the error message.
        if (ctx->set.serverOutput.on && isKind(kind, {1, 9}))
            vqlsopdis(ctx);
        ctx->sqlcode = vqlpoezdxerr(ctx, statement, userError(ctx), ZDX_HTYPE_ERROR, status);
        return 0;
    }
    // Stays 0 for anything but the four DML types, whose count goes to both the feedback and the
    // trace.
    uint64_t rows = 0;
    if (isType(type, {CT_INSERT, CT_UPDATE, CT_DELETE, CT_MERGE}) &&
        !statementAttribute(ctx, statement, &rows, ZDX_ATTR_UB8_ROW_COUNT))
        return 0;
    bool warning = status == ZDX_SUCCESS_WITH_INFO;
    if (ctx->set.serverOutput.on && isKind(kind, {1, 7, 9})) {
        if (type == CT_ALTER_DATABASE)
            vqlsopfree(ctx);
        vqlsopdis(ctx);
    }
    if (ctx->sqlIdFeedback && !vqlxeqsqlid(ctx, statement))
        return 0;

    // Reached when the text did not look like a query to vqlxeqisqry, or when the kind sent it
    // down this path without a look at the text. It has been executed by now, but this path has no
    // means of showing rows.
    if (type == CT_QUERY) {
        vqlieri(ctx, 2091, 1, 0);
        return 0;
    } else if (isType(type, {CT_INSERT, CT_UPDATE, CT_DELETE, CT_BLOCK, CT_CALL, CT_MERGE})) {
        if (warning) {
            vqlpoezdxerr(ctx, statement, userError(ctx), ZDX_HTYPE_ERROR, status);
            if (type == CT_BLOCK && (ctx->sqlcode == 24381 || ctx->sqlcode == 26956))
                return 0;
        } else if (status != ZDX_SUCCESS) {
            // Only a failed block gets this far; a failed DML statement or CALL has already
            // returned above.
            ctx->sqlcode = vqlpoezdxerr(ctx, statement, userError(ctx), ZDX_HTYPE_ERROR, status);
            return 0;
        }
    } else if (isType(type, {CT_CREATE_DATABASE, CT_ALTER_DATABASE})) {
        // A warning counts as a failure for these two types. CREATE DATABASE can arrive here only
        // with a warning, since its errors were reported earlier.
        if (status != ZDX_SUCCESS) {
            ctx->sqlcode = vqlpoegen(ctx, userError(ctx), ZDX_HTYPE_ERROR, status, 1);
            // For an administrative command these two codes skip vqlpoezdxerr and are left in
            // ctx->sqlcode, where the caller can act on them.
            if (kind == STATEMENT_ADMIN && (ctx->sqlcode == 1113 || ctx->sqlcode == 10873))
                return 0;
            ctx->sqlcode = vqlpoezdxerr(ctx, statement, userError(ctx), ZDX_HTYPE_ERROR, status);
            return 0;
        }
    } else if (type == CT_ALTER_SESSION) {
        // Runs whatever the status was, so the FLAGGER setting follows the statement's text even
        // when the server returned an error.
        vqlxeqaltsess(ctx, statement->text);
        if (status != ZDX_SUCCESS) {
            int32_t code = vqlpoegen(ctx, userError(ctx), ZDX_HTYPE_ERROR, status, 1);
            // Errors of an ALTER SESSION that the program issued for itself are not passed to
            // vqlpoezdxerr.
            if (kind != STATEMENT_BUFFER && kind != STATEMENT_XQUERY)
                return 0;
            ctx->sqlcode = vqlpoezdxerr(ctx, statement, userError(ctx), ZDX_HTYPE_ERROR, status);
            // Code 97 is reported but does not fail the statement. Its status is an error, not a
            // warning, so the warning flag is false and the normal success feedback follows;
            // adoptLanguage is still skipped, as the status is not ZDX_SUCCESS.
            if (!(code == 97 || status == ZDX_SUCCESS_WITH_INFO))
                return 0;
        }
    } else if (type == CT_ALTER_USER) {
        if (warning) {
            // With one of these codes the flag is cleared, so the user sees the ordinary feedback.
            // With any other code the warning is reported and takes the feedback's place.
            if (warningCode == 28002 || warningCode == 28011 ||
                warningCode == 28054 || warningCode == 28055)
                warning = false;
            else
                vqlpoezdxerr(ctx, statement, userError(ctx), ZDX_HTYPE_ERROR, status);
        }
    } else if (compilableUnit(type)) {
        /* SHOW ERRORS alone lists the last unit that compiled with errors. */
        if (warning)
            vqlserparse(ctx, statement->text);
        else if (status == ZDX_SUCCESS)
            vqlserclear(ctx);
    } else if (warning) {
        vqlpoezdxerr(ctx, statement, userError(ctx), ZDX_HTYPE_ERROR, status);
    }

    if (status == ZDX_SUCCESS)
        adoptLanguage(ctx, statement);
    // The feedback and the warning message exclude each other: a statement that still has its
    // warning flag gets neither vqlsuc nor vqlauceos.
    if (!warning && isKind(kind, {1, 7, 9})) {
        vqlsuc(ctx, type, rows, kind);
        vqlauceos(ctx, statement);
    } else if (warning) {
        const WarningMessage *message = warningOf(type);
        if (message != nullptr) {
            vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
            if (warningCode == 24439)
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, message->qu2, 0);
            else
                vqlerrp(ctx, FACILITY_QU1, MSG_WARNING, message->qu1, 0);
            vqlfmt(ctx, CHANNEL_ERROR, "\n\n");
        }
    }
    if (traced(ctx, statement) && isType(type, {CT_INSERT, CT_UPDATE, CT_DELETE, CT_MERGE}))
        traceAfter(ctx, statement, rows);
    // The flagger is off while vqllof runs and is put back afterwards, so the setting outlives the
    // disconnect. The return also keeps vqlxeqImpRset from using a connection that has just been
    // given up.
    if (type == CT_DISCONNECT) {
        uint32_t flagger = ctx->set.flagger;
        ctx->set.flagger = 0;
        vqllof(ctx, "");
        ctx->set.flagger = flagger;
        return 1;
    }
    if (kind == STATEMENT_BUFFER || (kind == STATEMENT_EXECUTE && type == CT_BLOCK))
        return vqlxeqImpRset(ctx, statement);
    return 1;
}

constexpr KeywordEntry kQueryWords[] = {{"select", 0}, {"with", 0}, {nullptr, 0}};

} // namespace

// Skips blanks and opening parentheses, then matches one word against kQueryWords. For "( (Select
// 1" it steps over both parentheses and tests "Select". The length bounds the scan, so the text
// needs no closing NUL; empty text, or text of blanks and parentheses alone, is not a query.
int vqlxeqisqry(ClientContext *ctx, const char *text, uint32_t length)
{
    const char *p = text;
    const char *end = text + length;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (p < end && blank(*p))
        ++p;
    while (p < end && *p == '(') {
        ++p;
        while (p < end && blank(*p))
            ++p;
    }
    if (p >= end)
        return 0;
    /* The matcher reads a NUL-terminated word: take at most its size. */
    char word[KEYWORD_WORD_SIZE + 1];
    size_t n = 0;
    while (p + n < end && n < KEYWORD_WORD_SIZE && !blank(p[n]) && p[n] != '\0') {
        word[n] = p[n];
        ++n;
    }
    word[n] = '\0';
    uint32_t consumed = 0;
    // A keyword that merely begins the word is not enough: the matcher must have used up all n
    // characters.
    return vqlkwd(ctx, word, kQueryWords, &consumed) > 0 && consumed == n ? 1 : 0;
}

int vqlxeqsql(ClientContext *ctx, StatementContext *statement)
{
    ctx->sqlcode = 0;
    if (!vqlsesconnected(ctx->session) || ctx->handles == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 640, 0);
        return 1;
    }
    bool isQuery = false;
    // The first two kinds go down the other path and the next two down the query path whatever
    // their text; an opened cursor in particular is not judged by text at all. Only the remaining
    // kinds are decided by their first word.
    switch (statement->kind) {
    case STATEMENT_INTERNAL:
    case STATEMENT_EXECUTE:
        break;
    case STATEMENT_INTERNAL_QUERY:
    case STATEMENT_OPEN_CURSOR:
        isQuery = true;
        break;
    default:
        isQuery = vqlxeqisqry(ctx, statement->text, statement->textLength) != 0;
        break;
    }
    int result;
    if (isQuery) {
        result = query(ctx, statement);
        if (result)
            adoptLanguage(ctx, statement);
        // Functions called by the query may have written server output while rows were fetched, so
        // it is shown after the report, and also when the query failed.
        if (ctx->set.serverOutput.on && isKind(statement->kind, {1, 9, 5}))
            vqlsopdis(ctx);
        // The handle is null when the prepare failed, and then there is no attribute to read.
        if (ctx->set.showRowship && statement->kind == STATEMENT_BUFFER && statement->statementHandle != nullptr) {
            uint32_t rowship = 0;
            if (!statementAttribute(ctx, statement, &rowship, ZDX_ATTR_ROWSHIP))
                return 0;
            vqlfmt(ctx, CHANNEL_OUTPUT, "_ROWSHIP %s\n", rowship != 0 ? "TRUE" : "FALSE");
        }
    } else {
        result = other(ctx, statement);
    }
    if (statement->commandType == CT_BLOCK && !ctx->implicitResultsActive)
        vqlpriap(ctx);
    printSqlId(ctx);
    return result;
}

// Fields without a parameter start out zero or null, which is what lets vqlstmfre run on a
// statement that never got as far as a prepare. The text is kept by pointer, so the caller must
// hold it until the statement is done, as runText does. The context may also be its own bind
// argument, set after this call.
void vqlstmini(ClientContext *, StatementContext *statement, uint32_t kind, void *cursor, const char *text,
               uint32_t length, StatementCallback bindCallback, void *bindArgument, StatementCallback defineCallback,
               void *defineArgument, StatementCallback rowCallback, void *rowArgument, uint32_t rowsPerFetch)
{
    *statement = StatementContext{};
    statement->kind = kind;
    statement->statementHandle = cursor;
    statement->text = text;
    statement->textLength = length;
    statement->bindCallback = bindCallback;
    statement->bindArgument = bindArgument;
    statement->defineCallback = defineCallback;
    statement->defineArgument = defineArgument;
    statement->rowCallback = rowCallback;
    statement->rowArgument = rowArgument;
    // A fetch must ask for at least one row, so 0 becomes 1.
    statement->rowsPerFetch = rowsPerFetch == 0 ? 1 : rowsPerFetch;
}

// Frees what one run built and clears each pointer and count, so a second call on the same context
// is harmless. vqlxeqImpRset relies on this: it passes release 0 after each result set, and the
// owner's later call with 1 gives back the statement handle. The result is 0 only when that
// release fails; the memory is gone either way.
int vqlstmfre(ClientContext *ctx, StatementContext *statement, int release)
{
    vqlxdpcfr(ctx, statement->selectList);
    statement->selectList = nullptr;
    // These three are only forgotten here, not freed.
    statement->newValueList = nullptr;
    statement->oldValueList = nullptr;
    statement->breakChain = nullptr;
    vqlfre(ctx, statement->defineHandles);
    statement->defineHandles = nullptr;
    vqlfre(ctx, statement->columnReturnCodes);
    statement->columnReturnCodes = nullptr;
    for (uint32_t i = 0; i < statement->headingLineCount; ++i)
        vqlfre(ctx, statement->headingLines[i]);
    vqlfre(ctx, statement->headingLines);
    statement->headingLines = nullptr;
    statement->headingLineCount = 0;
    vqlfre(ctx, statement->rowLine);
    statement->rowLine = nullptr;
    statement->rowLineSize = 0;
    for (uint32_t i = 0; i < statement->ownedBufferCount; ++i)
        vqlfre(ctx, statement->ownedBuffers[i]);
    vqlfre(ctx, statement->ownedBuffers);
    statement->ownedBuffers = nullptr;
    statement->ownedBufferCount = 0;
    int result = 1;
    if (release && statement->statementHandle != nullptr && ctx->handles != nullptr) {
        CallRequest r{};
        r.opcode = ZOP_STMT_RELEASE;
        r.args.stmtRelease = {static_cast<ZDXStmt *>(statement->statementHandle), userError(ctx), nullptr, 0, 0};
        int32_t status = vqlzdx(ctx, &r);
        // Cleared whatever the status, so a failed release is not tried again on the same handle.
        statement->statementHandle = nullptr;
        if (status != ZDX_SUCCESS) {
            vqlieri(ctx, 2221, 1, 2, static_cast<uint32_t>(status), 0u);
            result = 0;
        }
        bool interrupted = vqlsasinterrupted(ctx) != 0;
        // A row limit or an interrupt can end the fetching before the last row. In either case the
        // server is pinged once the statement has been released.
        if ((ctx->set.rowLimit > 0 || interrupted) && ctx->handles->serviceContext != nullptr)
            ZDXPing(static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext), userError(ctx), 0);
    }
    return result;
}

// Leaves the id in two places: as pointer and length in the context for printSqlId, and as the
// substitution variable _SQL_ID. Both paths treat a 0 from here as a failure of the whole
// statement.
int vqlxeqsqlid(ClientContext *ctx, StatementContext *statement)
{
    const char *text = nullptr;
    uint32_t length = 0;
    CallRequest r{};
    r.opcode = ZOP_ATTR_GET;
    r.args.attrGet = {statement->statementHandle, ZDX_HTYPE_STMT, &text, &length, ZDX_ATTR_SQL_ID, sideError(ctx)};
    int32_t status = vqlzdx(ctx, &r);
    if (status != ZDX_SUCCESS) {
        vqlpoezdxerr(ctx, nullptr, sideError(ctx), ZDX_HTYPE_ERROR, status);
        return 0;
    }
    ctx->sqlIdText = text;
    ctx->sqlIdLength = length;
    // An empty id counts as a failure. The context already holds the empty value, so printSqlId
    // prints nothing rather than the id of an earlier statement.
    if (text == nullptr || length == 0)
        return 0;
    // The define needs a NUL-terminated value, which the attribute's text and length do not
    // promise. An id longer than 63 characters would be cut.
    char value[64];
    std::snprintf(value, sizeof value, "%.*s", static_cast<int>(length), text);
    return vqldf1(ctx, "_SQL_ID", value) ? 1 : 0;
}

// Searches only the fourth blank-separated word, and anywhere within it. In "alter session set
// nls_length_semantics=char" that word has 25 characters, the name takes 20, so offsets 0 to 5 are
// tried and offset 0 matches. The name is found with or without a blank before the equals sign.
int vqlxeqsem(ClientContext *, const char *text)
{
    if (text == nullptr)
        return 0;
    const char *p = text;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    for (int word = 1; *p != '\0'; ++word) {
        while (*p != '\0' && blank(*p))
            ++p;
        const char *start = p;
        while (*p != '\0' && !blank(*p))
            ++p;
        if (word == 4) {
            static constexpr char kWanted[] = "nls_length_semantics";
            size_t n = static_cast<size_t>(p - start);
            for (size_t i = 0; i + sizeof kWanted - 1 <= n; ++i)
                if (strncasecmp(start + i, kWanted, sizeof kWanted - 1) == 0)
                    return 1;
            return 0;
        }
    }
    return 0;
}

// Follows "alter session set flagger = level" on the client side. Returns 1 only when a level was
// recognized and stored; any other ALTER SESSION returns 0 and leaves the setting alone.
int vqlxeqaltsess(ClientContext *ctx, const char *text)
{
    if (text == nullptr) {
        vqlieri(ctx, 2086, 1, 0);
        return 0;
    }
    static constexpr const char *kWords[] = {"alter", "session", "set", "flagger"};
    const char *p = text;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    for (const char *word : kWords) {
        while (blank(*p))
            ++p;
        size_t n = std::strlen(word);
        if (strncasecmp(p, word, n) != 0)
            return 0;
        p += n;
        // The word must end here, so "settings" is not taken for "set". The equals sign is
        // accepted as an end for "flagger=full", and is left unread for the check after the loop.
        if (*p != '\0' && !blank(*p) && *p != '=')
            return 0;
    }
    while (blank(*p))
        ++p;
    if (*p != '=')
        return 0;
    ++p;
    while (blank(*p))
        ++p;
    const char *start = p;
    while (*p != '\0' && !blank(*p) && *p != ';')
        ++p;
    size_t n = static_cast<size_t>(p - start);
    static constexpr const char *kLevels[] = {"Off", "Entry", "Intermediate", "Full"};
    for (uint32_t level = 0; level < 4; ++level) {
        // A level may be shortened to any leading part in either case: "inter" gives 2 and "FULL;"
        // gives 3, the semicolon having ended the word. The four names differ in their first
        // letter, so a short form fits only one. Without the n > 0 test an empty level would match
        // "Off", as comparing no characters counts as equal.
        if (n > 0 && n <= std::strlen(kLevels[level]) && strncasecmp(start, kLevels[level], n) == 0) {
            ctx->set.flagger = level;
            return 1;
        }
    }
    return 0;
}

// Shows the result sets a block returned, one after another, by lending the block's own
// StatementContext to the query path. Kind and handle are swapped for each set and put back before
// the next is asked for, because the next set is obtained from the block's handle.
int vqlxeqImpRset(ClientContext *ctx, StatementContext *statement)
{
    // While this is set, vqlxeqsql does not call vqlpriap.
    ctx->implicitResultsActive = 1;
    uint32_t kind = statement->kind;
    void *handle = statement->statementHandle;
    int result = 1;
    for (int count = 1;; ++count) {
        void *next = nullptr;
        uint32_t type = 0;
        CallRequest r{};
        r.opcode = ZOP_STMT_GET_NEXT_RESULT;
        r.args.stmtGetNextResult = {static_cast<ZDXStmt *>(handle), userError(ctx), &next, &type, 0};
        int32_t status = vqlzdx(ctx, &r);
        // The normal end of the loop. A statement without result sets leaves here on the first
        // pass with result 1.
        if (status == ZDX_NO_DATA)
            break;
        if (status != ZDX_SUCCESS) {
            vqlpoezdxerr(ctx, nullptr, userError(ctx), ZDX_HTYPE_ERROR, status);
            result = 0;
            break;
        }
        if (type != ZDX_RESULT_TYPE_SELECT) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 306, 0);
            result = 0;
            break;
        }
        // The counters still hold the values of the block or of the previous set; each set must
        // start its fetching and its row feedback from zero.
        statement->rowsProcessed = 0;
        statement->rowsFetched = 0;
        statement->fetchState = 0;
        statement->rowInBatch = 0;
        statement->statementHandle = next;
        statement->kind = STATEMENT_OPEN_CURSOR;
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 1548, 1, count);
        // The outcome is not looked at, so a set that fails is followed by the next one and the
        // result stays as it was.
        query(ctx, statement);
        // Release 0 frees this set's select list, headings and row buffers but leaves its handle
        // alone, so the next set is described from a clean context.
        vqlstmfre(ctx, statement, 0);
        statement->kind = kind;
        statement->statementHandle = handle;
    }
    statement->kind = kind;
    statement->statementHandle = handle;
    ctx->implicitResultsActive = 0;
    return result;
}
