// Text services in the client character set: string operands and their
// messages, display-width copies, centring, hexadecimal text, the bounded
// copies and quoting, scanners and case, in single-byte sets and in UTF-8.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support_counting_os.h"
#include "foundation/vqlerr.h"
#include "driver/vqlini.h"
#include "foundation/vqlstr.h"

namespace {

// Only the address of this object matters: it gives the tests a non-null output handle that no
// other object can share.
char terminalMark;
void *const kTerminal = &terminalMark;

// One message as it must appear: the number, its kind and the arguments the
// parser passes (an int and a text, as the message needs them).
struct Expect {
    // Fed to vqlerrg to fetch the format, and printed in the prefix when kind is MSG_ERROR.
    uint32_t number;
    // Decides both prefix and channel in expected(): MSG_ERROR alone gets the "QU2-" prefix, and
    // MSG_INFO alone goes to channel 1.
    uint32_t kind;
    int value = 0;
    // When set, the format receives value and then this text. When absent, value reaches the
    // format only for messages 282 and 283.
    std::optional<std::string> text = std::nullopt;
};

// Builds a fresh client context on the counting OS layer for each test, and fails a test that
// leaves an allocation live. Tests choose a character set with use() and read the output back
// through printed() or all().
class TextServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::reset();
        os = testsupport::makeOs();
        ctx = vqlini(os);
        ASSERT_NE(ctx, nullptr);
        ctx->libraryInstance = 1;
        ctx->terminalOutput = kTerminal;
        // Saved because use() replaces this pointer with the address of a fixture member. TearDown
        // puts it back before the context is ended.
        instanceLanguage = ctx->nlsLanguage;
        use(znls::kAscii7Id);
        // Whatever was written while the context was set up is dropped, so a test sees only its
        // own output.
        testsupport::heap().writes.clear();
    }
    void TearDown() override
    {
        // TearDown runs even when the assertion in SetUp failed, and then there is no context to
        // end.
        if (ctx == nullptr)
            return;
        // This must come before vqlcex, so that the context is ended with the language it started
        // with and not with the fixture's own object.
        ctx->nlsLanguage = instanceLanguage;
        vqlcex(ctx, 1);
        // Checked after vqlcex, when both the context's memory and the test's must be gone. A test
        // that skips a vqlfre on a returned copy fails here.
        EXPECT_TRUE(testsupport::heap().live.empty());
    }
    // There is one language object per fixture, refilled on each call, so a test may switch
    // character sets midway. A failed assertion returns from this helper only and does not stop
    // the calling test.
    void use(znls::CharsetId id)
    {
        ASSERT_EQ(znls::nlsLangDefault(language, id), znls::Status::ok);
        ctx->nlsLanguage = &language;
    }

    // Output as (channel, text) runs, consecutive writes on one channel joined.
    std::vector<std::pair<uint32_t, std::string>> printed()
    {
        std::vector<std::pair<uint32_t, std::string>> runs;
        for (const auto &w : testsupport::heap().writes) {
            // Joining neighbours makes the comparison independent of how many writes a message was
            // split into. A change of channel starts a new run, so the order between channels is
            // still checked.
            if (!runs.empty() && runs.back().first == w.channel)
                runs.back().second += w.text;
            else
                runs.push_back({w.channel, w.text});
        }
        return runs;
    }
    // The same runs built from the message files' own texts.
    std::vector<std::pair<uint32_t, std::string>> expected(const std::vector<Expect> &messages)
    {
        std::vector<std::pair<uint32_t, std::string>> runs;
        for (const Expect &m : messages) {
            // Taking the format from the message files keeps the wording out of the tests. The
            // format is heap memory and is released below, as the leak check in TearDown requires.
            char *format = vqlerrg(ctx, FACILITY_QU2, m.number);
            EXPECT_NE(format, nullptr) << m.number;
            if (format == nullptr)
                continue;
            char line[512];
            // The int goes before the text, the order a "%.*s" conversion takes. Messages 282 and
            // 283 take the int alone. Other formats are printed through "%s", so a percent sign in
            // them stays literal.
            if (m.text)
                std::snprintf(line, sizeof line, format, m.value, m.text->c_str());
            else if (m.number == 282 || m.number == 283)
                std::snprintf(line, sizeof line, format, m.value);
            else
                std::snprintf(line, sizeof line, "%s", format);
            vqlfre(ctx, format);
            char prefix[16] = "";
            // Number 311 becomes "QU2-0311: ". Informational and continuation messages appear
            // without a number.
            if (m.kind == MSG_ERROR)
                std::snprintf(prefix, sizeof prefix, "QU2-%04u: ", m.number);
            uint32_t channel = m.kind == MSG_INFO ? 1 : 2;
            std::string text = std::string(prefix) + line;
            // This is the same joining rule as in printed(). An unterminated operand gives two
            // runs, 313 on channel 1 and then 312 on channel 2, while two messages in a row on one
            // channel would merge.
            if (!runs.empty() && runs.back().first == channel)
                runs.back().second += text;
            else
                runs.push_back({channel, text});
        }
        return runs;
    }
    std::string all() { return testsupport::writtenTo(kTerminal); }

    OsContext *os = nullptr;
    ClientContext *ctx = nullptr;
    znls::Language *instanceLanguage = nullptr;
    znls::Language language{};
};

