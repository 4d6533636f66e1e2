// A Zendal database: a directory holding one SQLite file per schema, with
// the SYS schema file carrying the catalogue.  This module resolves connect
// identifiers to directories, opens and creates databases, and manages the
// users recorded in the catalogue.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/catalogue.h"
#include "engine/diag.h"
#include "engine/instance.h"
#include "engine/sqlite_util.h"

namespace zeng {

class FaultTable;

inline constexpr const char* kSchemaFileSuffix = ".zdb";
inline constexpr const char* kSysSchema = "SYS";
// How long a session waits for another session's write lock before it
// answers ZDL-00054 (the database parameter lock_wait_ms changes it).
inline constexpr int kBusyTimeoutMs = 5000;
// How much temporary space (sorts, work tables) a session's statements may
// hold at once, in MiB, before one answers ZDL-01652 (the database
// parameter temp_space_mb changes it).
inline constexpr int kDefaultTempSpaceMb = 1024;

struct Database {
    std::string identifier;   // as the caller gave it (or as the environment named it)
    std::string dir;          // the directory
    uid_t owner = 0;          // owner of the directory: the local administrator
    SqliteDb sys;             // the catalogue connection
    std::string release;      // release text, "23.1.0.0.0"
    int failedLoginLimit = kDefaultFailedLoginAttempts;
    int lockWaitMs = kBusyTimeoutMs;
    int tempSpaceMb = kDefaultTempSpaceMb;
    // The instance (instance.h): its record as last read from the
    // directory that rules it (`root` for a pluggable database, whose own
    // name is `pluggable`), and how the record's file looked then.
    InstanceRecord instance;
    std::string root;
    std::string pluggable;
    ino_t instanceInode = 0;
    int64_t instanceChanged = -1;   // modification time of the file, in ns (-1: none read yet)
    bool instanceFound = false;
    // The record's change count (instance.h) as it stood when the record
    // was last brought up to the file.
    InstanceMark instanceMark;
    uint64_t instanceMarkSeen = 0;
    bool instanceMarkKnown = false;
    uint64_t sysEpoch = 0;          // instance.filesEpoch when `sys` was opened
    bool ownsCatalogue = false;     // `sys` is opened again when the files were replaced

    ~Database();
    FaultTable* faults = nullptr;   // test builds: the faults a test armed in the engine (faults.h)
};

// The directory that a connect identifier names: a name with a '/' is a
// path; a bare name is looked up under $ZENDAL_HOME/dbs/; an empty one is
// taken from TWO_TASK, then ZENDAL_SID.
int resolveIdentifier(std::string_view identifier, std::string& dir, std::string& shownName, Diag& d);

// Opens an existing database (never creates anything).
int openDatabase(std::string_view identifier, std::unique_ptr<Database>& out, Diag& d);

// A user made together with a new database.
struct FirstUser {
    std::string_view name;       // as typed
    std::string_view password;
    uint32_t privileges = 0;
};

// Creates a new database at the place the identifier names, with its first
// users, all or nothing: the identifier, the release (empty: the default),
// the names and the passwords are checked before anything is made, and what
// was made is removed again when a later step fails.  For a bare name the
// dbs directory under $ZENDAL_HOME, and $ZENDAL_HOME itself, are made
// owner-only when missing.
int createDatabase(std::string_view identifier, std::string_view release, std::span<const FirstUser> users, Diag& d);
inline int createDatabase(std::string_view identifier, std::string_view release, Diag& d) {
    return createDatabase(identifier, release, {}, d);
}

// The parameters a local administrator sets: release, open_mode (OPEN or
// MOUNTED, any case: the instance is opened or mounted, instance.h),
// failed_login_attempts (0 never locks), lock_wait_ms
// (how long a writer waits for another's transaction) and temp_space_mb
// (the temporary space of a session's statements, for sessions begun after).
// parameterFault is null when `value` suits `name`, else what it takes.
const char* parameterFault(std::string_view name, std::string_view value);
bool isDatabaseParameter(std::string_view name);
// The names of the parameters, for a message: "release, ..., temp_space_mb".
std::string databaseParameterNames();
int setDatabaseParameter(Database& db, std::string_view name, std::string_view value, Diag& d);

// Path of a schema file; `schema` must be a stored user name.
std::string schemaPath(const Database& db, std::string_view schema);

// Users.  `typedName` follows the identifier rules (quotes keep case).
int createUser(Database& db, std::string_view typedName, std::string_view password, uint32_t privileges, Diag& d);
int dropUser(Database& db, std::string_view typedName, Diag& d);
int setUserStatus(Database& db, std::string_view typedName, AccountStatus s, int graceDays, Diag& d);
int setUserPassword(Database& db, std::string_view typedName, std::string_view password, Diag& d);

// Every schema file has its own DUAL (a view sees only its own schema);
// made when missing, which costs a write only the first time.
int ensureDual(sqlite3* schema, Diag& d);

// Opens a schema file with the engine's settings (WAL journal, busy timeout,
// owner-only permissions for a new file), through the named file layer
// (null: SQLite's default).
int openSchemaFile(const std::string& path, bool create, SqliteDb& out, Diag& d, const char* fileLayer = nullptr);

}  // namespace zeng
