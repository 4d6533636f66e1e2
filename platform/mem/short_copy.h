// Copies of a few bytes without a call.  The values of a report row (a
// number's image, a short text, a field of a line) are mostly under 32
// bytes, where a call to memcpy costs more than the copy: two fixed-size
// moves that overlap in the middle cover every length of a size class.
#ifndef ZPLAT_MEM_SHORT_COPY_H
#define ZPLAT_MEM_SHORT_COPY_H

#include <cstddef>
#include <cstring>

namespace zmem {

// Copies n bytes from `from` to `to` (which must not overlap).
[[gnu::always_inline]] inline void shortCopy(void *to, const void *from, size_t n)
{
  char *t = static_cast<char *>(to);
  const char *f = static_cast<const char *>(from);
  // The most common sizes first: a number's image, a short text.
  if (n >= 8 && n <= 16) {
    std::memcpy(t, f, 8);
    std::memcpy(t + n - 8, f + n - 8, 8);
  } else if (n > 16 && n <= 32) {
    std::memcpy(t, f, 16);
    std::memcpy(t + n - 16, f + n - 16, 16);
  } else if (n > 32) {
    std::memcpy(t, f, n);
  } else if (n >= 4) {
    std::memcpy(t, f, 4);
    std::memcpy(t + n - 4, f + n - 4, 4);
  } else {
    for (size_t k = 0; k < n; ++k)
      t[k] = f[k];
  }
}

}  // namespace zmem

#endif
