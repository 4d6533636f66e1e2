// The keyword matcher and its neighbours: abbreviations and minimums, the
// run-on rule and its "/*" exception, multi-word rows however spaced, the
// first-match rule, the 48-byte cut, consumed counts in bytes of the text as
// typed, every row stride, the caseless prefix test and the number readers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support_counting_os.h"
#include "driver/vqlcmdtab.h"
#include "driver/vqlini.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlstr.h"

namespace {

// Fixture that gives each test a fresh context reading through a Language owned by the fixture
// itself. A test can change character set by calling use() again. TearDown then checks two things
// for the whole suite: nothing was written and nothing stayed allocated.
class Keywords : public ::testing::Test {
protected:
    // The recorded writes are cleared last, so that whatever creating the context may have written
    // is not held against the matcher in TearDown. A failed ASSERT leaves SetUp early, with ctx
    // still null.
    void SetUp() override
    {
        testsupport::reset();
        os = testsupport::makeOs();
        ctx = vqlini(os);
        ASSERT_NE(ctx, nullptr);
        ctx->libraryInstance = 1;
        // Kept so that TearDown can put the context's own language back; use() overwrites the
        // pointer.
        instanceLanguage = ctx->nlsLanguage;
        use(znls::kAscii7Id);
        testsupport::heap().writes.clear();
    }
    // gtest runs this after a fatal failure in SetUp too, hence the null check before ctx is
    // touched.
    void TearDown() override
    {
        if (ctx == nullptr)
            return;
        EXPECT_TRUE(testsupport::heap().writes.empty()) << "the matcher and the scanners print nothing";
        // Restored before the context is closed, so that vqlcex works on the language the context
        // came with and not on a member of this fixture.
        ctx->nlsLanguage = instanceLanguage;
        vqlcex(ctx, 1);
        // Checked after vqlcex, because the context's own blocks are live until then. A block
        // still listed here was leaked by the test or by the closing.
        EXPECT_TRUE(testsupport::heap().live.empty());
    }
    // Rebuilds the one Language object in place and points the context at it, so a test may call
    // it repeatedly, once for each character set. A failed ASSERT returns from this function
    // alone; the calling test carries on.
    void use(znls::CharsetId id)
    {
        ASSERT_EQ(znls::nlsLangDefault(language, id), znls::Status::ok);
        ctx->nlsLanguage = &language;
    }

