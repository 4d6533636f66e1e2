/*
** The internal statement runners.  vqlsstu runs a text of another command
** through the executor with a StatementKind that decides what is printed;
** vqlssti prepares, binds, executes and fetches under the caller's control
** through callbacks, reporting failures aloud or only by their code.
** Neither touches the SQL buffer.
*/
#include "exec/vqlses.h"
#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlpoe.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

// Runs statements on behalf of other commands, by two routes that share the StatementContext.
// vqlsstu fills one in and leaves the whole run to the executor, vqlxeqsql. vqlssti checks its
// arguments and the connection, then lets runQuery go through prepare, bind callback, execute,
// define callback and a fetch loop with a row callback. A callback returns 1 to go on; another
// value stops the run. Server failures are read from handles->error and end up in ctx->sqlcode and
// the caller's error slot, and both routes free the statement before returning.
ZDXError *userError(const ClientContext *ctx)
{
    return static_cast<ZDXError *>(ctx->handles->error);
}

/* A failure of the callback runner: printed unless quiet; the code goes to
** the caller's slot and SQLCODE. */
int failed(ClientContext *ctx, StatementContext *statement, int32_t status, int quiet, int32_t *errorCode)
{
    int32_t code = quiet ? vqlpoegen(ctx, userError(ctx), ZDX_HTYPE_ERROR, status, 1)
                         : vqlpoezdxerr(ctx, statement, userError(ctx), ZDX_HTYPE_ERROR, status);
    if (errorCode != nullptr)
        *errorCode = code;
    ctx->sqlcode = code;
    return 0;
}

// The code is taken from ctx->sqlcode, where the callback's own failure is expected. vqlssti
// zeroes that field first, so a callback that stops the run without setting it yields 0.
int callbackFailed(ClientContext *ctx, int32_t *errorCode)
{
    if (errorCode != nullptr)
        *errorCode = ctx->sqlcode;
    return 0;
}

// Returns at the first failure without freeing anything; vqlssti frees the statement on every
// outcome.
int runQuery(ClientContext *ctx, StatementContext *statement, int quiet, int32_t *errorCode)
{
    CallRequest r{};
    r.opcode = ZOP_STMT_PREPARE2;
    r.args.stmtPrepare2 = {static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext),
                           reinterpret_cast<ZDXStmt **>(&statement->statementHandle),
                           userError(ctx),
                           statement->text,
                           statement->textLength,
                           nullptr,
                           0,
                           ZDX_NTV_SYNTAX,
                           0x20};
    int32_t status = vqlzdx(ctx, &r);
    if (status != ZDX_SUCCESS) {
        // No handle is left behind for vqlstmfre to release after a failed prepare.
        statement->statementHandle = nullptr;
        return failed(ctx, nullptr, status, quiet, errorCode);
    }
    if (statement->bindCallback != nullptr && statement->bindCallback(ctx, statement, statement->bindArgument) != 1)
        return callbackFailed(ctx, errorCode);
    CallRequest e{};
    e.opcode = ZOP_STMT_EXECUTE;
    // A query is executed with 0 iterations, which runs it without fetching, so that the define
    // callback can attach its buffers before the first fetch. Other statements need 1 to take
    // effect.
    uint32_t iterations = statement->kind == STATEMENT_INTERNAL ? 1 : 0;
    e.args.stmtExecute = {static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext),
                          static_cast<ZDXStmt *>(statement->statementHandle),
                          userError(ctx),
                          iterations,
                          0,
                          nullptr,
                          nullptr,
                          0};
    status = vqlzdx(ctx, &e);
    if (status != ZDX_SUCCESS)
        return failed(ctx, statement, status, quiet, errorCode);
    // There are no rows to collect, so the define and row callbacks are not used for this kind.
    if (statement->kind == STATEMENT_INTERNAL)
        return 1;
    if (statement->defineCallback != nullptr &&
        statement->defineCallback(ctx, statement, statement->defineArgument) != 1)
        return callbackFailed(ctx, errorCode);
    for (;;) {
        CallRequest f{};
        f.opcode = ZOP_STMT_FETCH2;
        f.args.stmtFetch2 = {static_cast<ZDXStmt *>(statement->statementHandle), userError(ctx),
                             statement->rowsPerFetch, ZDX_FETCH_NEXT, 0, 0};
        status = vqlzdx(ctx, &f);
        // The loop does not read values piece by piece, so a request for more data ends the run
        // with an internal error.
        if (status == ZDX_NEED_DATA) {
            vqlieri(ctx, 2423, 1, 1, 99u);
            return 0;
        }
        if (status != ZDX_SUCCESS && status != ZDX_NO_DATA)
            return failed(ctx, statement, status, quiet, errorCode);
        // The row count is a running total, so the old value is kept to tell whether this fetch
        // added rows. With 10 rows a fetch and 23 in the result, the totals are 10, 20 and 23, and
        // the last fetch reports no more data yet still brings 3 rows. With exactly 20, the third
        // fetch adds none and the row callback is not called.
        uint64_t before = statement->rowsFetched;
        CallRequest a{};
        a.opcode = ZOP_ATTR_GET;
        a.args.attrGet = {statement->statementHandle, ZDX_HTYPE_STMT, &statement->rowsFetched, nullptr,
                          ZDX_ATTR_UB8_ROW_COUNT, userError(ctx)};
        // A separate variable, because the fetch status is tested again at the bottom of the loop.
        int32_t attr = vqlzdx(ctx, &a);
        if (attr != ZDX_SUCCESS)
            return failed(ctx, statement, attr, quiet, errorCode);
        /* The last batch may hold rows too: they reach the row callback like
        ** every other batch, so no row is lost at the end of a result. */
        bool rows = statement->rowsFetched > before;
        if (rows && statement->rowCallback != nullptr &&
            statement->rowCallback(ctx, statement, statement->rowArgument) != 1)
            return callbackFailed(ctx, errorCode);
        if (status == ZDX_NO_DATA)
            return 1;
    }
}

} // namespace

