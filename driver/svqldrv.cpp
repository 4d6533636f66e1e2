/*
** The driver's OS-dependent parts: the handler that ends the process on
** SIGQUIT and SIGABRT with the signal number as exit status, and the names
** of the site and user profiles.
*/
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "vqlctx.h"
#include "driver/vqldrv.h"

namespace {

void svqldrvquitproc(int signalNumber)
{
    /* Only async-signal-safe calls here: the process ends at once. */
    _exit(signalNumber);
}

} // namespace

void svqldrvsighndlr()
{
    struct sigaction sa {};
    sa.sa_handler = svqldrvquitproc;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGQUIT, &sa, nullptr);
    sigaction(SIGABRT, &sa, nullptr);
}

const char *svqldrvgl(ClientContext *ctx, char *buffer, uint32_t size)
{
    /* A flat kit keeps its files in the installation home itself. */
    std::snprintf(buffer, size, "%s", ctx->installKind == 2 ? "?/glogin.sql" : "?/quillet/admin/glogin.sql");
    return buffer;
}

const char *svqldrvl(ClientContext *)
{
    return "login.sql";
}
