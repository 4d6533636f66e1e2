// The records behind the file layer's opaque handles, shared by the files of
// platform/file and by nothing else.
#ifndef ZPLAT_FILE_FILE_INTERNAL_H
#define ZPLAT_FILE_FILE_INTERNAL_H

#include <signal.h>
#include <sys/types.h>
#include <termios.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/file/file.h"

namespace zfile {

struct File {
  FileLayer *layer = nullptr;
  std::string path;             // the name opened (copied: the name object may go first)
  uint32_t mode = 0;
  uint32_t direction = 0;
  int fd = -1;
  bool standard = false;        // one of the layer's three; never closed by fileClose
  bool unbuffered = false;      // writes go straight out (standard error)
  bool terminal = false;
  std::unique_ptr<char[]> buffer;
  size_t capacity = 0;
  size_t start = 0;             // reading: next byte to hand out
  size_t end = 0;               // reading: end of the valid bytes; writing: bytes held
  int lastError = 0;
  bool readErrorPending = false;  // an error met after part of a line was returned
  bool writeFailed = false;     // a write failed: what the file holds is not what was written
  // A replacing open (fileOpenReplacing): the name written, beside `path`,
  // renamed over it when the file closes whole; empty otherwise.
  std::string besidePath;
};

struct FilePath {
  FileLayer *layer = nullptr;
  std::vector<std::string> directories;
};

struct FileName {
  FileLayer *layer = nullptr;
  std::string text;
};

struct FileLayer {
  std::string product;
  std::string productKit;
  uint8_t installKind = kInstallNone;
  File input;
  File output;
  File error;
  // The terminal settings a hidden read replaced, and whether they are still
  // to be put back.  Read by osRestoreEcho from signal handlers.
  struct termios savedTerminal {};
  volatile sig_atomic_t echoOff = 0;
  // The SIGPIPE action this layer replaced (layer.cpp), put back by
  // fileTerminate when brokenPipeHeld is set.
  struct sigaction savedPipeAction {};
  bool brokenPipeHeld = false;
  bool pipePendingBefore = false;  // a SIGPIPE of the caller's was pending already
};

// Sets up one of the layer's standard files over an inherited descriptor.
void fileInitStandard(File &file, FileLayer *layer, int fd, uint32_t direction, bool unbuffered);
// Writes out the buffered bytes of a file opened for writing.
int fileDrain(File &file);
// Refills a file's read buffer: > 0 bytes now held, 0 end of file, -1 error
// (kept in lastError).  EINTR is retried unless stopOnInterrupt is set.
ssize_t fileFill(File &file, bool stopOnInterrupt);

// The steps of a write that replaces a whole file, shared by file objects
// (fileOpenReplacing) and stdio-mode streams (fileOsOpenReplacing).
enum class ReplaceRoad {
  kBeside,   // *fd is open on *beside, a new file next to `path`
  kInPlace,  // not a regular file of our own, or no room beside it: open `path` itself
  kFailed,   // errno tells why
};
// Chooses the road for `path` and, for kBeside, makes the new file (with
// the old file's permission bits when there is one).
ReplaceRoad replaceOpenBeside(const std::string &path, std::string *beside, int *fd);
// fsync(2) of the new file (0, or the errno); the I/O-failure road may fail it.
int replaceSync(int fd);
// Renames the new file over the old one (0, or the errno); the
// I/O-failure road may fail it.
int replaceRename(const std::string &beside, const std::string &path);

}  // namespace zfile

#endif
