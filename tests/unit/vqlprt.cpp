// The title interpreter's bounds: TAB and long texts in the center and
// right segments stay inside the line (the sanitizer build catches a write
// past it), and SKIP n is capped at the page size, or at 1024 lines when
// pages are off.
#include <string>

#include "support_counting_os.h"
#include "report/vqlqry.h"
#include "report/vqltit.h"

namespace {

using testsupport::heap;

class TitleLines : public testsupport::InstanceTest {
protected:
    void SetUp() override
    {
        testsupport::InstanceTest::SetUp();
        ctx->set.lineSize = 20;
        ctx->lineBufferSize = 20;
        ctx->set.pageSize = 0; /* lines go straight out, no page machinery */
        ctx->set.tab = 0;
    }
    std::string print(const char *title)
    {
        heap().output.clear();
        EXPECT_EQ(vqlprt(ctx, title, nullptr), 1) << title;
        std::string out = heap().output; /* compared without trailing blanks */
        while (out.size() > 1 && out[out.size() - 2] == ' ')
            out.erase(out.size() - 2, 1);
        return out;
    }
};

TEST_F(TitleLines, SegmentsPushedPastTheLineStayInsideIt)
{
    struct Case {
        const char *title;
        const char *line;
    } const cases[] = {
        {"center tab 500 'x'", "\n"},
        {"right 'abc' tab 300", "abc\n"},
        {"left tab 900 'x'", "\n"},
        {"center 'abcdefghijklmnopqrstuvwxyz0123'", "abcdefghijklmnopqrst\n"},
        {"left 'a' right 'bc'", "a                 bc\n"},
        /* TAB moves within the segment being filled; it does not end it. */
        {"center 'ab' tab 2 'cd'", "       ab  cd\n"},
        {"right 'ab' tab 2 'c'", "               ab  c\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(print(c.title), c.line) << c.title;
}

TEST_F(TitleLines, SkipIsCappedAtThePageSizeOrAThousandAndTwentyFourLines)
{
    EXPECT_EQ(vqldnl(ctx, "'a' skip 5000"), 1024u);
    ctx->set.pageSize = 14;
    EXPECT_EQ(vqldnl(ctx, "'a' skip 5000"), 14u);
    EXPECT_EQ(vqldnl(ctx, "'a' skip 2 'b'"), 3u);
}

} // namespace
