// CLEAR: the words taken left to right with an unknown one passed over, the
// confirmation only for CLEAR itself typed at the primary input and not
// silent, the SQL buffer and the edit buffer, and CLEAR SCREEN refused in an
// embedded instance.
#include <cstring>
#include <string>

#include "support_counting_os.h"
#include "driver/vqlcmdtab.h"
#include "report/vqlrpt.h"
#include "state/vqltim.h"

namespace {

/* The confirmation CLEAR prints for one word. */
std::string confirmation(const char *word)
{
    return std::string(word) + " cleared\n";
}


using testsupport::heap;

// Most checks here rest on the fields that decide whether CLEAR confirms, and on the arena the
// command needs. The tests call vqlcle directly, so commandName has to be set by hand; with
// another name there, the same words run without a confirmation.
class Clear : public testsupport::InstanceTest {
protected:
    void SetUp() override
    {
        InstanceTest::SetUp();
        ASSERT_NE(vqlqms(ctx, SCRATCH_ARENA_SIZE), 0);
        std::strcpy(ctx->commandName, "clear");
    }
    std::string run(const char *text)
    {
        heap().output.clear();
        EXPECT_EQ(vqlcle(ctx, text), 1) << text;
        return heap().output;
    }
    void define()
    {
        // One break list and one compute, so both words have something to remove. A test that
        // clears them and goes on must define them again.
        ASSERT_EQ(vqlbrk(ctx, "on report on col_a"), 1);
        ASSERT_EQ(vqlcom(ctx, "sum of col_b on col_a"), 1);
    }
};

TEST_F(Clear, BreaksAndComputesWithAConfirmationEach)
{
    define();
    // An abbreviation, a word in capitals and a double blank in one text. The unknown word is
    // reported in its place in the output and the return value is still 1.
    EXPECT_EQ(run("xyz  bre COMPUTES"),
              "QU2-0158: Unknown CLEAR option \"xyz\"\nbreaks cleared\ncomputes cleared\n");
    EXPECT_EQ(ctx->breakElements, nullptr);
    EXPECT_EQ(ctx->computeRecords, nullptr);
    // The REPORT element is still there to be read after the clear, unlike the break list, whose
    // head becomes null. An unused element is known by its null name.
    EXPECT_EQ(ctx->reportElement->name, nullptr) << "REPORT is out of use";
    heap().output.clear();
    EXPECT_EQ(vqlbrk(ctx, ""), 1);
    EXPECT_EQ(heap().output, "QU2-0015: No break settings are defined\n");
}

TEST_F(Clear, NoConfirmationInAScriptUnderSilenceOrFromTheTeardown)
{
    define();
    // Depth 0 is already inside a script and -1 is the primary input. The depth goes back to -1
    // before silent is set, so one condition at a time suppresses the text.
    ctx->scriptDepth = 0;
    EXPECT_EQ(run("breaks"), "");
    ctx->scriptDepth = -1;
    ctx->silent = 1;
    EXPECT_EQ(run("computes"), "");
    ctx->silent = 0;
    // The two runs above removed the breaks and the computes. Without new ones the null check at
    // the end would prove nothing.
    define();
    std::strcpy(ctx->commandName, "exit");
    EXPECT_EQ(run("columns"), "");
    EXPECT_EQ(run("breaks"), "");
    EXPECT_EQ(ctx->breakElements, nullptr);
}

TEST_F(Clear, SqlEmptiesTheWorkingTextOnlyWhileItIsTheSqlBuffer)
{
    testsupport::fillBuffer(ctx, {"select 1", "from dual"});
    EXPECT_EQ(run("sql"), confirmation("sql"));
    EXPECT_EQ(ctx->lineCount, 0u);
    EXPECT_EQ(ctx->bufferEnd, ctx->bufferText);

    testsupport::fillBuffer(ctx, {"select 1"});
    ctx->sqlBuffer->length = 3; /* what a saved value would hold */
    ctx->currentBuffer = ctx->commandBuffer;
    EXPECT_EQ(run("sql"), confirmation("sql"));
    // With another buffer current, the SQL text is the saved value, so its length drops to 0 while
    // the working text keeps its one line.
    EXPECT_EQ(ctx->sqlBuffer->length, 0);
    EXPECT_EQ(ctx->lineCount, 1u) << "the edit buffer is not the SQL buffer";

    EXPECT_EQ(run("buff"), "buffer cleared\n");
    EXPECT_EQ(ctx->lineCount, 0u);
    EXPECT_EQ(ctx->bufferChanged, 0);
    ctx->currentBuffer = ctx->sqlBuffer;
    EXPECT_EQ(run("buffer"), "buffer cleared\n");
    EXPECT_EQ(ctx->bufferChanged, 1);
}

TEST_F(Clear, ColumnsRemovesEveryRecordWhateverItsName)
{
    std::strcpy(ctx->commandName, "column");
    ASSERT_EQ(vqlcol(ctx, "col_a format a10"), 1);
    ASSERT_EQ(vqlcol(ctx, "\"odd\"\"name\" heading x"), 1);
    ASSERT_NE(ctx->columnFormats, nullptr);
    std::strcpy(ctx->commandName, "clear");
    EXPECT_EQ(run("col"), "columns cleared\n");
    EXPECT_EQ(ctx->columnFormats, nullptr);
}

TEST_F(Clear, TimingStopsEveryTimerInnermostFirstWithoutAConfirmation)
{
    for (const char *name : {"start outer", "start middle", "start inner"})
        ASSERT_EQ(vqltim(ctx, name), 1);
    std::strcpy(ctx->commandName, "clear");
    std::string out = run("timing");
    EXPECT_EQ(vqltimcount(ctx), 0u);
    size_t inner = out.find("inner"), middle = out.find("middle"), outer = out.find("outer");
    // Checking outer is enough: npos is the largest size_t, so a missing inner or middle would
    // fail one of the two comparisons.
    ASSERT_NE(outer, std::string::npos) << out;
    EXPECT_LT(inner, middle);
    EXPECT_LT(middle, outer);
    EXPECT_EQ(out.find("cleared"), std::string::npos);
}

TEST_F(Clear, ScreenIsRefusedInAnEmbeddedInstance)
{
    // rfind with position 0 can match only at the start of the output, so this asks whether the
    // refusal is the first thing printed.
    EXPECT_EQ(run("screen timing").rfind("QU2-0306: ", 0), 0u);
    ctx->webEdition = 1;
    EXPECT_EQ(run("scr"), "QU2-0850: The command \"CLEAR SCREEN\" is not available\n");
    ctx->webEdition = 0;
}

} // namespace
