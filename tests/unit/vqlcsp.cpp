// SPOOL through its handler: the last line feed that teardown writes when
// an input ran out, none after SPOOL OFF, and a name whose expansion fails
// is refused without opening anything.
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support_counting_os.h"

#include "driver/vqlcmdtab.h"
#include "state/vqlstate.h"
#include "vqlspool.h"

namespace {

using testsupport::heap;

// Every test runs inside its own temporary directory, so the relative spool names used below land
// there and exists() can look for them by bare name.
class Spool : public testsupport::InstanceTest {
protected:
    void beforeInstance() override
    {
        // mkdtemp overwrites the X characters in place, so the template must be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/vqlcsp.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_EQ(getcwd(oldCwd, sizeof oldCwd), oldCwd);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        // Unset here, so the refusal test doesn't depend on the environment it is started from.
        unsetenv("VQLCSP_UNSET");
    }
    void afterInstance() override
    {
        // The old directory comes back first: the rm below removes the current one, and the next
        // getcwd would fail in a deleted directory.
        ASSERT_EQ(chdir(oldCwd), 0);
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static bool exists(const char *name)
    {
        struct stat st {};
        return ::stat(name, &st) == 0;
    }
    std::string dir;
    char oldCwd[4096] = {};
};

TEST_F(Spool, EndOfInputWritesALastLineFeed)
{
    ASSERT_EQ(vqlcsp(ctx, "a"), 1);
    // Kept before the spool ends, because writtenTo finds the written text by this handle
    // afterwards.
    void *file = ctx->spool->file;
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(exists("a.lst"));
    ctx->endOfInput = 1;
    vqlspo(ctx);
    EXPECT_EQ(testsupport::writtenTo(file), "\n");
    EXPECT_EQ(ctx->spool->spooling, 0u);

    ASSERT_EQ(vqlcsp(ctx, "b"), 1);
    file = ctx->spool->file;
    // Set here too, so SPOOL OFF is the only difference from the first case.
    ctx->endOfInput = 1;
    ASSERT_EQ(vqlcsp(ctx, "off"), 1);
    EXPECT_EQ(testsupport::writtenTo(file), "") << "SPOOL OFF writes no line feed";

    ctx->silent = 1;
    ASSERT_EQ(vqlcsp(ctx, "c"), 1);
    file = ctx->spool->file;
    ctx->endOfInput = 1;
    vqlspo(ctx);
    EXPECT_EQ(testsupport::writtenTo(file), "") << "none in silent mode";
}

TEST_F(Spool, NameThatDoesNotExpandIsRefused)
{
    heap().output.clear();
    EXPECT_EQ(vqlcsp(ctx, "$VQLCSP_UNSET/x"), 0);
    EXPECT_NE(heap().output.find("QU2-0332"), std::string::npos) << heap().output;
    EXPECT_FALSE(exists("$VQLCSP_UNSET"));
    EXPECT_FALSE(exists("x.lst"));
    // Having no spool state at all is as good as having one that isn't spooling.
    EXPECT_TRUE(ctx->spool == nullptr || ctx->spool->spooling == 0);
}

} // namespace
