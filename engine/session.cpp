// Sessions: the connection, its attached schemas, the rules it holds user
// SQL to (rules.h), transactions, break and the session date format; see session.h.
#include "engine/session.h"

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "engine/catalogue.h"
#include "engine/codes.h"
#include "engine/datefn.h"
#include "engine/dictionary.h"
#include "engine/functions.h"
#include "engine/grants.h"
#include "engine/identifier.h"
#include "engine/instance_fixed.h"
#include "engine/kavel/kavel.h"
#include "engine/objfn.h"
#include "engine/privileges.h"
#include "engine/rules.h"
#include "engine/sequences.h"
#include "engine/sessionstats.h"
#include "engine/explain.h"
#include "engine/hierarchy.h"
#include "engine/xmltable.h"

namespace zeng {
namespace {

// A read-only URI for a schema file; every byte outside the unreserved set
// is percent-encoded, so no path can change the URI's meaning.
std::string readOnlyUri(const std::string& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(hex[c >> 4]);
            uri.push_back(hex[c & 15]);
        }
    }
    uri += "?mode=ro";
    return uri;
}

int progress(void* arg) { return progressStop(*static_cast<Session*>(arg)); }

// Waits for a lock held by another session, up to the database's lock
// wait by the clock, but gives up at once on a break.  A lock is mostly
// held for a statement or a short transaction: the first looks come a
// millisecond apart, so that a waiter takes the lock soon after it is let
// go, and later ones up to ten.  A session that commits often takes its
// lock again within microseconds of letting it go, so that a waiter looking
// every ten milliseconds can be passed over until its wait runs out: in the
// second half of its wait it looks every 200 microseconds, which costs
// processor time only to the waits that have lasted long.
int busy(void* arg, int count) {
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    auto* s = static_cast<Session*>(arg);
    if (breakPending(*s)) return 0;
    auto now = std::chrono::steady_clock::now();
    if (count == 0) s->busySince = now;
    auto wait = microseconds(milliseconds(s->db->lockWaitMs));
    auto waited = std::chrono::duration_cast<microseconds>(now - s->busySince);
    auto left = wait - waited;
    if (left <= microseconds(0)) return 0;
    microseconds step = waited * 2 >= wait ? microseconds(200)
                                           : milliseconds(count < 8 ? 1 : count < 16 ? 2 : count < 24 ? 5 : 10);
    std::this_thread::sleep_for(step < left ? step : left);
    return 1;
}

// SQLite asks the authorizer from its own frames, which no exception may
// unwind: one that memory running out throws refuses the statement with
// ZDL-04030, any other with ZDL-00600.
int authorizeGuarded(void* arg, int action, const char* a, const char* b, const char* dbName, const char* inner) noexcept {
    try {
        return authorizeSql(arg, action, a, b, dbName, inner);
    } catch (const std::bad_alloc&) {
        static_cast<Session*>(arg)->refusedCode = code::kOutOfMemory;
    } catch (...) {
        static_cast<Session*>(arg)->refusedCode = code::kInternal;
    }
    return SQLITE_DENY;
}

