/*
** Commit and rollback.  vql3cmac and vql3rbac end the transaction through
** the call interface without a word to the user: the embedded teardown
** commits, and an instance that hit a fatal internal error rolls back
** before anything could make its work permanent.  The ROLLBACK command
** shortcut (vql3ro) is a STAND-IN until the completion feedback is built:
** it rolls back silently.
*/
#include "vqlctx.h"
#include "exec/vqlexec.h"
#include "foundation/vqlpoe.h"
#include "exec/vqlses.h"
#include "vqlzdx.h"

namespace {

int endTransaction(ClientContext *ctx, uint32_t opcode)
{
    if (ctx->handles == nullptr || !vqlsesconnected(ctx->session) || ctx->handles->serviceContext == nullptr)
        return 0;
    CallRequest r{};
    r.opcode = opcode;
    ZopTrans args{static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext),
                  static_cast<ZDXError *>(ctx->handles->error), 0};
    if (opcode == ZOP_TRANS_COMMIT)
        r.args.transCommit = args;
    else
        r.args.transRollback = args;
    int32_t status = vqlzdx(ctx, &r);
    if (status != 0)
        vqlpoezdxerr(ctx, nullptr, ctx->handles->error, ZDX_HTYPE_ERROR, status);
    return status == 0 ? 1 : 0;
}

} // namespace

int vql3cmac(ClientContext *ctx)
{
    return endTransaction(ctx, ZOP_TRANS_COMMIT);
}

int vql3rbac(ClientContext *ctx)
{
    return endTransaction(ctx, ZOP_TRANS_ROLLBACK);
}

int vql3ro(ClientContext *ctx, const char *)
{
    return vql3rbac(ctx);
}
