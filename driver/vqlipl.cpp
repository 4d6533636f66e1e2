/*
** The web defaults (instance modes 1 and 2).  A web front end shows the
** output in a page: HTML markup in a bordered table, wider lines, pages of
** a screen, and a pause the page turns into a "more" link.  The settings are
** made through SET, as a user would make them, before the instance becomes
** a web instance (several of them are SET options a web user may not
** change); then the RESTRICT level of the web and the name under which the
** sessions show their module are put in place.
*/
#include "admin/vqladm.h"
#include "driver/vqlcmdtab.h"
#include "driver/vqlm.h"
#include "state/vqlset.h"
#include "vqlctx.h"

namespace {

constexpr const char *kWebSettings[] = {
    "SQLBLANKLINES ON",
    "LINESIZE 150",
    "PAGESIZE 24",
    "MARKUP HTML ON TABLE 'border=\"1\" width=\"90%\" summary=\"Script output\"'",
    "TAB OFF",
    "PAUSE ON",
};

/* The failure code of start-up category 2 when APPINFO cannot be made again. */
constexpr uint32_t kAppInfoFailure = 48;

} // namespace

int vqliplini(ClientContext *ctx)
{
    for (const char *setting : kWebSettings)
        if (vqlset(ctx, setting) == 0)
            return 1;
    ctx->webEdition = 1;
    /* Level 0 of the stack carries the product's name, which is the web
    ** edition's now; the old stack goes in the call. */
    ctx->appInfoStack = vqlaiini(ctx, ctx->appInfoStack);
    if (ctx->appInfoStack == nullptr) {
        svqlexa(ctx->os, STARTUP_MEMORY, kAppInfoFailure);
        return 1;
    }
    vqlcmxrstset(ctx, ctx->commandRegistry, RESTRICT_WEB);
    ctx->suppressBanners = 1;
    return 0;
}
