// The formatted-output road: the terminal and spool copies under the TRIMSPOOL,
// TRIMOUT, TAB, TERMOUT, CSV and web-edition settings, and buffer sizing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support_counting_os.h"
#include "foundation/vqlfmt.h"
#include "driver/vqlini.h"
#include "report/vqlrpt.h"
#include "vqlspool.h"

namespace {

// Two separate bytes give two distinct handles, which lets the tests tell the terminal copy of a
// text from the spool copy.
char terminalMark, spoolMark;
void *const kTerminal = &terminalMark;
void *const kSpool = &spoolMark;

// Base for the output tests. It connects the instance to a marked terminal handle and a spool
// state owned by the fixture. Each test switches on the settings it needs, formats a text, and
// compares the writes recorded for the two handles.
class Output : public testsupport::InstanceTest {
protected:
    // The byte-oriented path unless a test asks for another set.
    virtual const char *charset() const { return "AMERICAN_AMERICA.ASCII7"; }
    // The language setting goes into the environment before the instance starts. The choice is a
    // virtual call, so a derived fixture changes the character set by overriding charset() alone.
    void beforeInstance() override { setenv("ZENDAL_LANG", charset(), 1); }
    void afterInstance() override
    {
        unsetenv("ZENDAL_LANG");
        // The spool state is a member of the fixture and not of the instance, so the pointer to it
        // is withdrawn here.
        ctx->spool = nullptr;
    }
    void SetUp() override
    {
        InstanceTest::SetUp();
        ctx->terminalOutput = kTerminal;
        // Terminal output is on, trimming and tabs are off, so a difference between the two copies
        // comes from what the test itself sets.
        ctx->set.termOut = 1;
        ctx->set.trimOut = 0;
        ctx->set.tab = 0;
        ctx->spool = &spool;
        spool.file = kSpool;
    }
    std::string terminal() { return testsupport::writtenTo(kTerminal); }
    std::string spooled() { return testsupport::writtenTo(kSpool); }

public:
    // These two give the free function expectLineAsFormatted access to the texts, since terminal()
    // and spooled() are protected.
    std::string shownText() { return terminal(); }
    std::string spooledText() { return spooled(); }