// ---------------------------------------------------------------------------
// String operands

struct OperandCase {
    const char *name;
    std::string text;
    // Counts the terminating NUL, so an operand may have at most size - 1 bytes: 240 in a buffer
    // of 241.
    uint32_t size;
    // Selects vqlstr2, which ends a bare word at a quote. With vqlstr a quote inside a bare word
    // is ordinary text, so "abc'd e" yields "abc'd" there and "abc" here.
    bool stopAtQuote;             // vqlstr2
    bool ok;
    std::string value;            // the buffer on success
    std::string rest;             // the text after the operand on success
    std::vector<Expect> messages;
};

// Lists the operands for both character sets. The texts are plain ASCII, so one set of expected
// values serves each of them.
std::vector<OperandCase> operandCases()
{
    const std::string x240(240, 'x'), x241(241, 'x');
    const std::string q240 = "'" + x240 + "'", q241 = "'" + x241 + "'";
    // The three quotes at the end read as a doubled pair, which stores one quote, and then the
    // closing quote. The limit therefore applies to the bytes stored and not to those read.
    const std::string doubled240 = std::string("'") + std::string(239, 'x') + "'''" + " tail";   // 239 and one quote: 240
    const std::string doubled241 = std::string("'") + std::string(240, 'x') + "'''";               // 240 and one quote: 241
    // A short faulty text is reported whole by 313 with its length, a longer one by 314 with the
    // first ten bytes. The continuation gives the reason: 312 names the missing quote, 282 and 283
    // the limit of size - 1. Number 282 is used when that limit is 1, as for size 2, and 283 for
    // 240.
    return {
        {"bare word", "word rest", 241, false, true, "word", " rest", {}},
        {"blanks before", " \t word", 241, false, true, "word", "", {}},
        {"doubled single quotes", "  'it''s' rest", 241, false, true, "it's", " rest", {}},
        {"doubled double quotes", "\"a \"\"b\"\" c\"x", 241, false, true, "a \"b\" c", "x", {}},
        {"other quote inside", "\"it's\"", 241, false, true, "it's", "", {}},
        {"empty quoted operand", "''", 241, false, true, "", "", {}},
        {"quote pair only", "''''", 241, false, true, "'", "", {}},
        {"quote inside a bare word", "abc'd e", 241, false, true, "abc'd", " e", {}},
        {"vqlstr2 stops at a single quote", "abc'd e", 241, true, true, "abc", "'d e", {}},
        {"vqlstr2 stops at the first quote", "ab\"c'd", 241, true, true, "ab", "\"c'd", {}},
        {"bare word of 240 in 241", x240 + " next", 241, false, true, x240, " next", {}},
        {"quoted 240 in 241", q240, 241, false, true, x240, "", {}},
        {"doubled quote counts one byte", doubled240, 241, false, true, std::string(239, 'x') + "'", " tail", {}},
        {"empty text", "", 241, false, false, "", "", {{311, MSG_ERROR}}},
        {"blank text", "   ", 241, false, false, "", "", {{311, MSG_ERROR}}},
        {"unterminated", "'abc", 241, false, false, "", "",
         {{313, MSG_INFO, 4, "'abc"}, {312, MSG_CONTINUATION, 1, "'"}}},
        {"unterminated after a pair", "\"a\"\"bcdefghijk", 241, false, false, "", "",
         {{314, MSG_INFO, 10, "\"a\"\"bcdefg"}, {312, MSG_CONTINUATION, 1, "\""}}},
        {"bare word of 241 in 241", x241, 241, false, false, "", "",
         {{314, MSG_INFO, 10, x241}, {283, MSG_CONTINUATION, 240}}},
        {"quoted 241 in 241", q241, 241, false, false, "", "",
         {{314, MSG_INFO, 10, q241}, {283, MSG_CONTINUATION, 240}}},
        {"doubled quote over the size", doubled241, 241, false, false, "", "",
         {{314, MSG_INFO, 10, doubled241}, {283, MSG_CONTINUATION, 240}}},
        {"two bytes in size 2", "ab", 2, false, false, "", "", {{313, MSG_INFO, 2, "ab"}, {282, MSG_CONTINUATION, 1}}},
        {"one byte in size 2", "a", 2, false, true, "a", "", {}},
        {"quoted two bytes in size 2", "'ab'", 2, false, false, "", "",
         {{313, MSG_INFO, 4, "'ab'"}, {282, MSG_CONTINUATION, 1}}},
    };
}

