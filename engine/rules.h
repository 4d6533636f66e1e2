// The rules for SQL that comes from outside, applied by the authorizer of
// every session connection to everything the connection compiles: the
// dialect's statements, tables and functions only; the catalogue's tables
// and every DUAL never changed; password hashes never read.
#pragma once

#include <sqlite3.h>

#include <string>

#include "engine/diag.h"

namespace zeng {

struct Session;

// The SQLite authorizer; `session` is the connection's Session.
int authorizeSql(void* session, int action, const char* a, const char* b, const char* dbName, const char* inner);

// The prepare flags of every user statement: no virtual table is reached
// (nor, so, the table forms of the pragmas); a recompile keeps them.
inline constexpr unsigned kUserPrepareFlags = SQLITE_PREPARE_NO_VTAB;
// A statement the generator has made read the engine's own virtual tables
// (Translation::engineTables): every other name in it is still one the
// resolver found in the catalogue and checked.
inline constexpr unsigned kEngineTablePrepareFlags = 0;

// Adds the record for a user statement whose compile or step failed with
// SQLite result `rc`: the construct the rules refused when they refused one
// (its name, upper case, also into `refusedName`); returns kError.
int raiseStatementSqlite(Session& s, Diag& d, int rc, std::string* refusedName = nullptr);

}  // namespace zeng