    // Zeroed at the start, so spooling is off until a test sets it.
    SpoolState spool{};
};

TEST_F(Output, TrimspoolCutsTrailingBlanksOfLinesOnly)
{
    spool.spooling = 1;
    ctx->set.trimSpool = 1;
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", "abc   ");
    EXPECT_EQ(spooled(), "abc\n");
    EXPECT_EQ(terminal(), "abc   \n");

    testsupport::heap().writes.clear();
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s", "abc   ");
    EXPECT_EQ(spooled(), "abc   ") << "without a newline nothing is trimmed";
    EXPECT_EQ(terminal(), "abc   ");
}

TEST_F(Output, PrintedLengthCutsTheSpoolCopy)
{
    spool.spooling = 1;
    ctx->set.trimSpool = 1;
    // A printed length of 3 cuts the spool copy to "abc" although the text has no newline. The
    // call then sets the field back to the line buffer size, so the cut holds for one call and has
    // to be set again below.
    ctx->printedLength = 3;
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s", "abcdef");
    EXPECT_EQ(spooled(), "abc");
    EXPECT_EQ(terminal(), "abcdef");
    EXPECT_EQ(ctx->printedLength, ctx->lineBufferSize);

    testsupport::heap().writes.clear();
    ctx->set.trimOut = 1;
    ctx->printedLength = 3;
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s", "abcdef");
    EXPECT_EQ(terminal(), "abc") << "TRIMOUT follows the spool cut";
}

TEST_F(Output, NewlinesOnlyGoOutInOneWriteEach)
{
    spool.spooling = 1;
    ctx->set.trimSpool = 1;
    vqlfmt(ctx, CHANNEL_OUTPUT, "\n\n\n");
    // One write for the spool and one for the terminal, not one per newline.
    ASSERT_EQ(testsupport::heap().writes.size(), 2u);
    EXPECT_EQ(spooled(), "\n\n\n");
    EXPECT_EQ(terminal(), "\n\n\n");
}

TEST_F(Output, EachCopyOfALineIsOneWrite)
{
    spool.spooling = 1;
    ctx->set.trimSpool = 1;
    ctx->set.trimOut = 1;
    ctx->set.tab = 1;
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n\n", "a          b   ");
    const auto &w = testsupport::heap().writes;
    ASSERT_EQ(w.size(), 2u);
    // The spool copy comes first. It is trimmed but keeps its ten blanks. On the terminal the b
    // stands at column 11, so a tab reaches column 8 and three blanks fill the rest.
    EXPECT_EQ(w[0].file, kSpool);
    EXPECT_EQ(w[0].text, "a          b\n\n");
    EXPECT_EQ(w[1].file, kTerminal);
    EXPECT_EQ(w[1].text, "a\t   b\n\n");
}

TEST_F(Output, TermoutOffInAScriptWritesOnlyTheSpool)
{
    spool.spooling = 1;
    ctx->set.termOut = 0;
    // The terminal copy is left out while TERMOUT is off, the script depth is 0 and the instance
    // is not embedded. Changing only libraryInstance below brings it back.
    ctx->scriptDepth = 0;
    ctx->libraryInstance = 0;
    vqlfmt(ctx, CHANNEL_OUTPUT, "row\n");
    EXPECT_EQ(spooled(), "row\n");
    EXPECT_EQ(terminal(), "");

    testsupport::heap().writes.clear();
    ctx->libraryInstance = 1;
    vqlfmt(ctx, CHANNEL_OUTPUT, "row\n");
    EXPECT_EQ(terminal(), "row\n") << "an embedded instance always gets the terminal copy";
    ctx->scriptDepth = -1;
}

TEST_F(Output, CsvMarkupSendsEverythingOnChannelZero)
{
    spool.spooling = 1;
    ctx->csvMarkup = 2;
    ctx->set.flush = 1;
    vqlfmt(ctx, CHANNEL_ERROR, "%s\n", "a,b");
    ASSERT_EQ(testsupport::heap().writes.size(), 2u);
    // The text was sent on the error channel, yet both the spool and the terminal write must carry
    // channel 0.
    for (const auto &w : testsupport::heap().writes)
        EXPECT_EQ(w.channel, 0u);
    EXPECT_EQ(terminal(), "a,b\n");
    ctx->csvMarkup = 0;
}

TEST_F(Output, WebEditionWithoutPreformatSkipsTheSpool)
{
    spool.spooling = 1;
    // Spooling stays on, so the empty spool copy is due to the web edition setting.
    ctx->webEdition = 1;
    vqlfmt(ctx, CHANNEL_OUTPUT, "x\n");
    EXPECT_EQ(terminal(), "x\n");
    EXPECT_EQ(spooled(), "");
    ctx->webEdition = 0;
}

TEST_F(Output, TabCompressesTerminalOutputAndKeepsTheChannel)
{
    ctx->set.tab = 1;
    vqlfmt(ctx, CHANNEL_ERROR, "%s\n", "a          b");
    EXPECT_EQ(terminal(), "a\t   b\n");
    for (const auto &w : testsupport::heap().writes)
        EXPECT_EQ(w.channel, CHANNEL_ERROR);
}

TEST_F(Output, TextConversionsGiveWhatTheCLibraryGives)
{
    // The expected texts are written out, except for the numeric case, whose "a %d" stands for "a
    // 42" and is replaced before the comparison.
    struct Case {
        const char *format;
        int precision;
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        {"%.*s\n", 3, "abcdef", "abc\n"},
        {"[%.*s]", 9, "ab", "[ab]"},         // the text ends before the precision
        {"[%.*s]", 0, "ab", "[]"},
        {"[%.*s]", -1, "ab", "[ab]"},        // a negative precision is none
        {"%.*s%%", 2, "xyz", "xy%"},
        {"%.*s %d", 1, "ab", "a %d"},        // a numeric conversion: the general formatter
    };
    for (const Case &c : cases) {
        testsupport::heap().writes.clear();
        // The arguments of a variadic call must match the format, so only the format with %d gets
        // the extra number.
        if (std::strstr(c.format, "%d") != nullptr)
            vqlfmt(ctx, CHANNEL_OUTPUT, c.format, c.precision, c.text, 42);
        else
            vqlfmt(ctx, CHANNEL_OUTPUT, c.format, c.precision, c.text);
        std::string want = c.expected;
        if (want == "a %d")
            want = "a 42";
        EXPECT_EQ(terminal(), want) << c.format;
    }
    testsupport::heap().writes.clear();
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s: %s.\n", "one", "two");
    EXPECT_EQ(terminal(), "one: two.\n");
    // Widths pad with blanks, on the left unless '-' or a negative width.
    struct Padded {
        const char *format;
        int width;
        const char *expected;
    };
    // The width is a minimum: 5 puts three blanks before "ab", -4 puts two after it, and 1 changes
    // nothing. The width of 40 needs a run of 38 blanks.
    const Padded padded[] = {
        {"[%*s]", 5, "[   ab]"}, {"[%-*s]", 4, "[ab  ]"}, {"[%*s]", -4, "[ab  ]"}, {"[%*s]", 1, "[ab]"},
        {"[%*s]", 40, "[                                      ab]"},
    };
    for (const Padded &c : padded) {
        testsupport::heap().writes.clear();
        vqlfmt(ctx, CHANNEL_OUTPUT, c.format, c.width, "ab");
        EXPECT_EQ(terminal(), c.expected) << c.format << ' ' << c.width;
    }
    testsupport::heap().writes.clear();
    // An empty text with width 4 gives four blanks, so this prints "abc", the four blanks and the
    // bar.
    vqlfmt(ctx, CHANNEL_OUTPUT, "%.*s%*s|\n", 3, "abcdef", 4, "");
    EXPECT_EQ(terminal(), "abc    |\n");
    testsupport::heap().writes.clear();
    // The precision is applied before the width: "ab" is cut to "a" and then padded on the left to
    // five columns.
    vqlfmt(ctx, CHANNEL_OUTPUT, "[%*.*s]", 5, 1, "ab");
    EXPECT_EQ(terminal(), "[    a]");
}

TEST_F(Output, HtmlEntityMappingIsBounded)
{
    ctx->markup->markupFlags |= 1;
    ctx->markup->rowBufferSize = 64;
    ctx->markup->rowBuffer = static_cast<char *>(vqlaloe(ctx, 64));
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", "<a & \"b\">");
    EXPECT_EQ(terminal(), "&lt;a &amp; &quot;b&quot;&gt;\n");

