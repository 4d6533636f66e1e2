// The value layout of the row printer in a multibyte character set: how much
// of a WRAPPED value goes into one piece of a given room, where a line feed
// ends a piece and what follows a full piece.  The usual value, ASCII as far
// as the room goes, takes a short road; the table holds both roads' cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support_counting_os.h"
#include "exec/vqlstm.h"
#include "report/vqlqry.h"

namespace {

class ValueLayout : public testsupport::InstanceTest {
protected:
    void beforeInstance() override { setenv("ZENDAL_LANG", "AMERICAN_AMERICA.UTF8", 1); }
    void afterInstance() override { unsetenv("ZENDAL_LANG"); }
};

TEST_F(ValueLayout, WrappedPiecesInUtf8)
{
    struct Case {
        const char *value;
        uint32_t room;
        uint32_t piece;     /* display columns of the piece (a line feed counts one) */
        uint8_t newline;
    } cases[] = {
        {"abcdef", 4, 4, 0},
        {"abc", 10, 3, 0},
        {"abcdefghijklmnopqrstuvwxyz", 20, 20, 0},   /* past the eight-byte words */
        {"ab\ncd", 10, 3, 1},                        /* a line feed ends the piece */
        {"abcdefghij\nk", 12, 11, 1},                /* found within a word */
        {"abcd\nef", 4, 5, 1},                       /* just after a full piece */
        {"abcd\xcc\x81" "ef", 4, 4, 0},              /* a combining mark after it */
        {"ab\xe4\xb8\xad" "cd", 10, 6, 0},           /* a wide character: two columns */
        {"ab\xe4\xb8\xad" "cd", 3, 2, 0},            /* which does not fit */
        {"caf\xc3\xa9 au lait", 8, 8, 0},
    };
    for (const Case &k : cases) {
        std::string text = k.value;
        SelectColumn c{};
        c.displayType = DISPLAY_TEXT;
        c.displayValue = text.data();
        c.displayLength = static_cast<uint32_t>(text.size());
        uint32_t piece = k.room;
        uint8_t newline = 9;
        vqlpdexsln(ctx, &c, &piece, &newline);
        EXPECT_EQ(piece, k.piece) << k.value << " in " << k.room;
        EXPECT_EQ(newline, k.newline) << k.value << " in " << k.room;
        if (k.newline) {
            EXPECT_EQ(text.find('\n'), std::string::npos) << "the line feed prints as a blank";
        }
    }
}

char terminalMark;

// A line handed over with the bytes written on it counted (the rest is the
// blank fill) prints as the general walk over the whole line prints it:
// printable ASCII, a NUL, a tab, multibyte and wide characters, nothing
// written at all (a RECSEP line of blanks), with TRIMOUT and TAB on and off
// and LINESIZE below and above the buffer.
TEST_F(ValueLayout, LineWithItsWrittenBytesPrintsAsTheGeneralOne)
{
    ctx->terminalOutput = &terminalMark;
    ctx->set.termOut = 1;
    ctx->set.pageSize = 0;
    ctx->headingsDue = 0;
    StatementContext statement{};
    const uint32_t size = ctx->lineBufferSize;
    ASSERT_GT(size, 30u);
    const std::string heads[] = {"", "abc", "         1 text 1          x", std::string("a\0b", 3), "x\ty",
                                 "caf\xc3\xa9 au lait", "\xe4\xb8\xad\xe4\xb8\xad wide", "ctl\x01 x"};
    for (const std::string &head : heads)
        for (uint32_t lineSize : {12u, size, size + 9}) {
            for (int setting = 0; setting < 4; ++setting) {
                ctx->set.lineSize = lineSize;
                ctx->set.trimOut = setting & 1;
                ctx->set.tab = (setting >> 1) & 1;
                std::string line(size + 1, ' ');
                line.replace(0, head.size(), head);
                line[size] = '\0';
                std::string copy = line;
                testsupport::heap().writes.clear();
                vqlqpl(ctx, &statement, copy.data(), 1);
                const std::string general = testsupport::writtenTo(&terminalMark);
                testsupport::heap().writes.clear();
                vqlqplknown(ctx, &statement, line.data(), 1, static_cast<uint32_t>(head.size()));
                EXPECT_EQ(testsupport::writtenTo(&terminalMark), general)
                    << head << ": setting " << setting << " linesize " << lineSize;
                if (head.empty()) {
                    EXPECT_EQ(general.size(), ctx->set.trimOut ? 1u : lineSize + 1) << setting;
                }
            }
        }
}

} // namespace
