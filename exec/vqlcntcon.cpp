/*
** The call level of a connection: attaching the server handle, beginning
** the user's session (with the fresh-attach retries the server may ask
** for), recording it with the server's release, and ending it again.
** Every server error goes to the status handler unless a caller has a
** remedy for it.
*/
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "admin/vqladm.h"
#include "exec/vqlcid.h"
#include "exec/vqlcon.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlpoe.h"
#include "exec/vqlses.h"
#include "vqlzdx.h"

namespace {

// A connection is made in layers: vqlcntcon prepares the handles, vqlcntatt attaches the server,
// vqlcntses begins the session, and vqlcntss records it and has vqlcntver ask for the release.
// They share the handles in ctx->handles, the session record and ctx->serverAttached, which tells
// the next connect whether an attachment must be dropped first. The server must be attached and
// the credentials set on the session handle before the session begins. vqlcntdis ends the session
// and resets the record, but makes no detach call itself.
constexpr int32_t kFreshAttachNeeded = 24327;
constexpr int32_t kConnectionLost = 3135;
// Bounds the retries, so a server that keeps asking for a fresh attach cannot hold the client in
// the loop.
constexpr int kFreshAttachRounds = 20;

ZDXError *errorHandle(ClientContext *ctx)
{
    return static_cast<ZDXError *>(ctx->handles->error);
}

int32_t report(ClientContext *ctx, int32_t status)
{
    vqlpoezdxerr(ctx, nullptr, ctx->handles->error, ZDX_HTYPE_ERROR, status);
    return status;
}

int32_t firstCode(ClientContext *ctx)
{
    int32_t code = 0;
    char text[ERROR_TEXT_SIZE];
    // With no error record the result is 0, which matches none of the codes the callers test for.
    if (vqlpoerec(ctx->handles->error, ZDX_HTYPE_ERROR, 1, &code, text, sizeof text) != 0)
        return 0;
    return code;
}

int32_t setAttr(ClientContext *ctx, void *handle, uint32_t type, const void *value, uint32_t size,
                uint32_t attribute)
{
    CallRequest r{};
    r.opcode = ZOP_ATTR_SET;
    r.args.attrSet = {handle, type, const_cast<void *>(value), size, attribute, errorHandle(ctx)};
    return vqlzdx(ctx, &r);
}

// Null counts as length 0, so an absent user, password, edition or identifier can be passed on
// without a test.
uint32_t length(const char *text)
{
    return text == nullptr ? 0 : static_cast<uint32_t>(std::strlen(text));
}

} // namespace

void vqlcntwarnbaner(ClientContext *ctx, uint32_t attribute)
{
    HandleSet *h = ctx->handles;
    bool server = attribute == ZDX_ATTR_SERVER_BANNER;
    const char *text = nullptr;
    uint32_t size = 0;
    CallRequest r{};
    r.opcode = ZOP_ATTR_GET;
    // The attribute selects the handle: the server banner is read from the server handle, and
    // other attributes from the session handle.
    r.args.attrGet = {server ? h->server : h->session, server ? ZDX_HTYPE_SERVER : ZDX_HTYPE_SESSION, &text, &size,
                      attribute, errorHandle(ctx)};
    int32_t status = vqlzdx(ctx, &r);
    if (status != 0) {
        report(ctx, status);
        return;
    }
    // The text is printed by its returned size, so it need not end in a null byte.
    if (text != nullptr && size > 0)
        vqlfmt(ctx, CHANNEL_BANNER, "%.*s\n\n", static_cast<int>(size), text);
}

int32_t vqlcntatt(ClientContext *ctx, const char *identifier)
{
    HandleSet *h = ctx->handles;
    CallRequest r{};
    r.opcode = ZOP_SERVER_ATTACH;
    r.server = static_cast<ZDXServer *>(h->server);
    r.args.serverAttach = {errorHandle(ctx), identifier, static_cast<int32_t>(length(identifier)), 0};
    int32_t status = vqlzdx(ctx, &r);
    if (status == 0) {
        if (!ctx->silent)
            vqlcntwarnbaner(ctx, ZDX_ATTR_SERVER_BANNER);
        // Attaching is not enough: the service context must also point to the server handle. The
        // attached flag is set only when both steps have succeeded.
        status = setAttr(ctx, h->serviceContext, ZDX_HTYPE_SVCCTX, h->server, 0, ZDX_ATTR_SERVER);
    }
    // The status is returned without a report, so that vqlcntses can read the error code and
    // decide whether to try again.
    if (status != 0) {
        ctx->serverAttached = 0;
        return status;
    }
    vqlsesspv(ctx, ctx->session, SESFIELD_IDENTIFIER, const_cast<char *>(identifier != nullptr ? identifier : ""),
              length(identifier));
    ctx->serverAttached = 1;
    return 0;
}

