/*
** Start-up of the call environment: the environment in the mode the
** instance asked for, then every handle of the HandleSet under it.  A
** handle that cannot be had at start-up leaves the instance unusable, so
** it is a fatal internal error rather than a message.  The environment
** polls the instance's interrupt word, so that a user interrupt during a
** call stops the statement in the database with its cancel error.
*/
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "exec/vqlexec.h"
#include "vqlzdx.h"
#include "vqlzdxgrp.h"

namespace {

constexpr uint32_t kModeDefault = 6;
constexpr uint32_t kModeStatic = 0x14000006;
constexpr uint32_t kModeDynamic = 0x18000006;

uint32_t environmentMode(const ClientContext *ctx)
{
    uint32_t mode = kModeDefault;
    if (ctx->staticEnvironment)
        mode = kModeStatic;
    else if (ctx->dynamicEnvironment)
        mode = kModeDynamic;
    /* Several web sessions share one process: they need the threaded form. */
    if (ctx->webEdition)
        mode += ZDX_THREADED;
    return mode;
}

} // namespace

int32_t vqlcnthda(ClientContext *ctx, const void *parent, void **slot, uint32_t type)
{
    CallRequest r{};
    r.opcode = ZOP_HANDLE_ALLOC;
    r.args.handleAlloc = {parent, slot, type, 0, nullptr};
    return vqlzdx(ctx, &r);
}

int vqlcntini(ClientContext *ctx)
{
    HandleSet *h = ctx->handles;
    CallRequest r{};
    r.opcode = ZOP_ENV_CREATE;
    r.args.envCreate = {reinterpret_cast<ZDXEnv **>(&h->environment), environmentMode(ctx), nullptr, nullptr,
                        nullptr, nullptr, 0, nullptr};
    int32_t status = vqlzdx(ctx, &r);
    if (status != 0) {
        vqlzdxreport(ctx, h->environment, ZDX_HTYPE_ENV, status);
        return 0;
    }

    struct Step {
        void *HandleSet::*slot;
        uint32_t type;
    };
    static constexpr Step kSteps[] = {
        {&HandleSet::error, ZDX_HTYPE_ERROR},         {&HandleSet::error2, ZDX_HTYPE_ERROR},
        {&HandleSet::server, ZDX_HTYPE_SERVER},       {&HandleSet::server2, ZDX_HTYPE_SERVER},
        {&HandleSet::serviceContext, ZDX_HTYPE_SVCCTX}, {&HandleSet::serviceContext2, ZDX_HTYPE_SVCCTX},
        {&HandleSet::session, ZDX_HTYPE_SESSION},     {&HandleSet::session2, ZDX_HTYPE_SESSION},
    };
    for (const Step &step : kSteps) {
        status = vqlcnthda(ctx, h->environment, &(h->*step.slot), step.type);
        if (status != 0) {
            /* Fatal: the instance may be gone when this returns. */
            vqlieri(ctx, 2166, 0, 2, static_cast<uint32_t>(status), step.type);
            return 0;
        }
        if (step.slot == &HandleSet::session)
            ctx->serverAttached = 0;
    }
    /* The word outlives the environment: both go at teardown, the
    ** environment first. */
    if (ctx->interruptFlag != nullptr) {
        r = CallRequest{};
        r.opcode = ZOP_ATTR_SET;
        r.args.attrSet = {h->environment, ZDX_HTYPE_ENV, &ctx->interruptFlag->flag, 0, ZDX_ATTR_INTERRUPT_WORD,
                          static_cast<ZDXError *>(h->error)};
        status = vqlzdx(ctx, &r);
        if (status != 0) {
            vqlzdxreport(ctx, h->error, ZDX_HTYPE_ERROR, status);
            return 0;
        }
    }
    return 1;
}
