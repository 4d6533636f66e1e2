// Plain operating-system streams (FILE*) for the stdio mode: open by mode
// word, writes, flush and close.  A write to a closed pipe is an error
// result, not the end of the process: the file layer holds SIGPIPE while it
// lives (layer.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

#include "platform/file/file_internal.h"

namespace zfile {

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
  return std::fclose(stream) == 0 ? 0 : -1;
}

}  // namespace zfile
