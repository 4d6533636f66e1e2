/*
** The allocation entry points over the OsContext's callbacks.  A reported
** failure prints QU2-0591 once per instance and stops the work in progress
** the way a user interrupt does; later failures only return null, and every
** caller tests for null.
*/
#include <cinttypes>
#include <cstdio>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "driver/vqldrvi.h"

namespace {

void reportFailure(ClientContext *ctx, uint64_t size)
{
    if (ctx->fatalCondition || vqlsasinterrupted(ctx))
        return;
    ctx->fatalCondition = 1;
    if (ctx->interruptFlag != nullptr)
        ctx->interruptFlag->flag = 1;
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(size));
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 591, 1, text);
    vqlsef(ctx);
}

} // namespace

void *vqlaloe(ClientContext *ctx, uint64_t size)
{
    /* A size so large that the rounding would wrap cannot be satisfied. */
    void *block = size > UINT64_MAX - 15 ? nullptr : ctx->os->allocate(ctx->os, vqlaloRoundedSize(size));
    if (block == nullptr)
        reportFailure(ctx, size);
    return block;
}

void *vqlalo(ClientContext *ctx, uint64_t size)
{
    void *block = size > UINT64_MAX - 15 ? nullptr : ctx->os->allocate(ctx->os, vqlaloRoundedSize(size));
    if (block == nullptr)
        vqlsef(ctx);
    return block;
}

void *vqlalor(ClientContext *ctx, void *block, uint64_t size)
{
    void *moved = ctx->os->reallocate(ctx->os, block, size);
    if (moved == nullptr)
        reportFailure(ctx, size);
    return moved;
}

void *vqlaloi(OsContext *os, uint64_t size)
{
    return os->allocate(os, size);
}
