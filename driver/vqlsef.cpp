/*
** The OS-error hook: called right after a failed operating-system operation,
** while errno still holds its number.  It records the number in OSCODE and
** runs the WHENEVER OSERROR action, but only when such an action is stored;
** without one a failure leaves no trace here.
*/
#include <cerrno>
#include <cstdio>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlpoe.h"
#include "driver/vqlwhn.h"

void vqlsef(ClientContext *ctx)
{
    int error = errno;
    /* An interrupted call is the user's Ctrl-C, not a failure. */
    if (error == EINTR)
        return;
    if (ctx == nullptr || ctx->whenever.oserror[0] == '\0')
        return;
    ctx->set.osCode = static_cast<uint32_t>(error);
    if (error != 0) {
        char *text = vqlerrg(ctx, FACILITY_QU2, 589);
        /* The message lookup may have disturbed errno. */
        errno = error;
        std::perror(text != nullptr ? text : "");
        if (text != nullptr)
            vqlfre(ctx, text);
    }
    vqlwhnbuf(ctx, ctx->whenever.oserror, WHENEVER_OSERROR);
}
