// SYS catalogue tables and their queries; see catalogue.h.
#include "engine/catalogue.h"

#include <cstdio>
#include <cstdlib>

#include "engine/codes.h"
#include "engine/database.h"
#include "engine/dictionary.h"
#include "engine/helptext.h"
#include "engine/kavel/kavel.h"
#include "engine/numeric.h"
#include "engine/objtype.h"
#include "engine/sqlite_util.h"

namespace zeng {
namespace {

// Keeps the engine's own records (users, grants, parameters, the recycle bin) in tables of the SYS
// database, and installs the help texts. createCatalogue builds the whole set in one transaction;
// checkCatalogue tests the format mark of an existing catalogue, and upgradeCatalogue adds what it
// lacks. Triggers defined here raise two counters in ZDL_COUNTERS whenever rights or names change,
// and readGenerations hands both to a session that wants to know whether its copies are stale. The
// rest are short prepared statements on one table or a few, with failures reported through the
// Diag.
constexpr const char* kCreateSql = R"sql(
CREATE TABLE ZDL_PARAMETERS(NAME TEXT PRIMARY KEY, VALUE TEXT NOT NULL);
CREATE TABLE ZDL_USERS(
  USER_NAME TEXT PRIMARY KEY,
  PASSWORD_HASH TEXT,
  ACCOUNT_STATUS TEXT NOT NULL DEFAULT 'OPEN',
  PRIVILEGES INTEGER NOT NULL DEFAULT 1,
  CREATED TEXT NOT NULL DEFAULT (datetime('now')),
  PASSWORD_CHANGED TEXT,
  GRACE_END TEXT,
  FAILED_LOGINS INTEGER NOT NULL DEFAULT 0,
  LAST_LOGIN TEXT,
  USER_ID INTEGER);
CREATE TABLE ZDL_SYNONYMS(OWNER TEXT NOT NULL, SYNONYM_NAME TEXT NOT NULL,
  TABLE_OWNER TEXT NOT NULL, TABLE_NAME TEXT NOT NULL, PRIMARY KEY(OWNER, SYNONYM_NAME));
CREATE TABLE ZDL_UNITS(OWNER TEXT NOT NULL, NAME TEXT NOT NULL, TYPE TEXT NOT NULL,
  STATUS TEXT NOT NULL, SOURCE TEXT, PRIMARY KEY(OWNER, NAME, TYPE));
CREATE TABLE ZDL_ERRORS(OWNER TEXT NOT NULL, NAME TEXT NOT NULL, TYPE TEXT NOT NULL,
  SEQUENCE INTEGER NOT NULL, LINE INTEGER, POSITION INTEGER, TEXT TEXT);
CREATE TABLE DUAL(DUMMY VARCHAR2(1));
INSERT INTO DUAL VALUES('X');
)sql";

// Tables added after the first catalogues were made: created when missing
// each time a database opens, so that older databases gain them.
constexpr const char* kLaterTablesSql = R"sql(
CREATE TABLE IF NOT EXISTS ZDL_SEQUENCES(OWNER TEXT NOT NULL, SEQUENCE_NAME TEXT NOT NULL,
  MIN_VALUE INTEGER NOT NULL, MAX_VALUE INTEGER NOT NULL, INCREMENT_BY INTEGER NOT NULL,
  CYCLE_FLAG TEXT NOT NULL, CACHE_SIZE INTEGER NOT NULL, LAST_NUMBER INTEGER NOT NULL,
  CREATED TEXT NOT NULL DEFAULT (datetime('now')), PRIMARY KEY(OWNER, SEQUENCE_NAME));
CREATE TABLE IF NOT EXISTS ZDL_GRANTS(GRANTEE TEXT NOT NULL, OWNER TEXT NOT NULL, OBJECT_NAME TEXT NOT NULL,
  PRIVILEGE TEXT NOT NULL, GRANTOR TEXT NOT NULL, PRIMARY KEY(GRANTEE, OWNER, OBJECT_NAME, PRIVILEGE));
CREATE TABLE IF NOT EXISTS ZDL_CONSTRAINTS(OWNER VARCHAR2(128) NOT NULL, CONSTRAINT_NAME VARCHAR2(128) NOT NULL,
  CONSTRAINT_TYPE VARCHAR2(1) NOT NULL, TABLE_NAME VARCHAR2(128) NOT NULL, SEARCH_CONDITION LONG TEXT,
  CONDITION_SQL TEXT, R_OWNER VARCHAR2(128), R_CONSTRAINT_NAME VARCHAR2(128), DELETE_RULE VARCHAR2(9),
  STATUS VARCHAR2(8) NOT NULL, GENERATED VARCHAR2(14) NOT NULL, NOT_NULL INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(OWNER, CONSTRAINT_NAME));
CREATE TABLE IF NOT EXISTS ZDL_CONS_COLUMNS(OWNER VARCHAR2(128) NOT NULL, CONSTRAINT_NAME VARCHAR2(128) NOT NULL,
  TABLE_NAME VARCHAR2(128) NOT NULL, COLUMN_NAME VARCHAR2(4000) NOT NULL, POSITION INTEGER NOT NULL,
  PRIMARY KEY(OWNER, CONSTRAINT_NAME, POSITION));
CREATE TABLE IF NOT EXISTS ZDL_VIEW_COLUMNS(OWNER TEXT NOT NULL, VIEW_NAME TEXT NOT NULL, COLUMN_NAME TEXT NOT NULL,
  DECLARATION TEXT NOT NULL, POSITION INTEGER NOT NULL, PRIMARY KEY(OWNER, VIEW_NAME, COLUMN_NAME));
CREATE TABLE IF NOT EXISTS ZDL_VIEW_TEXTS(OWNER TEXT NOT NULL, VIEW_NAME TEXT NOT NULL, TEXT TEXT NOT NULL,
  PRIMARY KEY(OWNER, VIEW_NAME));
CREATE TABLE IF NOT EXISTS ZDL_RECYCLEBIN(OWNER VARCHAR2(128) NOT NULL, OBJECT_NAME VARCHAR2(128) NOT NULL,
  ORIGINAL_NAME VARCHAR2(128) NOT NULL, OPERATION VARCHAR2(9) NOT NULL, TYPE VARCHAR2(25) NOT NULL,
  TS_NAME VARCHAR2(30), CREATETIME VARCHAR2(19), DROPTIME VARCHAR2(19), DROPSCN NUMBER,
  CAN_UNDROP VARCHAR2(3) NOT NULL, CAN_PURGE VARCHAR2(3) NOT NULL, BASE_NAME VARCHAR2(128) NOT NULL,
  SERIAL INTEGER NOT NULL, PRIMARY KEY(OWNER, OBJECT_NAME));
)sql";

