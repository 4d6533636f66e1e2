// The logon-text parser of the client library:
//
//   user[/password][@connect_identifier] [AS privilege] [EDITION=name]
//
// or the text /nolog.  The user name and the password may be written in
// double quotes (a blank, '/' or '@' inside them is part of the name); the
// connect identifier may be written in single or double quotes, which are
// removed.  The words AS, the privilege and EDITION are matched without
// regard to case.  "/" as the whole user part (no password) stands for an
// external logon, and the user buffer then holds "/".
//
// Nothing here allocates, keeps state or prints.  Every buffer is bounded by
// its size; a part that does not fit is an error, never cut.  The caller
// wipes the buffers that held a password.
#ifndef ZPLAT_LOGON_LOGON_H
#define ZPLAT_LOGON_LOGON_H

#include <cstddef>
#include <string_view>

namespace zlogon {

// Privilege kinds reported by the parser.
enum Privilege : int {
  kPrivNone = 0,
  kPrivSysdba = 1,
  kPrivSysoper = 2,
  kPrivNolog = 3,
  kPrivSysstg = 4,
  kPrivSysbackup = 5,
  kPrivSyssby = 6,
  kPrivSyskm = 7,
  kPrivSysclu = 8,
};

enum Status : int {
  kOk = 0,
  kBadText = 1,       // malformed: unterminated quote, stray word, AS without a privilege, ...
  kNoRoom = 2,        // a part does not fit its buffer
};

struct Buffer {
  char *data;
  std::size_t size;   // bytes, the NUL included
};

// Splits the text into the four buffers (each NUL-terminated, empty when the
// part is absent) and the privilege kind.
Status logonParseSized(std::string_view text, Buffer user, Buffer password, Buffer identifier,
                       Buffer edition, int *privilege);

// The same, reporting only which parts are present (for pre-checks); the
// password is never copied anywhere.
struct Presence {
  bool user;
  bool password;
  bool identifier;
  bool edition;
  bool externalUser;  // the user part is "/"
  int privilege;
};
Status logonParse(std::string_view text, Presence *presence);

}  // namespace zlogon

#endif
