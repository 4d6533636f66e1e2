// HOST, WHENEVER and EXIT: the child shell and _RC (waiting for that child
// only), WHENEVER's stored texts and the run-once runner, the OS-error hook,
// and EXIT's operands, statuses and usage failures.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support_counting_os.h"
#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "driver/vqlexi.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlpoe.h"
#include "state/vqlvar.h"
#include "driver/vqlwhn.h"

namespace {

// Base for the HOST, WHENEVER and EXIT tests. It gives the instance a scratch arena and keeps the
// process's SHELL variable, which many tests change, so that no test affects the next one. Tests
// read results through out() and rc(), and run EXIT through exitWith().
class ExitCommands : public testsupport::InstanceTest {
protected:
    void SetUp() override
    {
        testsupport::InstanceTest::SetUp();
        /* The dispatcher copies each line into the scratch arena. */
        ASSERT_EQ(vqlqms(ctx, SCRATCH_ARENA_SIZE), SCRATCH_ARENA_SIZE);
        // The flag is kept apart from the text because an unset SHELL and an empty one both give
        // an empty string here, and TearDown has to restore the right one of the two.
        const char *shell = std::getenv("SHELL");
        savedShell = shell != nullptr ? shell : "";
        hadShell = shell != nullptr;
    }
    void TearDown() override
    {
        if (hadShell)
            setenv("SHELL", savedShell.c_str(), 1);
        else
            unsetenv("SHELL");
        testsupport::InstanceTest::TearDown();
    }
    // Returns the output gathered since the last call and empties it. Some tests call it only to
    // drop earlier text before an exact comparison.
    std::string out()
    {
        std::string all = testsupport::heap().output;
        testsupport::heap().output.clear();
        return all;
    }
    // A missing variable, or one without a value, gives "?", which no test expects as a status.
    // The text is built from the stored length and not from a terminator.
    std::string rc()
    {
        SubstitutionVariable *v = vqlfve(ctx, "_RC");
        return v != nullptr && v->value != nullptr ? std::string(v->value, static_cast<size_t>(v->length)) : "?";
    }
    /* EXIT on this embedded instance: the teardown returns. */
    int32_t exitWith(const char *operand)
    {
        // No case expects -999, so an EXIT that fails to set the status is noticed. exitSeen is
        // cleared too, because callers run many operands on the same instance.
        ctx->exitStatus = -999;
        ctx->exitSeen = 0;
        EXPECT_EQ(vqlexi(ctx, operand), 1) << operand;
        EXPECT_EQ(ctx->exitSeen, 1u) << operand;
        return ctx->exitStatus;
    }
    std::string savedShell;
    bool hadShell = false;
};

// ---- HOST ------------------------------------------------------------------

TEST_F(ExitCommands, HostKeepsTheChildsStatusInRc)
{
    // Without SHELL the result does not depend on the login shell of whoever runs the tests.
    unsetenv("SHELL");
    const struct {
        const char *command;
        const char *rc;
    } cases[] = {
        {"exit 0", "0"},
        {"exit 3", "3"},
        {"kill -9 $$", "9"},        // ended by a signal: the raw status
        {"exit 4\nexit 5", "4"},    // only the first line runs
    };
    for (const auto &c : cases) {
        out();
        // The return value 1 says that the command was run, not that it succeeded: "exit 3" gives
        // 1 here and "3" in _RC.
        EXPECT_EQ(svqldcl(os, c.command), 1) << c.command;
        EXPECT_EQ(rc(), c.rc) << c.command;
        EXPECT_EQ(out(), "\n") << "one empty line after each command";
    }
}

TEST_F(ExitCommands, HostWithoutMemoryForTheCommandSaysSo)
{
    unsetenv("SHELL");
    // A known value is stored first, so that a command that ran after all would show by replacing
    // it with "3".
    vqldde(ctx, "_RC", "unset");
    out();
    // failAt is compared with the running count of allocations, so the count plus one picks the
    // very next allocation.
    testsupport::heap().failAt = testsupport::heap().allocations + 1;
    EXPECT_EQ(svqldcl(os, "exit 3"), 0);
    EXPECT_NE(out().find("QU2-0591"), std::string::npos) << "the failure is reported, not silent";
    EXPECT_EQ(rc(), "unset") << "nothing ran";
}

TEST_F(ExitCommands, HostShellFromTheEnvironment)
{
    setenv("SHELL", "", 1);     // empty: /bin/sh
    EXPECT_EQ(svqldcl(os, "exit 6"), 1);
    EXPECT_EQ(rc(), "6");
    setenv("SHELL", "/nonexistent/shell", 1);
    EXPECT_EQ(svqldcl(os, "exit 0"), 1);
    // The call itself still returns 1. The failure to start the shell shows only in _RC, as the
    // decimal text of the errno.
    EXPECT_EQ(rc(), std::to_string(ENOENT)) << "a shell that cannot run gives its errno";
}

TEST_F(ExitCommands, HostEmptyCommandStartsTheShellWithoutArguments)
{
    /* A "shell" that exits with the number of its arguments. */
    char path[] = "/tmp/vqlexitcmdXXXXXX";
    // mkstemp writes the final name over the X's, so path must be a writable array and not a
    // pointer to a literal.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char script[] = "#!/bin/sh\nexit $#\n";
    ASSERT_EQ(write(fd, script, sizeof script - 1), static_cast<ssize_t>(sizeof script - 1));
    // The file must be closed before it is run, since executing a file that is still open for
    // writing can fail with ETXTBSY.
    close(fd);
    // mkstemp creates the file without execute permission, so it could not serve as a shell
    // without this.
    ASSERT_EQ(chmod(path, 0700), 0);
    setenv("SHELL", path, 1);
    EXPECT_EQ(svqldcl(os, ""), 1);
    EXPECT_EQ(rc(), "0");
    EXPECT_EQ(svqldcl(os, "anything"), 1);
    EXPECT_EQ(rc(), "2") << "-c and the command";
    unlink(path);
}

namespace {
// Does nothing when called. It only provides a handler address that can be recognised afterwards.
void marker(int) {}
}

TEST_F(ExitCommands, HostPutsTheSignalDispositionsBack)
{
    unsetenv("SHELL");
    struct sigaction mine {}, before {}, after {};
    mine.sa_handler = marker;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(sigaction(SIGINT, &mine, &before), 0);
    EXPECT_EQ(svqldcl(os, "exit 0"), 1);
    // One call does two things: it puts the original handler back and returns in after the one
    // that HOST left in place.
    ASSERT_EQ(sigaction(SIGINT, &before, &after), 0);
    EXPECT_EQ(after.sa_handler, &marker);
}

TEST_F(ExitCommands, HostLeavesTheCallersOtherChildrenAlone)
{
    unsetenv("SHELL");
    // The second child is started by the test itself and ends with 42 before HOST waits. A HOST
    // that waited for any child could collect this one and put 42 into _RC.
    pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0)
        _exit(42);
    /* Give the other child time to end before HOST starts waiting. */
    usleep(50000);
    EXPECT_EQ(svqldcl(os, "exit 1"), 1);
    EXPECT_EQ(rc(), "1");
    int status = 0;
    // If HOST had already collected this child, waitpid would return -1 instead of its process id.
    ASSERT_EQ(waitpid(other, &status, 0), other) << "HOST must not reap a child it did not start";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42);
}

