// The fixed views and the container facts; see instance_fixed.h.
#include "engine/instance_fixed.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/database.h"
#include "engine/dictionary.h"
#include "engine/instance.h"
#include "engine/numeric.h"
#include "engine/session.h"
#include "engine/sqlfnargs.h"

namespace zeng {
namespace {

// Enough slots for every row a view lists: the containers, the SGA items.
constexpr int kSlots = static_cast<int>(kMaxPluggable) + 2;

// "$." stands for the schema the tables go into.
constexpr const char* kTablesSql = R"sql(
CREATE TABLE IF NOT EXISTS $.ZDL_DICT_VALUES(N NUMBER, D DATE TEXT, V VARCHAR2(128), TABLESPACE VARCHAR2(30),
  TEMP_TABLESPACE VARCHAR2(30), N1 VARCHAR2(1), Y1 VARCHAR2(1), NO3 VARCHAR2(3), YES3 VARCHAR2(3),
  NORMAL VARCHAR2(27), TAB VARCHAR2(11));
INSERT INTO $.ZDL_DICT_VALUES SELECT NULL, NULL, NULL, 'USERS', 'TEMP', 'N', 'Y', 'NO', 'YES', 'NORMAL', 'TABLE'
  WHERE NOT EXISTS (SELECT 1 FROM $.ZDL_DICT_VALUES);
CREATE TABLE IF NOT EXISTS $.ZDL_DICT_SLOTS(N INTEGER PRIMARY KEY);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 34)
  INSERT INTO $.ZDL_DICT_SLOTS(N) SELECT i FROM n WHERE NOT EXISTS (SELECT 1 FROM $.ZDL_DICT_SLOTS);
)sql";

// Copies the template and puts the schema name wherever "$." stands. With "SYS",
// "$.ZDL_DICT_SLOTS" becomes "SYS.ZDL_DICT_SLOTS". With an empty schema the marker vanishes and
// the name stays unqualified. A "$" without a dot after it is copied as it is.
std::string tablesIn(std::string_view schema) {
    std::string out;
    std::string_view t = kTablesSql;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '$' && i + 1 < t.size() && t[i + 1] == '.') {
            if (!schema.empty()) out.append(schema).push_back('.');
            // Steps over the dot; the loop's own increment steps over the "$".
            ++i;
            continue;
        }
        out.push_back(t[i]);
    }
    return out;
}