// Who holds what, kept for open sessions.  Every user row gets an identity
// that no later user takes (a session is tied to it, not to the name), and
// every change of users or grants moves the rights generation, from
// whichever code makes it: a session compares its copy of its rights with
// the catalogue through that one number.  A catalogue made before has
// these added once; its users keep the numbers the dictionary showed them.
constexpr const char* kRightsSql = R"sql(
CREATE TABLE IF NOT EXISTS ZDL_COUNTERS(NAME TEXT PRIMARY KEY, VALUE INTEGER NOT NULL);
INSERT OR IGNORE INTO ZDL_COUNTERS(NAME, VALUE) VALUES('rights_generation', 0);
INSERT OR IGNORE INTO ZDL_COUNTERS(NAME, VALUE) VALUES('last_user_id', 0);
UPDATE ZDL_USERS SET USER_ID = rowid WHERE USER_ID IS NULL;
UPDATE ZDL_COUNTERS SET VALUE = (SELECT MAX(USER_ID) FROM ZDL_USERS)
  WHERE NAME = 'last_user_id' AND VALUE < (SELECT MAX(USER_ID) FROM ZDL_USERS);
CREATE UNIQUE INDEX IF NOT EXISTS ZDL_USERS_ID ON ZDL_USERS(USER_ID);
CREATE TRIGGER IF NOT EXISTS ZDL_USERS_MADE AFTER INSERT ON ZDL_USERS BEGIN
  UPDATE ZDL_COUNTERS SET VALUE = VALUE + 1 WHERE NAME IN ('last_user_id', 'rights_generation');
  UPDATE ZDL_USERS SET USER_ID = (SELECT VALUE FROM ZDL_COUNTERS WHERE NAME = 'last_user_id')
    WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER IF NOT EXISTS ZDL_USERS_DROPPED AFTER DELETE ON ZDL_USERS BEGIN
  UPDATE ZDL_COUNTERS SET VALUE = VALUE + 1 WHERE NAME = 'rights_generation';
END;
CREATE TRIGGER IF NOT EXISTS ZDL_USERS_ALTERED
  AFTER UPDATE OF PRIVILEGES, PASSWORD_HASH, ACCOUNT_STATUS ON ZDL_USERS
  WHEN OLD.PRIVILEGES IS NOT NEW.PRIVILEGES OR OLD.PASSWORD_HASH IS NOT NEW.PASSWORD_HASH
    OR OLD.ACCOUNT_STATUS IS NOT NEW.ACCOUNT_STATUS BEGIN
  UPDATE ZDL_COUNTERS SET VALUE = VALUE + 1 WHERE NAME = 'rights_generation';
END;
CREATE TRIGGER IF NOT EXISTS ZDL_GRANTS_MADE AFTER INSERT ON ZDL_GRANTS BEGIN
  UPDATE ZDL_COUNTERS SET VALUE = VALUE + 1 WHERE NAME = 'rights_generation';
END;
CREATE TRIGGER IF NOT EXISTS ZDL_GRANTS_REVOKED AFTER DELETE ON ZDL_GRANTS BEGIN
  UPDATE ZDL_COUNTERS SET VALUE = VALUE + 1 WHERE NAME = 'rights_generation';
END;
CREATE TRIGGER IF NOT EXISTS ZDL_GRANTS_ALTERED AFTER UPDATE ON ZDL_GRANTS BEGIN
  UPDATE ZDL_COUNTERS SET VALUE = VALUE + 1 WHERE NAME = 'rights_generation';
END;
)sql";

// What a translation reads besides the rights (synonyms, the typed columns
// of views, the recycle bin, stored units) moves the catalogue generation,
// from whichever code writes it; definitions of tables and indexes, whose
// facts live in the schema files, move it through
// bumpCatalogueGeneration.  A session keeps what it read of the catalogue
// while the number stands (catcache.h).
constexpr const char* kCatalogueGenerationSql = R"sql(
INSERT OR IGNORE INTO ZDL_COUNTERS(NAME, VALUE) VALUES('catalogue_generation', 0);
CREATE TRIGGER IF NOT EXISTS ZDL_SYNONYMS_MADE AFTER INSERT ON ZDL_SYNONYMS BEGIN
  UPDATE ZDL_COUNTERS SET VALUE = VALUE + 1 WHERE NAME = 'catalogue_generation';
END;
CREATE TRIGGER IF NOT EXISTS ZDL_SYNONYMS_DROPPED AFTER DELETE ON ZDL_SYNONYMS BEGIN
  UPDATE ZDL_COUNTERS SET VALUE = VALUE + 1 WHERE NAME = 'catalogue_generation';
END;
CREATE TRIGGER IF NOT EXISTS ZDL_SYNONYMS_ALTERED AFTER UPDATE ON ZDL_SYNONYMS BEGIN
  UPDATE ZDL_COUNTERS SET VALUE = VALUE + 1 WHERE NAME = 'catalogue_generation';
END;
CREATE TRIGGER IF NOT EXISTS ZDL_VIEW_COLUMNS_MADE AFTER INSERT ON ZDL_VIEW_COLUMNS BEGIN
  UPDATE ZDL_COUNTERS SET VALUE = VALUE + 1 WHERE NAME = 'catalogue_generation';
END;
CREATE TRIGGER IF NOT EXISTS ZDL_VIEW_COLUMNS_DROPPED AFTER DELETE ON ZDL_VIEW_COLUMNS BEGIN
  UPDATE ZDL_COUNTERS SET VALUE = VALUE + 1 WHERE NAME = 'catalogue_generation';
END;
CREATE TRIGGER IF NOT EXISTS ZDL_VIEW_COLUMNS_ALTERED AFTER UPDATE ON ZDL_VIEW_COLUMNS BEGIN
  UPDATE ZDL_COUNTERS SET VALUE = VALUE + 1 WHERE NAME = 'catalogue_generation';
END;
CREATE TRIGGER IF NOT EXISTS ZDL_RECYCLEBIN_MADE AFTER INSERT ON ZDL_RECYCLEBIN BEGIN
  UPDATE ZDL_COUNTERS SET VALUE = VALUE + 1 WHERE NAME = 'catalogue_generation';
END;
CREATE TRIGGER IF NOT EXISTS ZDL_RECYCLEBIN_DROPPED AFTER DELETE ON ZDL_RECYCLEBIN BEGIN
  UPDATE ZDL_COUNTERS SET VALUE = VALUE + 1 WHERE NAME = 'catalogue_generation';
END;
CREATE TRIGGER IF NOT EXISTS ZDL_UNITS_MADE AFTER INSERT ON ZDL_UNITS BEGIN
  UPDATE ZDL_COUNTERS SET VALUE = VALUE + 1 WHERE NAME = 'catalogue_generation';
END;
CREATE TRIGGER IF NOT EXISTS ZDL_UNITS_DROPPED AFTER DELETE ON ZDL_UNITS BEGIN
  UPDATE ZDL_COUNTERS SET VALUE = VALUE + 1 WHERE NAME = 'catalogue_generation';
