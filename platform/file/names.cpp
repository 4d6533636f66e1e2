// Name objects and search paths.  A name made with a path is looked up in the
// path's directories in order; the first directory that holds an entry of
// that name (other than a directory) gives the full name.
#include <sys/stat.h>

#include <new>

#include "platform/file/file_internal.h"

namespace zfile {

namespace {

// Names go to the system through c_str(), where an embedded NUL would silently end them early.
bool hasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Follows symbolic links, so a link to a directory is refused as well. Any failure of stat, not
// just a missing entry, counts as not found.
bool isFileEntry(const std::string &path)
{
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// T cannot be deduced from the arguments, so each caller names the type whose null pointer it
// returns.
template <typename T>
T *failWith(int *status, int code)
{
  if (status)
    *status = code;
  return nullptr;
}

// The first full name under which the path holds `name`, or empty.
std::string lookUp(const FilePath &path, std::string_view name)
{
  // A name from the root skips the directories altogether. The name must not be empty here;
  // fileMakeName has checked that.
  if (name.front() == '/') {
    std::string full(name);
    return isFileEntry(full) ? full : std::string();
  }
  for (const std::string &dir : path.directories) {
    std::string full = dir;
    // back() needs a directory that is not empty: fileMakePath skips empty ones and filePathAdd
    // refuses them.
    if (full.back() != '/')
      full += '/';
    full.append(name);
    // A full name over the limit is passed over and the search goes on, since a later, shorter
    // directory may still hold the file.
    if (full.size() <= kMaxNameLength && isFileEntry(full))
      return full;
  }
  return std::string();
}

}  // namespace

// Splits the list at colons and drops empty pieces, so "/a::/b:" gives "/a" and "/b". An empty
// list gives a path without directories, which can find only names that begin with '/'. The caller
// frees the result with fileFreeHandle.
FilePath *fileMakePath(FileLayer *layer, std::string_view list, int *status)
{
  if (layer == nullptr)
    return failWith<FilePath>(status, kFileBadArgument);
  if (hasNul(list))
    return failWith<FilePath>(status, kFileBadName);
  FilePath *path = new (std::nothrow) FilePath;
  if (path == nullptr)
    return failWith<FilePath>(status, kFileNoMemory);
  path->layer = layer;
  while (!list.empty()) {
    size_t colon = list.find(':');
    std::string_view dir = list.substr(0, colon);
    if (!dir.empty())
      path->directories.emplace_back(dir);
    if (colon == std::string_view::npos)
      break;
    list.remove_prefix(colon + 1);
  }
  if (status)
    *status = kFileOk;
  return path;
}

int filePathAdd(FilePath *path, std::string_view directory)
{
  if (path == nullptr)
    return kFileBadArgument;
  if (directory.empty() || hasNul(directory))
    return kFileBadName;
  if (directory.size() > kMaxNameLength)
    return kFileTooLong;
  path->directories.emplace_back(directory);
  return kFileOk;
}

// A null path is accepted, as delete ignores it.
int fileFreeHandle(FilePath *path)
{
  delete path;
  return kFileOk;
}

// Without a path the text is taken as it stands, with no check that the file exists. With one, the
// search runs now and its result is stored, so directories added to the path later do not change
// this name.
FileName *fileMakeName(FileLayer *layer, std::string_view name, FilePath *path, int *status)
{
  if (layer == nullptr)
    return failWith<FileName>(status, kFileBadArgument);
  if (name.empty() || hasNul(name))
    return failWith<FileName>(status, kFileBadName);
  if (name.size() > kMaxNameLength)
    return failWith<FileName>(status, kFileTooLong);
  std::string full;
  if (path == nullptr) {
    full.assign(name);
  } else {
    full = lookUp(*path, name);
    if (full.empty())
      return failWith<FileName>(status, kFileNotFound);
  }
  FileName *object = new (std::nothrow) FileName;
  if (object == nullptr)
    return failWith<FileName>(status, kFileNoMemory);
  object->layer = layer;
  object->text = std::move(full);
  if (status)
    *status = kFileOk;
  return object;
}

// The pointer is into the name object and is dead once fileFreeName has run.
const char *fileNameText(const FileName *name) { return name ? name->text.c_str() : ""; }

int fileFreeName(FileName *name)
{
  delete name;
  return kFileOk;
}

}  // namespace zfile
