/*
** PAUSE: shows its text and waits for the user to press Return.  An embedded
** or web-edition instance has no terminal of its own, so the wait becomes a
** pause request to the embedding program's input callback.
*/
#include <cstring>

#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "foundation/vqlfmt.h"
#include "driver/vqlini.h"
#include "foundation/vqlinp.h"
#include "foundation/vqlmem.h"
#include "vqlspool.h"

int vqlpaw(ClientContext *ctx, const char *text)
{
    uint32_t size = ctx->lineBufferSize;
    if (size < 2)
        size = 2;
    auto *reply = static_cast<char *>(vqlaloe(ctx, size));
    if (reply == nullptr)
        return 0;
    reply[0] = '\0';

    if (text == nullptr)
        text = "";
    while (*text == ' ' || *text == '\t')
        text++;
    if (*text != '\0') {
        if (ctx->set.trimSpool)
            ctx->printedLength = static_cast<uint32_t>(std::strlen(text)) + 1;
        vqlfmt(ctx, CHANNEL_PROMPT, "%s\n", text);
    }

    uint32_t length = 0;
    uint32_t status = 0;
    if (ctx->webEdition || ctx->libraryInstance) {
        /* The request carries the reply area: the input channel takes a
        ** missing buffer as a bad request outside the web edition. */
        int failed = vqlinp(ctx, reply, size, &length, nullptr, 0, INPUT_MODE_PAUSE, nullptr, &status);
        vqlfre(ctx, reply);
        return failed ? 0 : 1;
    }

    uint32_t limit = ctx->set.lineSize + 1;   /* the line and its NUL */
    if (limit > size || limit < 2)
        limit = size;
    int failed = vqlinp(ctx, reply, limit, &length, nullptr, 0, INPUT_MODE_LINE, ctx->terminalInput, &status);
    if (failed && status == INPUT_STATUS_END) {
        vqlfre(ctx, reply);
        vqlcex(ctx, 0);
        return 1;
    }
    if (!failed) {
        size_t n = std::strlen(reply);
        if (n > 0 && reply[n - 1] == '\n')
            reply[n - 1] = '\0';
        if (vqlspoon(ctx))
            vqlfmtf(ctx, ctx->spool->file, CHANNEL_OUTPUT, "%s\n", reply);
    }
    vqlfre(ctx, reply);
    return 1;
}