END;
CREATE TRIGGER IF NOT EXISTS ZDL_UNITS_ALTERED AFTER UPDATE ON ZDL_UNITS BEGIN
  UPDATE ZDL_COUNTERS SET VALUE = VALUE + 1 WHERE NAME = 'catalogue_generation';
END;
)sql";

// A failed prepare counts as "not there", so a catalogue that has no ZDL_COUNTERS yet answers
// false instead of raising an error. It calls SQLite directly, and so leaves no record in a Diag.
bool hasCatalogueGeneration(sqlite3* sys) {
    sqlite3_stmt* q = nullptr;
    bool found = sqlite3_prepare_v2(sys, "SELECT 1 FROM ZDL_COUNTERS WHERE NAME = 'catalogue_generation'", -1, &q,
                                    nullptr) == SQLITE_OK &&
                 sqlite3_step(q) == SQLITE_ROW;
    sqlite3_finalize(q);
    return found;
}

// Adds the catalogue generation once, even with two processes opening the
// database together.
int ensureCatalogueGeneration(sqlite3* sys, Diag& d) {
    // A look without a lock first: once the counter exists, an open costs one read and never waits
    // for the write lock.
    if (hasCatalogueGeneration(sys)) return kOk;
    if (execInternal(sys, "BEGIN IMMEDIATE", d) != kOk) return kError;
    // Looked at again under the write lock that BEGIN IMMEDIATE took. Another process may have
    // added the counter between the first look and the lock; it is then left as it is and the
    // empty transaction is committed.
    if (!hasCatalogueGeneration(sys) && execInternal(sys, kCatalogueGenerationSql, d) != kOk) {
        // The rollback reports into a Diag of its own, so that d keeps only the error that caused
        // it.
        Diag ignored;
        execInternal(sys, "ROLLBACK", ignored);
        return kError;
    }
    return execInternal(sys, "COMMIT", d);
}

// Compiling a statement resolves its column names, so the prepare alone answers the question and
// the statement is never stepped.
bool hasUserIdColumn(sqlite3* sys) {
    sqlite3_stmt* probe = nullptr;
    int rc = sqlite3_prepare_v2(sys, "SELECT USER_ID FROM ZDL_USERS LIMIT 0", -1, &probe, nullptr);
    sqlite3_finalize(probe);
    return rc == SQLITE_OK;
}

// Adds the identities and the rights generation, once, even with two
// processes opening the database together.
int ensureRights(sqlite3* sys, Diag& d) {
    std::string value;
    bool found = false;
    // The parameter user_identity is the mark that this work is done. It is written in the same
    // transaction as the column, the counters and the triggers, so the mark is there only if they
    // are too.
    if (getParameter(sys, "user_identity", value, found, d) != kOk) return kError;
    if (found) return kOk;
    if (execInternal(sys, "BEGIN IMMEDIATE", d) != kOk) return kError;
    // The same double look as in ensureCatalogueGeneration: a process that waited for the lock
    // finds the mark set by the one before it and commits without changes.
    int rc = getParameter(sys, "user_identity", value, found, d);
    if (rc == kOk && found) return execInternal(sys, "COMMIT", d);
    // The column must exist before kRightsSql runs, because that script's first UPDATE and its
    // index both name USER_ID. A table made by kCreateSql has it already, and a second ADD COLUMN
    // would fail.
    if (rc == kOk && !hasUserIdColumn(sys))
        rc = execInternal(sys, "ALTER TABLE ZDL_USERS ADD COLUMN USER_ID INTEGER", d);
    // The script numbers the existing rows from their rowid and then lifts last_user_id to the
    // highest. With users at rowids 1, 2 and 5 the counter becomes 5, and the insert trigger gives
    // the next user 6. Dropping that user does not lower the counter, so the next one gets 7.
    if (rc == kOk) rc = execInternal(sys, kRightsSql, d);
    if (rc == kOk) rc = setParameter(sys, "user_identity", "1", d);
    if (rc != kOk) {
        Diag ignored;
        execInternal(sys, "ROLLBACK", ignored);
        return kError;
    }
    return execInternal(sys, "COMMIT", d);
}

// One row per status, used in both directions: accountStatusText goes from the enumerator to the
// stored text, parseAccountStatus from the text to the enumerator.
struct StatusName {
    AccountStatus status;
    const char* text;
};
constexpr StatusName kStatusNames[] = {
    {AccountStatus::open, "OPEN"},
    {AccountStatus::expired, "EXPIRED"},
    {AccountStatus::grace, "EXPIRED(GRACE)"},
    {AccountStatus::locked, "LOCKED"},
};

