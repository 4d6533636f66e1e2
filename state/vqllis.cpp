/*
** LIST and the line printer that LIST, APPEND and CHANGE share.  Whatever
** LIST shows, the last line shown becomes the current line, so the "*" mark
** always sits on the line the next edit works on.
*/
#include <cstdint>

#include "state/vqlbuf.h"
#include "state/vqlcde.h"
#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "report/vqlrpt.h"

namespace {

constexpr int kLineBreakTag = 5;

} // namespace

void vqllli(ClientContext *ctx, int32_t first, int32_t last)
{
    for (int64_t i = first; i <= last; ++i) {
        if (i < 0) {
            vqlieri(ctx, 2560, 1, 0);
            continue;
        }
        if (i >= ctx->lineCount)
            return;
        const BufferLineEntry &line = ctx->bufferLines[i];
        int number = static_cast<int>(i + 1);
        if (!ctx->webEdition) {
            if (ctx->set.trimSpool)
                ctx->printedLength = line.length + 7;
            vqlfmt(ctx, CHANNEL_ERROR, "%3d%c %s\n", number, i == ctx->currentLine ? '*' : ' ', line.start);
        } else {
            if (ctx->set.trimSpool)
                ctx->printedLength = line.length + 6;
            vqlfmt(ctx, CHANNEL_ERROR, "%3d %s\n", number, line.start);
        }
        if (vqlhtmout(ctx))
            vqlhtm(ctx, kLineBreakTag);
    }
}

int vqllis(ClientContext *ctx, const char *text)
{
    if (ctx->lineCount == 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 223, 1, ctx->currentBufferName);
        return 0;
    }
    if (text != nullptr && *text != '\0') {
        uint32_t first = 0;
        uint32_t last = 0;
        if (!vqllnm(ctx, text, &first, &last))
            return 0;
        ctx->currentLine = static_cast<int32_t>(last);
        vqllli(ctx, static_cast<int32_t>(first), static_cast<int32_t>(last));
        return 1;
    }
    ctx->currentLine = static_cast<int32_t>(ctx->lineCount) - 1;
    vqllli(ctx, 0, ctx->currentLine);
    return 1;
}
