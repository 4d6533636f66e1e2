// The buffer line editor: LIST ranges and the current-line mark, APPEND,
// CHANGE with its separator and "..." forms, DEL ranges, INPUT and "n text",
// each checked against the layout invariants of the working text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support_counting_os.h"
#include "state/vqlbuf.h"
#include "state/vqlcde.h"
#include "driver/vqlcmd.h"
#include "driver/vqlcmdtab.h"
#include "driver/vqlini.h"

namespace {

using Lines = std::vector<std::string>;

// The fixture gives each test an instance whose working text is ready but empty. Commands are
// called directly; tests then read the text through lines() and the printed output through take().
// The two must be checked separately, since several commands change the text and print nothing.
class LineEditor : public testsupport::InstanceTest {
protected:
    // The last argument overwrites a value already in the environment, so messages and column
    // widths don't depend on the settings of whoever runs the tests.
    void beforeInstance() override { setenv("ZENDAL_LANG", "AMERICAN_AMERICA.ASCII7", 1); }
    void afterInstance() override { unsetenv("ZENDAL_LANG"); }
    void SetUp() override
    {
        InstanceTest::SetUp();
        ASSERT_EQ(vqlbufini(ctx), 1);
        // Whatever the start-up printed is dropped, so the first take() of a test holds only what
        // its own commands wrote.
        testsupport::heap().output.clear();
    }
    Lines lines() { return testsupport::bufferLines(ctx); }
    void fill(const Lines &text)
    {
        testsupport::fillBuffer(ctx, text);
        testsupport::heap().output.clear();
    }
    // Reading also clears, so each check sees the output since the previous take() or fill(). A
    // step whose output isn't taken leaves it in front of the next one's.
    std::string take()
    {
        std::string out = testsupport::heap().output;
        testsupport::heap().output.clear();
        return out;
    }
    const Lines five{"one", "two", "three", "four", "five"};
};

TEST_F(LineEditor, ListMarksAndMovesTheCurrentLine)
{
    fill({"select *", "from t", "where x = 1"});
    EXPECT_EQ(vqllis(ctx, ""), 1);
    // The star marks the last line listed, and that line becomes the current one. Printed numbers
    // start at 1 but currentLine starts at 0, so "3*" goes with currentLine 2.
    EXPECT_EQ(take(), "  1  select *\n  2  from t\n  3* where x = 1\n");
    EXPECT_EQ(ctx->currentLine, 2);
    EXPECT_EQ(vqllis(ctx, "1 2"), 1);
    EXPECT_EQ(take(), "  1  select *\n  2* from t\n");
    EXPECT_EQ(ctx->currentLine, 1);
    EXPECT_EQ(vqllis(ctx, "* 3"), 1);
    EXPECT_EQ(take(), "  2  from t\n  3* where x = 1\n");

    ctx->webEdition = 1;
    EXPECT_EQ(vqllis(ctx, "2"), 1);
    EXPECT_EQ(take(), "  2 from t\n");
}

TEST_F(LineEditor, RangesAcceptedAndRefused)
{
    fill(five);
    struct Case {
        const char *text;
        int result;
        // Both are 0-based, so "2 3" yields 1 and 2. They are compared only for accepted ranges.
        uint32_t first, last;
        const char *message;
    };
    // With five lines, "l", "LAST" and even "look" all mean the last one, index 4, and a third
    // word is ignored. Refusals differ by cause: 0 and 6 lie outside 1 to 5, "3 1" runs backwards,
    // and "2x" and "2 y" get separate messages for a bad first or second word. The eleven-digit
    // number must be refused as out of range and not wrap to a small valid one.
    const Case cases[] = {
        {"2", 1, 1, 1, nullptr},       {"2 3", 1, 1, 2, nullptr},  {"  l", 1, 4, 4, nullptr},
        {"LAST", 1, 4, 4, nullptr},    {"look", 1, 4, 4, nullptr}, {"1 last extra", 1, 0, 4, nullptr},
        {"0", 0, 0, 0, "QU2-0226"},    {"6", 0, 0, 0, "QU2-0226"}, {"3 1", 0, 0, 0, "QU2-0622"},
        {"2 9", 0, 0, 0, "range"},     {"2x", 0, 0, 0, "QU2-0224"}, {"2 y", 0, 0, 0, "QU2-0225"},
        {"99999999999", 0, 0, 0, "QU2-0226"},
    };
    for (const Case &c : cases) {
        // No case expects 77, so an accepted range that fails to set either output is noticed.
        uint32_t first = 77, last = 77;
        EXPECT_EQ(vqllnm(ctx, c.text, &first, &last), c.result) << c.text;
        std::string out = take();
        if (c.result) {
            EXPECT_EQ(first, c.first) << c.text;
            EXPECT_EQ(last, c.last) << c.text;
            EXPECT_EQ(out, "") << c.text;
        } else {
            EXPECT_NE(out.find(c.message), std::string::npos) << c.text << ": " << out;
        }
    }
}

TEST_F(LineEditor, EmptyBufferIsReported)
{
    // With no lines each command has its own message. APPEND differs from the others: without text
    // it complains but still returns 1, and with text it creates the first line.
    EXPECT_EQ(vqllis(ctx, ""), 0);
    EXPECT_NE(take().find("QU2-0223"), std::string::npos);
    EXPECT_EQ(vqlcch(ctx, "/a/b"), 0);
    EXPECT_NE(take().find("QU2-0024"), std::string::npos);
    EXPECT_EQ(vqlcde(ctx, ""), 0);
    EXPECT_NE(take().find("QU2-0026"), std::string::npos);
    EXPECT_EQ(vqlapp(ctx, ""), 1);
    EXPECT_NE(take().find("QU2-0004"), std::string::npos);
    EXPECT_EQ(vqlapp(ctx, "first"), 1);
    EXPECT_EQ(lines(), Lines{"first"});
}

TEST_F(LineEditor, AppendMovesTheLaterLines)
{
    fill({"select a", "from t", "where 1 = 1"});
    ctx->currentLine = 0;
    EXPECT_EQ(vqlapp(ctx, " , b"), 1);
    EXPECT_EQ(take(), "  1* select a , b\n");
    EXPECT_EQ(lines(), (Lines{"select a , b", "from t", "where 1 = 1"}));
    // Large enough to make the block grow and move.
    std::string big(5000, 'x');
    ctx->currentLine = 1;
    EXPECT_EQ(vqlapp(ctx, big.c_str()), 1);
    EXPECT_EQ(lines(), (Lines{"select a , b", "from t" + big, "where 1 = 1"}));
}

TEST_F(LineEditor, ChangeForms)
{
    struct Case {
        const char *line;
        const char *change;
        int result;
        const char *after;
    };
    // The first character is the separator, and the closing one may be left out. Without a new
    // text the match is deleted, so "/abc" leaves both blanks around it. A "..." reaches to the
    // first match of what follows it, to the line's end, or from its start: "/ab...yz/Q" stops at
    // the first "yz" and keeps the second. The search ignores case. An empty search text inserts
    // at the front, but is refused on an empty line.
    const Case cases[] = {
        {"select a from t", "/a/b/", 1, "select b from t"},
        {"select a from t", "!a!bb", 1, "select bb from t"},
        {"select abc from t", "/abc", 1, "select  from t"},
        {"select a from t", "/.../x", 1, "x"},
        {"select ab, cd, yz, yz", "/ab...yz/Q", 1, "select Q, yz"},
        {"select a from t", "/from.../;", 1, "select a ;"},
        {"select a from t", "/...a/b", 1, "b from t"},
        {"SELECT a", "/select/select", 1, "select a"},
        {"abc", "//x", 1, "xabc"},
        {"", "//x", 0, ""},
        {"abc", "/zz/x", 0, "abc"},
        {"abc", "/a...zz/x", 0, "abc"},
        {"abc", "/", 0, "abc"},
    };
    for (const Case &c : cases) {
        // The previous case left three lines behind. Zeroing the count and moving the end back to
        // the start empties the buffer, so each case has just its own three.
        ctx->lineCount = 0;
        ctx->bufferEnd = ctx->bufferText;
        fill({"before", c.line, "after line"});
        ctx->currentLine = 1;
        EXPECT_EQ(vqlcch(ctx, c.change), c.result) << c.change;
        std::string out = take();
        // The neighbours are compared too, because a change of length moves the following line. A
        // refused change must leave all three as they were.
        EXPECT_EQ(lines(), (Lines{"before", c.after, "after line"})) << c.change;
        // A successful change lists the line with its mark. A lone separator gets QU2-0025, while
        // a search text that isn't found gets QU2-0023.
        if (c.result)
            EXPECT_EQ(out, std::string("  2* ") + c.after + "\n");
        else
            EXPECT_NE(out.find(c.change[1] == '\0' ? "QU2-0025" : "QU2-0023"), std::string::npos) << out;
    }
}

TEST_F(LineEditor, ChangeThatGrowsTheBlockKeepsLaterLines)
{
    fill({"a", "b", "c"});
    ctx->currentLine = 0;
    // One byte becomes 3000, so "b" and "c" each have to move by 2999 bytes as well as survive the
    // growth.
    std::string change = "/a/" + std::string(3000, 'z');
    EXPECT_EQ(vqlcch(ctx, change.c_str()), 1);
    EXPECT_EQ(lines(), (Lines{std::string(3000, 'z'), "b", "c"}));
}

TEST_F(LineEditor, DeleteRanges)
{
    fill(five);
    EXPECT_EQ(vqlcde(ctx, "2 3"), 1);
    EXPECT_EQ(lines(), (Lines{"one", "four", "five"}));
    // The line after the deleted range becomes current: "four" now has index 1. The null argument
    // below then deletes that line, just as an empty one would.
    EXPECT_EQ(ctx->currentLine, 1);
    EXPECT_EQ(vqlcde(ctx, nullptr), 1);
    EXPECT_EQ(lines(), (Lines{"one", "five"}));
    // Deleting through the last line returns 0 although the deletion succeeded. A refused range
    // also returns 0, as "5" does below, so a caller can't tell the two apart by the result.
    EXPECT_EQ(vqlcde(ctx, "last"), 0);
    EXPECT_EQ(lines(), Lines{"one"});
    EXPECT_EQ(ctx->currentLine, 0);
    EXPECT_EQ(vqlcde(ctx, "5"), 0);
    EXPECT_NE(take().find("QU2-0226"), std::string::npos);
    EXPECT_EQ(vqlcde(ctx, ""), 0);
    EXPECT_EQ(ctx->lineCount, 0u);
    EXPECT_EQ(ctx->currentLine, -1);
    EXPECT_EQ(take(), "");
    fill(five);
    EXPECT_EQ(vqlcde(ctx, "1 l"), 0);
    EXPECT_EQ(lines(), Lines{});
}

TEST_F(LineEditor, DeleteRangeLeavesExactlyTheOtherLines)
{
    /* Lines of different lengths, so a wrong offset shows in the text. */
    const Lines eight{"a", "bb", "ccc", "", "eeeee", "f", "gggggg g", "hh"};
    // Where the current line stood before matters only to a range with a star. Afterwards it is
    // the line that followed the range, so "3 5" leaves index 2, "f". If the range reached the end
    // it is the new last line, as index 4 after "6 l", and it is -1 when nothing is left.
    const struct {
        const char *range;
        int current; /* 0-based, before DEL: "*" counts from it */
        int result;
        Lines left;
        int currentAfter;
    } cases[] = {
        {"3 5", 0, 1, {"a", "bb", "f", "gggggg g", "hh"}, 2},
        {"1", 7, 1, {"bb", "ccc", "", "eeeee", "f", "gggggg g", "hh"}, 0},
        {"2 7", 0, 1, {"a", "hh"}, 1},
        {"* 6", 3, 1, {"a", "bb", "ccc", "gggggg g", "hh"}, 3},
        {"6 l", 0, 0, {"a", "bb", "ccc", "", "eeeee"}, 4},
        {"8", 0, 0, {"a", "bb", "ccc", "", "eeeee", "f", "gggggg g"}, 6},
        {"1 8", 0, 0, {}, -1},
    };
    for (const auto &c : cases) {
        // This empties what the previous case left. In the first round there is nothing to delete,
        // so the result is ignored, and fill() drops any message.
        vqlcde(ctx, "1 l");
        fill(eight);
        ctx->currentLine = c.current;
        EXPECT_EQ(vqlcde(ctx, c.range), c.result) << c.range;
        EXPECT_EQ(lines(), c.left) << c.range;
        EXPECT_EQ(ctx->currentLine, c.currentAfter) << c.range;
        EXPECT_EQ(take(), "") << "DEL lists nothing";
        // With no lines currentAfter is -1, which must not be used as an index into left below.
        if (c.left.empty())
            continue;
        /* The lines are numbered afresh, and the current line is the one
        ** the next command works on. */
        EXPECT_EQ(vqllis(ctx, "*"), 1);
        char expected[64];
        std::snprintf(expected, sizeof expected, "%3d* %s\n", c.currentAfter + 1, c.left[c.currentAfter].c_str());
        EXPECT_EQ(take(), expected) << c.range;
        EXPECT_EQ(vqllis(ctx, "l"), 1);
        std::snprintf(expected, sizeof expected, "%3zu* %s\n", c.left.size(), c.left.back().c_str());
        EXPECT_EQ(take(), expected) << c.range;
    }
}

TEST_F(LineEditor, InputAndLineNumbers)
{
    fill({"one", "three"});
    ctx->currentLine = 0;
    ctx->inputState = 2;
    // Input goes in after the current line and keeps its leading blanks. The new line becomes
    // current, so further lines follow in the order they are typed.
    EXPECT_EQ(vqlcin(ctx, "  two"), 1);
    EXPECT_EQ(lines(), (Lines{"one", "  two", "three"}));
    EXPECT_EQ(ctx->currentLine, 1);
    EXPECT_EQ(ctx->inputState, 2u);
    // A line of blanks and tabs ends the input: the state drops from 2 to 1 and nothing is stored.
    EXPECT_EQ(vqlcin(ctx, " \t "), 1);
    EXPECT_EQ(ctx->inputState, 1u);
    EXPECT_EQ(lines().size(), 3u);

    EXPECT_EQ(vqlrep(ctx, 2, "TWO"), 1);
    EXPECT_EQ(lines(), (Lines{"one", "TWO", "three"}));
    EXPECT_EQ(ctx->currentLine, 1);
    EXPECT_EQ(vqlrep(ctx, 3, "THREE"), 1);
    EXPECT_EQ(lines(), (Lines{"one", "TWO", "THREE"}));
    EXPECT_EQ(ctx->currentLine, 2);
    // Number 0 inserts before the first line and a number past the end appends, so neither is an
    // error and no existing line is replaced.
    EXPECT_EQ(vqlrep(ctx, 0, "zero"), 1);
    EXPECT_EQ(vqlrep(ctx, 99, "four"), 1);
    EXPECT_EQ(lines(), (Lines{"zero", "one", "TWO", "THREE", "four"}));
    EXPECT_EQ(ctx->currentLine, 4);
    EXPECT_EQ(take(), "");

    // vqlcin2 stores an empty text as a line, where vqlcin took a blank one as the end of input.
    vqlcin2(ctx, "");
    EXPECT_EQ(lines().back(), "");
}

TEST_F(LineEditor, FailedReplacementKeepsTheOldLine)
{
    fill({"one", "two"});
    std::string big(100000, 'y');
    // Counting from the allocations made so far makes the very next one fail. The text is large so
    // that the replacement has to ask for memory.
    testsupport::heap().failAt = testsupport::heap().allocations + 1;
    EXPECT_EQ(vqlrep(ctx, 2, big.c_str()), 0);
    EXPECT_NE(take().find("QU2-0029"), std::string::npos);
    testsupport::heap().failAt = 0;
    // The failed allocation left the instance marked as broken and interrupted. Both marks are
    // cleared so that the rest of the test and the teardown run normally.
    ctx->fatalCondition = 0;
    ctx->interruptFlag->flag = 0;
    EXPECT_EQ(lines(), (Lines{"one", "two"}));
}

} // namespace
