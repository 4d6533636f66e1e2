// The authorizer of session connections; see rules.h.
//
// It is an allowlist: an action, table or function it does not know is
// refused.  The session's SqlRules say whose SQL is being compiled.  A
// user's definition also lets through what SQLite's own DDL compiles on its
// behalf (reads and writes of the storage's schema tables, the helper
// functions of ALTER TABLE); the engine's own statements pass unchecked.
#include "engine/rules.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codes.h"
#include "engine/ddlcons.h"
#include "engine/dictionary.h"
#include "engine/functions.h"
#include "engine/grants.h"
#include "engine/identifier.h"
#include "engine/kavel/kavel.h"
#include "engine/objfn.h"
#include "engine/privileges.h"
#include "engine/sequences.h"
#include "engine/sqlgen.h"
#include "engine/session.h"
#include "engine/sqlite_util.h"
#include "engine/xmltable.h"
#include "engine/hierarchy.h"

namespace zeng {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool iequals(const char* a, std::string_view b) {
    if (!a) return false;
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return a[i] == '\0' && i == b.size();
}

bool hasPrefix(const char* a, std::string_view p) {
    if (!a) return false;
    for (size_t i = 0; i < p.size(); ++i)
        if (a[i] == '\0' || upper(a[i]) != upper(p[i])) return false;
    return true;
}

// The SQLite built-in functions that are functions of the dialect too:
// scalar, aggregate and window functions, and LIKE (an operator that
// SQLite compiles as a call).  The engine's own are in functions.cpp.
constexpr std::string_view kCoreFunctions[] = {
    "abs", "acos", "asin", "atan", "atan2", "avg", "ceil", "coalesce", "cos", "cosh", "count", "cume_dist",
    "dense_rank", "exp", "first_value", "floor", "instr", "lag", "last_value", "lead", "length", "like", "ln",
    "log", "lower", "ltrim", "max", "min", "mod", "nth_value", "ntile", "nullif", "percent_rank", "power", "rank",
    "replace", "round", "row_number", "rtrim", "sign", "sin", "sinh", "soundex", "sqrt", "substr", "sum", "tan",
    "tanh", "trim", "trunc", "upper",
};

// What SQLite's ALTER TABLE compiles for itself.  The sqlite_ helpers are
// internal: no statement can call them directly.
constexpr std::string_view kDefinitionFunctions[] = {
    "printf", "sqlite_drop_column", "sqlite_rename_column", "sqlite_rename_quotefix", "sqlite_rename_table",
    "sqlite_rename_test",
};

template <size_t N>
bool listed(const std::string_view (&list)[N], const char* name) {
    for (auto n : list)
        if (iequals(name, n)) return true;
    return false;
}

int refuse(Session& s, int32_t code, const char* name = nullptr) {
    s.refusedCode = code;
    s.refusedName.clear();
    for (const char* p = name; p && *p; ++p) s.refusedName.push_back(upper(*p));
    return SQLITE_DENY;
}

// The SYS schema's file: attached as SYS, or the main file of SYS itself.
bool isSysFile(const Session& s, const char* dbName) {
    return iequals(dbName, kSysSchema) || (iequals(dbName, "main") && s.user() == kSysSchema);
}

// Tables whose shape and rows belong to the engine: the catalogue's, and
// DUAL in every schema.
bool isProtected(const Session& s, const char* table, const char* dbName) {
    return (isSysFile(s, dbName) && hasPrefix(table, "ZDL_")) || iequals(table, "DUAL");
}

// The storage's own tables (sqlite_schema and its kin): no user table can
// have such a name.
bool isStorageTable(const char* table) { return hasPrefix(table, "sqlite_"); }

// The connection's temporary schema: the dialect has none, so nothing may
// be made in it to stand in for a table of the same name.
bool isTempSchema(const char* dbName) { return iequals(dbName, "temp"); }

// Another user's schema (attached for a grant): each table is reached
// only with the privilege for what is done, a read through a view also
// with SELECT on the view.  Without any grant the table is not there.
int reachOther(Session& s, int action, const char* table, const char* dbName, const char* inner) {
    if (s.manageUsers() || !dbName || iequals(dbName, "main") || isSysFile(s, dbName)) return SQLITE_OK;
    const char* p = action == SQLITE_READ ? "SELECT" : action == SQLITE_INSERT ? "INSERT"
                    : action == SQLITE_UPDATE ? "UPDATE" : "DELETE";
    std::string_view owner(dbName), object(table ? table : "");
    if (action == SQLITE_READ && (s.systemPrivileges & priv::kSelectAnyTable) != 0) return SQLITE_OK;
    if (granted(s, owner, object, p)) return SQLITE_OK;
    // A constraint's trigger (engine/ddlcons.h) checks and cascades within
    // its owner's schema on the owner's behalf, as the server's do.  Only
    // the engine makes ZDL$ objects, and SQLite keeps a trigger to the
    // tables of its own schema.
    if (inner && isConstraintTriggerName(inner)) return SQLITE_OK;
    if (action == SQLITE_READ && inner && granted(s, owner, inner, "SELECT")) return SQLITE_OK;
    if (grantedAny(s, owner, object) || (inner && grantedAny(s, owner, inner)))
        return refuse(s, code::kInsufficientPrivileges);
    return refuse(s, code::kTableNotFound, table);
}

int authorizeUser(Session& s, int action, const char* a, const char* b, const char* dbName, const char* inner) {
    bool definition = s.rules == SqlRules::definition;
    // SQLite names the innermost view, trigger or WITH query a read stands
    // in; a WITH query's reads are the statement's own (sqlgen.h).
    if (inner && isWithQueryName(inner)) inner = nullptr;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ:
        if (isStorageTable(a)) return definition ? SQLITE_OK : refuse(s, code::kTableNotFound, a);
        // The dictionary views are the engine's only objects there
        // (dictionary.h).
        if (isTempSchema(dbName)) return isDictionaryView(a) ? SQLITE_OK : refuse(s, code::kTableNotFound, a);
        // The catalogue is read through the dictionary views only.  A read
        // of no column (COUNT(*)) comes without the view it stands in: the
        // name resolution of the statement (catalogAccess in statement.cpp)
        // has refused each table the user may not read before SQLite saw it.
        if (hasPrefix(a, "ZDL_") && isSysFile(s, dbName) && !(b && !*b && !inner)) {
            // The DBA_ views are for administrators.
            bool dbaOnly = false;
            if (!isDictionaryView(inner, &dbaOnly)) return refuse(s, code::kTableNotFound, a);
            if (dbaOnly && !s.manageUsers()) return refuse(s, code::kTableNotFound, inner);
        }
        if (isSysFile(s, dbName) && iequals(a, "ZDL_USERS") && iequals(b, "PASSWORD_HASH")) return SQLITE_IGNORE;
        return reachOther(s, action, a, dbName, inner);
    case SQLITE_FUNCTION:
        if (isEngineFunction(b) || isSequenceFunction(b) || listed(kCoreFunctions, b)) return SQLITE_OK;
        if (isDictionaryFunction(b) || isObjectFunction(b) || isXmlFunction(b) || isHierarchyFunction(b))
            return SQLITE_OK;
        if (kavel::isSessionFunction(s, b)) return SQLITE_OK;   // stored functions, block helpers
        if (definition && listed(kDefinitionFunctions, b)) return SQLITE_OK;
        return refuse(s, code::kInvalidIdentifier, b);
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (isStorageTable(a)) return definition ? SQLITE_OK : refuse(s, code::kTableNotFound, a);
        // A dictionary view is SQLite's to refuse, as a view.
        if (isTempSchema(dbName)) return isDictionaryView(a) ? SQLITE_OK : refuse(s, code::kTableNotFound, a);
        if (isProtected(s, a, dbName)) return refuse(s, code::kInsufficientPrivileges);
        return reachOther(s, action, a, dbName, inner);
    default:
        break;
    }
    if (!definition) return refuse(s, code::kInsufficientPrivileges);
    if (isTempSchema(action == SQLITE_ALTER_TABLE ? a : dbName)) return refuse(s, code::kInsufficientPrivileges);
    // A grant in another schema lets a user use objects there, never define them.
    const char* defined = action == SQLITE_ALTER_TABLE ? a : dbName;
    if (!s.manageUsers() && defined && !iequals(defined, "main") && action != SQLITE_REINDEX)
        return refuse(s, code::kInsufficientPrivileges);
    switch (action) {
    case SQLITE_CREATE_TABLE:
        if (isSysFile(s, dbName) && hasPrefix(a, "ZDL_")) return refuse(s, code::kInsufficientPrivileges);
        return SQLITE_OK;
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_VIEW:
        // The ZDL_ names of SYS are the catalogue's, and its dictionary
        // views are the engine's.
        return isSysFile(s, dbName) && (hasPrefix(a, "ZDL_") || isDictionaryView(a))
                   ? refuse(s, code::kInsufficientPrivileges)
                   : SQLITE_OK;
    case SQLITE_DROP_TABLE:
        return isProtected(s, a, dbName) ? refuse(s, code::kInsufficientPrivileges) : SQLITE_OK;
    case SQLITE_ALTER_TABLE:
        // The database comes first here, then the table.
        if (isProtected(s, b, a)) return refuse(s, code::kInsufficientPrivileges);
        return SQLITE_OK;
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_DROP_TRIGGER:
        // The index or trigger comes first, then the table it is on.
        return isProtected(s, b, dbName) ? refuse(s, code::kInsufficientPrivileges) : SQLITE_OK;
    case SQLITE_REINDEX:
        return SQLITE_OK;   // CREATE INDEX fills the new index
    default:
        // Temporary objects, virtual tables, pragmas, attaching, transaction
        // control (the engine's own) and whatever else SQLite may ask about.
        return refuse(s, code::kInsufficientPrivileges);
    }
}

}  // namespace

