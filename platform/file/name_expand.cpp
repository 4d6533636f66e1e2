// Expansion of file names: environment references, the installation home
// and backslash escapes, done by a byte loop over the text.  No shell, no
// globbing, no command substitution: a value is inserted as it stands and is
// never scanned again.  Also the bounded environment read.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file/file.h"

namespace zfile {

namespace {

// Appends to a caller's buffer, never past size - 1 bytes; remembers whether
// anything was cut.
struct BoundedOut {
  char *out;
  size_t room;  // size - 1
  size_t used = 0;
  bool cut = false;

  void add(std::string_view text)
  {
    // The room left is room - used, which cannot wrap because used never passes room. With room 4
    // and used 3, adding "abc" copies one byte and sets cut.
    size_t take = text.size() <= room - used ? text.size() : room - used;
    if (take > 0)
      std::memcpy(out + used, text.data(), take);
    used += take;
    if (take < text.size())
      cut = true;
  }
  void add(char c) { add(std::string_view(&c, 1)); }
};

bool isNameStart(char c) { return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// The whole view must be a name: "A1" and "_x" pass, while "", "1A" and "A-B" fail.
bool isVariableName(std::string_view name)
{
  if (name.empty() || !isNameStart(name.front()))
    return false;
  for (char c : name)
    if (!isNameChar(c))
      return false;
  return true;
}

// A view into the name has no NUL after it, so it is copied before getenv sees it. Null means the
// variable is not set; a variable set to nothing gives "" and expands to no text.
const char *lookUpVariable(std::string_view name)
{
  std::string key(name);
  return std::getenv(key.c_str());
}

}  // namespace

// Once the arguments and the name pass the first checks, an error no longer stops the work. The
// rest is still expanded, out holds a terminated text, and the status tells the first thing that
// went wrong.
int osExpandName(std::string_view name, char *out, size_t size, size_t *length)
{
  if (length)
    *length = 0;
  if (out == nullptr || size == 0)
    return kFileBadArgument;
  out[0] = '\0';
  if (name.empty() || name.find('\0') != std::string_view::npos)
    return kFileBadName;

  BoundedOut result{out, size - 1};
  int status = kFileOk;
  // Keeps the first error only, so a later one cannot hide it.
  auto note = [&status](int code) {
    if (status == kFileOk)
      status = code;
  };
  size_t i = 0;
  // The '?' stands for the home only as the whole name or before a '/'; in "?x" or "a?" it is an
  // ordinary character.
  if (name[0] == '?' && (name.size() == 1 || name[1] == '/')) {
    const char *home = std::getenv("ZENDAL_HOME");
    if (home == nullptr || *home == '\0') {
      note(kFileUndefinedVariable);
      result.add('?');
    } else {
      std::string_view h(home);
      // Avoids a doubled slash: home "/opt/z/" with "?/lib" gives "/opt/z/lib". A home of "/"
      // alone is left as it is, so that it never becomes empty.
      if (name.size() > 1 && h.size() > 1 && h.back() == '/')
        h.remove_suffix(1);
      result.add(h);
    }
    i = 1;
  }
  while (i < name.size()) {
    char c = name[i];
    if (c == '\\') {
      // The escaped character is copied without a look at its meaning, so "\$A" gives "$A". A
      // backslash at the very end has nothing to escape and stands for itself.
      if (i + 1 < name.size()) {
        result.add(name[i + 1]);
        i += 2;
      } else {
        result.add(c);
        ++i;
      }
      continue;
    }
    if (c != '$') {
      result.add(c);
      ++i;
      continue;
    }
    std::string_view var;
    size_t next;
    if (i + 1 < name.size() && name[i + 1] == '{') {
      size_t close = name.find('}', i + 2);
      // A bad reference is copied as written: "${A-B}" up to and including its brace, and one
      // without a closing brace up to the end of the name.
      if (close == std::string_view::npos || !isVariableName(name.substr(i + 2, close - i - 2))) {
        note(kFileBadName);
        result.add(name.substr(i, close == std::string_view::npos ? std::string_view::npos : close + 1 - i));
        i = close == std::string_view::npos ? name.size() : close + 1;
        continue;
      }
      var = name.substr(i + 2, close - i - 2);
      next = close + 1;
    } else if (i + 1 < name.size() && isNameStart(name[i + 1])) {
      size_t end = i + 1;
      // Takes the longest run of name characters, so "$A_b/c" asks for A_b; braces are needed to
      // end the name earlier, as in "${A}_b".
      while (end < name.size() && isNameChar(name[end]))
        ++end;
      var = name.substr(i + 1, end - i - 1);
      next = end;
    } else {
      result.add(c);
      ++i;
      continue;
    }
    const char *value = lookUpVariable(var);
    if (value == nullptr) {
      note(kFileUndefinedVariable);
      result.add(name.substr(i, next - i));
    } else {
      result.add(std::string_view(value));
    }
    i = next;
  }
  out[result.used] = '\0';
  if (length)
    *length = result.used;
  // Noted last, so a cut text is reported as too long only when no earlier error was noted.
  if (result.cut)
    note(kFileTooLong);
  return status;
}

// All or nothing, unlike the expansion: a value that does not fit leaves out empty and the length
// 0.
int osGetEnv(const char *name, char *out, size_t size, size_t *length)
{
  if (length)
    *length = 0;
  if (out == nullptr || size == 0 || name == nullptr || *name == '\0')
    return kFileBadArgument;
  out[0] = '\0';
  const char *value = std::getenv(name);
  if (value == nullptr)
    return kFileUndefinedVariable;
  size_t n = std::strlen(value);
  // The NUL needs a byte too: size 4 holds "abc" but not "abcd".
  if (n >= size)
    return kFileTooLong;
  std::memcpy(out, value, n + 1);
  if (length)
    *length = n;
  return kFileOk;
}

}  // namespace zfile
