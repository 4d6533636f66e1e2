// Splitting a file name into directory, base name and extension, and
// building one back.  The parts are views into the text that was split, so a
// split never allocates and never fails on a well-formed name.
#include <cstring>

#include "platform/file/file.h"

namespace zfile {

namespace {

// Appends a part; an empty view may carry a null pointer, which memcpy must
// never see.
char *put(char *p, std::string_view part)
{
  if (!part.empty())
    std::memcpy(p, part.data(), part.size());
  return p + part.size();
}

}  // namespace

int osSplitFileName(std::string_view name, FileNameParts *parts)
{
  if (parts == nullptr)
    return kFileBadArgument;
  *parts = FileNameParts{};
  if (name.empty() || name.find('\0') != std::string_view::npos)
    return kFileBadName;
  size_t slash = name.rfind('/');
  std::string_view last = name;
  if (slash != std::string_view::npos) {
    parts->directory = name.substr(0, slash + 1);
    last = name.substr(slash + 1);
  }
  size_t dot = last.rfind('.');
  // ".profile" has no extension; "." and ".." are directories, not names.
  if (dot == std::string_view::npos || dot == 0 || last == "..") {
    parts->base = last;
    return kFileOk;
  }
  parts->base = last.substr(0, dot);
  parts->extension = last.substr(dot + 1);
  parts->hasExtension = true;
  return kFileOk;
}

int osBuildFileName(const FileNameParts &parts, char *out, size_t size, size_t *length)
{
  if (length)
    *length = 0;
  if (out == nullptr || size == 0)
    return kFileBadArgument;
  out[0] = '\0';
  if (parts.base.empty() && parts.directory.empty())
    return kFileBadName;
  bool dot = parts.hasExtension || !parts.extension.empty();
  size_t total = parts.directory.size() + parts.base.size() + (dot ? 1 : 0) + parts.extension.size();
  if (total >= size)
    return kFileTooLong;
  char *p = put(out, parts.directory);
  p = put(p, parts.base);
  if (dot)
    *p++ = '.';
  p = put(p, parts.extension);
  *p = '\0';
  if (length)
    *length = total;
  return kFileOk;
}

}  // namespace zfile