// ZDL_DICT_VALUES holds a single row, so a view that selects from it alone returns one row. V$SGA
// and V$PDBS instead ask for every slot and keep those whose NAME is not null. The last string
// gives types for the columns computed by functions, because SQLite reports no declared type for
// an expression. The other V$PDBS columns are plain columns of ZDL_DICT_VALUES and carry the types
// of that table.
const std::vector<FixedView> kViews = {
    {"V$INSTANCE", "The instance",
     "SELECT ZDL_DICT_INSTANCE_ITEM('INSTANCE_NUMBER') INSTANCE_NUMBER, "
     "ZDL_DICT_INSTANCE_ITEM('INSTANCE_NAME') INSTANCE_NAME, ZDL_DICT_INSTANCE_ITEM('HOST_NAME') HOST_NAME, "
     "ZDL_DICT_INSTANCE_ITEM('VERSION') VERSION, ZDL_DICT_INSTANCE_ITEM('STARTUP_TIME') STARTUP_TIME, "
     "ZDL_DICT_INSTANCE_ITEM('STATUS') STATUS, ZDL_DICT_INSTANCE_ITEM('PARALLEL') PARALLEL, "
     "ZDL_DICT_INSTANCE_ITEM('THREAD#') \"THREAD#\", ZDL_DICT_INSTANCE_ITEM('ARCHIVER') ARCHIVER, "
     "ZDL_DICT_INSTANCE_ITEM('LOGINS') LOGINS, ZDL_DICT_INSTANCE_ITEM('SHUTDOWN_PENDING') SHUTDOWN_PENDING, "
     "ZDL_DICT_INSTANCE_ITEM('DATABASE_STATUS') DATABASE_STATUS, "
     "ZDL_DICT_INSTANCE_ITEM('INSTANCE_ROLE') INSTANCE_ROLE, ZDL_DICT_INSTANCE_ITEM('CON_ID') CON_ID "
     "FROM ZDL_DICT_VALUES",
     "INSTANCE_NUMBER NUMBER, INSTANCE_NAME VARCHAR2(16), HOST_NAME VARCHAR2(64), VERSION VARCHAR2(17), "
     "STARTUP_TIME DATE, STATUS VARCHAR2(12), PARALLEL VARCHAR2(3), THREAD# NUMBER, ARCHIVER VARCHAR2(7), "
     "LOGINS VARCHAR2(10), SHUTDOWN_PENDING VARCHAR2(3), DATABASE_STATUS VARCHAR2(17), INSTANCE_ROLE VARCHAR2(18), "
     "CON_ID NUMBER"},
    {"V$DATABASE", "The database the instance serves",
     "SELECT ZDL_DICT_INSTANCE_ITEM('NAME') NAME, ZDL_DICT_INSTANCE_ITEM('LOG_MODE') LOG_MODE, "
     "ZDL_DICT_INSTANCE_ITEM('OPEN_MODE') OPEN_MODE, ZDL_DICT_INSTANCE_ITEM('CDB') CDB, "
     "ZDL_DICT_INSTANCE_ITEM('CON_ID') CON_ID FROM ZDL_DICT_VALUES",
     "NAME VARCHAR2(9), LOG_MODE VARCHAR2(12), OPEN_MODE VARCHAR2(20), CDB VARCHAR2(3), CON_ID NUMBER"},
    {"V$SGA", "The memory of the instance",
     "SELECT ZDL_DICT_SGA(s.N, 'NAME') NAME, ZDL_DICT_SGA(s.N, 'VALUE') VALUE, ZDL_DICT_SGA(s.N, 'CON_ID') CON_ID "
     "FROM ZDL_DICT_SLOTS s WHERE ZDL_DICT_SGA(s.N, 'NAME') IS NOT NULL",
     "NAME VARCHAR2(20), VALUE NUMBER, CON_ID NUMBER"},
    {"V$PDBS", "Containers of the database",
     "SELECT ZDL_DICT_CONTAINER(s.N, 'CON_ID') CON_ID, ZDL_DICT_CONTAINER(s.N, 'NAME') NAME, "
     "ZDL_DICT_CONTAINER(s.N, 'OPEN_MODE') OPEN_MODE, ZDL_DICT_CONTAINER(s.N, 'RESTRICTED') RESTRICTED, "
     "v.NO3 APPLICATION_ROOT, v.NO3 APPLICATION_PDB, v.NO3 APPLICATION_SEED, v.N APPLICATION_ROOT_CON_ID, "
     "v.NO3 APPLICATION_ROOT_CLONE, v.NO3 PROXY_PDB FROM ZDL_DICT_SLOTS s, ZDL_DICT_VALUES v "
     "WHERE ZDL_DICT_CONTAINER(s.N, 'NAME') IS NOT NULL",
     "CON_ID NUMBER, NAME VARCHAR2(128), OPEN_MODE VARCHAR2(10), RESTRICTED VARCHAR2(3)"},
};

// Folds ASCII letters only, so the result does not depend on the locale; other bytes must match
// exactly.
bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// "/data/SALES" gives "SALES". A path without a slash is returned whole, and one that ends in a
// slash gives an empty string.
std::string lastPart(std::string_view dir) {
    size_t slash = dir.rfind('/');
    return std::string(slash == std::string_view::npos ? dir : dir.substr(slash + 1));
}

