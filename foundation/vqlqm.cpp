/*
** The scratch arena: one block per instance for the transient work of a
** command.  Allocation moves `top`; memory comes back only by releasing to a
** mark or by a reset, so a command's temporaries cost no free.  The arena
** never grows.  Sizes are checked in 64-bit arithmetic so that a negative or
** huge request fails instead of moving `top` backwards.
*/
#include <cstring>

#include "vqlctx.h"

namespace {

/* n rounded up to a multiple of 8, or -1 when that does not fit in an i32. */
int64_t roundedArenaSize(int64_t n)
{
    if (n < 0)
        return -1;
    int64_t r = (n + 7) & ~int64_t{7};
    return r > INT32_MAX ? -1 : r;
}

} // namespace

int32_t vqlqms(ClientContext *ctx, int32_t n)
{
    ScratchArena &a = ctx->scratch;
    int64_t size = roundedArenaSize(n);
    void *block = size < 0 ? nullptr : vqlaloe(ctx, static_cast<uint64_t>(size));
    if (block == nullptr) {
        a = ScratchArena{};
        return 0;
    }
    std::memset(block, 0, static_cast<size_t>(size));
    a.base = static_cast<char *>(block);
    a.top = a.base;
    a.size = static_cast<int32_t>(size);
    a.remaining = a.size;
    return a.size;
}

void *vqlqma(ClientContext *ctx, int32_t n)
{
    ScratchArena &a = ctx->scratch;
    int64_t r = roundedArenaSize(n);
    if (r < 0 || r > a.remaining)
        return nullptr;
    char *block = a.top;
    a.top += r;
    a.remaining -= static_cast<int32_t>(r);
    return block;
}

char *vqlqmp(ClientContext *ctx)
{
    return ctx->scratch.top;
}

int vqlqmd(ClientContext *ctx, char *mark)
{
    ScratchArena &a = ctx->scratch;
    a.top = mark;
    a.remaining = a.size - static_cast<int32_t>(mark - a.base);
    return 1;
}

void vqlqmr(ClientContext *ctx)
{
    ScratchArena &a = ctx->scratch;
    a.top = a.base;
    a.remaining = a.size;
}

int32_t vqlqmi(ClientContext *ctx)
{
    return ctx->scratch.remaining;
}

char *vqlqmf(ClientContext *ctx, int32_t bytes)
{
    ScratchArena &a = ctx->scratch;
    /* Giving back more than was taken would move `top` before `base`. */
    if (bytes >= 0 && bytes <= a.size - a.remaining) {
        a.top -= bytes;
        a.remaining += bytes;
    }
    return a.top;
}

void vqlqme(ClientContext *ctx)
{
    vqlfre(ctx, ctx->scratch.base);
    ctx->scratch = ScratchArena{};
}
