// Database directories, their SYS catalogue and their users; see database.h.
#include "engine/database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/codes.h"
#include "engine/identifier.h"
#include "engine/password.h"
#include "engine/privileges.h"

namespace zeng {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

const char* envText(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

bool isDirectory(const std::string& path, struct stat& st) {
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int errnoRecord(Diag& d, const std::string& what) {
    return raise(d, code::kIoError, what + ": " + std::strerror(errno));
}

int applySettings(sqlite3* db, Diag& d) {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    return execInternal(db, "PRAGMA journal_mode=WAL", d);
}

}  // namespace

int ensureDual(sqlite3* schema, Diag& d) {
    SqliteStmt st;
    if (prepareInternal(schema, "SELECT COUNT(*) FROM MAIN.sqlite_schema WHERE type = 'table' AND name = 'DUAL'", st, d) != kOk)
        return kError;
    int rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW) return raiseSqlite(d, schema, rc);
    if (sqlite3_column_int(st.get(), 0) > 0) return kOk;
    st.reset();
    if (execInternal(schema, "BEGIN; CREATE TABLE MAIN.DUAL(DUMMY VARCHAR2(1)); INSERT INTO MAIN.DUAL VALUES('X'); COMMIT",
                     d) != kOk) {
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
    std::string fromEnv;
    if (id.empty()) {
        const char* v = envText("TWO_TASK");
        if (!v) v = envText("ZENDAL_SID");
        if (!v) return raise(d, code::kNoIdentifier);
        fromEnv = v;
        id = trim(fromEnv);
    }
    if (id.find('\0') != std::string_view::npos || id.size() > 4096)
        return raise(d, code::kCannotResolve, "malformed connect identifier");
    shownName.assign(id);
    if (id.find('/') != std::string_view::npos) {
        dir.assign(id);
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        return kOk;
    }
    if (!isDatabaseName(id)) return raise(d, code::kCannotResolve, "malformed connect identifier");
    const char* home = envText("ZENDAL_HOME");
    if (!home) return raise(d, code::kCannotResolve, "ZENDAL_HOME is not set");
    dir = std::string(home) + "/dbs/" + std::string(id);
    return kOk;
}

int openSchemaFile(const std::string& path, bool create, SqliteDb& out, Diag& d) {
    // One thread uses a connection at a time (a break only interrupts it,
    // which SQLite allows from any thread), so no per-call locking.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
    if (create) {
        // A new schema file is readable by its owner only: it may hold hashes.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return errnoRecord(d, path);
        ::close(fd);
    }
    int rc = sqlite3_open_v2(path.c_str(), out.out(), flags, nullptr);
    if (rc != SQLITE_OK) {
        int r = raiseSqlite(d, out.get(), rc, path);
        out.reset();
        return r;
    }
    sqlite3_extended_result_codes(out.get(), 1);
    if (applySettings(out.get(), d) != kOk) {
        out.reset();
        return kError;
    }
    return kOk;
}

int openDatabase(std::string_view identifier, std::unique_ptr<Database>& out, Diag& d) {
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
    Diag inner;
    if (openSchemaFile(sysPath, false, db->sys, inner) != kOk || checkCatalogue(db->sys.get(), inner) != kOk) {
        if (inner.empty() || inner.firstCode() != code::kNotAvailable) raise(d, code::kNotAvailable);
        for (auto& r : inner.records) d.records.push_back(r);
        return kError;
    }
    std::string value;
    bool found = false;
    if (getParameter(db->sys.get(), "release", value, found, d) != kOk) return kError;
    db->release = found ? value : kDefaultRelease;
    if (getParameter(db->sys.get(), "failed_login_attempts", value, found, d) != kOk) return kError;
    if (found) db->failedLoginLimit = std::atoi(value.c_str());
    if (getParameter(db->sys.get(), "open_mode", value, found, d) != kOk) return kError;
    db->open = !found || value == "OPEN";
    out = std::move(db);
    return kOk;
}

int createDatabase(std::string_view identifier, std::string_view release, Diag& d) {
    std::string dir, shown;
    if (resolveIdentifier(identifier, dir, shown, d) != kOk) return kError;
    if (shown.find('/') == std::string::npos) {
        std::string dbs = dir.substr(0, dir.rfind('/'));
        if (::mkdir(dbs.c_str(), 0700) != 0 && errno != EEXIST) return errnoRecord(d, dbs);
    }
    if (::mkdir(dir.c_str(), 0700) != 0) {
        if (errno == EEXIST) return raise(d, code::kNameInUse, "database \"" + shown + "\" already exists");
        return errnoRecord(d, dir);
    }
    SqliteDb sys;
    std::string sysPath = dir + "/" + kSysSchema + kSchemaFileSuffix;
    if (openSchemaFile(sysPath, true, sys, d) != kOk) return kError;
    return createCatalogue(sys.get(), release.empty() ? std::string_view(kDefaultRelease) : release, d);
}

std::string schemaPath(const Database& db, std::string_view schema) {
    return db.dir + "/" + std::string(schema) + kSchemaFileSuffix;
}

int createUser(Database& db, std::string_view typedName, std::string_view password, uint32_t privileges, Diag& d) {
    std::string name;
    if (!normaliseUserName(typedName, name)) return raise(d, code::kInvalidIdentifier, "user name");
    if (name == kSysSchema) return raise(d, code::kUserNameConflict, name);
    if (!isAcceptablePassword(password)) return raise(d, code::kMissingPassword);
    UserRecord u;
    u.name = name;
    u.privileges = privileges;
    if (!hashPassword(password, u.passwordHash)) return raise(d, code::kInternal, "password hashing failed");
    bool found = false;
    UserRecord existing;
    if (findUser(db.sys.get(), name, existing, found, d) != kOk) return kError;
    if (found) return raise(d, code::kUserNameConflict, name);
    std::string path = schemaPath(db, name);
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        SqliteDb schema;
        if (openSchemaFile(path, true, schema, d) != kOk || ensureDual(schema.get(), d) != kOk) return kError;
    }
    return insertUser(db.sys.get(), u, d);
}

int dropUser(Database& db, std::string_view typedName, Diag& d) {
    std::string name;
    if (!normaliseUserName(typedName, name)) return raise(d, code::kInvalidIdentifier, "user name");
    bool found = false;
    UserRecord u;
    if (findUser(db.sys.get(), name, u, found, d) != kOk) return kError;
    if (!found) return raise(d, code::kUserNotFound, name);
    if (deleteUser(db.sys.get(), name, d) != kOk) return kError;
    std::string path = schemaPath(db, name);
    ::unlink(path.c_str());
    ::unlink((path + "-wal").c_str());
    ::unlink((path + "-shm").c_str());
    return kOk;
}

int setUserStatus(Database& db, std::string_view typedName, AccountStatus s, int graceDays, Diag& d) {
    std::string name;
    if (!normaliseUserName(typedName, name)) return raise(d, code::kInvalidIdentifier, "user name");
    bool found = false;
    UserRecord u;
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
    if (!hashPassword(password, hash)) return raise(d, code::kInternal, "password hashing failed");
    return updatePassword(db.sys.get(), name, hash, d);
}

}  // namespace zeng
