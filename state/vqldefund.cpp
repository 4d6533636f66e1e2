/*
** UNDEFINE: removes the named substitution variables one after another.
** The buffer being edited cannot be removed from under the editor; a name
** that is not defined is passed over quietly.
*/
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlstr.h"
#include "state/vqlvar.h"

int vqlund(ClientContext *ctx, const char *text)
{
    const char *p = text != nullptr ? text : "";
    for (;;) {
        p = vqlwsk(ctx, p);
        if (*p == '\0')
            return 1;
        char name[VARIABLE_NAME_LIMIT + 1];
        p = vqlsym(ctx, name, p, 1);
        if (name[0] == '\0')
            return 0;
        SubstitutionVariable *v = vqlgsv(ctx, name);
        if (v == nullptr)
            continue;
        if (vqlstc(ctx, name, ctx->currentBufferName)) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 392, 0);
            continue;
        }
        vqlfrs(ctx, v);
    }
}
