/* The null-safe free of an instance's blocks, and the wipe of blocks that
** held secrets before they go back. */
#include <cstring>

#include "vqlctx.h"

void vqlwipe(void *block, size_t size)
{
    if (block == nullptr)
        return;
    /* A wipe the compiler may not drop as a dead store, at the speed of a
    ** memset: the context and its buffers are wiped at every exit. */
    explicit_bzero(block, size);
}

void vqlfrewipe(ClientContext *ctx, void *block, size_t size)
{
    vqlwipe(block, size);
    vqlfre(ctx, block);
}

void vqlfre(ClientContext *ctx, void *block)
{
    if (block != nullptr)
        ctx->os->free(ctx->os, block);
}
