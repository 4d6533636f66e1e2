// Stored units: CREATE [OR REPLACE] PROCEDURE / FUNCTION / PACKAGE [BODY],
// DROP, the catalogue rows behind USER_SOURCE, USER_ERRORS, ALL_ERRORS and
// USER_ARGUMENTS (engine/dictionary lists the units in USER_OBJECTS), the
// per-session cache of compiled units, and the SQL functions that make stored functions callable
// from SQL.  Catalogue writes go through the database's own SYS connection
// with bound values only.
#include <cstdio>
#include <cstring>

#include "engine/codes.h"
#include "engine/ddltype.h"
#include "engine/kavel/kavel.h"
#include "engine/kavel/kvlexec.h"
#include "engine/numeric.h"
#include "engine/session.h"
#include "engine/sqlfnargs.h"
#include "engine/sqlite_util.h"
#include "engine/statement.h"

namespace zeng::kavel {
namespace {

// Each text has at most one %s, which compileText fills with the detail. The entry for 428 has
// none, so its detail is dropped. A code that is not listed here shows the detail alone.
const struct {
    int32_t code;
    const char* text;
} kCompileTexts[] = {
    {103, "found %s"},
    {113, "the name after END, %s"},
    {201, "%s is not declared"},
    {221, "%s"},
    {222, "%s"},
    {302, "%s"},
    {306, "wrong number or types of arguments in the call of %s"},
    {363, "%s cannot be the target of an assignment"},
    {367, "%s"},
    {382, "%s is a cursor variable and has no value of its own"},
    {428, "a SELECT inside a block needs an INTO clause"},
    {905, "object %s"},
    {913, "%s"},
    {947, "%s"},
    {999, "not in the Kavel subset this engine runs: %s"},
};

// ZDL_SOURCE is keyed down to the line, so a unit's old rows must go before new ones are inserted.
// ZDL_ARGUMENTS has no key, so nothing but deleteRows keeps a redefined unit from leaving two sets
// of arguments. IF NOT EXISTS lets the script run when one of the two tables is already there.
constexpr const char* kCatalogueSql = R"sql(
CREATE TABLE IF NOT EXISTS ZDL_SOURCE(OWNER TEXT NOT NULL, NAME TEXT NOT NULL, TYPE TEXT NOT NULL,
  LINE INTEGER NOT NULL, TEXT TEXT, PRIMARY KEY(OWNER, NAME, TYPE, LINE));
CREATE TABLE IF NOT EXISTS ZDL_ARGUMENTS(OWNER TEXT NOT NULL, PACKAGE_NAME TEXT, OBJECT_NAME TEXT NOT NULL,
  ARGUMENT_NAME TEXT, POSITION INTEGER NOT NULL, SEQUENCE INTEGER NOT NULL, DATA_TYPE TEXT, IN_OUT TEXT,
  DEFAULTED TEXT);
)sql";

// SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary such as typeName's result
// may be passed. The length is given, so the view need not end in a zero byte.
void bindText(sqlite3_stmt* st, int i, std::string_view t) {
    sqlite3_bind_text(st, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

// A row counts as success as well as the end of the statement. The statement is not reset here: a
// caller that runs it again resets it before binding the next values.
int stepDone(sqlite3* db, sqlite3_stmt* st, Diag& d) {
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return raiseSqlite(d, db, rc, "SYS catalogue");
    return kOk;
}

// These strings are the TYPE values of the catalogue rows. deleteRows, loadUnit and dropUnit spell
// the same ones out, so a change here must be made there too.
const char* typeText(UnitKind k) {
    switch (k) {
    case UnitKind::procedure: return "PROCEDURE";
    case UnitKind::function: return "FUNCTION";
    case UnitKind::packageSpec: return "PACKAGE";
    case UnitKind::packageBody: return "PACKAGE BODY";
    case UnitKind::typeBody: return "TYPE BODY";
    default: return "";
    }
}

// The DATA_TYPE text of an argument row. Length and precision are left out, and a type with no
// case of its own goes by its declared name.
std::string typeName(const TypeSpec& t) {
    switch (t.base) {
    case BaseType::number: return "NUMBER";
    case BaseType::integer: return "BINARY_INTEGER";
    case BaseType::varchar2: return "VARCHAR2";
    case BaseType::chr: return "CHAR";
    case BaseType::date: return "DATE";
    case BaseType::timestamp: return "TIMESTAMP";
    case BaseType::clob: return "CLOB";
    case BaseType::blob: return "BLOB";
    case BaseType::raw: return "RAW";
    case BaseType::boolean: return "BOOLEAN";
    case BaseType::binaryFloat: return "BINARY_FLOAT";
    case BaseType::binaryDouble: return "BINARY_DOUBLE";
    case BaseType::refCursor: return "REF CURSOR";
    case BaseType::record: return "KAVEL RECORD";
    default: return t.name;
    }
}

// Writes a subprogram's argument list (position 0 is a function's result).
int writeArguments(sqlite3* sys, const std::string& owner, const std::string& pkg, const Subprogram& sp, int& seq,
                   Diag& d) {
    // One INSERT is prepared for the whole list and run again for each row. The old rows must be
    // gone already, which storeUnitRows sees to through deleteRows.
    SqliteStmt ins;
    if (prepareInternal(sys, "INSERT INTO ZDL_ARGUMENTS(OWNER, PACKAGE_NAME, OBJECT_NAME, ARGUMENT_NAME, POSITION, "
                             "SEQUENCE, DATA_TYPE, IN_OUT, DEFAULTED) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                        ins, d) != kOk)
        return kError;
    // A null `name` marks a function's result, which has no argument name. `seq` is the caller's
    // counter and runs on from one subprogram of a package to the next, while the position starts
    // afresh in each.
    auto row = [&](const std::string* name, int pos, const TypeSpec& t, const char* mode, bool defaulted) {
        sqlite3_reset(ins.get());
        bindText(ins.get(), 1, owner);
        // A standalone unit gets NULL and not an empty string, because deleteRows finds its rows
        // with PACKAGE_NAME IS NULL and would leave the others behind.
        if (pkg.empty()) sqlite3_bind_null(ins.get(), 2);
        else bindText(ins.get(), 2, pkg);
        bindText(ins.get(), 3, sp.name);
        if (name) bindText(ins.get(), 4, *name);
        else sqlite3_bind_null(ins.get(), 4);
        sqlite3_bind_int(ins.get(), 5, pos);
        sqlite3_bind_int(ins.get(), 6, ++seq);
        bindText(ins.get(), 7, typeName(t));
        bindText(ins.get(), 8, mode);
        bindText(ins.get(), 9, defaulted ? "Y" : "N");
        return stepDone(sys, ins.get(), d);
    };
    // A function with two parameters, written first, gives positions 0, 1, 2 with sequences 1, 2,
    // 3. A one-parameter procedure after it in the same package gives position 1 with sequence 4.
    if (sp.isFunction && row(nullptr, 0, sp.ret, "OUT", false) != kOk) return kError;
    for (size_t k = 0; k < sp.params.size(); ++k) {
        const Param& p = sp.params[k];
        const char* mode = p.mode == 1 ? "IN" : p.mode == 2 ? "OUT" : "IN/OUT";
        if (row(&p.name, static_cast<int>(k + 1), p.type, mode, !p.deflt.empty()) != kOk) return kError;
    }
    return kOk;
}

// Removes what the catalogue holds on one unit of one type. It opens no transaction, so the
// caller's must cover it together with the inserts that follow. Deleting no rows is a success, so
// it may be called for a unit that does not exist.
int deleteRows(sqlite3* sys, const std::string& owner, const std::string& name, const char* type, Diag& d) {
    static constexpr const char* kDeletes[] = {
        "DELETE FROM ZDL_UNITS WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3",
        "DELETE FROM ZDL_ERRORS WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3",
        "DELETE FROM ZDL_SOURCE WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3",
    };
    for (const char* sql : kDeletes) {
        SqliteStmt st;
        if (prepareInternal(sys, sql, st, d) != kOk) return kError;
        bindText(st.get(), 1, owner);
        bindText(st.get(), 2, name);
        bindText(st.get(), 3, type);
        if (stepDone(sys, st.get(), d) != kOk) return kError;
    }
    // Arguments belong to the procedure or function, or to the package spec.
    bool args = std::strcmp(type, "PACKAGE BODY") != 0 && std::strcmp(type, "TYPE") != 0 &&
                std::strcmp(type, "TYPE BODY") != 0;
    // Replacing or dropping a package body leaves the argument rows alone, since they were written
    // from the spec.
    if (args) {
        SqliteStmt st;
        // A package's rows go by PACKAGE_NAME, whatever the subprograms are called. For a
        // standalone unit the IS NULL test protects package members of the same name: dropping
        // procedure P keeps the rows of a P inside package X.
        const char* sql = std::strcmp(type, "PACKAGE") == 0
                              ? "DELETE FROM ZDL_ARGUMENTS WHERE OWNER = ?1 AND PACKAGE_NAME = ?2"
                              : "DELETE FROM ZDL_ARGUMENTS WHERE OWNER = ?1 AND PACKAGE_NAME IS NULL AND OBJECT_NAME = ?2";
        if (prepareInternal(sys, sql, st, d) != kOk) return kError;
        bindText(st.get(), 1, owner);
        bindText(st.get(), 2, name);
        if (stepDone(sys, st.get(), d) != kOk) return kError;
    }
    return kOk;
}

// The type is part of the lookup, so a package spec and its body are found separately. `found`
// means something only when kOk is returned. createUnit and dropUnit ask inside their transaction,
// so the answer still holds when they write.
int unitExists(sqlite3* sys, const std::string& owner, const std::string& name, const char* type, bool& found, Diag& d) {
    found = false;
    SqliteStmt st;
    if (prepareInternal(sys, "SELECT 1 FROM ZDL_UNITS WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3", st, d) != kOk)
        return kError;
    bindText(st.get(), 1, owner);
    bindText(st.get(), 2, name);
    bindText(st.get(), 3, type);
    int rc = sqlite3_step(st.get());
    if (rc == SQLITE_ROW) found = true;
    else if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
    return kOk;
}

// Catalogue writes are one transaction of the SYS connection.
struct SysTransaction {
    sqlite3* sys;
    // Set by commit; while it is false, leaving the scope rolls back.
    bool done = false;
    explicit SysTransaction(sqlite3* db) : sys(db) {}
    // IMMEDIATE takes SQLite's write lock at the start, so no other connection can write between
    // the existence check and the changes that rest on it.
    int begin(Diag& d) { return execInternal(sys, "BEGIN IMMEDIATE", d); }
    int commit(Diag& d) {
        done = true;
        return execInternal(sys, "COMMIT", d);
    }
    // This is what lets createUnit and dropUnit simply return on an error after begin. The
    // rollback reports into a Diag of its own, so the error that caused the return stays the one
    // the caller sees.
    ~SysTransaction() {
        if (!done) {
            Diag ignored;
            execInternal(sys, "ROLLBACK", ignored);
        }
    }
};

// The user data of one registered SQL function. The session is borrowed; the object itself is
// freed by the destroy callback set in registerOne.
struct FunctionName {
    Session* s;
    std::string name;
};

// The SQL side of every stored function: it turns SQLite's arguments into Values, calls the unit
// by name and hands the result or the error text back. Holding just the name, it needs no new
// registration when the function's source is replaced.
void storedFunction(sqlite3_context* c, int argc, sqlite3_value** argv) {
    auto* fn = static_cast<FunctionName*>(sqlfn::userDataOf(c));
    std::vector<Value> args;
    for (int k = 0; k < argc; ++k) {
        Value v;
        v.type = sqlite3_value_type(argv[k]);
        switch (v.type) {
        case SQLITE_INTEGER: v.i = sqlite3_value_int64(argv[k]); break;
        case SQLITE_FLOAT: v.d = sqlite3_value_double(argv[k]); break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            // The pointer is fetched before the length, the order SQLite asks for, since fetching
            // it may convert the value. SQLite gives a null pointer for an empty blob, hence the
            // empty literal.
            const void* p = sqlite3_value_blob(argv[k]);
            v.bytes.assign(static_cast<const char*>(p ? p : ""), static_cast<size_t>(sqlite3_value_bytes(argv[k])));
            break;
        }
        // NULL carries no payload; the type set above is enough.
        default: break;
        }
        args.push_back(std::move(v));
    }
    Value out;
    Diag d;
    if (callFunctionForSql(*fn->s, fn->name, args, out, d) != kOk) {
        char prefix[24];
        // Relies on a failed call having left at least one record. SQLite passes on just a message
        // here, so the code is put into the text: 942 becomes "ZDL-00942: " before the record's
        // own words.
        const DiagRecord& r = d.records.front();
        std::snprintf(prefix, sizeof prefix, "ZDL-%05d: ", static_cast<int>(r.code));
        std::string msg = prefix + r.text;
        sqlite3_result_error(c, msg.c_str(), static_cast<int>(msg.size()));
        return;
    }
    out = sqlNumberForm(out, true);
    switch (out.type) {
    case SQLITE_INTEGER: sqlite3_result_int64(c, out.i); break;
    case SQLITE_FLOAT: sqlite3_result_double(c, out.d); break;
    // `out` dies when this function returns, so SQLite must take a copy of the bytes, here and for
    // a blob.
    case SQLITE_TEXT: sqlite3_result_text(c, out.bytes.data(), static_cast<int>(out.bytes.size()), SQLITE_TRANSIENT); break;
    case SQLITE_BLOB:
        sqlite3_result_blob(c, out.bytes.data(), static_cast<int>(out.bytes.size()), SQLITE_TRANSIENT);
        if (out.subtype) sqlite3_result_subtype(c, out.subtype);   // a number's key
        break;
    default: sqlite3_result_null(c);
    }
}

// Registers stored function `name` on the session's connection, unless a
// function of that name exists already (the dialect's own, SQLite's): a
// stored unit never replaces a built-in function.
int registerOne(Session& s, const std::string& name, Diag& d) {
    // `functions` holds the names registered by this session, so a second CREATE OR REPLACE of a
    // function ends here.
    State& ks = stateOf(s);
    if (ks.functions.count(name)) return kOk;
    // Names with this prefix are never registered; the session functions below use it.
    if (name.rfind("ZDL_", 0) == 0) return kOk;
    {
        // The lookup runs under the engine's SQL rules. The braces end both the rules and the
        // query before the function is created.
        SqlRulesScope engine(s, SqlRules::engine);
        SqliteStmt q;
        if (prepareInternal(s.conn.get(), "SELECT 1 FROM pragma_function_list WHERE name = lower(?1)", q, d) != kOk)
            return kError;
        bindText(q.get(), 1, name);
        // An existing function of the name is no error: the unit stays stored, and SQL keeps
        // calling the function that was there. The name is not noted in `functions`, so it is
        // looked up again the next time.
        if (sqlite3_step(q.get()) == SQLITE_ROW) return kOk;
    }
    sqlfn::Callbacks cb;
    cb.data = new FunctionName{&s, name};
    cb.destroy = [](void* p) { delete static_cast<FunctionName*>(p); };
    cb.scalar = storedFunction;
    // -1 accepts any number of arguments, so the parameter list need not be known here and may
    // change with a later replacement. The function is not declared deterministic, so SQLite does
    // not assume that equal arguments give equal results.
    int rc = sqlfn::createFunction(s.conn.get(), name.c_str(), -1, SQLITE_UTF8, cb);
    if (rc != SQLITE_OK) return raiseSqlite(d, s.conn.get(), rc);
    // Noted only after success, so that a failed registration is tried again.
    ks.functions.insert(name);
    return kOk;
}

// `what` is both the index into the `values` array of registerStoredFunctions and the template
// argument of sessionValue. A new entry needs its number, its instance in that array and its
// branch in sessionValue.
const struct {
    const char* name;
    int what;
} kSessionFunctions[] = {{"ZDL_KVL_MODULE", 0}, {"ZDL_KVL_ACTION", 1}, {"ZDL_KVL_CLIENT_INFO", 2},
                         {"ZDL_KVL_SEES_ALL", 3}};

// SQLite wants a plain function pointer, so each value gets an instance of its own. The value is
// read from the session at each call, and a later change shows without registering again.
template <int What>
void sessionValue(sqlite3_context* c, int, sqlite3_value**) {
    Session* s = &sqlfn::sessionOf(c);
    State& ks = stateOf(*s);
    const std::string* t = nullptr;
    if (What == 0) t = &ks.module;
    if (What == 1) t = &ks.action;
    if (What == 2) t = &ks.clientInfo;
    // The one numeric answer, 1 or 0; it returns before the text handling below.
    if (What == 3) return sqlite3_result_int(c, s->manageUsers() ? 1 : 0);
    // A value that was never set or is empty reads as NULL in SQL.
    if (!t || t->empty()) return sqlite3_result_null(c);
    sqlite3_result_text(c, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
}

}  // namespace

// compileText(201, "X") gives "KVL-00201: X is not declared". The detail is put in by string
// replacement and never used as a format, so percent signs in it do no harm.
std::string compileText(int32_t kvl, std::string_view detail) {
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "KVL-%05d: ", static_cast<int>(kvl));
    std::string t = "%s";
    for (const auto& e : kCompileTexts)
        if (e.code == kvl) t = e.text;
    auto p = t.find("%s");
    if (p != std::string::npos) t.replace(p, 2, detail);
    return prefix + t;
}

int raiseCompile(Diag& d, const std::vector<CompileError>& errors) {
    if (errors.empty()) return raise(d, kCompileFailed, "line 1, column 1:\n" + compileText(999, "the text"));
    const CompileError& e = errors.front();
    // A bound the parser met (ZDL-03002) is the block's own error.
    if (e.code != 0) {
        // The prefix is 11 characters, the literal's 12 bytes less its closing zero. It is cut off
        // because the record carries the code separately: "ZDL-03002: too deep" is recorded as
        // 3002 with "too deep". A text no longer than the prefix is kept whole.
        constexpr size_t kPrefix = sizeof "ZDL-nnnnn: " - 1;
        d.records.push_back({e.code, e.text.size() > kPrefix ? e.text.substr(kPrefix) : e.text});
        return kError;
    }
    return raise(d, kCompileFailed, "line " + std::to_string(e.line) + ", column " + std::to_string(e.col) + ":\n" + e.text);
}

// The state is made on first use, so callers need no set-up step. The reference holds until
// endSession drops the state.
State& stateOf(Session& s) {
    if (!s.kavel) s.kavel = std::make_shared<State>();
    return *s.kavel;
}

void endSession(Session& s) { s.kavel.reset(); }

// Reads without creating: a session that has run no unit has no state and a depth of 0.
size_t nestingHeld(const Session& s) { return s.kavel ? s.kavel->depth : 0; }

// Compares an upper-cased copy, so the caller may pass the name in any case. A null name is not a
// session function. It covers the fixed functions above and the stored ones registered so far.
bool isSessionFunction(const Session& s, const char* name) {
    if (!name) return false;
    std::string n(name);
    // The cast matters: toupper is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& f : kSessionFunctions)
        if (n == f.name) return true;
    return s.kavel && s.kavel->functions.count(n) > 0;
}

int registerStoredFunctions(Session& s, Diag& d) {
    sqlite3* c = s.conn.get();
    // The order must follow the `what` numbers, as the loop picks its callback by them.
    sqlfn::ScalarFn values[] = {sessionValue<0>, sessionValue<1>, sessionValue<2>, sessionValue<3>};
    for (const auto& f : kSessionFunctions) {
        sqlfn::Callbacks cb;
        // The session is borrowed, so no destroy callback is set. sessionValue gets it back
        // through sessionOf.
        cb.data = &s;
        cb.scalar = values[f.what];
        // No arguments are taken. INNOCUOUS lets SQLite call the functions from views and triggers
        // even where the schema is not trusted.
        if (sqlfn::createFunction(c, f.name, 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, cb) != SQLITE_OK)
            return raiseSqlite(d, c, SQLITE_ERROR);
    }
    // The user's stored functions.
    std::vector<std::string> names;
    {
        // The status is not asked for, so functions stored as INVALID are registered here too. The
        // names are gathered first and the query is finished before registration starts.
        SqliteStmt q;
        if (prepareInternal(s.db->sys.get(), "SELECT NAME FROM ZDL_UNITS WHERE OWNER = ?1 AND TYPE = 'FUNCTION'", q, d) != kOk)
            return kError;
        bindText(q.get(), 1, s.user());
        while (sqlite3_step(q.get()) == SQLITE_ROW) names.push_back(columnText(q.get(), 0));
    }
    for (const auto& n : names)
        if (registerOne(s, n, d) != kOk) return kError;
    return kOk;
}

// Cheap to call before each definition: when both tables are there it only counts them. ZDL_UNITS
// and ZDL_ERRORS are not made here and must exist already.
int ensureCatalogue(sqlite3* sys, Diag& d) {
    SqliteStmt q;
    if (prepareInternal(sys, "SELECT count(*) FROM sqlite_schema WHERE name IN ('ZDL_SOURCE', 'ZDL_ARGUMENTS')", q, d) !=
        kOk)
        return kError;
    if (sqlite3_step(q.get()) == SQLITE_ROW && sqlite3_column_int(q.get(), 0) == 2) return kOk;
    // The lookup is let go before the tables are created on the same connection.
    q.reset();
    return execInternal(sys, kCatalogueSql, d);
}

// kOk has three meanings for the caller: a null `out` is no such unit, an `out` without `unit` is
// one that is stored but cannot run, and an `out` with `unit` is ready. The row is read at each
// call, which is how a change by another session is noticed.
int loadUnit(Session& s, const std::string& owner, const std::string& name, const std::string& type, CachedUnit*& out,
             Diag& d) {
    out = nullptr;
    State& ks = stateOf(s);
    SqliteStmt q;
    if (prepareInternal(s.db->sys.get(), "SELECT SOURCE, STATUS FROM ZDL_UNITS WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3",
                        q, d) != kOk)
        return kError;
    bindText(q.get(), 1, owner);
    bindText(q.get(), 2, name);
    bindText(q.get(), 3, type);
    int rc = sqlite3_step(q.get());
    // The type comes first, as in "PACKAGE BODY APP.P", so a spec and its body have separate
    // entries.
    std::string key = type + " " + owner + "." + name;
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) return raiseSqlite(d, s.db->sys.get(), rc, "SYS catalogue");
        // The unit is gone, perhaps dropped by another session, so the cached form goes too. A
        // CachedUnit pointer from an earlier call is dead after this.
        ks.units.erase(key);
        return kOk;
    }
    std::string source = columnText(q.get(), 0);
    std::string status = columnText(q.get(), 1);
    CachedUnit& cu = ks.units[key];
    // A hit needs the same source and status. An entry that is not VALID counts without a unit,
    // since none is ever built for it; a VALID one whose parse failed is parsed again. A new entry
    // has an empty status and so never matches.
    if (cu.source == source && cu.status == status && (cu.unit || status != "VALID")) {
        out = &cu;
        return kOk;
    }
    cu.source = source;
    cu.status = status;
    // Dropped before parsing, so a failed parse cannot leave the old unit beside the new source.
    // Whoever holds a shared pointer to the old unit keeps it alive.
    cu.unit.reset();
    if (status == "VALID") {
        std::shared_ptr<Source> src;
        auto u = std::make_shared<Unit>();
        std::vector<CompileError> errors;
        UnitKind kind = type == "PROCEDURE" ? UnitKind::procedure
                        : type == "FUNCTION" ? UnitKind::function
                        : type == "PACKAGE" ? UnitKind::packageSpec
                        : type == "TYPE BODY" ? UnitKind::typeBody
                                            : UnitKind::packageBody;
        // A failed parse is not reported as an error: the entry is returned without a unit, which
        // the caller must test for. The unit is parsed but not checked again, as createUnit stores
        // VALID only after checkUnit has passed.
        Diag ignored;
        if (makeSource(source, src, ignored) == kOk && parseStored(src, 0, kind, *u, errors) == kOk) {
            // The kept source starts at the unit's kind, so the owner is set from the catalogue
            // row.
            u->owner = owner;
            cu.unit = std::move(u);
        }
    }
    out = &cu;
    return kOk;
}

// Gives code outside this file the same deletion, under the same rule: the caller holds the
// transaction.
int deleteUnitRows(sqlite3* sys, const std::string& owner, const std::string& name, const char* type, Diag& d) {
    return deleteRows(sys, owner, name, type, d);
}

// Replaces a unit's rows as a whole and must run inside the caller's transaction, since a failure
// halfway leaves the old rows deleted. Argument rows are deleted but not written again, so
// writeArguments has to come after this.
int storeUnitRows(sqlite3* sys, const std::string& owner, const std::string& name, const char* type, bool ok,
                  const std::string& source, const std::vector<CompileError>& errors, Diag& d) {
    if (deleteRows(sys, owner, name, type, d) != kOk) return kError;
    {
        SqliteStmt ins;
        if (prepareInternal(sys, "INSERT INTO ZDL_UNITS(OWNER, NAME, TYPE, STATUS, SOURCE) VALUES(?1, ?2, ?3, ?4, ?5)", ins,
                            d) != kOk)
            return kError;
        bindText(ins.get(), 1, owner);
        bindText(ins.get(), 2, name);
        bindText(ins.get(), 3, type);
        // A unit with errors is stored too, with its source, so that its text and errors can be
        // looked up.
        bindText(ins.get(), 4, ok ? "VALID" : "INVALID");
        bindText(ins.get(), 5, source);
        if (stepDone(sys, ins.get(), d) != kOk) return kError;
    }
    {
        SqliteStmt ins;
        if (prepareInternal(sys, "INSERT INTO ZDL_SOURCE(OWNER, NAME, TYPE, LINE, TEXT) VALUES(?1, ?2, ?3, ?4, ?5)", ins,
                            d) != kOk)
            return kError;
        size_t start = 0;
        int line = 0;
        // Each row keeps its newline: "A\nB" gives "A\n" and "B". The test is <= so that an empty
        // source still gives one empty row; "A\n" likewise gives a second, empty one.
        while (start <= source.size()) {
            size_t end = source.find('\n', start);
            std::string text = source.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
            sqlite3_reset(ins.get());
            bindText(ins.get(), 1, owner);
            bindText(ins.get(), 2, name);
            bindText(ins.get(), 3, type);
            sqlite3_bind_int(ins.get(), 4, ++line);
            bindText(ins.get(), 5, text);
            if (stepDone(sys, ins.get(), d) != kOk) return kError;
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    if (!ok) {
        SqliteStmt ins;
        if (prepareInternal(sys, "INSERT INTO ZDL_ERRORS(OWNER, NAME, TYPE, SEQUENCE, LINE, POSITION, TEXT) "
                                 "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                            ins, d) != kOk)
            return kError;
        // Errors are numbered from 1 in the order they were found. Their lines count from the
        // start of the kept source, as the LINE values above do.
        int seq = 0;
        for (const auto& e : errors) {
            sqlite3_reset(ins.get());
            bindText(ins.get(), 1, owner);
            bindText(ins.get(), 2, name);
            bindText(ins.get(), 3, type);
            sqlite3_bind_int(ins.get(), 4, ++seq);
            sqlite3_bind_int(ins.get(), 5, e.line);
            sqlite3_bind_int(ins.get(), 6, e.col);
            bindText(ins.get(), 7, e.text);
            if (stepDone(sys, ins.get(), d) != kOk) return kError;
        }
    }
    return kOk;
}

namespace {

// Stores a unit even when it does not compile: bad code ends in a warning, while kError is for a
// bad name, missing rights, a name in use or a failing catalogue.
int createUnit(Statement& st, Diag& d) {
    Session& s = *st.session;
    std::shared_ptr<Source> whole;
    if (makeSource(st.text, whole, d) != kOk) return kError;
    const Source& w = *whole;
    size_t k = 1;
    bool replace = false;
    if (w.word(1) == "OR" && w.word(2) == "REPLACE") { replace = true; k = 3; }
    while (w.word(k) == "EDITIONABLE" || w.word(k) == "NONEDITIONABLE") ++k;
    std::string kw = w.word(k);
    // Anything that is neither procedure nor function is taken for a package, because runStatement
    // sends just the three kinds here.
    UnitKind kind = kw == "PROCEDURE" ? UnitKind::procedure : kw == "FUNCTION" ? UnitKind::function : UnitKind::packageSpec;
    size_t nameAt = k + 1;
    if (kind == UnitKind::packageSpec && w.word(k + 1) == "BODY") {
        kind = UnitKind::packageBody;
        ++nameAt;
    }
    // The unit's name, and its owner when it is given.
    std::string owner = s.user(), name;
    auto nameOf = [&](size_t i) {
        // A quoted name loses its two quote characters and is otherwise kept as written.
        if (w.kind(i) == TokenKind::quoted) return w.raw(i).substr(1, w.raw(i).size() - 2);
        return w.word(i);
    };
    name = nameOf(nameAt);
    // With a dot, the first name read was the owner and the unit's own name follows it.
    if (w.isOp(nameAt + 1, ".")) {
        owner = name;
        name = nameOf(nameAt + 2);
    }
    if (name.empty()) {
        st.errorOffset = static_cast<uint16_t>(nameAt < w.toks.size() ? w.toks[nameAt].pos : st.text.size());
        d.errorOffset = st.errorOffset;
        return raise(d, code::kInvalidIdentifier, "unit name");
    }
    // The rights are tested first, so a user without them learns nothing beyond that. After both
    // lines the owner is the session's user.
    if (owner != s.user() && !s.manageUsers()) return raise(d, code::kInsufficientPrivileges);
    if (owner != s.user()) return raise(d, code::kUnimplemented, "stored units in another schema");
    // The source kept is the text from the unit's kind on.
    std::string source = st.text.substr(w.toks[k].pos);
    // Trailing blanks are cut before the text is split into lines; otherwise a final newline would
    // add an empty last row to ZDL_SOURCE.
    while (!source.empty() && (source.back() == ' ' || source.back() == '\n' || source.back() == '\r' || source.back() == '\t'))
        source.pop_back();
    // The trimmed text is read into tokens again, so error positions refer to the source that is
    // stored and not to the whole CREATE statement.
    std::shared_ptr<Source> src;
    if (makeSource(source, src, d) != kOk) return kError;
    Unit u;
    std::vector<CompileError> errors;
    // A failure here is no error of the statement. It makes the unit INVALID, and `errors` goes
    // into the catalogue with it. The check runs only on a unit that parsed.
    bool ok = parseStored(src, 0, kind, u, errors) == kOk;
    if (ok) {
        u.name = name;
        ok = checkUnit(s, u, errors) == kOk;
    }
    const char* type = typeText(kind);
    // A definition ends the transaction before it.
    if (commitTransaction(s, d) != kOk) return kError;
    // The session's own work is committed by now, so it stays even if the name turns out to be in
    // use. The refusals further up leave its transaction open.
    sqlite3* sys = s.db->sys.get();
    if (ensureCatalogue(sys, d) != kOk) return kError;
    // Every return from here to the commit undoes all the catalogue changes, so the old definition
    // survives a failed replacement.
    SysTransaction tx(sys);
    if (tx.begin(d) != kOk) return kError;
    bool exists = false;
    if (unitExists(sys, owner, name, type, exists, d) != kOk) return kError;
    if (exists && !replace) return raise(d, code::kNameInUse);
    if (storeUnitRows(sys, owner, name, type, ok, source, errors, d) != kOk) return kError;
    if (ok) {
        // One counter for the whole unit, so the sequence runs through all subprograms of a
        // package. A package body reaches neither branch and writes no arguments.
        int seq = 0;
        if (kind == UnitKind::procedure || kind == UnitKind::function) {
            u.sub.name = name;
            if (writeArguments(sys, owner, "", u.sub, seq, d) != kOk) return kError;
        } else if (kind == UnitKind::packageSpec) {
            for (const auto& sp : u.subs)
                if (writeArguments(sys, owner, name, sp, seq, d) != kOk) return kError;
        }
    }
    if (tx.commit(d) != kOk) return kError;
    // Registered only once the unit is committed, so SQL is never offered a function that was
    // rolled back. If this fails, the unit stays stored.
    if (ok && kind == UnitKind::function && registerOne(s, name, d) != kOk) return kError;
    if (!ok) return warn(d, kCompiledWithErrors);
    return kOk;
}

// The name must be the last token and the owner, when given, the session's user. Both are settled
// before the commit, so a malformed DROP leaves the session's transaction as it was.
int dropUnit(Statement& st, Diag& d) {
    Session& s = *st.session;
    std::shared_ptr<Source> whole;
    if (makeSource(st.text, whole, d) != kOk) return kError;
    const Source& w = *whole;
    std::string kw = w.word(1);
    size_t at = 2;
    bool body = false;
    if (kw == "PACKAGE" && w.word(2) == "BODY") { body = true; at = 3; }
    if (kw != "PROCEDURE" && kw != "FUNCTION" && kw != "PACKAGE")
        return raise(d, code::kUnimplemented, "DROP " + kw);
    std::string owner = s.user();
    std::string name = w.kind(at) == TokenKind::quoted ? w.raw(at).substr(1, w.raw(at).size() - 2) : w.word(at);
    if (w.isOp(at + 1, ".")) {
        owner = name;
        at += 2;
        name = w.kind(at) == TokenKind::quoted ? w.raw(at).substr(1, w.raw(at).size() - 2) : w.word(at);
        if (owner != s.user()) return raise(d, code::kInsufficientPrivileges);
    }
    if (name.empty() || at + 1 < w.toks.size()) {
        st.errorOffset = static_cast<uint16_t>(at < w.toks.size() ? w.toks[at].pos : st.text.size());
        d.errorOffset = st.errorOffset;
        return raise(d, name.empty() ? code::kInvalidIdentifier : code::kNotProperlyEnded, "unit name");
    }
    if (commitTransaction(s, d) != kOk) return kError;
    sqlite3* sys = s.db->sys.get();
    if (ensureCatalogue(sys, d) != kOk) return kError;
    SysTransaction tx(sys);
    if (tx.begin(d) != kOk) return kError;
    // When it is the keyword itself, `type` points into `kw`, which must stay unchanged for the
    // rest of the function.
    const char* type = body ? "PACKAGE BODY" : kw == "PACKAGE" ? "PACKAGE" : kw.c_str();
    bool exists = false;
    if (unitExists(sys, owner, name, type, exists, d) != kOk) return kError;
    if (!exists) return raise(d, code::kObjectNotFound, owner + "." + name);
    if (deleteRows(sys, owner, name, type, d) != kOk) return kError;
    // Dropping a spec takes the body with it. No check for a body is needed, since deleting no
    // rows succeeds; DROP PACKAGE BODY leaves the spec in place.
    if (kw == "PACKAGE" && !body && deleteRows(sys, owner, name, "PACKAGE BODY", d) != kOk) return kError;
    if (tx.commit(d) != kOk) return kError;
    State& ks = stateOf(s);
    // The session's state of the package goes only after the commit, so a failed drop keeps it.
    // Dropping just the body discards it as well.
    if (kw == "PACKAGE") ks.packages.erase(owner + "." + name);
    return kOk;
}

}  // namespace

// Sends definitions to the catalogue functions and runs the rest as an anonymous block, which is
// compiled for this run and not stored.
int runStatement(Statement& st, const BindSource& binds, Diag& d) {
    std::shared_ptr<Source> src;
    if (makeSource(st.text, src, d) != kOk) {
        // A negative offset means no position is known, and the unsigned field then gets 0.
        st.errorOffset = static_cast<uint16_t>(d.errorOffset < 0 ? 0 : d.errorOffset);
        return kError;
    }
    std::string verb = src->word(0);
    if (verb == "CREATE") {
        // The kind follows CREATE at token 1, or CREATE OR REPLACE at token 3, after any
        // editioning words.
        size_t k = src->word(1) == "OR" ? 3 : 1;
        while (src->word(k) == "EDITIONABLE" || src->word(k) == "NONEDITIONABLE") ++k;
        std::string kw = src->word(k);
        if (kw == "PROCEDURE" || kw == "FUNCTION" || kw == "PACKAGE") return createUnit(st, d);
        if (kw == "TYPE") return createType(st, d);
        return raise(d, code::kUnimplemented, "CREATE " + kw);
    }
    if (verb == "DROP") return src->word(1) == "TYPE" ? dropType(st, d) : dropUnit(st, d);
    if (verb == "ALTER") return raise(d, code::kUnimplemented, "ALTER " + src->word(1));
    Unit u;
    std::vector<CompileError> errors;
    if (verb == "CALL") {
        // CALL name(args): a block of one call.
        std::string text = "BEGIN " + st.text.substr(src->toks[1].pos);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == ';')) text.pop_back();
        text += "; END;";
        if (makeSource(text, src, d) != kOk) return kError;
    }
    // checkUnit runs only when parsing succeeded. Both report into the same list, and raiseCompile
    // turns its first entry into the statement's error.
    if (parseAnonymous(src, u, errors) != kOk || checkUnit(*st.session, u, errors) != kOk) return raiseCompile(d, errors);
    return runAnonymous(*st.session, u, binds, &st, d);
}

}  // namespace zeng::kavel