// The length is passed along, so the view needs no terminating zero, and SQLITE_TRANSIENT makes
// SQLite copy the bytes, so the caller's buffer may go before the step. A view whose data() is
// null binds SQL NULL, while an empty std::string binds an empty text.
void bindText(sqlite3_stmt* s, int i, std::string_view t) {
    sqlite3_bind_text(s, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

// The level a catalogue is upgraded to, with the version of its file's
// schema: any definition in the file since (a table dropped from an older
// catalogue among them) sends the open through the upgrade steps again.
int catalogueLevelNow(sqlite3* sys, std::string& out, Diag& d) {
    SqliteStmt q;
    // SQLite keeps this number in the database file and raises it with each change of the schema;
    // ordinary inserts and updates of rows leave it alone.
    if (prepareInternal(sys, "PRAGMA schema_version", q, d) != kOk) return kError;
    int rc = sqlite3_step(q.get());
    if (rc != SQLITE_ROW) return raiseSqlite(d, sys, rc, "SYS catalogue");
    char text[48];
    long long version = sqlite3_column_int64(q.get(), 0);
    // The level and the version are joined by a colon: at schema version 42 the text is the level
    // followed by ":42". It is only compared for equality, so no code here has to take it apart.
    std::snprintf(text, sizeof text, "%s:%lld", kCatalogueLevel, version);
    out = text;
    return kOk;
}

// Runs a statement whose rows, if it has any, are of no interest. It steps once and accepts a row
// as well as the end; an UPDATE or DELETE that matched nothing also counts as success, so callers
// do not learn whether the name existed.
int stepDone(sqlite3* db, sqlite3_stmt* s, Diag& d) {
    int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return raiseSqlite(d, db, rc, "SYS catalogue");
    return kOk;
}

}  // namespace

// The result points to a string literal and stays valid for the whole run, which is why insertUser
// and updateStatus may bind it with SQLITE_STATIC.
const char* accountStatusText(AccountStatus s) {
    for (const auto& n : kStatusNames)
        if (n.status == s) return n.text;
    return "OPEN";
}

// Whole texts are compared first, so "EXPIRED(GRACE)" is not taken for "EXPIRED". On false, out
// keeps the value it had.
bool parseAccountStatus(std::string_view text, AccountStatus& out) {
    for (const auto& n : kStatusNames)
        if (text == n.text) { out = n.status; return true; }
    // Takes the longer forms of a lock as well, such as the "LOCKED(TIMED)" that
    // recordLogonAttempt writes. That text reads back as locked but is not in the table, so it
    // would be written again as plain "LOCKED".
    if (text.substr(0, 6) == "LOCKED") { out = AccountStatus::locked; return true; }
    return false;
}

int createCatalogue(sqlite3* sys, std::string_view release, Diag& d) {
    bool remade = false;
    if (execInternal(sys, "BEGIN", d) != kOk) return kError;
    // The order matters. The later tables come before the triggers that watch them, and kRightsSql
    // comes before kCatalogueGenerationSql because it makes ZDL_COUNTERS. The level is marked
    // last, since it records the schema version and any definition after it would make the mark
    // stale. The chain stops at the first failure, and the rollback then leaves nothing of the
    // catalogue behind.
    if (execInternal(sys, kCreateSql, d) != kOk ||
        setParameter(sys, "format", kCatalogueFormat, d) != kOk ||
        setParameter(sys, "release", release, d) != kOk ||
        setParameter(sys, "open_mode", "OPEN", d) != kOk ||
        setParameter(sys, "failed_login_attempts", std::to_string(kDefaultFailedLoginAttempts), d) != kOk ||
        setParameter(sys, "system_privileges", "1", d) != kOk ||
        kavel::ensureCatalogue(sys, d) != kOk ||
        execInternal(sys, kLaterTablesSql, d) != kOk || ensureTypeCatalogue(sys, d) != kOk ||
        execInternal(sys, kRightsSql, d) != kOk || execInternal(sys, kCatalogueGenerationSql, d) != kOk ||
        setParameter(sys, "user_identity", "1", d) != kOk || ensureDictionary(sys, remade, d) != kOk ||
        markCatalogueLevel(sys, d) != kOk) {
        Diag ignored;
        execInternal(sys, "ROLLBACK", ignored);
        return kError;
    }
    return execInternal(sys, "COMMIT", d);
}

int checkCatalogue(sqlite3* sys, Diag& d) {
    std::string format;
    bool found = false;
    // Errors of the read are gathered apart, so that the general "not available" record can go
    // into d first and the cause after it.
    Diag inner;
    if (getParameter(sys, "format", format, found, inner) != kOk || !found || format != kCatalogueFormat) {
        raise(d, code::kNotAvailable);
        // If the read itself failed, its own records are the cause. If it worked but the format is
        // missing or different, there is no such record, and the corruption message takes its
        // place.
        if (!inner.empty()) {
            for (auto& r : inner.records) d.records.push_back(r);
        } else {
            raise(d, code::kDataBlockCorrupt, "the SYS schema file holds no catalogue");
        }
        return kError;
    }
    return kOk;
}

int upgradeCatalogue(sqlite3* sys, Diag& d) {
    // A catalogue brought up to this engine's level, whose file's schema
    // has not changed since, has every step below behind it: one read per
    // open, not a look at each table.
    std::string level, now;
    bool found = false;
    // Both values are needed for the comparison: the level kept at the last mark and the one
    // computed from the file as it is now. A catalogue that was never marked has found false and
    // goes on to the steps.
    if (getParameter(sys, "catalogue_level", level, found, d) != kOk || catalogueLevelNow(sys, now, d) != kOk)
        return kError;
    if (found && level == now) return kOk;
    // These tables come first because the scripts run below put triggers on ZDL_GRANTS,
    // ZDL_VIEW_COLUMNS and ZDL_RECYCLEBIN. Each CREATE in the script has IF NOT EXISTS, so a
    // repeat is harmless to existing rows.
    if (execInternal(sys, kLaterTablesSql, d) != kOk || ensureTypeCatalogue(sys, d) != kOk) return kError;
    if (ensureRights(sys, d) != kOk) return kError;
    // Comes after ensureRights, which makes the ZDL_COUNTERS table that this step inserts into.
    // The new level is not stored here; that is left to markCatalogueLevel, and until it is called
    // the next open runs the steps again.
    return ensureCatalogueGeneration(sys, d);
}

// Call it after the last change of the schema. Storing the parameter changes a row and not the
// schema, so the mark does not outdate itself: marked at version 42, it matches until a CREATE,
// ALTER or DROP moves the file to 43.
int markCatalogueLevel(sqlite3* sys, Diag& d) {
    std::string now;
    if (catalogueLevelNow(sys, now, d) != kOk) return kError;
    return setParameter(sys, "catalogue_level", now, d);
}

// Adds the connection's running count of changed rows to the level text, so the mark differs after
// a change of either the schema or a row. The count belongs to this connection and starts anew
// with it: compare only marks taken on the same one, and do not expect it to show rows written by
// another.
int catalogueChangeMark(sqlite3* sys, std::string& out, Diag& d) {
    if (catalogueLevelNow(sys, out, d) != kOk) return kError;
    char text[24];
    std::snprintf(text, sizeof text, ":%lld", static_cast<long long>(sqlite3_total_changes64(sys)));
    out += text;
    return kOk;
}

// The caller owns the statement and passes it in again each time, so it is compiled once and not
// on every check. On failure neither rights nor catalogue is written.
int readGenerations(sqlite3* sys, SqliteStmt& query, int64_t& rights, int64_t& catalogue, Diag& d) {
    // A statement kept from a catalogue connection opened again since (its
    // file replaced by a restore or a recovery) is made afresh.
    if (query.get() && sqlite3_db_handle(query.get()) != sys) query.reset();
    // The two scalar subqueries yield exactly one row, with NULL where a counter is missing, and
    // both numbers come from the same state of the database.
    if (!query.get() &&
        prepareInternal(sys,
                        "SELECT (SELECT VALUE FROM ZDL_COUNTERS WHERE NAME = 'rights_generation'), "
                        "(SELECT VALUE FROM ZDL_COUNTERS WHERE NAME = 'catalogue_generation')",
                        query, d) != kOk)
        return kError;
    sqlite3_stmt* q = query.get();
    int rc = sqlite3_step(q);
    // Without the rights counter a session could not tell whether its rights are current, so a
    // NULL there is treated as corruption and not as zero.
    bool known = rc == SQLITE_ROW && sqlite3_column_type(q, 0) != SQLITE_NULL;
    if (known) {
        rights = sqlite3_column_int64(q, 0);
        // The catalogue counter may be absent and is then reported as -1. The real counter starts
        // at 0 and only rises, so the two cannot be confused.
        catalogue = sqlite3_column_type(q, 1) == SQLITE_NULL ? -1 : sqlite3_column_int64(q, 1);
    }
    // Reset once the columns have been read and before any return: a statement left on its row
    // would keep a read transaction open on SYS, and the next call could not start from the
    // beginning.
    sqlite3_reset(q);
    if (rc == SQLITE_ROW && !known) return raise(d, code::kDataBlockCorrupt, "the SYS catalogue has no rights generation");
    if (rc != SQLITE_ROW) return raiseSqlite(d, sys, rc, "SYS catalogue");
    return kOk;
}

// For changes that no trigger sees. It opens no transaction, so inside one of the caller's the new
// number appears, or is undone, together with that change. If the counter row is missing, the
// UPDATE matches nothing and is no error.
int bumpCatalogueGeneration(sqlite3* sys, Diag& d) {
    return execInternal(sys, "UPDATE ZDL_COUNTERS SET VALUE = VALUE + 1 WHERE NAME = 'catalogue_generation'", d);
}

// A name that is not stored is no error: the result is kOk with found false, and value keeps what
// it held. Callers must look at found before they use value.
int getParameter(sqlite3* sys, std::string_view name, std::string& value, bool& found, Diag& d) {
    found = false;
    SqliteStmt s;
    if (prepareInternal(sys, "SELECT VALUE FROM ZDL_PARAMETERS WHERE NAME = ?1", s, d) != kOk) return kError;
    bindText(s.get(), 1, name);
    int rc = sqlite3_step(s.get());
    if (rc == SQLITE_ROW) {
        value = columnText(s.get(), 0);
        found = true;
        return kOk;
    }
    if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
    return kOk;
}

// Inserts the name or, if it is already there, replaces its value in the same statement, so
// callers need not look first.
int setParameter(sqlite3* sys, std::string_view name, std::string_view value, Diag& d) {
    SqliteStmt s;
    if (prepareInternal(sys, "INSERT INTO ZDL_PARAMETERS(NAME, VALUE) VALUES(?1, ?2) "
                             "ON CONFLICT(NAME) DO UPDATE SET VALUE = excluded.VALUE", s, d) != kOk)
        return kError;
    bindText(s.get(), 1, name);
    bindText(s.get(), 2, value);
    return stepDone(sys, s.get(), d);
}

// An unknown name gives kOk with found false and leaves out untouched. The name is compared byte
// for byte, so it must come in the same case as it was stored.
int findUser(sqlite3* sys, std::string_view name, UserRecord& out, bool& found, Diag& d) {
    found = false;
    SqliteStmt s;
    if (prepareInternal(sys,
                        "SELECT USER_NAME, PASSWORD_HASH, ACCOUNT_STATUS, PRIVILEGES, FAILED_LOGINS, "
                        "julianday(GRACE_END) - julianday('now'), LAST_LOGIN, USER_ID "
                        "FROM ZDL_USERS WHERE USER_NAME = ?1",
                        s, d) != kOk)
        return kError;
    bindText(s.get(), 1, name);
    int rc = sqlite3_step(s.get());
    if (rc == SQLITE_DONE) return kOk;
    if (rc != SQLITE_ROW) return raiseSqlite(d, sys, rc, "SYS catalogue");
    out = UserRecord{};
    out.name = columnText(s.get(), 0);
    out.passwordHash = columnText(s.get(), 1);
    // A status text that parseAccountStatus does not know is read as locked, so that a damaged or
    // foreign value does not open an account.
    if (!parseAccountStatus(columnText(s.get(), 2), out.status)) out.status = AccountStatus::locked;
    out.privileges = static_cast<uint32_t>(sqlite3_column_int64(s.get(), 3));
    out.failedLogins = sqlite3_column_int(s.get(), 4);
    // The difference of two Julian days, in days with a fraction: an end 36 hours ahead gives 1.5
    // and one passed 12 hours ago gives -0.5. Without a GRACE_END the column is NULL and reads as
    // 0.
    out.graceDaysLeft = sqlite3_column_double(s.get(), 5);
    out.lastLogin = columnText(s.get(), 6);
    out.id = sqlite3_column_int64(s.get(), 7);
    // A grace period that has run out leaves the password expired.
    if (out.status == AccountStatus::grace && out.graceDaysLeft <= 0) out.status = AccountStatus::expired;
    found = true;
    return kOk;
}

// The identity is not among the columns: the trigger on ZDL_USERS assigns USER_ID after the
// insert, and u.id is neither read nor filled in. A caller that needs the new identity reads the
// user again with findUser.
int insertUser(sqlite3* sys, const UserRecord& u, Diag& d) {
    SqliteStmt s;
    if (prepareInternal(sys, "INSERT INTO ZDL_USERS(USER_NAME, PASSWORD_HASH, ACCOUNT_STATUS, PRIVILEGES, "
                             "PASSWORD_CHANGED) VALUES(?1, ?2, ?3, ?4, datetime('now'))", s, d) != kOk)
        return kError;
    bindText(s.get(), 1, u.name);
    bindText(s.get(), 2, u.passwordHash);
    sqlite3_bind_text(s.get(), 3, accountStatusText(u.status), -1, SQLITE_STATIC);
    sqlite3_bind_int64(s.get(), 4, u.privileges);
    int rc = sqlite3_step(s.get());
    // The low byte is the primary result code, whichever extended code SQLite gives: a primary key
    // conflict is 1555, and 1555 & 0xff is 19, SQLITE_CONSTRAINT.
    if ((rc & 0xff) == SQLITE_CONSTRAINT) return raise(d, code::kUserNameConflict, u.name);
    if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
    return kOk;
}

// Removes rows of the SYS catalogue only and does not touch the user's schema file. The deletes
// fire the triggers, so both generations can move and open sessions notice.
int deleteUser(sqlite3* sys, std::string_view name, Diag& d) {
    // What the user owned or was granted goes with it: left behind, it
    // would be handed to the next user made under that name.
    constexpr const char* kOwned[] = {
        "DELETE FROM ZDL_USERS WHERE USER_NAME = ?1",
        "DELETE FROM ZDL_GRANTS WHERE GRANTEE = ?1 OR OWNER = ?1",
        "DELETE FROM ZDL_SEQUENCES WHERE OWNER = ?1",
        "DELETE FROM ZDL_SYNONYMS WHERE OWNER = ?1",
        "DELETE FROM ZDL_UNITS WHERE OWNER = ?1",
        "DELETE FROM ZDL_ERRORS WHERE OWNER = ?1",
        "DELETE FROM ZDL_SOURCE WHERE OWNER = ?1",
        "DELETE FROM ZDL_ARGUMENTS WHERE OWNER = ?1",
        "DELETE FROM ZDL_CONS_COLUMNS WHERE OWNER = ?1",
        "DELETE FROM ZDL_CONSTRAINTS WHERE OWNER = ?1",
        "DELETE FROM ZDL_VIEW_COLUMNS WHERE OWNER = ?1",
        "DELETE FROM ZDL_VIEW_TEXTS WHERE OWNER = ?1",
        "DELETE FROM ZDL_RECYCLEBIN WHERE OWNER = ?1",
        // Types (objtype.h): their parts before their rows.
        "DELETE FROM ZDL_TYPE_ATTRS WHERE TYPE_ID IN (SELECT TYPE_ID FROM ZDL_TYPES WHERE OWNER = ?1)",
        "DELETE FROM ZDL_TYPE_METHODS WHERE TYPE_ID IN (SELECT TYPE_ID FROM ZDL_TYPES WHERE OWNER = ?1)",
        "DELETE FROM ZDL_TYPE_PARAMS WHERE TYPE_ID IN (SELECT TYPE_ID FROM ZDL_TYPES WHERE OWNER = ?1)",
        "DELETE FROM ZDL_TYPES WHERE OWNER = ?1",
        "DELETE FROM ZDL_OBJECT_TABLES WHERE OWNER = ?1",
        "DELETE FROM ZDL_NESTED_TABLES WHERE OWNER = ?1",
    };
    // A savepoint, unlike BEGIN, also works inside a transaction the caller already has open.
    // Either all of the user's rows go or none do.
    if (execInternal(sys, "SAVEPOINT ZDL_DROP_USER", d) != kOk) return kError;
    for (const char* sql : kOwned) {
        SqliteStmt s;
        int rc = prepareInternal(sys, sql, s, d);
        if (rc == kOk) {
            bindText(s.get(), 1, name);
            rc = stepDone(sys, s.get(), d);
        }
        if (rc != kOk) {
            Diag ignored;
            execInternal(sys, "ROLLBACK TO ZDL_DROP_USER", ignored);
            // ROLLBACK TO undoes the changes but leaves the savepoint on the stack; the release
            // removes it, and ends the transaction if the savepoint had started it.
            execInternal(sys, "RELEASE ZDL_DROP_USER", ignored);
            return kError;
        }
    }
    return execInternal(sys, "RELEASE ZDL_DROP_USER", d);
}

// A new password ends an expiry: both EXPIRED and EXPIRED(GRACE) match the pattern and become
// OPEN. A locked account stays locked, and its count of failed logins is kept.
int updatePassword(sqlite3* sys, std::string_view name, std::string_view hash, Diag& d) {
    SqliteStmt s;
    if (prepareInternal(sys, "UPDATE ZDL_USERS SET PASSWORD_HASH = ?2, PASSWORD_CHANGED = datetime('now'), "
                             "ACCOUNT_STATUS = CASE WHEN ACCOUNT_STATUS LIKE 'EXPIRED%' THEN 'OPEN' "
                             "ELSE ACCOUNT_STATUS END, GRACE_END = NULL WHERE USER_NAME = ?1", s, d) != kOk)
        return kError;
    bindText(s.get(), 1, name);
    bindText(s.get(), 2, hash);
    return stepDone(sys, s.get(), d);
}

// Each change of status also sets the failed logins back to 0, so an account that is opened again
// has its full number of attempts.
int updateStatus(sqlite3* sys, std::string_view name, AccountStatus st, int graceDays, Diag& d) {
    SqliteStmt s;
    if (prepareInternal(sys, "UPDATE ZDL_USERS SET ACCOUNT_STATUS = ?2, FAILED_LOGINS = 0, "
                             "GRACE_END = CASE WHEN ?3 IS NULL THEN NULL "
                             "ELSE datetime('now', '+' || ?3 || ' days') END WHERE USER_NAME = ?1", s, d) != kOk)
        return kError;
    bindText(s.get(), 1, name);
    sqlite3_bind_text(s.get(), 2, accountStatusText(st), -1, SQLITE_STATIC);
    // Only the grace status has an end date. With 7 days the statement builds the modifier "+7
    // days"; for the others NULL is bound and any older end date is cleared.
    if (st == AccountStatus::grace)
        sqlite3_bind_int(s.get(), 3, graceDays);
    else
        sqlite3_bind_null(s.get(), 3);
    return stepDone(sys, s.get(), d);
}

// The whole mask is replaced, so a caller that wants to add one privilege must pass the old ones
// with it. If the value differs, the trigger on PRIVILEGES moves the rights generation.
int updatePrivileges(sqlite3* sys, std::string_view name, uint32_t privileges, Diag& d) {
    SqliteStmt s;
    if (prepareInternal(sys, "UPDATE ZDL_USERS SET PRIVILEGES = ?2 WHERE USER_NAME = ?1", s, d) != kOk) return kError;
    bindText(s.get(), 1, name);
    // Bound as 64 bits because a 32-bit mask with its top bit set would turn negative as an int.
    sqlite3_bind_int64(s.get(), 2, privileges);
    return stepDone(sys, s.get(), d);
}

int recordLogonAttempt(sqlite3* sys, std::string_view name, bool ok, int limit, Diag& d) {
    SqliteStmt s;
    // The right-hand sides of a SET see the row as it was, so the test adds 1 once more. With a
    // limit of 3 and 2 failures stored, the third failure stores 3, finds 2 + 1 >= 3 and locks the
    // account. A limit of 0 or less never locks. Success clears the count but does not unlock.
    const char* sql = ok ? "UPDATE ZDL_USERS SET FAILED_LOGINS = 0 WHERE USER_NAME = ?1"
                         : "UPDATE ZDL_USERS SET FAILED_LOGINS = FAILED_LOGINS + 1, "
                           "ACCOUNT_STATUS = CASE WHEN ?2 > 0 AND FAILED_LOGINS + 1 >= ?2 THEN 'LOCKED(TIMED)' "
                           "ELSE ACCOUNT_STATUS END WHERE USER_NAME = ?1";
    if (prepareInternal(sys, sql, s, d) != kOk) return kError;
    bindText(s.get(), 1, name);
    // Only the statement for a failure has a second parameter.
    if (!ok) sqlite3_bind_int(s.get(), 2, limit);
    return stepDone(sys, s.get(), d);
}

// Keeps the time of the logon and nothing else; the count of failures is cleared by
// recordLogonAttempt. LAST_LOGIN is not among the columns the trigger watches, so a logon does not
// make other sessions read their rights again.
int recordSuccessfulLogon(sqlite3* sys, std::string_view name, Diag& d) {
    SqliteStmt s;
    if (prepareInternal(sys, "UPDATE ZDL_USERS SET LAST_LOGIN = datetime('now') WHERE USER_NAME = ?1", s, d) != kOk)
        return kError;
    bindText(s.get(), 1, name);
    return stepDone(sys, s.get(), d);
}

// --- the recycle bin ------------------------------------------------------------

namespace {

// 16 bytes in the base64 alphabet: 22 characters and "==".
std::string base64Of(const uint8_t (&bytes)[16]) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < 16; i += 3) {
        // Three bytes are joined into 24 bits and cut into four groups of 6: bytes 0, 0, 1 give
        // "AAAB". The 16 bytes make five full groups and a last one with a single byte, whose two
        // missing places become "=".
        uint32_t v = uint32_t{bytes[i]} << 16;
        if (i + 1 < 16) v |= uint32_t{bytes[i + 1]} << 8;
        if (i + 2 < 16) v |= bytes[i + 2];
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(i + 1 < 16 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back(i + 2 < 16 ? kAlphabet[v & 63] : '=');
    }
    return out;
}

// Reads the columns by position, so it is tied to the order in kEntryColumns: a column added or
// moved there must be followed here.
RecycleBinEntry entryOf(sqlite3_stmt* q) {
    RecycleBinEntry e;
    e.owner = columnText(q, 0);
    e.objectName = columnText(q, 1);
    e.originalName = columnText(q, 2);
    e.type = columnText(q, 3);
    e.baseName = columnText(q, 4);
    e.serial = sqlite3_column_int64(q, 5);
    e.canUndrop = columnText(q, 6) == "YES";
    return e;
}

constexpr const char* kEntryColumns =
    "SELECT OWNER, OBJECT_NAME, ORIGINAL_NAME, TYPE, BASE_NAME, SERIAL, CAN_UNDROP FROM ZDL_RECYCLEBIN ";

}  // namespace

