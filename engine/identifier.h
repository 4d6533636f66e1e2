// Names that reach the file system or the catalogue: database names,
// user and schema names.  Every such name passes these checks before it is
// used to build a path or a query, so no name can point outside the database
// directory or change what a statement does.
#pragma once

#include <string>
#include <string_view>

namespace zeng {

inline constexpr size_t kMaxDatabaseNameLength = 64;
inline constexpr size_t kMaxUserNameLength = 128;

// A bare database name, looked up under $ZENDAL_HOME/dbs: letters, digits,
// '_', '-' and '.', not starting with '.' or '-', at most 64 bytes.
bool isDatabaseName(std::string_view name);

// A user (schema) name as typed: unquoted names are folded to upper case,
// a name in double quotes keeps its case.  The stored name has only letters,
// digits, '_', '$' and '#', starts with a letter and has at most 128 bytes.
// Returns false (and leaves `out` empty) for anything else.
bool normaliseUserName(std::string_view typed, std::string& out);

// True when `name` is already a stored user name (the form above).
bool isStoredUserName(std::string_view name);

}  // namespace zeng
