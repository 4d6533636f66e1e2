/*
** HOST: the operating-system half.  The first line of the command runs in a
** child shell while this process ignores SIGINT and SIGQUIT and gives
** SIGCHLD its default disposition; the wait is for that child alone, so an
** embedding program's other children are never reaped here, and a child
** that is stopped or continued is waited for until it really ends.  The
** status becomes the substitution variable _RC.
*/
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "driver/vqlexi.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmem.h"
#include "vqlos.h"
#include "state/vqlvar.h"

namespace {

/* Signals that must still reach their handlers while the child runs. */
constexpr int kNeverMasked[] = {SIGILL, SIGFPE, SIGBUS, SIGSEGV, SIGSYS, SIGXCPU, SIGXFSZ, SIGABRT};

struct SavedActions {
    struct sigaction interrupt;
    struct sigaction quit;
    struct sigaction child;
    int installed; /* how many of the three were replaced, in that order */
};

int install(struct sigaction *ignore, SavedActions *saved)
{
    std::memset(ignore, 0, sizeof *ignore);
    ignore->sa_handler = SIG_IGN;
    ignore->sa_flags = SA_RESTART;
    if (sigfillset(&ignore->sa_mask) != 0)
        return 0;
    for (int s : kNeverMasked)
        if (sigdelset(&ignore->sa_mask, s) != 0)
            return 0;
    if (sigaction(SIGINT, ignore, &saved->interrupt) != 0)
        return 0;
    saved->installed = 1;
    if (sigaction(SIGQUIT, ignore, &saved->quit) != 0)
        return 0;
    saved->installed = 2;
    struct sigaction standard = *ignore;
    standard.sa_handler = SIG_DFL;
    if (sigaction(SIGCHLD, &standard, &saved->child) != 0)
        return 0;
    saved->installed = 3;
    return 1;
}

/* Puts back only what was replaced: a disposition never changed is not
** overwritten with an empty record. */
int restore(const SavedActions *saved)
{
    int ok = 1;
    if (saved->installed >= 1 && sigaction(SIGINT, &saved->interrupt, nullptr) != 0)
        ok = 0;
    if (ok && saved->installed >= 2 && sigaction(SIGQUIT, &saved->quit, nullptr) != 0)
        ok = 0;
    if (ok && saved->installed >= 3 && sigaction(SIGCHLD, &saved->child, nullptr) != 0)
        ok = 0;
    return ok;
}

[[noreturn]] void runChild(const char *shell, const char *command)
{
    if (command[0] == '\0')
        execlp(shell, shell, static_cast<char *>(nullptr));
    else
        execlp(shell, shell, "-c", command, static_cast<char *>(nullptr));
    int error = errno;
    std::perror(shell);
    /* _exit: the parent's stdio buffers and exit handlers are not the
    ** child's to flush or run. */
    _exit(error);
}

/* The child's wait status; on a failed wait, errno and *waitError set.
** Stops and continues are not the end of the child. */
int waitFor(pid_t child, bool *waitError)
{
    for (;;) {
        int status = 0;
        pid_t got = waitpid(child, &status, 0);
        if (got == child) {
            if (WIFEXITED(status) || WIFSIGNALED(status))
                return status;
            continue;
        }
        if (got == -1 && errno == EINTR)
            continue;
        *waitError = true;
        return errno;
    }
}

} // namespace

int32_t svqldclrc(int status)
{
    return (status & 0xFF) != 0 ? status : (status >> 8) & 0xFF;
}

int svqldcl(OsContext *os, const char *text)
{
    ClientContext *ctx = os->context;
    size_t whole = std::strlen(text);
    /* A command that cannot be copied does not run: say so (vqlaloe reports
    ** and runs the OS-error hook), never end quietly as if it had. */
    auto *command = static_cast<char *>(vqlaloe(ctx, whole + 1));
    if (command == nullptr)
        return 0;
    size_t line = std::strcspn(text, "\n");
    std::memcpy(command, text, line);
    command[line] = '\0';

    const char *shell = std::getenv("SHELL");
    if (shell == nullptr || shell[0] == '\0')
        shell = "/bin/sh";

    struct sigaction ignore;
    SavedActions saved;
    std::memset(&saved, 0, sizeof saved);
    if (!install(&ignore, &saved)) {
        vqlsef(ctx);
        restore(&saved);
        vqlfre(ctx, command);
        return 0;
    }

    /* Whatever this process has buffered must not come out after (or twice,
    ** through the child) the child's own output. */
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0)
        runChild(shell, command);
    int forkError = errno;
    vqlfre(ctx, command);

    int status = 0;
    if (child < 0) {
        errno = forkError;
        std::perror(shell);
        errno = forkError;
        vqlsef(ctx);
        status = forkError;
    } else {
        bool waitError = false;
        status = waitFor(child, &waitError);
        if (waitError) {
            errno = status;
            if (status != 0)
                vqlsef(ctx);
        } else if (status != 0) {
            /* A command that failed is not an operating-system error of this
            ** process: the hook must not record whatever errno was left. */
            errno = 0;
            vqlsef(ctx);
        }
    }

    if (!restore(&saved)) {
        vqlsef(ctx);
        return 0;
    }

    char rc[16];
    std::snprintf(rc, sizeof rc, "%d", static_cast<int>(svqldclrc(status)));
    vqldde(ctx, "_RC", rc);
    if (ctx->set.trimSpool)
        ctx->printedLength = 3;
    vqlfmt(ctx, 1, "\n");
    return 1;
}