int nextRecycleBinName(sqlite3* sys, std::string& name, int64_t& serial, Diag& d) {
    std::string value;
    bool found = false;
    if (getParameter(sys, "recyclebin_serial", value, found, d) != kOk) return kError;
    // The first name in a database gets serial 1. The parameter keeps the last serial used, and it
    // is not lowered when entries leave the bin, so a name is not given out twice.
    serial = found ? std::atoll(value.c_str()) + 1 : 1;
    if (setParameter(sys, "recyclebin_serial", std::to_string(serial), d) != kOk) return kError;
    // The serial makes the name unique in the database; its mix spreads
    // the names over the alphabet, as the server's look.
    uint64_t mix = 1469598103934665603ull;
    // Takes in the serial's eight bytes, lowest first, with an xor and a multiplication for each,
    // so neighbouring serials give very different leading characters.
    for (int i = 0; i < 8; ++i) {
        mix ^= static_cast<uint8_t>(static_cast<uint64_t>(serial) >> (8 * i));
        mix *= 1099511628211ull;
    }
    uint8_t bytes[16];
    // The mix fills bytes 0 to 7 and the serial bytes 8 to 15, both highest byte first. For serial
    // 1 the last byte is 1, which encodes as "AQ==". The finished name is 4 + 24 + 2 = 30
    // characters long.
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<uint8_t>(mix >> (56 - 8 * i));
        bytes[8 + i] = static_cast<uint8_t>(static_cast<uint64_t>(serial) >> (56 - 8 * i));
    }
    name = "BIN$" + base64Of(bytes) + "$0";
    return kOk;
}

