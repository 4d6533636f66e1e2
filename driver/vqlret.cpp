/*
** Popping a script level (vqlret): at the end of a script, after an
** interrupt, a cancel and at teardown.  The file and its name and path
** objects go back to the file layer; a URL level frees its document.  A
** failure of the file layer runs the OS-error hook and the pop goes on.
*/
#include "platform/file/file.h"
#include "admin/vqladm.h"
#include "vqlctx.h"
#include "driver/vqldrvi.h"
#include "driver/vqlsta.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"

int vqlret(ClientContext *ctx)
{
    if (ctx->scriptDepth < 0)
        return 0;
    InputFrame *frame = &ctx->inputFrames[ctx->scriptDepth];
    if (frame->kind == INPUT_FILE && frame->opened) {
        if (frame->file != nullptr && zfile::fileClose(static_cast<zfile::File *>(frame->file)) != zfile::kFileOk)
            vqlsef(ctx);
        if (frame->nameObject != nullptr &&
            zfile::fileFreeName(static_cast<zfile::FileName *>(frame->nameObject)) != zfile::kFileOk)
            vqlsef(ctx);
        if (frame->pathObject != nullptr &&
            zfile::fileFreeHandle(static_cast<zfile::FilePath *>(frame->pathObject)) != zfile::kFileOk)
            vqlsef(ctx);
    } else if (frame->kind == INPUT_URL && frame->urlDocument != nullptr) {
        auto *record = static_cast<UrlRecord *>(frame->urlDocument);
        vqluridin(ctx, record);
        vqlfre(ctx, record);
    }
    frame->file = frame->nameObject = frame->pathObject = nullptr;
    frame->urlDocument = nullptr;
    frame->opened = 0;
    frame->kind = 0;
    vqlfre(ctx, frame->scriptName);
    frame->scriptName = nullptr;
    ctx->scriptDepth--;
    vqlairet(ctx, ctx->appInfoStack, ctx->scriptDepth >= 0 ? ctx->inputFrames[ctx->scriptDepth].scriptName : nullptr,
             static_cast<uint32_t>(ctx->scriptDepth + 1));

    if (ctx->errorLogState && !ctx->errorLogSuppressed && ctx->scriptDepth < 0)
        ctx->errorLogScript[0] = '\0';
    return 1;
}
