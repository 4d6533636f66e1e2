/*
** Creation of the SQL buffer's working text and line index when an
** instance starts (the driver and the embedding start both call it).  The
** saved values sqlBuffer and commandBuffer already exist: construction
** made them.
*/
#include <cstring>

#include "state/vqlbuf.h"
#include "vqlctx.h"
#include "foundation/vqlmem.h"

int vqlbufini(ClientContext *ctx)
{
    /* Quiet allocations: the caller reports the start-up failure itself. */
    auto *text = static_cast<char *>(vqlalo(ctx, BUFFER_INITIAL_BYTES));
    auto *lines = static_cast<BufferLineEntry *>(vqlalo(ctx, BUFFER_INITIAL_LINES * sizeof(BufferLineEntry)));
    if (text == nullptr || lines == nullptr) {
        vqlfre(ctx, text);
        vqlfre(ctx, lines);
        return 0;
    }
    std::memset(text, 0, BUFFER_INITIAL_BYTES);
    std::memset(lines, 0, BUFFER_INITIAL_LINES * sizeof(BufferLineEntry));

    /* A second call replaces the blocks rather than leaking them. */
    vqlfre(ctx, ctx->bufferText);
    vqlfre(ctx, ctx->bufferLines);
    ctx->bufferText = text;
    ctx->bufferCapacity = BUFFER_INITIAL_BYTES;
    ctx->bufferLines = lines;
    ctx->bufferLineCapacity = BUFFER_INITIAL_LINES;
    ctx->bufferEnd = text;
    ctx->lineCount = 0;
    ctx->currentLine = 0;
    ctx->bufferLength = 0;
    ctx->currentBuffer = ctx->sqlBuffer;
    static_assert(sizeof ctx->currentBufferName == sizeof ctx->sqlBufferName);
    std::memcpy(ctx->currentBufferName, ctx->sqlBufferName, sizeof ctx->currentBufferName);
    return 1;
}
