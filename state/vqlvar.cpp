/*
** The substitution-variable table: finding a variable by name, removing
** one, releasing them all at teardown, and the prompt's view of a variable.
** Slots 0 .. variableCount-1 hold the variables in creation order, which is
** the order DEFINE lists them in, so removal closes the gap rather than
** moving the last variable into it.  Names are found through the store's
** name index (vqlvaridx.cpp), which every change here keeps exact.
*/
#include <cstring>
#include <strings.h>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlstr.h"
#include "state/vqlvar.h"

namespace {

void freeVariable(ClientContext *ctx, SubstitutionVariable *v)
{
    vqlfre(ctx, v->name);
    /* A BUFFER variable's value is a BufferValue record with its text. */
    if (v->type == VAR_BUFFER && v->value != nullptr)
        vqlfre(ctx, reinterpret_cast<BufferValue *>(v->value)->data);
    vqlfre(ctx, v->value);
    vqlfre(ctx, v);
}

} // namespace

void vqlvarfreeall(ClientContext *ctx)
{
    for (uint32_t i = 0; i < ctx->variableCount && i < VARIABLE_LIMIT; i++) {
        if (ctx->variables[i] != nullptr)
            freeVariable(ctx, ctx->variables[i]);
        ctx->variables[i] = nullptr;
    }
    ctx->variableCount = 0;
    vqlvaridxfree(ctx);
    /* The pseudo-variable owns its value only while it holds a number. */
    SubstitutionVariable *pseudo = ctx->pseudoVariable;
    if (pseudo != nullptr && pseudo->type == VAR_NUMBER && pseudo->value != nullptr) {
        vqlfre(ctx, pseudo->value);
        pseudo->value = nullptr;
    }
}

SubstitutionVariable *vqlfve(ClientContext *ctx, const char *name)
{
    return vqlvaridxfind(ctx, name);
}

void vqlfrs(ClientContext *ctx, SubstitutionVariable *variable)
{
    uint32_t count = ctx->variableCount < VARIABLE_LIMIT ? ctx->variableCount : VARIABLE_LIMIT;
    for (uint32_t i = 0; i < count; i++) {
        if (ctx->variables[i] != variable)
            continue;
        vqlvaridxdel(ctx, variable);
        freeVariable(ctx, variable);
        std::memmove(&ctx->variables[i], &ctx->variables[i + 1], (count - i - 1) * sizeof ctx->variables[0]);
        ctx->variables[count - 1] = nullptr;
        ctx->variableCount = count - 1;
        return;
    }
}

int vqlfveprompt(ClientContext *ctx, const char *word, char *value, uint32_t size)
{
    if (size == 0)
        return 0;
    /* SQL.option words are read as operands by the prompt, not as variables. */
    if (strncasecmp(word, "sql.", 4) == 0)
        return 0;
    SubstitutionVariable *v = vqlgsv(ctx, word);
    if (v == nullptr)
        return 0;
    int32_t width = vqlfvl(ctx, v, "");
    if (width < 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 249, 1, word);
        return 0;
    }
    if (static_cast<uint32_t>(width) > size - 1)
        width = static_cast<int32_t>(size - 1);
    vqlfmv(ctx, v, value, "", width);
    return 1;
}
