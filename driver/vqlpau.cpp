/*
** The PAUSE-setting wait between report pages.  A standalone instance shows
** the PAUSE text and waits for a key on the terminal; an embedded or
** web-edition instance sends the embedding program an empty pause text
** instead and never blocks.
*/
#include <cstring>

#include "platform/file/file.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "driver/vqlini.h"
#include "foundation/vqlinp.h"
#include "driver/vqlsmall.h"
#include "driver/vqldrvi.h"

namespace {

/* The key is read only from a real terminal: when the terminal input is a
** redirected script, a key read would take the script's next byte. */
bool keyCanBeRead(const ClientContext *ctx)
{
    return ctx->terminalInput != nullptr &&
           zfile::fileIsTerminal(static_cast<const zfile::File *>(ctx->terminalInput));
}

} // namespace

int svqlpaua(OsContext *)
{
    return 1;
}

int svqlpaub(OsContext *)
{
    return 1;
}

int vqlpau(ClientContext *ctx)
{
    if (!ctx->set.pause.on)
        return 1;
    bool standalone = !ctx->webEdition && !ctx->libraryInstance;
    if (ctx->set.pause.text[0] != '\0') {
        if (ctx->set.trimSpool)
            ctx->printedLength = static_cast<uint32_t>(std::strlen(ctx->set.pause.text));
        vqlfmt(ctx, CHANNEL_PROMPT, "%s", ctx->set.pause.text);
        if (standalone && !svqlflush(ctx))
            vqlsef(ctx);
    }
    if (standalone) {
        svqlpaua(ctx->os);
        if (keyCanBeRead(ctx)) {
            uint32_t length = 0;
            uint32_t status = 0;
            int failed = vqlinp(ctx, nullptr, 0, &length, nullptr, 0, INPUT_MODE_KEY, ctx->terminalInput, &status);
            if (failed && status == INPUT_STATUS_READ_ERROR && !vqlsasinterrupted(ctx))
                vqlcex(ctx, 0);
        }
        svqlpaub(ctx->os);
        return 1;
    }
    /* The first page after each execute call is the embedding program's
    ** own: it has just asked for the output. */
    if (ctx->pauseFresh) {
        ctx->pauseFresh = 0;
    } else {
        vqlout(ctx, ctx->stdioMode ? ctx->stdioOutput : ctx->terminalOutput, CHANNEL_PAUSE, "", 0);
    }
    svqlpaua(ctx->os);
    svqlpaub(ctx->os);
    return 1;
}