// The creation time is looked up in ZDL_OBJECTS by the original name, so the entry must be added
// while the dictionary still lists the object under it; with no such row CREATETIME is NULL.
int addRecycleBinEntry(sqlite3* sys, const RecycleBinEntry& e, Diag& d) {
    SqliteStmt s;
    // Times in the form the server's recycle bin shows them; CREATETIME is
    // the object's own, from the dictionary.
    if (prepareInternal(sys, "INSERT INTO ZDL_RECYCLEBIN(OWNER, OBJECT_NAME, ORIGINAL_NAME, OPERATION, TYPE, TS_NAME, "
                             "CREATETIME, DROPTIME, DROPSCN, CAN_UNDROP, CAN_PURGE, BASE_NAME, SERIAL) "
                             "VALUES(?1, ?2, ?3, 'DROP', ?4, 'USERS', (SELECT replace(CREATED, ' ', ':') FROM ZDL_OBJECTS "
                             "WHERE OWNER = ?1 AND OBJECT_NAME = ?3 AND OBJECT_TYPE = ?4), "
                             "strftime('%Y-%m-%d:%H:%M:%S', 'now', 'localtime'), ?5, ?6, 'YES', ?7, ?8)",
                        s, d) != kOk)
        return kError;
    bindText(s.get(), 1, e.owner);
    bindText(s.get(), 2, e.objectName);
    bindText(s.get(), 3, e.originalName);
    bindText(s.get(), 4, e.type);
    znum::Number n;
    uint8_t key[kNumberKeyBytes];
    // The serial is stored twice: as DROPSCN in the engine's encoded form for a NUMBER column, and
    // as a plain integer in SERIAL for sorting. If the conversion fails, parameter 5 stays unbound
    // and DROPSCN is NULL, but the entry is still added.
    if (znum::numFromInt(e.serial, n) == znum::Status::ok)
        sqlite3_bind_blob(s.get(), 5, key, static_cast<int>(numberKey(n, key)), SQLITE_TRANSIENT);
    sqlite3_bind_text(s.get(), 6, e.canUndrop ? "YES" : "NO", -1, SQLITE_STATIC);
    bindText(s.get(), 7, e.baseName);
    sqlite3_bind_int64(s.get(), 8, e.serial);
    return stepDone(sys, s.get(), d);
}