class Operands : public TextServices, public ::testing::WithParamInterface<znls::CharsetId> {};

TEST_P(Operands, Table)
{
    // This replaces the 7-bit set chosen in SetUp before any operand is read.
    use(GetParam());
    for (const OperandCase &c : operandCases()) {
        SCOPED_TRACE(c.name);
        testsupport::heap().writes.clear();
        // A buffer of exactly the size passed, so a write past it is caught.
        auto buffer = std::make_unique<char[]>(c.size);
        // The filler shows whether the function wrote its terminator: on failure buffer[0] must
        // have changed from '#' to NUL.
        std::memset(buffer.get(), '#', c.size);
        // Neither answer is -1, so a call that never sets the flag fails the comparison below.
        int ok = -1;
        const char *text = c.text.c_str();
        const char *after = c.stopAtQuote ? vqlstr2(ctx, buffer.get(), c.size, text, &ok)
                                          : vqlstr(ctx, buffer.get(), c.size, text, &ok);
        EXPECT_EQ(ok, c.ok ? 1 : 0);
        // On success the returned pointer is compared by the text it points at. On failure it must
        // be the very pointer passed in, so a caller can still reach the whole operand.
        if (c.ok) {
            EXPECT_EQ(std::string(buffer.get()), c.value);
            EXPECT_EQ(std::string(after), c.rest);
        } else {
            EXPECT_EQ(buffer[0], '\0') << "a failed operand leaves the buffer empty";
            EXPECT_EQ(after, c.text.c_str()) << "a failed operand returns the text as passed";
        }
        EXPECT_EQ(printed(), expected(c.messages));
    }
}

// The lambda supplies the test name suffixes, which GoogleTest restricts to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Charsets, Operands, ::testing::Values(znls::kAscii7Id, znls::kUtf8Id),
                         [](const auto &info) { return std::string(info.param == znls::kUtf8Id ? "utf8" : "ascii7"); });

