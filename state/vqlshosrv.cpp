/*
** The SHOW words that hand over to code asking the server: compilation
** errors, the memory areas, parameters, edition, containers and the
** recycle bin.  Each reads its own operands, so each says how far the word
** loop goes on.
*/
#include <cstring>

#include "admin/vqladm.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "state/vqlsho.h"
#include "state/vqlsso.h"
#include "foundation/vqlstr.h"

namespace {

/* The position after the option word itself. */
const char *afterWord(ClientContext *ctx, const char *text)
{
    return vqlwfi(ctx, vqlwsk(ctx, text));
}

/* STAND-IN: the server listing of the word is not built yet. */
void listingNotBuilt(ClientContext *ctx, const char *what)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 9201, 1, what);
}

} // namespace

int vqlshorecyc(ClientContext *ctx, const char *, int)
{
    /* STAND-IN: the recycle-bin listing is not built yet. */
    listingNotBuilt(ctx, "SHOW RECYCLEBIN");
    return 0;
}

void vqlshosrv(ClientContext *ctx, uint32_t identifier, const char **position, uint32_t *consumed)
{
    switch (identifier) {
    case SETOPT_ERRORS:
        /* Everything after the word is its operand, never a further SHOW
        ** word. */
        vqlser(ctx, afterWord(ctx, *position));
        *position += std::strlen(*position);
        *consumed = 0;
        return;
    case SETOPT_SGA:
        /* STAND-IN: SHOW SGA (vqldbspsga) is not built yet. */
        listingNotBuilt(ctx, "SHOW SGA");
        return;
    case SETOPT_PARAMETERS: case SETOPT_SPPARAMETERS: case SETOPT_RECYCLEBIN: {
        /* These take an optional name: it is theirs, not a SHOW word. */
        const char *next = afterWord(ctx, *position);
        const char *name = vqlwsk(ctx, next);
        *position = *name != '\0' ? vqlwfi(ctx, name) : next;
        *consumed = 0;
        if (identifier == SETOPT_RECYCLEBIN)
            vqlshorecyc(ctx, nullptr, 0);
        else
            listingNotBuilt(ctx, identifier == SETOPT_PARAMETERS ? "SHOW PARAMETERS" : "SHOW SPPARAMETERS");
        return;
    }
    case SETOPT_EDITION:
        listingNotBuilt(ctx, "SHOW EDITION");
        return;
    case SETOPT_CON_NAME:
        listingNotBuilt(ctx, "SHOW CON_NAME");
        return;
    case SETOPT_CON_ID:
        listingNotBuilt(ctx, "SHOW CON_ID");
        return;
    case SETOPT_PDBS:
        listingNotBuilt(ctx, "SHOW PDBS");
        return;
    case SETOPT_PDBDETAILS:
        listingNotBuilt(ctx, "SHOW PDBDETAILS");
        return;
    default:
        vqlieri(ctx, 2315, 1, 1, identifier);
        return;
    }
}
