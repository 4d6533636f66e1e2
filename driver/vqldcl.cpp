/*
** HOST: the portable half.  The RESTRICT guard runs first whoever the
** caller is (a comment's host tail and a history entry reach here without
** the dispatcher's test); the operating-system half runs the command.
*/
#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "driver/vqlexi.h"

int vqldcl(ClientContext *ctx, const char *text)
{
    if (!vqldclguard(ctx))
        return 0;
    return svqldcl(ctx->os, text != nullptr ? text : "");
}
