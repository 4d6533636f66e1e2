// The lexical scanner: token readers, field splitting, the caseless prefix
// test, name components (with the destination bound), FORMAT operands and
// the WITH FUNCTION detector over multi-line statements.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support_counting_os.h"
#include "driver/vqlini.h"
#include "foundation/vqllex.h"
#include "foundation/vqlnls.h"

namespace {

// Fixture that gives each test its own context, set to Latin-1. Tokens and fields handed out by
// the scanners are blocks of that context: a test must release them with vqlfre, or the check in
// TearDown finds them still live after the context is closed.
class Lexer : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::reset();
        ctx = vqlini(testsupport::makeOs());
        ASSERT_NE(ctx, nullptr);
        ctx->libraryInstance = 1;
        useCharset(znls::kLatin1Id);
    }
    void TearDown() override
    {
        vqlcex(ctx, 1);
        EXPECT_TRUE(testsupport::heap().live.empty());
    }
    // Rebuilds the language object the context already points to. The pointer itself does not
    // change, so nothing has to be put back before closing.
    void useCharset(znls::CharsetId id) { ASSERT_EQ(znls::nlsLangDefault(*ctx->nlsLanguage, id), znls::Status::ok); }

    using Reader = void (*)(ClientContext *, const char *, char **, uint32_t *, int);
    // The token as a string, "<none>" for no token; the copy is freed.
    std::string read(Reader reader, const char *text, int fold = 0)
    {
        // Both outputs start with values that cannot pass for an answer. A reader that finds no
        // token must therefore set the pointer to null and the length to 0 itself.
        char *token = reinterpret_cast<char *>(1);
        uint32_t length = 99;
        reader(ctx, text, &token, &length, fold);
        if (token == nullptr) {
            EXPECT_EQ(length, 0u);
            return "<none>";
        }
        // The length leaves out the NUL that ends the token.
        EXPECT_EQ(length, std::strlen(token));
        // Copied before the token is freed, since the string is returned to the caller.
        std::string s(token, length);
        vqlfre(ctx, token);
        return s;
    }

    ClientContext *ctx = nullptr;
};