    char small[8];
    bool cut = false;
    // Each & grows to the five bytes of "&amp;". A second one would need ten bytes plus the
    // terminator and small has eight, so mapping stops at 5 and reports the cut. The returned
    // length leaves out the terminator.
    uint32_t n = vqlhtmemap(ctx, "&&&", small, sizeof small, ctx->markup, &cut);
    EXPECT_TRUE(cut);
    EXPECT_EQ(n, 5u);
    EXPECT_STREQ(small, "&amp;") << "an entity is never split";
    ctx->markup->markupFlags &= ~1;
}

TEST_F(Output, HtmlTagsAreWrittenUnmappedAndMarkedOpen)
{
    // With HTML off the tag is not written, but preOpen is still set. The closing call for the
    // same number 4 clears it later.
    vqlhtm(ctx, 4);
    EXPECT_EQ(terminal(), "") << "with HTML off nothing is written";
    EXPECT_EQ(ctx->markup->preOpen, 1);
    ctx->markup->markupFlags |= 1;
    ctx->markup->rowBufferSize = 64;
    ctx->markup->rowBuffer = static_cast<char *>(vqlaloe(ctx, 64));
    vqlhtm(ctx, 5);
    vqlhtmend(ctx, 4);
    // The brackets appear as they are and not as entities, and the check on entmapOn shows that
    // mapping is on again afterwards.
    EXPECT_EQ(terminal(), "<br>\n</pre>\n");
    EXPECT_EQ(ctx->markup->preOpen, 0);
    EXPECT_EQ(ctx->markup->entmapOn, 1);
    ctx->markup->markupFlags &= ~1;
}

TEST_F(Output, ATextLongerThanTheBufferIsCutAndReported)
{
    // A hundred bytes more than the buffer holds, so the text cannot fit in any case.
    std::string longText(ctx->formatBufferSize + 100, 'x');
    EXPECT_EQ(vqlfmt(ctx, CHANNEL_OUTPUT, "%s", longText.c_str()), 1);
    std::string out = terminal();
    // Only the first part is compared, since the error report follows it on the same terminal. One
    // byte of the buffer is not available for text, hence the minus one.
    EXPECT_EQ(out.substr(0, ctx->formatBufferSize - 1), longText.substr(0, ctx->formatBufferSize - 1));
    EXPECT_NE(out.find("QU2-0642"), std::string::npos) << "reported as an internal error";
    EXPECT_EQ(ctx->validityMagic, CONTEXT_VALID) << "and the instance goes on";
}

