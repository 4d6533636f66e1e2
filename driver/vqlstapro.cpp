/*
** The profiles (vqlstaprofiles), at start-up and after every CONNECT: the
** user profile login.sql is pushed, the program's own report columns get
** their COLUMN settings, and the site profile is pushed last, so that it
** runs first.  The pushes run in the silent start mode: a profile that is
** not found is passed over without a word.  The user profile runs only
** when it is the user's own file (vqlstauser); the site profile lives in the
** installation home, as trusted as the program itself, and is not held to
** that.
*/
#include <cstdio>
#include <cstring>

#include "vqlctx.h"
#include "driver/vqlcmdtab.h"
#include "driver/vqldrv.h"
#include "driver/vqlsta.h"
#include "report/vqlcol.h"

void vqlstaprofiles(ClientContext *ctx)
{
    char saved[COMMAND_NAME_SIZE];
    std::memcpy(saved, ctx->commandName, sizeof saved);
    std::snprintf(ctx->commandName, sizeof ctx->commandName, "%s", "sstart");
    if (!ctx->webEdition && vqlcmxtlg(ctx, ctx->commandRegistry) && ctx->runProfiles)
        vqlstauser(ctx, svqldrvl(ctx));
    vqlcolbuiltin(ctx);
    if (ctx->runProfiles) {
        char site[64];
        vqlsta(ctx, svqldrvgl(ctx, site, sizeof site));
    }
    std::memcpy(ctx->commandName, saved, sizeof saved);
}
