/*
** Set requests of the embedding interface: SET operands, a password
** change, the list of connect identifiers a web instance may use, the
** ENTMAP the page needs, and whether prompts and URL scripts are allowed.
**
** The identifier list fails closed: once the caller has given a list, only
** its usable items are allowed, and a list none of whose items can be used
** (or one that cannot be built for want of memory) allows nothing; only an
** empty text lifts the restriction.
*/
#include <cstdint>
#include <cstring>

#include "driver/vqlm.h"
#include "exec/vqlcon.h"
#include "exec/vqlpas.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlpoe.h"
#include "foundation/vqlstr.h"
#include "report/vqlrpt.h"
#include "state/vqlset.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

uint32_t low32(const void *p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

/* Appends a node with a copy of the n bytes; false when memory ran out
** (nothing of the node is kept). */
bool appendItem(ClientContext *ctx, AllowedConnectNode **tail, const char *item, uint32_t n)
{
    auto *node = static_cast<AllowedConnectNode *>(vqlaloe(ctx, sizeof(AllowedConnectNode)));
    auto *text = node != nullptr ? static_cast<char *>(vqlaloe(ctx, uint64_t{n} + 1)) : nullptr;
    if (text == nullptr) {
        vqlfre(ctx, node);
        return false;
    }
    std::memcpy(text, item, n);
    text[n] = '\0';
    node->text = text;
    node->next = nullptr;
    *tail = node;
    return true;
}

int setConnectList(ClientContext *ctx, const char *list)
{
    if (list == nullptr)
        return 1;
    vqlmGetClearCIL(ctx);
    const char *p = vqlwsk(ctx, list);
    if (*p == '\0')
        return 0;

    ctx->allowedConnectRestricted = 1;
    size_t whole = std::strlen(p);
    auto *work = static_cast<char *>(vqlaloe(ctx, whole + 1));
    if (work == nullptr)
        return 1;
    std::memcpy(work, p, whole + 1);

    AllowedConnectNode **tail = &ctx->allowedConnectList;
    bool ok = true;
    char *item = work;
    while (ok && item != nullptr) {
        char *comma = vqlst1chr(ctx, item, -1, ',');
        if (comma != nullptr)
            *comma = '\0';
        char *start = vqlwsk(ctx, item);
        char *end = vqltrw(ctx, start);
        uint32_t n = static_cast<uint32_t>(end - start);
        if (vqlconcidchk(ctx, start, n)) {
            ok = appendItem(ctx, tail, start, n);
            if (ok)
                tail = &(*tail)->next;
        }
        item = comma != nullptr ? comma + 1 : nullptr;
    }
    vqlfre(ctx, work);
    if (!ok) {
        /* The whole list goes; the restriction stays. */
        vqlmGetClearCIL(ctx);
        ctx->allowedConnectRestricted = 1;
        return 1;
    }
    return ctx->allowedConnectList != nullptr ? 0 : 1;
}

int setPassword(ClientContext *ctx, const SetPasswordRequest &r)
{
    if (r.user == nullptr || r.oldPassword == nullptr || r.newPassword == nullptr)
        return 1;
    int32_t status = 0;
    if (vqlpasd(ctx, r.user, r.userLength, r.oldPassword, r.oldLength, r.newPassword, r.newLength, r.mode, &status))
        return 0;
    vqlpoezdxerr(ctx, nullptr, ctx->handles->error, ZDX_HTYPE_ERROR, status);
    return 1;
}

int refused(ClientContext *ctx, uint16_t code)
{
    vqlieri(ctx, 2381, 1, 1, static_cast<uint32_t>(code));
    return 1;
}

} // namespace

int vqlmSetVariable(ClientContext *ctx, SetVariableRequest *request)
{
    if (ctx == nullptr)
        return 1;
    if (request == nullptr) {
        vqlieri(ctx, 2380, 1, 2, low32(ctx), low32(request));
        return 1;
    }
    SetVariableRequest &r = *request;
    /* Every record begins with its code, whichever member the caller filled. */
    uint16_t code = 0;
    std::memcpy(&code, request, sizeof code);
    switch (code) {
    case QUILLET_SET_OPTIONS:
        if (r.options.text == nullptr || vqlset(ctx, r.options.text) == 0)
            return refused(ctx, code);
        return 0;
    case QUILLET_SET_PASSWORD:
        return setPassword(ctx, r.password);
    case QUILLET_SET_CONNECT_LIST:
        return setConnectList(ctx, r.connectList.list);
    case QUILLET_SET_ENTMAP:
        if (r.flag.value != 1) {
            if (ctx->markup != nullptr)
                ctx->markup->entmapOn = 1;
            ctx->entmapLocked = 1;
        }
        return 0;
    case QUILLET_SET_PROMPTING:
        ctx->promptingAllowed = r.flag.value;
        return 0;
    case QUILLET_SET_URL_SCRIPTS:
        ctx->allowUrlScripts = r.flag.value == 1 ? 1 : 0;
        return 0;
    default:
        return refused(ctx, code);
    }
}

void vqlmGetClearCIL(ClientContext *ctx)
{
    AllowedConnectNode *node = ctx->allowedConnectList;
    while (node != nullptr) {
        AllowedConnectNode *next = node->next;
        vqlfre(ctx, node->text);
        vqlfre(ctx, node);
        node = next;
    }
    ctx->allowedConnectList = nullptr;
    ctx->allowedConnectRestricted = 0;
}
