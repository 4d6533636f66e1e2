/*
** The user interrupt.  The driver registers vqlast with the network layer,
** whose one SIGINT handler calls it for every instance: it only stores the
** instance's interrupt flag, which long loops test and the read-execute loop
** clears.  Removal at teardown forgets the registration.
*/
#include "platform/net/net.h"
#include "vqlctx.h"
#include "driver/vqldrvi.h"

namespace {

void interruptCallback(void *argument)
{
    vqlast(static_cast<ClientContext *>(argument));
}

} // namespace

void vqlast(ClientContext *ctx)
{
    if (ctx != nullptr && ctx->interruptFlag != nullptr)
        ctx->interruptFlag->flag = 1;
}

int vqlsasinterrupted(const ClientContext *ctx)
{
    return ctx->interruptFlag != nullptr && ctx->interruptFlag->flag != 0 ? 1 : 0;
}

int vqlsas(ClientContext *ctx)
{
    ctx->interruptRegistration = znet::netSetInterruptHandler(interruptCallback, ctx);
    return ctx->interruptRegistration != 0 ? 1 : 0;
}

void vqlsasremove(ClientContext *ctx)
{
    if (ctx->interruptRegistration != 0)
        znet::netClearInterruptHandler(ctx->interruptRegistration);
    ctx->interruptRegistration = 0;
}
