/*
** Storage of the SQL buffer: growth of the working text and of its line
** index, and the BufferValue copy, save and load that SET BUFFER, the
** variable store and statement execution use to park the working text and
** bring it back.
**
** Sizes of the working text are u32 and those of a BufferValue i32; every
** sum is formed in 64 bits and checked before it is stored, so no request,
** however large, wraps into a small allocation.  A failed growth changes
** nothing.
*/
#include <cstring>

#include "state/vqlbuf.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"

namespace {

constexpr uint64_t kU32Max = UINT32_MAX;
constexpr uint64_t kI32Max = INT32_MAX;

void reportTextGrowth(ClientContext *ctx)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 29, 0);
}

void reportIndexGrowth(ClientContext *ctx)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 30, 0);
}

void reportCopy(ClientContext *ctx, const char *name)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 22, 1, name != nullptr ? name : "");
}

/* Points every index entry at its line in the (moved) block: one walk from
** the start, each line ending at its NUL, until the used text is covered. */
void rebuildIndex(ClientContext *ctx)
{
    char *position = ctx->bufferText;
    for (uint32_t i = 0; i < ctx->bufferLineCapacity && position < ctx->bufferEnd; ++i) {
        const void *nul = std::memchr(position, '\0', static_cast<size_t>(ctx->bufferEnd - position));
        auto length = static_cast<uint32_t>(nul != nullptr ? static_cast<const char *>(nul) - position
                                                           : ctx->bufferEnd - position);
        ctx->bufferLines[i] = BufferLineEntry{length, position};
        position += length + 1;
    }
}

/* Moves the working text to a block that holds at least `need` bytes.
** Small blocks double and large ones grow in fixed steps, so appending
** line after line costs amortised constant time without doubling a huge
** buffer. */
int growText(ClientContext *ctx, uint64_t need)
{
    uint64_t capacity = ctx->bufferCapacity;
    if (need <= capacity)
        return 1;
    if (need > kU32Max) {
        reportTextGrowth(ctx);
        return 0;
    }
    uint64_t grown = need;
    if (capacity < kI32Max && capacity < kU32Max - BUFFER_BYTES_STEP) {
        uint64_t step = capacity * 2 < capacity + BUFFER_BYTES_STEP ? capacity * 2 : capacity + BUFFER_BYTES_STEP;
        if (step > grown)
            grown = step;
    }
    auto *block = static_cast<char *>(vqlaloe(ctx, grown));
    if (block == nullptr) {
        reportTextGrowth(ctx);
        return 0;
    }
    uint32_t used = vqlbufused(ctx);
    if (ctx->bufferText != nullptr && capacity > 0)
        std::memcpy(block, ctx->bufferText, capacity);
    vqlfre(ctx, ctx->bufferText);
    ctx->bufferText = block;
    ctx->bufferCapacity = static_cast<uint32_t>(grown);
    ctx->bufferEnd = block + used;
    rebuildIndex(ctx);
    return 1;
}

} // namespace

int vqlgbb(ClientContext *ctx, uint32_t n)
{
    uint64_t used = vqlbufused(ctx);
    if (n >= kU32Max - used) {
        reportTextGrowth(ctx);
        return 0;
    }
    return growText(ctx, used + n);
}

int vqlgbl(ClientContext *ctx, uint32_t n)
{
    uint64_t count = ctx->lineCount;
    if (n >= kU32Max - count) {
        reportIndexGrowth(ctx);
        return 0;
    }
    uint64_t need = count + n;
    uint64_t capacity = ctx->bufferLineCapacity;
    if (need <= capacity)
        return 1;
    if (capacity >= kI32Max || capacity >= kU32Max - BUFFER_LINES_STEP) {
        reportIndexGrowth(ctx);
        return 0;
    }
    uint64_t grown = capacity * 2 < capacity + BUFFER_LINES_STEP ? capacity * 2 : capacity + BUFFER_LINES_STEP;
    if (grown < need)
        grown = need;
    auto *lines = static_cast<BufferLineEntry *>(vqlaloe(ctx, grown * sizeof(BufferLineEntry)));
    if (lines == nullptr) {
        reportIndexGrowth(ctx);
        return 0;
    }
    if (ctx->bufferLines != nullptr && capacity > 0)
        std::memcpy(lines, ctx->bufferLines, capacity * sizeof(BufferLineEntry));
    vqlfre(ctx, ctx->bufferLines);
    ctx->bufferLines = lines;
    ctx->bufferLineCapacity = static_cast<uint32_t>(grown);
    return 1;
}

int vqlcbv(ClientContext *ctx, const BufferValue *source, BufferValue *destination, const char *name)
{
    int32_t length = source->length;
    if (length > destination->capacity) {
        /* Exactly the source's size: saved values are many and rarely grow. */
        auto *block = static_cast<char *>(vqlaloe(ctx, static_cast<uint64_t>(length)));
        if (block == nullptr) {
            reportCopy(ctx, name);
            return 0;
        }
        vqlfre(ctx, destination->data);
        destination->data = block;
        destination->capacity = length;
    }
    destination->length = length;
    if (length > 0)
        std::memmove(destination->data, source->data, static_cast<size_t>(length));
    return 1;
}

int vqldeb(ClientContext *ctx, BufferValue *destination, const char *name)
{
    /* A saved value counts its bytes in 31 bits; a working text past that
    ** cannot be saved and is refused like a copy without memory. */
    uint32_t used = vqlbufused(ctx);
    if (used > kI32Max) {
        reportCopy(ctx, name);
        return 0;
    }
    uint32_t capacity = ctx->bufferCapacity;
    BufferValue working{static_cast<int32_t>(used), static_cast<int32_t>(capacity > kI32Max ? kI32Max : capacity),
                        ctx->bufferText};
    return vqlcbv(ctx, &working, destination, name);
}

int vqlleb(ClientContext *ctx, const BufferValue *source)
{
    int32_t given = source->length;
    uint32_t length = given > 0 ? static_cast<uint32_t>(given) : 0;
    /* A value saved from this instance always fits, since neither the text
    ** nor the index ever shrinks.  One that does not (its text larger than
    ** the block, or its last line without a NUL at the block's end) makes
    ** the block grow rather than be overrun. */
    uint64_t need = length;
    if (length > 0 && source->data[length - 1] != '\0')
        ++need;
    if (need > ctx->bufferCapacity && !growText(ctx, need))
        return 0;

    char *text = ctx->bufferText;
    if (length > 0)
        std::memcpy(text, source->data, length);
    if (ctx->bufferCapacity > length)
        text[length] = '\0';
    ctx->bufferLength = given;
    ctx->bufferEnd = text;
    ctx->lineCount = 0;
    if (length < 1) {
        ctx->currentLine = -1;
        return 1;
    }

    uint32_t position = 0;
    while (position < length) {
        const void *nul = std::memchr(text + position, '\0', length - position);
        uint32_t lineLength = nul != nullptr ? static_cast<uint32_t>(static_cast<const char *>(nul) - (text + position))
                                             : length - position;
        if (ctx->lineCount >= ctx->bufferLineCapacity && !vqlgbl(ctx, 1)) {
            /* The lines indexed so far stay, consistent with bufferEnd. */
            ctx->currentLine = static_cast<int32_t>(ctx->lineCount) - 1;
            return 0;
        }
        ctx->bufferLines[ctx->lineCount] = BufferLineEntry{lineLength, text + position};
        ++ctx->lineCount;
        position += lineLength + 1;
        ctx->bufferEnd = text + position;
    }
    ctx->currentLine = static_cast<int32_t>(ctx->lineCount) - 1;
    return 1;
}
