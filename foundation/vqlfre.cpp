/* The null-safe free of an instance's blocks, and the wipe of blocks that
** held secrets before they go back. */
#include <string.h>

#include "vqlctx.h"

void vqlwipe(void *block, size_t size)
{
    if (block == nullptr)
        return;
    /* A store the compiler may not drop as dead, at the speed of memset:
    ** every line read is wiped. */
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
