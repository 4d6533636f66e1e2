/* The null-safe free of an instance's blocks. */
#include "vqlctx.h"

void vqlfre(ClientContext *ctx, void *block)
{
    if (block != nullptr)
        ctx->os->free(ctx->os, block);
}
