/*
** Bind variables.  STAND-IN: VARIABLE is not built yet, so the list is
** always empty: a statement without placeholders binds nothing, and one
** with placeholders is refused before it runs, since none of its names can
** be declared.
*/
#include "exec/vqlbnd.h"
#include "exec/vqlexec.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlpoe.h"
#include "vqlctx.h"
#include "vqlzdx.h"

void vqlbndfreeall(ClientContext *) {}

int vqlbndxbind(ClientContext *ctx, StatementContext *statement, void *)
{
    char *names[5] = {};
    uint8_t nameLengths[5] = {};
    char *indicatorNames[5] = {};
    uint8_t indicatorLengths[5] = {};
    uint8_t duplicates[5] = {};
    ZDXBind *handles[5] = {};
    int32_t found = 0;
    CallRequest r{};
    r.opcode = ZOP_STMT_GET_BIND_INFO;
    r.args.stmtGetBindInfo = {static_cast<ZDXStmt *>(statement->statementHandle),
                              static_cast<ZDXError *>(ctx->handles->error), 5, 1, &found, names, nameLengths,
                              indicatorNames, indicatorLengths, duplicates, handles};
    int32_t status = vqlzdx(ctx, &r);
    if (status == ZDX_NO_DATA)
        return 1;
    if (status != ZDX_SUCCESS) {
        vqlpoezdxerr(ctx, statement, ctx->handles->error, ZDX_HTYPE_ERROR, status);
        return 0;
    }
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 9201, 1, "VARIABLE");
    return 0;
}
