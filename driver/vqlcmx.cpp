/*
** The command registry of an instance: the command table, the RESTRICT level
** and one state byte per row, and the questions other modules ask of it.
**
** A refusal lives in the rows' state bytes, so every road to a command asks
** the same thing: the dispatcher, the read loop for host-command and "@"
** lines, the statement execution for the first word of the buffer, and the
** HOST and START handlers themselves through their guards.
*/
#include <cstdio>
#include <cstring>

#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlstr.h"

namespace {

bool rowInRange(const CommandRegistry *registry, int32_t row)
{
    return registry != nullptr && row >= 0 && static_cast<uint32_t>(row) < registry->rowCount;
}

/* The first non-white byte within the first length bytes, and what is left. */
const char *skipWhite(ClientContext *ctx, const char *text, uint32_t *length)
{
    const char *start = vqlwsk(ctx, text);
    uint32_t skipped = static_cast<uint32_t>(start - text);
    *length = skipped < *length ? *length - skipped : 0;
    return start;
}

int32_t lookupWord(ClientContext *ctx, CommandRegistry *registry, const char *word, uint32_t *consumed)
{
    int found = vqlkwd(ctx, word, static_cast<const void *>(registry->table), sizeof(CommandEntry), consumed);
    if (found <= 0) {
        *consumed = 0;
        return -1;
    }
    return found - 1;
}

/* The row of the first `length` bytes of text (white space skipped), read as
** vqlcmxcme reads a whole text. */
int32_t findRow(ClientContext *ctx, CommandRegistry *registry, const char *text, uint32_t length)
{
    uint32_t consumed = 0;
    if (length >= 1 && text[0] == '(')
        return lookupWord(ctx, registry, "SELECT", &consumed);
    if (length >= 2 && text[0] == '<' && text[1] == '<')
        return lookupWord(ctx, registry, "DECLARE", &consumed);
    if (length >= 2 && text[0] == '-' && text[1] == '-')
        return lookupWord(ctx, registry, "REM", &consumed);
    int found = vqlkwdn(ctx, text, length, static_cast<const void *>(registry->table), sizeof(CommandEntry),
                        &consumed);
    return found > 0 ? found - 1 : -1;
}

} // namespace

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
    registry->table = vqlcmdtab.data();
    return registry;
}

void vqlcmxfre(ClientContext *ctx, CommandRegistry *registry)
{
    if (registry == nullptr)
        return;
    vqlfre(ctx, registry->rowState);
    vqlfre(ctx, registry);
}

void vqlcmxrstset(ClientContext *ctx, CommandRegistry *registry, uint32_t level)
{
    uint32_t mask = restrictMask(level);
    if (mask == 0 || registry == nullptr) {
        vqlieri(ctx, 2297, 1, 1, level);
        return;
    }
    if (level > registry->restrictLevel)
        registry->restrictLevel = level;
    /* A level only adds refusals.  An embedded instance gets its caller's
    ** level and then the web edition's: replacing the first by the second
    ** would give back START to an instance its caller restricted. */
    for (uint32_t row = 0; row < registry->rowCount; ++row)
        if (registry->table[row].flags & mask)
            registry->rowState[row] |= ROW_REFUSED;
}

int32_t vqlcmxcme(ClientContext *ctx, CommandRegistry *registry, const char *text, uint32_t *consumed)
{
    uint32_t ignored = 0;
    if (consumed == nullptr)
        consumed = &ignored;
    *consumed = 0;
    if (registry == nullptr || text == nullptr)
        return -1;
    /* A query in parentheses, a labelled block and a "--" comment have no
    ** word of their own: they stand for SELECT, DECLARE and REMARK. */
    if (text[0] == '(')
        return lookupWord(ctx, registry, "SELECT", consumed);
    if (text[0] == '<' && text[1] == '<')
        return lookupWord(ctx, registry, "DECLARE", consumed);
    if (text[0] == '-' && text[1] == '-') {
        int32_t row = lookupWord(ctx, registry, "REM", consumed);
        if (row >= 0)
            *consumed = 2;
        return row;
    }
    return lookupWord(ctx, registry, text, consumed);
}

int vqlcmxkwd(ClientContext *ctx, CommandRegistry *registry, const char *text, uint32_t *row, uint32_t *consumed)
{
    uint32_t used = 0;
    int32_t found = text == nullptr ? -1 : vqlcmxcme(ctx, registry, vqlwsk(ctx, text), &used);
    if (found < 0) {
        *row = 0;
        *consumed = 0;
        return 0;
    }
    *row = static_cast<uint32_t>(found);
    *consumed = used + static_cast<uint32_t>(vqlwsk(ctx, text) - text);
    return 1;
}

