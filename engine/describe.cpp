// Describe of tables and views; see describe.h.  The schema and object
// names are checked as identifiers and reach SQLite only as bound values
// (the schema also as a quoted identifier after that check).  An object is
// described to a session that holds some right on it, as the server
// describes one: any grant of another schema's object will do, and what a
// query could not name at all is not there.
#include "engine/describe.h"

#include "engine/codes.h"
#include "engine/grants.h"
#include "engine/identifier.h"

namespace zeng {
namespace {

// Splits "a.b" at a dot outside double quotes; each part normalised.
bool splitName(std::string_view name, std::string& schema, std::string& object) {
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\0')) name.remove_suffix(1);
    size_t dot = std::string_view::npos;
    bool quoted = false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '"') quoted = !quoted;
        else if (name[i] == '.' && !quoted) { dot = i; break; }
    }
    schema.clear();
    if (dot != std::string_view::npos) {
        if (!normaliseUserName(name.substr(0, dot), schema)) return false;
        name.remove_prefix(dot + 1);
    }
    return normaliseUserName(name, object);
}

}  // namespace

int describeObject(Session& s, std::string_view name, DescribedObject& out, Diag& d) {
    // The engine's own reads of the schema, with names checked above them.
    SqlRulesScope engine(s, SqlRules::engine);
    out = DescribedObject{};
    std::string schema, object;
    if (!splitName(name, schema, object)) return raise(d, code::kObjectNotFound, std::string(name));
    std::vector<std::string> candidates;
    if (!schema.empty()) {
        candidates.push_back(schema);
    } else {
        candidates.push_back(s.user());
        candidates.push_back(kSysSchema);   // public objects such as DUAL
    }
    for (const auto& sc : candidates) {
        std::string dbName;
        if (sc == s.user()) {
            dbName = "main";
        } else if (sc == kSysSchema) {
            dbName = kSysSchema;
        } else {
            if (attachSchemas(s, {sc}, d) != kOk) return kError;
            bool attached = false;
            for (const auto& a : s.attachedSchemas) attached = attached || a == sc;
            if (!attached) continue;
            dbName = sc;
        }
        // The schema name is a checked identifier (letters, digits, _ $ #).
        std::string sql = "SELECT type FROM \"" + dbName + "\".sqlite_schema WHERE name = ?1 AND type IN ('table','view')";
        SqliteStmt st;
        if (prepareInternal(s.conn.get(), sql.c_str(), st, d) != kOk) return kError;
        sqlite3_bind_text(st.get(), 1, object.c_str(), -1, SQLITE_TRANSIENT);
        int rc = sqlite3_step(st.get());
        if (rc != SQLITE_ROW) continue;
        if (sc != s.user() && objectAccess(s, sc, object, "SELECT") == code::kTableNotFound) continue;
        out.view = columnText(st.get(), 0) == "view";
        out.schema = sc;
        out.name = object;
        SqliteStmt cols;
        if (prepareInternal(s.conn.get(), "SELECT name, type, \"notnull\", pk FROM pragma_table_xinfo(?1, ?2) WHERE hidden = 0",
                            cols, d) != kOk)
            return kError;
        sqlite3_bind_text(cols.get(), 1, object.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(cols.get(), 2, dbName.c_str(), -1, SQLITE_TRANSIENT);
        while ((rc = sqlite3_step(cols.get())) == SQLITE_ROW) {
            ColumnInfo c;
            c.name = columnText(cols.get(), 0);
            std::string decl = columnText(cols.get(), 1);
            if (!typeFromDeclaration(decl, c.type)) {
                c.type = ColumnType{};
                c.type.type = kTypeVarchar2;
            }
            if (!c.type.sizeKnown) {
                c.type.size = kDefaultTextSize;
                c.type.sizeKnown = true;
            }
            c.nullable = sqlite3_column_int(cols.get(), 2) == 0 && sqlite3_column_int(cols.get(), 3) == 0;
            out.columns.push_back(std::move(c));
        }
        if (rc != SQLITE_DONE) return raiseSqlite(d, s.conn.get(), rc);
        return kOk;
    }
    return raise(d, code::kObjectNotFound, schema.empty() ? object : schema + "." + object);
}

}  // namespace zeng