TEST_F(Output, FormatBufferFollowsTheLineBuffer)
{
    // A line of 80 gives the smallest size, 32768. A line of 20000 gives 40001, which is 2 * 20000
    // + 1 and above that minimum.
    ctx->lineBufferSize = 80;
    ASSERT_EQ(vqlfmtibuf(ctx), 1);
    EXPECT_EQ(ctx->formatBufferSize, 32768u);
    ctx->lineBufferSize = 20000;
    ASSERT_EQ(vqlfmtibuf(ctx), 1);
    EXPECT_EQ(ctx->formatBufferSize, 40001u);
    // The line goes back to 80 so that the HTML factor is seen on the minimum: 6 * 32768 = 196608.
    // Six is also the length of "&quot;", the longest entity expected in the mapping test above.
    ctx->lineBufferSize = 80;
    ctx->markup->markupFlags |= 1;
    ASSERT_EQ(vqlfmtibuf(ctx), 1);
    EXPECT_EQ(ctx->formatBufferSize, 6u * 32768u);
    ctx->markup->markupFlags &= ~1;
}

// Repeats the setup with a multibyte character set, where one character may take several bytes.
class OutputUtf8 : public Output {
protected:
    const char *charset() const override { return "AMERICAN_AMERICA.UTF8"; }
};

TEST_F(OutputUtf8, TrailingRunIsFoundByWholeCharacters)
{
    spool.spooling = 1;
    ctx->set.trimSpool = 1;
    ctx->set.trimOut = 1;
    // "é" ends in a byte 0xA9; the trailing blanks after it are trimmed, the
    // character itself is kept whole.
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", "caf\xc3\xa9   ");
    EXPECT_EQ(spooled(), "caf\xc3\xa9\n");
    EXPECT_EQ(terminal(), "caf\xc3\xa9\n");
}

TEST_F(OutputUtf8, PlainAsciiLinesAreTrimmedAndCompressedAsAnyOther)
{
    // Printable ASCII lines take a short road through the trailing run; a
    // control character or a multibyte one takes the character-wise road.
    spool.spooling = 1;
    ctx->set.trimSpool = 1;
    ctx->set.trimOut = 1;
    ctx->set.tab = 1;
    struct Case {
        const char *text, *spooled, *shown;
    };
    // In the first case the 1 stands at column 9, so nine blanks become a tab and one blank. After
    // sixteen letters, eight blanks become exactly one tab. Lines with a control or multibyte
    // character keep their inner blanks on the terminal, but their trailing blanks are still
    // trimmed.
    const Case cases[] = {
        {"         1 ab  \n\n", "         1 ab\n\n", "\t 1 ab\n\n"},
        {"x \n \n", "x\n\n", "x\n\n"},
        {"a\x01       b \n", "a\x01       b\n", "a\x01       b\n"},
        {"abcdefghi\x7f       b \n", "abcdefghi\x7f       b\n", "abcdefghi\x7f       b\n"},
        {"abcdefghijklmnop        q\n", "abcdefghijklmnop        q\n", "abcdefghijklmnop\tq\n"},
        {"\xc3\xa9       b  \n", "\xc3\xa9       b\n", "\xc3\xa9       b\n"},
    };
    for (const Case &c : cases) {
        testsupport::heap().writes.clear();
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s", c.text);
        EXPECT_EQ(spooled(), c.spooled) << c.text;
        EXPECT_EQ(terminal(), c.shown) << c.text;
    }
}

TEST_F(OutputUtf8, TabCompressionOnlyForTextOfOneColumnPerByte)
{
    ctx->set.tab = 1;
    // The first character takes three bytes but two columns, so tab stops counted in bytes would
    // be in the wrong place.
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", "\xe4\xb8\xad          b");
    EXPECT_EQ(terminal(), "\xe4\xb8\xad          b\n") << "a wide character leaves the blanks alone";
}

} // namespace

