/*
** Cancelling what an embedded instance runs.  The caller is another thread
** while svqlmExecute runs, so this only sends the break to the database
** call in progress and sets the interrupt flag and the cancel word; the
** thread running the text sees them before its next line and closes every
** script level itself, so no file is closed under a reader.
*/
#include "driver/vqldrvi.h"
#include "driver/vqlm.h"
#include "vqlctx.h"
#include "vqlzdx.h"

int vqlmCancel(ClientContext *ctx)
{
    if (ctx == nullptr || ctx->handles == nullptr)
        return 1;
    HandleSet *h = ctx->handles;
    CallRequest r{};
    r.opcode = ZOP_BREAK;
    r.args.breakCall = {h->serviceContext, static_cast<ZDXError *>(h->error)};
    int32_t status = vqlzdx(ctx, &r);
    vqlsascancel(ctx);
    return status != 0 ? 1 : 0;
}
