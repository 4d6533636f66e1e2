/*
** LOB pieces and nested cursors for the printers.  The fetch reads the
** first chunk of each CLOB or BLOB value; the chunks after it are read
** here when a printer has used up the one in hand, up to LONG characters
** (BLOB bytes, shown as hexadecimal) counted from LOBOFFSET.  A cursor
** column's report is printed through statement execution like any query.
*/
#include "exec/vqlstm.h"
#include "foundation/vqlpoe.h"
#include "report/vqlqry.h"
#include "vqlctx.h"
#include "vqlzdx.h"

int vqlpdeLob(ClientContext *ctx, SelectColumn *column, uint32_t *amount)
{
    *amount = 0;
    if ((column->displayType != DISPLAY_CLOB && column->displayType != DISPLAY_BLOB) || column->valueComplete)
        return 2;
    /* vqlfetlobnext has reported a failed read itself; the printers then
    ** go on as after the last piece. */
    if (!vqlfetlobnext(ctx, column))
        return 2;
    *amount = column->valueLength;
    return 0;
}

int vqlpdeRCurs(ClientContext *ctx, StatementContext *, SelectColumn *column)
{
    CallRequest r{};
    r.opcode = ZOP_RESULT_SET_TO_STMT;
    r.args.resultSetToStmt = {static_cast<ZDXResultSet *>(column->handle), static_cast<ZDXError *>(ctx->handles->error)};
    int32_t status = vqlzdx(ctx, &r);
    if (status != ZDX_SUCCESS) {
        vqlpoezdxerr(ctx, nullptr, ctx->handles->error, ZDX_HTYPE_ERROR, status);
        return 1;
    }
    StatementContext nested;
    vqlstmini(ctx, &nested, STATEMENT_OPEN_CURSOR, column->handle, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
              nullptr, nullptr, ctx->set.arraySize);
    vqlxeqsql(ctx, &nested);
    vqlstmfre(ctx, &nested, 0);
    return 1;
}
