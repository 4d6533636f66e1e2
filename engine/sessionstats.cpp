// Session numbers, the per-session counters and the two virtual tables the
// statistics views read; see sessionstats.h.
//
// The sessions of a database that this process serves are kept in one
// table of the server's (statsRegistry), as a server keeps its sessions:
// each entry is a weak reference, so a session that has ended is simply
// gone from the views.
#include "engine/sessionstats.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <mutex>
#include <new>
#include <vector>

#include "engine/codes.h"
#include "engine/numeric.h"
#include "engine/session.h"
#include "engine/sqlite_util.h"
#include "engine/stops.h"

namespace zeng {

const StatDefinition kStatDefinitions[kStatCount] = {
    {6, "recursive calls", 1},
    {12, "db block gets", 8},
    {13, "consistent gets", 8},
    {40, "physical reads", 8},
    {134, "redo size", 2},
    {318, "bytes sent via Wireline to client", 1},
    {319, "bytes received via Wireline from client", 1},
    {320, "Wireline roundtrips to/from client", 1},
    {406, "sorts (memory)", 64},
    {407, "sorts (disk)", 64},
};

namespace {

constexpr const char* kSessionNumberFile = "session_numbers";

struct StatsRegistry {
    std::mutex mutex;
    std::vector<std::weak_ptr<SessionStats>> sessions;
};

StatsRegistry& statsRegistry() {
    static StatsRegistry registry;
    return registry;
}

void enter(const std::shared_ptr<SessionStats>& stats) {
    StatsRegistry& r = statsRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.sessions.erase(std::remove_if(r.sessions.begin(), r.sessions.end(),
                                    [](const std::weak_ptr<SessionStats>& w) { return w.expired(); }),
                     r.sessions.end());
    r.sessions.push_back(stats);
}

// The sessions of `dir` whose counters `reader` may see: its own user's,
// or every one for a reader who manages users.
std::vector<std::shared_ptr<SessionStats>> visibleSessions(const Session& reader) {
    std::vector<std::shared_ptr<SessionStats>> out;
    StatsRegistry& r = statsRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const auto& w : r.sessions) {
        auto s = w.lock();
        if (!s || s->dir != reader.db->dir) continue;
        if (s->user != reader.user() && !reader.manageUsers()) continue;
        out.push_back(std::move(s));
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->sid < b->sid; });
    return out;
}

void add(SessionStats& st, Stat which, int64_t by) {
    st.values[static_cast<size_t>(which)].fetch_add(by, std::memory_order_relaxed);
}

void set(SessionStats& st, Stat which, int64_t to) {
    st.values[static_cast<size_t>(which)].store(to, std::memory_order_relaxed);
}

// Every statement the connection starts, the engine's own among them.
int traceStatement(unsigned, void* context, void*, void*) {
    ++static_cast<SessionStats*>(context)->statementsStarted;
    return 0;
}

// The next number of the database's sessions.  It is kept in a file of the
// database directory beside the schema files, not in them, so that counting
// a session changes no schema file and so makes no log (archive.h).  The file
// is locked while the number moves, so sessions of other processes get
// numbers of their own.  When the file cannot be had, the session takes a
// number of this process's from far above the file's.
int64_t nextSessionNumber(const Session& s) {
    int64_t number = 0;
    const std::string path = s.db->dir + "/" + kSessionNumberFile;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        int rc;
        while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        char text[32] = {};
        ssize_t n = rc == 0 ? ::pread(fd, text, sizeof text - 1, 0) : -1;
        if (n >= 0) {
            long long last = std::strtoll(text, nullptr, 10);
            std::string next = std::to_string(last > 0 ? last + 1 : 1);
            next.append(8, ' ');   // a shorter number left after a longer one is blanks
            if (::pwrite(fd, next.data(), next.size(), 0) == static_cast<ssize_t>(next.size()))
                number = last > 0 ? last + 1 : 1;
        }
        ::close(fd);   // the lock goes with the descriptor
    }
    if (number == 0) {
        static std::atomic<int64_t> own{int64_t{1} << 40};
        number = ++own;
    }
    return number;
}

// --- the virtual tables ---------------------------------------------------------