int32_t vqlcntdta(ClientContext *ctx)
{
    CallRequest r{};
    r.opcode = ZOP_SERVER_DETACH;
    r.server = static_cast<ZDXServer *>(ctx->handles->server);
    r.args.serverDetach = {errorHandle(ctx), 0};
    int32_t status = vqlzdx(ctx, &r);
    if (status != 0)
        report(ctx, status);
    // The identifier and the flag are cleared even if the detach failed. A caller that still needs
    // the identifier must copy it beforehand.
    vqlsesipv(ctx, ctx->session, SESFIELD_IDENTIFIER);
    ctx->serverAttached = 0;
    return status;
}

int vqlcntdetach(ClientContext *ctx)
{
    return vqlcntdta(ctx);
}

uint32_t vqlcntrelease(uint32_t v, uint32_t parts[5])
{
    // From release 18 on, the five parts take 8, 8, 4, 8 and 4 bits; before that they take 8, 4,
    // 8, 4 and 8. So 0x13030000 gives 19, 3, 0, 0, 0 and the result 1903000000, while 0x0B200400
    // gives 11, 2, 0, 4, 0 and 1102000400.
    if (v >> 24 >= 18) {
        parts[0] = v >> 24;
        parts[1] = (v >> 16) & 255;
        parts[2] = (v >> 12) & 15;
        parts[3] = (v >> 4) & 255;
        parts[4] = v & 15;
    } else {
        parts[0] = v >> 24;
        parts[1] = (v >> 20) & 15;
        parts[2] = (v >> 12) & 255;
        parts[3] = (v >> 8) & 15;
        parts[4] = v & 255;
    }
    /* Two digits a part: a part of 100 or more would spill into its
    ** neighbour, so it is held at 99. */
    uint32_t decimal = 0;
    for (int i = 0; i < 5; i++)
        decimal = decimal * 100 + (parts[i] > 99 ? 99 : parts[i]);
    return decimal;
}

void vqlcntver(ClientContext *ctx)
{
    SessionRecord *s = ctx->session;
    uint32_t decimal = 0;
    char banner[500] = "";
    // Without a full session the server is not asked. The code below still runs, so the variables
    // are reset to an empty banner and release 0 rather than keeping those of an earlier
    // connection.
    if (vqlsesconnected(s) && !(s->preliminaryRequested & 1) && !(s->mode & SESMODE_PRELIM)) {
        uint32_t packed = 0;
        CallRequest r{};
        r.opcode = ZOP_SERVER_RELEASE2;
        r.args.serverRelease2 = {ctx->handles->serviceContext, errorHandle(ctx), banner, sizeof banner,
                                 static_cast<uint8_t>(ZDX_HTYPE_SVCCTX), &packed, 0};
        if (vqlzdx(ctx, &r) == 0) {
            uint32_t parts[5];
            decimal = vqlcntrelease(packed, parts);
        } else {
            // A failed call may have left part of a text in the buffer.
            banner[0] = '\0';
        }
    }
    ctx->set.serverVersion = decimal;
    banner[sizeof banner - 1] = '\0';
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", decimal);
    vqldf1(ctx, "_Z_VERSION", banner);
    vqldf1(ctx, "_Z_RELEASE", digits);
    vqlsessvar(ctx, s, SESVAR_VERSION, decimal);
}

void vqlcntss(ClientContext *ctx, uint32_t credentialKind, uint32_t mode)
{
    SessionRecord *s = ctx->session;
    // The record is filled before vqlcntver runs, because that function reads it to decide whether
    // the server can be asked.
    vqlsessvar(ctx, s, SESVAR_CREDENTIAL, credentialKind);
    vqlsessvar(ctx, s, SESVAR_MODE, mode);
    vqlsessvar(ctx, s, SESVAR_STATE, (mode & SESMODE_PRELIM) ? SESSION_IDLE_INSTANCE : SESSION_CONNECTED);
    vqlcntver(ctx);
}

int32_t vqlcntses(ClientContext *ctx, uint32_t credentialKind, uint32_t mode)
{
    int32_t status = vqlsesbgn(ctx, credentialKind, mode);
    // Status 1 counts as a session that has begun, and it is passed on so the caller can tell it
    // from a plain 0.
    if (status == 0 || status == 1) {
        if (!ctx->silent)
            vqlcntwarnbaner(ctx, ZDX_ATTR_SESSION_BANNER);
        vqlcntss(ctx, credentialKind, mode);
        return status;
    }
    int32_t code = firstCode(ctx);
    for (int round = 0; code == kFreshAttachNeeded && status != 0 && round < kFreshAttachRounds; round++) {
        SessionRecord *s = ctx->session;
        char identifier[LOGON_PART_SIZE];
        // Copied before the detach, because vqlcntdta clears this field of the record; it is put
        // back right after.
        std::snprintf(identifier, sizeof identifier, "%s", s->connectIdentifier != nullptr ? s->connectIdentifier : "");
        if (ctx->serverAttached) {
            int32_t detached = vqlcntdta(ctx);
            vqlsesspv(ctx, s, SESFIELD_IDENTIFIER, identifier, length(identifier));
            if (detached != 0)
                return detached;
        }
        status = vqlcntatt(ctx, identifier);
        if (status != 0) {
            // The new error decides what happens next: another round follows only if the server
            // asks for a fresh attach again, and any other code ends the loop with this status.
            code = firstCode(ctx);
            continue;
        }
        if (vqlsesconnected(s))
            return vqlsesend(ctx);
        status = vqlsesbgn(ctx, credentialKind, mode);
        if (status == 0 || status == 1) {
            if (!ctx->silent)
                vqlcntwarnbaner(ctx, ZDX_ATTR_SESSION_BANNER);
            vqlcntss(ctx, credentialKind, mode);
        } else {
            code = firstCode(ctx);
        }
    }
    return status;
}

