// Character positions in UTF-8 text: the SQL functions count characters,
// not bytes, and never split one.
#pragma once

#include <cstddef>
#include <string_view>

namespace zeng::utf8 {

inline bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Number of characters (lead bytes) in the text.
inline size_t length(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if (!isContinuation(c)) ++n;
    return n;
}

// Byte offset of the character with 0-based index `chars` (the text's size
// when it has fewer characters).
inline size_t offsetOf(std::string_view s, size_t chars) {
    size_t i = 0;
    while (i < s.size() && chars > 0) {
        ++i;
        while (i < s.size() && isContinuation(static_cast<unsigned char>(s[i]))) ++i;
        --chars;
    }
    return i;
}

// The longest prefix of at most `bytes` bytes that ends on a character boundary.
inline size_t cutAt(std::string_view s, size_t bytes) {
    if (bytes >= s.size()) return s.size();
    while (bytes > 0 && isContinuation(static_cast<unsigned char>(s[bytes]))) --bytes;
    return bytes;
}

}  // namespace zeng::utf8