enum class TableKind : uint8_t { sesstat, statname };

struct StatsTable {
    sqlite3_vtab base;
    TableKind kind;
    Session* session;
};

struct StatsCursor {
    sqlite3_vtab_cursor base;
    // sesstat: one row per (session, statistic); statname: one per statistic.
    std::vector<std::shared_ptr<SessionStats>> sessions;
    int64_t mine = 0;
    size_t row = 0;
    size_t rows = 0;
};

constexpr const char* kSesstatSchema = "CREATE TABLE x(SID NUMBER, \"STATISTIC#\" NUMBER, VALUE NUMBER, "
                                       "MINE VARCHAR2(1))";
constexpr const char* kStatnameSchema = "CREATE TABLE x(\"STATISTIC#\" NUMBER, NAME VARCHAR2(64), CLASS NUMBER)";

int connectTable(sqlite3* db, void* aux, int, const char* const* argv, sqlite3_vtab** out, char** err) {
    try {
        TableKind kind = std::strcmp(argv[0], "zdl_statname") == 0 ? TableKind::statname : TableKind::sesstat;
        auto* session = static_cast<Session*>(aux);
        // The table's declaration is the engine's own text.
        SqlRulesScope engine(*session, SqlRules::engine);
        int rc = sqlite3_declare_vtab(db, kind == TableKind::statname ? kStatnameSchema : kSesstatSchema);
        if (rc != SQLITE_OK) return rc;
        auto* t = new StatsTable{};
        t->kind = kind;
        t->session = session;
        *out = &t->base;
        return SQLITE_OK;
    } catch (...) {
        *err = sqlite3_mprintf("the statistics table cannot be made");
        return SQLITE_NOMEM;
    }
}

int disconnectTable(sqlite3_vtab* v) {
    delete reinterpret_cast<StatsTable*>(v);
    return SQLITE_OK;
}

int bestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    info->estimatedCost = 100;
    info->estimatedRows = 100;
    return SQLITE_OK;
}

int openCursor(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    auto* c = new (std::nothrow) StatsCursor{};
    if (!c) return SQLITE_NOMEM;
    *out = &c->base;
    return SQLITE_OK;
}

int closeCursor(sqlite3_vtab_cursor* c) {
    delete reinterpret_cast<StatsCursor*>(c);
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* cur, int, const char*, int, sqlite3_value**) {
    auto* c = reinterpret_cast<StatsCursor*>(cur);
    auto* t = reinterpret_cast<StatsTable*>(cur->pVtab);
    try {
        c->row = 0;
        c->sessions.clear();
        if (t->kind == TableKind::statname) {
            c->rows = kStatCount;
            return SQLITE_OK;
        }
        if (t->session) {
            c->sessions = visibleSessions(*t->session);
            c->mine = sessionNumber(*t->session);
        }
        c->rows = c->sessions.size() * kStatCount;
        return SQLITE_OK;
    } catch (...) {
        return SQLITE_NOMEM;
    }
}

int next(sqlite3_vtab_cursor* cur) {
    ++reinterpret_cast<StatsCursor*>(cur)->row;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* cur) {
    auto* c = reinterpret_cast<StatsCursor*>(cur);
    return c->row >= c->rows;
}

void resultKey(sqlite3_context* ctx, int64_t value) {
    znum::Number n;
    if (znum::numFromInt(value, n) != znum::Status::ok) return sqlite3_result_null(ctx);
    resultNumberKey(ctx, n);
}

int column(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i) {
    auto* c = reinterpret_cast<StatsCursor*>(cur);
    auto* t = reinterpret_cast<StatsTable*>(cur->pVtab);
    const StatDefinition& def = kStatDefinitions[c->row % kStatCount];
    if (t->kind == TableKind::statname) {
        switch (i) {
        case 0: resultKey(ctx, def.number); break;
        case 1: sqlite3_result_text(ctx, def.name, -1, SQLITE_STATIC); break;
        default: resultKey(ctx, def.statClass); break;
        }
        return SQLITE_OK;
    }
    const SessionStats& s = *c->sessions[c->row / kStatCount];
    switch (i) {
    case 0: resultKey(ctx, s.sid); break;
    case 1: resultKey(ctx, def.number); break;
    case 2: resultKey(ctx, s.values[c->row % kStatCount].load(std::memory_order_relaxed)); break;
    default: sqlite3_result_text(ctx, s.sid == c->mine ? "Y" : "N", 1, SQLITE_STATIC); break;
    }
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* cur, sqlite3_int64* out) {
    *out = static_cast<sqlite3_int64>(reinterpret_cast<StatsCursor*>(cur)->row);
    return SQLITE_OK;
}

