// Whole-text services of NLS: display widths, copies by width and by bytes
// that never split a character, comparison and search, numbers in text and
// blank compression.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/nls/nls.h"

namespace {

using namespace znls;

// Runs the text services on strings that mix one-byte, wide, combining and invalid characters.
// Sizes, lengths and offsets count bytes, while widths count display columns, so one wide
// character is 3 bytes but 2 columns. Sources copied by exact() have no NUL and must be passed
// with their length; calls given kToNul need a terminated text.
Language lang(CharsetId id) {
  Language l{};
  EXPECT_EQ(nlsLangDefault(l, id), Status::ok);
  return l;
}

std::unique_ptr<char[]> exact(const std::string &bytes) {
  // The block has no spare byte, so a memory checker can catch a read one past the end. Empty
  // input still gets one byte, but its contents are not set.
  std::unique_ptr<char[]> p(new char[bytes.size() ? bytes.size() : 1]);
  std::memcpy(p.get(), bytes.data(), bytes.size());
  return p;
}

const std::string kWide = "\xE4\xB8\xAD";         // U+4E2D, 2 columns
const std::string kAcute = "\xCC\x81";            // U+0301 combining, 0 columns
const std::string kEmoji = "\xF0\x9F\x98\x80";    // U+1F600, 2 columns

TEST(NlsWidth, DisplayWidthOfMixedText) {
  const Language u = lang(kUtf8Id);
  struct Row {
    std::string text;
    std::size_t columns;
  };
  const Row rows[] = {
      {"abc", 3},
      {kWide + kWide, 4},
      {"e" + kAcute, 1},
      {kEmoji + "x", 3},
      {"a\tb", 3},                 // TAB counts 1
      {"a\x01\x7F" "b", 2},        // other controls count 0
      {"\xFF\xE4\xB8", 3},         // invalid and cut-short bytes count 1 each
  };
  // The same cut-short bytes that count one column each here are left out by nlsCopyByWidth below,
  // so a width measured on such a text can exceed what a copy yields.
  for (const Row &r : rows) {
    auto buf = exact(r.text);
    EXPECT_EQ(nlsDisplayWidth(u, buf.get(), r.text.size()), r.columns) << r.text;
  }
  // A single-byte set counts one column a byte, whatever the byte.
  const Language l1 = lang(kLatin1Id);
  EXPECT_EQ(nlsDisplayWidth(l1, "a\x01\xE9", 3), 3u);
}

TEST(NlsWidth, CopyByWidthKeepsWholeCharactersWithinColumnsAndBytes) {
  const Language u = lang(kUtf8Id);
  struct Row {
    const char *name;
    std::string src;
    std::size_t size, columns;
    std::string copied;
    std::size_t copiedColumns;
    bool cut;
  };
  // The size includes the NUL: with 6 bytes, 5 remain for text, and the second wide character
  // would need bytes 4 to 6. Reaching the column limit does not end the copy at once, since
  // zero-width marks after the last base still belong to it. The cut flag tells whether any source
  // was left behind, including an incomplete tail.
  const Row rows[] = {
      {"20 letters, 10 columns", "abcdefghijklmnopqrst", 60, 10, "abcdefghij", 10, true},
      {"fits whole", "abc", 60, 10, "abc", 3, false},
      {"wide char not halved", kWide + kWide + kWide, 60, 5, kWide + kWide, 4, true},
      {"wide char fits exactly", kWide + kWide, 60, 4, kWide + kWide, 4, false},
      {"combining mark follows its base", "e" + kAcute + "e" + kAcute, 60, 1, "e" + kAcute, 1, true},
      {"marks at the limit kept", "ab" + kAcute, 60, 2, "ab" + kAcute, 2, false},
      {"byte room cuts before a character", kWide + kWide, 6, 10, kWide, 2, true},
      {"no room for one character", kWide, 3, 10, "", 0, true},
      {"emoji", "x" + kEmoji + "y", 60, 2, "x", 1, true},
      {"invalid byte counts one column", "\xFF" "ab", 60, 2, "\xFF" "a", 2, true},
      {"cut-short tail is left out", "ab\xE4\xB8", 60, 10, "ab", 2, true},
      {"size 1", "abc", 1, 10, "", 0, true},
  };
  for (const Row &r : rows) {
    auto src = exact(r.src);
    std::unique_ptr<char[]> dst(new char[r.size]);
    const WidthCopy c = nlsCopyByWidth(u, dst.get(), r.size, src.get(), r.src.size(), r.columns);
    // Reading the result as a C string also checks the NUL, which must be there even when nothing
    // was copied.
    EXPECT_EQ(std::string(dst.get()), r.copied) << r.name;
    EXPECT_EQ(c.bytes, r.copied.size()) << r.name;
    EXPECT_EQ(c.columns, r.copiedColumns) << r.name;
    EXPECT_EQ(c.cut, r.cut) << r.name;
  }
}

TEST(NlsWidth, SkipAndPadWorkInColumns) {
  const Language u = lang(kUtf8Id);
  const std::string t = "a" + kWide + "b";
  EXPECT_EQ(nlsSkip(u, t.data(), t.size(), 1), 1u);
  // Column 2 falls in the middle of the wide character, which covers columns 2 and 3, so the skip
  // ends after its last byte: 1 + 3 = 4.
  EXPECT_EQ(nlsSkip(u, t.data(), t.size(), 2), 4u);  // the wide character is passed whole
  EXPECT_EQ(nlsSkip(u, t.data(), t.size(), 9), t.size());

  char buf[16];
  std::memcpy(buf, t.data(), t.size());
  EXPECT_EQ(nlsPad(u, buf, sizeof buf, t.size(), 6), t.size() + 2);  // 4 columns + 2 blanks
  EXPECT_EQ(std::string(buf), t + "  ");
  // The text takes 5 of the 7 bytes and the NUL one more, so a single blank fits although 10
  // columns were asked for.
  char small[7];
  std::memcpy(small, t.data(), t.size());
  EXPECT_EQ(nlsPad(u, small, sizeof small, t.size(), 10), 6u);  // stops at size - 1
  EXPECT_EQ(small[6], '\0');
}

TEST(NlsCopy, ByteBoundedCopiesNeverSplitACharacter) {
  const Language u = lang(kUtf8Id);
  const std::string t = "ab" + kWide + "c";
  auto src = exact(t);
  char out[16];

  // This copy reserves no byte for a NUL: size 5 takes "ab" and the whole wide character, while
  // size 4 has to stop after "ab".
  EXPECT_EQ(nlsCopyText(u, out, 4, src.get(), t.size()), 2u);
  EXPECT_EQ(nlsCopyText(u, out, 5, src.get(), t.size()), 5u);
  EXPECT_EQ(nlsCopyChars(u, out, sizeof out, src.get(), t.size(), 3), 5u);

  // Here the size includes the NUL, so 5 leaves 4 bytes and the wide character no longer fits,
  // unlike in the nlsCopyText call with the same size.
  EXPECT_EQ(nlsStrCopy(u, out, 5, src.get(), static_cast<std::ptrdiff_t>(t.size())), 2u);
  EXPECT_STREQ(out, "ab");
  EXPECT_EQ(nlsStrCopy(u, out, 0, src.get(), 1), 0u);

  char app[7] = "x";
  EXPECT_EQ(nlsStrAppend(u, app, sizeof app, t.c_str(), kToNul), 6u);  // "xab" + wide = 6; "c" does not fit
  EXPECT_EQ(std::string(app), "xab" + kWide);

  std::size_t whole = 0;
  const std::string cutTail = std::string("a") + kWide.substr(0, 2);
  // The incomplete tail is neither counted as a character nor included in the byte total, so both
  // results are 1.
  EXPECT_EQ(nlsCharCount(u, cutTail.data(), cutTail.size(), &whole), 1u);
  EXPECT_EQ(whole, 1u);
  EXPECT_EQ(nlsByteCount(u, t.data(), t.size(), 3), 5u);
}

TEST(NlsCompare, CaselessComparisonAndSearchByCharacter) {
  const Language u = lang(kUtf8Id);
  EXPECT_EQ(nlsStrCompare(u, "\xC3\x89mile", kToNul, "\xC3\xA9MILE", kToNul, kCmpCaseless), 0);
  EXPECT_NE(nlsStrCompare(u, "\xC3\x89mile", kToNul, "\xC3\xA9MILE", kToNul, 0), 0);
  EXPECT_EQ(nlsStrCompare(u, "Abc", kToNul, "aBC", kToNul, kCmpCaseless), 0);
  EXPECT_LT(nlsStrCompare(u, "abc", kToNul, "abcd", kToNul, kCmpCaseless), 0);
  EXPECT_GT(nlsStrCompare(u, "abZ", kToNul, "ABc", kToNul, kCmpCaseless), 0);  // 'z' after 'c'
  EXPECT_LT(nlsStrCompare(u, "abZ", kToNul, "ab\xC3\xA9", kToNul, kCmpCaseless), 0);  // ASCII before U+00E9
  EXPECT_GT(nlsStrCompare(u, "\xC3\xA9" "b", kToNul, "\xC3\x89" "A", kToNul, kCmpCaseless), 0);  // then ASCII again
  EXPECT_NE(nlsStrCompare(u, "\xFF", 1, "\xFE", 1, kCmpCaseless), 0);  // invalid bytes stay distinct
  EXPECT_NE(nlsStrCompare(u, "\xFF", 1, "\xEF\xBF\xBD", 3, 0), 0);     // ... and differ from U+FFFD
  // Explicit lengths carry the comparison past the NUL; with kToNul both texts would end after
  // "a", and the next check could not see its difference.
  EXPECT_EQ(nlsStrCompare(u, "a\0b", 3, "a\0b", 3, 0), 0);
  EXPECT_NE(nlsStrCompare(u, "a\0b", 3, "a b", 3, 0), 0);

  const Language l1 = lang(kLatin1Id);
  EXPECT_EQ(nlsStrCompare(l1, "\xC9t\xC9", kToNul, "\xE9T\xE9", kToNul, kCmpCaseless), 0);

  // Results are byte offsets, not character positions: "x" is at 0, the wide character at 1 to 3
  // and "Abc" at 4. A missing text gives -1, and an empty one is found at 0.
  const std::string hay = "x" + kWide + "Abc";
  EXPECT_EQ(nlsFind(u, hay.c_str(), kToNul, "\xB8", kToNul, 0), -1);  // not inside a character
  EXPECT_EQ(nlsFind(u, hay.c_str(), kToNul, "abc", kToNul, kCmpCaseless), 4);
  EXPECT_EQ(nlsFind(u, hay.c_str(), kToNul, "abc", kToNul, 0), -1);
  EXPECT_EQ(nlsFind(u, hay.c_str(), kToNul, kWide.c_str(), kToNul, 0), 1);
  EXPECT_EQ(nlsFind(u, hay.c_str(), kToNul, "", kToNul, 0), 0);
  // The first two letters also match at 0, so the search must start over at later positions after
  // a partial match.
  EXPECT_EQ(nlsFind(l1, "abcabd", kToNul, "abd", kToNul, 0), 3);
}

TEST(NlsNumbers, ReadingAndWritingIntegers) {
  const Language u = lang(kUtf8Id);
  struct Row {
    const char *text;
    std::size_t read;
    std::int64_t value;
  };
  // A lone sign is consumed and gives 0, while text with no number reads 0 bytes and leaves the
  // value alone. On overflow the value stays at the nearest limit, yet the remaining digits are
  // still consumed, so the caller continues after the whole number.
  const Row rows[] = {
      {"42 rest", 2, 42},  {"+", 1, 0},   {"-", 1, 0},      {"-7x", 2, -7},
      {"abc", 0, -99},     {"0", 1, 0},   {"+12", 3, 12},
      {"99999999999999999999", 20, INT64_MAX},
      {"-99999999999999999999", 21, INT64_MIN},
      {"-9223372036854775808", 20, INT64_MIN},
  };
  for (const Row &r : rows) {
    // No row holds -99 as a number, so finding it afterwards proves that nothing was stored.
    std::int64_t v = -99;
    EXPECT_EQ(nlsTextToInt(u, r.text, std::strlen(r.text), 260, &v), r.read) << r.text;
    EXPECT_EQ(v, r.value) << r.text;
  }
  std::uint64_t d = 0;
  EXPECT_EQ(nlsDigitsToInt(u, "80x", 3, &d), 2u);
  EXPECT_EQ(d, 80u);
  EXPECT_EQ(nlsDigitsToInt(u, "-1", 2, &d), 0u);
  EXPECT_EQ(nlsDigitsToInt(u, "123456789012345678901234", 24, &d), 24u);
  EXPECT_EQ(d, UINT64_MAX);

  char out[4];
  EXPECT_EQ(nlsIntToStr(u, -12, out, sizeof out), 3u);
  EXPECT_STREQ(out, "-12");
  // Four digits and a NUL need 5 bytes. The number is not shortened: the result is 0 and the
  // buffer holds an empty string.
  EXPECT_EQ(nlsIntToStr(u, 1234, out, sizeof out), 0u);
  EXPECT_STREQ(out, "");
}

TEST(NlsCompress, BlankRunsBecomeTabsAndTrailingBlanksGo) {
  struct Row {
    std::string in, out;
  };
  // Stops lie at every eighth column. In the third row "ab" ends at column 2 and 16 blanks lead to
  // 18: one TAB reaches 8, the next 16, and two blanks remain.
  const Row rows[] = {
      {"a       b", "a\tb"},              // blanks from column 1 to the stop at 8
      {"abcdefg b", "abcdefg b"},         // one blank before a stop stays a blank
      {"ab                x", "ab\t\t  x"},
      {"abc   ", "abc"},
      {"        ", ""},
      {"a\t  b", "a\t  b"},               // an existing TAB moves to the stop first
      {"", ""},
  };
  for (const Row &r : rows) {
    std::string t = r.in;
    // Works in place and returns the new length without resizing the string, so only the first n
    // bytes count.
    const std::size_t n = nlsStrCompress(t.data(), t.size());
    EXPECT_EQ(t.substr(0, n), r.out) << '"' << r.in << '"';
  }
}

TEST(NlsCompress, LinesWithoutTabsOrLineFeedsAsAfterALineFeed) {
  // A line feed starts the columns again, so after one any line compresses
  // as it would alone: the two roads of the compression must agree.
  const char pieces[][9] = {" ", "  ", "   ", "a", "bc", "defgh", "        ", "i j"};
  // A fixed seed gives the same lines on every run, so a failure can be repeated. The unsigned
  // arithmetic wraps by definition.
  unsigned seed = 5;
  for (int n = 0; n < 3000; ++n) {
    std::string line;
    // Lines get 0 to 16 pieces, so the empty line is covered as well.
    for (int k = 0; k < n % 17; ++k) {
      seed = seed * 1103515245 + 12345;
      line += pieces[(seed >> 16) % 8];
    }
    std::string alone = line, after = std::string("\n") + line;
    const std::size_t a = nlsStrCompress(alone.data(), alone.size());
    const std::size_t b = nlsStrCompress(after.data(), after.size());
    std::string expected = "\n";
    expected.append(alone, 0, a);
    EXPECT_EQ(expected, after.substr(0, b)) << '"' << line << '"';
  }
}

}  // namespace