TEST_F(Lexer, TokenReadersStopAtTheirOwnDelimiters)
{
    // The same character can end one token and belong to another. "=" stops vqltkn but not vqltkn2
    // or vqltkn3, and a single quote stops vqltkn2 but not vqltkn. vqltkn3 also keeps a
    // double-quoted stretch whole, with its quotes, blanks and parentheses; a doubled quote does
    // not end that stretch, and an unclosed one runs to the end. A delimiter at the very start
    // gives no token.
    const struct { Reader reader; const char *text; int fold; const char *expected; } cases[] = {
        {vqltkn, "  name=value", 0, "name"},
        {vqltkn, "=value", 0, "<none>"},
        {vqltkn, "(a)", 0, "<none>"},
        {vqltkn, "MyName", 1, "myname"},
        {vqltkn, "MyName", 0, "MyName"},
        {vqltkn, "a,b", 0, "a"},
        {vqltkn, "it's", 0, "it's"},
        {vqltkn, "", 0, "<none>"},
        {vqltkn, " \t\n ", 0, "<none>"},
        {vqltkn2, "abc'def", 0, "abc"},
        {vqltkn2, "a=b c", 0, "a=b"},
        {vqltkn2, "'x'", 0, "<none>"},
        {vqltkn3, "\"my (x\".t rest", 0, "\"my (x\".t"},
        {vqltkn3, "\"a\"\"b c\" d", 0, "\"a\"\"b c\""},
        {vqltkn3, "s.t(1)", 1, "s.t"},
        {vqltkn3, "\"open to the end", 0, "\"open to the end"},
        {vqltkn3, "x=y", 0, "x=y"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read(c.reader, c.text, c.fold), c.expected) << c.text;
}

TEST_F(Lexer, TokenReadersWalkWholeUtf8Characters)
{
    useCharset(znls::kUtf8Id);
    EXPECT_EQ(read(vqltkn, "  \xC3\x84RGER=1", 1), "\xC3\xA4rger");
    // A CJK character's bytes are never taken for a delimiter.
    EXPECT_EQ(read(vqltkn2, "\xE6\x97\xA5\xE6\x9C\xAC'x", 0), "\xE6\x97\xA5\xE6\x9C\xAC");
    // Folding reaches inside the double quotes too: the capital É becomes é while the blank and
    // the quotes stay.
    EXPECT_EQ(read(vqltkn3, "\"\xC3\x89t\xC3\xA9 x\" y", 1), "\"\xC3\xA9t\xC3\xA9 x\"");
}

TEST_F(Lexer, FieldsSplitAtTheSeparator)
{
    // The last number is where reading goes on, counted from the start of the text. "12.2.0" gives
    // "12" and 3, just past the dot, and "abc" gives 3, its end. An empty field returns null and
    // does not step over the separator, so ".5" stays at 0; a loop over fields has to handle that
    // case or it would not advance. Blanks belong to the field.
    const struct { const char *text; const char *field; uint32_t rest; } cases[] = {
        {"12.2.0", "12", 3}, {".5", nullptr, 0}, {"", nullptr, 0}, {"abc", "abc", 3}, {"a.", "a", 2},
        {"a b.c", "a b", 4},
    };
    for (const auto &c : cases) {
        char *field = reinterpret_cast<char *>(1);
        uint32_t length = 99;
        const char *rest = vqltknchr(ctx, c.text, &field, &length, '.');
        EXPECT_EQ(rest - c.text, c.rest) << c.text;
        if (c.field == nullptr) {
            EXPECT_EQ(field, nullptr) << c.text;
            EXPECT_EQ(length, 0u);
        } else {
            ASSERT_NE(field, nullptr) << c.text;
            EXPECT_STREQ(field, c.field);
            EXPECT_EQ(length, std::strlen(c.field));
            // The field is a copy that belongs to the caller.
            vqlfre(ctx, field);
        }
    }
}

TEST_F(Lexer, FieldsOfUtf8Text)
{
    useCharset(znls::kUtf8Id);
    const char text[] = "\xC3\xA9t\xC3\xA9.x";
    char *field = nullptr;
    uint32_t length = 0;
    const char *rest = vqltknchr(ctx, text, &field, &length, '.');
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(field, "\xC3\xA9t\xC3\xA9");
    // Length in bytes, not characters: 2 + 1 + 2.
    EXPECT_EQ(length, 5u);
    EXPECT_STREQ(rest, "x");
    vqlfre(ctx, field);
}

// Returns 0 when the first bytes agree and 1 when they differ, like memcmp and unlike a yes/no
// test. The last argument limits the comparison: with 3, "wiTh" is judged by "wiT" alone. A text
// that ends before that length counts as different.
TEST_F(Lexer, CaselessPrefixTestIsInverted)
{
    EXPECT_EQ(vqltknmemcmp(ctx, "WITH", "with", 4), 0);
    EXPECT_EQ(vqltknmemcmp(ctx, "wit", "with", 4), 1);
    EXPECT_EQ(vqltknmemcmp(ctx, "withx", "with", 4), 0);
    EXPECT_EQ(vqltknmemcmp(ctx, "wiTh", "with", 3), 0);
    EXPECT_EQ(vqltknmemcmp(ctx, "wxth", "with", 4), 1);
    EXPECT_EQ(vqltknmemcmp(ctx, "\xC9T\xC9", "\xE9t\xE9", 3), 0);  // Latin-1 case map
    useCharset(znls::kUtf8Id);
    EXPECT_EQ(vqltknmemcmp(ctx, "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", 3), 0);
    EXPECT_EQ(vqltknmemcmp(ctx, "\xFF" "a", "\xFE" "a", 2), 1);   // two different invalid bytes
    EXPECT_EQ(vqltknmemcmp(ctx, "\xFF" "a", "\xEF\xBF\xBD" "a", 2), 1);  // invalid byte is not U+FFFD
}

// Holds the component as its own string, because the buffer it was read into is gone when the
// helper returns.
struct NameResult {
    int result;
    std::string component;
    int quoted;
    int quoteSeen;
};

class NameComponents : public Lexer {
protected:
    // Runs vqlnsym on a buffer of the given size and checks its bounds on each call, so all name
    // tests share that check. The size must be at least 1: with 0, size - 1 would wrap and there
    // would be no NUL to stop strlen.
    NameResult component(const char *text, uint32_t offset, uint32_t size = 64)
    {
        // Eight bytes more than vqlnsym is told about. They must still hold "~" afterwards,
        // otherwise it wrote too far.
        std::vector<char> buffer(size + 8, '~');
        // Goes in as the buffer size and comes back as the component's length, which is compared
        // only when the call succeeded.
        uint32_t inOut = size;
        int quoted = 7, quoteSeen = 7;
        int r = vqlnsym(ctx, buffer.data(), &inOut, text, offset, &quoted, &quoteSeen);
        for (size_t i = size; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], '~') << "written past a buffer of " << size << " for " << text;
        EXPECT_LE(std::strlen(buffer.data()), size - 1);
        if (r != -1) {
            EXPECT_EQ(inOut, std::strlen(buffer.data()));
        }
        return {r, buffer.data(), quoted, quoteSeen};
    }
};

