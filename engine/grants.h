// Object privileges: GRANT and REVOKE of SELECT, INSERT, UPDATE and DELETE
// on a table, view or sequence to a user or PUBLIC, kept in the catalogue
// (ZDL_GRANTS), and the check the authorizer makes when a statement
// reaches into another user's schema.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/diag.h"

namespace zeng {

struct Session;
struct Statement;

inline constexpr const char* kPublic = "PUBLIC";

// Reads the grants of the session user and of PUBLIC into the session.
int loadGrants(Session& s, Diag& d);
// True when the session holds `privilege` on owner.object.
bool granted(const Session& s, std::string_view owner, std::string_view object, std::string_view privilege);
// True when the session holds any privilege on owner.object.
bool grantedAny(const Session& s, std::string_view owner, std::string_view object);
// The schemas the session holds a grant in.
std::vector<std::string> grantedSchemas(const Session& s);

// True when a GRANT or REVOKE text names an object (has an ON clause).
bool isObjectGrant(std::string_view text);
int runObjectGrant(Statement& st, Diag& d);

}  // namespace zeng
