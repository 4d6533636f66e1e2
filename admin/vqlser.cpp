/*
** SHOW ERRORS records: the last object created or altered and the heading of
** a listing in progress.  Both are made on first use; the context releases
** them.
*/
#include "admin/vqladm.h"
#include "vqlctx.h"

void vqlserfre(ClientContext *ctx)
{
    if (ctx->lastObject != nullptr) {
        vqlfre(ctx, ctx->lastObject->text);
        vqlfre(ctx, ctx->lastObject);
        ctx->lastObject = nullptr;
    }
    if (ctx->showErrorsHeading != nullptr) {
        vqlfre(ctx, ctx->showErrorsHeading->text);
        vqlfre(ctx, ctx->showErrorsHeading);
        ctx->showErrorsHeading = nullptr;
    }
}
