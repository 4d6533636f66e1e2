/*
** Commit and rollback.  vql3com and the ROLL... shortcut end the user's
** transaction through the call interface; vql3co is the commit of an
** AUTOCOMMIT batch; vql3cmac runs the buffer of an environment created
** with -static, -dynamic or -ac, where a buffer that starts with COMMIT is
** committed directly and never sent as SQL.  vql3cmq and vql3rbac end the
** transaction without a word to the user: the embedded teardown commits,
** and an instance that hit a fatal internal error rolls back before
** anything could make its work permanent.
*/
#include <cstring>

#include "exec/vqlexec.h"
#include "exec/vqlses.h"
#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlpoe.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

bool haveSession(const ClientContext *ctx)
{
    return ctx->handles != nullptr && vqlsesconnected(ctx->session) && ctx->handles->serviceContext != nullptr;
}

int32_t endTransaction(ClientContext *ctx, uint32_t opcode)
{
    CallRequest r{};
    r.opcode = opcode;
    ZopTrans args{static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext),
                  static_cast<ZDXError *>(ctx->handles->error), 0};
    if (opcode == ZOP_TRANS_COMMIT)
        r.args.transCommit = args;
    else
        r.args.transRollback = args;
    return vqlzdx(ctx, &r);
}

/* The end of a transaction with the failure reported; 1 done. */
int endReported(ClientContext *ctx, uint32_t opcode)
{
    if (!haveSession(ctx))
        return 0;
    int32_t status = endTransaction(ctx, opcode);
    if (status != ZDX_SUCCESS)
        vqlpoezdxerr(ctx, nullptr, ctx->handles->error, ZDX_HTYPE_ERROR, status);
    return status == ZDX_SUCCESS ? 1 : 0;
}

constexpr KeywordEntry kCommitWord[] = {{"commit", 0}, {nullptr, 0}};

} // namespace

int32_t vql3com(ClientContext *ctx)
{
    if (!haveSession(ctx))
        return ZDX_ERROR;
    return endTransaction(ctx, ZOP_TRANS_COMMIT);
}

int vql3co(ClientContext *ctx)
{
    if (ctx->set.autocommit.mode == 1 && ctx->set.autocommit.batchCount == 0) {
        if (ctx->set.feedback != 0)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 0, 0);
        return 1;
    }
    int32_t status = vql3com(ctx);
    if (status != ZDX_SUCCESS) {
        if (ctx->handles != nullptr)
            vqlpoezdxerr(ctx, nullptr, ctx->handles->error, ZDX_HTYPE_ERROR, status);
        return 0;
    }
    if (ctx->set.feedback != 0)
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 0, 0);
    return 1;
}

int vql3cmac(ClientContext *ctx, const char *bufferText)
{
    size_t length = bufferText != nullptr ? std::strlen(bufferText) : 0;
    auto *copy = static_cast<char *>(vqlalo(ctx, length + 1));
    if (copy == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 146, 1, static_cast<int>(length));
        return 0;
    }
    if (length > 0)
        std::memcpy(copy, bufferText, length);
    copy[length] = '\0';
    const char *p = copy;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    /* Only the whole word counts: COMMITTED or COMMIT_X is some other text. */
    uint32_t consumed = 0;
    bool commit = vqlkwd(ctx, p, kCommitWord, &consumed) == 1;
    char after = commit ? p[consumed] : '\0';
    commit = commit && (after == '\0' || after == ' ' || after == '\t' || after == '\n' || after == '\r' ||
                        after == ctx->special.sqlTerminator);
    vqlfre(ctx, copy);
    if (!commit)
        return vqlxeqr(ctx);
    int32_t status = vql3com(ctx);
    if (status != ZDX_SUCCESS) {
        if (ctx->handles != nullptr && vqlsesconnected(ctx->session))
            vqlpoezdxerr(ctx, nullptr, ctx->handles->error, ZDX_HTYPE_ERROR, status);
        else
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 640, 0);
    } else if (ctx->set.feedback != 0) {
        vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 0, 0);
        vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
    }
    ctx->inputState = 2;
    ctx->bufferTimingStarted = 0;
    return status == ZDX_SUCCESS ? 1 : 0;
}

int vql3cmq(ClientContext *ctx)
{
    return endReported(ctx, ZOP_TRANS_COMMIT);
}

int vql3rbac(ClientContext *ctx)
{
    return endReported(ctx, ZOP_TRANS_ROLLBACK);
}

int vql3ro(ClientContext *ctx, const char *)
{
    if (!haveSession(ctx)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 640, 0);
        return 0;
    }
    if (!vql3rbac(ctx))
        return 0;
    if (ctx->set.feedback != 0)
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 1, 0);
    return 1;
}
