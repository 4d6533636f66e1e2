/*
** Defaults of the SET options.  STAND-IN: the SET option table is not built
** yet; only the option words that construction and teardown read get their
** defaults here.
*/
#include "vqlctx.h"
#include "vqlset.h"

void vqlssodefaults(ClientContext *ctx)
{
    ctx->set.feedback = 6;
    ctx->set.flagger = 0;
    ctx->set.space = 1;
}
