// The output channel through its default callback, as the executable has it:
// whole texts reach the terminal and spool files byte-exact (or trimmed by
// the settings) through the file layer and in the stdio mode, FLUSH ON puts
// each line out before the next, a closed pipe is an error and not the end
// of the process, and the caller's SIGPIPE action is back after teardown.
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support_counting_os.h"
#include "driver/vqlini.h"
#include "foundation/vqlfmt.h"
#include "platform/file/file.h"
#include "report/vqlrpt.h"
#include "vqlspool.h"

namespace {

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A destination of one mode: a file of the file layer, or an OS stream.
struct Target {
    zfile::FileName *name = nullptr;
    zfile::File *file = nullptr;
    FILE *stream = nullptr;

    bool open(ClientContext *ctx, bool stdio, const std::string &path)
    {
        if (stdio) {
            int error = 0;
            stream = zfile::fileOsOpen(path.c_str(), zfile::kModeWriteReplace, &error);
            return stream != nullptr;
        }
        auto *layer = static_cast<zfile::FileLayer *>(ctx->vendor.fileLayer);
        int status = 0;
        name = zfile::fileMakeName(layer, path, nullptr, &status);
        if (name != nullptr)
            file = zfile::fileNewHandle(layer, name, zfile::kModeWriteReplace, zfile::kDirWrite, 0, &status);
        return file != nullptr && zfile::fileOpen(file) == zfile::kFileOk;
    }
    void *handle() const { return stream != nullptr ? static_cast<void *>(stream) : file; }
    void close()
    {
        if (stream != nullptr)
            zfile::fileOsClose(stream);
        zfile::fileClose(file);
        zfile::fileFreeName(name);
        *this = Target{};
    }
};

// One instance with the default output callback and the flush rule in force
// (it does not apply to an embedded instance, so the flag is cleared).
class Channel : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vqlout_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        finish();
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    void build(const char *language, bool stdio)
    {
        testsupport::reset();
        setenv("ZENDAL_LANG", language, 1);
        os = svqlcxa(OS_RUN_LIBRARY, testsupport::allocate, testsupport::reallocate, testsupport::release, nullptr,
                     nullptr);
        ASSERT_NE(os, nullptr);
        ctx = vqlini(os);
        unsetenv("ZENDAL_LANG");
        ASSERT_NE(ctx, nullptr);
        ctx->libraryInstance = 0;
        savedSpool = ctx->spool;
        openTargets(stdio);
    }
    // Points the terminal and the spool at fresh files of the mode.
    void openTargets(bool stdio)
    {
        ASSERT_TRUE(terminal.open(ctx, stdio, dir + "/terminal"));
        ASSERT_TRUE(spoolTarget.open(ctx, stdio, dir + "/spool"));
        if (stdio) {
            ctx->stdioMode = 1;
            ctx->stdioOutput = terminal.stream;
        } else {
            ctx->terminalOutput = terminal.file;
        }
        spool = SpoolState{};
        spool.file = spoolTarget.handle();
        ctx->spool = &spool;
    }
    // Closes the files, so that everything is written.
    void closeTargets()
    {
        terminal.close();
        spoolTarget.close();
        ctx->spool = savedSpool;
        ctx->stdioMode = 0;
        ctx->stdioOutput = nullptr;
        ctx->terminalOutput = zfile::fileStdout(static_cast<zfile::FileLayer *>(ctx->vendor.fileLayer));
    }
    void finish()
    {
        if (ctx == nullptr)
            return;
        closeTargets();
        ctx->libraryInstance = 1;
        vqlcex(ctx, 1);
        ctx = nullptr;
        EXPECT_TRUE(testsupport::heap().live.empty()) << testsupport::heap().live.size() << " blocks left";
    }

    std::string dir;
    OsContext *os = nullptr;
    ClientContext *ctx = nullptr;
    Target terminal, spoolTarget;
    SpoolState spool{};
    SpoolState *savedSpool = nullptr;
};

