// The file-layer context of one instance: product words, installation kind
// and the three standard files.  Made by fileInit, released by fileTerminate.
#include <sys/stat.h>
#include <unistd.h>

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
  delete layer;
}

File *fileStdin(FileLayer *layer) { return layer ? &layer->input : nullptr; }
File *fileStdout(FileLayer *layer) { return layer ? &layer->output : nullptr; }
File *fileStderr(FileLayer *layer) { return layer ? &layer->error : nullptr; }

uint8_t fileInstallKind(const FileLayer *layer) { return layer ? layer->installKind : uint8_t{kInstallNone}; }

int fileVfsKind(const FileLayer *, std::string_view, int, int) { return kVfsOsFiles; }

}  // namespace zfile
