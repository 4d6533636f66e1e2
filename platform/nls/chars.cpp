// One character at a time: decoding, class tests, case maps, display widths
// and encoding of wide codes.  UTF8 answers come from utf8proc; the
// single-byte sets answer from their descriptor tables.
#include <utf8proc.h>

#include "platform/nls/nls_internal.h"

namespace znls {
namespace detail {

CharRead readChar(const Charset &cs, const unsigned char *p, std::size_t avail, bool toNul) {
  if (avail == 0 || (toNul && p[0] == 0)) return {Decoded::end, 0, 0};
  const unsigned char b0 = p[0];
  if (!isUtf8(cs)) {
    if (cs.id == kLatin1Id || b0 < 0x80) return {Decoded::valid, 1, b0};
    return {Decoded::invalid, 1, kReplacement};
  }
  if (b0 < 0x80) return {Decoded::valid, 1, b0};
  const unsigned need = (cs.classes[b0] & kClsExtraMask) >> kClsExtraShift;
  if (need == 0) return {Decoded::invalid, 1, kReplacement};
  // The second byte of some lead bytes has a narrower range: this refuses
  // overlong forms, surrogates and codes above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 == 0xE0) lo = 0xA0;
  else if (b0 == 0xED) hi = 0x9F;
  else if (b0 == 0xF0) lo = 0x90;
  else if (b0 == 0xF4) hi = 0x8F;
  char32_t c = b0 & (0x3F >> need);
  for (unsigned i = 1; i <= need; ++i) {
    if (i >= avail) return {Decoded::truncated, 1, kReplacement};
    const unsigned char b = p[i];
    const bool ok = (i == 1) ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
    if (!ok) {
      // A NUL or any byte that does not continue the sequence; a NUL or the
      // end after a good start is "cut short", anything else is invalid.
      return {(toNul && b == 0) ? Decoded::truncated : Decoded::invalid, 1, kReplacement};
    }
    c = (c << 6) | (b & 0x3F);
  }
  return {Decoded::valid, static_cast<unsigned char>(need + 1), c};
}

}  // namespace detail

namespace {

using detail::isUtf8;

// Class word of a code in a single-byte set, or of an ASCII code in UTF8.
std::uint16_t tableClass(const Language &lang, char32_t c) {
  if (c > 0xFF) return 0;
  if (isUtf8(*lang.charset) && c >= 0x80) return 0;
  if (lang.charset->id != kLatin1Id && c >= 0x80) return 0;
  return lang.charset->classes[c];
}

bool unicodeChar(const Language &lang, char32_t c) {
  return isUtf8(*lang.charset) && c >= 0x80 && c <= 0x10FFFF;
}

utf8proc_category_t category(char32_t c) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(c));
}

std::size_t utf8Length(char32_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000) return 3;
  return 4;
}

}  // namespace

bool nlsWideIsSpace(const Language &lang, char32_t c) { return tableClass(lang, c) & kClsSpace; }
bool nlsWideIsBlank(const Language &lang, char32_t c) { return tableClass(lang, c) & kClsBlank; }
bool nlsWideIsDigit(const Language &lang, char32_t c) { return tableClass(lang, c) & kClsDigit; }

bool nlsWideIsAlpha(const Language &lang, char32_t c) {
  if (unicodeChar(lang, c)) {
    const auto k = category(c);
    return k >= UTF8PROC_CATEGORY_LU && k <= UTF8PROC_CATEGORY_LO;
  }
  return tableClass(lang, c) & kClsAlpha;
}

bool nlsWideIsAlnum(const Language &lang, char32_t c) {
  return nlsWideIsAlpha(lang, c) || nlsWideIsDigit(lang, c);
}

bool nlsWideIsPunct(const Language &lang, char32_t c) {
  if (unicodeChar(lang, c)) {
    const auto k = category(c);
    return k >= UTF8PROC_CATEGORY_PC && k <= UTF8PROC_CATEGORY_SO;
  }
  return tableClass(lang, c) & kClsPunct;
}

bool nlsWideIsUpper(const Language &lang, char32_t c) {
  if (unicodeChar(lang, c)) return category(c) == UTF8PROC_CATEGORY_LU;
  return tableClass(lang, c) & kClsUpper;
}

