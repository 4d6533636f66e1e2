/*
** The substitution-variable store's release.  The store's other operations
** come with DEFINE and the variable store.
*/
#include "vqlctx.h"
#include "vqlvar.h"

void vqlvarfreeall(ClientContext *ctx)
{
    for (uint32_t i = 0; i < ctx->variableCount && i < VARIABLE_LIMIT; i++) {
        SubstitutionVariable *v = ctx->variables[i];
        if (v == nullptr)
            continue;
        vqlfre(ctx, v->name);
        /* A BUFFER variable's value is a BufferValue record with its text. */
        if (v->type == VAR_BUFFER && v->value != nullptr)
            vqlfre(ctx, reinterpret_cast<BufferValue *>(v->value)->data);
        vqlfre(ctx, v->value);
        vqlfre(ctx, v);
        ctx->variables[i] = nullptr;
    }
    ctx->variableCount = 0;
}
