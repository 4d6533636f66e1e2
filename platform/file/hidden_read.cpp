// The hidden line read for passwords.  On a terminal, echo is off only for
// the read itself: the settings are put back on every way out of
// osPromptNoEcho, and osRestoreEcho lets a signal handler put them back if
// the process is about to end while the read waits.  The bytes of the line
// are wiped from the standard input's buffer as they are consumed.
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file/file_internal.h"

namespace zfile {

namespace {

// Consumes one line from the input, keeping at most room bytes of it (the
// newline is never kept).  Returns kFileOk when a newline ended the line or
// some bytes came before the end of file, else kFileEndOfFile, kFileOsError
// or kFileInterrupted.
int readHiddenLine(File &in, bool stopOnInterrupt, char *buffer, size_t room, size_t *length)
{
  size_t kept = 0;
  bool any = false;
  for (;;) {
    if (in.start == in.end) {
      ssize_t n = fileFill(in, stopOnInterrupt);
      if (n == 0)
        break;
      if (n < 0)
        return in.lastError == EINTR ? kFileInterrupted : kFileOsError;
    }
    char *from = in.buffer.get() + in.start;
    size_t avail = in.end - in.start;
    const void *newline = memchr(from, '\n', avail);
    size_t lineBytes = newline ? static_cast<size_t>(static_cast<const char *>(newline) - from) : avail;
    size_t keep = lineBytes <= room - kept ? lineBytes : room - kept;
    if (keep > 0)
      memcpy(buffer + kept, from, keep);
    kept += keep;
    any = any || lineBytes > 0 || newline != nullptr;
    size_t consumed = newline ? lineBytes + 1 : avail;
    explicit_bzero(from, consumed);
    in.start += consumed;
    *length = kept;
    if (newline)
      return kFileOk;
  }
  return any ? kFileOk : kFileEndOfFile;
}

}  // namespace

int osPromptNoEcho(FileLayer *layer, const char *prompt, size_t promptLength, char *buffer,
                   size_t size, size_t *length)
{
  size_t ignored = 0;
  if (length == nullptr)
    length = &ignored;
  *length = 0;
  if (layer == nullptr || buffer == nullptr || size == 0)
    return kFileBadArgument;
  buffer[0] = '\0';
  File &in = layer->input;
  if (prompt != nullptr && promptLength > 0)
    fileWrite(&layer->output, prompt, promptLength);
  fileDrain(layer->output);
  std::fflush(stdout);
  if (in.readErrorPending) {
    in.readErrorPending = false;
    errno = in.lastError;
    return kFileOsError;
  }

  struct termios settings {};
  bool terminal = ::tcgetattr(in.fd, &settings) == 0;
  if (terminal) {
    layer->savedTerminal = settings;
    layer->echoOff = 1;
    struct termios quiet = settings;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
    quiet.c_lflag |= ECHONL;
    if (::tcsetattr(in.fd, TCSAFLUSH, &quiet) != 0) {
      int error = errno;
      osRestoreEcho(layer);
      in.lastError = errno = error;
      return kFileOsError;
    }
  }
  int result = readHiddenLine(in, terminal, buffer, size - 1, length);
  int error = errno;
  if (terminal)
    osRestoreEcho(layer);
  if (result != kFileOk) {
    explicit_bzero(buffer, size);
    *length = 0;
    errno = error;
    return result;
  }
  buffer[*length] = '\0';
  return kFileOk;
}

void osRestoreEcho(FileLayer *layer)
{
  if (layer == nullptr || layer->echoOff == 0)
    return;
  int savedErrno = errno;
  ::tcsetattr(layer->input.fd, TCSANOW, &layer->savedTerminal);
  layer->echoOff = 0;
  errno = savedErrno;
}

}  // namespace zfile