TEST_F(TextServices, OperandsInUtf8KeepCharactersWhole)
{
    use(znls::kUtf8Id);
    char buffer[16];
    int ok = 0;
    const char *text = "'d\xC3\xA9j\xC3\xA0 vu' x";   // 'déjà vu' x
    const char *after = vqlstr(ctx, buffer, sizeof buffer, text, &ok);
    EXPECT_EQ(ok, 1);
    EXPECT_STREQ(buffer, "d\xC3\xA9j\xC3\xA0 vu");
    EXPECT_STREQ(after, " x");

    // The report shows whole characters of the first ten bytes: "aéééé" is
    // nine bytes, since a fifth é would end at byte eleven.
    testsupport::heap().writes.clear();
    const std::string word = "a\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
    // Size 5 leaves four bytes for text and the word has thirteen, hence the limit of 4 in message
    // 283. The 9 in message 314 is the one-byte letter and four characters of two bytes.
    vqlstr(ctx, buffer, 5, word.c_str(), &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(printed(), expected({{314, MSG_INFO, 9, word}, {283, MSG_CONTINUATION, 4}}));
}

// ---------------------------------------------------------------------------
// Copy by display width

struct WidthCase {
    const char *name;
    const char *source;
    uint32_t length;     // 0xFFFFFFFF: the whole text
    // In bytes, with room for the NUL: size 5 holds four bytes, which is one three-byte character.
    uint32_t size;
    // In display columns, a limit separate from size. Whichever is reached first ends the copy.
    uint32_t columns;
    const char *copied;
    // 1 when any part of the source was left out, for whatever reason: columns, buffer size, or a
    // last character that the length itself splits.
    int cut;
};

// Three limits work together: source length, buffer bytes and columns. In five columns two wide
// characters use four and a third would need six, so the copy stops at six bytes. A combining mark
// uses no column and is still copied when the columns are full, but it needs its two bytes: in
// size 2 the letter is kept and the mark dropped.
TEST_F(TextServices, CopyByDisplayWidthInUtf8)
{
    use(znls::kUtf8Id);
    const char *nihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";   // three wide characters
    const char *cafe = "cafe\xCC\x81";                                // e + combining acute
    const WidthCase cases[] = {
        {"twenty letters in ten columns", "abcdefghijklmnopqrst", ~0u, 60, 10, "abcdefghij", 1},
        {"fits whole", "abc", ~0u, 60, 10, "abc", 0},
        {"wide characters take two columns", nihongo, ~0u, 60, 5, "\xE6\x97\xA5\xE6\x9C\xAC", 1},
        {"wide characters exactly", nihongo, ~0u, 60, 6, nihongo, 0},
        {"a wide character does not straddle the limit", "ab\xE6\x97\xA5", ~0u, 60, 3, "ab", 1},
        {"a combining mark takes no column", cafe, ~0u, 60, 4, cafe, 0},
        {"a combining mark stays with its letter", "e\xCC\x81x", ~0u, 60, 1, "e\xCC\x81", 1},
        {"bytes bound a wide copy", nihongo, ~0u, 5, 10, "\xE6\x97\xA5", 1},
        {"a character cut by the length is left", nihongo, 4, 60, 10, "\xE6\x97\xA5", 1},
        {"a combining mark that does not fit in bytes", "e\xCC\x81", ~0u, 2, 10, "e", 1},
        {"empty source", "", 0, 60, 10, "", 0},
        {"size one", "abc", ~0u, 1, 10, "", 1},
        {"no columns", "abc", ~0u, 60, 0, "", 1},
    };
    for (const WidthCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto destination = std::make_unique<char[]>(c.size);
        std::memset(destination.get(), '#', c.size);
        uint32_t length = c.length == ~0u ? static_cast<uint32_t>(std::strlen(c.source)) : c.length;
        int cut = -1;
        uint32_t n = vqlst1cpdis(ctx, c.source, length, destination.get(), c.size, c.columns, &cut);
        EXPECT_EQ(std::string(destination.get()), c.copied);
        // The result is a byte count without the NUL, not a column count: three wide characters
        // fill six columns and return 9.
        EXPECT_EQ(n, std::strlen(c.copied));
        EXPECT_EQ(cut, c.cut);
    }
    // Cutting a text is a normal outcome, told through the flag alone and without a message.
    EXPECT_TRUE(all().empty());
}

TEST_F(TextServices, CopyByDisplayWidthSingleByteAndMisuse)
{
    use(znls::kLatin1Id);
    char destination[8];
    int cut = 0;
    // In a single-byte set each byte is a column: "é" in Latin-1 is one.
    EXPECT_EQ(vqlst1cpdis(ctx, "\xE9t\xE9 long", 9, destination, sizeof destination, 3, &cut), 3u);
    EXPECT_STREQ(destination, "\xE9t\xE9");
    EXPECT_EQ(cut, 1);
    // Here the bytes are the limit: sixty columns are allowed, but eight bytes hold seven
    // characters and the NUL.
    EXPECT_EQ(vqlst1cpdis(ctx, "abcdefghij", 10, destination, sizeof destination, 60, &cut), 7u);
    EXPECT_EQ(cut, 1);

    // A null source is misuse: nothing is copied, the cut flag is cleared to 0, and message 642 is
    // written with 2285 in the output.
    EXPECT_EQ(vqlst1cpdis(ctx, nullptr, 3, destination, sizeof destination, 10, &cut), 0u);
    EXPECT_EQ(cut, 0);
    std::string text = all();
    EXPECT_NE(text.find("QU2-0642: "), std::string::npos);
    EXPECT_NE(text.find("2285"), std::string::npos);
    EXPECT_EQ(ctx->exitStatus, 0) << "severity 1: the instance goes on";
}

// ---------------------------------------------------------------------------
// Centring

TEST_F(TextServices, CentringSingleByte)
{
    char field[10];
    std::memset(field, ' ', sizeof field);
    // The result is the offset just past the text, not its length: seven spare columns put three
    // blanks before "abc", which ends at 6. The odd blank falls on the right.
    EXPECT_EQ(vqlcenbuf(ctx, field, 10, "abc", 3), 6u);
    // The field is compared over its full ten bytes, since it has no room for a terminator once
    // the text fills it.
    EXPECT_EQ(std::string(field, 10), "   abc    ");
    std::memset(field, ' ', sizeof field);
    // A text longer than the field starts at its first column and loses its end, so the result is
    // the field width.
    EXPECT_EQ(vqlcenbuf(ctx, field, 10, "abcdefghijkl", 12), 10u);
    EXPECT_EQ(std::string(field, 10), "abcdefghij");
    std::memset(field, ' ', sizeof field);
    EXPECT_EQ(vqlcenstr(ctx, field, 10, "abcd"), 7u);
    EXPECT_EQ(std::string(field, 10), "   abcd   ");
}

TEST_F(TextServices, CentringUtf8ByDisplayWidthWithinTheFieldsBytes)
{
    use(znls::kUtf8Id);
    // Seven characters of three bytes and two columns each: 21 bytes, 14 columns.
    const std::string wide7 = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88";
    {
        // Two wide characters, four columns, six bytes: three blanks before.
        std::vector<char> field(20, ' ');
        // The field's width in columns and its capacity in bytes are separate arguments, 10 and
        // 20. Three blanks and six bytes end at 9, although the text then stands at column 7.
        EXPECT_EQ(vqlcenbuf(ctx, field.data(), 10, wide7.data(), 6, 20), 9u);
        EXPECT_EQ(std::string(field.data(), 9), "   " + wide7.substr(0, 6));
    }
    {
        // Seven wide characters in ten columns with room for their bytes.
        std::vector<char> field(40, ' ');
        // Five wide characters fill the ten columns, so there are no blanks and the text ends at
        // byte 15, past the column count but within the forty bytes.
        EXPECT_EQ(vqlcenbuf(ctx, field.data(), 10, wide7.data(), 21, 40), 15u);
        EXPECT_EQ(std::string(field.data(), 15), wide7.substr(0, 15));
    }
    {
        // The same in a field of only ten bytes: fewer characters, nothing
        // written past the field (it is allocated to its exact size).
        auto field = std::make_unique<char[]>(10);
        std::memset(field.get(), ' ', 10);
        // Without the last argument the ten columns are also the limit in bytes. Two blanks are
        // what three characters, nine bytes in six columns, would need. After them eight bytes
        // remain, enough for two whole characters, so the text ends at 8.
        uint32_t end = vqlcenbuf(ctx, field.get(), 10, wide7.data(), 21);
        EXPECT_LE(end, 10u);
        EXPECT_EQ(std::string(field.get(), end), "  " + wide7.substr(0, 6));
    }
}

// ---------------------------------------------------------------------------
// Hexadecimal text of RAW values

TEST_F(TextServices, RawToHex)
{
    const unsigned char bytes[] = {0x0A, 0xFF, 0x00, 0x7C};
    // Each byte gives two digits, and the size is counted in digits with no NUL, so 0A FF fits
    // exactly in 4. An odd size splits a byte: size 3 gives "0AF" and sets overflow. Zero bytes
    // never overflow, while one byte into size 0 does.
    const struct { uint32_t count, size; const char *text; int overflow; } cases[] = {
        {2, 4, "0AFF", 0}, {2, 3, "0AF", 1}, {2, 2, "0A", 1}, {4, 8, "0AFF007C", 0},
        {4, 100, "0AFF007C", 0}, {1, 0, "", 1}, {0, 4, "", 0},
    };
    for (const auto &c : cases) {
        char out[100];
        int overflow = -1;
        uint32_t n = vqlstrraw2hex(bytes, c.count, out, c.size, &overflow);
        // The text is built from the returned count because the output is not relied on to be
        // terminated.
        EXPECT_EQ(std::string(out, n), c.text) << c.count << "/" << c.size;
        EXPECT_EQ(overflow, c.overflow) << c.count << "/" << c.size;
    }
    char out[2];
    EXPECT_EQ(vqlstrraw2hex(bytes, 4, out, sizeof out, nullptr), 2u) << "the overflow flag is optional";
}

// ---------------------------------------------------------------------------
// Bounded copies and quoting

TEST_F(TextServices, CopyWithoutWhiteSpace)
{
    char destination[16];
    EXPECT_EQ(vqlst1sw(ctx, " a b\tc\r\nd ", 10, destination, sizeof destination), 1);
    EXPECT_STREQ(destination, "abcd");

    // A destination as long as a source with nothing to strip has no room
    // for the NUL: refused, and nothing written past it.
    auto exact = std::make_unique<char[]>(4);
    EXPECT_EQ(vqlst1sw(ctx, "abcd", 4, exact.get(), 4), 0);
    EXPECT_EQ(exact[0], '\0');
    // Room is judged by what is left after stripping: "ab d" has four bytes, but three and the NUL
    // fit in four.
    EXPECT_EQ(vqlst1sw(ctx, "ab d", 4, exact.get(), 4), 1);
    EXPECT_STREQ(exact.get(), "abd");

    // Cleared so that the 2286 found below must come from the two refusals that follow.
    testsupport::heap().writes.clear();
    EXPECT_EQ(vqlst1sw(ctx, "abcd", 4, destination, 3), 0);
    EXPECT_EQ(vqlst1sw(ctx, nullptr, 4, destination, 16), 0);
    std::string text = all();
    EXPECT_NE(text.find("2286"), std::string::npos);
    EXPECT_EQ(ctx->exitStatus, 0);
}

TEST_F(TextServices, QuotingAndDoubling)
{
    char buffer[6];
    // Three letters, two quotes and the NUL use all six bytes.
    EXPECT_EQ(vqlstrqta(ctx, "abc", buffer, 6), 1);
    EXPECT_STREQ(buffer, "\"abc\"");
    // When the text is too long the closing quote is lost: the opening quote, four letters and the
    // NUL fill the buffer, and the result is still 1. A caller cannot learn of the cut from the
    // result.
    EXPECT_EQ(vqlstrqta(ctx, "abcdef", buffer, 6), 1);
    EXPECT_STREQ(buffer, "\"abcd");
    EXPECT_EQ(vqlstrqta(ctx, nullptr, buffer, 6), 0);
    EXPECT_EQ(vqlstrqta(ctx, "abc", buffer, 0), 0);
    use(znls::kUtf8Id);
    // After the opening quote and the first character one byte remains before the NUL. The second
    // character needs three, so it is dropped and the closing quote takes the place.
    EXPECT_EQ(vqlstrqta(ctx, "\xE6\x97\xA5\xE6\x9C\xAC", buffer, 6), 1);
    EXPECT_STREQ(buffer, "\"\xE6\x97\xA5\"") << "cut to whole characters";

    // Both outputs start with values no correct call leaves, which proves they are reset even when
    // there is no quote to double.
    char *copy = reinterpret_cast<char *>(1);
    uint32_t length = 99;
    EXPECT_EQ(vqlstrqq(ctx, "no quote", 8, &copy, &length), 0);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(length, 0u);
    // The result counts the single quotes doubled. The copy is a new heap text that the caller
    // must free, and the length is one more than its strlen of 11.
    EXPECT_EQ(vqlstrqq(ctx, "it's 'x'", 8, &copy, &length), 3);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "it''s ''x''");
    EXPECT_EQ(length, 8u + 3u + 1u) << "the text, the quotes added and the terminator allowance";
    vqlfre(ctx, copy);
}

