/*
** Creating and destroying an embedded instance.  An embedded instance is
** built as the driver builds the executable's, with the caller's callbacks,
** but it reads the caller's texts instead of a terminal, never ends the
** process and, in the web modes, starts with the web defaults.  A failure
** on the way gives everything built so far back to the caller's callbacks
** and leaves the caller's result slot null.
*/
#include <cstdio>

#include "driver/vqlcmdtab.h"
#include "driver/vqlini.h"
#include "driver/vqlm.h"
#include "exec/vqlexec.h"
#include "platform/file/file.h"
#include "state/vqlbuf.h"
#include "vqlctx.h"

namespace {

bool validArguments(ClientContext **context, uint32_t restrictLevel, uint32_t interfaceVersion,
                    QuilletOutput output, QuilletInput input, uint32_t instanceMode)
{
    return context != nullptr && output != nullptr && input != nullptr &&
           (interfaceVersion == QUILLET_INTERFACE_10 || interfaceVersion == QUILLET_INTERFACE_11) &&
           instanceMode <= QUILLET_MODE_EMBEDDED_TOO && restrictLevel <= 3;
}

/* Steps 4 to 11 on a built context: false after a failure, the context
** still to be torn down. */
bool prepare(ClientContext *ctx, uint32_t restrictLevel, uint32_t interfaceVersion, uint32_t instanceMode)
{
    ctx->libraryInstance = 1;
    ctx->embeddedStart->mode = instanceMode;
    ctx->embeddedStart->version = interfaceVersion;

    if (restrictLevel > 0)
        vqlcmxrstset(ctx, ctx->commandRegistry, restrictLevel);
    if (instanceMode == QUILLET_MODE_WEB || instanceMode == QUILLET_MODE_WEB_PRIVILEGED) {
        if (vqliplini(ctx) != 0)
            return false;
        ctx->refusePrivilegedLogon = instanceMode == QUILLET_MODE_WEB ? 1 : 0;
    }
    if (!vqlcntini(ctx))
        return false;

    ctx->terminalInput = zfile::fileStdin(static_cast<zfile::FileLayer *>(ctx->vendor.fileLayer));
    ctx->primaryInput = InputFrame{};
    ctx->primaryInput.kind = INPUT_FILE;
    ctx->primaryInput.file = ctx->terminalInput;

    if (ctx->validityMagic != CONTEXT_VALID || vqlqms(ctx, SCRATCH_ARENA_SIZE) == 0)
        return false;
    if (!vqlbufini(ctx))
        return false;
    ctx->pendingLine = nullptr;
    ctx->set.flush = 0;
    ctx->set.termOut = 0;
    ctx->statementLine[0] = '\0';
    ctx->commandName[0] = '\0';
    ctx->currentBuffer = ctx->sqlBuffer;
    std::snprintf(ctx->currentBufferName, sizeof ctx->currentBufferName, "%s", ctx->sqlBufferName);
    return vqlinls(ctx) != 0;
}

} // namespace

int vqlmInitiate(ClientContext **context, uint32_t restrictLevel, uint32_t interfaceVersion, QuilletAllocate allocate,
                 QuilletReallocate reallocate, QuilletFree freeFn, QuilletOutput output, QuilletInput input,
                 uint32_t instanceMode)
{
    if (!validArguments(context, restrictLevel, interfaceVersion, output, input, instanceMode))
        return 1;
    *context = nullptr;
    OsContext *os = svqlcxa(OS_RUN_LIBRARY, allocate, reallocate, freeFn, output, input);
    if (os == nullptr)
        return 1;
    /* vqlini gives back what it built before it returns null. */
    ClientContext *ctx = vqlini(os);
    if (ctx == nullptr) {
        svqlcxf(os);
        return 1;
    }
    if (!prepare(ctx, restrictLevel, interfaceVersion, instanceMode)) {
        ctx->libraryInstance = 1;
        vqlcex(ctx, 1);
        return 1;
    }
    *context = ctx;
    return 0;
}

int vqlmTerminate(ClientContext *ctx)
{
    if (ctx == nullptr)
        return 0;
    /* Teardown's own commands run on a dispatcher level of their own. */
    if (ctx->lineBufferDepth + 1 < DISPATCH_LEVELS)
        ctx->lineBufferDepth++;
    vqlcex(ctx, 1);
    return 0;
}
