/*
** WHENEVER SQLERROR and WHENEVER OSERROR, and the runner of the actions they
** store.  An action is kept as the command line it will become: the EXIT
** command as the user wrote it, "commit;", "rollback;", or nothing.  The
** runner empties the stored action before running it, so each stored action
** runs once and an error raised while it runs finds none.
*/
#include <cstring>

#include "driver/vqlcmd.h"
#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlpoe.h"
#include "foundation/vqlstr.h"
#include "driver/vqlwhn.h"

namespace {

enum : int { W_SQLERROR = 1, W_EXIT, W_CONTINUE, W_COMMIT, W_ROLLBACK, W_OSERROR, W_NONE };

constexpr KeywordEntry kWords[] = {
    {"sqlerror", 0}, {"exit", 0}, {"continue", 0}, {"commit", 0},
    {"rollback", 0}, {"oserror", 0}, {"none", 0}, {nullptr, 0},
};

constexpr uint32_t kActionSize = sizeof(WheneverAction::sqlerror);

void store(char *field, const char *text)
{
    /* A text longer than the field is cut; the rest of the field is cleared
    ** so no earlier action's bytes remain behind the terminator. */
    size_t n = strnlen(text, kActionSize - 1);
    std::memcpy(field, text, n);
    std::memset(field + n, 0, kActionSize - n);
}

/* The word lookup and storing shared by both kinds; first is the first
** line of the kind's usage text. */
int storeAction(ClientContext *ctx, const char *text, char *field, uint32_t first)
{
    uint32_t used = 0;
    int word = vqlkwd(ctx, text, kWords, &used);
    if (word == W_EXIT) {
        /* Kept as written; it is read when the action runs. */
        store(field, vqlwsk(ctx, text));
        return 1;
    }
    if (word == W_CONTINUE) {
        const char *rest = text + used;
        uint32_t next = 0;
        switch (vqlkwd(ctx, rest, kWords, &next)) {
        case -1:
        case W_NONE:
            field[0] = '\0';
            return 1;
        case W_COMMIT:
            store(field, "commit;");
            return 1;
        case W_ROLLBACK:
            store(field, "rollback;");
            return 1;
        default:
            break;
        }
    }
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, first, 0);
    vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, first + 1, 0);
    vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, first + 2, 0);
    return 0;
}

/* Past the first word and the white space after it. */
const char *afterWord(ClientContext *ctx, const char *text)
{
    const char *p = vqlwsk(ctx, text);
    p = vqlwfi(ctx, p);
    return vqlwsk(ctx, p);
}

} // namespace

int vqlwhns(ClientContext *ctx, const char *text)
{
    return storeAction(ctx, text, ctx->whenever.sqlerror, 450);
}

int vqlwhno(ClientContext *ctx, const char *text)
{
    return storeAction(ctx, text, ctx->whenever.oserror, 453);
}

int vqlwhn(ClientContext *ctx, const char *text)
{
    uint32_t used = 0;
    int word = vqlkwd(ctx, text, kWords, &used);
    const char *rest = vqlwsk(ctx, text + (word > 0 ? used : 0));
    if (word == W_OSERROR)
        return vqlwhno(ctx, rest);
    if (word == W_SQLERROR)
        return vqlwhns(ctx, rest);
    /* The command table only sends the two kinds here. */
    return vqlwhns(ctx, "");
}

int vqlwhng(ClientContext *ctx, const char *text)
{
    return vqlwhn(ctx, afterWord(ctx, text));
}

void vqlwhnbuf(ClientContext *ctx, const char *action, int field)
{
    size_t length = std::strlen(action);
    auto *copy = static_cast<char *>(vqlaloe(ctx, length + 1));
    if (copy == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 146, 1, static_cast<int>(length));
        return;
    }
    std::memcpy(copy, action, length + 1);
    if (field == WHENEVER_SQLERROR)
        ctx->whenever.sqlerror[0] = '\0';
    else if (field == WHENEVER_OSERROR)
        ctx->whenever.oserror[0] = '\0';
    vqlcmd(ctx, copy);
    vqlfre(ctx, copy);
}
