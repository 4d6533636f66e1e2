// The SYS catalogue: the tables of the SYS schema file that describe the
// database (parameters, users, stored units and their errors, synonyms,
// sequences, object grants, the counters of user identities and of changes
// to who holds what, the recycle bin) and
// DUAL.  All access goes through these functions with bound values; no
// outside text is ever put into catalogue SQL.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/diag.h"
#include "engine/sqlite_util.h"

namespace zeng {

struct Database;

inline constexpr const char* kCatalogueFormat = "zendal-1";
inline constexpr const char* kDefaultRelease = "23.1.0.0.0";
inline constexpr int kDefaultFailedLoginAttempts = 10;

enum class AccountStatus : uint8_t { open, expired, grace, locked };

const char* accountStatusText(AccountStatus s);   // "OPEN", "EXPIRED", ...
bool parseAccountStatus(std::string_view text, AccountStatus& out);

struct UserRecord {
    std::string name;
    std::string passwordHash;
    AccountStatus status = AccountStatus::open;
    uint32_t privileges = 0;
    int failedLogins = 0;
    double graceDaysLeft = 0;      // grace accounts: days until the grace ends
    std::string lastLogin;         // ISO text, empty before the first logon
    int64_t id = 0;                // the user's identity, never given to another user
};

// Creates the catalogue tables in an empty SYS schema file.
int createCatalogue(sqlite3* sys, std::string_view release, Diag& d);
// True (kOk) when the file holds a catalogue of our format; else a record.
int checkCatalogue(sqlite3* sys, Diag& d);

// Adds the catalogue tables that a catalogue made by an older engine lacks.
// A catalogue that records kCatalogueLevel with its file's schema version
// as they stand (parameter catalogue_level, markCatalogueLevel) is passed
// over with one read.  Raise the level with every step added here.
inline constexpr const char* kCatalogueLevel = "1";
int upgradeCatalogue(sqlite3* sys, Diag& d);
// Records the level.  An open writes it only when its upgrades wrote to
// the catalogue anyway (catalogueChangeMark before and after differ): an
// open that finds nothing to do writes nothing, which a database being
// recovered from its archived logs relies on.
int markCatalogueLevel(sqlite3* sys, Diag& d);
// What tells whether the connection has written to the catalogue since:
// its schema version and the rows it has changed.
int catalogueChangeMark(sqlite3* sys, std::string& out, Diag& d);

// The rights generation (a number that moves whenever a user is made,
// dropped or altered or an object grant changes) and the catalogue
// generation, in one read.  The second moves whenever a fact a translation
// reads changes: synonyms, the typed columns of views, the recycle bin,
// stored units, and (bumpCatalogueGeneration) the definitions of tables;
// it is -1 for a catalogue that does not count them yet (opened read-only
// before its upgrade).  `query` keeps the prepared statement for the next
// read (empty the first time).
int readGenerations(sqlite3* sys, SqliteStmt& query, int64_t& rights, int64_t& catalogue, Diag& d);
int bumpCatalogueGeneration(sqlite3* sys, Diag& d);

int getParameter(sqlite3* sys, std::string_view name, std::string& value, bool& found, Diag& d);
int setParameter(sqlite3* sys, std::string_view name, std::string_view value, Diag& d);

int findUser(sqlite3* sys, std::string_view name, UserRecord& out, bool& found, Diag& d);
int insertUser(sqlite3* sys, const UserRecord& u, Diag& d);
int deleteUser(sqlite3* sys, std::string_view name, Diag& d);
int updatePassword(sqlite3* sys, std::string_view name, std::string_view hash, Diag& d);
// Sets the status; for a grace account the grace period ends `graceDays`
// days from now.
int updateStatus(sqlite3* sys, std::string_view name, AccountStatus s, int graceDays, Diag& d);
int updatePrivileges(sqlite3* sys, std::string_view name, uint32_t privileges, Diag& d);
// After a logon attempt with the right password (`ok`) or a wrong one:
// the right one clears the failure count; a failure counts, and locks the
// account when the count reaches `limit` (0: never).
int recordLogonAttempt(sqlite3* sys, std::string_view name, bool ok, int limit, Diag& d);
// Stamps the user's last successful logon (UTC): only a logon that begins
// its session counts, not one refused after the password check.
int recordSuccessfulLogon(sqlite3* sys, std::string_view name, Diag& d);

// The recycle bin: the tables DROP TABLE set aside under a name of the
// bin's own (BIN$, 24 characters, $0), and their indexes, each row with
// the name of the table it belongs to (`baseName`, the table's own for the
// table).  The rows go with the table when it is purged or flashed back.
struct RecycleBinEntry {
    std::string owner, objectName, originalName, type, baseName;
    int64_t serial = 0;       // the order of the drops
    bool canUndrop = false;   // FLASHBACK TABLE brings it back (the table)
};
// The next name of the bin, unique in the database, with its serial.
int nextRecycleBinName(sqlite3* sys, std::string& name, int64_t& serial, Diag& d);
int addRecycleBinEntry(sqlite3* sys, const RecycleBinEntry& e, Diag& d);
// The owner's rows, oldest drop first.
int recycleBinEntries(sqlite3* sys, std::string_view owner, std::vector<RecycleBinEntry>& out, Diag& d);
// The rows of the table whose bin name is `baseName`, its own included.
int removeRecycleBinEntries(sqlite3* sys, std::string_view owner, std::string_view baseName, Diag& d);

// The object grants on owner.object: moved to another name of the object
// (they follow a table into the recycle bin and back), or removed with it.
int renameObjectGrants(sqlite3* sys, std::string_view owner, std::string_view object, std::string_view newName,
                       Diag& d);
int deleteObjectGrants(sqlite3* sys, std::string_view owner, std::string_view object, Diag& d);
// The table SYSTEM.HELP, the texts of the client's HELP (helptext.h),
// readable by every user: made in the schema of the user SYSTEM when it is
// missing or holds other texts than these.  `installed` is false when the
// database has no user SYSTEM (and so no help).
int ensureHelp(Database& db, bool& installed, Diag& d);

// Renames a constraint's rows, and the references of foreign keys to it.
int renameConstraintRows(sqlite3* sys, std::string_view owner, std::string_view name, std::string_view newName,
                         Diag& d);

}  // namespace zeng