TEST_F(ExitCommands, HostRestrictedRunsNothing)
{
    // With the restriction set, vqldcl returns 0 and _RC is not even created, which is why the
    // lookup gives null.
    vqlcmxrstset(ctx, ctx->commandRegistry, 1);
    EXPECT_EQ(vqldcl(ctx, "exit 7"), 0);
    EXPECT_EQ(vqlfve(ctx, "_RC"), nullptr);
}

TEST(HostStatus, RcOfAWaitStatus)
{
    // A wait status holds the exit code in its second byte, so 3 << 8 = 768 means exit code 3. The
    // plain 9 is death by signal 9 and is passed on as it is.
    EXPECT_EQ(svqldclrc(3 << 8), 3);
    EXPECT_EQ(svqldclrc(9), 9);
    EXPECT_EQ(svqldclrc(0), 0);
}

// ---- WHENEVER ----------------------------------------------------------------

TEST_F(ExitCommands, WheneverStoresTheActionText)
{
    // EXIT texts are stored as typed, including their case. After CONTINUE, COMMIT and ROLLBACK
    // become statements ending in a semicolon, further words such as "now" are dropped, and NONE
    // or nothing stores an empty text.
    const struct {
        const char *command;
        const char *sqlerror;
        int result;
    } cases[] = {
        {"WHENEVER SQLERROR Exit Failure", "Exit Failure", 1},
        {"whenever sqlerror continue commit now", "commit;", 1},
        {"whenever sqlerror continue rollback", "rollback;", 1},
        {"whenever sqlerror continue", "", 1},
        {"whenever sqlerror exit 2 rollback", "exit 2 rollback", 1},
        {"whenever sqlerror continue none", "", 1},
    };
    for (const auto &c : cases) {
        // The filler makes the cases with an empty result meaningful: the old text has to be
        // replaced, not merely be empty already.
        std::strcpy(ctx->whenever.sqlerror, "before");
        EXPECT_EQ(vqlwhng(ctx, c.command), c.result) << c.command;
        EXPECT_STREQ(ctx->whenever.sqlerror, c.sqlerror) << c.command;
    }
    EXPECT_EQ(vqlwhng(ctx, "whenever oserror exit 9"), 1);
    EXPECT_STREQ(ctx->whenever.oserror, "exit 9");
}

