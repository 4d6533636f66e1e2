/*
** The instance language.  STAND-IN: the NLS services are not built into
** construction yet, so no global area or language is allocated.
*/
#include "vqlctx.h"
#include "vqlnls.h"

void vqlnlsfree(ClientContext *ctx)
{
    ctx->nlsGlobal = nullptr;
    ctx->nlsLanguage = nullptr;
}
