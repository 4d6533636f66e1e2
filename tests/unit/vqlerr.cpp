// Numbered messages and internal errors: prefixes, channels, HTML line breaks
// and the internal-error severities.
#include <gtest/gtest.h>

#include "support_counting_os.h"
#include "foundation/vqlerr.h"
#include "driver/vqlini.h"
#include "report/vqlrpt.h"

namespace {

// Only the address of this byte matters: it is a unique file handle that the recorded writes can
// be matched against, and nothing is stored in it.
char terminalMark;
void *const kTerminal = &terminalMark;

class Messages : public testsupport::InstanceTest {
protected:
    void beforeInstance() override {}
    void SetUp() override
    {
        InstanceTest::SetUp();
        ctx->terminalOutput = kTerminal;
    }
    std::string all() { return testsupport::writtenTo(kTerminal); }
    // Takes the channel of each recorded write in order, whatever file the write went to.
    std::vector<uint32_t> channels()
    {
        std::vector<uint32_t> c;
        for (const auto &w : testsupport::heap().writes)
            c.push_back(w.channel);
        return c;
    }
    // Turns on bit 0 of markupFlags and supplies a row buffer. The size and the allocation must
    // stay equal, so change both 4096s together.
    void htmlOn()
    {
        ctx->markup->markupFlags |= 1;
        ctx->markup->rowBufferSize = 4096;
        ctx->markup->rowBuffer = static_cast<char *>(vqlaloe(ctx, 4096));
    }
};

TEST_F(Messages, PrefixAndChannelFollowTheKind)
{
    // Only an error of facility QU2 gets the prefix. The same kind under QU1 still goes to channel
    // 2 but has none, and the bare kind 3 is expected on channel 2 as well.
    const struct { int facility; uint32_t kind; bool prefixed; uint32_t channel; } cases[] = {
        {FACILITY_QU2, MSG_ERROR, true, 2},       {FACILITY_QU2, MSG_INFO, false, 1},
        {FACILITY_QU2, MSG_CONTINUATION, false, 2}, {FACILITY_QU2, MSG_REPORT, false, 1},
        {FACILITY_QU2, MSG_WARNING, false, 2},    {FACILITY_QU2, MSG_WEB_PROMPT, false, 5},
        {FACILITY_QU2, 3, false, 2},              {FACILITY_QU1, MSG_ERROR, false, 2},
    };
    for (const auto &c : cases) {
        testsupport::heap().writes.clear();
        vqlerrp(ctx, c.facility, c.kind, 591, 1, "12");
        std::string text = all();
        ASSERT_FALSE(text.empty());
        // Searching backwards from position 0 can only match at the very start, so a number
        // further on in the text does not count as a prefix. Message 591 is shown with four
        // digits, as 0591.
        EXPECT_EQ(text.rfind("QU2-0591: ", 0) == 0, c.prefixed) << c.kind << ": " << text;
        for (uint32_t ch : channels())
            EXPECT_EQ(ch, c.channel) << "kind " << c.kind;
    }
}

TEST_F(Messages, UnknownNumbersAndFacilitiesAreStillShown)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 9999, 0);
    EXPECT_NE(all().find("9999"), std::string::npos);
    testsupport::heap().writes.clear();
    // For a facility that does not exist the text must contain 2275, not the requested number 1.
    vqlerrp(ctx, 7, MSG_ERROR, 1, 0);
    EXPECT_NE(all().find("2275"), std::string::npos);
    EXPECT_EQ(vqlerrg(ctx, 5, 1), nullptr);
    // A text that is found belongs to the caller, who releases it with vqlfre. An unknown facility
    // gives null instead.
    char *text = vqlerrg(ctx, FACILITY_QU2, 591);
    ASSERT_NE(text, nullptr);
    vqlfre(ctx, text);
}

TEST_F(Messages, HtmlLineBreakExceptions)
{
    htmlOn();
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 591, 1, "1");
    EXPECT_NE(all().find("<br>\n"), std::string::npos);
    testsupport::heap().writes.clear();
    vqlerrp(ctx, FACILITY_QU2, MSG_WEB_PROMPT, 240, 1, "X");
    EXPECT_EQ(all().find("<br>"), std::string::npos) << "the substitution prompt has no line break";
    // The HTML bit is still set here, so the missing line break can only come from the CSV
    // setting.
    ctx->csvMarkup = 2;
    testsupport::heap().writes.clear();
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 591, 1, "1");
    EXPECT_EQ(all().find("<br>"), std::string::npos) << "never under CSV markup";
    ctx->csvMarkup = 0;
    ctx->markup->markupFlags &= ~1;
}

TEST_F(Messages, UnknownWordReportShowsTenColumnsAtMost)
{
    const char *text = "  abcdefghijklmnop rest";
    // Two blanks and the sixteen letters a to p put the end of the word at 2 + 16 = 18. The blanks
    // count in the offset, and so do the letters that the message leaves out after the tenth.
    EXPECT_EQ(vqlerr(ctx, "SET", nullptr, text), 18) << "the offset of the end of the word";
    EXPECT_NE(all().find("QU2-0735: "), std::string::npos) << all();
    EXPECT_NE(all().find("abcdefghij"), std::string::npos);
    EXPECT_EQ(all().find("abcdefghijk"), std::string::npos);

    testsupport::heap().writes.clear();
    // With a second word the message number changes to 0158 and both words are named. The text has
    // no leading blanks, so the end of the word is at 3.
    EXPECT_EQ(vqlerr(ctx, "SET", "MARKUP", "xyz"), 3);
    EXPECT_NE(all().find("QU2-0158: "), std::string::npos) << all();
    EXPECT_NE(all().find("SET MARKUP"), std::string::npos) << all();
    EXPECT_NE(all().find("\"xyz\""), std::string::npos) << all();
}

TEST_F(Messages, InternalErrorSeverityOneGoesOn)
{
    // The third argument is the severity and the fourth is the count of values that follow it,
    // here the two values 7 and 8.
    vqlieri(ctx, 2285, 1, 2, 7u, 8u);
    std::string text = all();
    EXPECT_NE(text.find("QU2-0642: "), std::string::npos);
    EXPECT_NE(text.find("2285"), std::string::npos);
    EXPECT_NE(text.find("7"), std::string::npos);
    EXPECT_EQ(ctx->validityMagic, CONTEXT_VALID);
    EXPECT_EQ(ctx->exitStatus, 0);

    testsupport::heap().writes.clear();
    vqlieri(ctx, 2285, 1, 4, 1u, 2u, 3u, 4u);
    size_t first = all().find("QU2-0642");
    // The next search depends on this check: npos + 1 wraps to 0, so it would start again from the
    // beginning.
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(all().find("QU2-0642", first + 1), std::string::npos) << "a count above 3 reports twice";
    EXPECT_NE(all().find("1000"), std::string::npos);
}

TEST_F(Messages, InternalErrorSeverityZeroEndsWithStatusOne)
{
    // Severity 0 sets both the exit status and internalFailure to 1, where severity 1 leaves the
    // status at 0.
    vqlieri(ctx, 2590, 0, 0);
    EXPECT_EQ(ctx->exitStatus, 1);
    EXPECT_EQ(ctx->internalFailure, 1);
    // An embedded instance survives the teardown of mode 0; the fixture ends it.
}

} // namespace