bool nlsWideIsLower(const Language &lang, char32_t c) {
  if (unicodeChar(lang, c)) return category(c) == UTF8PROC_CATEGORY_LL;
  return tableClass(lang, c) & kClsLower;
}

// Case maps keep the byte length: a UTF8 character whose other case needs a
// different number of bytes keeps its case.
char32_t nlsWideToUpper(const Language &lang, char32_t c) {
  if (unicodeChar(lang, c)) {
    const char32_t u = static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
    return utf8Length(u) == utf8Length(c) ? u : c;
  }
  if (c > 0xFF) return c;
  if (tableClass(lang, c) == 0 && c >= 0x80) return c;
  return lang.charset->upper[c];
}

char32_t nlsWideToLower(const Language &lang, char32_t c) {
  if (unicodeChar(lang, c)) {
    const char32_t l = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
    return utf8Length(l) == utf8Length(c) ? l : c;
  }
  if (c > 0xFF) return c;
  if (tableClass(lang, c) == 0 && c >= 0x80) return c;
  return lang.charset->lower[c];
}

int nlsWideDisplayWidth(const Language &lang, char32_t c) {
  if (!isUtf8(*lang.charset)) return 1;
  if (c == '\t') return 1;
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
  if (c < 0x7F) return 1;
  if (c > 0x10FFFF) return 1;
  const int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(c));
  return w < 0 ? 1 : w;
}

std::size_t nlsWideToChar(const Language &lang, char32_t c, char *dst, std::size_t cap) {
  if (dst == nullptr) return 0;
  if (!isUtf8(*lang.charset)) {
    const char32_t limit = lang.charset->id == kLatin1Id ? 0xFF : 0x7F;
    if (c > limit || cap < 1) return 0;
    dst[0] = static_cast<char>(c);
    return 1;
  }
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  const std::size_t n = utf8Length(c);
  if (cap < n) return 0;
  auto *o = reinterpret_cast<unsigned char *>(dst);
  switch (n) {
    case 1: o[0] = static_cast<unsigned char>(c); break;
    case 2:
      o[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
      o[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      break;
    case 3:
      o[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
      o[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      o[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      break;
    default:
      o[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
      o[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
      o[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      o[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      break;
  }
  return n;
}

std::size_t nlsEncodeSpecial(const Language &lang, char ascii, char *dst, std::size_t cap) {
  if (ascii != '#' && ascii != '$' && ascii != '_' && ascii != '|') return 0;
  if (!(lang.charset->flags & kCsAsciiBased)) return 0;
  return nlsWideToChar(lang, static_cast<unsigned char>(ascii), dst, cap);
}

std::size_t nlsCharLen(const Language &lang, const char *text, std::size_t len) {
  if (text == nullptr) return 0;
  return detail::readChar(*lang.charset, reinterpret_cast<const unsigned char *>(text), len, false).len;
}

std::size_t nlsPrevCharLen(const Language &lang, const char *text, std::size_t pos) {
  if (text == nullptr || pos == 0) return 0;
  if (!isUtf8(*lang.charset)) return 1;
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  // The character that ends at pos starts at most three bytes earlier; take
  // the start that reads as one valid character reaching exactly pos.
  for (std::size_t back = 2; back <= 4 && back <= pos; ++back) {
    const auto r = detail::readChar(*lang.charset, p + pos - back, back, false);
    if (r.kind == detail::Decoded::valid && r.len == back) return back;
  }
  return 1;
}

char32_t nlsCharAt(const Language &lang, const char *text, std::size_t len, std::size_t *bytes) {
  if (text == nullptr) {
    if (bytes) *bytes = 0;
    return 0;
  }
  const auto r = detail::readChar(*lang.charset, reinterpret_cast<const unsigned char *>(text), len, false);
  if (bytes) *bytes = r.len;
  return r.wide;
}

bool nlsIsValid(const Language &lang, const char *text, std::size_t len) {
  if (text == nullptr) return len == 0;
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  std::size_t i = 0;
  while (i < len) {
    const auto r = detail::readChar(*lang.charset, p + i, len - i, false);
    if (r.kind != detail::Decoded::valid) return false;
    i += r.len;
  }
  return true;
}

}  // namespace znls
