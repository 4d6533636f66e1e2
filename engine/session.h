// A user session: one SQLite connection whose main schema is the session
// user's schema file, with SYS (and, for administrators, other schemas)
// attached; the session's date format; the transaction state; and the break
// flag that another thread may raise.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catcache.h"
#include "engine/commitmark.h"
#include "engine/database.h"
#include "engine/diag.h"
#include "engine/logon.h"
#include "engine/sqlite_util.h"
#include "engine/stmtcache.h"
#include "engine/stops.h"
#include "platform/date/date.h"
#include "platform/number/number.h"

namespace zeng {

namespace kavel {
struct State;
}
struct SessionStats;
struct TypeCache;

inline constexpr const char* kDefaultDateFormat = "DD-MON-YY";
inline constexpr const char* kDefaultTimestampFormat = "DD-MON-YY HH.MI.SS.FF6 AM";
inline constexpr const char* kDefaultTimestampTzFormat = "DD-MON-YY HH.MI.SS.FF6 AM TZR";

// What the connection's authorizer lets through (rules.h).  A session is
// under the user rules whenever the engine is not running its own SQL or a
// user's definition, so that every compile of a user statement (the
// automatic recompile inside a step included) meets them.
// An object privilege the session user holds, itself or through PUBLIC.
struct ObjectGrant {
    std::string owner, object, privilege;
};

enum class SqlRules : uint8_t {
    user,         // a user's query or DML: the dialect only
    definition,   // a user's definition: also what SQLite's own DDL compiles for it
    engine,       // the engine's own statements: unchecked
};

struct Session {
    std::shared_ptr<Database> db;
    LogonOutcome logon;
    SqliteDb conn;

    // Session formats (ALTER SESSION SET NLS_DATE_FORMAT and friends).
    std::string dateFormat = kDefaultDateFormat;
    zdate::DateModel dateModel;
    zdate::DateModel timestampModel;
    zdate::DateModel timestampTzModel;
    zdate::DateContext dateContext;
    // The last DATE shown through dateModel and its text: rows of a query
    // often share a date, and it is formatted once for the run of them.
    std::string lastDateIso;
    std::string lastDateText;
    // The model of the last format text TO_DATE or TO_TIMESTAMP read
    // (`keptModelText`; invalid before the first): the rows of an array
    // insert read their dates through the same one.
    std::string keptModelText;
    zdate::DateModel keptModel;
    // The other NLS parameters ALTER SESSION sets (upper case), and the
    // characters of NLS_NUMERIC_CHARACTERS for the G and D of number models.
    std::string timestampFormat = kDefaultTimestampFormat;
    std::string timestampTzFormat = kDefaultTimestampTzFormat;
    std::string dateLanguage = "AMERICAN";
    std::string language = "AMERICAN";
    std::string territory = "AMERICA";
    std::string lengthSemantics = "BYTE";
    std::string sort = "BINARY";
    std::string comparison = "BINARY";
    znum::Settings numberSettings;

    bool inTransaction = false;
    // A SAVEPOINT of the user's marks the open transaction (until it ends):
    // its SQLite transaction is then kept whole, read views and all.
    bool userSavepoints = false;
    // The write lock a translation asked for (holdSchemaFile) could not be
    // had: the translation's failure is of the moment, not of the text.
    bool writeLockRefused = false;
    // When the present wait for another session's lock began.
    std::chrono::steady_clock::time_point busySince{};
    // The time SYSDATE gives during the current statement (statementTime),
    // read from the clock the first time the statement asks.
    zdate::DateTime statementClock;
    bool statementClockRead = false;

    // Schemas attached beyond main and SYS, upper case.
    std::vector<std::string> attachedSchemas;
    // The dictionary views made in the connection's temporary schema
    // (dictionary.h), and whether one was made inside a transaction that
    // may yet roll it back.
    std::vector<std::string> dictionaryViews;
    bool dictionaryViewsAtRisk = false;
    // The user's dictionary rows have not caught up with its schema file
    // since the logon yet (dictionary.h).
    bool ownRowsBehind = false;

    SqlRules rules = SqlRules::user;
    // The last construct the rules refused, so that the error can name it.
    int32_t refusedCode = 0;
    std::string refusedName;

    // The module name DBMS_APPLICATION_INFO.SET_MODULE last gave (empty for
    // NULL), read back as SYS_CONTEXT('USERENV', 'MODULE').
    std::string module;

    // The object grants of the user and PUBLIC, read when a statement is
    // compiled (grants.h).
    std::vector<ObjectGrant> grants;
    // The user's system privileges (privileges.h) as the catalogue had them
    // at its rights generation `rightsGeneration` (refreshRights; -1 until
    // the first statement reads it).
    uint32_t systemPrivileges = 0;
    int64_t rightsGeneration = -1;
    // The catalogue generation as of the same read (-1: not known, and
    // nothing of the catalogue is kept).
    int64_t catalogueGeneration = -1;
    SqliteStmt rightsQuery;   // reads the generations (catalogue.h)
    CommitMark sysMark;       // SYS's commit mark when they were last read
    std::chrono::steady_clock::time_point rightsReadAt{};   // when it was last read
    // What the session's translations read of the catalogue, and the
    // statements compiled from it, while the generations stand.
    CatalogueFacts facts;
    CompiledCache compiled;
    // The savepoint around each DML statement: taken, released, rolled
    // back to (statement.cpp), prepared once.
    SqliteStmt statementSavepoint[3];
    // The user the session began as was dropped: every call but the logoff
    // answers ZDL-00028.
    bool killed = false;
    // CURRVAL of each sequence the session has taken a value of, by
    // "OWNER.NAME".
    std::map<std::string, int64_t> currval;

