/*
** DEL: removes a range of lines from the working text.  The text after the
** range moves down over it in one move and the later index entries follow
** in one pass, so a range costs the same as a single line and the layout
** stays contiguous.
*/
#include <cstdint>
#include <cstring>

#include "state/vqlbuf.h"
#include "state/vqlcde.h"
#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"

namespace {

/* Removes lines first ... last (last < lineCount). */
void deleteLines(ClientContext *ctx, uint32_t first, uint32_t last)
{
    BufferLineEntry *lines = ctx->bufferLines;
    char *start = lines[first].start;
    char *next = lines[last].start + lines[last].length + 1;
    auto removed = static_cast<size_t>(next - start);
    std::memmove(start, next, static_cast<size_t>(ctx->bufferEnd - next));
    ctx->bufferEnd -= removed;
    uint32_t count = last - first + 1;
    for (uint32_t i = last + 1; i < ctx->lineCount; ++i) {
        lines[i - count] = lines[i];
        lines[i - count].start -= removed;
    }
    ctx->lineCount -= count;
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
    /* A range that reaches the buffer's last line leaves the line before it
    ** current (-1 when nothing is left) and answers 0; otherwise the line
    ** that followed the range is current. */
    bool reachesEnd = last + 1 == ctx->lineCount;
    deleteLines(ctx, first, last);
    if (reachesEnd) {
        ctx->currentLine = static_cast<int32_t>(first) - 1;
        return 0;
    }
    ctx->currentLine = static_cast<int32_t>(first);
    return 1;
}
