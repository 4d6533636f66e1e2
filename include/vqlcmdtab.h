/*
** The command table's per-instance record: the table, the RESTRICT level and
** one state byte per row.
*/
#ifndef VQLCMDTAB_H
#define VQLCMDTAB_H

#include <cstdint>

struct ClientContext;
struct CommandEntry;

constexpr uint32_t COMMAND_ROWS = 160; /* 159 rows and the end row */

struct CommandRegistry {
    uint32_t rowCount;
    uint32_t restrictLevel;
    const CommandEntry *table;
    uint8_t *rowState;          /* bit 0x2: refused at the current RESTRICT level */
};

CommandRegistry *vqlcmxini(ClientContext *ctx);
void vqlcmxfre(ClientContext *ctx, CommandRegistry *registry);

#endif