constexpr const char *kAscii = "AMERICAN_AMERICA.ASCII7";
constexpr const char *kUtf8 = "AMERICAN_AMERICA.UTF8";

TEST_F(Channel, TextsArriveWholeInEachModeAndCharacterSet)
{
    struct Case {
        const char *what;
        const char *language;
        bool trimOut, tab, trimSpool;
        uint32_t printedLength;
        const char *text, *terminal, *spool;
    };
    const Case cases[] = {
        {"nothing to shape", kAscii, false, false, false, 0, "a  b   \n\n", "a  b   \n\n", "a  b   \n\n"},
        {"trimmed lines", kAscii, true, false, true, 0, "abc   \n", "abc\n", "abc\n"},
        {"no newline, nothing trimmed", kAscii, true, false, true, 0, "abc   ", "abc   ", "abc   "},
        {"newlines only", kAscii, true, true, true, 0, "\n\n\n", "\n\n\n", "\n\n\n"},
        {"TAB keeps the trailing blanks", kAscii, false, true, false, 0, "a          b   \n", "a\t   b   \n",
         "a          b   \n"},
        {"tab stops count from each line", kAscii, true, true, false, 0, "a\n        b  \n", "a\n\tb\n",
         "a\n        b  \n"},
        {"cut to the printed length", kAscii, true, false, true, 3, "abcdef\n", "abc\n", "abc\n"},
        {"trimmed by whole characters", kUtf8, true, false, true, 0, "caf\xc3\xa9   \n", "caf\xc3\xa9\n",
         "caf\xc3\xa9\n"},
        {"blank between trailing newlines", kUtf8, false, false, true, 0, "x \n \n", "x \n \n", "x\n\n"},
        {"TAB in UTF8 text of one column a byte", kUtf8, true, true, false, 0, "ab        c   \n", "ab\t  c\n",
         "ab        c   \n"},
        {"a wide character leaves blanks alone", kUtf8, true, true, false, 0, "\xe4\xb8\xad          b  \n",
         "\xe4\xb8\xad          b\n", "\xe4\xb8\xad          b  \n"},
    };
    for (bool stdio : {false, true}) {
        for (const char *language : {kAscii, kUtf8}) {
            build(language, stdio);
            ASSERT_NE(ctx, nullptr);
            for (const Case &c : cases) {
                if (c.language != language)
                    continue;
                SCOPED_TRACE(std::string(c.what) + (stdio ? " (stdio)" : " (file layer)"));
                ctx->set.trimOut = c.trimOut;
                ctx->set.tab = c.tab;
                ctx->set.trimSpool = c.trimSpool;
                ctx->printedLength = c.printedLength;
                spool.spooling = 1;
                EXPECT_EQ(vqlfmt(ctx, CHANNEL_OUTPUT, "%s", c.text), 1);
                closeTargets();
                EXPECT_EQ(slurp(dir + "/terminal"), c.terminal);
                EXPECT_EQ(slurp(dir + "/spool"), c.spool);
                openTargets(stdio);
            }
            finish();
        }
    }
}

TEST_F(Channel, FlushOnPutsEachLineOutBeforeTheNext)
{
    for (bool stdio : {false, true}) {
        SCOPED_TRACE(stdio ? "stdio" : "file layer");
        build(kAscii, stdio);
        ASSERT_NE(ctx, nullptr);
        const std::string path = dir + "/terminal";
        ctx->set.flush = 1;
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", "one   ");
        EXPECT_EQ(slurp(path), "one\n");
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", "two");
        EXPECT_EQ(slurp(path), "one\ntwo\n");
        ctx->set.flush = 0;
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", "three");
        EXPECT_EQ(slurp(path), "one\ntwo\n") << "FLUSH OFF may hold the line";
        EXPECT_EQ(svqlflush(ctx), 1);
        EXPECT_EQ(slurp(path), "one\ntwo\nthree\n");
        finish();
    }
}