int vqlcmxtst(ClientContext *ctx, CommandRegistry *registry, uint8_t mask, const char *text, uint32_t length,
              int32_t *row)
{
    if (registry == nullptr)
        return 0;
    int32_t at = row != nullptr ? *row : -1;
    if (at < 0) {
        if (text == nullptr)
            return 1;
        const char *start = skipWhite(ctx, text, &length);
        at = findRow(ctx, registry, start, length);
        if (row != nullptr)
            *row = at;
        if (at < 0)
            return 1;
    }
    if (static_cast<uint32_t>(at) >= registry->rowCount)
        return 0;
    return (registry->rowState[at] & mask) == 0 ? 1 : 0;
}

CommandHandler vqlcmxcmdfnc(ClientContext *ctx, CommandRegistry *registry, int32_t row)
{
    if (!rowInRange(registry, row)) {
        vqlieri(ctx, 2302, 1, 1, static_cast<uint32_t>(row));
        return nullptr;
    }
    return registry->table[row].handler;
}

uint32_t vqlcmxcmdflg(ClientContext *ctx, CommandRegistry *registry, int32_t row)
{
    if (!rowInRange(registry, row)) {
        vqlieri(ctx, 2398, 1, 1, static_cast<uint32_t>(row));
        return 0;
    }
    return registry->table[row].flags;
}

const char *vqlcmxcmdnam(ClientContext *ctx, CommandRegistry *registry, int32_t row)
{
    if (!rowInRange(registry, row)) {
        vqlieri(ctx, 2301, 1, 1, static_cast<uint32_t>(row));
        return nullptr;
    }
    return registry->table[row].keyword;
}

int vqlcmxiskavel(ClientContext *ctx, CommandRegistry *registry, const char *text, uint32_t length)
{
    if (text == nullptr)
        return 0;
    char word[KEYWORD_WORD_SIZE + 1];
    const char *start = skipWhite(ctx, text, &length);
    if (vqlkwdnorm(ctx, start, length, word, sizeof word) == 0)
        return 0;
    if (registry == nullptr) {
        vqlieri(ctx, 2398, 1, 1, 0xFFFFFFFFu);
        return 0;
    }
    uint32_t consumed = 0;
    int32_t row = lookupWord(ctx, registry, word, &consumed);
    if (row < 0)
        return 0;
    if (!rowInRange(registry, row)) {
        vqlieri(ctx, 2398, 1, 1, static_cast<uint32_t>(row));
        return 0;
    }
    return (registry->table[row].flags & CommandFlag::KavelStarter) ? 1 : 0;
}

int vqlcmxtlg(ClientContext *ctx, CommandRegistry *registry)
{
    if (registry == nullptr) {
        vqlieri(ctx, 2304, 1, 0);
        return 0;
    }
    return ctx->webEdition == 0 && registry->restrictLevel < 3 ? 1 : 0;
}

uint32_t vqlcmxlev(ClientContext *, CommandRegistry *registry)
{
    return registry != nullptr ? registry->restrictLevel : 0;
}

void vqlcmxperr(ClientContext *ctx, CommandRegistry *registry, int32_t row, int style)
{
    if (!rowInRange(registry, row)) {
        vqlieri(ctx, 2299, 1, 1, static_cast<uint32_t>(row));
        return;
    }
    char name[COMMAND_NAME_SIZE];
    switch (style) {
    case REFUSED_KEYWORD:
        std::snprintf(name, sizeof name, "%s", registry->table[row].keyword);
        break;
    case REFUSED_HOST_CHAR:
        std::snprintf(name, sizeof name, "%c (HOST)", ctx->special.hostCommand);
        break;
    case REFUSED_AT:
        std::snprintf(name, sizeof name, "%c (START)", '@');
        break;
    case REFUSED_AT_AT:
        std::snprintf(name, sizeof name, "%c%c (START)", '@', '@');
        break;
    default:
        vqlieri(ctx, 2300, 1, 1, static_cast<uint32_t>(style));
        std::snprintf(name, sizeof name, "%s", registry->table[row].keyword);
        break;
    }
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, ctx->webEdition ? 850 : 738, 1, name);
}

int vqlcmxguard(ClientContext *ctx, const char *keyword, int style)
{
    CommandRegistry *registry = ctx->commandRegistry;
    int32_t row = -1;
    /* Without a registry nothing is known to be allowed. */
    if (registry == nullptr) {
        vqlcmxperr(ctx, registry, row, style);
        return 0;
    }
    if (vqlcmxtst(ctx, registry, ROW_TEST_MASK, keyword, static_cast<uint32_t>(std::strlen(keyword)), &row))
        return 1;
    vqlcmxperr(ctx, registry, row, style);
    return 0;
}

int vqldclguard(ClientContext *ctx)
{
    /* HOST is reached past the dispatcher only through the host-command
    ** character (a line, a comment's tail, a history entry). */
    return vqlcmxguard(ctx, "host", REFUSED_HOST_CHAR);
}

int vqlstaguard(ClientContext *ctx)
{
    return vqlcmxguard(ctx, "start", REFUSED_KEYWORD);
}
