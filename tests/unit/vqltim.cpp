// TIMING through its handler: the count messages, named and unnamed timers,
// the order in which STOP removes them, the prefix rule of the keywords, and
// the elapsed-time layout for times of more than an hour and a day.
#include <gtest/gtest.h>

#include <string>

#include "support_counting_os.h"
#include "state/vqltim.h"

namespace {

class TimingCommand : public testsupport::InstanceTest {
protected:
    std::string run(const char *text, int expected = 1)
    {
        testsupport::heap().output.clear();
        EXPECT_EQ(vqltim(ctx, text), expected) << text;
        return testsupport::heap().output;
    }
    static bool isElapsedLine(const std::string &s)
    {
        return s.size() == sizeof "Elapsed: 00:00:00.00\n" - 1 && s.rfind("Elapsed: 00:00:0", 0) == 0 &&
               s.back() == '\n';
    }
};

TEST_F(TimingCommand, CountsAndUnnamedTimer)
{
    EXPECT_EQ(run(""), "No timers are running\n");
    EXPECT_EQ(run("start"), "");
    EXPECT_EQ(run("  "), "1 timer is running\n");
    EXPECT_EQ(run("START"), "");
    EXPECT_EQ(run("startup"), ""); /* the word begins with START */
    EXPECT_EQ(run(""), "3 timers are running\n");
    EXPECT_TRUE(isElapsedLine(run("stop")));
    EXPECT_TRUE(isElapsedLine(run("STOP")));
    EXPECT_TRUE(isElapsedLine(run("stop")));
    EXPECT_EQ(run(""), "No timers are running\n");
}

TEST_F(TimingCommand, NamedTimersStopNewestFirst)
{
    EXPECT_EQ(run("start 'load step'"), "");
    EXPECT_EQ(run("start a b"), "");
    std::string shown = run("show");
    EXPECT_EQ(shown.substr(0, sizeof "Timing for: a\n" - 1), "Timing for: a\n");
    EXPECT_EQ(vqltimcount(ctx), 2u);
    std::string first = run("stop");
    EXPECT_EQ(first.rfind("Timing for: a\n", 0), 0u);
    EXPECT_TRUE(isElapsedLine(first.substr(sizeof "Timing for: a\n" - 1)));
    EXPECT_EQ(run("stop").rfind("Timing for: load step\n", 0), 0u);
    EXPECT_EQ(vqltimcount(ctx), 0u);
}

TEST_F(TimingCommand, Errors)
{
    EXPECT_EQ(run("showing", 0), "QU2-0325: No timer is running: TIMING show has nothing to report\n");
    EXPECT_EQ(run("stop", 0), "QU2-0325: No timer is running: TIMING stop has nothing to report\n");
    EXPECT_NE(run("sta", 0).find("QU2-0158"), std::string::npos);
    EXPECT_EQ(vqltimcount(ctx), 0u);
    /* A timer left running is freed at teardown (the fixture checks the heap). */
    EXPECT_EQ(run("start left"), "");
}

TEST_F(TimingCommand, ElapsedLayout)
{
    char text[64];
    struct Case {
        int64_t hundredths;
        const char *shown;
    } cases[] = {
        {0, "Elapsed: 00:00:00.00"},
        {372345, "Elapsed: 01:02:03.45"},
        {9000000, "Elapsed: 25:00:00.00"},
        {-5, "Elapsed: 00:00:00.00"},
    };
    for (const Case &c : cases) {
        uint32_t n = svqltifmt(ctx, c.hundredths, text, sizeof text);
        EXPECT_EQ(std::string(text, n), c.shown) << c.hundredths;
    }
}

} // namespace