TEST_F(TextServices, GrowingAHeapTextAndSpecialCharacters)
{
    auto *text = static_cast<char *>(vqlaloe(ctx, 4));
    std::memcpy(text, "abc", 4);
    uint32_t length = 3;
    // Only two of the four bytes are appended. The pointer goes in by address because the text
    // must grow beyond its four-byte block, so the caller has to go on with the updated pointer.
    EXPECT_EQ(vqlstrcat(ctx, "defg", 2, &text, &length), 1);
    EXPECT_STREQ(text, "abcde");
    EXPECT_EQ(length, 5u);
    // A null addition is refused and leaves the text and its length as they were.
    EXPECT_EQ(vqlstrcat(ctx, nullptr, 2, &text, &length), 0);
    EXPECT_EQ(length, 5u);
    vqlfre(ctx, text);

    for (znls::CharsetId id : {znls::kAscii7Id, znls::kUtf8Id}) {
        use(id);
        char *copy = vqlst1uuc(ctx, "select a_b#, c$|d from t", 24);
        ASSERT_NE(copy, nullptr);
        // The copy equals its source here, with '_', '#', '$' and '|' unchanged in both sets.
        EXPECT_STREQ(copy, "select a_b#, c$|d from t");
        vqlfre(ctx, copy);
    }
}

