// Database directories, their SYS catalogue and their users; see database.h.
#include "engine/database.h"
#include "engine/faults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/codes.h"
#include "engine/dictionary.h"
#include "engine/diskfile.h"
#include "engine/grants.h"
#include "engine/identifier.h"
#include "engine/password.h"
#include "engine/privileges.h"

namespace zeng {
namespace {

// Turns connect identifiers into database directories, opens and creates the SQLite files inside
// them, and keeps users and parameters in the SYS catalogue. An open resolves the identifier,
// opens SYS, upgrades the catalogue, loads parameters and only then hands the Database over.
// Creation checks its input first, then records each directory and file it makes so that a failure
// can undo them. Both paths, and the making of users, go through openSchemaFile, which gives
// connections the same settings. The files epoch remembered at open decides how the destructor
// closes the catalogue.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

// A variable that is set but empty counts as unset, so an empty TWO_TASK still lets ZENDAL_SID be
// tried.
const char* envText(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

// Follows symbolic links and leaves the stat result in `st`, from which openDatabase takes the
// directory's owner.
bool isDirectory(const std::string& path, struct stat& st) {
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A schema file with the files SQLite keeps beside it.
void removeSchemaFile(const std::string& path) {
    // The side files go before the main file, so a removal cut short does not leave a -wal without
    // its database, for a later file of the same name to meet.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) ::unlink((path + suffix).c_str());
    ::unlink(path.c_str());
}

// What one createDatabase call has made so far, removed again when a later
// step fails, so that a failed creation can simply be run again.
struct Made {
    std::vector<std::string> dirs;    // in the order made
    std::vector<std::string> files;   // schema files
};

// Files go first and directories in reverse order of making, because rmdir takes only an empty
// directory: the database directory, then dbs, then its parent. A directory that cannot be removed
// adds a record to `d`, and the rest are still tried.
void removeMade(const Made& made, Diag& d) {
    for (const std::string& f : made.files) removeSchemaFile(f);
    for (auto it = made.dirs.rbegin(); it != made.dirs.rend(); ++it)
        if (::rmdir(it->c_str()) != 0) errnoRecord(d, "cannot remove " + *it);
}

// The directory and its missing parents, each owner-only, like mkdir -p.
int makeDirectories(const std::string& path, std::vector<std::string>& made, Diag& d) {
    // Works from the leaf upwards by recursion and makes directories on the way back. With only /a
    // present, /a/b/c recurses to /a/b and then /a, makes /a/b, then /a/b/c, and `made` lists them
    // in that order.
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return kOk;
        // stat succeeded here, so errno has to be set by hand for errnoRecord to have a cause to
        // report.
        errno = ENOTDIR;
        return errnoRecord(d, path);
    }
    if (errno != ENOENT) return errnoRecord(d, path);
    size_t slash = path.find_last_of('/');
    // The test slash > 0 ends the recursion below the root: for "/a" there is no parent left to
    // make.
    if (slash != std::string::npos && slash > 0 && makeDirectories(path.substr(0, slash), made, d) != kOk)
        return kError;
    if (::mkdir(path.c_str(), 0700) != 0) {
        // Another process may make the directory between the stat and the mkdir. That is success,
        // but the directory is not added to `made`, so an undo leaves it alone.
        if (errno == EEXIST && isDirectory(path, st)) return kOk;
        return errnoRecord(d, path);
    }
    made.push_back(path);
    return kOk;
}

// The checks of a user to be made, and the hash of its password, before
// anything is written.
int prepareUser(std::string_view typedName, std::string_view password, uint32_t privileges, FaultTable* faults,
                UserRecord& u, Diag& d) {
    if (!normaliseUserName(typedName, u.name)) return raise(d, code::kInvalidIdentifier, "user name");
    // SYS names the catalogue's own schema file, so a user of that name would share it.
    if (u.name == kSysSchema) return raise(d, code::kUserNameConflict, u.name);
    if (!isAcceptablePassword(password)) return raise(d, code::kMissingPassword);
    u.privileges = privileges;
    // Hashing comes last, after the cheap checks, and its failure still leaves nothing on disk to
    // undo.
    return hashPassword(password, u.passwordHash, d, faults);
}

// Makes the user's schema file when there is none (its name goes to `made`)
// and records the user in the catalogue.
int storeUser(const std::string& dir, sqlite3* sys, const UserRecord& u, std::vector<std::string>& made, Diag& d) {
    std::string path = dir + "/" + u.name + kSchemaFileSuffix;
    struct stat st{};
    // A schema file already present is kept as it is and stays out of `made`, so the caller's undo
    // does not delete it.
    if (::stat(path.c_str(), &st) != 0) {
        SqliteDb schema;
        if (openSchemaFile(path, true, schema, d) != kOk) return kError;
        // Recorded only after the open succeeded, since openSchemaFile removes its own file on
        // failure, but before ensureDual, so that a failure there lets the caller remove the file.
        made.push_back(path);
        if (ensureDual(schema.get(), d) != kOk) return kError;
    }
    // The catalogue row is written last, so a user is not recorded before its schema file exists.
    // The connection to that file is closed by now, as `schema` has left its scope.
    return insertUser(sys, u, d);
}

int applySettings(sqlite3* db, Diag& d) {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // With both DQS settings off, a double-quoted name that matches no column is an error instead
    // of quietly becoming a string literal.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Views, triggers, CHECK constraints and the like stored in the file may then call only those
    // application functions registered as innocuous.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    return execInternal(db, "PRAGMA journal_mode=WAL", d);
}

bool isReleaseText(std::string_view v) {
    // One to five numbers of 0 to 255 joined by dots, as the version is packed.
    int parts = 0;
    // Each pass takes one number and the dot after it. "23.1.0.0.0" passes in five rounds; "23."
    // fails because the round after the dot finds no digit.
    while (true) {
        size_t n = 0;
        unsigned value = 0;
        while (n < v.size() && n < 4 && v[n] >= '0' && v[n] <= '9') value = value * 10 + unsigned(v[n++] - '0');
        // Up to four digits are read so that a number of four or more shows as n > 3, while
        // `value` stays far from overflow. "256" fails on its value, and a sixth number on the
        // count.
        if (n == 0 || n > 3 || value > 255 || ++parts > 5) return false;
        v.remove_prefix(n);
        if (v.empty()) return true;
        if (v.front() != '.') return false;
        v.remove_prefix(1);
    }
}

bool isOpenMode(std::string_view v) {
    return v == "OPEN" || v == "MOUNTED";
}

bool isLoginLimit(std::string_view v) {
    // Four digits at most keep the value within 9999 and within int for atoi. Leading zeros are
    // accepted.
    if (v.empty() || v.size() > 4) return false;
    for (char c : v)
        if (c < '0' || c > '9') return false;
    return true;
}

// One settable parameter: its exact lower-case name, the test for its value, and the text shown
// when the test fails. parameterFault hands `valid` the value in upper case, so a rule has to
// compare with capitals, as isOpenMode does.
struct ParameterRule {
    const char* name;
    bool (*valid)(std::string_view);
    const char* takes;
};

bool isLockWait(std::string_view v) {
    if (v.empty() || v.size() > 6) return false;
    for (char c : v)
        if (c < '0' || c > '9') return false;
    return true;
}

// 1 MiB to 1 TiB: a bound there always is.
bool isTempSpace(std::string_view v) {
    // Seven digits at most keep atoi within int, so the bound below compares a true value.
    // Refusing a leading zero rules out 0 itself as well as "064".
    if (v.empty() || v.size() > 7 || v[0] == '0') return false;
    for (char c : v)
        if (c < '0' || c > '9') return false;
    // "1048576" passes and "1048577" does not.
    return std::atoi(std::string(v).c_str()) <= 1048576;
}

// A new row here also needs its own branch in setDatabaseParameter, whose last else takes whatever
// is left to be failed_login_attempts, and a place in the fixed text of parameterFault.
constexpr ParameterRule kParameterRules[] = {
    {"release", isReleaseText, "one to five numbers from 0 to 255 joined by dots"},
    {"open_mode", isOpenMode, "OPEN or MOUNTED"},
    {"failed_login_attempts", isLoginLimit, "a whole number from 0 (never lock) to 9999"},
    {"lock_wait_ms", isLockWait, "a whole number of milliseconds from 0 (never wait) to 999999"},
    {"temp_space_mb", isTempSpace, "a whole number of MiB from 1 to 1048576"},
};

// Changes only a to z, whatever the locale; digits, dots and other bytes pass through.
std::string upperAscii(std::string_view v) {
    std::string out(v);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

}  // namespace

const char* parameterFault(std::string_view name, std::string_view value) {
    // Names must match exactly in lower case, but the value is tested in upper case, so "open"
    // suits open_mode while "OPEN_MODE" is an unknown name.
    for (const auto& r : kParameterRules)
        if (name == r.name) return r.valid(upperAscii(value)) ? nullptr : r.takes;
    return "a known name: release, open_mode, failed_login_attempts, lock_wait_ms or temp_space_mb";
}

bool isDatabaseParameter(std::string_view name) {
    for (const auto& r : kParameterRules)
        if (name == r.name) return true;
    return false;
}

std::string databaseParameterNames() {
    std::string out;
    for (const auto& r : kParameterRules) out += std::string(out.empty() ? "" : ", ") + r.name;
    return out;
}

int setDatabaseParameter(Database& db, std::string_view name, std::string_view value, Diag& d) {
    if (parameterFault(name, value)) return raise(d, code::kArgumentInvalid, name);
    std::string stored = upperAscii(value);
    // The catalogue is written before the fields of `db`, so a failed write leaves the open
    // database with its old setting.
    if (setParameter(db.sys.get(), name, stored, d) != kOk) return kError;
    // The value has passed its rule by now, so the atoi calls below see only digits that fit an
    // int.
    if (name == "release") db.release = stored;
    else if (name == "open_mode") return setInstanceOpenMode(db, stored == "OPEN", d);
    else if (name == "lock_wait_ms") db.lockWaitMs = std::atoi(stored.c_str());
    else if (name == "temp_space_mb") db.tempSpaceMb = std::atoi(stored.c_str());
    else db.failedLoginLimit = std::atoi(stored.c_str());
    return kOk;
}

int ensureDual(sqlite3* schema, Diag& d) {
    SqliteStmt st;
    if (prepareInternal(schema, "SELECT COUNT(*) FROM MAIN.sqlite_schema WHERE type = 'table' AND name = 'DUAL'", st, d) != kOk)
        return kError;
    int rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW) return raiseSqlite(d, schema, rc);
    if (sqlite3_column_int(st.get(), 0) > 0) return kOk;
    // The count query is let go before the write, so that its read does not stay open across the
    // transaction.
    st.reset();
    if (execInternal(schema, "BEGIN; CREATE TABLE MAIN.DUAL(DUMMY VARCHAR2(1)); INSERT INTO MAIN.DUAL VALUES('X'); COMMIT",
                     d) != kOk) {
        // Autocommit is off only if BEGIN took effect and COMMIT did not. The rollback then frees
        // the connection for further use, and its own errors are dropped so that `d` keeps the
        // first cause.
        if (!sqlite3_get_autocommit(schema)) {
            Diag ignored;
            execInternal(schema, "ROLLBACK", ignored);
        }
        return kError;
    }
    return kOk;
}

int resolveIdentifier(std::string_view identifier, std::string& dir, std::string& shownName, Diag& d) {
    std::string_view id = trim(identifier);
    // Holds the environment's text for as long as `id`, which is only a view, points into it.
    std::string fromEnv;
    if (id.empty()) {
        const char* v = envText("TWO_TASK");
        if (!v) v = envText("ZENDAL_SID");
        if (!v) return raise(d, code::kNoIdentifier);
        fromEnv = v;
        id = trim(fromEnv);
    }
    // trim has removed NULs at the end, so one found here lies inside the text, where c_str()
    // would cut the path short. A length of exactly 4096 is still accepted.
    if (id.find('\0') != std::string_view::npos || id.size() > 4096)
        return raise(d, code::kCannotResolve, "malformed connect identifier");
    shownName.assign(id);
    // For "/srv/db/" the directory becomes "/srv/db", while shownName keeps the slash as typed.
    // "/" alone stays whole.
    if (id.find('/') != std::string_view::npos) {
        dir.assign(id);
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        return kOk;
    }
    if (!isDatabaseName(id)) return raise(d, code::kCannotResolve, "malformed connect identifier");
    const char* home = envText("ZENDAL_HOME");
    if (!home) return raise(d, code::kCannotResolve, "ZENDAL_HOME is not set");
    // With ZENDAL_HOME set to /opt/z, the name SALES gives /opt/z/dbs/SALES. Nothing here checks
    // that the directory exists; the callers do.
    dir = std::string(home) + "/dbs/" + std::string(id);
    return kOk;
}

int openSchemaFile(const std::string& path, bool create, SqliteDb& out, Diag& d, const char* fileLayer) {
    // One thread uses a connection at a time (a break only interrupts it,
    // which SQLite allows from any thread), so no per-call locking.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
    ensureIoFaultLayer();
    // SQLite gets no create flag, so without `create` a missing file is an error. With it the
    // empty file is made here, which fixes its mode from the start, and SQLite treats an empty
    // file as a new database.
    if (create) {
        // A new schema file is readable by its owner only: it may hold hashes.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // O_EXCL makes an existing file an error. The return bypasses failed(), which would delete
        // that file although this call did not make it.
        if (fd < 0) return errnoRecord(d, path);
        ::close(fd);
    }
    // A file made here that cannot be opened is not left behind.
    auto failed = [&]() {
        // The connection closes before the files are unlinked, so that SQLite no longer has them
        // open. A file that was there before the call is never removed.
        out.reset();
        if (create) removeSchemaFile(path);
        return kError;
    };
    int rc = sqlite3_open_v2(path.c_str(), out.out(), flags, fileLayer);
    if (rc != SQLITE_OK) {
        // The message is read from the handle, so it has to be raised before failed() resets it.
        raiseSqlite(d, out.get(), rc, path);
        return failed();
    }
    sqlite3_extended_result_codes(out.get(), 1);
    if (applySettings(out.get(), d) != kOk) return failed();
    return kOk;
}

int openDatabase(std::string_view identifier, std::unique_ptr<Database>& out, Diag& d) {
    // Kept local until the very end, so an early return frees everything and leaves the caller's
    // `out` untouched.
    auto db = std::make_unique<Database>();
    std::string shown;
    if (resolveIdentifier(identifier, db->dir, shown, d) != kOk) return kError;
    db->identifier = shown;
    struct stat st{};
    if (!isDirectory(db->dir, st))
        return raise(d, code::kCannotResolve, "database \"" + shown + "\" does not exist");
    db->owner = st.st_uid;
    std::string sysPath = db->dir + "/" + kSysSchema + kSchemaFileSuffix;
    struct stat fst{};
    if (::stat(sysPath.c_str(), &fst) != 0 || !S_ISREG(fst.st_mode))
        return raise(d, code::kCannotResolve, "\"" + shown + "\" is not a Zendal database");
    // Errors are gathered apart so that the general kNotAvailable can be put in front of the
    // detailed records, unless it already leads them.
    Diag inner;
    if (openSchemaFile(sysPath, false, db->sys, inner) != kOk || checkCatalogue(db->sys.get(), inner) != kOk) {
        if (inner.empty() || inner.firstCode() != code::kNotAvailable) raise(d, code::kNotAvailable);
        for (auto& r : inner.records) d.records.push_back(r);
        return kError;
    }
    std::string before, after;
    // Taken before the upgrades and compared with the mark after them; only a difference makes the
    // open record the catalogue level.
    if (catalogueChangeMark(db->sys.get(), before, d) != kOk) return kError;
    if (upgradeCatalogue(db->sys.get(), d) != kOk || upgradeSystemPrivileges(db->sys.get(), d) != kOk) return kError;
    // A database that gains the dictionary views (or new ones) fills them.
    bool remade = false;
    if (ensureDictionary(db->sys.get(), remade, d) != kOk) return kError;
    if (remade && syncAllOwners(db->sys.get(), db->dir, d) != kOk) return kError;
    // An open that upgraded the catalogue records it, so that the next one
    // has nothing to look at.
    if (catalogueChangeMark(db->sys.get(), after, d) != kOk) return kError;
    if (after != before && markCatalogueLevel(db->sys.get(), d) != kOk) return kError;
    std::string value;
    bool found = false;
    if (getParameter(db->sys.get(), "release", value, found, d) != kOk) return kError;
    db->release = found ? value : kDefaultRelease;
    if (getParameter(db->sys.get(), "failed_login_attempts", value, found, d) != kOk) return kError;
    if (found) db->failedLoginLimit = std::atoi(value.c_str());
    if (getParameter(db->sys.get(), "lock_wait_ms", value, found, d) != kOk) return kError;
    // A stored value that fails its rule is passed over, and the field keeps the default it was
    // constructed with.
    if (found && isLockWait(value)) db->lockWaitMs = std::atoi(value.c_str());
    if (getParameter(db->sys.get(), "temp_space_mb", value, found, d) != kOk) return kError;
    if (found && isTempSpace(value)) db->tempSpaceMb = std::atoi(value.c_str());
    findContainer(*db);
    db->ownsCatalogue = true;
    if (refreshInstance(*db, d) != kOk) return kError;
    // The epoch of the files this connection opened, kept for the destructor to compare with the
    // record at closing time.
    db->sysEpoch = db->instance.filesEpoch;
    out = std::move(db);
    return kOk;
}

int createDatabase(std::string_view identifier, std::string_view release, std::span<const FirstUser> users, Diag& d) {
    // Everything that can be checked is checked before anything is made.
    std::string dir, shown;
    if (resolveIdentifier(identifier, dir, shown, d) != kOk) return kError;
    if (release.empty()) release = kDefaultRelease;
    if (parameterFault("release", release)) return raise(d, code::kArgumentInvalid, "release");
    // One record for each user, holding the normalised name and the hash, so that the later steps
    // no longer need the typed text or the password.
    std::vector<UserRecord> records(users.size());
    for (size_t i = 0; i < users.size(); ++i) {
        if (prepareUser(users[i].name, users[i].password, users[i].privileges, nullptr, records[i], d) != kOk)
            return kError;
        // Compares names after normalisation, so two spellings that come to the same stored name
        // clash here, before anything is made.
        for (size_t j = 0; j < i; ++j)
            if (records[j].name == records[i].name) return raise(d, code::kUserNameConflict, records[i].name);
    }
    struct stat st{};
    // lstat does not follow links, so even a symbolic link pointing nowhere counts as a name in
    // use.
    if (::lstat(dir.c_str(), &st) == 0) return raise(d, code::kNameInUse, "database \"" + shown + "\" already exists");
    if (errno != ENOENT) return errnoRecord(d, dir);

    Made made;
    SqliteDb sys;
    // Closes the catalogue before removing its files, then returns kError so that a failing step
    // can simply return undo(). Whatever is not yet listed in `made` stays on disk.
    auto undo = [&]() {
        sys.reset();
        removeMade(made, d);
        return kError;
    };
    // A bare name lives under $ZENDAL_HOME/dbs, made owner-only when missing.
    if (shown.find('/') == std::string::npos && makeDirectories(dir.substr(0, dir.rfind('/')), made.dirs, d) != kOk)
        return undo();
    // mkdir settles a race that the lstat above cannot: of two creations at once, one gets EEXIST.
    // Its undo leaves the winner's directory alone, as `dir` is listed only after success. For an
    // identifier with a '/', the parent must already exist.
    if (::mkdir(dir.c_str(), 0700) != 0) {
        if (errno == EEXIST) raise(d, code::kNameInUse, "database \"" + shown + "\" already exists");
        else errnoRecord(d, dir);
        return undo();
    }
    made.dirs.push_back(dir);
    std::string sysPath = dir + "/" + kSysSchema + kSchemaFileSuffix;
    if (openSchemaFile(sysPath, true, sys, d) != kOk) return undo();
    made.files.push_back(sysPath);
    if (createCatalogue(sys.get(), release, d) != kOk) return undo();
    // The directory is new, so each user normally gets a fresh schema file, listed in made.files
    // even when a later user fails.
    for (const UserRecord& u : records)
        if (storeUser(dir, sys.get(), u, made.files, d) != kOk) return undo();
    if (syncAllOwners(sys.get(), dir, d) != kOk) return undo();
    return kOk;
}

Database::~Database() {
    // A catalogue file replaced since this connection opened it (a restore,
    // a recovery) is another file: closing must neither fold nor remove the
    // WAL found at its name.
    if (!sys.get() || !ownsCatalogue) return;
    InstanceRecord r;
    bool found = false;
    Diag ignored;
    // The record as last read is the file's while its change count stands.
    bool stands = instanceMarkKnown && instanceMark.mapped() && instanceMark.now() == instanceMarkSeen;
    // While the change count stands, the cached record answers without reading the file. Otherwise
    // the file is read again, and if that fails the connection closes in the ordinary way.
    if (stands) {
        found = instanceFound;
        r.filesEpoch = instance.filesEpoch;
    } else if (readInstanceFile(instanceDir(*this), r, found, ignored) != kOk) {
        return;
    }
    // Opened at epoch 3 with the record now at 4, the files are no longer the ones opened. The
    // last connection to close would normally checkpoint the WAL and delete it; this setting stops
    // that. It takes effect in time because `sys` is destroyed only after this body has run.
    if (found && r.filesEpoch != sysEpoch) sqlite3_db_config(sys.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

std::string schemaPath(const Database& db, std::string_view schema) {
    return db.dir + "/" + std::string(schema) + kSchemaFileSuffix;
}

int createUser(Database& db, std::string_view typedName, std::string_view password, uint32_t privileges, Diag& d) {
    UserRecord u;
    if (prepareUser(typedName, password, privileges, db.faults, u, d) != kOk) return kError;
    bool found = false;
    UserRecord existing;
    // Looked up before storeUser, so a name already taken is refused without touching its schema
    // file.
    if (findUser(db.sys.get(), u.name, existing, found, d) != kOk) return kError;
    if (found) return raise(d, code::kUserNameConflict, u.name);
    std::vector<std::string> made;
    if (storeUser(db.dir, db.sys.get(), u, made, d) != kOk) {
        // `made` holds only a file this call created, so one found under the name beforehand
        // survives the failure.
        for (const std::string& f : made) removeSchemaFile(f);
        return kError;
    }
    // The user stands; its dictionary rows follow at its first logon if
    // they cannot be written now.
    Diag ignored;
    syncOwner(db.sys.get(), db.dir, u.name, ignored);
    return kOk;
}

int dropUser(Database& db, std::string_view typedName, Diag& d) {
    std::string name;
    if (!normaliseUserName(typedName, name)) return raise(d, code::kInvalidIdentifier, "user name");
    bool found = false;
    UserRecord u;
    if (findUser(db.sys.get(), name, u, found, d) != kOk) return kError;
    if (!found) return raise(d, code::kUserNotFound, name);
    // The schema file goes first: a file that stays behind would be handed,
    // with its tables, to the next user made under that name.
    std::string path = schemaPath(db, name);
    // A missing file is accepted, so a drop that stopped after this step can be run again and go
    // on to delete the user's row.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errnoRecord(d, path);
    if (deleteUser(db.sys.get(), name, d) != kOk) return kError;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::string side = path + suffix;
        if (::unlink(side.c_str()) != 0 && errno != ENOENT) return errnoRecord(d, side);
    }
    Diag ignored;
    syncOwner(db.sys.get(), db.dir, name, ignored);
    return kOk;
}

int setUserStatus(Database& db, std::string_view typedName, AccountStatus s, int graceDays, Diag& d) {
    std::string name;
    if (!normaliseUserName(typedName, name)) return raise(d, code::kInvalidIdentifier, "user name");
    bool found = false;
    UserRecord u;
    // The record read here is not used further; the lookup serves to report an unknown user as
    // kUserNotFound before the update.
    if (findUser(db.sys.get(), name, u, found, d) != kOk) return kError;
    if (!found) return raise(d, code::kUserNotFound, name);
    return updateStatus(db.sys.get(), name, s, graceDays, d);
}

int setUserPassword(Database& db, std::string_view typedName, std::string_view password, Diag& d) {
    std::string name;
    if (!normaliseUserName(typedName, name)) return raise(d, code::kInvalidIdentifier, "user name");
    if (!isAcceptablePassword(password)) return raise(d, code::kMissingPassword);
    bool found = false;
    UserRecord u;
    if (findUser(db.sys.get(), name, u, found, d) != kOk) return kError;
    if (!found) return raise(d, code::kUserNotFound, name);
    std::string hash;
    // Hashed only once the name, the password and the user have passed, and before the update, so
    // a failure leaves the old hash in force.
    if (hashPassword(password, hash, d, db.faults) != kOk) return kError;
    return updatePassword(db.sys.get(), name, hash, d);
}

}  // namespace zeng
