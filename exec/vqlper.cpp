/*
** Row prefetch, LOB prefetch and the statement cache: the three settings
** handed to the call interface, each as one attribute call.  The query
** path sets the two prefetch sizes before every query; SET and SHOW
** STATEMENTCACHE resize and read the session's cache.
*/
#include "exec/vqlstm.h"
#include "foundation/vqlpoe.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

int attributeCall(ClientContext *ctx, uint32_t opcode, void *handle, uint32_t type, void *value, uint32_t attribute)
{
    auto *err = static_cast<ZDXError *>(ctx->handles->error);
    CallRequest r{};
    r.opcode = opcode;
    if (opcode == ZOP_ATTR_SET)
        r.args.attrSet = {handle, type, value, 0, attribute, err};
    else
        r.args.attrGet = {handle, type, value, nullptr, attribute, err};
    int32_t status = vqlzdx(ctx, &r);
    if (status == ZDX_SUCCESS)
        return 1;
    vqlpoezdxerr(ctx, nullptr, err, ZDX_HTYPE_ERROR, status);
    return 0;
}

} // namespace

int vqlpersetRowPref(ClientContext *ctx, StatementContext *statement)
{
    uint32_t rows = ctx->set.rowPrefetch;
    return attributeCall(ctx, ZOP_ATTR_SET, statement->statementHandle, ZDX_HTYPE_STMT, &rows,
                         ZDX_ATTR_PREFETCH_ROWS);
}

int vqlpersetLOBPref(ClientContext *ctx)
{
    uint32_t bytes = ctx->set.lobPrefetch;
    return attributeCall(ctx, ZOP_ATTR_SET, ctx->handles->session, ZDX_HTYPE_SESSION, &bytes,
                         ZDX_ATTR_LOBPREFETCH_SIZE);
}

int vqlpersetstmtcache(ClientContext *ctx, uint32_t size)
{
    return attributeCall(ctx, ZOP_ATTR_SET, ctx->handles->serviceContext, ZDX_HTYPE_SVCCTX, &size,
                         ZDX_ATTR_STMTCACHESIZE);
}

int vqlpergetstmtcache(ClientContext *ctx, uint32_t value)
{
    uint32_t slot = value;
    return attributeCall(ctx, ZOP_ATTR_GET, ctx->handles->serviceContext, ZDX_HTYPE_SVCCTX, &slot,
                         ZDX_ATTR_STMTCACHESIZE);
}