// ---------------------------------------------------------------------------
// Scanners, comparison, case and search

TEST_F(TextServices, WhiteSpaceScanners)
{
    const char *text = " \t\n word rest";
    EXPECT_EQ(vqlwsk(ctx, text), text + 4);
    EXPECT_EQ(vqlwfi(ctx, text + 4), text + 8);
    EXPECT_EQ(vqlwfi(ctx, text), text) << "a text that starts with white space";
    // The scan stops at the terminator when there is nothing but white space.
    EXPECT_EQ(*vqlwsk(ctx, "   "), '\0');

    char trailing[] = "ab  \t";
    // The trim writes a NUL into the text and returns its address, so it needs a writable array
    // and not a literal.
    EXPECT_EQ(vqltrw(ctx, trailing), trailing + 2);
    EXPECT_STREQ(trailing, "ab");
    char blanks[] = "   ";
    EXPECT_EQ(vqltrw(ctx, blanks), blanks);
    EXPECT_STREQ(blanks, "");

    // White space and both comment forms are skipped repeatedly until other text begins. A line
    // comment may end at the NUL instead of a newline. An unclosed block comment is not skipped:
    // the result points at its opening, with the blanks before it gone.
    const struct { const char *text; const char *rest; } comments[] = {
        {"  \n select", "select"},
        {"-- note\n  /* block */ x", "x"},
        {"/* a */ /* b */\n-- c", ""},
        {" /* open", "/* open"},
        {"a -- not skipped", "a -- not skipped"},
    };
    for (const auto &c : comments)
        EXPECT_STREQ(vqlstrcmt(ctx, c.text), c.rest) << c.text;
}