sqlite3_module statsModule() {
    sqlite3_module m{};
    m.iVersion = 0;
    m.xConnect = connectTable;
    m.xBestIndex = bestIndex;
    m.xDisconnect = disconnectTable;
    m.xDestroy = disconnectTable;
    m.xOpen = openCursor;
    m.xClose = closeCursor;
    m.xFilter = filter;
    m.xNext = next;
    m.xEof = eof;
    m.xColumn = column;
    m.xRowid = rowid;
    return m;
}

const sqlite3_module kStatsModule = statsModule();

}  // namespace

int registerStatsModule(Session& s, Diag& d) {
    for (const char* name : {"zdl_sesstat", "zdl_statname"}) {
        int rc = sqlite3_create_module_v2(s.conn.get(), name, &kStatsModule, &s, nullptr);
        if (rc != SQLITE_OK) return raiseSqlite(d, s.conn.get(), rc, "statistics");
    }
    return kOk;
}

int startSessionStats(Session& s, Diag& d) {
    auto stats = std::make_shared<SessionStats>();
    stats->sid = nextSessionNumber(s);
    stats->user = s.user();
    stats->dir = s.db->dir;
    SqliteStmt q;
    Diag ignored;
    if (prepareInternal(s.conn.get(), "PRAGMA page_size", q, ignored) == kOk && sqlite3_step(q.get()) == SQLITE_ROW)
        stats->pageSize = sqlite3_column_int(q.get(), 0);
    q.reset();
    if (registerStatsModule(s, d) != kOk) return kError;
    sqlite3_trace_v2(s.conn.get(), SQLITE_TRACE_STMT, traceStatement, stats.get());
    stats->tempFiles = tempFilesOpened(s);
    s.stats = stats;
    enter(stats);
    return kOk;
}

int64_t sessionNumber(const Session& s) { return s.stats ? s.stats->sid : 0; }

void noteCall(Session& s, sqlite3_stmt* statement, bool executed, uint64_t received, uint64_t sent) {
    if (!s.stats || !s.conn.get()) return;
    SessionStats& st = *s.stats;
    add(st, Stat::roundTrips, 1);
    add(st, Stat::bytesReceived, static_cast<int64_t>(received));
    add(st, Stat::bytesSent, static_cast<int64_t>(sent));
    if (executed) ++st.userStatements;
    // The statements the engine started beyond those the calls ran.
    int64_t recursive = st.statementsStarted - st.userStatements;
    set(st, Stat::recursiveCalls, recursive > 0 ? recursive : 0);
    int current = 0, high = 0;
    sqlite3_db_status(s.conn.get(), SQLITE_DBSTATUS_CACHE_HIT, &current, &high, 0);
    int64_t hits = current;
    sqlite3_db_status(s.conn.get(), SQLITE_DBSTATUS_CACHE_MISS, &current, &high, 0);
    int64_t misses = current;
    sqlite3_db_status(s.conn.get(), SQLITE_DBSTATUS_CACHE_WRITE, &current, &high, 0);
    int64_t writes = current;
    set(st, Stat::consistentGets, hits + misses);
    set(st, Stat::physicalReads, misses);
    set(st, Stat::dbBlockGets, writes);
    set(st, Stat::redoSize, writes * (static_cast<int64_t>(st.pageSize) + 24));
    if (statement) {
        int64_t sorts = sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_SORT, 1);
        int64_t files = tempFilesOpened(s);
        if (sorts > 0) add(st, files != st.tempFiles ? Stat::sortsDisk : Stat::sortsMemory, sorts);
        st.tempFiles = files;
    }
}

}  // namespace zeng