int attachOne(Session& s, const std::string& schema, bool readOnly, Diag& d) {
    std::string path = schemaPath(*s.db, schema);
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kOk;
    std::string target = readOnly ? readOnlyUri(path) : path;
    SqlRulesScope engine(s, SqlRules::engine);
    SqliteStmt st2;
    if (prepareInternal(s.conn.get(), "ATTACH DATABASE ?1 AS ?2", st2, d) != kOk) return kError;
    sqlite3_bind_text(st2.get(), 1, target.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st2.get(), 2, schema.c_str(), -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(st2.get());
    if (rc != SQLITE_DONE) return raiseSqlite(d, s.conn.get(), rc, schema);
    return kOk;
}

// The session of a database that is not open: an in-memory schema with
// DUAL and the fixed views, under the same rules as any session's SQL.
int openFixedOnly(std::unique_ptr<Session> s, std::unique_ptr<Session>& out, Diag& d) {
    s->instance.fixedOnly = true;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(":memory:", s->conn.out(), flags, nullptr);
    if (rc != SQLITE_OK) return raiseSqlite(d, s->conn.get(), rc);
    sqlite3* c = s->conn.get();
    sqlite3_extended_result_codes(c, 1);
    sqlite3_db_config(c, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(c, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_db_config(c, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(c, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_progress_handler(c, 1000, progress, s.get());
    sqlite3_set_authorizer(c, authorizeGuarded, s.get());
    {
        SqlRulesScope engine(*s, SqlRules::engine);
        if (fixedSessionSchema(*s, d) != kOk) return kError;
        sqlite3_db_config(c, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        if (registerFunctions(*s, d) != kOk || registerDateFunctions(*s, d) != kOk ||
            registerDictionaryFunctions(*s, d) != kOk)
            return kError;
    }
    out = std::move(s);
    return kOk;
}

}  // namespace

bool Session::manageUsers() const {
    return (systemPrivileges & priv::kManageUsers) != 0;
}

int refreshRights(Session& s, Diag& d) {
    if (s.killed) return raise(d, code::kSessionKilled);
    if (!s.conn.get()) return kOk;   // a preliminary session runs nothing
    keepDictionaryViews(s);
    // Nothing committed to SYS since the last read: the numbers stand.
    if (commitMarkStands(s.sysMark)) {
        s.rightsReadAt = std::chrono::steady_clock::now();
        return kOk;
    }
    int64_t now = 0, catalogue = -1;
    commitMarkTake(s.db->sys.get(), s.sysMark);
    if (readGenerations(s.db->sys.get(), s.rightsQuery, now, catalogue, d) != kOk) {
        commitMarkForget(s.sysMark);
        return kError;
    }
    s.rightsReadAt = std::chrono::steady_clock::now();
    s.catalogueGeneration = catalogue;
    if (now == s.rightsGeneration) return kOk;
    uint32_t privileges = 0;
    Diag why;
    if (currentPrivileges(*s.db, s.logon, privileges, why) != kOk) {
        if (why.firstCode() == code::kSessionKilled) {
            // Nothing of the dropped user's work is kept.
            Diag ignored;
            rollbackTransaction(s, ignored);
            s.killed = true;
        }
        // Read again at the next statement: these rights are not known.
        commitMarkForget(s.sysMark);
        for (auto& r : why.records) d.records.push_back(std::move(r));
        return kError;
    }
    s.systemPrivileges = privileges;
    s.rightsGeneration = now;
    return kOk;
}

int openSession(std::shared_ptr<Database> db, const LogonOutcome& logon, std::unique_ptr<Session>& out, Diag& d) {
    auto s = std::make_unique<Session>();
    s->db = std::move(db);
    s->logon = logon;
    s->systemPrivileges = logon.privileges;
    dateInit(s->dateContext);
    if (setDateFormat(*s, kDefaultDateFormat, d) != kOk) return kError;
    zdate::dateCompileFormat(kDefaultTimestampFormat, s->timestampModel);
    zdate::dateCompileFormat(kDefaultTimestampTzFormat, s->timestampTzModel);
    if (logon.preliminary) {
        out = std::move(s);
        return kOk;
    }
    std::string schema = logon.sessionUser;
    if (!isStoredUserName(schema)) return raise(d, code::kInvalidLogon);
    // A database that is not open keeps its schema files closed: the
    // session reaches the instance's fixed views only (instance.h).
    s->instance.startedAt = s->db->instance.startedAt;
    s->instance.filesEpoch = s->db->instance.filesEpoch;
    s->instance.openings = databaseOpenings(*s->db);
    if (!databaseOpen(*s->db)) return openFixedOnly(std::move(s), out, d);
    std::string path = schemaPath(*s->db, schema);
    struct stat st{};
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (openSessionConnection(*s, path, !exists, d) != kOk) return kError;
    sqlite3* c = s->conn.get();
    sqlite3_busy_handler(c, busy, s.get());
    sqlite3_progress_handler(c, 1000, progress, s.get());
    // The rules hold from here to the end of the session; only the engine's
    // own statements step outside them.
    sqlite3_set_authorizer(c, authorizeGuarded, s.get());
    sqlite3_db_config(c, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(c, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    SqlRulesScope engine(*s, SqlRules::engine);
    if (execInternal(c, "PRAGMA foreign_keys=ON", d) != kOk) return kError;
    if (schema != kSysSchema && attachOne(*s, kSysSchema, true, d) != kOk) return kError;
    if (ensureDual(c, d) != kOk) return kError;
    if (registerFunctions(*s, d) != kOk || registerDateFunctions(*s, d) != kOk ||
        registerSequenceFunctions(*s, d) != kOk || registerObjectFunctions(*s, d) != kOk)
        return kError;
    if (kavel::registerStoredFunctions(*s, d) != kOk) return kError;
    if (registerDictionaryFunctions(*s, d) != kOk) return kError;
    if (startSessionStats(*s, d) != kOk) return kError;
    if (registerXmlFunctions(*s, d) != kOk || registerPlanDisplay(*s, d) != kOk ||
        registerHierarchyFunctions(*s, d) != kOk)
        return kError;
    ensurePlanTable(*s);
    // The user's dictionary rows catch up with whatever changed its schema
    // since when the session first reads the dictionary (dictionary.h),
    // not here: most sessions never do.
    s->ownRowsBehind = true;
    out = std::move(s);
    return kOk;
}

void closeSession(std::unique_ptr<Session>& s) {
    if (!s) return;
    if (s->stats) s->stats->ended = true;
    if (s->inTransaction) {
        Diag ignored;
        rollbackTransaction(*s, ignored);
    }
    kavel::endSession(*s);
    releaseSessionFiles(*s);
    // The kept statements belong to the connection.
    forgetCatalogueFacts(*s);
    for (auto& sp : s->statementSavepoint) sp.reset();
    {
        std::lock_guard<std::mutex> lock(s->breakMutex);
        s->conn.reset();
    }
    s.reset();
}

int beginTransaction(Session& s, Diag& d) {
    if (s.inTransaction) return kOk;
    SqlRulesScope engine(s, SqlRules::engine);
    if (execInternal(s.conn.get(), "BEGIN", d) != kOk) return kError;
    s.inTransaction = true;
    return kOk;
}

int commitTransaction(Session& s, Diag& d) {
    if (!s.conn.get()) return raise(d, code::kNotLoggedOn);
    if (!s.inTransaction) return kOk;
    // The work of a user dropped meanwhile is not committed.
    Diag why;
    if (refreshRights(s, why) != kOk && s.killed) {
        for (auto& r : why.records) d.records.push_back(std::move(r));
        return kError;
    }
    SqlRulesScope engine(s, SqlRules::engine);
    int rc = sqlite3_exec(s.conn.get(), "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // A commit that cannot finish (another session's lock) leaves the
        // transaction open so that the caller may try again or roll back.
        if (sqlite3_get_autocommit(s.conn.get())) s.inTransaction = s.userSavepoints = false;
        return raiseSqlite(d, s.conn.get(), rc);
    }
    s.inTransaction = s.userSavepoints = false;
    return kOk;
}

int rollbackTransaction(Session& s, Diag& d) {
    if (!s.conn.get()) return raise(d, code::kNotLoggedOn);
    if (!s.inTransaction && sqlite3_get_autocommit(s.conn.get())) return kOk;
    SqlRulesScope engine(s, SqlRules::engine);
    int rc = sqlite3_exec(s.conn.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    s.inTransaction = s.userSavepoints = false;
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(s.conn.get())) return raiseSqlite(d, s.conn.get(), rc);
    return kOk;
}

int holdSchemaFile(Session& s, const std::string& alias, Diag& d) {
    sqlite3* c = s.conn.get();
    // The catalogue's file is left as it was: the database's own connection
    // takes its lock for the catalogue work of a definition, which a wait
    // here would then wait for.
    if (!c || sqlite3_get_autocommit(c) || alias == kSysSchema || (alias == "main" && s.user() == kSysSchema))
        return kOk;
    // Held already, or read before in this transaction (its step then asks
    // for the lock as before); -1: no such schema attached.
    if (sqlite3_txn_state(c, alias.c_str()) != SQLITE_TXN_NONE) return kOk;
    // A write that changes nothing: SQLite takes the file's lock for it
    // through the busy handler and keeps it to the transaction's end.
    std::string sql = "DELETE FROM \"";
    for (char ch : alias) {
        sql.push_back(ch);
        if (ch == '"') sql.push_back('"');
    }
    sql += "\".DUAL WHERE 0";
    SqlRulesScope engine(s, SqlRules::engine);
    int rc = sqlite3_exec(c, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return kOk;
    // A schema whose DUAL its owner dropped has nothing to take the lock
    // by; the statement's own step takes it then.
    if (rc == SQLITE_ERROR && std::strncmp(sqlite3_errmsg(c), "no such table", 13) == 0) return kOk;
    return raiseSqlite(d, c, rc);
}

bool holdsSchemaFile(Session& s, const std::string& alias) {
    return s.conn.get() && sqlite3_txn_state(s.conn.get(), alias.c_str()) == SQLITE_TXN_WRITE;
}

void freshStatementView(Session& s) {
    sqlite3* c = s.conn.get();
    if (!c || !s.inTransaction || s.userSavepoints || kavel::nestingHeld(s) > 0) return;
    if (sqlite3_get_autocommit(c) || sqlite3_txn_state(c, nullptr) != SQLITE_TXN_READ) return;
    for (sqlite3_stmt* p = sqlite3_next_stmt(c, nullptr); p; p = sqlite3_next_stmt(c, p))
        if (sqlite3_stmt_busy(p)) return;
    SqlRulesScope engine(s, SqlRules::engine);
    Diag ignored;
    // Nothing is written: the commit ends the read views and nothing else.
    if (execInternal(c, "COMMIT", ignored) != kOk) return;
    if (execInternal(c, "BEGIN", ignored) != kOk) s.inTransaction = false;
}

void requestBreak(Session& s) {
    // Polled by the running call (stops.h): SQLite's own interrupt would end
    // the transaction of a statement that writes.
    s.breakRequested.store(true);
}

void clearBreak(Session& s) {
    s.breakRequested.store(false);
    resetStops(s);
}

int attachSchemas(Session& s, const std::vector<std::string>& schemas, Diag& d) {
    // The schema files of a database that is not open stay closed.
    if (s.instance.fixedOnly) return kOk;
    // Others reach their own schema, SYS, and the schemas they hold a
    // grant in (the authorizer checks each object).
    if (!s.manageUsers() && loadGrants(s, d) != kOk) return kError;
    // SELECT ANY TABLE reaches every schema, for reading.
    bool every = s.manageUsers() || (s.systemPrivileges & priv::kSelectAnyTable) != 0;
    std::vector<std::string> reachable = every ? std::vector<std::string>{} : grantedSchemas(s);
    for (const auto& name : schemas) {
        if (!every) {
            bool held = false;
            for (const auto& r : reachable) held = held || r == name;
            if (!held) continue;
        }
        if (!isStoredUserName(name) || name == kSysSchema || name == s.user()) continue;
        bool known = false;
        for (const auto& a : s.attachedSchemas)
            if (a == name) known = true;
        if (known) continue;
        // Leave room under SQLite's limit of attached files.
        if (s.attachedSchemas.size() >= 8) break;
        if (attachOne(s, name, false, d) != kOk) return kError;
        s.attachedSchemas.push_back(name);
    }
    return kOk;
}

int setDateFormat(Session& s, std::string_view format, Diag& d) {
    zdate::DateModel m;
    if (zdate::dateCompileFormat(format, m) != zdate::Status::ok) return raise(d, code::kDateFormatNotRecognised);
    s.dateModel = m;
    s.dateFormat.assign(format);
    s.lastDateIso.clear();
    s.lastDateText.clear();
    return kOk;
}

namespace {

std::string upperText(std::string_view v) {
    std::string u(v);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (u.size() >= 2 && u.front() == '"' && u.back() == '"') u = u.substr(1, u.size() - 2);
    return u;
}

// NLS_NUMERIC_CHARACTERS: the decimal character, then the group character;
// two different characters that cannot be part of a number's text.
bool numericCharacters(std::string_view v, znum::Settings& out) {
    if (v.size() != 2 || v[0] == v[1]) return false;
    for (char c : v)
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '<' || c == '>' || c == ' ' ||
            static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80)
            return false;
    out.decimal = v[0];
    out.group = v[1];
    return true;
}

bool currencyText(std::string_view v, char (&out)[16]) {
    if (v.empty() || v.size() >= sizeof out) return false;
    std::memcpy(out, v.data(), v.size());
    out[v.size()] = '\0';
    return true;
}

}  // namespace

int setSessionParameter(Session& s, std::string_view name, std::string_view value, Diag& d) {
    std::string word = upperText(value);
    if (name == "NLS_DATE_FORMAT") return setDateFormat(s, value, d);
    if (name == "NLS_TIMESTAMP_FORMAT" || name == "NLS_TIMESTAMP_TZ_FORMAT") {
        zdate::DateModel m;
        if (zdate::dateCompileFormat(value, m) != zdate::Status::ok) return raise(d, code::kDateFormatNotRecognised);
        bool tz = name == "NLS_TIMESTAMP_TZ_FORMAT";
        (tz ? s.timestampTzModel : s.timestampModel) = m;
        (tz ? s.timestampTzFormat : s.timestampFormat).assign(value);
        return kOk;
    }
    // The date models speak English only.
    if (name == "NLS_DATE_LANGUAGE" || name == "NLS_LANGUAGE") {
        if (word != "AMERICAN" && word != "ENGLISH") return raise(d, code::kNlsEnvironment, word);
        s.dateLanguage = word;
        if (name == "NLS_LANGUAGE") s.language = word;
        return kOk;
    }
    if (name == "NLS_TERRITORY") {
        if (word != "AMERICA") return raise(d, code::kNlsEnvironment, word);
        s.territory = word;
        return kOk;
    }
    if (name == "NLS_NUMERIC_CHARACTERS") {
        if (!numericCharacters(value, s.numberSettings)) return raise(d, code::kParameterValueInvalid, name);
        return kOk;
    }
    if (name == "NLS_CURRENCY" || name == "NLS_DUAL_CURRENCY" || name == "NLS_ISO_CURRENCY") {
        char(&field)[16] = name == "NLS_CURRENCY"        ? s.numberSettings.localCurrency
                           : name == "NLS_DUAL_CURRENCY" ? s.numberSettings.dualCurrency
                                                         : s.numberSettings.isoCurrency;
        if (!currencyText(value, field)) return raise(d, code::kParameterValueInvalid, name);
        return kOk;
    }
    if (name == "NLS_LENGTH_SEMANTICS") {
        if (word != "BYTE" && word != "CHAR") return raise(d, code::kParameterValueInvalid, name);
        s.lengthSemantics = word;
        return kOk;
    }
    if (name == "NLS_SORT" || name == "NLS_COMP") {
        if (word != "BINARY") return raise(d, code::kUnimplemented, std::string(name) + " = " + word);
        (name == "NLS_SORT" ? s.sort : s.comparison) = word;
        return kOk;
    }
    // What the client sends for SET FLAGGER and SET XMLOPTIMIZATIONCHECK,
    // and tracing: accepted, with nothing to change here.
    if (name == "FLAGGER" || name == "EVENTS" || name == "SQL_TRACE" || name == "TIMED_STATISTICS" ||
        name == "STATISTICS_LEVEL" || name == "OPTIMIZER_MODE")
        return kOk;
    if (name == "CURRENT_SCHEMA" && word == s.user()) return kOk;
    if (name == "NLS_CALENDAR" && word == "GREGORIAN") return kOk;
    // Parameters of the server that this engine does not have.
    if (name == "CURRENT_SCHEMA" || name == "NLS_CALENDAR" || name == "TIME_ZONE" || name == "ISOLATION_LEVEL" ||
        name == "EDITION" || name == "CONTAINER" || name == "NLS_NCHAR_CONV_EXCP")
        return raise(d, code::kUnimplemented, "ALTER SESSION SET " + std::string(name));
    return raise(d, code::kAlterSessionOption, name);
}

namespace {
bool formatWith(const zdate::DateModel& m, std::string_view iso, std::string& out) {
    zdate::DateTime v;
    if (zdate::dateFromIso(iso, v) != zdate::Status::ok) return false;
    // Room for the widest model: every item a padded name or literal text.
    char buf[zdate::kMaxModelItems * 9 + zdate::kMaxFormatLength + 1];
    size_t n = 0;
    if (zdate::dateFormat(m, v, buf, sizeof buf, &n) != zdate::Status::ok) return false;
    out.assign(buf, n);
    return true;
}
}  // namespace

bool formatSessionDate(Session& s, std::string_view iso, std::string& out) {
    if (!s.lastDateIso.empty() && iso == s.lastDateIso) {
        out = s.lastDateText;
        return true;
    }
    if (!formatWith(s.dateModel, iso, out)) return false;
    s.lastDateIso.assign(iso);
    s.lastDateText = out;
    return true;
}

bool formatSessionTimestamp(Session& s, std::string_view iso, bool withZone, std::string& out) {
    return formatWith(withZone ? s.timestampTzModel : s.timestampModel, iso, out);
}

void startStatementClock(Session& s) { s.statementClockRead = false; }

const zdate::DateTime& statementTime(Session& s) {
    if (!s.statementClockRead) {
        zdate::DateTime now;
        if (zdate::osCurrentDate(s.dateContext, now) == zdate::Status::ok) s.statementClock = now;
        s.statementClockRead = true;
    }
    return s.statementClock;
}

}  // namespace zeng
