// The character-set descriptors: constant class tables and case maps for
// ASCII7, LATIN1, UTF8 and UTF16, and look-up by id and by name.
#include <array>
#include <cstdint>

#include "platform/nls/nls.h"

namespace znls {
namespace {

using ClassTable = std::array<std::uint16_t, 256>;
using CaseMap = std::array<std::uint8_t, 256>;

// Fills only entries 0-127 and leaves the upper half alone, so each builder starts from a zeroed
// table and adds its own codes from 0x80 up. A byte may carry several bits: TAB gets control,
// space and blank, 0x80 | 0x01 | 0x02 = 0x83, and 'A' gets 0x04 | 0x20 = 0x24.
constexpr void addAscii(ClassTable &t) {
  for (int c = 0; c < 128; ++c) {
    std::uint16_t w = 0;
    if (c < 0x20 || c == 0x7F) w |= kClsCntrl;
    if (c == ' ' || (c >= '\t' && c <= '\r')) w |= kClsSpace;
    if (c == ' ' || c == '\t') w |= kClsBlank;
    if (c >= '0' && c <= '9') w |= kClsDigit;
    if (c >= 'a' && c <= 'z') w |= kClsAlpha | kClsLower;
    if (c >= 'A' && c <= 'Z') w |= kClsAlpha | kClsUpper;
    if ((c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
        (c >= 0x7B && c <= 0x7E))
      w |= kClsPunct;
    t[c] = w;
  }
}

constexpr ClassTable asciiClasses() {
  ClassTable t{};
  addAscii(t);
  return t;
}

constexpr ClassTable latin1Classes() {
  ClassTable t{};
  addAscii(t);
  // 0xA0, the no-break space, falls between this loop and the next and keeps 0, so it does not
  // count as white space.
  for (int c = 0x80; c < 0xA0; ++c) t[c] = kClsCntrl;
  // Marks the whole range as punctuation first; the single assignments below then overwrite the
  // exceptions and must stay after this loop.
  for (int c = 0xA1; c < 0xC0; ++c) t[c] = kClsPunct;
  t[0xAA] = kClsAlpha;              // feminine ordinal indicator
  t[0xAD] = 0;                      // soft hyphen: a format character
  t[0xB5] = kClsAlpha | kClsLower;  // micro sign
  t[0xBA] = kClsAlpha;              // masculine ordinal indicator
  for (int c = 0xC0; c < 0xDF; ++c) t[c] = kClsAlpha | kClsUpper;
  for (int c = 0xDF; c <= 0xFF; ++c) t[c] = kClsAlpha | kClsLower;
  // 0xD7 and 0xF7 lie inside the two letter ranges just filled, so these two lines have to come
  // last.
  t[0xD7] = kClsPunct;  // multiplication sign
  t[0xF7] = kClsPunct;  // division sign
  return t;
}

constexpr ClassTable utf8Classes() {
  ClassTable t{};
  addAscii(t);
  // The count of continuation bytes sits above the class bits: 1 << 12 = 0x1000 here, 0x2000 and
  // 0x3000 below. Bytes that cannot start a well-formed sequence (0x80-0xC1 and 0xF5-0xFF) stay 0.
  for (int c = 0xC2; c <= 0xDF; ++c) t[c] = 1u << kClsExtraShift;
  for (int c = 0xE0; c <= 0xEF; ++c) t[c] = 2u << kClsExtraShift;
  for (int c = 0xF0; c <= 0xF4; ++c) t[c] = 3u << kClsExtraShift;
  return t;
}

// The base of every case map: a byte that no later loop changes maps to itself.
constexpr CaseMap identity() {
  CaseMap m{};
  for (int c = 0; c < 256; ++c) m[c] = static_cast<std::uint8_t>(c);
  return m;
}

constexpr CaseMap asciiLower() {
  CaseMap m = identity();
  for (int c = 'A'; c <= 'Z'; ++c) m[c] = static_cast<std::uint8_t>(c + 32);
  return m;
}

constexpr CaseMap asciiUpper() {
  CaseMap m = identity();
  for (int c = 'a'; c <= 'z'; ++c) m[c] = static_cast<std::uint8_t>(c - 32);
  return m;
}

constexpr CaseMap latin1Lower() {
  CaseMap m = asciiLower();
  // Skips 0xD7, the multiplication sign, which would otherwise turn into 0xF7, the division sign.
  for (int c = 0xC0; c <= 0xDE; ++c)
    if (c != 0xD7) m[c] = static_cast<std::uint8_t>(c + 32);
  return m;
}

constexpr CaseMap latin1Upper() {
  // The micro sign, sharp s and y with diaeresis have no upper case inside
  // ISO 8859-1 and stay as they are.
  CaseMap m = asciiUpper();
  // Stops at 0xFE because 0xFF - 32 is 0xDF, which would turn y with diaeresis into sharp s.
  for (int c = 0xE0; c <= 0xFE; ++c)
    if (c != 0xF7) m[c] = static_cast<std::uint8_t>(c - 32);
  return m;
}

// The descriptors below hold raw pointers into these tables, so they must be defined first and
// have static storage.
constexpr ClassTable kAsciiClasses = asciiClasses();
constexpr ClassTable kLatin1Classes = latin1Classes();
constexpr ClassTable kUtf8Classes = utf8Classes();
constexpr CaseMap kAsciiLower = asciiLower();
constexpr CaseMap kAsciiUpper = asciiUpper();
constexpr CaseMap kLatin1Lower = latin1Lower();
constexpr CaseMap kLatin1Upper = latin1Upper();

// UTF8 borrows the ASCII case maps, which leave bytes from 0x80 up unchanged, so a byte-wise
// look-up cannot damage a multibyte character.
constexpr Charset kCharsets[] = {
    {kAscii7Id, "ASCII7", "US-ASCII", kCsSingleByte | kCsClientUsable | kCsAsciiBased, 1, 1,
     kAsciiClasses.data(), kAsciiLower.data(), kAsciiUpper.data()},
    {kLatin1Id, "LATIN1", "ISO-8859-1", kCsSingleByte | kCsClientUsable | kCsAsciiBased, 1, 1,
     kLatin1Classes.data(), kLatin1Lower.data(), kLatin1Upper.data()},
    {kUtf8Id, "UTF8", "UTF-8", kCsMultiByte | kCsClientUsable | kCsAsciiBased, 4, 1,
     kUtf8Classes.data(), kAsciiLower.data(), kAsciiUpper.data()},
    // Known so that a request for it is refused clearly at start-up rather
    // than reported as unknown; walked as single bytes if ever used.
    {kUtf16Id, "UTF16", "UTF-16", 0, 2, 2, kAsciiClasses.data(), kAsciiLower.data(),
     kAsciiUpper.data()},
};

// Folds ASCII letters only; other bytes must be identical. The casts keep a negative char from
// indexing before the table.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (kAsciiLower[static_cast<unsigned char>(a[i])] != kAsciiLower[static_cast<unsigned char>(b[i])])
      return false;
  return true;
}

}  // namespace

// The result points into the constant table: it stays valid for the whole run and must not be
// freed.
const Charset *nlsCharsetById(CharsetId id) {
  for (const Charset &cs : kCharsets)
    if (cs.id == id) return &cs;
  return nullptr;
}

// Either spelling matches, but only at full length: "utf-8" and "Utf8" both find UTF8, while
// "ISO88591" without its hyphens finds nothing.
const Charset *nlsCharsetByName(std::string_view name) {
  for (const Charset &cs : kCharsets)
    if (sameName(name, cs.name) || sameName(name, cs.htmlName)) return &cs;
  return nullptr;
}

unsigned nlsCharsetShiftSize(const Charset &cs) {
  return (cs.flags & kCsShiftSensitive) ? 1u : 0u;
}

// The tests run from the narrowest case to the general one. LATIN1 to UTF8 gives 2 instead of the
// set's maximum of 4, while ASCII7 to UTF16 fails the ASCII-based test and falls through to 2.
unsigned nlsConversionRatio(const Charset &from, const Charset &to) {
  if (from.id == to.id) return 1;
  if (from.id == kAscii7Id && (to.flags & kCsAsciiBased)) return 1;
  if (from.id == kLatin1Id && to.id == kUtf8Id) return 2;  // U+0080-U+00FF take 2 bytes
  // A source character takes at least one byte and its single-byte counterpart exactly one, so the
  // text cannot grow.
  if ((from.flags & kCsMultiByte) && (to.flags & kCsSingleByte)) return 1;
  return to.maxBytesPerChar ? to.maxBytesPerChar : 1;
}

}  // namespace znls
