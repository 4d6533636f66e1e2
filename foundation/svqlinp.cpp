/*
** svqlinp: the default input callback.  Lines and keys come from a file of
** the file layer (the standard input, a script, a GET file); hidden replies
** come from the layer's standard input with the terminal's echo off.  Lines
** typed at the top input level are offered to the command history here.
**
** The hidden read must never leave the terminal silent.  The file layer puts
** echo back on every return; a signal that ends the process while the read
** waits is covered by EchoGuard below.  A read interrupted by a signal that
** the process survives is started again, so an interrupt is never taken for
** an input failure.
*/
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>

#include "platform/file/file.h"
#include "vqlctx.h"
#include "foundation/vqlinp.h"

namespace {

/*
** Puts the terminal's settings back when a signal arrives during a hidden
** read.  Signal dispositions and the terminal belong to the whole process, so
** the record the handler reads is process-wide too; it is in use only while a
** hidden read waits, and a second hidden read in another thread of the same
** process goes without the guard rather than disturb the first.
**
** A signal whose disposition is the default (which ends the process) gets the
** settings back, then its default action.  A signal some other part of the
** program handles gets the settings back for the time of that handler, which
** may end the process; if it returns, the read goes on silent again.  Ignored
** signals are left alone.
*/
constexpr int kGuardedSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2};
constexpr size_t kGuardedCount = std::size(kGuardedSignals);

struct EchoGuardRecord {
    std::atomic<bool> busy{false};
    int fd = -1;
    struct termios original {};
    struct sigaction previous[kGuardedCount] {};
    bool installed[kGuardedCount] {};
};

EchoGuardRecord echoGuardRecord;

void echoGuardHandler(int signal, siginfo_t *info, void *context)
{
    EchoGuardRecord &g = echoGuardRecord;
    int savedErrno = errno;
    size_t i = 0;
    while (i < kGuardedCount && kGuardedSignals[i] != signal)
        ++i;
    if (i == kGuardedCount) {
        errno = savedErrno;
        return;
    }
    struct termios now {};
    bool haveNow = ::tcgetattr(g.fd, &now) == 0;
    ::tcsetattr(g.fd, TCSANOW, &g.original);

    const struct sigaction &previous = g.previous[i];
    bool takesInfo = (previous.sa_flags & SA_SIGINFO) != 0;
    if (!takesInfo && previous.sa_handler == SIG_DFL) {
        /* Blocked while this handler runs: delivered, with its default
        ** action, as soon as the handler returns. */
        ::sigaction(signal, &previous, nullptr);
        ::raise(signal);
        errno = savedErrno;
        return;
    }
    if (takesInfo)
        previous.sa_sigaction(signal, info, context);
    else if (previous.sa_handler != SIG_IGN)
        previous.sa_handler(signal);
    if (haveNow)
        ::tcsetattr(g.fd, TCSANOW, &now);
    errno = savedErrno;
}

class EchoGuard {
public:
    EchoGuard()
    {
        EchoGuardRecord &g = echoGuardRecord;
        struct termios settings {};
        if (::tcgetattr(STDIN_FILENO, &settings) != 0)
            return;  // not a terminal: echo is never turned off
        bool expected = false;
        if (!g.busy.compare_exchange_strong(expected, true))
            return;
        owner_ = true;
        g.fd = STDIN_FILENO;
        g.original = settings;
        for (size_t i = 0; i < kGuardedCount; ++i) {
            g.installed[i] = false;
            if (::sigaction(kGuardedSignals[i], nullptr, &g.previous[i]) != 0)
                continue;
            bool ignored = (g.previous[i].sa_flags & SA_SIGINFO) == 0 && g.previous[i].sa_handler == SIG_IGN;
            if (ignored)
                continue;
            struct sigaction mine {};
            mine.sa_sigaction = echoGuardHandler;
            mine.sa_mask = g.previous[i].sa_mask;
            /* Keep the restart behaviour the program chose for its own handler. */
            mine.sa_flags = SA_SIGINFO | (g.previous[i].sa_flags & SA_RESTART);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            g.installed[i] = ::sigaction(kGuardedSignals[i], &mine, nullptr) == 0;
        }
    }
    ~EchoGuard()
    {
        if (!owner_)
            return;
        EchoGuardRecord &g = echoGuardRecord;
        for (size_t i = 0; i < kGuardedCount; ++i) {
            if (g.installed[i])
                ::sigaction(kGuardedSignals[i], &g.previous[i], nullptr);
            g.installed[i] = false;
        }
        explicit_bzero(&g.original, sizeof g.original);
        g.busy.store(false);
    }
    EchoGuard(const EchoGuard &) = delete;
    EchoGuard &operator=(const EchoGuard &) = delete;

private:
    bool owner_ = false;
};

