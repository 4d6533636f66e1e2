/*
** The connected session's language taken over by the instance.  After a
** logon and after every statement that may have changed it (ALTER SESSION
** SET NLS_..., a block that runs one), the session's language description
** replaces the instance's: its date format then sizes DATE columns and
** formats _DATE, its decimal and group characters show numbers, and the
** message facilities are opened again in its language.  A description
** equal to the one in force changes nothing, so the usual statement costs
** one attribute read.
*/
#include <strings.h>

#include <cstdio>

#include "driver/vqlini.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmsgf.h"
#include "foundation/vqlnls.h"
#include "foundation/vqlpoe.h"
#include "state/vqlset.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

/* The session handle's language description, or null after a failed read
** (its error code in *code). */
const znls::Language *sessionLanguage(ClientContext *ctx, int32_t *code)
{
    HandleSet *h = ctx->handles;
    *code = 0;
    if (h == nullptr || h->session == nullptr)
        return nullptr;
    const znls::Language *description = nullptr;
    uint32_t size = 0;
    CallRequest r{};
    r.opcode = ZOP_ATTR_GET;
    r.args.attrGet = {h->session, ZDX_HTYPE_SESSION, &description, &size, ZDX_ATTR_LANGUAGE,
                      static_cast<ZDXError *>(h->error)};
    int32_t status = vqlzdx(ctx, &r);
    if (status != ZDX_SUCCESS || description == nullptr || size != sizeof(znls::Language)) {
        *code = status != ZDX_SUCCESS ? vqlpoegen(ctx, h->error, ZDX_HTYPE_ERROR, status, 1) : 0;
        return nullptr;
    }
    return description;
}

/* The message facilities in the new language; 0 when the instance had to
** end (a standalone one does not come back). */
int reopenMessages(ClientContext *ctx)
{
    vqlqu1cls(ctx);
    if (vqlqu1ini(ctx, ctx->nlsLanguage) <= 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 667, 1, "qu1");
        vqlcex(ctx, 0);
        return 0;
    }
    vqlqu2cls(ctx);
    if (vqlqu2ini(ctx, ctx->nlsLanguage) <= 0) {
        vqlieri(ctx, 2025, 0, 0);
        return 0;
    }
    return 1;
}

} // namespace

int vqlinls(ClientContext *ctx)
{
    if (ctx->nlsLanguage == nullptr)
        return 0;
    int32_t code = 0;
    const znls::Language *session = sessionLanguage(ctx, &code);
    if (session == nullptr) {
        vqlieri(ctx, 2024, 1, 1, static_cast<uint32_t>(code));
        vqlinifreedate(ctx, ctx->sessionDateFormat);
        ctx->sessionDateFormat = vqlinidefdate(ctx);
        if (ctx->sessionDateFormat == nullptr)
            return 0;
        /* The language says what is in force, so that the next description
        ** read brings the session's format back. */
        std::snprintf(ctx->nlsLanguage->dateFormat, sizeof ctx->nlsLanguage->dateFormat, "%s",
                      ctx->sessionDateFormat->text);
        return 1;
    }
    /* The description is complete, so it serves as the language itself;
    ** the client keeps talking its own character set. */
    znls::Language adopted = *session;
    const znls::CharsetId client = ctx->webEdition ? znls::kUtf8Id : ctx->clientCharsetId;
    if (znls::nlsLangSetCharset(adopted, client) != znls::Status::ok)
        adopted = *session;
    if (znls::nlsLangEqual(adopted, *ctx->nlsLanguage))
        return 1;

    *ctx->nlsLanguage = adopted;
    if (ctx->webEdition && !vqlsetlinesize(ctx, static_cast<int>(ctx->set.lineSize)))
        return 0;
    vqlinisetsiso(ctx);
    ctx->clientCharsetId = ctx->nlsLanguage->charsetId;
    if (!reopenMessages(ctx))
        return 0;
    return vqlinisetcurdatefmt(ctx);
}

void vqlinisemupdate(ClientContext *ctx)
{
    if (ctx->nlsLanguage == nullptr)
        return;
    char text[100];
    znls::nlsLangInfo(*ctx->nlsLanguage, znls::LangItem::lengthSemantics, text, sizeof text);
    ctx->lengthSemantics = strcasecmp(text, "char") == 0 ? 2 : 0;
}