// A report line handed over with its length (vqlfmtline, and vqlfmtplain
// within a batch of the row loop), under TRIMOUT ON with no spool, goes
// straight into the terminal file's buffer: the file holds what the general
// formatter writes of "%.*s%*s\n" through the callback, with TAB ON and
// OFF, in both character sets and both modes, for lines that fill the
// buffer at every offset and for one longer than the buffer.
TEST_F(Channel, PlainLinesArriveAsTheFormattedOnes)
{
    std::vector<std::string> lines = {
        "", "plain", "         1          2 text 1                   value 1",
        "a  b   c    d     e      f       g        h", "ctl\x01        x", "del\x7f        ~",
        "caf\xc3\xa9   au lait        x", std::string(9000, 'w') + "        x",
    };
    uint32_t seed = 777;
    for (int k = 0; k < 600; ++k) {
        std::string g;
        for (int i = 0; i < k % 71; ++i) {
            seed = seed * 1103515245u + 12345u;
            g += (seed >> 16) % 3 == 0 ? 'x' : ' ';
        }
        lines.push_back(g);
    }
    for (bool stdio : {false, true}) {
        for (const char *language : {kAscii, kUtf8}) {
            for (int tab = 0; tab < 2; ++tab) {
                SCOPED_TRACE(std::string(language) + (tab ? " TAB ON" : " TAB OFF") +
                             (stdio ? " (stdio)" : " (file layer)"));
                build(language, stdio);
                ASSERT_NE(ctx, nullptr);
                ctx->set.trimOut = 1;
                ctx->set.tab = static_cast<uint32_t>(tab);
                std::string shown[3];
                for (int known = 0; known < 3; ++known) {
                    const uint8_t held = known == 2 ? vqlfmthold(ctx) : 0;
                    for (const std::string &line : lines) {
                        const auto length = static_cast<uint32_t>(line.size());
                        if (known == 2 && vqlfmtplain(ctx, CHANNEL_OUTPUT, line.data(), length, 7))
                            continue;
                        if (known)
                            vqlfmtline(ctx, CHANNEL_OUTPUT, line.data(), length, 7);
                        else
                            vqlfmt(ctx, CHANNEL_OUTPUT, "%.*s%*s\n", static_cast<int>(length), line.data(), 7, "");
                    }
                    if (known == 2)
                        vqlfmtrelease(ctx, held);
                    closeTargets();
                    shown[known] = slurp(dir + "/terminal");
                    openTargets(stdio);
                }
                EXPECT_EQ(shown[1], shown[0]);
                EXPECT_EQ(shown[2], shown[0]) << "within a batch";
                finish();
            }
        }
    }
}

// The batch's plain road is only open to settings under which the line
// goes to the terminal file alone, trimmed: with the spool on, TRIMOUT OFF,
// TERMOUT OFF in a script or HTML markup on, vqlfmtplain prints nothing and
// leaves the line to the general road.
TEST_F(Channel, ThePlainRoadOfABatchIsClosedToOtherSettings)
{
    struct Case {
        const char *what;
        void (*set)(ClientContext *, SpoolState &);
    };
    const Case cases[] = {
        {"spool on", [](ClientContext *, SpoolState &s) { s.spooling = 1; }},
        {"TRIMOUT OFF", [](ClientContext *c, SpoolState &) { c->set.trimOut = 0; }},
        {"TERMOUT OFF in a script", [](ClientContext *c, SpoolState &) { c->set.termOut = 0; c->scriptDepth = 1; }},
        {"HTML markup", [](ClientContext *c, SpoolState &) { c->markup->markupFlags |= 1; }},
    };
    build(kAscii, false);
    ASSERT_NE(ctx, nullptr);
    const auto depth = ctx->scriptDepth;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ctx->set.trimOut = 1;
        ctx->set.termOut = 1;
        ctx->scriptDepth = depth;
        spool.spooling = 0;
        const uint8_t open = vqlfmthold(ctx);
        EXPECT_EQ(vqlfmtplain(ctx, CHANNEL_OUTPUT, "open", 4, 0), 1);
        vqlfmtrelease(ctx, open);
        c.set(ctx, spool);
        const uint8_t held = vqlfmthold(ctx);
        EXPECT_EQ(vqlfmtplain(ctx, CHANNEL_OUTPUT, "closed", 6, 0), 0);
        vqlfmtrelease(ctx, held);
        ctx->markup->markupFlags &= static_cast<uint8_t>(~1u);
    }
    ctx->scriptDepth = depth;
    closeTargets();
    EXPECT_EQ(slurp(dir + "/terminal"), "open\nopen\nopen\nopen\n");
    EXPECT_EQ(slurp(dir + "/spool"), "");
    openTargets(false);
    finish();
}

