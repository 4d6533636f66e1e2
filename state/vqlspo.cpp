/*
** Closing the spool file: SPOOL OFF and OUT, a new SPOOL, and teardown.
** An HTML document begun in the file is ended first.
** When an input ran out to its end the output gets a last line feed first,
** which still reaches the spool file.
*/
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "report/vqlrpt.h"
#include "state/vqlstate.h"
#include "vqlspool.h"

int vqlspoon(const ClientContext *ctx)
{
    const SpoolState *spool = ctx->spool;
    return spool != nullptr && spool->spooling != 0 && spool->file != nullptr ? 1 : 0;
}

void vqlspo(ClientContext *ctx)
{
    SpoolState *spool = ctx->spool;
    if (spool == nullptr)
        return;
    if (!ctx->csvMarkup)
        vqlhtmspend(ctx);
    if (vqlspoon(ctx) && ctx->endOfInput && !ctx->silent) {
        if (ctx->set.trimSpool)
            ctx->printedLength = 3;
        vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
    }
    spool->spooling = 0;
    if (spool->file != nullptr || spool->record.kind != FOP_KIND_NONE) {
        if (!vqlfcl(ctx, &spool->record)) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 308, 0);
            vqlsef(ctx);
        }
        spool->record = FileHandleRecord{};
        spool->file = nullptr;
    }
}

void vqlspofre(ClientContext *ctx)
{
    vqlspo(ctx);
    vqlfre(ctx, ctx->spool);
    ctx->spool = nullptr;
}
