// Plain operating-system streams (FILE*) for the stdio mode: open by mode
// word, writes, flush and close, and the replacing write that keeps the old
// file until the new one is whole.  A write to a closed pipe is an error
// result, not the end of the process: the file layer holds SIGPIPE while it
// lives (layer.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

#include "platform/file/file_internal.h"
#include "platform/file/io_fault.h"

namespace zfile {

struct OsReplacement {
  std::string path;    // the name the text is for
  std::string beside;  // the new file it goes to until the close
};

namespace {

// The standard streams stay out of the I/O-failure road: nothing could
// report their failure.
bool namedStream(FILE *stream) { return ::fileno(stream) > 2; }

}  // namespace

FILE *fileOsOpen(const char *name, uint32_t mode, int *osError)
{
  int flags;
  const char *how;
  switch (mode) {
    case kModeRead:
      flags = O_RDONLY;
      how = "r";
      break;
    case kModeWriteCreate:
    case kModeAppend:
      flags = O_WRONLY | O_CREAT | O_APPEND;
      how = "a";
      break;
    case kModeWriteReplace:
      flags = O_WRONLY | O_CREAT | O_TRUNC;
      how = "w";
      break;
    default:
      if (osError)
        *osError = EINVAL;
      return nullptr;
  }
  if (name == nullptr || *name == '\0') {
    if (osError)
      *osError = ENOENT;
    return nullptr;
  }
  int fd;
  do {
    fd = ::open(name, flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (osError)
      *osError = errno;
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    if (osError)
      *osError = EISDIR;
    return nullptr;
  }
  FILE *stream = ::fdopen(fd, how);
  if (stream == nullptr) {
    int error = errno;
    ::close(fd);
    errno = error;
    if (osError)
      *osError = error;
    return nullptr;
  }
  if (osError)
    *osError = 0;
  return stream;
}

int fileOsPrintf(FILE *stream, const char *format, ...)
{
  if (stream == nullptr || format == nullptr)
    return -1;
  va_list args;
  va_start(args, format);
  int n = std::vfprintf(stream, format, args);
  va_end(args);
  return n < 0 ? -1 : n;
}

int fileOsWrite(FILE *stream, const char *text, size_t length)
{
  if (stream == nullptr || (text == nullptr && length > 0))
    return -1;
  if (length == 0)
    return 0;
  if (namedStream(stream)) {
    if (int injected = ioFaultTake(IoKind::kWrite)) {
      // Marks the stream failed as a real failed write would, so that its
      // close reports it: a read on a write-only stream sets the stream's
      // error indicator.
      (void)std::fgetc(stream);
      errno = injected;
      return -1;
    }
  }
  return std::fwrite(text, 1, length, stream) == length ? 0 : -1;
}

int fileOsFlush(FILE *stream)
{
  if (stream == nullptr)
    return -1;
  return std::fflush(stream) == 0 ? 0 : -1;
}

int fileOsClose(FILE *stream)
{
  if (stream == nullptr)
    return -1;
  // A write that failed earlier makes the close fail: what the file holds
  // is not what was written.
  bool failed = std::ferror(stream) != 0;
  if (std::fclose(stream) != 0)
    return -1;
  if (failed) {
    errno = EIO;
    return -1;
  }
  return 0;
}

FILE *fileOsOpenReplacing(const char *name, OsReplacement **pending, int *osError)
{
  *pending = nullptr;
  if (name == nullptr || *name == '\0')
    return fileOsOpen(name, kModeWriteReplace, osError);
  std::string path(name);
  std::string beside;
  int fd = -1;
  switch (replaceOpenBeside(path, &beside, &fd)) {
    case ReplaceRoad::kInPlace:
      return fileOsOpen(name, kModeWriteReplace, osError);
    case ReplaceRoad::kFailed:
      if (osError)
        *osError = errno;
      return nullptr;
    case ReplaceRoad::kBeside:
      break;
  }
  FILE *stream = ::fdopen(fd, "w");
  if (stream == nullptr) {
    int error = errno;
    ::close(fd);
    ::unlink(beside.c_str());
    errno = error;
    if (osError)
      *osError = error;
    return nullptr;
  }
  *pending = new OsReplacement{std::move(path), std::move(beside)};
  if (osError)
    *osError = 0;
  return stream;
}

int fileOsCloseReplacing(FILE *stream, OsReplacement *pending)
{
  if (pending == nullptr)
    return fileOsClose(stream);
  std::unique_ptr<OsReplacement> owned(pending);
  if (stream == nullptr) {
    ::unlink(owned->beside.c_str());
    return -1;
  }
  int error = std::fflush(stream) == 0 ? 0 : errno;
  if (error == 0 && std::ferror(stream) != 0)
    error = EIO;
  if (error == 0)
    error = replaceSync(::fileno(stream));
  if (std::fclose(stream) != 0 && error == 0)
    error = errno;
  if (error == 0)
    error = replaceRename(owned->beside, owned->path);
  if (error == 0)
    return 0;
  // The old file stays as it was; the incomplete new one goes.
  ::unlink(owned->beside.c_str());
  errno = error;
  return -1;
}

}  // namespace zfile
