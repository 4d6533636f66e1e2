/*
** The output routine: one OutputRequest per piece of text, handed to the
** OsContext's output callback.  An operating-system error reported by the
** callback runs the OS-error hook while errno still tells what happened.
*/
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"

int vqlout(ClientContext *ctx, void *file, uint32_t channel, const char *text, uint32_t length)
{
    OutputRequest request{};
    request.text = text;
    request.length = length;
    request.channel = channel;
    request.file = file;
    int result = ctx->os->output(ctx->os, &request);
    if (result == 1 && request.status == 2)
        vqlsef(ctx);
    return result;
}