// Serials rise with each name given out, so the entries come in the order their names were made,
// oldest first. The list is emptied at the start, and after an error it may hold the rows read so
// far.
int recycleBinEntries(sqlite3* sys, std::string_view owner, std::vector<RecycleBinEntry>& out, Diag& d) {
    out.clear();
    SqliteStmt s;
    std::string sql = std::string(kEntryColumns) + "WHERE OWNER = ?1 ORDER BY SERIAL";
    if (prepareInternal(sys, sql.c_str(), s, d) != kOk) return kError;
    bindText(s.get(), 1, owner);
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) out.push_back(entryOf(s.get()));
    if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
    return kOk;
}

// The key is the base name, not the object name: several entries may share one, and they all leave
// the bin in a single statement.
int removeRecycleBinEntries(sqlite3* sys, std::string_view owner, std::string_view baseName, Diag& d) {
    SqliteStmt s;
    if (prepareInternal(sys, "DELETE FROM ZDL_RECYCLEBIN WHERE OWNER = ?1 AND BASE_NAME = ?2", s, d) != kOk)
        return kError;
    bindText(s.get(), 1, owner);
    bindText(s.get(), 2, baseName);
    return stepDone(sys, s.get(), d);
}

// The object name is part of the table's primary key. If the same grantee already holds the same
// privilege under the new name, the UPDATE fails as a whole and the grants stay as they were. Each
// renamed row moves the rights generation through its trigger.
int renameObjectGrants(sqlite3* sys, std::string_view owner, std::string_view object, std::string_view newName,
                       Diag& d) {
    SqliteStmt s;
    if (prepareInternal(sys, "UPDATE ZDL_GRANTS SET OBJECT_NAME = ?3 WHERE OWNER = ?1 AND OBJECT_NAME = ?2", s, d) != kOk)
        return kError;
    bindText(s.get(), 1, owner);
    bindText(s.get(), 2, object);
    bindText(s.get(), 3, newName);
    return stepDone(sys, s.get(), d);
}

// Takes the object's grants from all grantees at once. The trigger runs for each row, so three
// grants move the rights generation by 3; sessions need only see that the number differs.
int deleteObjectGrants(sqlite3* sys, std::string_view owner, std::string_view object, Diag& d) {
    SqliteStmt s;
    if (prepareInternal(sys, "DELETE FROM ZDL_GRANTS WHERE OWNER = ?1 AND OBJECT_NAME = ?2", s, d) != kOk) return kError;
    bindText(s.get(), 1, owner);
    bindText(s.get(), 2, object);
    return stepDone(sys, s.get(), d);
}