TEST_F(ExitCommands, WheneverUsageLeavesTheActionAlone)
{
    // Three ways to be refused: no action at all, an unknown action, and an unknown word after
    // CONTINUE. Each must print the usage first and keep the stored "exit 4".
    for (const char *bad : {"whenever sqlerror", "whenever sqlerror stop", "whenever sqlerror continue later"}) {
        std::strcpy(ctx->whenever.sqlerror, "exit 4");
        out();
        EXPECT_EQ(vqlwhng(ctx, bad), 0) << bad;
        EXPECT_STREQ(ctx->whenever.sqlerror, "exit 4") << bad;
        EXPECT_EQ(out().find("Usage: WHENEVER SQLERROR"), 0u) << bad;
    }
    out();
    EXPECT_EQ(vqlwhng(ctx, "whenever oserror nothing"), 0);
    EXPECT_EQ(out().find("Usage: WHENEVER OSERROR"), 0u);
}

TEST_F(ExitCommands, WheneverExitTextIsCutTo511Bytes)
{
    // The action is 5 + 600 = 605 bytes long. The stored 511 bytes keep "exit " and 506 of the
    // digits, and the command still returns 1.
    std::string command = "whenever oserror exit " + std::string(600, '1');
    EXPECT_EQ(vqlwhng(ctx, command.c_str()), 1);
    EXPECT_EQ(std::strlen(ctx->whenever.oserror), 511u);
    EXPECT_EQ(std::string(ctx->whenever.oserror, 5), "exit ");
}

TEST_F(ExitCommands, AStoredActionRunsOnce)
{
    std::strcpy(ctx->whenever.sqlerror, "exit 4");
    // The runner is given the stored buffer itself and empties it before the action runs, so it
    // has to work from a copy of the text.
    vqlwhnbuf(ctx, ctx->whenever.sqlerror, WHENEVER_SQLERROR);
    EXPECT_EQ(ctx->exitSeen, 1u);
    EXPECT_EQ(ctx->exitStatus, 4);
    EXPECT_STREQ(ctx->whenever.sqlerror, "") << "the runner empties the action before it runs";
}

TEST_F(ExitCommands, ActionNotRunWithoutMemoryStaysStored)
{
    std::strcpy(ctx->whenever.sqlerror, "exit 4");
    testsupport::heap().failAll = true;
    vqlwhnbuf(ctx, ctx->whenever.sqlerror, WHENEVER_SQLERROR);
    // Allocation is allowed again before the checks, so that only the runner sees the failure.
    // Without its copy it must leave the action in place and not run it.
    testsupport::heap().failAll = false;
    EXPECT_EQ(ctx->exitSeen, 0u);
    EXPECT_STREQ(ctx->whenever.sqlerror, "exit 4");
}

// ---- The OS-error hook -------------------------------------------------------

TEST_F(ExitCommands, OsErrorHookActsOnlyWithAnAction)
{
    ctx->set.osCode = 77;
    // errno is the input of vqlsef, so it is set directly before each call; other library calls in
    // between may change it.
    errno = ENOENT;
    vqlsef(ctx);
    EXPECT_EQ(ctx->set.osCode, 77u) << "no action: OSCODE unchanged";

    std::strcpy(ctx->whenever.oserror, "exit 5");
    errno = EINTR;
    vqlsef(ctx);
    EXPECT_EQ(ctx->exitSeen, 0u) << "an interrupted call never runs the action";
    EXPECT_STREQ(ctx->whenever.oserror, "exit 5");

    // The action kept through EINTR now runs: OSCODE takes the errno, the exit status becomes 5
    // and the stored text is emptied.
    errno = ENOENT;
    vqlsef(ctx);
    EXPECT_EQ(ctx->set.osCode, static_cast<uint32_t>(ENOENT));
    EXPECT_EQ(ctx->exitStatus, 5);
    EXPECT_STREQ(ctx->whenever.oserror, "");
}