TEST_F(TextServices, Utf8ScannersNeverTakeAPartOfACharacter)
{
    use(znls::kUtf8Id);
    // "é" is C3 A9; "ł" is C5 82; nothing inside them is white space or '|'.
    char text[] = "\xC3\xA9t\xC3\xA9 \xC5\x82\t ";
    EXPECT_EQ(vqlwfi(ctx, text), text + 5);
    EXPECT_EQ(vqlwsk(ctx, text + 5), text + 6);
    // Both trailing blanks, the tab at 8 and the space at 9, go, and the two-byte letter before
    // them stays whole.
    EXPECT_EQ(vqltrw(ctx, text), text + 8);
    EXPECT_STREQ(text, "\xC3\xA9t\xC3\xA9 \xC5\x82");

    const char *copyright = "a\xC2\xA9";
    EXPECT_EQ(vqlst1chr(ctx, copyright, -1, '\xA9'), nullptr) << "a continuation byte is not a character";
    use(znls::kLatin1Id);
    EXPECT_EQ(vqlst1chr(ctx, copyright, -1, '\xA9'), copyright + 2) << "in Latin-1 it is one";
}

TEST_F(TextServices, SearchWithinALength)
{
    for (znls::CharsetId id : {znls::kAscii7Id, znls::kUtf8Id}) {
        use(id);
        const char *text = "abcabc";
        EXPECT_EQ(vqlst1chr(ctx, text, 3, 'c'), text + 2);
        // The length bounds the search: the first 'c' is at offset 2, inside three bytes but
        // outside two.
        EXPECT_EQ(vqlst1chr(ctx, text, 2, 'c'), nullptr);
        EXPECT_EQ(vqlst1chr(ctx, static_cast<const char *>(nullptr), -1, 'c'), nullptr);
        // A length of -1 means up to the NUL, for the text and for the pattern alike.
        EXPECT_EQ(vqlstrstr(ctx, text, -1, "cab", -1), text + 2);
        EXPECT_EQ(vqlstrstr(ctx, text, -1, "CAB", -1), nullptr) << "the search is exact";
    }
}

TEST_F(TextServices, CaselessEqualityAndLowerCase)
{
    for (znls::CharsetId id : {znls::kAscii7Id, znls::kLatin1Id, znls::kUtf8Id}) {
        use(id);
        EXPECT_EQ(vqlstc(ctx, "Abc", "aBC"), 1);
        EXPECT_EQ(vqlstc(ctx, "abc", "abcd"), 0);
        EXPECT_EQ(vqlstc(ctx, "abcd", "abc"), 0);
        // The answer is 1 as soon as the text holds a lower-case letter. An underscore does not
        // count as one.
        EXPECT_EQ(vqlstrlwr(ctx, "EMP_TYPE"), 0);
        EXPECT_EQ(vqlstrlwr(ctx, "Emp_Type"), 1);
    }
    EXPECT_EQ(vqlstrlwr(nullptr, "abc"), 0);
    use(znls::kUtf8Id);
    EXPECT_EQ(vqlstc(ctx, "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"), 1);     // ÉTÉ / été
    EXPECT_EQ(vqlstrlwr(ctx, "\xC3\x89T\xC3\xA9"), 1);
    use(znls::kLatin1Id);
    EXPECT_EQ(vqlstc(ctx, "\xC9T\xC9", "\xE9t\xE9"), 1);
}

