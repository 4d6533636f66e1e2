/*
** The user interrupt.  The driver registers vqlast with the network layer,
** whose one SIGINT handler calls it for every instance: it only stores the
** instance's interrupt flag, which long loops test and the read-execute loop
** clears.  Removal at teardown forgets the registration.  An embedding
** program's cancel comes from another thread; the words are read and
** written as atomics so that either thread sees the other's store.
*/
#include <atomic>

#include "platform/net/net.h"
#include "vqlctx.h"
#include "driver/vqldrvi.h"

namespace {

void interruptCallback(void *argument)
{
    vqlast(static_cast<ClientContext *>(argument));
}

} // namespace

namespace {

uint32_t load(uint32_t &word)
{
    return std::atomic_ref<uint32_t>(word).load(std::memory_order_acquire);
}

void store(uint32_t &word, uint32_t value)
{
    std::atomic_ref<uint32_t>(word).store(value, std::memory_order_release);
}

} // namespace

void vqlast(ClientContext *ctx)
{
    if (ctx != nullptr && ctx->interruptFlag != nullptr)
        store(ctx->interruptFlag->flag, 1);
}

void vqlsascancel(ClientContext *ctx, bool database)
{
    if (ctx->interruptFlag == nullptr)
        return;
    store(ctx->interruptFlag->cancelled, 1);
    if (database)
        store(ctx->interruptFlag->flag, 1);
}

void vqlsasclear(ClientContext *ctx)
{
    if (ctx->interruptFlag == nullptr)
        return;
    store(ctx->interruptFlag->flag, 0);
    store(ctx->interruptFlag->cancelled, 0);
}

int vqlsasinterrupted(const ClientContext *ctx)
{
    InterruptWord *word = ctx->interruptFlag;
    return word != nullptr && (load(word->flag) != 0 || load(word->cancelled) != 0) ? 1 : 0;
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
