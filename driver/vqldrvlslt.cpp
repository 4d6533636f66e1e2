/*
** The last successful login time after a logon: the server keeps it per
** user and hands the session the one before this logon; a first logon has
** none, and nothing is printed then.
*/
#include <cstring>

#include "driver/vqldrv.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlpoe.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

constexpr char kLoginTimeFormat[] = "Dy Mon DD YYYY HH24:MI:SS TZR TZD";

void *allocateDateTime(ClientContext *ctx)
{
    void *descriptor = nullptr;
    CallRequest r{};
    r.opcode = ZOP_DESCRIPTOR_ALLOC;
    r.args.descriptorAlloc = {ctx->handles->environment, &descriptor, ZDX_DTYPE_DATETIME, 0, nullptr};
    int32_t status = vqlzdx(ctx, &r);
    if (status != ZDX_SUCCESS) {
        vqlpoezdxerr(ctx, nullptr, ctx->handles->environment, ZDX_HTYPE_ENV, status);
        return nullptr;
    }
    return descriptor;
}

void freeDateTime(ClientContext *ctx, void *descriptor)
{
    CallRequest r{};
    r.opcode = ZOP_DESCRIPTOR_FREE;
    r.args.descriptorFree = {descriptor, ZDX_DTYPE_DATETIME};
    vqlzdx(ctx, &r);
}

/* The session's last login time as text; 0 when there is none or a call
** failed (reported). */
int loginTimeText(ClientContext *ctx, void *descriptor, char *text, uint32_t *size)
{
    HandleSet *h = ctx->handles;
    auto *error = static_cast<ZDXError *>(h->error);
    const ZDXDateTime *last = nullptr;
    CallRequest r{};
    r.opcode = ZOP_ATTR_GET;
    r.args.attrGet = {h->session, ZDX_HTYPE_SESSION, &last, nullptr, ZDX_ATTR_LAST_LOGON_TIME, error};
    int32_t status = vqlzdx(ctx, &r);
    if (status == ZDX_SUCCESS && last == nullptr)
        return 0;
    if (status == ZDX_SUCCESS)
        status = ZDXDateTimeAssign(h->environment, error, last, static_cast<ZDXDateTime *>(descriptor));
    if (status == ZDX_SUCCESS)
        status = ZDXDateTimeToText(h->environment, error, static_cast<ZDXDateTime *>(descriptor), kLoginTimeFormat,
                                   static_cast<uint8_t>(sizeof kLoginTimeFormat - 1), 3, nullptr, 0, size, text);
    if (status != ZDX_SUCCESS) {
        vqlpoezdxerr(ctx, nullptr, error, ZDX_HTYPE_ERROR, status);
        return 0;
    }
    return 1;
}

} // namespace

void vqldrvlslt(ClientContext *ctx)
{
    if (ctx->handles == nullptr || ctx->handles->session == nullptr)
        return;
    void *descriptor = allocateDateTime(ctx);
    if (descriptor == nullptr)
        return;
    char text[64];
    uint32_t size = sizeof text;
    if (loginTimeText(ctx, descriptor, text, &size)) {
        text[size < sizeof text ? size : sizeof text - 1] = '\0';
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 1549, 1, text);
    }
    freeDateTime(ctx, descriptor);
}
