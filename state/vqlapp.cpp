/*
** APPEND: adds text to the end of the current line in place.  The text
** lands over the line's NUL and the lines after it move up, so the working
** text stays one contiguous run of lines.
*/
#include <cstdint>
#include <cstring>

#include "state/vqlbuf.h"
#include "state/vqlcde.h"
#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"

int vqlapp(ClientContext *ctx, const char *text)
{
    if (text == nullptr || *text == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 4, 0);
        return 1;
    }
    if (ctx->lineCount == 0)
        return vqlcin(ctx, text);
    if (ctx->currentLine < 0 || static_cast<uint32_t>(ctx->currentLine) >= ctx->lineCount) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 226, 1, "");
        return 0;
    }
    size_t length = std::strlen(text);
    if (length >= UINT32_MAX) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 29, 0);
        return 0;
    }
    auto grow = static_cast<uint32_t>(length);
    if (!vqlgbb(ctx, grow))
        return 0;
    auto current = static_cast<uint32_t>(ctx->currentLine);
    BufferLineEntry *lines = ctx->bufferLines;
    char *nul = lines[current].start + lines[current].length;
    char *next = nul + 1;
    if (current + 1 < ctx->lineCount) {
        std::memmove(next + grow, next, static_cast<size_t>(ctx->bufferEnd - next));
        for (uint32_t i = current + 1; i < ctx->lineCount; ++i)
            lines[i].start += grow;
    }
    std::memcpy(nul, text, length + 1);
    lines[current].length += grow;
    ctx->bufferEnd += grow;
    vqllli(ctx, ctx->currentLine, ctx->currentLine);
    return 1;
}
