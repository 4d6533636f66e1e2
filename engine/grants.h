// Object privileges: GRANT and REVOKE of SELECT, INSERT, UPDATE and DELETE
// on a table, view or sequence to a user or PUBLIC, kept in the catalogue
// (ZDL_GRANTS), and the check the authorizer makes when a statement
// reaches into another user's schema.  System privileges: GRANT and REVOKE
// of the privileges of privileges.h by name, kept as the bits of the
// user's catalogue row, and the check before a definition runs.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/diag.h"

namespace zeng {

struct Session;
struct Statement;

inline constexpr const char* kPublic = "PUBLIC";

// Reads the object grants of the session user and of PUBLIC into the
// session (its system privileges are the session's own: refreshRights),
// once while the rights generation the session last read stands.
int loadGrants(Session& s, Diag& d);
// True when the session holds `privilege` on owner.object.
bool granted(const Session& s, std::string_view owner, std::string_view object, std::string_view privilege);
// True when the session holds any privilege on owner.object.
bool grantedAny(const Session& s, std::string_view owner, std::string_view object);
// Whether the session may do `privilege` to owner.object of another
// schema: 0 when it may (the privilege granted to it or PUBLIC, SELECT ANY
// TABLE for a read, an administrator), ZDL-01031 when it holds another
// right on the object, ZDL-00942 when it holds none.
int32_t objectRefusal(const Session& s, std::string_view owner, std::string_view object, std::string_view privilege);
// Whether the session may do `privilege` to object `object` of schema
// `owner` (its own, SYS or another's), with the grants as the catalogue
// has them now: 0 when it may, else ZDL-00942 or ZDL-01031 as
// objectRefusal answers.  SYS's objects are every user's to read but for
// the catalogue's own ZDL_ tables (no reader's) and the DBA_ views (an
// administrator's); writes to SYS are the authorizer's to refuse.
int32_t objectAccess(Session& s, const std::string& owner, const std::string& object, const char* privilege);
// The schemas the session holds a grant in.
std::vector<std::string> grantedSchemas(const Session& s);

// True when a GRANT or REVOKE text names an object (has an ON clause).
bool isObjectGrant(std::string_view text);
int runObjectGrant(Statement& st, Diag& d);

// A system privilege's name and bits; `listed` ones are shown by the
// dictionary (USER_SYS_PRIVS), the others are bundles and the
// administrative privileges.
struct SystemPrivilegeName {
    const char* name;
    uint32_t bits;
    bool listed;
};
std::span<const SystemPrivilegeName> systemPrivilegeNames();

// True when the session user holds every bit of `bits` as the catalogue
// has it now (a grant or revoke counts at once); one who manages users
// holds them all.
bool holdsSystemPrivilege(Session& s, uint32_t bits);
// Before a definition (CREATE TABLE, VIEW, SEQUENCE, SYNONYM, PROCEDURE,
// FUNCTION, PACKAGE, TRIGGER, TYPE) runs: ZDL-01031 when the user lacks the
// privilege it needs.
int checkDefinitionPrivilege(Statement& st, Diag& d);
// GRANT p[, p] TO user[, user] [WITH ADMIN OPTION] / REVOKE p[, p] FROM
// user[, user], by one who manages users.
int runSystemGrant(Statement& st, Diag& d);
// A catalogue made before system privileges were recorded gives every
// user the usual set (privileges.h), once.
int upgradeSystemPrivileges(sqlite3* sys, Diag& d);

}  // namespace zeng