// A closed database is MOUNTED whatever its read-only flag says; the flag counts only once it is
// open.
std::string openModeOf(bool open, bool readOnly) {
    if (!open) return "MOUNTED";
    return readOnly ? "READ ONLY" : "READ WRITE";
}

// Yields 0 for a null connection, a failed prepare or a query without a row, and raises no error.
// Callers must therefore read 0 as "not known" wherever it is no sensible value.
int pragmaValue(sqlite3* db, const char* sql) {
    if (!db) return 0;
    sqlite3_stmt* q = nullptr;
    int v = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
        v = sqlite3_column_int(q, 0);
    sqlite3_finalize(q);
    return v;
}

// The items of V$SGA: the memory the engine gives each session's files, as
// SQLite has it set (the page cache, and the log that a checkpoint folds in).
struct SgaRow {
    const char* name;
    // In bytes.
    int64_t value;
};

// Sizes are worked out afresh at each call. The page size is read from the catalogue connection,
// the cache and checkpoint settings from the session's own connection.
std::vector<SgaRow> sgaRows(Session& s) {
    sqlite3* conn = s.conn.get();
    // The settings are read as the engine reads its own.
    SqlRulesScope engine(s, SqlRules::engine);
    int64_t page = pragmaValue(s.db->sys.get(), "PRAGMA page_size");
    if (page <= 0) page = 4096;
    int64_t cache = pragmaValue(conn, "PRAGMA cache_size");
    // SQLite gives a negative cache_size in KiB and a positive one in pages: -2000 is 2000 * 1024
    // = 2048000 bytes, while 2000 with pages of 4096 is 8192000 bytes.
    int64_t cacheBytes = cache < 0 ? -cache * 1024 : cache * page;
    // The checkpoint threshold is a number of pages, so 1000 with pages of 4096 shows as 4096000
    // bytes of redo.
    int64_t logPages = pragmaValue(conn, "PRAGMA wal_autocheckpoint");
    return {{"Database Buffers", cacheBytes}, {"Redo Buffers", logPages * page}};
}

// Answers every item as text, numbers included; fnInstanceItem turns the numeric ones back into
// numbers. An unknown item gives an empty string. STATUS and LOGINS come from the record of the
// whole instance, whereas OPEN_MODE also takes account of the pluggable database the session is
// in.
std::string instanceItem(const Session& s, std::string_view item) {
    const Database& db = *s.db;
    const InstanceRecord& r = db.instance;
    if (iequal(item, "INSTANCE_NUMBER") || iequal(item, "THREAD#")) return "1";
    if (iequal(item, "INSTANCE_NAME")) return lastPart(instanceDir(db));
    if (iequal(item, "HOST_NAME")) {
        // The array starts zeroed and the call is given one byte less than its size, so the text
        // stays terminated even when a long host name is cut off.
        char host[256] = "";
        if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
        return host;
    }
    if (iequal(item, "VERSION")) return db.release;
    if (iequal(item, "STARTUP_TIME")) return r.startedAt;
    if (iequal(item, "STATUS")) return instanceStateName(r.state);
    if (iequal(item, "PARALLEL")) return "NO";
    // Both flags are needed: a database that does not archive shows STOPPED even though
    // archiverStarted is true by default.
    if (iequal(item, "ARCHIVER")) return r.archiveLog && r.archiverStarted ? "STARTED" : "STOPPED";
    if (iequal(item, "LOGINS")) return r.restricted ? "RESTRICTED" : "ALLOWED";
    if (iequal(item, "SHUTDOWN_PENDING")) return r.stopping ? "YES" : "NO";
    if (iequal(item, "DATABASE_STATUS")) return "ACTIVE";
    if (iequal(item, "INSTANCE_ROLE")) return "PRIMARY_INSTANCE";
    if (iequal(item, "CON_ID")) return std::to_string(sessionContainerId(s));
    if (iequal(item, "NAME")) return instanceName(db);
    if (iequal(item, "LOG_MODE")) return r.archiveLog ? "ARCHIVELOG" : "NOARCHIVELOG";
    if (iequal(item, "OPEN_MODE")) return openModeOf(databaseOpen(db), databaseReadOnly(db));
    if (iequal(item, "CDB")) return r.container ? "YES" : "NO";
    return {};
}

