/*
** Keeping _CONNECT_IDENTIFIER: after a complete connection it names the
** database in short form; without a session it is the empty text.
** Nothing is cached: each call reads the session and the environment.
*/
#include "exec/vqlcid.h"
#include "state/vqlvar.h"
#include "vqlctx.h"
#include "foundation/vqlmem.h"
#include "exec/vqlses.h"

namespace {

constexpr const char *kName = "_CONNECT_IDENTIFIER";

} // namespace

void vqlciddef(ClientContext *ctx)
{
    SessionRecord *s = ctx->session;
    if (!vqlsesconnected(s)) {
        vqldde(ctx, kName, "");
        return;
    }
    char *value = nullptr;
    if (s->connectIdentifier != nullptr && s->connectIdentifierLength != 0)
        value = svqlcidp(ctx->os, s->connectIdentifier, s->connectIdentifierLength);
    else
        value = svqlcid(ctx->os);
    if (value == nullptr) {
        vqldde(ctx, kName, "Unknown");
        return;
    }
    vqldde(ctx, kName, value);
    vqlfre(ctx, value);
}

void vqlcidund(ClientContext *ctx)
{
    vqlciddef(ctx);
}
