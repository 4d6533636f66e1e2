/*
** Replacing a callback of an embedded instance.  The input and output
** callbacks can change at any time between calls.  The memory callbacks
** cannot: the instance holds blocks from the moment it exists (its own
** records among them), and a block given back to another allocator's free
** callback would corrupt both heaps.
*/
#include "driver/vqlm.h"
#include "vqlctx.h"

int vqlmRegisterCallback(ClientContext *ctx, uint32_t slot, void (*callback)())
{
    if (ctx == nullptr || callback == nullptr)
        return 1;
    if (slot == QUILLET_SLOT_ALLOCATE || slot == QUILLET_SLOT_REALLOCATE || slot == QUILLET_SLOT_FREE)
        return 1;
    return svqlcxcbs(ctx->os, slot, callback) != 0 ? 1 : 0;
}
