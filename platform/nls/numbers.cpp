// Numbers in text (reading decimal integers, writing them) and the blank
// compression of output lines.
#include <charconv>
#include <cstring>
#include <limits>

#include "platform/nls/nls.h"

namespace znls {

std::size_t nlsTextToInt(const Language &, const char *text, std::size_t len, std::uint32_t,
                         std::int64_t *value) {
  if (text == nullptr || len == 0) return 0;
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  // Accumulate as a negative number so that INT64_MIN is reachable.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t acc = 0;
  bool saturated = false;
  const std::size_t digitsStart = i;
  for (; i < len && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int d = text[i] - '0';
    if (!saturated && (acc < kMin / 10 || acc * 10 < kMin + d)) saturated = true;
    if (!saturated) acc = acc * 10 - d;
  }
  if (i == digitsStart) {
    // A lone sign is read as one byte with the value 0; nothing else is read.
    if (digitsStart == 1) {
      if (value) *value = 0;
      return 1;
    }
    return 0;
  }
  std::int64_t v;
  if (negative) v = saturated ? kMin : acc;
  else if (saturated || acc == kMin) v = std::numeric_limits<std::int64_t>::max();
  else v = -acc;
  if (value) *value = v;
  return i;
}

std::size_t nlsDigitsToInt(const Language &, const char *text, std::size_t len, std::uint64_t *value) {
  if (text == nullptr) return 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t acc = 0;
  std::size_t i = 0;
  for (; i < len && text[i] >= '0' && text[i] <= '9'; ++i) {
    const unsigned d = static_cast<unsigned>(text[i] - '0');
    acc = (acc > (kMax - d) / 10) ? kMax : acc * 10 + d;
  }
  if (i > 0 && value) *value = acc;
  return i;
}

std::size_t nlsIntToStr(const Language &, std::int64_t value, char *dst, std::size_t size) {
  if (dst == nullptr || size == 0) return 0;
  char tmp[24];
  const auto res = std::to_chars(tmp, tmp + sizeof tmp, value);
  const std::size_t n = static_cast<std::size_t>(res.ptr - tmp);
  if (n + 1 > size) {
    dst[0] = '\0';
    return 0;
  }
  std::memcpy(dst, tmp, n);
  dst[n] = '\0';
  return n;
}

namespace {

constexpr std::size_t kTab = 8;

// The blanks from column `col` up to `end` as tabs and blanks, at text[out].
std::size_t putBlankRun(char *text, std::size_t out, std::size_t col, std::size_t end) {
  std::size_t c = col;
  for (std::size_t stop = (c / kTab + 1) * kTab; stop <= end; stop += kTab) {
    text[out++] = (stop - c >= 2) ? '\t' : ' ';
    c = stop;
  }
  while (c < end) {
    text[out++] = ' ';
    ++c;
  }
  return out;
}

// A line without tabs and line feeds, as report lines are: each byte is a
// column, so the column of a blank run is its position.  A lone blank stays
// a blank; only runs of two or more are rewritten, and the text between
// them moves in one piece.
std::size_t compressPlainLine(char *text, std::size_t len) {
  std::size_t end = len;
  while (end > 0 && text[end - 1] == ' ') --end;  // trailing blanks are dropped
  std::size_t out = 0, i = 0;
  while (i < end) {
    std::size_t run = i;
    for (;;) {
      const void *blank = std::memchr(text + run, ' ', end - run);
      if (blank == nullptr) {
        run = end;
        break;
      }
      run = static_cast<std::size_t>(static_cast<const char *>(blank) - text);
      if (text[run + 1] == ' ') break;  // run + 1 < end: text[end - 1] is no blank
      ++run;
    }
    if (out != i) std::memmove(text + out, text + i, run - i);
    out += run - i;
    if (run == end) break;
    std::size_t j = run;
    while (text[j] == ' ') ++j;
    out = putBlankRun(text, out, run, j);
    i = j;
  }
  return out;
}

}  // namespace

std::size_t nlsStrCompress(char *text, std::size_t len) {
  if (text == nullptr) return 0;
  if (std::memchr(text, '\t', len) == nullptr && std::memchr(text, '\n', len) == nullptr)
    return compressPlainLine(text, len);
  std::size_t out = 0, col = 0, i = 0;
  while (i < len) {
    if (text[i] != ' ') {
      // A line feed starts a new line: tab stops count from its start.
      col = text[i] == '\t' ? (col / kTab + 1) * kTab : text[i] == '\n' ? 0 : col + 1;
      text[out++] = text[i++];
      continue;
    }
    std::size_t j = i;
    while (j < len && text[j] == ' ') ++j;
    if (j == len) break;  // trailing blanks are dropped
    const std::size_t end = col + (j - i);
    out = putBlankRun(text, out, col, end);
    col = end;
    i = j;
  }
  return out;
}

}  // namespace znls
