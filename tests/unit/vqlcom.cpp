// COMPUTE: one record per OF and ON pair in the order given, labels and the
// default words, the replacement of a pair (moved to the end, never merged),
// the errors that leave the list as it was, the function limit, quoted
// names, help and CSV markup.
#include <cstring>
#include <string>
#include <vector>

#include "support_counting_os.h"
#include "driver/vqlcmdtab.h"
#include "report/vqlcom.h"

namespace {

using testsupport::heap;

// Tests send COMPUTE text through vqlcom and check two results: the message text that run()
// returns and the list at ctx->computeRecords. records() flattens that list to strings, so one
// comparison covers order, names, functions and labels.
class Compute : public testsupport::InstanceTest {
protected:
    // The base set-up comes first because vqlqms works on the ctx it provides. A zero return from
    // vqlqms ends the set-up, since no names could be kept without the arena.
    void SetUp() override
    {
        InstanceTest::SetUp();
        ASSERT_NE(vqlqms(ctx, SCRATCH_ARENA_SIZE), 0); /* the driver makes the arena names are kept in */
    }
    // Output is cleared first, so the returned text belongs to this command alone. vqlcom returns
    // 1 on success, the default here; tests of refused commands pass 0.
    std::string run(const char *text, int expected = 1)
    {
        heap().output.clear();
        EXPECT_EQ(vqlcom(ctx, text), expected) << text;
        return heap().output;
    }
    // Each record as "of/on:function=label,...".
    std::vector<std::string> records()
    {
        std::vector<std::string> out;
        // Follows the next links from the head, so vector order is list order and a null head
        // gives an empty vector.
        for (const ComputeRecord *r = ctx->computeRecords; r != nullptr; r = r->next) {
            std::string s = std::string(r->ofName) + "/" + r->onName + ":";
            // functions and labels run in parallel: entry i of one belongs to entry i of the
            // other.
            for (uint32_t i = 0; i < r->functionCount; ++i)
                s += std::string(i ? "," : "") + vqlcomword(r->functions[i]) + "=" + r->labels[i];
            out.push_back(s);
        }
        return out;
    }
};

TEST_F(Compute, EveryOfAndOnPairBecomesOneRecordInOrder)
{
    // A label belongs only to the function just before it, so avg falls back to its own word. Two
    // OF names and two ON names give four records, with OF as the outer loop and ON as the inner
    // one.
    EXPECT_EQ(run("sum label Total avg of sal comm on col_a report"), "");
    EXPECT_EQ(records(), (std::vector<std::string>{
                             "sal/col_a:sum=Total,avg=avg", "sal/report:sum=Total,avg=avg",
                             "comm/col_a:sum=Total,avg=avg", "comm/report:sum=Total,avg=avg"}));
    /* ON names may come first; ACROSS is ON. */
    run("coun num across col_b of sal");
    // The shortened words coun and num are accepted, and the default labels are the full words.
    // back() is enough because a new pair goes behind the four records already there.
    EXPECT_EQ(records().back(), "sal/col_b:count=count,number=number");
}

TEST_F(Compute, ASecondComputeOfAPairReplacesItWholeAndMovesItToTheEnd)
{
    run("sum of sal on col_a");
    run("max of comm on col_a");
    // Names match without regard to case, so SAL/COL_A replaces sal/col_a, but the new record
    // keeps the spelling just typed. The label loses its quotes and keeps its blank.
    run("avg label \"Mean value\" of SAL on COL_A");
    EXPECT_EQ(records(), (std::vector<std::string>{"comm/col_a:maximum=maximum", "SAL/COL_A:avg=Mean value"}));
}

TEST_F(Compute, ARepeatedFunctionIsReportedAndKept)
{
    // The count covers the whole command, not just neighbours: the third sum comes after min. It
    // is a notice only, as the return value is still 1.
    EXPECT_EQ(run("sum sum min sum of sal on col_a"), "QU2-0083: The function sum is given 3 times\n");
    EXPECT_EQ(records(), std::vector<std::string>{"sal/col_a:sum=sum,sum=sum,minimum=minimum,sum=sum"});
}

TEST_F(Compute, FailuresLeaveTheListAsItWas)
{
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"label x sum of sal on col_a", "QU2-0590: LABEL must follow a function that has no label yet\n"},
        {"sum label a label b of sal on col_a", "QU2-0590: LABEL must follow a function that has no label yet\n"},
        {"sum label", "QU2-0593: A label text must follow LABEL\n"},
        {"of sal on col_a", "QU2-0082: Give at least one function before OF and ON\n"},
        {"sum", "QU2-0088: The keyword ON or OF is missing\n"},
        {"sum of sal", "QU2-0088: The keyword ON is missing\n"},
        {"sum on col_a", "QU2-0088: The keyword OF is missing\n"},
        {"sum of on col_a", "QU2-0092: No name follows OF\n"},
        {"sum of sal on", "QU2-0092: No name follows ON\n"},
        {"sum of sal on col_a across col_b", "QU2-0084: ON or ACROSS is given more than once\n"},
        {"sum of sal on col_a of comm", "QU2-0085: OF is given more than once\n"},
        {"sum median of sal on col_a", "QU2-0158: Unknown COMPUTE option \"median\"\n"},
        {"sum of 'sal on col_a", "The string beginning"},
    };
    // One record is stored beforehand so that a failed command that emptied, replaced or extended
    // the list would be noticed. Most cases name this same pair.
    run("sum of sal on col_a");
    const std::vector<std::string> before = records();
    for (const Case &c : cases) {
        std::string out = run(c.text, 0);
        // Only the start of the output is compared, because the unclosed string message goes on
        // after the words given in the table.
        EXPECT_EQ(out.substr(0, std::strlen(c.message)), c.message) << c.text;
        EXPECT_EQ(records(), before) << c.text;
    }
}