TEST_F(NameComponents, DottedNamesSplitIntoComponents)
{
    // The result is the distance from the offset to just past the dot, 0 for the last component
    // and -1 for a refusal. "sales.orders" gives 5 + 1 = 6, and offset 6 then reads "orders". The
    // offset counts from the first character that is not blank, so 6 also fits "  sales.orders".
    // In "a..b" offset 2 stands on the second dot, and the result is 1.
    const struct { const char *text; uint32_t offset; int result; const char *component; int quoted, quoteSeen; }
        cases[] = {
            {"sales.orders", 0, 6, "sales", 0, 0},
            {"sales.orders", 6, 0, "orders", 0, 0},
            {"  sales.orders", 6, 0, "orders", 0, 0},
            {"\"My Schema\".t", 0, 12, "My Schema", 1, 0},
            {"\"My Schema\".t", 12, 0, "t", 0, 0},
            {"\"a.b\"", 0, 0, "a.b", 1, 0},
            {"o'brien.t", 0, 8, "o'brien", 0, 1},
            {"ab\"c", 0, -1, "ab", 0, 0},        // a double quote inside a bare component
            {"\"abc", 0, -1, "abc", 1, 0},       // not closed
            {"\"ab\"c", 0, -1, "ab", 1, 0},      // something other than "." after the quote
            {"a b", 0, 0, "a b", 0, 0},
            {"abc", 3, -1, "", 0, 0},            // nothing left at the offset
            {"abc", 40, -1, "", 0, 0},           // offset beyond the end
            {"a..b", 2, 1, "", 0, 0},            // an empty component is the caller's to refuse
        };
    for (const auto &c : cases) {
        NameResult r = component(c.text, c.offset);
        EXPECT_EQ(r.result, c.result) << c.text << " @" << c.offset;
        // After -1 the component and the flags are not compared, so what the table lists for those
        // cases is not checked.
        if (c.result != -1) {
            EXPECT_EQ(r.component, c.component) << c.text;
            EXPECT_EQ(r.quoted, c.quoted) << c.text;
            EXPECT_EQ(r.quoteSeen, c.quoteSeen) << c.text;
        }
    }
}

TEST_F(NameComponents, NeverWritesPastTheDestination)
{
    // The size passed is the buffer's, NUL included: a component of size - 1
    // bytes fits, one byte more is refused, and no byte beyond is touched.
    EXPECT_EQ(component("abcdefg", 0, 8).result, 0);
    EXPECT_EQ(component("abcdefg", 0, 8).component, "abcdefg");
    EXPECT_EQ(component("abcdefgh", 0, 8).result, -1);
    EXPECT_EQ(component("abcdefgh.x", 0, 8).result, -1);
    EXPECT_EQ(component("abcdefg.x", 0, 8).result, 8);
    // The quotes are not stored and take no room: 7 letters and the NUL fill the 8 bytes, while
    // the result counts 2 quotes, 7 letters and the dot, which makes 10.
    EXPECT_EQ(component("\"abcdefg\".x", 0, 8).result, 10);
    EXPECT_EQ(component("\"abcdefgh\"", 0, 8).result, -1);
    EXPECT_EQ(component("a", 0, 1).result, -1);
    EXPECT_EQ(component("", 0, 1).result, -1);

    // A size of 0 leaves even the first byte alone.
    char guard[2] = {'~', '~'};
    // Called directly because the helper cannot take a size of 0.
    uint32_t size = 0;
    int quoted = 0, quoteSeen = 0;
    EXPECT_EQ(vqlnsym(ctx, guard, &size, "abc", 0, &quoted, &quoteSeen), -1);
    EXPECT_EQ(guard[0], '~');
    size = 8;
    // A null destination is refused even though the size says there is room.
    EXPECT_EQ(vqlnsym(ctx, nullptr, &size, "abc", 0, &quoted, &quoteSeen), -1);
}

TEST_F(NameComponents, MultibyteCharacterIsNotCutAtTheBound)
{
    useCharset(znls::kUtf8Id);
    // "ab" and a two-byte character need 4 bytes and the NUL.
    EXPECT_EQ(component("ab\xC3\xA9", 0, 5).result, 0);
    // Size 4 leaves 3 bytes for text, and "ab" with é needs 4. The call fails, but what it leaves
    // in the buffer ends after "ab" and holds no half character.
    NameResult r = component("ab\xC3\xA9", 0, 4);
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.component, "ab");
}

