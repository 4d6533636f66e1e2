// The wrapped text printer: the three modes at LINESIZE in a single-byte
// set and in UTF-8 with wide characters, CSV and HTML markup, the argument
// checks of the one-line printer, and texts printed side by side.
#include <cstring>
#include <string>

#include "support_counting_os.h"

#include "platform/nls/nls.h"
#include "report/vqlnpr.h"
#include "report/vqlrpt.h"
#include "state/vqlset.h"

namespace {

using testsupport::heap;

// The expected texts contain every padding blank, so the settings that would remove or replace
// blanks are switched off in lineSize().
class WrappedText : public testsupport::InstanceTest {
protected:
    void afterInstance() override
    {
        // The replacement language is a member of this fixture, so the instance gets its own back
        // before that member goes away.
        if (instanceLanguage != nullptr)
            ctx->nlsLanguage = instanceLanguage;
    }
    void lineSize(int n)
    {
        ctx->set.tab = 0;
        ctx->set.trimOut = 0;   // the padding is part of what is checked
        ASSERT_EQ(vqlsetlinesize(ctx, n), 1);
        // LINESIZE counts columns but the buffer counts bytes, so it is scaled by the widest
        // character of the set. A test that wants UTF-8 must therefore call utf8() before
        // lineSize().
        ctx->lineBufferSize = static_cast<uint32_t>(n) * static_cast<uint32_t>(znls::nlsCharsetMaxWidth(*ctx->nlsLanguage));
    }
    void utf8()
    {
        instanceLanguage = ctx->nlsLanguage;
        ASSERT_EQ(znls::nlsLangDefault(language, znls::kUtf8Id), znls::Status::ok);
        ctx->nlsLanguage = &language;
    }
    std::string print(std::string text, uint32_t mode)
    {
        heap().output.clear();
        // The length is passed in 16 bits, so a text given to print() must stay below 65536 bytes.
        EXPECT_EQ(vqlnprp(ctx, static_cast<uint16_t>(text.size()), text.data(), mode), 1);
        return heap().output;
    }

    znls::Language language{};
    znls::Language *instanceLanguage = nullptr;
};

TEST_F(WrappedText, ModesInASingleByteSet)
{
    struct Case {
        int lineSize;
        uint32_t mode;
        std::string text;
        std::string lines;
    };
    const std::string text45 = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHI";
    // Wrapping cuts 45 characters into 20, 20 and 5 and pads the last line. Word wrapping breaks
    // after a blank, cuts a word longer than the line, and drops the blank that follows a full
    // line. Five blanks at width 3 make two lines when wrapped, but a text of blanks prints
    // nothing when word wrapped. The NUL case gives its length explicitly, as a plain literal
    // would end at that byte.
    const Case cases[] = {
        {20, NPR_WRAPPED, text45, "abcdefghijklmnopqrst\nuvwxyz0123456789ABCD\nEFGHI               \n"},
        {20, NPR_TRUNCATED, text45, "abcdefghijklmnopqrst\n"},
        {10, NPR_WORD_WRAPPED, "abcd efgh ijkl mnop qrst", "abcd efgh \nijkl mnop \nqrst      \n"},
        {10, NPR_WORD_WRAPPED, "abcdefghijklmno xy", "abcdefghij\nklmno xy  \n"},
        {10, NPR_WORD_WRAPPED, "abcdefghij klm", "abcdefghij\nklm       \n"},
        {10, 0, "ab   cd", "ab   cd   \n"},
        {10, NPR_WORD_WRAPPED, "      ", ""},
        {3, NPR_WRAPPED, "     ", "   \n   \n"},
        {4, NPR_WRAPPED, "", "    \n"},
        {5, NPR_WRAPPED, std::string("a\0b", 3), "a b  \n"},
    };
    for (const Case &c : cases) {
        lineSize(c.lineSize);
        EXPECT_EQ(print(c.text, c.mode), c.lines) << c.text << " mode " << c.mode;
    }
}

TEST_F(WrappedText, WideCharactersInUtf8)
{
    utf8();
    lineSize(5);
    // 日本語 take two columns each: a character that would pass the line
    // starts the next one.
    EXPECT_EQ(print("日本語ab", NPR_WRAPPED), "日本 \n語ab \n");
    EXPECT_EQ(print("日本語ab", NPR_TRUNCATED), "日本 \n");
    lineSize(6);
    // The three wide characters fill all six columns, so the word needs a line of its own and the
    // blanks around it don't start a new line.
    EXPECT_EQ(print("ab 日本語 cd", NPR_WORD_WRAPPED), "ab    \n日本語\ncd    \n");
    lineSize(1);
    EXPECT_EQ(print("日a", NPR_WORD_WRAPPED), " \na\n") << "a character wider than the line leaves a blank line";
}

TEST_F(WrappedText, MarkupAndArgumentChecks)
{
    lineSize(5);
    // CSV output ignores the line size: the text is neither cut at 5 columns nor padded.
    ctx->csvMarkup = 2;
    EXPECT_EQ(print("a long text, longer than the line", NPR_WRAPPED), "a long text, longer than the line\n");
    ctx->csvMarkup = 0;

    ctx->markup->markupFlags |= 1;
    ctx->markup->entmapOn = 0;
    EXPECT_EQ(print("abcdefg", NPR_WRAPPED), "abcde\n<br>\nfg   \n<br>\n");
    ctx->markup->markupFlags &= static_cast<uint8_t>(~1u);

    heap().output.clear();
    EXPECT_EQ(vqlnprl(ctx, 3, -1, 5, "abc"), -1);
    // The offset may run from 0 to the length, so -1 and 4 are refused for 3 characters. Below, an
    // offset equal to the length prints one blank line and returns 0 characters.
    EXPECT_EQ(vqlnprl(ctx, 3, 4, 5, "abc"), -1);
    EXPECT_EQ(vqlnprl(ctx, 3, 0, 5, nullptr), -2);
    EXPECT_EQ(heap().output, "");
    EXPECT_EQ(vqlnprl(ctx, 6, 2, 3, "abcdef"), 3);
    EXPECT_EQ(vqlnprl(ctx, 6, 6, 3, "abcdef"), 0);
    EXPECT_EQ(heap().output, "cde\n   \n");
}

TEST_F(WrappedText, PiecesSideBySide)
{
    lineSize(20);
    // Each buffer has one byte more than the width of its piece, 3 and 4.
    char first[4], second[5];
    NprColumnPiece pieces[] = {
        {"abcdef", 6, 3, first, 0, 0},
        {"xy", 2, 4, second, 0, 0},
    };
    heap().output.clear();
    EXPECT_EQ(vqlnprPrintColumns(ctx, pieces, 2), 1);
    // The pieces are separated by one blank, making rows of 3 + 1 + 4 columns. The second text
    // ends in the first row but still fills its columns in the next, until every piece is done.
    EXPECT_EQ(heap().output, "abc xy  \ndef     \n");
    EXPECT_TRUE(pieces[0].done && pieces[1].done);

    NprColumnPiece broken[] = {{"ab", 2, 3, first, 3, 0}};
    EXPECT_EQ(vqlnprPrintColumns(ctx, broken, 1), 0) << "an offset past the text is an internal error";
}

} // namespace
