/*
** WHENEVER's action runner.  STAND-IN: WHENEVER is not built yet.  The
** runner only empties the stored field, so that an action runs at most once
** and an error raised by the action finds none; the action itself (EXIT,
** COMMIT or ROLLBACK) is not run.
*/
#include "vqlctx.h"
#include "vqlpoe.h"

void vqlwhnbuf(ClientContext *ctx, const char *, int field)
{
    if (field == 1)
        ctx->whenever.sqlerror[0] = '\0';
    else if (field == 6)
        ctx->whenever.oserror[0] = '\0';
}
