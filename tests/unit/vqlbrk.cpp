// BREAK: the order of the list (PAGE, REPORT, the columns, ROW), the
// options of each element, the lookup, the errors and which of them leave
// the old list or no list at all, the fixed elements that are never freed,
// and a command that changes nothing under CSV markup.
#include <cstring>
#include <string>
#include <vector>

#include "support_counting_os.h"
#include "driver/vqlcmdtab.h"
#include "report/vqlbrk.h"

namespace {

using testsupport::heap;

class Break : public testsupport::InstanceTest {
protected:
    std::string run(const char *text, int expected = 1)
    {
        heap().output.clear();
        EXPECT_EQ(vqlbrk(ctx, text), expected) << text;
        return heap().output;
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (BreakElement *e = vqllbr(ctx, nullptr, nullptr); e != nullptr; e = vqllbr(ctx, nullptr, e))
            out.emplace_back(e->name != nullptr ? e->name : "(null)");
        return out;
    }
};

TEST_F(Break, FixedElementsGoFirstAndRowLastWhateverTheOrderWritten)
{
    run("on row on col_a skip 1 on Report on page on col_b");
    EXPECT_EQ(names(), (std::vector<std::string>{"page", "report", "col_a", "col_b", "row"}));
    EXPECT_EQ(ctx->breakElements, ctx->pageElement);
    EXPECT_EQ(ctx->reportElement->next->name, std::string("col_a"));
    EXPECT_EQ(ctx->rowElement->next, nullptr);

    run("by fetch across col_c");
    EXPECT_EQ(names(), (std::vector<std::string>{"col_c", "row"}));
    EXPECT_EQ(ctx->pageElement->name, nullptr) << "a fixed element not named is out of use";
    EXPECT_EQ(ctx->reportElement->name, nullptr);
}

TEST_F(Break, OptionsOfEachElement)
{
    struct Case {
        const char *text;
        uint32_t skipLines, skipPage, duplicates;
    } cases[] = {
        {"on col_a", 0, 0, 0},
        {"on col_a skip 3", 3, 0, 0},
        {"on col_a skip page", 0, 1, 0},
        {"on col_a page", 0, 1, 0},
        {"on col_a page 5", 0, 1, 0},
        {"on col_a ski 2 dup", 2, 0, 1},
        {"on col_a duplicates nodup", 0, 0, 0},
        {"on col_a skip row report fetch", 0, 0, 0},
        {"on col_a skip 4294967295", 4294967295u, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run(c.text), "") << c.text;
        BreakElement *e = vqllbr(ctx, "COL_A", nullptr);
        ASSERT_NE(e, nullptr) << c.text;
        EXPECT_EQ(e->skipLines, c.skipLines) << c.text;
        EXPECT_EQ(e->skipPage, c.skipPage) << c.text;
        EXPECT_EQ(e->duplicates, c.duplicates) << c.text;
    }
}

TEST_F(Break, LookupFindsTheFirstOfTwoElementsOfOneName)
{
    run("on col_a skip 1 on COL_A skip 2 on \"Col B\"");
    EXPECT_EQ(vqllbr(ctx, "col_a", nullptr)->skipLines, 1u);
    EXPECT_NE(vqllbr(ctx, "col b", nullptr), nullptr);
    EXPECT_EQ(vqllbr(ctx, "col_c", nullptr), nullptr);
    BreakElement *list = ctx->breakElements;
    ctx->breakElements = nullptr;
    EXPECT_EQ(vqllbr(ctx, "col_a", nullptr), nullptr);
    EXPECT_EQ(vqllbr(ctx, nullptr, nullptr), nullptr);
    ctx->breakElements = list;
}

TEST_F(Break, ErrorsBeforeTheFirstElementKeepTheOldListAndLaterOnesLeaveNone)
{
    struct Case {
        const char *text;
        const char *message;
        bool oldListKept;
    } cases[] = {
        {"col_a", "QU2-0016: Each break element must begin with ON, BY or ACROSS\n", true},
        {"on", "QU2-0017: A column, expression, REPORT, PAGE or ROW must follow on\n", true},
        {"by col_a skip 2x", "QU2-0019: The number after skip is not a whole number\n", true},
        {"on col_a page 5x", "QU2-0019: The number after page is not a whole number\n", true},
        {"on col_a skip 4294967296", "QU2-0019: The number after skip is not a whole number\n", true},
        {"on col_a bogus", "QU2-0158: Unknown BREAK option \"bogus\"\n", true},
        {"on col_a on report across", "QU2-0017: A column, expression, REPORT, PAGE or ROW must follow across\n",
         false},
        {"on report on col_a col_b", "QU2-0158: Unknown BREAK option \"col_b\"\n", false},
        {"on col_a on col_b skip 2x", "QU2-0019: The number after skip is not a whole number\n", false},
    };
    for (const Case &c : cases) {
        run("on page on col_old");
        EXPECT_EQ(run(c.text, 0), c.message) << c.text;
        if (c.oldListKept) {
            EXPECT_EQ(names(), (std::vector<std::string>{"page", "col_old"})) << c.text;
        } else {
            EXPECT_EQ(ctx->breakElements, nullptr) << c.text;
            EXPECT_EQ(ctx->pageElement->name, nullptr) << c.text;
            EXPECT_EQ(ctx->reportElement->name, nullptr) << c.text;
        }
    }
}

TEST_F(Break, AnElementThatCannotBeMadeIsReportedByName)
{
    run("on col_old");
    heap().failAt = heap().allocations + 1;
    EXPECT_EQ(run("on col_a", 0), "QU2-0020: Unable to allocate memory for the break element col_a\n");
    EXPECT_EQ(ctx->breakElements, nullptr);
}

TEST_F(Break, FixedElementsSurviveFreesAndGetTheirOptionsFromTheCommand)
{
    run("on report skip 2 dup on row");
    BreakElement *report = ctx->reportElement;
    report->heldLength = 7;
    EXPECT_EQ(vqlbrkfre(ctx, report), report->next);
    EXPECT_EQ(vqlbrkfre(ctx, nullptr), nullptr);
    run("on report");
    EXPECT_EQ(ctx->reportElement, report);
    EXPECT_EQ(report->skipLines, 0u);
    EXPECT_EQ(report->duplicates, 0u);
    EXPECT_EQ(report->heldLength, 0u);
}

TEST_F(Break, NothingChangesOrIsListedUnderCsvMarkup)
{
    run("on col_a");
    ctx->csvMarkup = 2;
    EXPECT_EQ(run("on col_b"), "");
    EXPECT_EQ(run(""), "");
    ctx->csvMarkup = 0;
    EXPECT_EQ(names(), std::vector<std::string>{"col_a"});
}

TEST_F(Break, HelpIsShownAndTheParseGoesOn)
{
    std::string out = run("on col_a ? skip 1");
    EXPECT_EQ(out.rfind("QU2-0176", 0), 0u) << out;
    EXPECT_EQ(vqllbr(ctx, "col_a", nullptr)->skipLines, 1u);
}

} // namespace