void clear(InputRequest *request)
{
    request->length = 0;
    if (request->buffer != nullptr && request->size > 0)
        request->buffer[0] = '\0';
}

int fail(InputRequest *request, uint32_t status)
{
    clear(request);
    request->status = status;
    return 1;
}

uint32_t readFailure(int result)
{
    return result == zfile::kFileEndOfFile ? INPUT_STATUS_END : INPUT_STATUS_READ_ERROR;
}

int readLine(OsContext *os, InputRequest *request)
{
    auto *file = static_cast<zfile::File *>(request->file);
    size_t room = request->size > 0 ? request->size - 1 : 0;
    int n = zfile::fileRead(file, request->buffer, room);
    if (n < 0)
        return fail(request, readFailure(n));
    if (request->buffer != nullptr && request->size > 0)
        request->buffer[n] = '\0';
    request->length = static_cast<uint32_t>(n);
    if (n == 0 || request->buffer[n - 1] != '\n') {
        request->status = INPUT_STATUS_NO_NEWLINE;
        return 1;
    }

    ClientContext *ctx = os != nullptr ? os->context : nullptr;
    if (ctx == nullptr)
        return 0;
    switch (vqlhisinp(ctx, request->buffer, request->length, request->file)) {
    case HISTORY_OFFER_EXCLUDED:
        return 0;
    case HISTORY_OFFER_FAILED:
        return 1;
    default:
        break;
    }
    if (n == 1)
        vqlhisinpblank(ctx);
    return 0;
}

int readHidden(OsContext *os, InputRequest *request)
{
    ClientContext *ctx = os != nullptr ? os->context : nullptr;
    auto *layer = ctx != nullptr ? static_cast<zfile::FileLayer *>(ctx->vendor.fileLayer) : nullptr;
    EchoGuard guard;
    size_t got = 0;
    int result;
    do {
        result = zfile::osPromptNoEcho(layer, request->prompt, request->prompt ? request->promptLength : 0,
                                       request->buffer, request->size, &got);
    } while (result == zfile::kFileInterrupted);
    if (result != zfile::kFileOk) {
        if (request->buffer != nullptr)
            explicit_bzero(request->buffer, request->size);
        /* The end of the input is no failure of the hidden read itself: a
        ** caller may take it as the reply that never came. */
        return fail(request, result == zfile::kFileEndOfFile ? INPUT_STATUS_END : INPUT_STATUS_HIDDEN_FAILED);
    }
    request->length = static_cast<uint32_t>(got);
    return 0;
}

int readKey(InputRequest *request)
{
    int key = zfile::fileReadKey(static_cast<zfile::File *>(request->file));
    if (key < 0) {
        request->status = readFailure(key);
        return 1;
    }
    return 0;
}

} // namespace

int svqlinp(OsContext *os, InputRequest *request)
{
    if (request == nullptr)
        return 1;
    clear(request);
    switch (request->mode) {
    case INPUT_MODE_LINE:
        return readLine(os, request);
    case INPUT_MODE_HIDDEN:
        return readHidden(os, request);
    case INPUT_MODE_KEY:
        return readKey(request);
    default:
        return fail(request, INPUT_STATUS_UNSUPPORTED);
    }
}