// The report's row loop holds FLUSH ON's flush while the terminal output is
// a file: the lines wait in the buffer until the loop pays the flush (before
// it fetches) or releases the hold; a nested hold leaves the outer one in
// force, and PAUSE ON keeps the flush of every line.
TEST_F(Channel, TheRowLoopPaysFlushOnPerFetchOnAFile)
{
    for (bool stdio : {false, true}) {
        SCOPED_TRACE(stdio ? "stdio" : "file layer");
        build(kAscii, stdio);
        ASSERT_NE(ctx, nullptr);
        const std::string path = dir + "/terminal";
        ctx->set.flush = 1;
        const uint8_t outer = vqlfmthold(ctx);
        EXPECT_EQ(outer, 0);
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", "one");
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", "two");
        EXPECT_EQ(slurp(path), "") << "held until the loop waits for rows";
        vqlfmtpay(ctx);
        EXPECT_EQ(slurp(path), "one\ntwo\n");
        const uint8_t inner = vqlfmthold(ctx);
        EXPECT_EQ(inner, 1);
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", "nested");
        vqlfmtrelease(ctx, inner);
        EXPECT_EQ(slurp(path), "one\ntwo\n") << "the outer loop still holds";
        vqlfmtrelease(ctx, outer);
        EXPECT_EQ(slurp(path), "one\ntwo\nnested\n");
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", "after");
        EXPECT_EQ(slurp(path), "one\ntwo\nnested\nafter\n") << "released, each line is flushed";

        ctx->set.pause.on = 1;
        EXPECT_EQ(vqlfmthold(ctx), 0);
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", "paused");
        EXPECT_EQ(slurp(path), "one\ntwo\nnested\nafter\npaused\n") << "PAUSE shows every line";
        vqlfmtrelease(ctx, 0);
        ctx->set.pause.on = 0;

        ctx->set.flush = 0;
        EXPECT_EQ(vqlfmthold(ctx), 0);
        EXPECT_EQ(ctx->flushHeld, 0) << "FLUSH OFF has nothing to hold";

        /* A terminal is watched line by line. */
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        Target tty;
        ASSERT_TRUE(tty.open(ctx, stdio, ttyname(slave)));
        void *saved = stdio ? ctx->stdioOutput : ctx->terminalOutput;
        (stdio ? ctx->stdioOutput : ctx->terminalOutput) = tty.handle();
        ctx->set.flush = 1;
        EXPECT_EQ(vqlfmthold(ctx), 0);
        EXPECT_EQ(ctx->flushHeld, 0);
        (stdio ? ctx->stdioOutput : ctx->terminalOutput) = saved;
        tty.close();
        ::close(slave);
        ::close(master);
        finish();
    }
}

// Points the terminal at a pipe whose reading end is closed.
void terminalToClosedPipe(ClientContext *ctx, bool stdio, int fds[2], zfile::FileName **name, zfile::File **file)
{
    ASSERT_EQ(pipe(fds), 0);
    ::close(fds[0]);
    if (stdio) {
        ctx->stdioMode = 1;
        ctx->stdioOutput = fdopen(fds[1], "w");
        return;
    }
    auto *layer = static_cast<zfile::FileLayer *>(ctx->vendor.fileLayer);
    int status = 0;
    *name = zfile::fileMakeName(layer, "/dev/fd/" + std::to_string(fds[1]), nullptr, &status);
    *file = zfile::fileNewHandle(layer, *name, zfile::kModeWriteCreate, zfile::kDirWrite, 0, &status);
    ASSERT_EQ(zfile::fileOpen(*file), zfile::kFileOk);
    ctx->terminalOutput = *file;
}

