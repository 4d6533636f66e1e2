// Where message files are looked for: the file name of a facility and
// language, and the ordered list of directories msgOpen searches.
#include <cstdlib>

#include "platform/msg/msg.h"

namespace zmsg {
namespace {

// Builds the lower-case file name for a facility and language, and the ordered list of directories
// in which to look for it. Nothing here touches the file system, so a listed directory need not
// exist. The environment is read afresh on each msgSearchDirectories call, so a change to it takes
// effect at the next open.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool nameOk(std::string_view s) {
  if (s.empty() || s.size() > 3) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

void splitInto(std::string_view list, std::vector<std::string> &out) {
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view dir = list.substr(0, colon);
    // Empty items add nothing: ":a::b:" gives just a and b.
    if (!dir.empty()) out.emplace_back(dir);
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
}

}  // namespace

std::string msgFileName(std::string_view facility, std::string_view language) {
  // msgOpen and msgOpenIn report the empty name as a bad argument.
  if (!nameOk(facility) || !nameOk(language)) return {};
  std::string name;
  for (char c : facility) name += lower(c);
  for (char c : language) name += lower(c);
  return name + ".msb";
}

std::vector<std::string> msgSearchDirectories(std::string_view product) {
  std::vector<std::string> dirs;
  const char *override = std::getenv("QUILLET_MESG_PATH");
  if (override != nullptr && override[0] != '\0') {
    splitInto(override, dirs);
    // Returns even if dirs is empty: a value of ":" names no directory, yet the defaults below are
    // still not used.
    return dirs;
  }
  const char *home = std::getenv("ZENDAL_HOME");
  if (home != nullptr && home[0] != '\0' && !product.empty()) {
    std::string dir(home);
    if (dir.back() != '/') dir += '/';
    for (char c : product) dir += lower(c);
    dirs.push_back(dir + "/mesg");
  }
#ifdef ZPLAT_MSG_BUILD_DIR
  dirs.emplace_back(ZPLAT_MSG_BUILD_DIR);
#endif
#ifdef ZPLAT_MSG_INSTALL_DIR
  dirs.emplace_back(ZPLAT_MSG_INSTALL_DIR);
#endif
  return dirs;
}

}  // namespace zmsg
