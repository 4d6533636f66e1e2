/*
** The platform's usage lines for the SET options whose accepted values
** depend on the platform: the APPINFO lines after a module text the server
** refused, and the characters ESCCHAR may take here.
*/
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "vqlos.h"
#include "state/vqlset.h"
#include "state/vqlsso.h"

int svqlset(OsContext *os, uint32_t identifier)
{
    ClientContext *ctx = os != nullptr ? os->context : nullptr;
    if (ctx == nullptr)
        return 1;
    if (identifier == SETOPT_APPINFO) {
        vqlerrp(ctx, FACILITY_QU2, MSG_REPORT, 626, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 627, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 628, 0);
    } else if (identifier == SETOPT_ESCCHAR) {
        /* The file-name expansion gives $ a meaning of its own here. */
        vqlerrp(ctx, FACILITY_QU2, MSG_REPORT, 5006, 1, "$");
    }
    return 1;
}