    // Raised by another thread (ZDXBreak); the running call stops with 1013.
    std::atomic<bool> breakRequested{false};
    // The interrupt word, the stops of write statements and the
    // temporary-space account (stops.h).
    RunStops stops;
    std::mutex breakMutex;   // guards `conn` against a break during close

    // The instance as the session sees it (instance.h).
    SessionInstance instance;

    // The block interpreter's state: server output, module names, package
    // variables (engine/kavel).
    std::shared_ptr<kavel::State> kavel;
    // The session's number and statistics (sessionstats.h).
    std::shared_ptr<SessionStats> stats;
    // What the session has read about type numbers (objtype.h).
    std::shared_ptr<TypeCache> types;

    const std::string& user() const { return logon.sessionUser; }
    // Whether the session user manages users, as of the last refreshRights.
    bool manageUsers() const;
};

// Puts the session under other rules for the life of the scope.
class SqlRulesScope {
public:
    SqlRulesScope(Session& s, SqlRules r) : s_(s), saved_(s.rules) { s.rules = r; }
    ~SqlRulesScope() { s_.rules = saved_; }
    SqlRulesScope(const SqlRulesScope&) = delete;
    SqlRulesScope& operator=(const SqlRulesScope&) = delete;

private:
    Session& s_;
    SqlRules saved_;
};

int openSession(std::shared_ptr<Database> db, const LogonOutcome& logon, std::unique_ptr<Session>& out, Diag& d);

// Brings the session's system privileges up to the catalogue's, before a
// statement or a fetch: nothing read when nothing has committed to SYS
// since the last read (commitmark.h), one read of the generations when
// something did, and the user's row when the rights generation moved.  A session whose user has
// been dropped is killed: its transaction is rolled back and it answers
// ZDL-00028 from then on.
int refreshRights(Session& s, Diag& d);

// Rolls back what is not committed and closes the connection.
void closeSession(std::unique_ptr<Session>& s);

// Transactions.  A transaction starts with the first statement that changes
// data and ends with commit or rollback.
int beginTransaction(Session& s, Diag& d);
int commitTransaction(Session& s, Diag& d);
int rollbackTransaction(Session& s, Diag& d);

// Locks.  Each schema file is one SQLite file with one writer at a time;
// a transaction holds the write lock of every file it has written until it
// ends, and only of those.  Inside a transaction, a file that has been read
// (a statement, or the catalogue look-ups of a translation) has a read view
// there, and SQLite will not let that view wait for the file's write lock:
// it answers at once, and after another session's commit never grants it.
// So a statement takes the lock of the file it writes before it reads
// anything of it, waiting up to the database's lock_wait_ms.
//
// holdSchemaFile takes the write lock of the attached schema `alias`
// ("main" for the user's own) for the open transaction, when the
// transaction has neither written nor read that file yet; without a
// transaction the statement's own step takes it.  Errors: ZDL-00054 when
// the lock wait ends (or a break ends it).
int holdSchemaFile(Session& s, const std::string& alias, Diag& d);
// True when the open transaction holds the write lock of schema `alias`.
bool holdsSchemaFile(Session& s, const std::string& alias);
// At the default isolation a statement sees the data committed when it
// starts.  A transaction that has written nothing yet (its only DML failed,
// or waited in vain) gives up its read views here, before a statement of
// the user's starts, so that the statement reads, and writes, the files as
// they are now.  A transaction with a write, a user's savepoint, a running
// block or an unfinished statement keeps them.
void freshStatementView(Session& s);

// Asks the running call of the session to stop; safe from any thread.
void requestBreak(Session& s);
// Clears a break that no call has taken up yet (a new call begins).
void clearBreak(Session& s);

// Makes the named schemas reachable by name in the session's SQL, where
// the session may use them.  Unknown names are ignored (the SQL then finds
// no such table).
int attachSchemas(Session& s, const std::vector<std::string>& schemas, Diag& d);

int setDateFormat(Session& s, std::string_view format, Diag& d);

// One parameter of ALTER SESSION SET name = value (name upper case; value
// as written, a string literal's quotes removed).  The NLS parameters set
// the session's formats and characters; the languages, territory, sort and
// comparison take the one value the engine has.  Errors: 2248 a name that
// is no parameter, 1821 a bad format model, 12705 an unknown language or
// territory, 2097 another bad value, 3001 a sort or comparison the engine
// does not have.
int setSessionParameter(Session& s, std::string_view name, std::string_view value, Diag& d);

// Formats an ISO date text (as DATE columns hold it) in the session's date
// format; returns false when the text is not a date.
bool formatSessionDate(Session& s, std::string_view iso, std::string& out);
bool formatSessionTimestamp(Session& s, std::string_view iso, bool withZone, std::string& out);

// Marks the start of a statement: SYSDATE is fixed for its duration.
void startStatementClock(Session& s);
// The statement's time: the clock as the statement first reads it, the
// same for the rest of the statement.  Most statements never ask, and pay
// nothing for the clock and the time zone.
const zdate::DateTime& statementTime(Session& s);

}  // namespace zeng
