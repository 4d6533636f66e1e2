// Shared helpers of the NLS service: decoding one character of a text in a
// language's character set.  Not part of the public interface.
#ifndef ZPLAT_NLS_NLS_INTERNAL_H
#define ZPLAT_NLS_NLS_INTERNAL_H

#include "platform/nls/nls.h"

namespace znls::detail {

// How the character at a position was read.
enum class Decoded : unsigned char {
  valid,      // a well-formed character
  invalid,    // a byte that starts no character: one byte
  truncated,  // a well-formed start cut short by the limit or a NUL: one byte
  end,        // no byte left (limit reached, or the NUL of a NUL walk)
};

struct CharRead {
  Decoded kind;
  unsigned char len;   // bytes of the character; 1 for invalid and truncated
  char32_t wide;       // its code; U+FFFD for invalid and truncated
};

inline constexpr char32_t kReplacement = 0xFFFD;

// Reads the character at p.  `avail` bytes may be read; when toNul is set
// the walk also ends at a NUL (avail may then be SIZE_MAX: no byte past the
// first non-continuation byte is ever read).
CharRead readChar(const Charset &cs, const unsigned char *p, std::size_t avail, bool toNul);

inline bool isUtf8(const Charset &cs) { return cs.id == kUtf8Id; }

// A key that orders characters by code and keeps invalid bytes apart from
// each other and from every real character.
inline std::uint32_t compareKey(const CharRead &r, const unsigned char *p) {
  return r.kind == Decoded::valid ? static_cast<std::uint32_t>(r.wide) : 0x80000000u | *p;
}

}  // namespace znls::detail

#endif