void releasePipe(ClientContext *ctx, int fds[2], zfile::FileName *name, zfile::File *file)
{
    if (ctx->stdioMode) {
        std::fclose(static_cast<FILE *>(ctx->stdioOutput));
        ctx->stdioMode = 0;
        ctx->stdioOutput = nullptr;
    } else {
        zfile::fileClose(file);
        zfile::fileFreeName(name);
        ::close(fds[1]);
    }
    ctx->terminalOutput = zfile::fileStdout(static_cast<zfile::FileLayer *>(ctx->vendor.fileLayer));
}

TEST_F(Channel, AClosedPipeIsAnErrorAndTheProcessGoesOn)
{
    signal(SIGPIPE, SIG_DFL);
    for (bool stdio : {false, true}) {
        SCOPED_TRACE(stdio ? "stdio" : "file layer");
        build(kAscii, stdio);
        ASSERT_NE(ctx, nullptr);
        int fds[2];
        zfile::FileName *name = nullptr;
        zfile::File *file = nullptr;
        terminalToClosedPipe(ctx, stdio, fds, &name, &file);
        ctx->set.flush = 0;
        EXPECT_EQ(vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", "lost"), 1);
        errno = 0;
        EXPECT_EQ(svqlflush(ctx), 0);
        EXPECT_EQ(errno, EPIPE);
        releasePipe(ctx, fds, name, file);
        finish();
    }
}

TEST_F(Channel, ASigpipeLeftPendingDoesNotEndTheProcessAfterTeardown)
{
    EXPECT_EXIT(
        {
            signal(SIGPIPE, SIG_DFL);
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &set, nullptr);
            build(kAscii, false);
            int fds[2];
            zfile::FileName *name = nullptr;
            zfile::File *file = nullptr;
            terminalToClosedPipe(ctx, false, fds, &name, &file);
            ctx->set.flush = 1;
            vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", "lost");
            sigset_t pending;
            sigpending(&pending);
            int wasPending = sigismember(&pending, SIGPIPE);
            releasePipe(ctx, fds, name, file);
            finish();
            pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
            _exit(wasPending == 1 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

void callersHandler(int) {}

TEST_F(Channel, TheCallersSigpipeActionIsBackAfterTeardown)
{
    struct sigaction original {};
    sigaction(SIGPIPE, nullptr, &original);
    struct Start {
        const char *what;
        void (*handler)(int);
        bool replaced;   // the instance puts its own handler in
    };
    const Start starts[] = {
        {"default", SIG_DFL, true},
        {"ignored", SIG_IGN, false},
        {"the caller's handler", callersHandler, false},
    };
    for (const Start &s : starts) {
        SCOPED_TRACE(s.what);
        signal(SIGPIPE, s.handler);
        build(kAscii, false);
        ASSERT_NE(ctx, nullptr);
        struct sigaction during {};
        sigaction(SIGPIPE, nullptr, &during);
        EXPECT_EQ(during.sa_handler != s.handler, s.replaced);
        finish();
        struct sigaction after {};
        sigaction(SIGPIPE, nullptr, &after);
        EXPECT_EQ(after.sa_handler, s.handler);
    }
    sigaction(SIGPIPE, &original, nullptr);
}

// The instance's hold on SIGPIPE is not inherited across exec: a program
// started meanwhile (a HOST command) dies of SIGPIPE as it expects to.
TEST_F(Channel, AProgramStartedMeanwhileKeepsTheDefaultSigpipe)
{
    struct sigaction original {};
    sigaction(SIGPIPE, nullptr, &original);
    signal(SIGPIPE, SIG_DFL);
    build(kAscii, false);
    ASSERT_NE(ctx, nullptr);
    pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", "kill -s PIPE $$; exit 3", static_cast<char *>(nullptr));
        _exit(4);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << "status " << status;
    finish();
    sigaction(SIGPIPE, &original, nullptr);
}

} // namespace