// A whole number as the NUMBER columns of the views hold it: a number key.
void resultInteger(sqlite3_context* c, int64_t value) {
    znum::Number n;
    // A value that cannot be converted becomes NULL rather than an error that would fail the whole
    // query.
    if (znum::numFromInt(value, n) != znum::Status::ok) return sqlite3_result_null(c);
    resultNumberKey(c, n);
}

void fnInstanceItem(sqlite3_context* c, int, sqlite3_value** v) {
    std::string_view item = sqlfn::textOf(v[0]);
    std::string text = instanceItem(sqlfn::sessionOf(c), item);
    // These items are declared NUMBER in the views, so they must go back as number keys and not as
    // text. A new numeric item has to be added to this test as well.
    if (iequal(item, "INSTANCE_NUMBER") || iequal(item, "THREAD#") || iequal(item, "CON_ID"))
        return resultInteger(c, std::strtoll(text.c_str(), nullptr, 10));
    sqlfn::resultText(c, text);
}

// The rows are built again for every call, and the slot picks one of them, counting from 1. An
// unknown item gives NULL.
void fnSga(sqlite3_context* c, int, sqlite3_value** v) {
    Session& s = sqlfn::sessionOf(c);
    int64_t slot = sqlite3_value_int64(v[0]);
    std::vector<SgaRow> rows = sgaRows(s);
    // This NULL is what ends the view: with two rows, slots 3 to 34 have no NAME and the WHERE
    // clause of V$SGA drops them.
    if (slot < 1 || slot > static_cast<int64_t>(rows.size())) return sqlite3_result_null(c);
    const SgaRow& row = rows[static_cast<size_t>(slot - 1)];
    std::string_view item = sqlfn::textOf(v[1]);
    if (iequal(item, "NAME")) return sqlfn::resultText(c, row.name);
    if (iequal(item, "VALUE")) return resultInteger(c, row.value);
    if (iequal(item, "CON_ID")) return resultInteger(c, sessionContainerId(s));
    sqlite3_result_null(c);
}

// Works as fnSga does, over containerRows. The slot is a position in that list and not the
// container number: in the third pluggable database the session's only row is slot 1, with CON_ID
// 5.
void fnContainer(sqlite3_context* c, int, sqlite3_value** v) {
    const Session& s = sqlfn::sessionOf(c);
    int64_t slot = sqlite3_value_int64(v[0]);
    std::vector<ContainerRow> rows = containerRows(s);
    if (slot < 1 || slot > static_cast<int64_t>(rows.size())) return sqlite3_result_null(c);
    const ContainerRow& row = rows[static_cast<size_t>(slot - 1)];
    std::string_view item = sqlfn::textOf(v[1]);
    if (iequal(item, "CON_ID")) return resultInteger(c, row.id);
    if (iequal(item, "NAME")) return sqlfn::resultText(c, row.name);
    if (iequal(item, "OPEN_MODE")) return sqlfn::resultText(c, row.openMode);
    if (iequal(item, "RESTRICTED")) return sqlfn::resultText(c, row.restricted ? "YES" : "NO");
    sqlite3_result_null(c);
}

struct InstanceFunction {
    const char* name;
    int arguments;
    sqlfn::ScalarFn scalar;
};
// Registration and isInstanceFunction both read this table. Names and argument counts must agree
// with the calls in kViews, or the views fail when they are queried.
constexpr InstanceFunction kFunctions[] = {
    {"ZDL_DICT_INSTANCE_ITEM", 1, fnInstanceItem},
    {"ZDL_DICT_SGA", 2, fnSga},
    {"ZDL_DICT_CONTAINER", 2, fnContainer},
};

