// A unit's SQL statements compiled once; see kvlsql.h.
//
// Whether a kept statement still holds: its translation read the
// catalogue, and SQLite, meeting a schema that changed under a prepared
// statement, would prepare the translated text again without a word, its
// types and its columns as they were.  So each kept statement keeps, per
// schema file it names, that file's schema cookie and data version as they
// were when it was translated.  While the session holds a transaction on a
// file, what the session sees of it changes only when its data version
// does, so an unchanged version needs no more; otherwise the cookie is
// read again (PRAGMA schema_version) and a changed one compiles the
// statement anew.
#include "engine/kavel/kvlsql.h"

#include <map>

#include "engine/kavel/kvlcode.h"
#include "engine/session.h"
#include "engine/sqlite_util.h"
#include "engine/statement.h"

namespace zeng::kavel {
namespace {

// Texts one statement of a unit keeps compiled at a time.
constexpr size_t kTextsPerStatement = 4;

struct Stamp {
    std::string db;     // the schema file's name on the connection
    int64_t cookie = 0;
    unsigned version = 0;
};

struct KeptText {
    std::string text;
    std::unique_ptr<Statement> st;
    std::vector<Stamp> stamps;
    bool busy = false;        // running: a nested run of the text compiles its own
    uint64_t lastUse = 0;
};

}  // namespace

struct KeptSql {
    std::vector<std::unique_ptr<KeptText>> texts;
    uint64_t clock = 0;
};

void FreeKept::operator()(KeptSql* k) const { delete k; }

// A kept statement lent to an open cursor; its text is busy meanwhile.
struct KeptLoan {
    std::weak_ptr<UnitCode> code;   // the unit's, which may end first
    KeptText* text = nullptr;
    ~KeptLoan() {
        if (code.lock()) text->busy = false;
    }
};

// The session's prepared reads of the schema cookies, by file.
struct SchemaReads {
    std::map<std::string, SqliteStmt> cookies;
};

namespace {

int valueOf(void* ctx, size_t slot, uint32_t, Value& out, Diag&) {
    auto* vals = static_cast<std::vector<Value>*>(ctx);
    if (slot >= vals->size()) return kNoData;
    out = (*vals)[slot];
    return kOk;
}

bool schemaCookie(Session& s, const std::string& db, int64_t& out) {
    State& ks = stateOf(s);
    if (!ks.schemaReads) ks.schemaReads = std::make_shared<SchemaReads>();
    SqliteStmt& q = ks.schemaReads->cookies[db];
    SqlRulesScope engine(s, SqlRules::engine);
    if (!q.get()) {
        std::string quoted;
        for (char c : db) {
            quoted.push_back(c);
            if (c == '"') quoted.push_back('"');
        }
        std::string sql = "PRAGMA \"" + quoted + "\".schema_version";
        if (sqlite3_prepare_v2(s.conn.get(), sql.c_str(), -1, q.out(), nullptr) != SQLITE_OK) {
            q.reset();
            return false;
        }
    }
    int rc = sqlite3_step(q.get());
    if (rc == SQLITE_ROW) out = sqlite3_column_int64(q.get(), 0);
    sqlite3_reset(q.get());
    return rc == SQLITE_ROW;
}

bool dataVersion(Session& s, const std::string& db, unsigned& out) {
    return sqlite3_file_control(s.conn.get(), db.c_str(), SQLITE_FCNTL_DATA_VERSION, &out) == SQLITE_OK;
}

// The schema files a translation names: the session's own is "main".
std::vector<std::string> filesOf(Session& s, const Statement& st) {
    std::vector<std::string> dbs{"main"};
    for (const auto& name : st.tr.schemas) {
        std::string db = name == s.user() ? std::string("main") : name;
        bool seen = false;
        for (const auto& x : dbs) seen = seen || x == db;
        if (!seen) dbs.push_back(db);
    }
    return dbs;
}

// False when a file cannot be read for its stamp (not attached).
bool takeStamps(Session& s, const Statement& st, std::vector<Stamp>& out) {
    out.clear();
    for (auto& db : filesOf(s, st)) {
        Stamp x;
        x.db = std::move(db);
        if (!schemaCookie(s, x.db, x.cookie) || !dataVersion(s, x.db, x.version)) return false;
        out.push_back(std::move(x));
    }
    return true;
}

bool stillHolds(Session& s, KeptText& k) {
    for (Stamp& x : k.stamps) {
        unsigned version = 0;
        bool held = sqlite3_txn_state(s.conn.get(), x.db.c_str()) > SQLITE_TXN_NONE;
        if (held && dataVersion(s, x.db, version) && version == x.version) continue;
        int64_t cookie = 0;
        if (!schemaCookie(s, x.db, cookie) || cookie != x.cookie) return false;
        if (dataVersion(s, x.db, version)) x.version = version;
    }
    return true;
}

bool keepable(const Statement& st) {
    return st.cls.cls == StatementClass::query || st.cls.cls == StatementClass::dml;
}

}  // namespace

KeptRun::~KeptRun() {
    if (st) closeCursor(*st);
    if (busy_) *busy_ = false;
}

namespace {

// The kept text for `sql` at `at`, its statement compiled (and its stamps
// taken) when it has none; null when it is running, or when the text is
// not one to keep, `fresh` then holding a statement of its own.
int keptFor(Session& s, const Source& src, size_t at, const std::string& sql, KeptText*& out,
            std::unique_ptr<Statement>& fresh, Diag& d) {
    out = nullptr;
    auto& slot = codeOf(src).statements[at];
    if (!slot) slot.reset(new KeptSql);
    KeptSql& kept = *slot;
    KeptText* k = nullptr;
    for (auto& t : kept.texts)
        if (t->text == sql) k = t.get();
    if (k && !k->busy && k->st && !stillHolds(s, *k)) k->st.reset();
    if (!k) {
        // A new text: a free place, or the one used longest ago that is not running.
        KeptText* oldest = nullptr;
        for (auto& t : kept.texts)
            if (!t->busy && (!oldest || t->lastUse < oldest->lastUse)) oldest = t.get();
        if (kept.texts.size() < kTextsPerStatement) {
            kept.texts.push_back(std::make_unique<KeptText>());
            k = kept.texts.back().get();
        } else {
            k = oldest;
        }
        if (k) {
            k->text = sql;
            k->st.reset();
        }
    }
    if (!k || k->busy) {
        // Its kept statement is running (a call from inside it): one of its own.
        return prepareStatement(s, sql, fresh, d);
    }
    k->lastUse = ++kept.clock;
    if (!k->st) {
        if (prepareStatement(s, sql, k->st, d) != kOk) return kError;
        // Translated first, so that the stamps are of the catalogue it read.
        Diag ignored;
        if (!keepable(*k->st) || statementPlaceholders(*k->st, ignored) != kOk || !takeStamps(s, *k->st, k->stamps)) {
            fresh = std::move(k->st);
            return kOk;
        }
    }
    out = k;
    return kOk;
}

}  // namespace

int runKept(Session& s, const Source& src, size_t at, const std::string& sql, std::vector<Value>& vals, KeptRun& run,
            Diag& d) {
    BindSource binds{&vals, valueOf, nullptr};
    KeptText* k = nullptr;
    if (keptFor(s, src, at, sql, k, run.own_, d) != kOk) return kError;
    if (!k) {
        run.st = run.own_.get();
        return executeStatement(*run.st, binds, 1, 0, d);
    }
    k->busy = true;
    run.busy_ = &k->busy;
    run.st = k->st.get();
    int rc = executeStatement(*run.st, binds, 1, 0, d);
    // A text that did not compile (a table not there yet) compiles again
    // the next time, as a fresh statement would.
    if (rc == kError && !run.st->compiled) run.own_ = std::move(k->st);
    return rc;
}

int openKept(Session& s, const Source& src, size_t at, const std::string& sql, std::vector<Value>& vals, Cursor& c,
             Diag& d) {
    BindSource binds{&vals, valueOf, nullptr};
    KeptText* k = nullptr;
    c.loan.reset();
    if (keptFor(s, src, at, sql, k, c.st, d) != kOk) return kError;
    if (k) {
        c.st = std::move(k->st);
        k->busy = true;
        c.loan = std::make_shared<KeptLoan>();
        c.loan->code = src.code;
        c.loan->text = k;
    }
    int rc = executeStatement(*c.st, binds, 1, 0, d);
    if (rc == kError && !c.st->compiled) c.loan.reset();   // compiled again the next time
    return rc;
}

void closeKept(Cursor& c) {
    if (c.st && c.loan && c.loan->code.lock() && !c.loan->text->st) {
        closeCursor(*c.st);
        c.loan->text->st = std::move(c.st);
    }
    c.st.reset();
    c.loan.reset();
}

}  // namespace zeng::kavel
