// The logon-text parser: a single left-to-right scan that respects quotes,
// so blanks, '/' and '@' inside a quoted name never split it.
#include "platform/logon/logon.h"

#include <cctype>
#include <cstring>

namespace zlogon {
namespace {

// Cuts a logon text into its parts and hands them out as bounded copies or as presence flags. Both
// entry points rely on split, which trims the text, settles /nolog, divides the first word into
// credentials and identifier, and then reads the clauses. Its results are views into the caller's
// text, so they last only as long as that text. One quote-aware scanner finds each boundary, and
// quotes are removed only after the cut. On an error neither the privilege nor the presence flags
// are written.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The casts matter because std::tolower is undefined for negative values, which a plain char may
// hold for bytes above 127.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); i++)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

struct Privilege_ {
  const char *word;
  int kind;
};
constexpr Privilege_ kPrivileges[] = {
    {"sysdba", kPrivSysdba},       {"sysoper", kPrivSysoper}, {"sysstg", kPrivSysstg},
    {"sysbackup", kPrivSysbackup}, {"syssby", kPrivSyssby},   {"syskm", kPrivSyskm},
    {"sysclu", kPrivSysclu},
};

// The end of a run of text that may hold quoted stretches: stops (outside
// quotes) at a blank or at one of the stop characters.  -1 for an
// unterminated quote.
std::ptrdiff_t scanUntil(std::string_view t, std::size_t pos, const char *stops)
{
  // Holds the character that opened the quote, so the other kind inside it is ordinary text.
  char quote = 0;
  for (std::size_t i = pos; i < t.size(); i++) {
    char c = t[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    // strchr also finds the NUL that ends stops, so a NUL byte in the text stops the scan even
    // when stops is empty.
    if (isBlank(c) || std::strchr(stops, c) != nullptr) return static_cast<std::ptrdiff_t>(i);
  }
  return quote != 0 ? -1 : static_cast<std::ptrdiff_t>(t.size());
}

// Removes one pair of enclosing quotes.
std::string_view unquote(std::string_view part, const char *quotes)
{
  // The length test keeps a lone quote from counting as both ends of a pair. Quotes further inside
  // are left as they are.
  if (part.size() >= 2 && std::strchr(quotes, part.front()) != nullptr && part.back() == part.front())
    return part.substr(1, part.size() - 2);
  return part;
}

// A missing or zero-sized buffer accepts only an empty part. Otherwise one byte is kept for the
// NUL, so 8 bytes hold at most 7 characters.
bool store(Buffer b, std::string_view part)
{
  if (b.data == nullptr || b.size == 0) return part.empty();
  if (part.size() >= b.size) return false;
  if (!part.empty()) std::memcpy(b.data, part.data(), part.size());
  b.data[part.size()] = '\0';
  return true;
}

// hasPassword records that a slash was written: "scott/" sets it with an empty password, "scott"
// does not.
struct Parts {
  std::string_view user, password, identifier, edition;
  bool hasPassword = false;
  int privilege = kPrivNone;
};

Status split(std::string_view text, Parts &p)
{
  std::size_t b = 0, e = text.size();
  while (b < e && isBlank(text[b])) b++;
  while (e > b && isBlank(text[e - 1])) e--;
  text = text.substr(b, e - b);
  if (text.empty()) return kBadText;
  // Has to come before the general scan, which would read this text as user "/" with the password
  // nolog.
  if (equalsIgnoringCase(text, "/nolog")) {
    p.privilege = kPrivNolog;
    p.password = "nolog";
    p.hasPassword = true;
    return kOk;
  }

  // The credentials word: user[/password][@identifier].
  std::ptrdiff_t end = scanUntil(text, 0, "");
  if (end < 0) return kBadText;
  std::string_view word = text.substr(0, static_cast<std::size_t>(end));
  // Only the first '@' outside quotes divides the word, so u/p@h@x has the identifier h@x.
  std::ptrdiff_t at = scanUntil(word, 0, "@");
  if (at < 0) return kBadText;
  std::string_view credentials = word.substr(0, static_cast<std::size_t>(at));
  if (static_cast<std::size_t>(at) < word.size()) {
    p.identifier = unquote(word.substr(static_cast<std::size_t>(at) + 1), "'\"");
    // Refuses an '@' followed by nothing or by an empty pair of quotes.
    if (p.identifier.empty()) return kBadText;
  }
  if (!credentials.empty() && credentials.front() == '/') {
    p.user = "/";
    if (credentials.size() > 1) {
      p.password = unquote(credentials.substr(1), "\"");
      p.hasPassword = true;
    }
  } else {
    // The first slash outside quotes divides, so u/a/b gives the password a/b. Without a slash the
    // scan returns the full length and the password stays absent.
    std::ptrdiff_t slash = scanUntil(credentials, 0, "/");
    if (slash < 0) return kBadText;
    p.user = unquote(credentials.substr(0, static_cast<std::size_t>(slash)), "\"");
    if (static_cast<std::size_t>(slash) < credentials.size()) {
      p.password = unquote(credentials.substr(static_cast<std::size_t>(slash) + 1), "\"");
      p.hasPassword = true;
    }
  }

  // The clauses: AS privilege, EDITION=name, in any order, once each.
  std::size_t pos = static_cast<std::size_t>(end);
  // A second AS or EDITION fails its flag test and falls through to the stray-word error.
  bool sawAs = false, sawEdition = false;
  while (true) {
    while (pos < text.size() && isBlank(text[pos])) pos++;
    if (pos >= text.size()) break;
    std::ptrdiff_t next = scanUntil(text, pos, "");
    if (next < 0) return kBadText;
    std::string_view w = text.substr(pos, static_cast<std::size_t>(next) - pos);
    pos = static_cast<std::size_t>(next);
    if (equalsIgnoringCase(w, "as") && !sawAs) {
      while (pos < text.size() && isBlank(text[pos])) pos++;
      std::ptrdiff_t pe = scanUntil(text, pos, "");
      // An end equal to pos means that AS was the last word.
      if (pe < 0 || static_cast<std::size_t>(pe) == pos) return kBadText;
      std::string_view priv = text.substr(pos, static_cast<std::size_t>(pe) - pos);
      pos = static_cast<std::size_t>(pe);
      bool found = false;
      for (const auto &k : kPrivileges)
        if (equalsIgnoringCase(priv, k.word)) {
          p.privilege = k.kind;
          found = true;
        }
      if (!found) return kBadText;
      sawAs = true;
    } else if (w.size() > 8 && equalsIgnoringCase(w.substr(0, 8), "edition=") && !sawEdition) {
      // The scan honours quotes inside a word, so edition="my ed" arrives whole. A bare "edition="
      // is refused by the length test, while edition="" passes and gives an empty name.
      p.edition = unquote(w.substr(8), "\"");
      sawEdition = true;
    } else {
      return kBadText;
    }
  }
  return kOk;
}

}  // namespace

Status logonParseSized(std::string_view text, Buffer user, Buffer password, Buffer identifier,
                       Buffer edition, int *privilege)
{
  // Done before parsing, so a malformed text leaves empty strings rather than old contents.
  for (Buffer b : {user, password, identifier, edition})
    if (b.data != nullptr && b.size > 0) b.data[0] = '\0';
  Parts p;
  Status s = split(text, p);
  if (s != kOk) return s;
  if (!store(user, p.user) || !store(password, p.password) || !store(identifier, p.identifier) ||
      !store(edition, p.edition)) {
    // The stores run in order, so the password may already be copied when a later part does not
    // fit; the buffers are therefore cleared over their full size.
    for (Buffer b : {user, password, identifier, edition})
      if (b.data != nullptr) std::memset(b.data, 0, b.size);
    return kNoRoom;
  }
  if (privilege != nullptr) *privilege = p.privilege;
  return kOk;
}

Status logonParse(std::string_view text, Presence *presence)
{
  Parts p;
  Status s = split(text, p);
  if (s != kOk) return s;
  if (presence != nullptr) {
    presence->user = !p.user.empty();
    // An empty password, as in "scott/", is reported as absent.
    presence->password = p.hasPassword && !p.password.empty();
    presence->identifier = !p.identifier.empty();
    presence->edition = !p.edition.empty();
    presence->externalUser = p.user == "/";
    presence->privilege = p.privilege;
  }
  return kOk;
}

}  // namespace zlogon