// The index of the session's pluggable database in the record, or -1.
int pluggableIndex(const Session& s) {
    const Database& db = *s.db;
    // An empty name means the root, or a database that is no container.
    if (db.pluggable.empty()) return -1;
    for (size_t i = 0; i < db.instance.pluggable.size(); ++i)
        if (db.instance.pluggable[i].name == db.pluggable) return static_cast<int>(i);
    // Also reached when the record does not list the name; callers get the same -1 as for the
    // root.
    return -1;
}

// The first container number of a pluggable database (the root is 1).
constexpr int64_t kFirstPluggableId = 3;
constexpr int64_t kRootId = 1;

}  // namespace

// Without a schema in the names, SQLite creates the tables in main of the connection that runs the
// text.
std::string fixedTablesSql() { return tablesIn({}); }

const std::vector<FixedView>& fixedViews() { return kViews; }

// Can run once per connection, since a second ATTACH as SYS, or a second CREATE of DUAL, would
// fail. SYS must be attached before the loop fills it. Each schema gets its own tables and views
// because a view stored in one SQLite schema cannot draw on the tables of another. The functions
// of registerInstanceFunctions must be on the same connection by the time a view is queried.
int fixedSessionSchema(Session& s, Diag& d) {
    sqlite3* c = s.conn.get();
    // The recursion limit in kTablesSql is a literal, while kSlots follows kMaxPluggable (32 + 2 =
    // 34). Raising kMaxPluggable stops the build here until the literal is changed too; otherwise
    // the last containers would have no slot.
    static_assert(kSlots == 34, "kTablesSql makes 34 slots");
    if (execInternal(c, "ATTACH DATABASE ':memory:' AS SYS", d) != kOk) return kError;
    for (const char* schema : {"main", "SYS"}) {
        std::string sql = std::string("CREATE TABLE ") + schema +
                          ".DUAL(DUMMY VARCHAR2(1)); INSERT INTO " + schema + ".DUAL VALUES('X');";
        sql += tablesIn(schema);
        for (const FixedView& v : kViews)
            sql += std::string("CREATE VIEW ") + schema + ".\"" + v.name + "\" AS " + v.select + ";";
        if (execInternal(c, sql.c_str(), d) != kOk) return kError;
    }
    return kOk;
}

// Old rows of each view are deleted before the new ones go in, so a repeated run replaces the
// declarations and leaves no column that has since been dropped. It opens no transaction of its
// own.
int declareFixedViews(sqlite3* sys, Diag& d) {
    SqliteStmt del, ins;
    if (prepareInternal(sys, "DELETE FROM ZDL_VIEW_COLUMNS WHERE OWNER = 'SYS' AND VIEW_NAME = ?1", del, d) != kOk ||
        prepareInternal(sys, "INSERT INTO ZDL_VIEW_COLUMNS(OWNER, VIEW_NAME, COLUMN_NAME, DECLARATION, POSITION) "
                             "VALUES('SYS', ?1, ?2, ?3, ?4)", ins, d) != kOk)
        return kError;
    for (const FixedView& v : kViews) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // reset has to come before the bind.
        sqlite3_reset(del.get());
        sqlite3_bind_text(del.get(), 1, v.name, -1, SQLITE_STATIC);
        int rc = sqlite3_step(del.get());
        if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
        // "NAME TYPE, NAME TYPE, ...": a type may hold a comma only inside
        // its parentheses, which these do not.
        std::string_view list = v.columns;
        int position = 0;
        while (!list.empty()) {
            size_t comma = list.find(", ");
            // Without a further separator the position is npos, and substr then takes the rest as
            // the last entry. "NAME VARCHAR2(20), VALUE NUMBER" yields NAME with VARCHAR2(20) at
            // position 1, then VALUE with NUMBER at position 2.
            std::string_view one = list.substr(0, comma);
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 2);
            // The first blank separates name from type, so each entry needs one and a column name
            // may not contain any.
            size_t blank = one.find(' ');
            std::string name(one.substr(0, blank)), declaration(one.substr(blank + 1));
            sqlite3_reset(ins.get());
            sqlite3_bind_text(ins.get(), 1, v.name, -1, SQLITE_STATIC);
            // SQLite must copy these two texts, because the strings end with this pass of the loop
            // while the binding lasts longer. The view's name is a literal and can be bound
            // without a copy.
            sqlite3_bind_text(ins.get(), 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins.get(), 3, declaration.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(ins.get(), 4, ++position);
            rc = sqlite3_step(ins.get());
            if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
        }
    }
    return kOk;
}

