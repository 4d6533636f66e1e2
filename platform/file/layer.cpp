// The file-layer context of one instance: product words, installation kind,
// the three standard files and the instance's hold on SIGPIPE.  Made by
// fileInit, released by fileTerminate.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

#include "platform/file/file_internal.h"

namespace zfile {

namespace {

uint8_t findInstallKind(const std::string &product)
{
  const char *home = std::getenv("ZENDAL_HOME");
  if (home == nullptr || *home == '\0')
    return kInstallNone;
  std::string dir(home);
  if (dir.back() != '/')
    dir += '/';
  dir += product;
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return kInstallFull;
  return kInstallFlat;
}

// Does nothing.  While it is SIGPIPE's handler a write to a closed pipe fails
// with EPIPE instead of ending the process.  Unlike SIG_IGN, a caught signal
// goes back to its default across exec, so HOST commands and other children
// start with the SIGPIPE they expect.
void onBrokenPipe(int) {}

// Takes SIGPIPE for the layer's lifetime, once, instead of guarding every
// write.  Only the default action is replaced: a signal already ignored
// needs nothing, and a handler of the embedding program is its own affair.
void holdBrokenPipe(FileLayer &layer)
{
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) != 0)
    return;
  if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL)
    return;
  sigset_t pending;
  sigemptyset(&pending);
  layer.pipePendingBefore = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  struct sigaction ours {};
  ours.sa_handler = onBrokenPipe;
  sigemptyset(&ours.sa_mask);
  ours.sa_flags = SA_RESTART;
  layer.brokenPipeHeld = sigaction(SIGPIPE, &ours, &layer.savedPipeAction) == 0;
}

// Gives the caller its SIGPIPE action back.  A SIGPIPE still pending (raised
// while a thread blocked it) is consumed first: under the default action it
// would end the process later for a write long over; one that was pending
// before the layer began is the caller's and stays.  When someone replaced
// the handler since, the signal is theirs now and stays as it is.
void releaseBrokenPipe(FileLayer &layer)
{
  if (!layer.brokenPipeHeld)
    return;
  layer.brokenPipeHeld = false;
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
      current.sa_handler != onBrokenPipe)
    return;
  sigset_t pending;
  sigemptyset(&pending);
  if (!layer.pipePendingBefore && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    struct timespec zero {};
    while (sigtimedwait(&set, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  sigaction(SIGPIPE, &layer.savedPipeAction, nullptr);
}

}  // namespace

void fileInitStandard(File &file, FileLayer *layer, int fd, uint32_t direction, bool unbuffered)
{
  file.layer = layer;
  file.fd = fd;
  file.standard = true;
  file.unbuffered = unbuffered;
  file.direction = direction;
  file.mode = direction == kDirWrite ? kModeAppend : kModeRead;
  file.terminal = ::isatty(fd) == 1;
  file.path = fd == 0 ? "<stdin>" : fd == 1 ? "<stdout>" : "<stderr>";
  if (!unbuffered) {
    file.buffer.reset(new (std::nothrow) char[kStandardBufferSize]);
    file.capacity = file.buffer ? kStandardBufferSize : 0;
  }
}

FileLayer *fileInit(std::string_view product, std::string_view productKit, uint8_t *installKind,
                    int *status)
{
  if (product.empty()) {
    if (status)
      *status = kFileBadArgument;
    return nullptr;
  }
  FileLayer *layer = new (std::nothrow) FileLayer;
  if (layer == nullptr) {
    if (status)
      *status = kFileNoMemory;
    return nullptr;
  }
  layer->product.assign(product);
  layer->productKit.assign(productKit);
  layer->installKind = findInstallKind(layer->product);
  fileInitStandard(layer->input, layer, 0, kDirRead, false);
  fileInitStandard(layer->output, layer, 1, kDirWrite, false);
  fileInitStandard(layer->error, layer, 2, kDirWrite, true);
  if (!layer->input.buffer || !layer->output.buffer) {
    delete layer;
    if (status)
      *status = kFileNoMemory;
    return nullptr;
  }
  holdBrokenPipe(*layer);
  if (installKind)
    *installKind = layer->installKind;
  if (status)
    *status = kFileOk;
  return layer;
}

void fileTerminate(FileLayer *layer)
{
  if (layer == nullptr)
    return;
  fileDrain(layer->output);
  osRestoreEcho(layer);
  releaseBrokenPipe(*layer);
  delete layer;
}

File *fileStdin(FileLayer *layer) { return layer ? &layer->input : nullptr; }
File *fileStdout(FileLayer *layer) { return layer ? &layer->output : nullptr; }
File *fileStderr(FileLayer *layer) { return layer ? &layer->error : nullptr; }

uint8_t fileInstallKind(const FileLayer *layer) { return layer ? layer->installKind : uint8_t{kInstallNone}; }

int fileVfsKind(const FileLayer *, std::string_view, int, int) { return kVfsOsFiles; }

}  // namespace zfile
