/*
** The XQUERY settings kept in the ClientContext: their start values and
** their release.  SET XQUERY and the XQUERY command come with XQUERY.
*/
#include "admin/vqladm.h"
#include "vqlctx.h"

namespace {

char *emptyText(ClientContext *ctx)
{
    auto *text = static_cast<char *>(vqlaloe(ctx, 1));
    if (text != nullptr)
        text[0] = '\0';
    return text;
}

} // namespace

int vqlxqysetini(ClientContext *ctx)
{
    ctx->xqBaseUri = emptyText(ctx);
    ctx->xqBaseUriLength = 0;
    ctx->xqContext = emptyText(ctx);
    ctx->xqContextLength = 0;
    ctx->xqOrdering = 3;
    ctx->xqNode = 3;
    return ctx->xqBaseUri != nullptr && ctx->xqContext != nullptr ? 1 : 0;
}

void vqlxqyfre(ClientContext *ctx)
{
    vqlfre(ctx, ctx->xqProlog);
    vqlfre(ctx, ctx->xqPassing);
    vqlfre(ctx, ctx->xqBaseUri);
    vqlfre(ctx, ctx->xqContext);
    ctx->xqProlog = ctx->xqPassing = ctx->xqBaseUri = ctx->xqContext = nullptr;
    ctx->xqPrologLength = ctx->xqPassingLength = ctx->xqBaseUriLength = ctx->xqContextLength = 0;
}