/* In UTF-8 the ASCII front of a pair is compared before the general
** comparison sees it; the answer is the general comparison's for every
** pair: ASCII only, a difference or an end inside the ASCII front, a
** non-ASCII character after an equal front, and an ASCII letter against a
** non-ASCII character that folds near it (the Kelvin sign). */
TEST_F(TextServices, CaselessEqualityInUtf8IsTheGeneralComparisons)
{
    use(znls::kUtf8Id);
    const struct {
        const char *a, *b;
        // 1 or 0 where the answer is fixed. With -1 it is left open, and only agreement with the
        // general comparison is checked.
        int equal;
    } pairs[] = {
        {"", "", 1},
        {"", "a", 0},
        {"Name_Col", "NAME_COL", 1},
        {"name_col", "name_cox", 0},
        {"name", "name_col", 0},
        {"line/col", "LINE/COL", 1},
        {"col\xC3\x89t\xC3\xA9", "COL\xC3\xA9T\xC3\x89", 1},
        {"col\xC3\x89", "col\xC3\x8A", 0},
        {"col\xC3\x89", "col", 0},
        {"col", "col\xC3\x89", 0},
        {"\xE2\x84\xAA", "k", -1},
        {"x\xE2\x84\xAAy", "XKY", -1},
    };
    const znls::Language &lang = vqlstrlang(ctx);
    for (const auto &p : pairs) {
        // nlsStrCompare returns 0 for equal texts, so its result is turned round to match vqlstc,
        // which returns 1.
        const int general =
            znls::nlsStrCompare(lang, p.a, znls::kToNul, p.b, znls::kToNul, znls::kCmpCaseless) == 0 ? 1 : 0;
        if (p.equal >= 0) {
            EXPECT_EQ(general, p.equal) << p.a << " / " << p.b;
        }
        EXPECT_EQ(vqlstc(ctx, p.a, p.b), general) << p.a << " / " << p.b;
        // The reversed order must agree too, so that a non-ASCII character or an early end is met
        // on either side.
        EXPECT_EQ(vqlstc(ctx, p.b, p.a), general) << p.b << " / " << p.a;
    }
}

TEST_F(TextServices, CaseConversionInPlace)
{
    char latin[] = "\xE9t\xE9 Abc";
    use(znls::kLatin1Id);
    EXPECT_EQ(vqlcca(ctx, latin, 7, CASE_UPPER), 1);
    EXPECT_STREQ(latin, "\xC9T\xC9 ABC");
    // Only the first three bytes are lowered, so the upper-case "ABC" after them shows where the
    // conversion stopped.
    EXPECT_EQ(vqlcca(ctx, latin, 3, CASE_LOWER), 1);
    EXPECT_STREQ(latin, "\xE9t\xE9 ABC") << "only the n bytes";
    // A conversion other than the two named ones is refused with 0, and the check of all() below
    // shows that no message is written for it.
    EXPECT_EQ(vqlcca(ctx, latin, 7, 3), 0);

    use(znls::kUtf8Id);
    char utf8[] = "\xC3\xA9t\xC3\xA9 ok";
    EXPECT_EQ(vqlcca(ctx, utf8, 8, CASE_UPPER), 1);
    EXPECT_STREQ(utf8, "\xC3\x89T\xC3\x89 OK");
    EXPECT_TRUE(all().empty());

    // Makes the very next allocation fail. The UTF-8 conversion needs one, so it must report 357
    // and return 0 before it changes the caller's text.
    testsupport::heap().failAt = testsupport::heap().allocations + 1;
    EXPECT_EQ(vqlcca(ctx, utf8, 8, CASE_LOWER), 0);
    EXPECT_NE(all().find("QU2-0357: "), std::string::npos);
    EXPECT_STREQ(utf8, "\xC3\x89T\xC3\x89 OK") << "the text is left as it was";
}

} // namespace
