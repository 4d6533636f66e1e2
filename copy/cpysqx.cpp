/*
** The COPY engine's tracked work buffers: every block an engine step takes
** is kept on the record's list, so that the end of a COPY gives all of them
** back whatever road it took.
*/
#include "copy/vqlcpyeng.h"
#include "vqlctx.h"

void *cpysqxalc(CopyEngineRecord *engine, uint32_t size)
{
    ClientContext *ctx = engine->owner;
    void *block = vqlalo(ctx, size);
    if (block == nullptr)
        return nullptr;
    auto *node = static_cast<CopyBufferNode *>(vqlalo(ctx, sizeof(CopyBufferNode)));
    if (node == nullptr) {
        vqlfre(ctx, block);
        return nullptr;
    }
    node->buffer = block;
    node->size = size;
    node->next = engine->buffers;
    engine->buffers = node;
    return block;
}

int cpysqxfre(CopyEngineRecord *engine, void *block, uint32_t size)
{
    /* A block given back with another size than it was taken with stays on
    ** the list until the end of the COPY. */
    for (CopyBufferNode **link = &engine->buffers; *link != nullptr; link = &(*link)->next) {
        CopyBufferNode *node = *link;
        if (node->buffer != block || node->size != size)
            continue;
        *link = node->next;
        vqlfre(engine->owner, node->buffer);
        vqlfre(engine->owner, node);
        break;
    }
    return 1;
}

void cpysqxtfr(CopyEngineRecord *engine)
{
    while (engine->buffers != nullptr)
        cpysqxfre(engine, engine->buffers->buffer, engine->buffers->size);
}
