/*
** Small wrappers over the gateway: descriptors and type descriptors under
** the instance's environment, RAW values, and the hand-over between the
** service context and the legacy host data area around legacy calls.
**
** The host data area (`hostDataArea`) is made over the service context at
** the first hand-over and pointed at it again at each one, marked as a
** connected session unless the session record says there is none; a
** failure prints the error records.
*/
#include "vqlctx.h"
#include "exec/vqlses.h"
#include "platform/legacy/legacy.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlpoe.h"
#include "vqlzdx.h"
#include "vqlzdxgrp.h"

void vqlzdxreport(ClientContext *ctx, void *handle, uint32_t type, int32_t status)
{
    vqlpoezdxerr(ctx, nullptr, handle, type, status);
}

int vqlzdxGetLoc(ClientContext *ctx, void **slot, uint32_t type)
{
    if (slot == nullptr) {
        vqlieri(ctx, 2143, 1, 1, type);
        return 0;
    }
    CallRequest r{};
    r.opcode = ZOP_DESCRIPTOR_ALLOC;
    r.args.descriptorAlloc = {ctx->handles->environment, slot, type, 0, nullptr};
    const int32_t status = vqlzdx(ctx, &r);
    if (status != 0) {
        vqlzdxreport(ctx, ctx->handles->environment, ZDX_HTYPE_ENV, status);
        *slot = nullptr;
        return 0;
    }
    return 1;
}

int32_t vqlzdxLocFree(ClientContext *ctx, void *descriptor, uint32_t type)
{
    CallRequest r{};
    r.opcode = ZOP_DESCRIPTOR_FREE;
    r.args.descriptorFree = {descriptor, type};
    return vqlzdx(ctx, &r);
}

ZDXType *vqlzdxTdoGet(ClientContext *ctx, const char *name, uint32_t length, ZDXError *err)
{
    ZDXType *type = nullptr;
    CallRequest r{};
    r.opcode = ZOP_TYPE_BY_NAME;
    r.args.typeByName = {static_cast<ZDXEnv *>(ctx->handles->environment),
                         err,
                         static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext),
                         nullptr,
                         0,
                         name,
                         length,
                         nullptr,
                         0,
                         10,
                         0,
                         &type};
    if (vqlzdx(ctx, &r) != 0)
        return nullptr;
    return type;
}

int32_t vqlzdxTdoFree(ClientContext *ctx, ZDXType *type, ZDXError *err)
{
    CallRequest r{};
    r.opcode = ZOP_OBJECT_UNPIN;
    r.args.objectUnpin = {static_cast<ZDXEnv *>(ctx->handles->environment), err, type};
    return vqlzdx(ctx, &r);
}

void vqlzdxraw(ClientContext *ctx, const ZDXRaw *raw, uint32_t *size, uint8_t **data)
{
    auto *env = static_cast<ZDXEnv *>(ctx->handles->environment);
    *size = ZDXRawSize(env, raw);
    *data = ZDXRawPtr(env, raw);
}

namespace {

/* Every error record of the handle, one plain line each. */
void printErrorRecords(ClientContext *ctx, ZDXError *err)
{
    for (uint32_t record = 1;; ++record) {
        char text[250] = "";
        int32_t code = 0;
        CallRequest r{};
        r.opcode = ZOP_ERROR_GET;
        r.args.errorGet = {err, record, nullptr, &code, text, sizeof text, ZDX_HTYPE_ERROR};
        if (vqlzdx(ctx, &r) != 0)
            return;
        text[sizeof text - 1] = '\0';
        vqlfmt(ctx, CHANNEL_ERROR, "%s\n", text);
    }
}

/* The hand-over succeeds when there is a service context to work on. */
bool handOver(ClientContext *ctx, void **serviceContextSlot, ZDXError *err)
{
    if (serviceContextSlot != nullptr && *serviceContextSlot != nullptr)
        return true;
    printErrorRecords(ctx, err);
    return false;
}

} // namespace

void vqlzdxs2h(ClientContext *ctx, void **serviceContextSlot, ZDXError *err)
{
    if (!ctx->serverAttached)
        return;
    if (!handOver(ctx, serviceContextSlot, err))
        return;
    auto *svc = static_cast<ZDXSvcCtx *>(*serviceContextSlot);
    if (ctx->hostDataArea == nullptr && legacyAreaOpen(svc, &ctx->hostDataArea) != 0) {
        vqlfmt(ctx, CHANNEL_ERROR, "%s\n", "ZDL-01012: not logged on");
        return;
    }
    legacyAreaBind(ctx->hostDataArea, svc, vqlsesconnected(ctx->session) ? 1 : 0);
}

void vqlzdxhdafre(ClientContext *ctx)
{
    legacyAreaClose(ctx->hostDataArea);
    ctx->hostDataArea = nullptr;
}

void vqlzdxh2s(ClientContext *ctx, void **serviceContextSlot, ZDXError *err)
{
    if (!ctx->serverAttached)
        return;
    handOver(ctx, serviceContextSlot, err);
}
