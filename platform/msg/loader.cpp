// Opening a message file: the whole file is read and every header field,
// index entry and text bound is checked against its size before the handle
// is marked open, so a corrupt or truncated file is refused and no look-up
// can ever read outside the image.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/msg/msg.h"
#include "platform/msg/msg_internal.h"

namespace zmsg {
namespace {

using detail::readU32;

// Opens message files, checks their layout and then answers look-ups from the image held in
// memory. msgOpen and msgOpenIn turn their arguments into a file name and a directory list,
// openFirst picks the first path that exists, and msgOpenFile reads it; msgOpenImage joins at the
// validation step. An open closes the handle first and ends in finish, which sets the status and
// drops the contents on failure. msgText and msgGet do no bounds checks on the image and rely on
// validate having accepted it. Fd closes its descriptor on whichever return path is taken.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string fieldText(const char *p) {
  std::size_t n = 0;
  while (n < 4 && p[n] != '\0') ++n;
  return std::string(p, n);
}

bool fieldOk(const char *p) {
  // 1 to 3 letters or digits, then NULs to the end of the 4 bytes.
  std::size_t n = 0;
  while (n < 4 && p[n] != '\0') {
    const char c = p[n];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    ++n;
  }
  if (n == 0 || n > 3) return false;
  for (std::size_t i = n; i < 4; ++i)
    if (p[i] != '\0') return false;
  return true;
}

// Checks a whole image; on success fills the handle's fields from it.
Status validate(MessageHandle &h) {
  const std::vector<char> &img = h.image;
  const std::size_t size = img.size();
  if (size < kHeaderSize || size > kMaxFileSize) return Status::corrupt;
  const char *p = img.data();
  if (std::memcmp(p, detail::kMagic, 4) != 0) return Status::corrupt;
  if (readU32(p + 4) != kFormatVersion) return Status::corrupt;
  if (readU32(p + 8) != size) return Status::corrupt;
  const std::uint32_t count = readU32(p + 12);
  // Dividing the room left, instead of multiplying the count, cannot overflow: a 56-byte image has
  // room for (56 - 32) / 12 = 2 entries. It also keeps the index reads below inside the image.
  if (count > (size - kHeaderSize) / kEntrySize) return Status::corrupt;
  if (!fieldOk(p + 16) || !fieldOk(p + 20)) return Status::corrupt;
  if (readU32(p + 24) != msgImageChecksum(p, size)) return Status::corrupt;
  if (readU32(p + 28) != 0) return Status::corrupt;
  // The texts follow the index back to back, in index order, and fill the
  // file exactly: each entry must start where the previous text's NUL ends.
  std::size_t next = kHeaderSize + kEntrySize * static_cast<std::size_t>(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const char *row = p + kHeaderSize + kEntrySize * i;
    const std::uint32_t number = readU32(row);
    const std::size_t off = readU32(row + 4), len = readU32(row + 8);
    // The previous entry's number sits one row back, hence the i > 0 guard.
    if (i > 0 && number <= readU32(row - kEntrySize)) return Status::corrupt;
    // off < size is tested first so that size - 1 - off cannot wrap; the 1 keeps room for the NUL.
    // With size 48 and off 44, len may be at most 3.
    if (off != next || off >= size || len > size - 1 - off) return Status::corrupt;
    // An embedded NUL would make strlen in msgGet disagree with the recorded length.
    if (p[off + len] != '\0' || std::memchr(p + off, 0, len) != nullptr) return Status::corrupt;
    next = off + len + 1;
  }
  if (next != size) return Status::corrupt;
  h.count = count;
  h.facility = fieldText(p + 16);
  h.language = fieldText(p + 20);
  return Status::ok;
}

// Leaves path alone, so that a failed open can still show which file was tried.
Status finish(MessageHandle &h, Status st) {
  h.status = st;
  if (st != Status::ok) {
    h.image.clear();
    h.image.shrink_to_fit();
    h.count = 0;
    h.facility.clear();
    h.language.clear();
  }
  return st;
}

bool productOk(std::string_view s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

Status openFirst(MessageHandle &h, const std::vector<std::string> &dirs, const std::string &file) {
  msgClose(h);
  for (const std::string &dir : dirs) {
    std::string path = dir;
    if (path.empty() || path.back() != '/') path += '/';
    path += file;
    struct stat st {};
    // The first path that exists decides the outcome: if that file is corrupt or unreadable, its
    // status is returned and later directories are not tried.
    if (::stat(path.c_str(), &st) == 0) return msgOpenFile(h, path);
  }
  h.path = dirs.empty() ? file : dirs.front() + "/" + file;
  return finish(h, Status::notFound);
}

}  // namespace

Status msgOpen(MessageHandle &h, std::string_view product, std::string_view facility,
               std::string_view language) {
  const std::string file = msgFileName(facility, language);
  if (file.empty() || !productOk(product)) {
    msgClose(h);
    return finish(h, Status::badArgument);
  }
  return openFirst(h, msgSearchDirectories(product), file);
}

Status msgOpenIn(MessageHandle &h, std::string_view directories, std::string_view facility,
                 std::string_view language) {
  const std::string file = msgFileName(facility, language);
  if (file.empty()) {
    msgClose(h);
    return finish(h, Status::badArgument);
  }
  std::vector<std::string> dirs;
  while (!directories.empty()) {
    const std::size_t colon = directories.find(':');
    // Empty items, as in "a::b", are skipped. When no colon is left, npos makes substr take the
    // whole rest.
    if (colon != 0) dirs.emplace_back(directories.substr(0, colon));
    if (colon == std::string_view::npos) break;
    directories.remove_prefix(colon + 1);
  }
  return openFirst(h, dirs, file);
}

Status msgOpenFile(MessageHandle &h, const std::string &path) {
  msgClose(h);
  h.path = path;
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return finish(h, errno == ENOENT ? Status::notFound : Status::ioError);
  struct stat st {};
  // fstat asks about the open descriptor, not the path, so the checks apply to the very file that
  // is read.
  if (::fstat(fd.get(), &st) != 0) return finish(h, Status::ioError);
  if (!S_ISREG(st.st_mode)) return finish(h, Status::ioError);
  // Tested before the resize, so an oversized file cannot force a large allocation.
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) return finish(h, Status::corrupt);
  h.image.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < h.image.size()) {
    const ssize_t n = ::read(fd.get(), h.image.data() + got, h.image.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return finish(h, Status::ioError);
    if (n == 0) break;  // the file shrank while being read
    got += static_cast<std::size_t>(n);
  }
  // Trims the image to the bytes that arrived; validate compares that size with the one recorded
  // in the header.
  h.image.resize(got);
  return finish(h, validate(h));
}

