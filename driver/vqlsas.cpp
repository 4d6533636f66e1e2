/*
** The user-interrupt registration.  STAND-IN: the network layer's interrupt
** registration is not built yet; removal only forgets the number.
*/
#include "vqlctx.h"
#include "vqldrvi.h"

void vqlsasremove(ClientContext *ctx)
{
    ctx->interruptRegistration = 0;
}
