// Building a message file image from numbered texts (used by the message
// compiler and by tests), and the checksum the loader verifies.
#include <cstring>

#include "platform/msg/msg.h"
#include "platform/msg/msg_internal.h"

namespace zmsg {
namespace {

// Turns numbered texts into one contiguous message file image and computes the checksum stored in
// it. msgBuildImage first checks the names, the number order and the texts while adding up the
// final size, then allocates once and fills header, index and texts. The checksum is written last
// because it covers all the other bytes. Rejected input gives an empty vector, so callers must
// test for that.
bool nameOk(std::string_view s) {
  if (s.empty() || s.size() > 3) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace

std::uint32_t msgImageChecksum(const void *image, std::size_t size) {
  if (image == nullptr || size < kHeaderSize) return 0;
  const auto *p = static_cast<const unsigned char *>(image);
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) {
    // The checksum's own four bytes count as zero, so the loader can recompute the same value over
    // the finished image.
    h ^= (i >= 24 && i < 28) ? 0u : p[i];
    h *= 16777619u;
  }
  return h;
}

std::vector<char> msgBuildImage(std::string_view facility, std::string_view language,
                                const std::vector<MessageEntry> &entries) {
  if (!nameOk(facility) || !nameOk(language)) return {};
  std::size_t total = kHeaderSize + kEntrySize * entries.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MessageEntry &e = entries[i];
    // msgText's binary search relies on this order; a duplicate number is refused as well.
    if (i > 0 && e.number <= entries[i - 1].number) return {};
    if (e.text.find('\0') != std::string::npos) return {};
    // The extra byte is the text's NUL: a single entry "abc" gives 32 + 12 + 4 = 48 bytes.
    total += e.text.size() + 1;
    if (total > kMaxFileSize) return {};
  }
  std::vector<char> img(total, '\0');
  std::memcpy(img.data(), detail::kMagic, 4);
  detail::writeU32(img.data() + 4, kFormatVersion);
  detail::writeU32(img.data() + 8, static_cast<std::uint32_t>(total));
  detail::writeU32(img.data() + 12, static_cast<std::uint32_t>(entries.size()));
  std::memcpy(img.data() + 16, facility.data(), facility.size());
  std::memcpy(img.data() + 20, language.data(), language.size());
  std::size_t text = kHeaderSize + kEntrySize * entries.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    char *row = img.data() + kHeaderSize + kEntrySize * i;
    detail::writeU32(row, entries[i].number);
    detail::writeU32(row + 4, static_cast<std::uint32_t>(text));
    detail::writeU32(row + 8, static_cast<std::uint32_t>(entries[i].text.size()));
    std::memcpy(img.data() + text, entries[i].text.data(), entries[i].text.size());
    text += entries[i].text.size() + 1;
  }
  detail::writeU32(img.data() + 24, msgImageChecksum(img.data(), total));
  return img;
}

}  // namespace zmsg
