/*
** DEL: removes a range of lines from the working text.  Each deletion moves
** the rest of the text and the later index entries down, so the same index
** is removed once per line of the range and the layout stays contiguous.
*/
#include <cstdint>
#include <cstring>

#include "state/vqlbuf.h"
#include "state/vqlcde.h"
#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"

namespace {

void deleteLine(ClientContext *ctx, uint32_t index)
{
    BufferLineEntry *lines = ctx->bufferLines;
    char *start = lines[index].start;
    uint32_t size = lines[index].length + 1;
    char *next = start + size;
    std::memmove(start, next, static_cast<size_t>(ctx->bufferEnd - next));
    ctx->bufferEnd -= size;
    for (uint32_t i = index + 1; i < ctx->lineCount; ++i) {
        lines[i - 1] = lines[i];
        lines[i - 1].start -= size;
    }
    --ctx->lineCount;
}

} // namespace

int vqlcde(ClientContext *ctx, const char *text)
{
    if (ctx->lineCount == 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 26, 0);
        return 0;
    }
    uint32_t first = 0;
    uint32_t last = 0;
    if (text != nullptr && *text != '\0') {
        if (!vqllnm(ctx, text, &first, &last))
            return 0;
    } else {
        /* A current line of -1 (nothing listed yet) names no line. */
        if (ctx->currentLine < 0 || static_cast<uint32_t>(ctx->currentLine) >= ctx->lineCount) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 226, 1, "");
            return 0;
        }
        first = last = static_cast<uint32_t>(ctx->currentLine);
    }
    ctx->currentLine = static_cast<int32_t>(first);
    for (uint32_t k = first; k <= last; ++k) {
        bool wasLast = first + 1 == ctx->lineCount;
        deleteLine(ctx, first);
        if (wasLast) {
            ctx->currentLine = static_cast<int32_t>(first) - 1;
            return 0;
        }
    }
    return 1;
}
