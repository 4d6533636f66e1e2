/*
** Cancelling what an embedded instance runs.  The caller is another thread
** while svqlmExecute runs, so this only breaks the database call in
** progress and flags the instance; the thread running the text sees the
** flag before its next line (and the report before its next fetch) and
** closes every script level itself, so no file is closed under a reader.
**
** The flag a cancel sets is the cancel word, which only the instance's own
** thread clears.  The interrupt word that the database polls is set as well
** only when the break could not be sent: with the break it would stop the
** next call too (the statement's SERVEROUTPUT lines, say), one cancel giving
** two ZDL-01013.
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
    vqlsascancel(ctx, status != 0);
    return status != 0 ? 1 : 0;
}
