/* The null-safe free of an instance's blocks, and the wipe of blocks that
** held secrets before they go back. */
#include "vqlctx.h"

void vqlwipe(void *block, size_t size)
{
    if (block == nullptr)
        return;
    volatile char *p = static_cast<char *>(block);
    for (size_t i = 0; i < size; i++)
        p[i] = 0;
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
