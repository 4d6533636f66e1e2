/*
** The SHOW command's word loop: each word of the text is looked up in the
** SET option table and displayed in turn, ALL walks the table in order.  A
** word that names no option SHOW accepts is reported only when the command
** really is SHOW: SET's SHOWMODE displays and the title commands come here
** with option names of their own and must stay silent about them.
*/
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "state/vqlsho.h"
#include "state/vqlsso.h"
#include "foundation/vqlstr.h"

namespace {

/* True while the command being run is SHOW itself. */
bool commandIsShow(const ClientContext *ctx)
{
    const char *name = ctx->commandName;
    static constexpr char kShow[] = "show";
    for (size_t i = 0; i < sizeof kShow; ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kShow[i])
            return false;
    }
    return true;
}

bool refusedHere(const ClientContext *ctx, const SetOptionDescriptor &row)
{
    return (row.flags & SETFLAG_WEB_REFUSED) != 0 && ctx->webEdition != 0;
}

/* Skips the word at the text (after its blanks), reporting it when the
** command is SHOW; the position after the word. */
const char *passOver(ClientContext *ctx, const char *text, bool refused)
{
    const char *start = vqlwsk(ctx, text);
    const char *end = vqlwfi(ctx, start);
    if (commandIsShow(ctx)) {
        vqlerr(ctx, "SHOW", "", start);
        if (refused)
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 852, 0);
    }
    return end;
}

} // namespace

int vqlsho(ClientContext *ctx, const char *text)
{
    if (text == nullptr)
        return 1;
    const char *position = text;
    for (;;) {
        uint32_t consumed = 0;
        int found = vqlssofind(ctx, position, &consumed);
        if (found < 0)
            return 1;
        const SetOptionDescriptor *row = found > 0 ? &vqlsso_opttab[found - 1] : nullptr;
        if (row == nullptr || (row->flags & SETFLAG_SHOW) == 0) {
            position = passOver(ctx, position, false);
            continue;
        }
        if (refusedHere(ctx, *row)) {
            position = passOver(ctx, position, true);
            continue;
        }
        if (row->identifier == SETOPT_ALL) {
            for (uint32_t i = 0; i < SET_OPTION_COUNT; ++i) {
                const SetOptionDescriptor &each = vqlsso_opttab[i];
                if ((each.flags & SETFLAG_SHOW) == 0 || refusedHere(ctx, each))
                    continue;
                /* The rows SHOW ALL lists read no operands: the loop's own
                ** position is not theirs to move. */
                const char *unused = position;
                uint32_t none = 0;
                vqlshosop(ctx, each.identifier, &each, 1, &unused, &none);
            }
            position += consumed;
            continue;
        }
        vqlshosop(ctx, row->identifier, row, 0, &position, &consumed);
        if (*position != '\0') {
            size_t left = std::strlen(position);
            position += consumed < left ? consumed : left;
        }
    }
}