namespace {

// A report line handed over with its length prints what the general
// formatter prints of "%.*s%*s\n", under every trimming and TAB setting.
void expectLineAsFormatted(Output &t, ClientContext *ctx, SpoolState &spool)
{
    // Hand-picked lines for the special cases: empty and all blank, a newline or tabs inside,
    // multibyte and control characters, and blank runs that cross tab stops.
    const char *const lines[] = {
        "",
        "plain",
        "         1          2 text 1                   value 1",
        "a  b   c    d     e      f",
        "x         \n          ",
        "trailing                        ",
        "\t tab  already\there",
        "caf\xc3\xa9   au lait        x",
        "\xe4\xb8\xad       wide",
        "ctl\x01        x",
        "del\x7f        ~",
        "         1|         2|text 1                  |value 1                 ",
        "                                ",
        " ",
        "long          run of blanks past a tab stop       and more          ",
    };
    /* Lines of letters and blanks of every length up to 48, from a fixed
    ** sequence: blank runs start and end at every offset of the eight-byte
    ** words and of the tab stops. */
    std::vector<std::string> generated;
    // Unsigned arithmetic wraps in a defined way, so each run builds the same 400 lines and a
    // failure can be repeated.
    uint32_t seed = 12345;
    for (int k = 0; k < 400; ++k) {
        std::string g;
        // Lengths run from 0 to 48 and start over, and each round of 49 lines switches between
        // mostly blanks and mostly letters.
        const int length = k % 49;
        /* Mostly blanks in half the lines, mostly letters in the others. */
        const bool sparse = (k / 49) % 2 == 0;
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            // One value in three is divisible by 3. Sparse lines put an x there and dense lines a
            // blank, which gives about one third letters or two thirds. The shift drops the low
            // bits, which repeat quickly in a generator of this kind.
            g += ((seed >> 16) % 3 == 0) == sparse ? 'x' : ' ';
        }
        generated.push_back(g);
    }
    // This list holds pointers into the generated strings, so generated must be complete before it
    // is filled and must not change afterwards.
    std::vector<const char *> all(std::begin(lines), std::end(lines));
    for (const std::string &g : generated)
        all.push_back(g.c_str());
    const uint32_t pads[] = {0, 1, 7, 30};
    // The four bits of the number choose the settings, so 0 to 15 covers each combination. Bit 3
    // turns spooling off rather than on: 5 means TAB and TRIMSPOOL on, TRIMOUT off, spooling on.
    for (int setting = 0; setting < 16; ++setting) {
        ctx->set.tab = setting & 1;
        ctx->set.trimOut = (setting >> 1) & 1;
        ctx->set.trimSpool = (setting >> 2) & 1;
        spool.spooling = (setting >> 3) & 1 ? 0 : 1;
        for (const char *line : all)
            for (uint32_t pad : pads) {
                const auto length = static_cast<uint32_t>(std::strlen(line));
                testsupport::heap().writes.clear();
                // Output calls change printedLength, so it is reset before both calls to give them
                // the same starting state.
                ctx->printedLength = 0;
                vqlfmt(ctx, CHANNEL_OUTPUT, "%.*s%*s\n", static_cast<int>(length), line, static_cast<int>(pad), "");
                // The formatted result is copied before the recorded writes are cleared for the
                // second call.
                const std::string shown = t.shownText(), spooled = t.spooledText();
                testsupport::heap().writes.clear();
                ctx->printedLength = 0;
                // The length and the padding are passed as numbers here. The padding stands for
                // the blanks that the empty text with a width produced above.
                vqlfmtline(ctx, CHANNEL_OUTPUT, line, length, pad);
                EXPECT_EQ(t.shownText(), shown) << "setting " << setting << " pad " << pad << ": " << line;
                EXPECT_EQ(t.spooledText(), spooled) << "setting " << setting << " pad " << pad << ": " << line;
            }
    }
}

} // namespace

TEST_F(Output, KnownLengthLineMatchesTheFormattedOne)
{
    expectLineAsFormatted(*this, ctx, spool);
}

// The same lines again under UTF-8, where the bytes above 0x7F in the list form multibyte
// characters and trimming and tabs must respect them.
TEST_F(OutputUtf8, KnownLengthLineMatchesTheFormattedOne)
{
    expectLineAsFormatted(*this, ctx, spool);
}
