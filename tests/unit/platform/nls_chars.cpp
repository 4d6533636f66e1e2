// Characters of the NLS service: iterators and single-character decoding on
// valid and invalid UTF-8 (never reading past a limit or a NUL), class tests
// and case maps in UTF8 and LATIN1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/nls/nls.h"

namespace {

using namespace znls;

Language lang(CharsetId id) {
  Language l{};
  EXPECT_EQ(nlsLangDefault(l, id), Status::ok);
  return l;
}

// A copy of the bytes in a heap block of exactly that size, so that reading
// one byte too far is an AddressSanitizer error.
std::unique_ptr<char[]> exact(const std::string &bytes) {
  std::unique_ptr<char[]> p(new char[bytes.size() ? bytes.size() : 1]);
  std::memcpy(p.get(), bytes.data(), bytes.size());
  return p;
}

struct WalkCase {
  const char *name;
  std::string bytes;
  std::vector<int> lengths;   // length of each character in order
  std::vector<bool> valid;
};

TEST(NlsIter, WalksWholeCharactersAndSplitsOnlyInvalidBytes) {
  const Language u = lang(kUtf8Id);
  const WalkCase cases[] = {
      {"ascii and CJK", "a\xE4\xB8\xAD" "b", {1, 3, 1}, {true, true, true}},
      {"four-byte", "\xF0\x9F\x98\x80", {4}, {true}},
      {"cut short at the limit", "x\xE4\xB8", {1, 1, 1}, {true, false, false}},
      {"overlong slash", "\xC0\xAF", {1, 1}, {false, false}},
      {"overlong three-byte", "\xE0\x80\xAF", {1, 1, 1}, {false, false, false}},
      {"surrogate", "\xED\xA0\x80", {1, 1, 1}, {false, false, false}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {1, 1, 1, 1}, {false, false, false, false}},
      {"lone continuation", "\x80z", {1, 1}, {false, true}},
      {"lead then ASCII", "\xC3" "A", {1, 1}, {false, true}},
      {"NUL inside a limited walk", std::string("a\0b", 3), {1, 1, 1}, {true, true, true}},
  };
  for (const WalkCase &c : cases) {
    auto buf = exact(c.bytes);
    std::vector<int> lens;
    std::vector<bool> valid;
    std::size_t total = 0;
    for (Iter it = nlsIterOpen(u, buf.get(), static_cast<std::ptrdiff_t>(c.bytes.size())); !nlsIterAtEnd(it);
         nlsIterNext(it)) {
      lens.push_back(static_cast<int>(nlsIterCharLen(it)));
      valid.push_back(nlsIterIsValid(it));
      total += nlsIterCharLen(it);
    }
    EXPECT_EQ(lens, c.lengths) << c.name;
    EXPECT_EQ(valid, c.valid) << c.name;
    EXPECT_EQ(total, c.bytes.size()) << c.name;
    EXPECT_EQ(nlsIsValid(u, buf.get(), c.bytes.size()),
              std::find(c.valid.begin(), c.valid.end(), false) == c.valid.end())
        << c.name;
  }
}

TEST(NlsIter, NulWalkStopsAtTheNulEvenInsideASequence) {
  const Language u = lang(kUtf8Id);
  // A lead byte announcing three more bytes, then the NUL: nothing after the
  // NUL may be read (the block ends there).
  auto buf = exact(std::string("\xF0\x9F\0", 3));
  Iter it = nlsIterOpen(u, buf.get(), kToNul);
  ASSERT_FALSE(nlsIterAtEnd(it));
  EXPECT_FALSE(nlsIterIsValid(it));
  EXPECT_EQ(nlsIterCharLen(it), 1u);
  nlsIterNext(it);
  EXPECT_FALSE(nlsIterIsValid(it));
  nlsIterNext(it);
  EXPECT_TRUE(nlsIterAtEnd(it));
  EXPECT_EQ(nlsIterOffset(it), 2u);
  EXPECT_FALSE(nlsIterNext(it));
}

TEST(NlsIter, PreviousCharacterMatchesTheForwardWalk) {
  const Language u = lang(kUtf8Id);
  const std::string texts[] = {"a\xE4\xB8\xAD\xF0\x9F\x98\x80" "e\xCC\x81", "\x80\xE4\xB8" "a\xC3\xA9\xED\xA0\x80",
                               "\xF4\x8F\xBF\xBF\xF4\x90\x80\x80"};
  for (const std::string &t : texts) {
    auto buf = exact(t);
    std::vector<std::size_t> starts;
    for (Iter it = nlsIterOpenText(u, std::string_view(buf.get(), t.size())); !nlsIterAtEnd(it); nlsIterNext(it))
      starts.push_back(nlsIterOffset(it));
    std::vector<std::size_t> back;
    for (std::size_t pos = t.size(); pos > 0;) {
      pos -= nlsPrevCharLen(u, buf.get(), pos);
      back.insert(back.begin(), pos);
    }
    EXPECT_EQ(back, starts);
  }
}

TEST(NlsIter, MultibyteBytesAreNeverTakenForAscii) {
  const Language u = lang(kUtf8Id);
  // U+0100..U+01FF all have continuation bytes in 0x80-0xBF; U+4E2D has
  // 0xAD.  None of them may match an ASCII character or class.
  const std::string t = "\xC4\x80\xE4\xB8\xAD";
  for (Iter it = nlsIterOpenText(u, t); !nlsIterAtEnd(it); nlsIterNext(it)) {
    EXPECT_FALSE(nlsIterIsSpace(it));
    EXPECT_FALSE(nlsIterIsChar(it, '-'));
    EXPECT_FALSE(nlsIterMatch(it, '\xAD'));
  }
}

TEST(NlsClasses, UnicodeAndLatin1Classes) {
  const Language u = lang(kUtf8Id);
  const Language l1 = lang(kLatin1Id);
  const Language a7 = lang(kAscii7Id);
  struct Row {
    const Language *l;
    char32_t c;
    bool alpha, digit, space, upper, lower, punct;
  };
  const Row rows[] = {
      {&u, U'a', true, false, false, false, true, false},
      {&u, U'\u00E9', true, false, false, false, true, false},   // e acute
      {&u, U'\u03A3', true, false, false, true, false, false},   // capital sigma
      {&u, U'\u4E2D', true, false, false, false, false, false},  // CJK letter
      {&u, U'\u0663', false, false, false, false, false, false}, // Arabic-Indic 3: not 0-9
      {&u, U'\u20AC', false, false, false, false, false, true},  // euro sign
      {&u, U'\t', false, false, true, false, false, false},
      {&u, U'\u00A0', false, false, false, false, false, false}, // no-break space
      {&l1, 0xE9, true, false, false, false, true, false},
      {&l1, 0xC9, true, false, false, true, false, false},
      {&l1, 0xD7, false, false, false, false, false, true},      // multiplication sign
      {&l1, 0xB5, true, false, false, false, true, false},       // micro sign
      {&a7, 0xE9, false, false, false, false, false, false},
      {&a7, U'7', false, true, false, false, false, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "code " << static_cast<unsigned>(r.c) << " in " << r.l->charset->name);
    EXPECT_EQ(nlsWideIsAlpha(*r.l, r.c), r.alpha);
    EXPECT_EQ(nlsWideIsDigit(*r.l, r.c), r.digit);
    EXPECT_EQ(nlsWideIsSpace(*r.l, r.c), r.space);
    EXPECT_EQ(nlsWideIsUpper(*r.l, r.c), r.upper);
    EXPECT_EQ(nlsWideIsLower(*r.l, r.c), r.lower);
    EXPECT_EQ(nlsWideIsPunct(*r.l, r.c), r.punct);
  }
}

TEST(NlsCase, Utf8ConversionKeepsByteLengthAndInvalidBytes) {
  const Language u = lang(kUtf8Id);
  struct Row {
    std::string in, upper, lower;
  };
  const Row rows[] = {
      {"\xC3\xA9mile \xC3\xA7" "a", "\xC3\x89MILE \xC3\x87" "A", "\xC3\xA9mile \xC3\xA7" "a"},
      // Dotless i upper-cases to the one-byte I and the Kelvin sign
      // lower-cases to the one-byte k: both keep their case.
      {"\xC4\xB1", "\xC4\xB1", "\xC4\xB1"},
      {"\xE2\x84\xAA", "\xE2\x84\xAA", "\xE2\x84\xAA"},
      // Invalid and cut-short bytes pass through unchanged.
      {"a\xFF" "b\xE4\xB8", "A\xFF" "B\xE4\xB8", "a\xFF" "b\xE4\xB8"},
      {"\xCE\xA3\xCF\x83", "\xCE\xA3\xCE\xA3", "\xCF\x83\xCF\x83"},
  };
  for (const Row &r : rows) {
    auto buf = exact(r.in);
    std::string out(r.in.size(), '?');
    std::size_t read = 0;
    EXPECT_EQ(nlsStrCase(u, out.data(), out.size(), buf.get(), r.in.size(), CaseMode::upper, &read), r.in.size());
    EXPECT_EQ(read, r.in.size());
    EXPECT_EQ(out, r.upper);
    // In place, as callers convert a text over itself.
    std::string inPlace = r.in;
    nlsStrCase(u, inPlace.data(), inPlace.size(), inPlace.data(), inPlace.size(), CaseMode::lower);
    EXPECT_EQ(inPlace, r.lower);
  }
}

TEST(NlsCase, ConversionStopsBeforeACharacterThatDoesNotFit) {
  const Language u = lang(kUtf8Id);
  const std::string in = "a\xC3\xA9";
  char out[2] = {'?', '?'};
  std::size_t read = 0;
  EXPECT_EQ(nlsStrCase(u, out, 2, in.data(), in.size(), CaseMode::upper, &read), 1u);
  EXPECT_EQ(read, 1u);
  EXPECT_EQ(out[0], 'A');
  EXPECT_EQ(out[1], '?');
}

TEST(NlsCase, Latin1TablesAndModes) {
  const Language l1 = lang(kLatin1Id);
  std::string t = "\xE9t\xE9 \xFF\xDF\xF7";
  Global g{};
  EXPECT_EQ(nlsConvertChars(l1, &g, t.data(), t.size(), t.data(), t.size(), 1), t.size());
  EXPECT_EQ(g.lastRead, t.size());
  EXPECT_EQ(t, "\xC9T\xC9 \xFF\xDF\xF7");  // y-diaeresis, sharp s, division sign stay
  EXPECT_EQ(nlsConvertChars(l1, &g, t.data(), t.size(), t.data(), t.size(), 3), 0u);
  EXPECT_EQ(l1.charset->lower[0xC9], 0xE9);
  EXPECT_EQ(l1.charset->upper[0xD7 + 0x20], 0xF7);
}

TEST(NlsChars, EncodingWideCodes) {
  const Language u = lang(kUtf8Id);
  const Language l1 = lang(kLatin1Id);
  const Language a7 = lang(kAscii7Id);
  char b[4];
  EXPECT_EQ(nlsWideToChar(u, U'\U0001F600', b, 4), 4u);
  EXPECT_EQ(std::string(b, 4), "\xF0\x9F\x98\x80");
  EXPECT_EQ(nlsWideToChar(u, U'\U0001F600', b, 3), 0u);
  EXPECT_EQ(nlsWideToChar(u, 0xD800, b, 4), 0u);
  EXPECT_EQ(nlsWideToChar(l1, 0xE9, b, 4), 1u);
  EXPECT_EQ(nlsWideToChar(l1, 0x100, b, 4), 0u);
  EXPECT_EQ(nlsWideToChar(a7, 0xE9, b, 4), 0u);
  EXPECT_EQ(nlsEncodeSpecial(u, '#', b, 4), 1u);
  EXPECT_EQ(b[0], '#');
  EXPECT_EQ(nlsEncodeSpecial(u, '%', b, 4), 0u);
}

}  // namespace
