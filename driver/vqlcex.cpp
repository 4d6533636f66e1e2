/*
** Teardown of an instance.  vqlcex ends the work of an instance (scripts,
** transaction, spool, interrupt registration) and, for a standalone instance
** or an embedded one being terminated, releases every record with vqlcexf.
** vqlcexf is also what a failed construction uses, so it accepts a record in
** any state of construction: every pointer may still be null.
*/
#include <cstring>

#include "platform/file/file.h"
#include "admin/vqladm.h"
#include "driver/vqlcmdtab.h"
#include "copy/vqlcpyeng.h"
#include "platform/url/url.h"
#include "vqlctx.h"
#include "driver/vqldrvi.h"
#include "exec/vqlbnd.h"
#include "exec/vqlexec.h"
#include "exec/vqlpri.h"
#include "foundation/vqlnls.h"
#include "state/vqlstate.h"
#include "state/vqltim.h"
#include "driver/vqlini.h"
#include "driver/vqlm.h"
#include "foundation/vqlmsgf.h"
#include "report/vqlrpt.h"
#include "exec/vqlses.h"
#include "state/vqlvar.h"
#include "vqlzdx.h"

namespace {

void freeBufferValue(ClientContext *ctx, BufferValue *&buffer)
{
    if (buffer == nullptr)
        return;
    vqlfre(ctx, buffer->data);
    vqlfre(ctx, buffer);
    buffer = nullptr;
}

void freeTitle(ClientContext *ctx, TitleRecord *&title)
{
    if (title == nullptr)
        return;
    vqlfre(ctx, title->text);
    vqlfre(ctx, title);
    title = nullptr;
}

template <typename T>
void release(ClientContext *ctx, T *&p)
{
    vqlfre(ctx, p);
    p = nullptr;
}

} // namespace

int vqlcex(ClientContext *ctx, int mode)
{
    int status = ctx->exitStatus;
    while (ctx->scriptDepth >= 0) {
        if (!vqlret(ctx))
            break;
    }
    zurl::urlEnd(static_cast<zurl::UrlContext *>(ctx->vendor.urlContext));
    ctx->vendor.urlContext = nullptr;

    if (ctx->endOfInput && !ctx->set.exitCommit) {
        uint32_t feedback = ctx->set.feedback;
        ctx->set.feedback = 0;
        if (vqlsesconnected(ctx->session))
            vql3ro(ctx, "");
        ctx->set.feedback = feedback;
    }

    vqlinpclose(ctx, &ctx->primaryInput);

    bool standalone = !ctx->libraryInstance;
    if (standalone || mode == 1) {
        /* CLEAR confirms only while the command being run is CLEAR; the last
        ** command read may have been one, and these calls must stay silent. */
        ctx->commandName[0] = '\0';
        vqlcle(ctx, "columns");
        vqlcle(ctx, "breaks");
        vqlcle(ctx, "computes");
        vqlbndfreeall(ctx);
        vqlspo(ctx);
        vqlsasremove(ctx);
    }

    /* After a fatal internal error the work in progress is not to be trusted:
    ** it is rolled back before the disconnect or the embedded commit could
    ** make it permanent. */
    if (ctx->internalFailure && vqlsesconnected(ctx->session))
        vql3rbac(ctx);

    if (standalone) {
        ctx->set.flagger = 0;
        vqllof(ctx, "");
        vqlhtmstdend(ctx);
        OsContext *os = vqlcexf(ctx);
        svqlexe(os, status);
        return status;
    }

    if (ctx->handles != nullptr && !ctx->internalFailure)
        vql3cmq(ctx);
    if (mode == 1) {
        OsContext *os = vqlcexf(ctx);
        svqlcxf(os);
    }
    return status;
}

OsContext *vqlcexf(ClientContext *ctx)
{
    OsContext *os = ctx->os;

    if (ctx->serverAttached)
        vqlcntdetach(ctx);
    vqlatifre(ctx, ctx->autotrace);
    ctx->autotrace = nullptr;
    vqlbnddestroy(ctx);
    vqlzdxhdafre(ctx);
    vqlhndfree(ctx);
    vqlcmxfre(ctx, ctx->commandRegistry);
    ctx->commandRegistry = nullptr;
    cpyglofre(ctx->copyEngine);
    ctx->copyEngine = nullptr;
    for (LineBufferSlot &slot : ctx->lineBufferSlots) {
        /* A slot may have held a CONNECT or PASSWORD line. */
        vqlwipe(slot.line, slot.lineCapacity);
        vqlwipe(slot.work, slot.workCapacity);
        release(ctx, slot.line);
        release(ctx, slot.work);
        slot.lineCapacity = slot.workCapacity = 0;
    }
    vqlsesfre(ctx, ctx->session);
    ctx->session = nullptr;
    release(ctx, ctx->embeddedStart);
    vqlhtmfre(ctx, ctx->markup);
    ctx->markup = nullptr;
    vqlspofre(ctx);
    release(ctx, ctx->spoolFileName);
    vqlmGetClearSub(ctx);
    vqlmGetClearCIL(ctx);
    release(ctx, ctx->logSourceText);
    release(ctx, ctx->instanceText);
    release(ctx, ctx->endBufToken);
    release(ctx, ctx->errorStatementCopy);
    freeBufferValue(ctx, ctx->sqlBuffer);
    freeBufferValue(ctx, ctx->commandBuffer);
    ctx->currentBuffer = nullptr;
    freeTitle(ctx, ctx->ttitle);
    freeTitle(ctx, ctx->btitle);
    freeTitle(ctx, ctx->repheader);
    freeTitle(ctx, ctx->repfooter);
    /* The fixed break elements carry static names ("row", "page", "report"),
    ** never owned ones, so only the elements themselves are freed. */
    release(ctx, ctx->rowElement);
    release(ctx, ctx->reportElement);
    release(ctx, ctx->pageElement);
    vqlaicex(ctx, ctx->appInfoStack);
    ctx->appInfoStack = nullptr;
    release(ctx, ctx->bufferText);
    release(ctx, ctx->bufferLines);
    vqlvarfreeall(ctx);
    release(ctx, ctx->formatBuffer);
    vqlqme(ctx);
    vqlpriiap(ctx);
    release(ctx, ctx->autoprint);
    release(ctx, ctx->colsepText);
    release(ctx, ctx->editFileName);
    release(ctx, ctx->pseudoVariable);
    vqlnlsfree(ctx);
    vqlmsgrecfre(ctx);
    release(ctx, ctx->interruptFlag);
    vqlserfre(ctx);
    vqlinifreedate(ctx, ctx->sessionDateFormat);
    ctx->sessionDateFormat = nullptr;
    release(ctx, ctx->handles);
    vqlxqyfre(ctx);
    vqlhisfreeall(ctx);
    vqltimfreeall(ctx);
    zfile::fileTerminate(static_cast<zfile::FileLayer *>(ctx->vendor.fileLayer));
    ctx->vendor.fileLayer = nullptr;

    os->context = nullptr;
    std::memset(ctx, 0, sizeof *ctx);
    os->free(os, ctx);
    return os;
}
