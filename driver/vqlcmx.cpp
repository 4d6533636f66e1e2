/*
** The command registry of an instance: the command table, the RESTRICT
** level and one state byte per row.
**
** STAND-IN: the command table itself is not built yet; the registry is made
** with its final shape and an empty table.
*/
#include <cstring>

#include "vqlcmdtab.h"
#include "vqlctx.h"

CommandRegistry *vqlcmxini(ClientContext *ctx)
{
    auto *registry = static_cast<CommandRegistry *>(vqlaloe(ctx, sizeof(CommandRegistry)));
    if (registry == nullptr)
        return nullptr;
    registry->rowState = static_cast<uint8_t *>(vqlaloe(ctx, COMMAND_ROWS));
    if (registry->rowState == nullptr) {
        vqlfre(ctx, registry);
        return nullptr;
    }
    std::memset(registry->rowState, 0, COMMAND_ROWS);
    registry->rowCount = COMMAND_ROWS;
    registry->restrictLevel = 0;
    registry->table = nullptr;
    return registry;
}

void vqlcmxfre(ClientContext *ctx, CommandRegistry *registry)
{
    if (registry == nullptr)
        return;
    vqlfre(ctx, registry->rowState);
    vqlfre(ctx, registry);
}