TEST_F(ExitCommands, FailingHostRunsTheOsErrorAction)
{
    unsetenv("SHELL");
    std::strcpy(ctx->whenever.oserror, "exit 8");
    // Two statuses are kept apart here: _RC holds the child's 3, while the instance ends with 8
    // from the stored action.
    EXPECT_EQ(svqldcl(os, "exit 3"), 1);
    EXPECT_EQ(rc(), "3");
    EXPECT_EQ(ctx->exitStatus, 8);
    EXPECT_EQ(ctx->set.osCode, 0u) << "a failed command leaves no stale errno behind";
}

// ---- EXIT ----------------------------------------------------------------------

TEST(ExitNumber, SinglePrecisionTruncatedAndSaturated)
{
    // Single precision has 24 significant bits, so 16777217 (2^24 + 1) becomes 16777216. Fractions
    // are cut towards zero, -2.5 to -2, and values outside the range stop at its limits. Blanks
    // around a number are accepted, but a text of blanks alone is refused.
    const struct {
        const char *text;
        int ok;
        int32_t status;
    } cases[] = {
        {"3.9", 1, 3},
        {"-2.5", 1, -2},
        {"16777217", 1, 16777216},
        {"3000000000", 1, INT32_MAX},
        {"-3000000000", 1, INT32_MIN},
        {"nan", 1, INT32_MIN},
        {"   7    ", 1, 7},
        {"1x", 0, -1},
        {"", 0, -1},
        {"   ", 0, -1},
    };
    for (const auto &c : cases) {
        // A refused text must leave the status alone, so the -1 set here is what those cases
        // expect to find.
        int32_t status = -1;
        EXPECT_EQ(vqlexinum(nullptr, c.text, &status), c.ok) << c.text;
        EXPECT_EQ(status, c.status) << c.text;
    }
}

TEST_F(ExitCommands, ExitOperands)
{
    ASSERT_EQ(vqldf1(ctx, "success", "7"), 1);
    ASSERT_EQ(vqldf1(ctx, "word", "abc"), 1);
    // A refused operand gives status 1 together with the usage text. The flag is needed to tell
    // 1.5, which is cut to 1 and accepted, from 0.5, which is refused with the same status.
    const struct {
        const char *operand;
        int32_t status;
        bool usage;
    } cases[] = {
        {"", 0, false},
        {"3", 3, false},
        {"3.9", 3, false},
        {"1.5", 1, false},
        {"0.5", 1, true},
        {"3 commit", 3, false},
        {"3 rollback  ", 3, false},
        {"3 junk", 1, true},
        {"rollback", 0, false},
        {"rollback 3", 1, true},
        {"failure rollback", 1, false},
        {"warning", 2, false},
        {"success", 7, false},       // the variable SUCCESS wins over the word
        {"word", 1, true},
        {"rollbak", 1, true},
        {":nobind", 1, true},
    };
    for (const auto &c : cases) {
        out();
        EXPECT_EQ(exitWith(c.operand), c.status) << c.operand;
        std::string text = out();
        EXPECT_EQ(text.find("Usage: { EXIT | QUIT }") != std::string::npos, c.usage) << c.operand << ": " << text;
    }
}

TEST_F(ExitCommands, ExitRefusalNamesTheOperand)
{
    exitWith("rollbak");
    EXPECT_NE(out().find("QU2-0584: Illegal value for EXIT: rollbak"), std::string::npos);
    ASSERT_EQ(vqldf1(ctx, "word", "abc"), 1);
    // A variable whose value is not a number is reported under its name in capitals, while an
    // unknown word is reported as it was typed.
    exitWith("word");
    EXPECT_NE(out().find("QU2-0584: Illegal value for EXIT: WORD"), std::string::npos);
}

TEST_F(ExitCommands, ExitClearsEndOfInput)
{
    ctx->endOfInput = 1;
    exitWith("2");
    EXPECT_EQ(ctx->endOfInput, 0u);
}

} // namespace
