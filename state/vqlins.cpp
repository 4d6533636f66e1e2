/*
** Insertion of one line into the working text: the road every statement
** line, INPUT line and replaced line takes into the SQL buffer.  The lines
** after the insertion point move up in one block move and their index
** entries follow them, so the text stays contiguous with one NUL per line.
*/
#include <cstdint>
#include <cstring>

#include "platform/nls/nls.h"
#include "state/vqlbuf.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlnls.h"

namespace {

/* Byte length of a line before its NUL, walked by character in a
** multibyte set; both walks stop at the NUL. */
size_t lineLength(const ClientContext *ctx, const char *text)
{
    if (vqlnlsmultibyte(ctx))
        return znls::nlsStrLen(*ctx->nlsLanguage, text);
    return std::strlen(text);
}

} // namespace

int vqlins(ClientContext *ctx, const char *text, int32_t position)
{
    size_t length = lineLength(ctx, text);
    /* The line and its NUL must be countable in the u32 sizes of the text. */
    if (length >= UINT32_MAX) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 29, 0);
        return 0;
    }
    auto len = static_cast<uint32_t>(length);
    uint32_t size = len + 1;

    uint32_t at = position < 0 ? 0 : static_cast<uint32_t>(position);
    if (at > ctx->lineCount)
        at = ctx->lineCount;

    /* A text taken from the buffer's own lines is followed by offset, since
    ** growth may move the block and the insertion moves the lines. */
    auto address = reinterpret_cast<uintptr_t>(text);
    bool inside = ctx->bufferText != nullptr && address >= reinterpret_cast<uintptr_t>(ctx->bufferText) &&
                  address < reinterpret_cast<uintptr_t>(ctx->bufferEnd);
    uint32_t sourceOffset = inside ? static_cast<uint32_t>(text - ctx->bufferText) : 0;

    if (!vqlgbb(ctx, size) || !vqlgbl(ctx, 1))
        return 0;

    char *block = ctx->bufferText;
    BufferLineEntry *lines = ctx->bufferLines;
    const char *source = inside ? block + sourceOffset : text;

    if (ctx->lineCount == 0) {
        lines[0] = BufferLineEntry{len, block};
        ctx->currentLine = 0;
        std::memmove(block, source, size);
        ctx->lineCount = 1;
        ctx->bufferEnd = block + size;
        return 1;
    }

    ctx->currentLine = static_cast<int32_t>(at);
    if (at < ctx->lineCount) {
        char *start = lines[at].start;
        std::memmove(start + size, start, static_cast<size_t>(ctx->bufferEnd - start));
        /* Lines never straddle a line start, so a source line either stayed
        ** below the insertion point or moved up with the rest. */
        if (inside && source >= start)
            source += size;
        for (uint32_t i = ctx->lineCount; i > at; --i) {
            lines[i] = lines[i - 1];
            lines[i].start += size;
        }
        lines[at].length = len;
        std::memmove(start, source, size);
    } else {
        lines[at] = BufferLineEntry{len, ctx->bufferEnd};
        std::memmove(ctx->bufferEnd, source, size);
    }
    ctx->bufferEnd += size;
    ++ctx->lineCount;
    return 1;
}
