// Byte order helpers of the message file layout.  Not part of the public
// interface.
#ifndef ZPLAT_MSG_MSG_INTERNAL_H
#define ZPLAT_MSG_MSG_INTERNAL_H

#include <cstddef>
#include <cstdint>

namespace zmsg::detail {

inline std::uint32_t readU32(const char *p) {
  const auto *b = reinterpret_cast<const unsigned char *>(p);
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

inline void writeU32(char *p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline constexpr char kMagic[4] = {'Z', 'M', 'S', 'B'};

}  // namespace zmsg::detail

#endif