int authorizeSql(void* session, int action, const char* a, const char* b, const char* dbName, const char* inner) {
    auto* s = static_cast<Session*>(session);
    if (s->rules == SqlRules::engine) return SQLITE_OK;
    return authorizeUser(*s, action, a, b, dbName, inner);
}

bool wasRefused(Session& s, int rc) {
    // A refusal fails the compile with SQLITE_AUTH, or (a function) with
    // SQLite's own "not authorized" text.
    if (s.refusedCode == 0) return false;
    return (rc & 0xff) == SQLITE_AUTH || std::strncmp(sqlite3_errmsg(s.conn.get()), "not authorized", 14) == 0;
}

namespace {

// SQLite checks every view of a schema when one of its tables or columns
// is renamed, and stops at one that no longer compiles (a FORCE view over
// something gone): "error in view V: ...".  The server's word for it names
// the view with its owner; false when the failure is another.
bool failedView(Session& s, std::string& named) {
    std::string_view msg = sqlite3_errmsg(s.conn.get());
    constexpr std::string_view lead = "error in view ";
    if (msg.substr(0, lead.size()) != lead) return false;
    std::string view(msg.substr(lead.size(), msg.find_first_of(" :", lead.size()) - lead.size()));
    SqlRulesScope engine(s, SqlRules::engine);
    SqliteStmt q;
    if (sqlite3_prepare_v2(s.conn.get(),
                           "SELECT schema FROM pragma_table_list WHERE name = ?1 AND type = 'view' "
                           "ORDER BY schema <> 'main'",
                           -1, q.out(), nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(q.get(), 1, view.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(q.get()) != SQLITE_ROW) return false;
    std::string schema = columnText(q.get(), 0);
    named = "\"" + (schema == "main" ? s.user() : schema) + "." + view + "\"";
    return true;
}

}  // namespace

int raiseStatementSqlite(Session& s, Diag& d, int rc, std::string* refusedName) {
    if (raiseStop(s, d, rc)) return kError;
    if ((rc & 0xff) == SQLITE_CONSTRAINT && raiseUniqueViolation(s, d)) return kError;
    if (!wasRefused(s, rc)) {
        std::string view;
        if (failedView(s, view)) return raise(d, code::kViewHasErrors, view);
        return raiseSqlite(d, s.conn.get(), rc);
    }
    int32_t c = s.refusedCode;
    std::string name = std::move(s.refusedName);
    s.refusedCode = 0;
    s.refusedName.clear();
    if (refusedName) *refusedName = name;
    if (c == code::kInvalidIdentifier) return raise(d, c, "\"" + name + "\"");
    return raise(d, c);
}

}  // namespace zeng
