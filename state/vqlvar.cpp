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

/* STAND-IN: the variable store is not built yet, so no name is ever defined. */
SubstitutionVariable *vqlfve(ClientContext *, const char *)
{
    return nullptr;
}

/* STAND-IN: with no variable store, no prompt word is a variable. */
int vqlfveprompt(ClientContext *, const char *, char *, uint32_t)
{
    return 0;
}
