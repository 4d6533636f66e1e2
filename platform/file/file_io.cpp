// File objects over POSIX descriptors: open by mode word, buffered line
// reads and writes, key reads, flush, close and delete, and the replacing
// write that keeps the old file until the new one is whole.  Every system
// call that can be interrupted is retried on EINTR; every copy into a
// caller's buffer is bounded by the room the caller gave.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/file/file_internal.h"
#include "platform/file/io_fault.h"

namespace zfile {

namespace {

bool isReadDirection(uint32_t direction) { return direction == kDirRead || direction == kDirReadLines; }

// The open(2) flags of a mode word, or -1 for a mode the layer does not know.
int openFlags(uint32_t mode)
{
  switch (mode) {
    case kModeRead:
      return O_RDONLY;
    case kModeWriteCreate:
      return O_WRONLY | O_CREAT | O_APPEND;
    case kModeWriteReplace:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case kModeAppend:
      return O_WRONLY | O_APPEND;
    default:
      return -1;
  }
}

bool modeFitsDirection(uint32_t mode, uint32_t direction)
{
  if (openFlags(mode) < 0)
    return false;
  if (mode == kModeRead)
    return isReadDirection(direction);
  return direction == kDirWrite;
}

// A closed pipe is EPIPE here, not the end of the process: the layer holds
// SIGPIPE for its lifetime (layer.cpp), so no write pays for a guard.
// A failure is remembered (writeFailed): the close of a file that lost
// bytes on the way fails too, whatever its caller did with the write's
// result, and a replacing write never puts an incomplete file in place.
int writeAll(File &file, const char *text, size_t length)
{
  while (length > 0) {
    ssize_t n;
    if (int injected = file.standard ? 0 : ioFaultTake(IoKind::kWrite)) {
      errno = injected;
      n = -1;
    } else {
      n = ::write(file.fd, text, length);
    }
    if (n < 0) {
      if (errno == EINTR)
        continue;
      file.lastError = errno;
      file.writeFailed = true;
      return kFileOsError;
    }
    if (n == 0) {
      file.writeFailed = true;
      return kFileEndOfFile;
    }
    text += n;
    length -= static_cast<size_t>(n);
  }
  return kFileOk;
}

// Checks that a file may be read, and shows any pending prompt first.
int prepareRead(File *file)
{
  if (file == nullptr)
    return kFileBadArgument;
  if (file->fd < 0 || !isReadDirection(file->direction) || file->capacity == 0)
    return kFileNotOpen;
  if (file->layer != nullptr && file == &file->layer->input) {
    // As C stdio does for its streams: what was printed before a read of
    // standard input (a prompt without newline) shows before the read waits.
    // The stdio mode prints through the C stdout stream, so flush that too.
    fileDrain(file->layer->output);
    std::fflush(stdout);
  }
  if (file->readErrorPending) {
    file->readErrorPending = false;
    errno = file->lastError;
    return kFileOsError;
  }
  return kFileOk;
}

}  // namespace

ssize_t fileFill(File &file, bool stopOnInterrupt)
{
  file.start = 0;
  file.end = 0;
  for (;;) {
    ssize_t n = ::read(file.fd, file.buffer.get(), file.capacity);
    if (n < 0 && errno == EINTR && !stopOnInterrupt)
      continue;
    if (n < 0)
      file.lastError = errno;
    else
      file.end = static_cast<size_t>(n);
    return n;
  }
}

int fileDrain(File &file)
{
  if (file.end == 0 || file.direction != kDirWrite)
    return kFileOk;
  int result = writeAll(file, file.buffer.get(), file.end);
  file.end = 0;  // what could not be written is dropped; the error says so
  return result;
}

File *fileNewHandle(FileLayer *layer, FileName *name, uint32_t mode, uint32_t direction,
                    size_t bufferSize, int *status)
{
  auto fail = [status](int code) -> File * {
    if (status)
      *status = code;
    return nullptr;
  };
  if (layer == nullptr || name == nullptr)
    return fail(kFileBadArgument);
  if (!modeFitsDirection(mode, direction))
    return fail(kFileBadMode);
  if (bufferSize == 0)
    bufferSize = kStandardBufferSize;
  File *file = new (std::nothrow) File;
  if (file == nullptr)
    return fail(kFileNoMemory);
  file->buffer.reset(new (std::nothrow) char[bufferSize]);
  if (!file->buffer) {
    delete file;
    return fail(kFileNoMemory);
  }
  file->capacity = bufferSize;
  file->layer = layer;
  file->path = name->text;
  file->mode = mode;
  file->direction = direction;
  if (status)
    *status = kFileOk;
  return file;
}

namespace {

int openWith(File *file, int extraFlags)
{
  if (file == nullptr || file->standard || file->fd >= 0)
    return kFileBadArgument;
  int flags = openFlags(file->mode);
  if (flags < 0 || !modeFitsDirection(file->mode, file->direction))
    return kFileBadMode;
  int fd;
  do {
    fd = ::open(file->path.c_str(), flags | extraFlags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    file->lastError = errno;
    return kFileOsError;
  }
  if ((extraFlags & O_NONBLOCK) != 0) {
    int now = ::fcntl(fd, F_GETFL);
    if (now < 0 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) {
      file->lastError = errno;
      ::close(fd);
      errno = file->lastError;
      return kFileOsError;
    }
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    file->lastError = errno = EISDIR;
    return kFileOsError;
  }
  file->fd = fd;
  file->terminal = ::isatty(fd) == 1;
  file->start = file->end = 0;
  file->readErrorPending = false;
  file->writeFailed = false;
  return kFileOk;
}

// The name beside `path` that a replacing write goes to: in the same
// directory, so the rename that puts it in place stays on one file system.
std::string besideName(const std::string &path, unsigned attempt)
{
  char tail[48];
  std::snprintf(tail, sizeof tail, ".new-%ld-%u", static_cast<long>(::getpid()), attempt);
  return path + tail;
}

}  // namespace

ReplaceRoad replaceOpenBeside(const std::string &path, std::string *beside, int *fd)
{
  // Only a regular file of our own that we may write (or none) is replaced
  // by a rename: a link, a FIFO or a device is written where it is, as an
  // ordinary open writes it, and so is another user's file (a rename would
  // make it ours); a file we may not write fails as the open fails.
  struct stat old {};
  bool existed = ::lstat(path.c_str(), &old) == 0;
  if (!existed && errno != ENOENT)
    return ReplaceRoad::kInPlace;
  if (existed && (!S_ISREG(old.st_mode) || old.st_uid != ::geteuid() || ::access(path.c_str(), W_OK) != 0))
    return ReplaceRoad::kInPlace;
  for (unsigned attempt = 0; attempt < 16; ++attempt) {
    std::string name = besideName(path, attempt);
    int made;
    do {
      made = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (made < 0 && errno == EINTR);
    if (made < 0 && errno == EEXIST)
      continue;
    if (made < 0)
      break;  // no room beside it (a directory not writable): written in place
    if (existed && ::fchmod(made, old.st_mode & 07777) != 0) {
      int error = errno;
      ::close(made);
      ::unlink(name.c_str());
      errno = error;
      return ReplaceRoad::kFailed;
    }
    *fd = made;
    *beside = std::move(name);
    return ReplaceRoad::kBeside;
  }
  return ReplaceRoad::kInPlace;
}

int replaceSync(int fd)
{
  if (int injected = ioFaultTake(IoKind::kSync))
    return injected;
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

int replaceRename(const std::string &beside, const std::string &path)
{
  if (int injected = ioFaultTake(IoKind::kRename))
    return injected;
  return ::rename(beside.c_str(), path.c_str()) == 0 ? 0 : errno;
}

int fileOpen(File *file) { return openWith(file, 0); }

int fileOpenReplacing(File *file)
{
  if (file == nullptr || file->standard || file->fd >= 0)
    return kFileBadArgument;
  if (file->mode != kModeWriteReplace || file->direction != kDirWrite)
    return kFileBadMode;
  std::string beside;
  int fd = -1;
  switch (replaceOpenBeside(file->path, &beside, &fd)) {
    case ReplaceRoad::kInPlace:
      return openWith(file, 0);
    case ReplaceRoad::kFailed:
      file->lastError = errno;
      return kFileOsError;
    case ReplaceRoad::kBeside:
      break;
  }
  file->fd = fd;
  file->besidePath = std::move(beside);
  file->terminal = false;
  file->start = file->end = 0;
  file->readErrorPending = false;
  file->writeFailed = false;
  return kFileOk;
}

int fileOpenNoWait(File *file)
{
  if (file != nullptr && file->mode != kModeRead)
    return kFileBadMode;
  return openWith(file, O_NONBLOCK);
}

int fileFacts(const File *file, FileFacts *facts)
{
  if (file == nullptr || facts == nullptr)
    return kFileBadArgument;
  if (file->fd < 0 || file->standard)
    return kFileNotOpen;
  struct stat st {};
  if (::fstat(file->fd, &st) != 0)
    return kFileOsError;
  facts->owner = static_cast<uint32_t>(st.st_uid);
  facts->permissions = static_cast<uint32_t>(st.st_mode & 07777);
  facts->regular = S_ISREG(st.st_mode);
  return kFileOk;
}

int fileClose(File *file)
{
  if (file == nullptr)
    return kFileOk;
  if (file->standard)
    return fileDrain(*file);
  int result = kFileOk;
  if (file->fd >= 0) {
    result = fileDrain(*file);
    if (result == kFileOk && file->writeFailed) {
      errno = file->lastError != 0 ? file->lastError : EIO;
      result = kFileOsError;
    }
    bool replacing = !file->besidePath.empty();
    if (replacing && result == kFileOk) {
      if (int error = replaceSync(file->fd)) {
        file->lastError = errno = error;
        result = kFileOsError;
      }
    }
    if (::close(file->fd) != 0 && result == kFileOk) {
      file->lastError = errno;
      result = kFileOsError;
    }
    file->fd = -1;
    if (replacing && result == kFileOk) {
      if (int error = replaceRename(file->besidePath, file->path)) {
        file->lastError = errno = error;
        result = kFileOsError;
      }
    }
    if (replacing && result != kFileOk) {
      // The old file stays as it was; the incomplete new one goes.
      int error = errno;
      ::unlink(file->besidePath.c_str());
      errno = error;
    }
  }
  int savedErrno = errno;
  delete file;
  errno = savedErrno;
  return result;
}

int fileDelete(FileLayer *layer, std::string_view name)
{
  if (layer == nullptr)
    return kFileBadArgument;
  if (name.empty() || name.find('\0') != std::string_view::npos)
    return kFileBadName;
  std::string path(name);
  return ::unlink(path.c_str()) == 0 ? kFileOk : kFileOsError;
}

int fileRead(File *file, char *buffer, size_t maxBytes)
{
  int ready = prepareRead(file);
  if (ready != kFileOk)
    return ready;
  if (buffer == nullptr)
    return kFileBadArgument;
  if (maxBytes > INT_MAX)
    maxBytes = INT_MAX;
  size_t got = 0;
  while (got < maxBytes) {
    if (file->start == file->end) {
      ssize_t n = fileFill(*file, false);
      if (n == 0)
        return got > 0 ? static_cast<int>(got) : kFileEndOfFile;
      if (n < 0) {
        if (got == 0)
          return kFileOsError;
        file->readErrorPending = true;
        return static_cast<int>(got);
      }
    }
    const char *from = file->buffer.get() + file->start;
    size_t take = file->end - file->start;
    if (take > maxBytes - got)
      take = maxBytes - got;
    const void *newline = std::memchr(from, '\n', take);
    if (newline != nullptr)
      take = static_cast<size_t>(static_cast<const char *>(newline) - from) + 1;
    std::memcpy(buffer + got, from, take);
    got += take;
    file->start += take;
    if (newline != nullptr)
      break;
  }
  return static_cast<int>(got);
}

int fileReadKey(File *file)
{
  int ready = prepareRead(file);
  if (ready != kFileOk)
    return ready;
  if (file->start == file->end) {
    ssize_t n = fileFill(*file, false);
    if (n == 0)
      return kFileEndOfFile;
    if (n < 0)
      return kFileOsError;
  }
  unsigned char key = static_cast<unsigned char>(file->buffer[file->start++]);
  if (file->terminal && key != '\n') {
    // A terminal in line mode delivers the whole line at once: drop what
    // remains of it, so the answer to "press a key" is not read as input.
    const char *from = file->buffer.get() + file->start;
    const void *newline = std::memchr(from, '\n', file->end - file->start);
    file->start = newline ? file->start + static_cast<size_t>(static_cast<const char *>(newline) - from) + 1
                          : file->end;
  }
  return key;
}

int fileWrite(File *file, const char *text, size_t length)
{
  if (file == nullptr || (text == nullptr && length > 0))
    return kFileBadArgument;
  if (file->fd < 0 || file->direction != kDirWrite)
    return kFileNotOpen;
  if (length == 0)
    return kFileOk;
  if (file->unbuffered || file->capacity == 0)
    return writeAll(*file, text, length);
  if (length <= file->capacity - file->end) {
    std::memcpy(file->buffer.get() + file->end, text, length);
    file->end += length;
    return kFileOk;
  }
  int drained = fileDrain(*file);
  if (drained != kFileOk)
    return drained;
  if (length >= file->capacity)
    return writeAll(*file, text, length);
  std::memcpy(file->buffer.get(), text, length);
  file->end = length;
  return kFileOk;
}

bool fileWriteWindow(File *file, FileWriteWindow *window)
{
  if (file == nullptr || file->fd < 0 || file->direction != kDirWrite || file->unbuffered || file->capacity == 0)
    return false;
  *window = FileWriteWindow{file->buffer.get(), file->capacity, &file->end};
  return true;
}

int fileFlush(File *file)
{
  if (file == nullptr)
    return kFileBadArgument;
  if (file->fd < 0)
    return kFileNotOpen;
  return fileDrain(*file);
}

int fileLastOsError(const File *file) { return file ? file->lastError : 0; }

bool fileIsTerminal(const File *file) { return file != nullptr && file->terminal; }

}  // namespace zfile