    OsContext *os = nullptr;
    ClientContext *ctx = nullptr;
    znls::Language *instanceLanguage = nullptr;
    znls::Language language{};
};

// Rows of the four sizes in use; each begins like a KeywordEntry.
struct Row16 {
    const char *keyword;
    uint32_t minimum;
};
// The 4 bytes after minimum are padding here, since code needs 8-byte alignment: 8 + 4 + 4 + 8 =
// 24.
struct Row24 {
    const char *keyword;
    uint32_t minimum;
    uint64_t code;
};
struct Row32 {
    const char *keyword;
    uint32_t minimum;
    void *handler;
    uint64_t flags;
};
// Here kind fills the gap that is padding in the other rows: 8 + 4 + 4 + 8 + 16 = 40.
struct Row40 {
    const char *keyword;
    uint32_t minimum;
    uint32_t kind;
    void *value;
    uint64_t limits[2];
};
// These sums assume 8-byte pointers. The stride test depends on them, and it also passes the 40 as
// a literal.
static_assert(sizeof(Row16) == 16 && sizeof(Row24) == 24 && sizeof(Row32) == 32 && sizeof(Row40) == 40);

// One table, in the order the owning tables keep: longer multi-word rows
// before their prefixes, and a row whose abbreviation must win first.
constexpr Row16 kRows[] = {
    {"create or replace package body", 0},   // 1
    {"create or replace package", 0},        // 2
    {"autocommit", 4},                        // 3
    {"autoprint", 5},                         // 4
    {"autotrace", 5},                         // 5
    {"time", 2},                              // 6
    {"timing", 4},                            // 7
    {"describe", 4},                          // 8
    {"/*", 0},                                // 9
    {"remark", 3},                            // 10
    {"success", 9},                           // 11
    {"failure", 0},                           // 12
    {"echo", 0},                              // 13
    {"echo", 0},                              // 14: never reached
    {"", 1},                                  // 15: an empty keyword never matches
    {nullptr, 0},
};

// One text and its expected answer. The row is counted from 1; 0 means that no row matched and -1
// that the text held nothing but white space. The consumed count includes leading blanks and is
// compared for nonzero rows only.
struct MatchCase {
    const char *text;
    int row;
    uint32_t consumed;
};

// "auto" takes row 3 because autoprint needs 5 letters, and "autop" then reaches row 4. "success"
// has a minimum above its own 7 letters, which asks for the whole word. In "  create  or replace
// package  bodyx" row 1 fails since "body" runs on into x, so row 2 matches, and 2+6+2+2+1+7+2+7
// gives 29.
const MatchCase kMatches[] = {
    {"", -1, 0},
    {"   ", -1, 3},
    {" \t\n", -1, 3},
    {"  tim", 6, 5},
    {"auto", 3, 4},
    {"AUTO on", 3, 4},
    {"autop", 4, 5},
    {"aut", 0, 3},
    {"aut on", 0, 0},
    {"tim", 6, 3},
    {"timi", 7, 4},
    {"TIMING ON", 7, 6},
    {"tix", 0, 0},
    {"desc1", 8, 4},
    {"descx", 0, 0},
    {"describe_x", 8, 8},
    {"describe;", 8, 8},
    {"desc emp", 8, 4},
    {"/*hello", 9, 2},
    {"/* x */", 9, 2},
    {"remx", 0, 0},
    {"rem x", 10, 3},
    {"success", 11, 7},
    {"SUCCESS;", 11, 7},
    {"succ", 0, 0},
    {"fail", 0, 0},
    {"failure2", 12, 7},
    {"echo", 13, 4},
    {"x", 0, 0},
    {"CREATE   OR  REPLACE   PACKAGE BODY x", 1, 35},
    {"create or replace package x", 2, 25},
    {"create\tor\n replace package body", 1, 31},
    {"  create  or replace  package  bodyx", 2, 29},
};

TEST_F(Keywords, AbbreviationTableInEverySet)
{
    // The texts are plain ASCII, so the same answers must come out in all three sets.
    for (znls::CharsetId id : {znls::kAscii7Id, znls::kLatin1Id, znls::kUtf8Id}) {
        use(id);
        for (const MatchCase &c : kMatches) {
            uint32_t consumed = 12345;
            int row = vqlkwd(ctx, c.text, kRows, &consumed);
            EXPECT_EQ(row, c.row) << "charset " << id << ": '" << c.text << "'";
            // A count is compared for a match or a blank text. The numbers beside row 0 in the
            // table, such as the 3 for "aut", are not looked at.
            if (c.row != 0) {
                EXPECT_EQ(consumed, c.consumed) << "charset " << id << ": '" << c.text << "'";
            }
        }
    }
}

TEST_F(Keywords, ConsumedCountLandsJustAfterTheMatchAsTyped)
{
    // A caller skips the consumed count and reads on from there: the rest
    // must be what follows the match in the text as typed, whatever white
    // space separated the words.
    const struct { const char *text; const char *rest; } cases[] = {
        {"  CREATE   OR  REPLACE   PACKAGE BODY pkg is", " pkg is"},
        {"create\t\tor replace package\n\nbody pkg", " pkg"},
        {"  desc  emp", "  emp"},
        {"  autop on", " on"},
    };
    for (znls::CharsetId id : {znls::kAscii7Id, znls::kUtf8Id}) {
        use(id);
        for (const auto &c : cases) {
            uint32_t consumed = 0;
            // Fatal on failure, because adding the count to the text makes sense only after a
            // match. For "  desc  emp" the count is 2 + 4 = 6, which leaves both blanks before
            // "emp" unread.
            ASSERT_GT(vqlkwd(ctx, c.text, kRows, &consumed), 0) << c.text;
            EXPECT_STREQ(c.text + consumed, c.rest) << "charset " << id;
        }
    }
}

// Puts the same three keywords into rows of 16, 24, 32 and 40 bytes and expects one answer from
// all. "l 3" must find row 2, so the matcher has to step over exactly one row; a wrong step would
// take another field for the keyword pointer.
TEST_F(Keywords, EveryRowStride)
{
    static constexpr Row24 rows24[] = {{"clear", 2, 6}, {"list", 1, 7}, {"run", 0, 8}, {nullptr, 0, 0}};
    static constexpr Row32 rows32[] = {{"clear", 2, nullptr, 0}, {"list", 1, nullptr, 0}, {"run", 0, nullptr, 0},
                                       {nullptr, 0, nullptr, 0}};
    static constexpr Row40 rows40[] = {{"clear", 2, 0, nullptr, {}}, {"list", 1, 0, nullptr, {}},
                                       {"run", 0, 0, nullptr, {}}, {nullptr, 0, 0, nullptr, {}}};
    static constexpr Row16 rows16[] = {{"clear", 2}, {"list", 1}, {"run", 0}, {nullptr, 0}};
    // "c" is below the minimum of 2 for clear, and "ru" fails because a minimum of 0 asks for the
    // whole keyword.
    const struct { const char *text; int row; } cases[] = {{"cl", 1}, {"l 3", 2}, {"run", 3}, {"ru", 0}, {"c", 0}};
    for (const auto &c : cases) {
        // The counts are compared with each other after each case, also for "ru" and "c", so a
        // call has to store one even when no row matches.
        uint32_t n16, n24, n32, n40, raw;
        int r16 = vqlkwd(ctx, c.text, rows16, &n16);
        EXPECT_EQ(r16, c.row) << c.text;
        EXPECT_EQ(vqlkwd(ctx, c.text, rows24, &n24), r16) << c.text;
        EXPECT_EQ(vqlkwd(ctx, c.text, rows32, &n32), r16) << c.text;
        EXPECT_EQ(vqlkwd(ctx, c.text, rows40, &n40), r16) << c.text;
        // The calls above pass no row size. This form takes an untyped pointer, so the caller must
        // give the size itself, and it must be that of the row type.
        EXPECT_EQ(vqlkwd(ctx, c.text, static_cast<const void *>(rows40), 40, &raw), r16) << c.text;
        EXPECT_EQ(n24, n16);
        EXPECT_EQ(n32, n16);
        EXPECT_EQ(n40, n16);
        EXPECT_EQ(raw, n16);
    }
    // A table holding just its end row. "  x" gives 0 with the two leading blanks counted, while
    // blank text still gives -1: that answer depends on the text and not on the rows.
    static constexpr Row16 empty[] = {{nullptr, 0}};
    uint32_t consumed = 0;
    EXPECT_EQ(vqlkwd(ctx, "  x", empty, &consumed), 0);
    EXPECT_EQ(consumed, 2u);
    EXPECT_EQ(vqlkwd(ctx, "   ", empty, &consumed), -1);
}

TEST_F(Keywords, Utf8KeywordsAndRunOnIntoANonAsciiLetter)
{
    // In UTF-8 minimums and counts are in bytes. The whole keyword is 1+1+2+2+1 = 7 bytes, so "gr"
    // with 2 falls short of the minimum of 4, while "GRÖ" just reaches it.
    use(znls::kUtf8Id);
    // "größe": g r ö(2 bytes) ß(2 bytes) e; a minimum of 4 bytes is "grö".
    static constexpr Row16 rows[] = {{"gr\xC3\xB6\xC3\x9F" "e", 4}, {"describe", 4}, {nullptr, 0}};
    const MatchCase cases[] = {
        {"GR\xC3\x96", 1, 4},                    // GRÖ folds to grö
        {"gr\xC3\xB6" "2", 1, 4},
        {"GR\xC3\x96x", 0, 0},
        {"gr\xC3\xB6\xC3\x9F" "e;", 1, 7},
        {"gr", 0, 0},
        {"desc\xC3\xA9", 0, 0},                  // é is a letter: no run-on
        {"desc\xE2\x82\xAC", 2, 4},              // € is not
        {"  DESC  x", 2, 6},
    };
    for (const MatchCase &c : cases) {
        uint32_t consumed = 0;
        EXPECT_EQ(vqlkwd(ctx, c.text, rows, &consumed), c.row) << c.text;
        if (c.row > 0) {
            EXPECT_EQ(consumed, c.consumed) << c.text;
        }
    }
    // In Latin-1 the byte 0xE9 is é, a letter, too.
    use(znls::kLatin1Id);
    uint32_t consumed = 0;
    // The rows are the same as above, but é is now a single byte. It must still count as a letter
    // and so block the abbreviation "desc".
    EXPECT_EQ(vqlkwd(ctx, "desc\xE9", rows, &consumed), 0);
}

// The matcher looks at a short head of the word first and normalises the
// whole word only for a row that head cannot settle.  Every line here must
// get the row and the consumed count that the rules give over the whole
// normalised word, row by row: the command table's own rows (commands, their
// abbreviations, SQL words, Kavel starters, multi-word rows), with the
// character after a match on either side of the head's end.
TEST_F(Keywords, ShortHeadAgreesWithTheWholeWordOverTheCommandTable)
{
    // Pushes the second word far along the text as typed: in "set" + spaces + "role r" the word
    // "role" starts at byte 23, yet at byte 4 once the blanks are reduced to one. The short head
    // and the normalised word therefore cover very different stretches of the text.
    const std::string spaces(20, ' ');
    // Besides ordinary commands the list holds 300 letters, more than the word buffer takes, and
    // 60 blanks before a word. Some lines have a byte such as 0xE9, which is a letter in Latin-1
    // but no complete character in UTF-8. For these the expected row comes from the loop below and
    // is not written down.
    const std::string lines[] = {
        "insert into t values (1, 'name 1', 1.25);", "INSERT", "insert;", "insertx", "select * from t",
        "update t set a = 1", "delete from t", "merge into t", "commit;", "commit", "rollback", "rollbac",
        "roll", "c", "col x", "column", "comp sum of a on b", "conn a/b@c", "create table t (a number)",
        "create or replace function f return number is", "CREATE  OR\tREPLACE  PACKAGE BODY p is",
        "create editionable function f", "create or replace noneditionable type t",
        "create or replace and compile noforce java source", "set sqlterminator !", "set" + spaces + "role r",
        "set constraints all deferred", "set transaction read only", "set", "sho err", "whenever sqlerror exit",
        "whenever" + spaces + "oserror continue", "whenever", "administer key management x", "/", "/*", "/* x */",
        "/x", "?", "@script", "--", "rem x", "REMARK", "remx", "start x", "sta", "st", "startup", "declare",
        "declare x number;", "begin", "begin null; end;", "end;", ".", "ttitle left 'x'", "tti", "exec p",
        "execute p", "exe", "x", "xquery", "history", "hist 3", "help", "archive log list", "truncate table t",
        "trunc", "describe", "describe_t", "desc t", std::string(300, 'a'), std::string(60, ' ') + "select",
        "desc\xC3\xA9", "describe\xC3\xA9", "insert\xC3\xA9", "insert\xE2\x82\xAC",
        "describe\xF0\x9D\x90\x80", "describe\xF0\x9F\x98\x80", "sel\xC3\xA9" "ct", "\xC3\xA9",
        "whenever sqlerro\xC3\xA9", "create or replace function\xC3\xA9", "create or replace functio\xC3\xA9",
        "desc\xE9", "insert\xE9", "whenever oserrorx", "whenever oserror\xC3\xA9", "set constraints\xC3\xA9",
        "set constraints\xE2\x82\xAC", "set constraints\xE9",
    };
    for (znls::CharsetId id : {znls::kAscii7Id, znls::kLatin1Id, znls::kUtf8Id}) {
        use(id);
        for (const std::string &line : lines) {
            const char *text = line.c_str();
            const char *start = text;
            // Leading blanks go first because vqlkwdnorm would keep one of them at the front of
            // the word, and then no row could match it. The pointer is also needed later to tell
            // how much of the count was blanks.
            while (*start == ' ' || *start == '\t')
                ++start;
            // One byte more than the word size, for the NUL.
            char word[KEYWORD_WORD_SIZE + 1];
            uint32_t length = vqlkwdnorm(ctx, start, static_cast<uint32_t>(std::strlen(start)), word, sizeof word);
            int expected = length == 0 ? -1 : 0;
            uint32_t matched = 0;
            // The reference answer: each row is tried in table order against the whole normalised
            // word and the first hit ends the loop. This is the slow way that the matcher's
            // shortcut must agree with. The + 1 turns the index into the matcher's count from 1.
            for (uint32_t row = 0; length > 0 && vqlcmdtab[row].keyword != nullptr; ++row) {
                // The row test takes a bare KeywordEntry, so the first two fields of the wider
                // command row are copied into one.
                const KeywordEntry entry{vqlcmdtab[row].keyword, vqlcmdtab[row].minimum};
                matched = vqlkwdfindc(ctx, &entry, word, length);
                if (matched > 0) {
                    expected = static_cast<int>(row) + 1;
                    break;
                }
            }
            uint32_t consumed = 0;
            int found = vqlkwd(ctx, text, vqlcmdtab.data(), &consumed);
            ASSERT_EQ(found, expected) << "charset " << id << ": '" << line << "'";
            uint32_t bounded = 0;
            // The bounded form, given the full length of the same line, must find the same row and
            // the same count.
            EXPECT_EQ(vqlkwdn(ctx, text, static_cast<uint32_t>(line.size()), vqlcmdtab.data(), sizeof(CommandEntry),
                              &bounded),
                      expected)
                << line;
            EXPECT_EQ(bounded, consumed) << line;
            if (found > 0) {
                // The bytes consumed normalise to the matched head of the word.
                char head[KEYWORD_WORD_SIZE + 1];
                uint32_t skipped = static_cast<uint32_t>(start - text);
                // Guards the unsigned subtraction below, which would wrap if the count did not
                // reach past the leading blanks. For 60 blanks and "select" the skipped part is
                // 60, and normalising starts at the "s".
                ASSERT_GT(consumed, skipped) << line;
                vqlkwdnorm(ctx, start, consumed - skipped, head, sizeof head);
                std::string want(word, matched);
                // vqlkwdnorm leaves no blank at the end of its result, so one at the end of the
                // matched part must go before the two are compared.
                while (!want.empty() && want.back() == ' ')
                    want.pop_back();
                EXPECT_EQ(std::string(head), want) << "charset " << id << ": '" << line << "'";
            }
        }
    }
}

// The bounded form reads no further than its length, the NUL inside it a
// blank, and the bytes after it unread.
TEST_F(Keywords, BoundedTextEndsAtItsLength)
{
    // "set role" stands before "set", as the first match wins. With the length cut to 7 the text
    // is "set rol": row 1 fails and row 2 matches with 3 bytes. "  describe" needs a length of 6,
    // two blanks and the 4 letters of the minimum; at 5 it finds nothing.
    static constexpr Row16 rows[] = {{"set role", 0}, {"set", 3}, {"describe", 4}, {nullptr, 0}};
    const struct { const char *text; uint32_t length; int row; uint32_t consumed; } cases[] = {
        {"set role", 8, 1, 8},
        {"set role", 7, 2, 3},
        {"set role", 3, 2, 3},
        {"  describe", 6, 3, 6},
        {"  describe", 5, 0, 0},
        {"set\0role", 8, 1, 8},
        {"  ", 2, -1, 2},
        {"set", 0, -1, 0},
    };
    for (const auto &c : cases) {
        uint32_t consumed = 99;
        EXPECT_EQ(vqlkwdn(ctx, c.text, c.length, rows, sizeof(Row16), &consumed), c.row) << c.text << " " << c.length;
        if (c.row != 0) {
            EXPECT_EQ(consumed, c.consumed) << c.text << " " << c.length;
        }
    }
}

TEST_F(Keywords, Normalisation)
{
    // The size includes the NUL. "abc d" with size 5 has room for "abc ", and the blank left at
    // the cut is dropped, giving "abc"; size 6 holds it all. White space at the front shrinks to
    // one blank, while at the end it disappears.
    const struct { const char *text; uint32_t length; uint32_t size; const char *word; } cases[] = {
        {"Create  OR\t\nReplace  ", 21, 49, "create or replace"},
        {"  lead", 6, 49, " lead"},
        {"a\0b", 3, 49, "a b"},                  // a NUL inside the length is white space
        {"abcdef", 3, 49, "abc"},
        {"abc d", 5, 5, "abc"},                  // no trailing blank at the cut
        {"abc d", 5, 6, "abc d"},
        {"abc", 0, 49, ""},
        {"abc", 3, 1, ""},
    };
    for (znls::CharsetId id : {znls::kAscii7Id, znls::kUtf8Id}) {
        use(id);
        for (const auto &c : cases) {
            char buffer[49];
            // Filled with a byte other than NUL, so the terminator that the comparison finds must
            // have been written by the call. With size 1 that NUL is all there is room for.
            std::memset(buffer, '#', sizeof buffer);
            uint32_t n = vqlkwdnorm(ctx, c.text, c.length, buffer, c.size);
            EXPECT_STREQ(buffer, c.word) << "'" << c.text << "'";
            EXPECT_EQ(n, std::strlen(c.word));
        }
    }

    // Sixty letters: the lookup sees their first 48, and no keyword is lost.
    std::string sixty(60, 'Q');
    char buffer[49];
    EXPECT_EQ(vqlkwdnorm(ctx, sixty.c_str(), 60, buffer, sizeof buffer), 48u);
    EXPECT_EQ(std::string(buffer), std::string(48, 'q'));
    // Its 45 bytes leave 3 of the 48 for what follows, here a blank and "pk". The run-on rule can
    // thus still see the character after the keyword although the rest of the long name is cut
    // off.
    static constexpr Row16 longest[] = {{"create or replace noneditionable package body", 0}, {nullptr, 0}};
    uint32_t consumed = 0;
    EXPECT_EQ(vqlkwd(ctx, "CREATE OR REPLACE NONEDITIONABLE PACKAGE BODY pkg_with_a_long_name", longest, &consumed), 1);
    EXPECT_EQ(consumed, 45u);

    // UTF-8: a character that would not fit whole is left out.
    use(znls::kUtf8Id);
    char small[4];
    // Size 4 leaves 3 bytes for text. The first É folds to the 2 bytes of é; the second needs 2
    // more and finds 1, so the length stays at 2.
    EXPECT_EQ(vqlkwdnorm(ctx, "\xC3\x89\xC3\x89", 4, small, sizeof small), 2u);
    EXPECT_STREQ(small, "\xC3\xA9");
}

// The row test alone, on words already normalised and in lower case. It returns the matched length
// within that word, not in the text as typed, and 0 for no match.
TEST_F(Keywords, RowTestDirectly)
{
    const KeywordEntry describe{"describe", 4};
    EXPECT_EQ(vqlkwdfindc(ctx, &describe, "desc", 4), 4u);
    EXPECT_EQ(vqlkwdfindc(ctx, &describe, "des", 3), 0u);
    EXPECT_EQ(vqlkwdfindc(ctx, &describe, "describe x", 10), 8u);
    // A minimum of 0 allows no abbreviation, so 6 of the 7 letters are refused.
    const KeywordEntry whole{"success", 0};
    EXPECT_EQ(vqlkwdfindc(ctx, &whole, "succes", 6), 0u);
    // The x directly after the keyword would stop an ordinary one as a run-on.
    const KeywordEntry comment{"/*", 0};
    EXPECT_EQ(vqlkwdfindc(ctx, &comment, "/*x", 3), 2u);
    const KeywordEntry slash{"/", 0};
    EXPECT_EQ(vqlkwdfindc(ctx, &slash, "/x", 2), 0u) << "the exception is for \"/*\" only";
}

// Unlike the keyword matcher this test knows no run-on rule: "shown" begins with "show" and that
// is enough. An empty prefix fits any text, even an empty one, and a text shorter than its prefix
// fails.
TEST_F(Keywords, PrefixTest)
{
    const struct { const char *text, *prefix; int result; } cases[] = {
        {"Show", "SHOW", 1}, {"SHO", "SHOW", 0}, {"STARTUP", "START", 1}, {"STA", "START", 0},
        {"anything", "", 1}, {"", "", 1}, {"", "x", 0}, {"shown", "show", 1}, {"shxw", "show", 0},
    };
    for (znls::CharsetId id : {znls::kAscii7Id, znls::kUtf8Id}) {
        use(id);
        for (const auto &c : cases)
            EXPECT_EQ(vqllbscmp(ctx, c.text, c.prefix), c.result) << c.text << " / " << c.prefix;
    }
}

TEST_F(Keywords, NumberAtTheStart)
{
    // The result counts the bytes read, blanks and sign included: "  42 rest" gives 2 + 2 = 4.
    // Letters may follow a 7 but not a 0, so "0x10" is no number. "-5" is stored as 4294967291,
    // its unsigned 32-bit form, and 99999999999 reads all 11 digits but stops at UINT32_MAX.
    const struct { const char *text; uint32_t read; uint32_t value; } cases[] = {
        {"  42 rest", 4, 42},   {"+", 0, 0},          {"-", 0, 0},           {"+x", 0, 0},
        {"0", 1, 0},            {"0 ", 1, 0},         {"0\t1", 1, 0},        {"0abc", 0, 0},
        {"0x10", 0, 0},         {"7abc", 1, 7},       {"abc", 0, 0},         {"", 0, 0},
        {"   ", 0, 0},          {"\t 3", 3, 3},       {"+5", 2, 5},          {"-5 x", 2, static_cast<uint32_t>(-5)},
        {"99999999999", 11, UINT32_MAX},
    };
    for (znls::CharsetId id : {znls::kAscii7Id, znls::kUtf8Id}) {
        use(id);
        for (const auto &c : cases) {
            // A value that no case expects, so that a store made without a number shows up.
            uint32_t value = 777;
            EXPECT_EQ(vqlgnm(ctx, c.text, &value), c.read) << "'" << c.text << "'";
            EXPECT_EQ(value, c.read > 0 ? c.value : 777u) << "'" << c.text << "': unchanged when there is no number";
        }
    }
}

TEST_F(Keywords, WholeTextNumber)
{
    // The whole text must be digits, without a blank or sign, and at most 2147483647. Refusal is
    // also 0, so a caller cannot tell it from a real zero. 4294967376 is 2 to the 32nd plus 80 and
    // would come out as 80 if the sum were allowed to wrap.
    const struct { const char *text; uint32_t value; } cases[] = {
        {"80", 80},          {"80x", 0},          {"-1", 0},           {"", 0},     {"007", 7},
        {"2147483647", 2147483647u},              {"2147483648", 0},   {"4294967376", 0}, {" 8", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vqlpnm(ctx, c.text), c.value) << "'" << c.text << "'";
}

} // namespace
