// Comparison, case conversion and search over whole characters.  Single-byte
// sets go byte by byte through the descriptor's maps; UTF8 compares wide
// codes, so a byte inside a multibyte character never matches an ASCII one.
#include <cstring>

#include "platform/nls/nls_internal.h"

namespace znls {
namespace {

using detail::CharRead;
using detail::Decoded;
using detail::readChar;

const unsigned char *bytes(const char *p) { return reinterpret_cast<const unsigned char *>(p); }

std::size_t lengthOf(const char *s, std::ptrdiff_t len) {
  return len < 0 ? std::strlen(s) : static_cast<std::size_t>(len);
}

// The character at p read over the whole remaining length: a start cut short
// is compared as the single byte it is.
CharRead at(const Language &lang, const char *p, std::size_t avail) {
  return readChar(*lang.charset, bytes(p), avail, false);
}

std::uint32_t keyOf(const Language &lang, const CharRead &r, const char *p, bool caseless) {
  if (r.kind != Decoded::valid) return detail::compareKey(r, bytes(p));
  return caseless ? static_cast<std::uint32_t>(nlsWideToLower(lang, r.wide)) : r.wide;
}

// True when the pattern matches the text at offset `pos`.
bool matchesAt(const Language &lang, const char *t, std::size_t tlen, std::size_t pos, const char *p,
               std::size_t plen, bool caseless) {
  std::size_t i = pos, j = 0;
  while (j < plen) {
    if (i >= tlen) return false;
    const CharRead a = at(lang, t + i, tlen - i);
    const CharRead b = at(lang, p + j, plen - j);
    if (keyOf(lang, a, t + i, caseless) != keyOf(lang, b, p + j, caseless)) return false;
    i += a.len;
    j += b.len;
  }
  return true;
}

}  // namespace

int nlsStrCompare(const Language &lang, const char *a, std::ptrdiff_t alen, const char *b,
                  std::ptrdiff_t blen, std::uint32_t flags) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  const std::size_t na = lengthOf(a, alen), nb = lengthOf(b, blen);
  const bool caseless = (flags & kCmpCaseless) == kCmpCaseless;
  if (lang.flags & kCsSingleByte) {
    const std::uint8_t *map = lang.charset->lower;
    for (std::size_t i = 0; i < na && i < nb; ++i) {
      unsigned x = bytes(a)[i], y = bytes(b)[i];
      if (caseless) {
        x = map[x];
        y = map[y];
      }
      if (x != y) return x < y ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
  }
  std::size_t i = 0, j = 0;
  while (i < na && j < nb) {
    // An ASCII byte is a character of its own in every set, and its key
    // is itself or its lower case from the set's map: what readChar and
    // keyOf would answer, without the calls (names and keywords are
    // compared this way by the thousand).
    const unsigned ax = bytes(a)[i], by = bytes(b)[j];
    if (ax < 0x80 && by < 0x80) {
      const unsigned kx = caseless ? lang.charset->lower[ax] : ax, ky = caseless ? lang.charset->lower[by] : by;
      if (kx != ky) return kx < ky ? -1 : 1;
      ++i;
      ++j;
      continue;
    }
    const CharRead x = at(lang, a + i, na - i);
    const CharRead y = at(lang, b + j, nb - j);
    const std::uint32_t kx = keyOf(lang, x, a + i, caseless), ky = keyOf(lang, y, b + j, caseless);
    if (kx != ky) return kx < ky ? -1 : 1;
    i += x.len;
    j += y.len;
  }
  const bool aDone = i >= na, bDone = j >= nb;
  return aDone && bDone ? 0 : (aDone ? -1 : 1);
}

std::size_t nlsStrCase(const Language &lang, char *dst, std::size_t cap, const char *src,
                       std::size_t len, CaseMode mode, std::size_t *read) {
  if (read) *read = 0;
  if (dst == nullptr || src == nullptr) return 0;
  const bool upper = mode == CaseMode::upper;
  if (lang.flags & kCsSingleByte) {
    const std::uint8_t *map = upper ? lang.charset->upper : lang.charset->lower;
    const std::size_t n = len < cap ? len : cap;
    for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<char>(map[bytes(src)[i]]);
    if (read) *read = n;
    return n;
  }
  std::size_t n = 0;
  while (n < len) {
    const CharRead r = at(lang, src + n, len - n);
    if (n + r.len > cap) break;
    if (r.kind == Decoded::valid && r.len > 1) {
      const char32_t c = upper ? nlsWideToUpper(lang, r.wide) : nlsWideToLower(lang, r.wide);
      // The maps keep the byte length, so this rewrites the same r.len bytes.
      char tmp[4];
      if (nlsWideToChar(lang, c, tmp, sizeof tmp) == r.len) std::memcpy(dst + n, tmp, r.len);
      else std::memmove(dst + n, src + n, r.len);
    } else if (r.kind == Decoded::valid) {
      dst[n] = static_cast<char>(upper ? lang.charset->upper[bytes(src)[n]] : lang.charset->lower[bytes(src)[n]]);
    } else {
      dst[n] = src[n];
    }
    n += r.len;
  }
  if (read) *read = n;
  return n;
}

std::size_t nlsConvertChars(const Language &lang, Global *g, char *dst, std::size_t cap,
                            const char *src, std::size_t len, int mode) {
  if (mode != 1 && mode != 2) {
    if (g) g->lastRead = 0;
    return 0;
  }
  std::size_t read = 0;
  const std::size_t n = nlsStrCase(lang, dst, cap, src, len, mode == 1 ? CaseMode::upper : CaseMode::lower, &read);
  if (g) g->lastRead = read;
  return n;
}

std::ptrdiff_t nlsFind(const Language &lang, const char *text, std::ptrdiff_t tlen,
                       const char *pattern, std::ptrdiff_t plen, std::uint32_t flags) {
  if (text == nullptr || pattern == nullptr) return -1;
  const std::size_t nt = lengthOf(text, tlen), np = lengthOf(pattern, plen);
  if (np == 0) return 0;
  const bool caseless = (flags & kCmpCaseless) == kCmpCaseless;
  if ((lang.flags & kCsSingleByte) && !caseless) {
    for (std::size_t i = 0; i + np <= nt; ++i)
      if (std::memcmp(text + i, pattern, np) == 0) return static_cast<std::ptrdiff_t>(i);
    return -1;
  }
  std::size_t pos = 0;
  while (pos < nt) {
    if (matchesAt(lang, text, nt, pos, pattern, np, caseless)) return static_cast<std::ptrdiff_t>(pos);
    pos += at(lang, text + pos, nt - pos).len;
  }
  return -1;
}

}  // namespace znls
