/*
** The instance language: the NLS global area and the language built from
** the environment at start-up, with the check that its character set can be
** the client's.  Both records come from the OsContext, like everything the
** constructor makes.
*/
#include <cstring>

#include "driver/vqlini.h"
#include "foundation/vqlnls.h"

int vqlnlsini(ClientContext *ctx, uint32_t *category, uint32_t *code)
{
    auto fail = [&](uint32_t cat, uint32_t c) {
        *category = cat;
        *code = c;
        return 0;
    };
    ctx->nlsGlobal = static_cast<znls::Global *>(vqlaloi(ctx->os, sizeof(znls::Global)));
    if (ctx->nlsGlobal == nullptr)
        return fail(STARTUP_MEMORY, INIT_NLS_GLOBAL);
    znls::nlsGlobalInit(*ctx->nlsGlobal);
    if (znls::nlsGlobalLoad(*ctx->nlsGlobal) != znls::Status::ok)
        return fail(STARTUP_NLS_INIT, INIT_NLS_LOAD);

    ctx->nlsLanguage = static_cast<znls::Language *>(vqlaloi(ctx->os, sizeof(znls::Language)));
    if (ctx->nlsLanguage == nullptr)
        return fail(STARTUP_MEMORY, INIT_NLS_LANGUAGE);
    std::memset(static_cast<void *>(ctx->nlsLanguage), 0, sizeof(znls::Language));
    if (znls::nlsLangFromEnvironment(*ctx->nlsLanguage) != znls::Status::ok)
        return fail(STARTUP_NLS_INIT, INIT_NLS_LANGUAGE);

    const znls::Charset *cs = ctx->nlsLanguage->charset;
    if (cs == nullptr || !(cs->flags & znls::kCsClientUsable) || znls::nlsCharsetShiftSize(*cs) > 1)
        return fail(STARTUP_NLS_CHARSET, INIT_CHARSET);
    ctx->clientCharsetId = ctx->nlsLanguage->charsetId;
    return 1;
}

void vqlnlsfree(ClientContext *ctx)
{
    if (ctx->nlsGlobal != nullptr)
        znls::nlsGlobalTerm(*ctx->nlsGlobal);
    vqlfre(ctx, ctx->nlsGlobal);
    vqlfre(ctx, ctx->nlsLanguage);
    ctx->nlsGlobal = nullptr;
    ctx->nlsLanguage = nullptr;
}
