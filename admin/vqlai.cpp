/*
** The APPINFO stack: level 0 holds the module name reported to the server,
** levels 1 to 20 the names of the scripts that are running.
*/
#include <cstring>

#include "admin/vqladm.h"
#include "vqlctx.h"

namespace {

void freeLevel(ClientContext *ctx, AppInfoLevel *&level)
{
    if (level == nullptr)
        return;
    vqlfre(ctx, level->text);
    vqlfre(ctx, level);
    level = nullptr;
}

} // namespace

AppInfoStack *vqlaiini(ClientContext *ctx, AppInfoStack *old)
{
    vqlaicex(ctx, old);
    auto *stack = vqlalorec<AppInfoStack>(ctx);
    if (stack == nullptr)
        return nullptr;

    const char *product = ctx->webEdition ? "WebQuillet" : "Quillet";
    size_t n = std::strlen(product);
    auto *level = vqlalorec<AppInfoLevel>(ctx);
    char *text = level != nullptr ? static_cast<char *>(vqlaloe(ctx, n + 1)) : nullptr;
    if (text == nullptr) {
        vqlfre(ctx, level);
        vqlfre(ctx, stack);
        return nullptr;
    }
    std::memcpy(text, product, n + 1);
    level->text = text;
    level->length = static_cast<uint32_t>(n);
    stack->levels[0] = level;
    return stack;
}

void vqlaicex(ClientContext *ctx, AppInfoStack *stack)
{
    if (stack == nullptr)
        return;
    for (AppInfoLevel *&level : stack->levels)
        freeLevel(ctx, level);
    vqlfre(ctx, stack);
}