TEST_F(Compute, TwentyFunctionsAreTheLimit)
{
    std::string twenty;
    for (int i = 0; i < 20; ++i)
        twenty += i % 2 ? "avg " : "sum ";
    std::string out = run((twenty + "of sal on col_a").c_str());
    // Ten sums and ten avgs are repeats, which have a report of their own, so the test looks for
    // the absence of the limit message and not for empty output.
    EXPECT_EQ(out.find("QU2-0081"), std::string::npos);
    ASSERT_NE(ctx->computeRecords, nullptr);
    EXPECT_EQ(ctx->computeRecords->functionCount, 20u);
    EXPECT_EQ(run((twenty + "std of sal on col_b").c_str(), 0),
              "QU2-0081: At most 20 functions can be given in one COMPUTE\n");
    // The 21st function refuses the whole command: no record for col_b follows the first one.
    EXPECT_EQ(ctx->computeRecords->next, nullptr);
}

TEST_F(Compute, QuotedKeywordsAndFunctionWordsAreNames)
{
    // Either kind of quote turns a keyword into a name and is not stored with it. The bare avg is
    // a name too, because it stands in the OF list.
    run("sum of \"on\" 'of' avg on col_a");
    EXPECT_EQ(records(), (std::vector<std::string>{"on/col_a:sum=sum", "of/col_a:sum=sum", "avg/col_a:sum=sum"}));
}

TEST_F(Compute, HelpEndsTheCommandWithNothingChanged)
{
    std::string out = run("sum ? of sal on col_a");
    // rfind from position 0 can match only at the very start, so this checks that the output
    // begins with the help message.
    EXPECT_EQ(out.rfind("QU2-0176", 0), 0u) << out;
    EXPECT_EQ(ctx->computeRecords, nullptr);
}

TEST_F(Compute, NothingChangesOrIsListedUnderCsvMarkup)
{
    ctx->csvMarkup = 2;
    // The command still counts as done and returns 1, but prints nothing and stores nothing.
    EXPECT_EQ(run("sum of sal on col_a"), "");
    EXPECT_EQ(run(""), "");
    EXPECT_EQ(ctx->computeRecords, nullptr);
}

TEST_F(Compute, FreesReturnTheNextRecord)
{
    EXPECT_EQ(vqlcombfre(ctx, nullptr), nullptr);
    run("sum of sal comm on col_a");
    ComputeRecord *second = ctx->computeRecords->next;
    // vqlcombfre releases one record and hands back its successor. The head must then be moved on,
    // or it would still point at the freed record.
    EXPECT_EQ(vqlcombfre(ctx, ctx->computeRecords), second);
    ctx->computeRecords = second;
    EXPECT_EQ(vqlcomfra(ctx, ctx->computeRecords), 1);
    // vqlcomfra has released the rest of the chain, so the head is cleared before anything can
    // walk it again.
    ctx->computeRecords = nullptr;
}

} // namespace