// The result is the executor's alone; the outcome of freeing the statement is not passed on.
int vqlsstu(ClientContext *ctx, const char *text, uint32_t length, uint32_t kind, StatementCallback bindCallback,
            void *bindArgument)
{
    StatementContext statement;
    vqlstmini(ctx, &statement, kind, nullptr, text, length, bindCallback, bindArgument, nullptr, nullptr, nullptr,
              nullptr, ctx->set.arraySize);
    int result = vqlxeqsql(ctx, &statement);
    vqlstmfre(ctx, &statement, 1);
    return result;
}

// Success is told by the return value, not by errorCode: a wrong kind or a missing connection
// returns 0 with errorCode still 0, and both are reported even when quiet is set.
int vqlssti(ClientContext *ctx, const char *text, uint32_t length, uint32_t kind, StatementCallback bindCallback,
            void *bindArgument, StatementCallback defineCallback, void *defineArgument, StatementCallback rowCallback,
            void *rowArgument, int quiet, int32_t *errorCode, uint32_t rowsPerFetch)
{
    if (errorCode != nullptr)
        *errorCode = 0;
    // runQuery treats whatever is not STATEMENT_INTERNAL as a query, so other kinds are turned
    // away here.
    if (kind != STATEMENT_INTERNAL_QUERY && kind != STATEMENT_INTERNAL) {
        vqlieri(ctx, 2420, 1, 1, kind);
        return 0;
    }
    ctx->sqlcode = 0;
    // runQuery uses the handles without checking them, so this test must come before it.
    if (!vqlsesconnected(ctx->session) || ctx->handles == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 640, 0);
        return 0;
    }
    StatementContext statement;
    vqlstmini(ctx, &statement, kind, nullptr, text, length, bindCallback, bindArgument, defineCallback,
              defineArgument, rowCallback, rowArgument, rowsPerFetch);
    int result = runQuery(ctx, &statement, quiet, errorCode);
    vqlstmfre(ctx, &statement, 1);
    return result;
}