Status msgOpenImage(MessageHandle &h, const void *bytes, std::size_t size) {
  msgClose(h);
  if (bytes == nullptr && size != 0) return finish(h, Status::badArgument);
  if (size > kMaxFileSize) return finish(h, Status::corrupt);
  const char *b = static_cast<const char *>(bytes);
  h.image.assign(b, b + size);
  return finish(h, validate(h));
}

const char *msgText(const MessageHandle &h, std::uint32_t number) {
  if (h.status != Status::ok || h.count == 0) return nullptr;
  const char *p = h.image.data();
  // Searches the half-open range [lo, hi): for 30 among 10, 20, 30, mid is 1, then lo becomes 2
  // and row 2 matches.
  std::size_t lo = 0, hi = h.count;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const char *row = p + kHeaderSize + kEntrySize * mid;
    const std::uint32_t n = readU32(row);
    if (n == number) return p + readU32(row + 4);
    if (n < number) lo = mid + 1;
    else hi = mid;
  }
  return nullptr;
}

std::ptrdiff_t msgGet(const MessageHandle &h, std::uint32_t number, char *buffer, std::size_t size) {
  // Emptied up front, so both error returns below leave an empty text behind.
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  const char *t = msgText(h, number);
  if (t == nullptr) return kMsgMissing;
  const std::size_t len = std::strlen(t);
  // A text of 5 bytes needs a size of 6 because of its NUL.
  if (buffer == nullptr || len + 1 > size) return kMsgNoRoom;
  std::memcpy(buffer, t, len + 1);
  return static_cast<std::ptrdiff_t>(len);
}

// clear alone keeps the vector's allocation, so shrink_to_fit asks for the memory back. The cache
// pointer is not touched and stays bound across a reopen.
void msgClose(MessageHandle &h) {
  h.status = Status::notOpen;
  h.image.clear();
  h.image.shrink_to_fit();
  h.count = 0;
  h.facility.clear();
  h.language.clear();
  h.path.clear();
}

void msgCacheInit(void *cache, std::size_t size, int) {
  if (cache != nullptr && size > 0) std::memset(cache, 0, size);
}

void msgCacheBind(MessageHandle &h, void *cache) { h.cache = cache; }

}  // namespace zmsg