// A constraint's name stands in its own row, in the rows of its columns and in the foreign keys
// that refer to it, which may belong to other owners and are found through R_OWNER.
int renameConstraintRows(sqlite3* sys, std::string_view owner, std::string_view name, std::string_view newName,
                         Diag& d) {
    constexpr const char* kRows[] = {
        "UPDATE ZDL_CONSTRAINTS SET CONSTRAINT_NAME = ?3 WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2",
        "UPDATE ZDL_CONS_COLUMNS SET CONSTRAINT_NAME = ?3 WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2",
        "UPDATE ZDL_CONSTRAINTS SET R_CONSTRAINT_NAME = ?3 WHERE R_OWNER = ?1 AND R_CONSTRAINT_NAME = ?2",
    };
    for (const char* sql : kRows) {
        SqliteStmt s;
        if (prepareInternal(sys, sql, s, d) != kOk) return kError;
        bindText(s.get(), 1, owner);
        bindText(s.get(), 2, name);
        bindText(s.get(), 3, newName);
        // There is no savepoint here: if a later statement fails, the earlier ones stand until the
        // caller rolls back, so call this inside a transaction.
        if (stepDone(sys, s.get(), d) != kOk) return kError;
    }
    return kOk;
}

// --- the help texts -----------------------------------------------------------

namespace {

// Used as the user to look up, as the owner of the schema file and as both owner and grantor of
// the grant, so these cannot drift apart.
constexpr const char* kHelpOwner = "SYSTEM";

// A digest of the texts: the database keeps the one its table was made
// from, so that a later engine's texts replace an earlier one's.
std::string helpDigest(const std::vector<std::pair<std::string, std::string>>& lines) {
    uint64_t h = 1469598103934665603ull;
    for (const auto& [topic, line] : lines)
        for (const std::string* part : {&topic, &line}) {
            for (unsigned char c : *part) {
                h ^= c;
                h *= 1099511628211ull;
            }
            // Marks the end of each part with a byte that UTF-8 text does not contain. Without it
            // the topic "ab" with line "c" would give the same digest as "a" with "bc".
            h ^= 0xff;
            h *= 1099511628211ull;
        }
    return std::to_string(lines.size()) + ":" + std::to_string(h);
}

int fillHelpTable(sqlite3* schema, const std::vector<std::pair<std::string, std::string>>& lines, Diag& d) {
    // The old table is dropped and the new one filled in one transaction, so another connection
    // sees either the old texts or the complete new ones.
    if (execInternal(schema, "BEGIN IMMEDIATE; DROP TABLE IF EXISTS MAIN.HELP; "
                             "CREATE TABLE MAIN.HELP(TOPIC VARCHAR2(50), SEQ NUMBER, INFO VARCHAR2(80))",
                     d) != kOk)
        return kError;
    // Returns kError itself, so that a failing step can end with "return undo()" after its error
    // is in d.
    auto undo = [&] {
        Diag ignored;
        execInternal(schema, "ROLLBACK", ignored);
        return kError;
    };
    SqliteStmt q;
    if (prepareInternal(schema, "INSERT INTO MAIN.HELP(TOPIC, SEQ, INFO) VALUES(?1, ?2, ?3)", q, d) != kOk)
        return undo();
    std::string topic;
    int64_t seq = 0;
    for (const auto& [t, line] : lines) {
        // Numbers the lines within a topic: topics A, A, B get 1, 2, 1. This relies on the lines
        // of one topic standing together, since a topic that came back later would start at 1
        // again.
        seq = t == topic ? seq + 1 : 1;
        topic = t;
        sqlite3_reset(q.get());
        // A reset keeps the bound values. Without this call an empty line, which binds nothing to
        // parameter 3, would be stored with the text of the line before it.
        sqlite3_clear_bindings(q.get());
        bindText(q.get(), 1, t);
        znum::Number n;
        uint8_t key[kNumberKeyBytes];
        if (znum::numFromInt(seq, n) != znum::Status::ok) return undo();
        sqlite3_bind_blob(q.get(), 2, key, static_cast<int>(numberKey(n, key)), SQLITE_TRANSIENT);
        // An empty line is NULL, as the server keeps an empty text.
        if (!line.empty()) bindText(q.get(), 3, line);
        int rc = sqlite3_step(q.get());
        if (rc != SQLITE_DONE) {
            raiseSqlite(d, schema, rc, "SYSTEM.HELP");
            return undo();
        }
    }
    q.reset();
    // A commit can fail, for instance while another connection is reading, and then leaves the
    // transaction open; the rollback closes it.
    if (execInternal(schema, "COMMIT", d) != kOk) return undo();
    return kOk;
}

}  // namespace

int ensureHelp(Database& db, bool& installed, Diag& d) {
    installed = false;
    sqlite3* sys = db.sys.get();
    bool found = false;
    UserRecord owner;
    if (findUser(sys, kHelpOwner, owner, found, d) != kOk) return kError;
    // A database without this user has nowhere to keep the table. That is no error: the call
    // succeeds with installed false.
    if (!found) return kOk;
    std::vector<std::pair<std::string, std::string>> lines = helpLines();
    std::string digest = helpDigest(lines);
    std::string kept;
    if (getParameter(sys, "help_texts", kept, found, d) != kOk) return kError;
    // With the texts unchanged, the owner's schema file is not even opened.
    if (found && kept == digest) {
        installed = true;
        return kOk;
    }
    {
        // The block closes this connection to the schema file before the SYS rows are written and
        // syncOwner runs.
        SqliteDb schema;
        if (openSchemaFile(schemaPath(db, kHelpOwner), false, schema, d) != kOk) return kError;
        if (fillHelpTable(schema.get(), lines, d) != kOk) return kError;
    }
    // Every user reads it; its owner and the administrators may change it.
    SqliteStmt g;
    // OR IGNORE because the grant may be left from an earlier filling; remaking the table does not
    // remove it.
    if (prepareInternal(sys, "INSERT OR IGNORE INTO ZDL_GRANTS(GRANTEE, OWNER, OBJECT_NAME, PRIVILEGE, GRANTOR) "
                             "VALUES('PUBLIC', ?1, 'HELP', 'SELECT', ?1)", g, d) != kOk)
        return kError;
    bindText(g.get(), 1, kHelpOwner);
    if (stepDone(sys, g.get(), d) != kOk) return kError;
    // The digest is stored only after the table and the grant are in place. If a step before it
    // fails, the digest still differs at the next call and the work is done again, which is
    // harmless because the table is made anew.
    if (setParameter(sys, "help_texts", digest, d) != kOk) return kError;
    Diag ignored;   // the dictionary rows catch up at the owner's next logon otherwise
    syncOwner(sys, db.dir, kHelpOwner, ignored);
    installed = true;
    return kOk;
}

}  // namespace zeng