// The functions belong to this one connection and keep a plain pointer to the session, which must
// therefore outlive them.
int registerInstanceFunctions(Session& s, Diag& d) {
    for (const InstanceFunction& f : kFunctions) {
        sqlfn::Callbacks cb;
        cb.data = &s;
        cb.scalar = f.scalar;
        // SQLITE_INNOCUOUS keeps the functions usable inside views even where SQLite does not
        // trust the schema. SQLITE_DETERMINISTIC is left out, since the same arguments give
        // another answer once the record changes.
        int rc = sqlfn::createFunction(s.conn.get(), f.name, f.arguments, SQLITE_UTF8 | SQLITE_INNOCUOUS, cb);
        if (rc != SQLITE_OK) return raiseSqlite(d, s.conn.get(), rc);
    }
    return kOk;
}

// Case does not matter, as in SQLite's own lookup of function names; a null name is no match.
bool isInstanceFunction(const char* name) {
    if (!name) return false;
    for (const InstanceFunction& f : kFunctions)
        if (iequal(name, f.name)) return true;
    return false;
}

// A database that is no container gives one row for itself. The root lists every pluggable
// database but not itself, and a pluggable database lists only its own entry.
std::vector<ContainerRow> containerRows(const Session& s) {
    const Database& db = *s.db;
    const InstanceRecord& r = db.instance;
    std::vector<ContainerRow> out;
    if (!r.container) {
        out.push_back({kContainerId, databaseName(s), openModeOf(databaseOpen(db), databaseReadOnly(db)),
                       databaseRestricted(db)});
        return out;
    }
    int own = pluggableIndex(s);
    for (size_t i = 0; i < r.pluggable.size(); ++i) {
        // When the session's pluggable database is not in the record, own is -1, no index matches
        // and the list stays empty.
        if (!db.pluggable.empty() && static_cast<int>(i) != own) continue;
        const PluggableRecord& p = r.pluggable[i];
        // The pluggable database's own flag may still say open while the instance is only mounted,
        // so both are checked.
        bool open = r.state == InstanceState::open && p.open;
        // The number follows from the position in the record: the first entry is 3, the second 4.
        // Reordering the list, or removing an earlier entry, would change the numbers of those
        // behind it.
        out.push_back({kFirstPluggableId + static_cast<int64_t>(i), p.name, openModeOf(open, p.readOnly),
                       p.restricted});
    }
    return out;
}

// Uses the same numbering as containerRows, so CON_ID agrees with V$PDBS. A negative index gives
// the root's number.
int64_t sessionContainerId(const Session& s) {
    if (!s.db->instance.container) return kContainerId;
    int own = pluggableIndex(s);
    return own < 0 ? kRootId : kFirstPluggableId + own;
}

std::string sessionContainerName(const Session& s) {
    if (!s.db->instance.container) return databaseName(s);
    return s.db->pluggable.empty() ? "CDB$ROOT" : s.db->pluggable;
}

// For a pluggable database instanceDir is the directory of its container's root, so all containers
// report the same name, the one V$INSTANCE shows as INSTANCE_NAME.
std::string sessionCdbName(const Session& s) {
    if (!s.db->instance.container) return {};
    return lastPart(instanceDir(*s.db));
}

}  // namespace zeng