TEST_F(Lexer, FormatOperands)
{
    // The width after A runs from 1 to 60000, so both A0 and A60001 are refused, and nothing may
    // stand between or after the digits. Among the number masks a second decimal point and an MI
    // in the middle are refused.
    const struct { const char *operand; int valid; } cases[] = {
        {"A1", 1},      {"a60000", 1},  {"A80", 1},     {"999.99", 1}, {"FM990.00", 1}, {"$9,999", 1},
        {"9EEEE", 1},   {"A0", 0},      {"A60001", 0},  {"A", 0},      {"a-1", 0},      {"A1x", 0},
        {"A 5", 0},     {"9.9.9", 0},   {"", 0},        {"QQ", 0},     {"99MI9", 0},    {"A99999999999", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vqlvfm(ctx, c.operand), c.valid) << c.operand;
    EXPECT_EQ(vqlvfm(ctx, nullptr), 0);
}

// One statement with the result expected for each of its lines, and the scan state expected after
// the last one.
struct ScanCase {
    const char *name;
    std::vector<const char *> lines;
    std::vector<int> results;
    uint16_t finalState;
};

TEST_F(Lexer, WithFunctionDetectorOverMultiLineStatements)
{
    // A declaration is reported only once the name after FUNCTION or PROCEDURE is seen: "WITH",
    // "FUNCTION", "f RETURN" gives 0, 0, 1. Until then "function" may be the name of a query, as
    // the cases with "as" and "(" show. An open literal carries over too: the quote before abc
    // closes on the second line, so the "with function f" there is text and the third line holds
    // the real match.
    const ScanCase cases[] = {
        {"declaration over three lines", {"WITH", "FUNCTION", "f RETURN NUMBER IS"}, {0, 0, 1}, 0x28},
        {"procedure", {"WITH PROCEDURE p IS"}, {1}, 0x28},
        {"indented lines", {"  with", "\tfunction   f"}, {0, 1}, 0x28},
        {"query named function", {"with function as (select 'with function x' from dual)"}, {0}, 0},
        {"query named function with columns", {"WITH function(a) AS (SELECT 1 FROM dual)"}, {0}, 0},
        {"ordinary WITH query", {"with q as (", "select 1 from dual)", "select * from q;"}, {0, 0, 0}, 0},
        {"comment ends the line", {"select 'it''s' from t -- with function f"}, {0}, 0},
        {"comment keeps the state", {"with -- a comment", "function f return number is"}, {0, 1}, 0x28},
        {"literal across lines", {"select 'abc", "with function f' from dual", "with function g return"},
         {0, 0, 1}, 0x28},
        {"keywords inside a literal", {"select 'with function f' x from dual"}, {0}, 0},
        {"function name repeated", {"with function function x"}, {1}, 0x28},
        {"a later WITH starts over", {"with x as (select 1 from dual)", "with function f return number"}, {0, 1},
         0x28},
    };
    for (const auto &c : cases) {
        // The state lives in the context so that it can pass from line to line. It must be cleared
        // between statements, or the next one would start from where the last one stopped.
        ctx->lex.withScanState = 0;
        ctx->lex.withFunctionFound = 0;
        // The lines must be fed in order, as each result depends on the state left by the lines
        // before it.
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(vqlscankvl(ctx, c.lines[i]), c.results[i]) << c.name << ", line " << i + 1;
        EXPECT_EQ(ctx->lex.withScanState, c.finalState) << c.name;
        EXPECT_EQ(ctx->lex.withFunctionFound, c.results.back() == 1 ? 1u : 0u) << c.name;
    }
}

TEST_F(Lexer, WithFunctionDetectorInUtf8)
{
    useCharset(znls::kUtf8Id);
    EXPECT_EQ(vqlscankvl(ctx, "WITH FUNCTION \xC6\x92 RETURN NUMBER IS"), 1);
    // The scan above ended on a match, so its state has to be cleared before a new statement.
    ctx->lex.withScanState = 0;
    // The character after the opening quote is a typographic apostrophe of three bytes. If one of
    // them were taken for a closing quote, "with function f" would stand outside the literal and
    // be reported.
    EXPECT_EQ(vqlscankvl(ctx, "select '\xE2\x80\x99with function f' from dual"), 0);
    EXPECT_EQ(ctx->lex.withScanState, 0);
}

TEST_F(Lexer, WithFunctionDetectorNeedsNoMemory)
{
    // Every line of every statement is scanned: the words are compared where
    // they stand, so the scan neither allocates nor depends on memory (with
    // every allocation failing it still finds the declaration).
    const long before = testsupport::heap().allocations;
    testsupport::heap().failAll = true;
    EXPECT_EQ(vqlscankvl(ctx, "WITH FUNCTION f RETURN"), 1);
    // Switched off again before TearDown closes the context.
    testsupport::heap().failAll = false;
    EXPECT_EQ(ctx->lex.withFunctionFound, 1u);
    EXPECT_EQ(testsupport::heap().allocations, before);
}

} // namespace