int32_t vqlcntcon(ClientContext *ctx, const char *user, const char *password, const char *identifier,
                  const char *edition, uint32_t credentialKind, uint32_t mode)
{
    HandleSet *h = ctx->handles;
    // An instance set for the client stands in for a missing identifier, except for the word local
    // in any case, which leaves the identifier as it was given.
    if ((identifier == nullptr || identifier[0] == '\0') && ctx->instanceText != nullptr &&
        ctx->instanceText[0] != '\0' && strcasecmp(ctx->instanceText, "local") != 0)
        identifier = ctx->instanceText;

    if (ctx->serverAttached) {
        /* A fresh pair of session handles: nothing of the old session's
        ** credentials stays behind in them. */
        struct Pair {
            void **session;
            void *serviceContext;
        };
        // Each session handle goes with the service context that refers to it. After the old
        // handle is freed and a new one allocated, the context must be pointed to the new one, or
        // it would keep the freed handle.
        const Pair pairs[] = {{&h->session, h->serviceContext}, {&h->session2, h->serviceContext2}};
        for (const Pair &pair : pairs) {
            void **slot = pair.session;
            if (*slot != nullptr) {
                int32_t status = vqlcnthdf(ctx, slot, ZDX_HTYPE_SESSION);
                if (status != 0) {
                    vqlieri(ctx, 2167, 0, 2, static_cast<uint32_t>(status), 9u);
                    return status;
                }
            }
            int32_t status = vqlcnthda(ctx, h->environment, slot, ZDX_HTYPE_SESSION);
            if (status == 0)
                status = vqlcntsvcses(ctx, pair.serviceContext, *slot);
            if (status != 0) {
                vqlieri(ctx, 2166, 0, 2, static_cast<uint32_t>(status), 9u);
                return status;
            }
        }
    }

    // The same server handle is used for the new attachment, so the old one is dropped first. A
    // failed detach is reported there and does not stop the connect.
    if (ctx->serverAttached)
        vqlcntdta(ctx);
    int32_t status = vqlcntatt(ctx, identifier);
    if (status != 0)
        return status;

    // The first attribute that fails skips the rest, and no session is begun with half of its
    // credentials.
    status = setAttr(ctx, h->session, ZDX_HTYPE_SESSION, edition, length(edition), ZDX_ATTR_EDITION);
    if (status == 0)
        status = setAttr(ctx, h->session, ZDX_HTYPE_SESSION, user, length(user), ZDX_ATTR_USERNAME);
    if (status == 0)
        status = setAttr(ctx, h->session, ZDX_HTYPE_SESSION, password, length(password), ZDX_ATTR_PASSWORD);
    // The loop above runs only when a server was attached, so on a first connect this is where the
    // service context gets its session.
    if (status == 0)
        status = setAttr(ctx, h->serviceContext, ZDX_HTYPE_SVCCTX, h->session, 0, ZDX_ATTR_SESSION);
    if (status != 0)
        return status;
    return vqlcntses(ctx, credentialKind, mode);
}

int32_t vqlcntsvcses(ClientContext *ctx, void *serviceContext, void *session)
{
    // A missing context is not an error, so the second pair can be renewed even when it has none.
    if (serviceContext == nullptr)
        return 0;
    return setAttr(ctx, serviceContext, ZDX_HTYPE_SVCCTX, session, 0, ZDX_ATTR_SESSION);
}

int32_t vqlcntdis(ClientContext *ctx, const char *)
{
    SessionRecord *s = ctx->session;
    int32_t result = 0;
    vqlaticonoff(ctx, 0);
    int32_t status = vqlsesend(ctx);
    if (status != 0) {
        // If the connection is already gone there is no session left to end, so this counts as a
        // successful disconnect. Other errors are reported and returned, yet the record is still
        // reset below.
        if (firstCode(ctx) == kConnectionLost)
            s->serverStatus = 0;
        else
        {
            report(ctx, status);
            result = status;
        }
    }
    vqlsessvar(ctx, s, SESVAR_STATE, SESSION_NOT_CONNECTED);
    vqlsessvar(ctx, s, SESVAR_MODE, 0);
    vqlsessvar(ctx, s, SESVAR_CREDENTIAL, 1);
    vqlsesipv(ctx, s, SESFIELD_USER);
    vqlsesipv(ctx, s, SESFIELD_PASSWORD);
    // This must follow the change of state, because the variable becomes empty only when the
    // session record no longer counts as connected.
    vqlcidund(ctx);
    vqlelgSetDefaultProperties(ctx);
    ctx->set.xmlOptimizationCheck = 0;
    return result;
}
