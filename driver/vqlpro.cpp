/*
** PROMPT: prints its text as a line of its own on the prompt channel (the
** page's output channel in the web edition, where there is no terminal).
*/
#include <cstring>

#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "foundation/vqlfmt.h"
#include "report/vqlrpt.h"

int vqlpro(ClientContext *ctx, const char *text)
{
    if (text == nullptr)
        text = "";
    if (ctx->set.trimSpool)
        ctx->printedLength = static_cast<uint32_t>(std::strlen(text)) + 3;
    vqlfmt(ctx, ctx->webEdition ? CHANNEL_OUTPUT : CHANNEL_PROMPT, "%s\n", text);
    if (vqlhtmout(ctx))
        vqlhtm(ctx, 5);
    return 1;
}
