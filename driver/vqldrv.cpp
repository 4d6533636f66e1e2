/*
** The driver: the whole program for an executable.
**
** STAND-IN: start-up (options, logon, profiles) and the read-execute loop are
** not built yet.  The driver builds the instance, says so on the standard
** error stream, and tears the instance down again with status 0.
*/
#include <cstdio>

#include "platform/file/file.h"
#include "vqlctx.h"
#include "vqlini.h"

extern "C" QUILLET_EXPORT int vqldrv(int, char **, OsContext *os, ClientContext *ctx)
{
    if (os == nullptr)
        os = svqlcxa(OS_RUN_EXECUTABLE, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (os == nullptr)
        return 1;
    if (ctx == nullptr && (ctx = vqlini(os)) == nullptr)
        return 1;
    ctx->terminalInput = zfile::fileStdin(static_cast<zfile::FileLayer *>(ctx->vendor.fileLayer));
    ctx->primaryInput.kind = INPUT_FILE;
    ctx->primaryInput.file = ctx->terminalInput;
    std::fputs("quillet: the command interpreter is not built yet\n", stderr);
    return vqlcex(ctx, 0);
}
