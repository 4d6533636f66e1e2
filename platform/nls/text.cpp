// Whole texts: lengths, character counts, display widths, and copies that
// never split a character.  A multibyte start cut short by the end of the
// bytes given is not a whole character: counts and copies leave it out.
#include <cstring>

#include "platform/nls/nls_internal.h"

namespace znls {
namespace {

using detail::Decoded;
using detail::readChar;

const unsigned char *bytes(const char *p) { return reinterpret_cast<const unsigned char *>(p); }

// Bytes of the longest run of whole characters in src[0, len) that fits in
// cap bytes and holds at most maxChars characters.
std::size_t wholePrefix(const Language &lang, const char *src, std::size_t len, std::size_t cap,
                        std::size_t maxChars, std::size_t *chars) {
  std::size_t n = 0, count = 0;
  // In a single-byte set a byte is a character, so the answer is the smallest of the three bounds
  // and no byte is read.
  if (lang.flags & kCsSingleByte) {
    n = len < cap ? len : cap;
    if (n > maxChars) n = maxChars;
    if (chars) *chars = n;
    return n;
  }
  while (n < len && count < maxChars) {
    // The read is bounded by len, not cap, so a character that is whole in src but crosses cap is
    // still seen whole and then left out as a unit.
    const auto r = readChar(*lang.charset, bytes(src) + n, len - n, false);
    // An invalid byte does not stop the walk: it counts as one character of one byte.
    if (r.kind == Decoded::truncated || r.kind == Decoded::end) break;
    // With three-byte characters and cap 4, the first gives n = 3; the second would need 6, so 3
    // is returned.
    if (n + r.len > cap) break;
    n += r.len;
    ++count;
  }
  if (chars) *chars = count;
  return n;
}

// A negative length means that src runs to its NUL; other values are taken as given.
std::size_t lengthOf(const char *src, std::ptrdiff_t len) {
  return len < 0 ? std::strlen(src) : static_cast<std::size_t>(len);
}

}  // namespace

std::size_t nlsStrLen(const Language &, const char *text) {
  // A NUL never occurs inside a character of any set here, so the byte
  // length before the NUL is the length in whole characters' bytes.
  return text == nullptr ? 0 : std::strlen(text);
}

// Passing len as cap as well leaves only a cut-short tail to stop the count. Two letters followed
// by the first two bytes of a three-byte character give 2 characters and *wholeBytes = 2. A null
// text gives 0 for both.
std::size_t nlsCharCount(const Language &lang, const char *text, std::size_t len,
                         std::size_t *wholeBytes) {
  std::size_t chars = 0;
  const std::size_t n = text == nullptr ? 0 : wholePrefix(lang, text, len, len, SIZE_MAX, &chars);
  if (wholeBytes) *wholeBytes = n;
  return chars;
}

// A text with fewer than nChars characters gives the bytes of all its whole characters.
std::size_t nlsByteCount(const Language &lang, const char *text, std::size_t len,
                         std::size_t nChars) {
  return text == nullptr ? 0 : wholePrefix(lang, text, len, len, nChars, nullptr);
}

std::size_t nlsDisplayWidth(const Language &lang, const char *text, std::size_t len) {
  if (text == nullptr) return 0;
  if (lang.flags & kCsSingleByte) return len;
  std::size_t cols = 0;
  for (Iter it = nlsIterOpen(lang, text, static_cast<std::ptrdiff_t>(len)); !nlsIterAtEnd(it);
       nlsIterNext(it))
    cols += static_cast<std::size_t>(nlsIterDisplayWidth(it));
  return cols;
}

std::size_t nlsSkip(const Language &lang, const char *text, std::size_t len, std::size_t columns) {
  if (text == nullptr) return 0;
  if (lang.flags & kCsSingleByte) return columns < len ? columns : len;
  std::size_t cols = 0;
  Iter it = nlsIterOpen(lang, text, static_cast<std::ptrdiff_t>(len));
  // The column test comes before each step, so a wide character lying across the target is passed
  // entirely: for columns = 3 and two characters of width 2, cols goes 0, 2, 4 and the offset is
  // after the second.
  while (!nlsIterAtEnd(it) && cols < columns) {
    cols += static_cast<std::size_t>(nlsIterDisplayWidth(it));
    nlsIterNext(it);
  }
  return nlsIterOffset(it);
}

// Writes no NUL: all of cap is for text, and the result is the only record of its length. The move
// allows src and dst to overlap.
std::size_t nlsCopyText(const Language &lang, char *dst, std::size_t cap, const char *src,
                        std::size_t len) {
  if (dst == nullptr || src == nullptr) return 0;
  const std::size_t n = wholePrefix(lang, src, len, cap, SIZE_MAX, nullptr);
  std::memmove(dst, src, n);
  return n;
}

std::size_t nlsCopyChars(const Language &lang, char *dst, std::size_t cap, const char *src,
                         std::size_t len, std::size_t nChars) {
  if (dst == nullptr || src == nullptr) return 0;
  const std::size_t n = wholePrefix(lang, src, len, cap, nChars, nullptr);
  std::memmove(dst, src, n);
  return n;
}

std::size_t nlsStrCopy(const Language &lang, char *dst, std::size_t size, const char *src,
                       std::ptrdiff_t len) {
  if (dst == nullptr || size == 0) return 0;
  if (src == nullptr) {
    dst[0] = '\0';
    return 0;
  }
  // One byte is held back for the NUL; the size test above keeps size - 1 from wrapping.
  const std::size_t n = wholePrefix(lang, src, lengthOf(src, len), size - 1, SIZE_MAX, nullptr);
  std::memmove(dst, src, n);
  dst[n] = '\0';
  return n;
}

std::size_t nlsStrCpy(const Language &lang, char *dst, std::size_t size, const char *src) {
  return nlsStrCopy(lang, dst, size, src, kToNul);
}

// Returns the length of the whole text in dst, not just of the part added. A null src leaves a
// terminated dst as it was.
std::size_t nlsStrAppend(const Language &lang, char *dst, std::size_t size, const char *src,
                         std::ptrdiff_t len) {
  if (dst == nullptr || size == 0) return 0;
  const void *nul = std::memchr(dst, 0, size);
  if (nul == nullptr) {
    // Not a terminated text within its size: terminate it at a boundary.
    const std::size_t keep = wholePrefix(lang, dst, size - 1, size - 1, SIZE_MAX, nullptr);
    dst[keep] = '\0';
    return keep;
  }
  // The NUL lies within size, so size - used is at least 1 and the copy can terminate. With size 8
  // and "abc" in dst, "defgh" adds 4 bytes and the result is 7.
  const std::size_t used = static_cast<std::size_t>(static_cast<const char *>(nul) - dst);
  return used + nlsStrCopy(lang, dst + used, size - used, src, len);
}

WidthCopy nlsCopyByWidth(const Language &lang, char *dst, std::size_t size, const char *src,
                         std::size_t len, std::size_t maxColumns) {
  WidthCopy out{0, 0, false};
  if (dst == nullptr || size == 0) return out;
  if (src == nullptr) {
    dst[0] = '\0';
    return out;
  }
  const std::size_t room = size - 1;
  if (lang.flags & kCsSingleByte) {
    std::size_t n = len;
    if (n > room) n = room;
    if (n > maxColumns) n = maxColumns;
    std::memmove(dst, src, n);
    dst[n] = '\0';
    // The last value tells that source bytes were left out, whichever limit was the cause.
    return {n, n, n < len};
  }
  std::size_t n = 0, cols = 0;
  while (n < len) {
    const auto r = readChar(*lang.charset, bytes(src) + n, len - n, false);
    if (r.kind == Decoded::truncated || r.kind == Decoded::end) break;
    // An invalid byte takes one column, as it takes one byte.
    const std::size_t w =
        r.kind == Decoded::valid ? static_cast<std::size_t>(nlsWideDisplayWidth(lang, r.wide)) : 1;
    // Both limits are tested before the character is taken, so unlike nlsSkip this never passes
    // the column limit: two characters of width 2 with maxColumns 3 give 2 columns.
    if (cols + w > maxColumns || n + r.len > room) break;
    n += r.len;
    cols += w;
  }
  std::memmove(dst, src, n);
  dst[n] = '\0';
  return {n, cols, n < len};
}

std::size_t nlsPad(const Language &lang, char *dst, std::size_t size, std::size_t len,
                   std::size_t columns) {
  if (dst == nullptr || size == 0) return 0;
  // A len that leaves no room for the NUL is cut back to a character boundary before the width is
  // measured.
  if (len > size - 1) len = wholePrefix(lang, dst, size - 1, size - 1, SIZE_MAX, nullptr);
  std::size_t cols = nlsDisplayWidth(lang, dst, len);
  // Stops at the column goal or at the last byte before the NUL, whichever is first. Text already
  // wider than columns is kept uncut.
  while (cols < columns && len < size - 1) {
    dst[len++] = ' ';
    ++cols;
  }
  dst[len] = '\0';
  return len;
}

}  // namespace znls
