/*
** The two checks every logon of a restricted instance passes: the
** connect-identifier check of the web edition, and the list of connect
** identifiers an embedding program allows.
*/
#include <cstring>
#include <strings.h>

#include "exec/vqlcon.h"
#include "vqlctx.h"

// Answers two separate questions about a connect identifier and keeps nothing between calls:
// vqlconcidchk searches an upper-case copy for refused fragments, vqlconcil walks the list at
// ctx->allowedConnectList. Each answers 0 when it cannot decide, the first without text or memory,
// the second without a list.
int vqlconcidchk(ClientContext *ctx, const char *identifier, uint32_t length)
{
    if (identifier == nullptr || length == 0)
        return 0;
    auto *upper = static_cast<char *>(vqlalo(ctx, uint64_t{length} + 1));
    if (upper == nullptr)
        return 0;
    for (uint32_t i = 0; i < length; i++)
        upper[i] = static_cast<char>(identifier[i] >= 'a' && identifier[i] <= 'z' ? identifier[i] - 32 : identifier[i]);
    upper[length] = '\0';
    static constexpr const char *kRefused[] = {"(PROTOCOL=BEQ)", "(PRO=BEQ)", "(COMMAND=", "(CMD="};
    bool refused = false;
    for (const char *word : kRefused)
        if (std::strstr(upper, word) != nullptr)
            refused = true;
    vqlfre(ctx, upper);
    return refused ? 0 : 1;
}

int vqlconcil(ClientContext *ctx, const char *identifier)
{
    const auto *node = static_cast<const AllowedConnectNode *>(ctx->allowedConnectList);
    if (node == nullptr)
        return 0;
    const char *wanted = identifier != nullptr ? identifier : "";
    // With instanceText "sales" an empty identifier is looked up as "sales"; with "LOCAL" it stays
    // empty and matches only an empty entry.
    if (wanted[0] == '\0' && ctx->instanceText != nullptr && strcasecmp(ctx->instanceText, "local") != 0)
        wanted = ctx->instanceText;
    for (; node != nullptr; node = node->next)
        if (node->text != nullptr && strcasecmp(node->text, wanted) == 0)
            return 1;
    return 0;
}
