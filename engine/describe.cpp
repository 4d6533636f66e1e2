// Describe of named objects; see describe.h.  The schema and object names
// are checked as identifiers and reach SQLite only as bound values (the
// schema also as a quoted identifier after that check).  An object is
// described to a session that holds some right on it, as the server
// describes one: any grant of another schema's object will do, and what a
// query could not name at all is not there.  Stored units of another
// schema are their owner's and an administrator's, as the dictionary shows
// them.
#include "engine/describe.h"

#include "engine/codes.h"
#include "engine/database.h"
#include "engine/ddlcons.h"
#include "engine/dictionary.h"
#include "engine/grants.h"
#include "engine/identifier.h"
#include "engine/session.h"
#include "engine/sqlite_util.h"

namespace zeng {
namespace {

void bindText(sqlite3_stmt* q, int i, const std::string& v) {
    sqlite3_bind_text(q, i, v.c_str(), -1, SQLITE_TRANSIENT);
}

// The database link of "name@link" (the '@' outside double quotes), or
// false when the name has none.
bool linkOf(std::string_view name, std::string& link) {
    bool quoted = false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '"') quoted = !quoted;
        else if (name[i] == '@' && !quoted) {
            link.assign(name.substr(i + 1));
            while (!link.empty() && (link.back() == ' ' || link.back() == '\t' || link.back() == '\0')) link.pop_back();
            return true;
        }
    }
    return false;
}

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

// Whether the session may see owner.object for `privilege`: some right on
// it is enough (a refusal for want of the one right still shows it).
bool visible(Session& s, const std::string& owner, const std::string& object, const char* privilege) {
    return objectAccess(s, owner, object, privilege) != code::kTableNotFound;
}

// A view's column that is a table's column as it stands is NOT NULL when
// that column is; the compiled view tells where each column comes from.
// A view that does not compile now keeps its columns nullable.
void viewNullability(Session& s, const std::string& dbName, const std::string& view, std::vector<ColumnInfo>& cols) {
    // Both names are checked identifiers (letters, digits, _ $ #).
    const std::string sql = "SELECT * FROM \"" + dbName + "\".\"" + view + "\"";
    SqliteStmt st;
    if (sqlite3_prepare_v2(s.conn.get(), sql.c_str(), -1, st.out(), nullptr) != SQLITE_OK) return;
    const int n = sqlite3_column_count(st.get());
    for (int i = 0; i < n && static_cast<size_t>(i) < cols.size(); ++i) {
        const char* db = sqlite3_column_database_name(st.get(), i);
        const char* table = sqlite3_column_table_name(st.get(), i);
        const char* origin = sqlite3_column_origin_name(st.get(), i);
        if (!db || !table || !origin) continue;
        int notNull = 0, primaryKey = 0;
        if (sqlite3_table_column_metadata(s.conn.get(), db, table, origin, nullptr, nullptr, &notNull, &primaryKey,
                                          nullptr) == SQLITE_OK)
            cols[static_cast<size_t>(i)].nullable = notNull == 0 && primaryKey == 0;
    }
}

// The columns of table or view `object` in the schema file `dbName`.
int readColumns(Session& s, const std::string& dbName, const std::string& owner, const std::string& object,
                bool view, std::vector<ColumnInfo>& out, Diag& d) {
    // A view's computed columns have no declared type in SQLite; CREATE
    // VIEW kept the types the resolver gave them.
    std::vector<std::pair<std::string, std::string>> kept;
    if (view) viewColumnsOf(s.db->sys.get(), owner, object, kept);
    SqliteStmt cols;
    if (prepareInternal(s.conn.get(),
                        "SELECT name, type, \"notnull\", pk FROM pragma_table_xinfo(?1, ?2) WHERE hidden = 0", cols,
                        d) != kOk)
        return kError;
    bindText(cols.get(), 1, object);
    bindText(cols.get(), 2, dbName);
    int rc;
    while ((rc = sqlite3_step(cols.get())) == SQLITE_ROW) {
        ColumnInfo c;
        c.name = columnText(cols.get(), 0);
        std::string decl = columnText(cols.get(), 1);
        if (decl.empty())
            for (const auto& [name, declaration] : kept)
                if (name == c.name) decl = declaration;
        if (!typeFromDeclaration(decl, c.type)) {
            c.type = ColumnType{};
            c.type.type = kTypeVarchar2;
        }
        if (!c.type.sizeKnown) {
            c.type.size = kDefaultTextSize;
            c.type.sizeKnown = true;
        }
        c.nullable = sqlite3_column_int(cols.get(), 2) == 0 && sqlite3_column_int(cols.get(), 3) == 0;
        out.push_back(std::move(c));
    }
    if (rc != SQLITE_DONE) return raiseSqlite(d, s.conn.get(), rc);
    if (view) viewNullability(s, dbName, object, out);
    return kOk;
}

// A table or view `object` of schema `sc` that the session may see.
int findRelation(Session& s, const std::string& sc, const std::string& object, DescribedObject& out, bool& found,
                 Diag& d) {
    found = false;
    std::string dbName;
    if (sc == s.user()) {
        dbName = "main";
    } else if (sc == kSysSchema) {
        dbName = kSysSchema;
    } else {
        if (attachSchemas(s, {sc}, d) != kOk) return kError;
        bool attached = false;
        for (const auto& a : s.attachedSchemas) attached = attached || a == sc;
        if (!attached) return kOk;
        dbName = sc;
    }
    // A dictionary view is read from the connection's temporary schema.
    dbName = dictionarySchemaOf(s, dbName, object);
    // The schema name is a checked identifier (letters, digits, _ $ #).
    std::string sql = "SELECT type FROM \"" + dbName + "\".sqlite_schema WHERE name = ?1 AND type IN ('table','view')";
    SqliteStmt st;
    if (prepareInternal(s.conn.get(), sql.c_str(), st, d) != kOk) return kError;
    bindText(st.get(), 1, object);
    if (sqlite3_step(st.get()) != SQLITE_ROW) return kOk;
    if (sc != s.user() && !visible(s, sc, object, "SELECT")) return kOk;
    bool view = columnText(st.get(), 0) == "view";
    out.kind = view ? DescribedKind::view : DescribedKind::table;
    out.schema = sc;
    out.name = object;
    found = true;
    return readColumns(s, dbName, sc, object, view, out.columns, d);
}

// A sequence, synonym or stored unit `object` of `owner` in the SYS
// catalogue that the session may see.
int findInCatalogue(Session& s, const std::string& owner, const std::string& object, DescribedObject& out,
                    bool& found, Diag& d) {
    found = false;
    sqlite3* sys = s.db->sys.get();
    const bool own = owner == s.user();
    SqliteStmt q;
    if (prepareInternal(sys, "SELECT 1 FROM ZDL_SEQUENCES WHERE OWNER = ?1 AND SEQUENCE_NAME = ?2", q, d) != kOk)
        return kError;
    bindText(q.get(), 1, owner);
    bindText(q.get(), 2, object);
    if (sqlite3_step(q.get()) == SQLITE_ROW && (own || visible(s, owner, object, "SELECT"))) {
        out.kind = DescribedKind::sequence;
        out.schema = owner;
        out.name = object;
        found = true;
        return kOk;
    }
    q.reset();
    if (prepareInternal(sys, "SELECT TABLE_OWNER, TABLE_NAME FROM ZDL_SYNONYMS WHERE OWNER = ?1 AND SYNONYM_NAME = ?2",
                        q, d) != kOk)
        return kError;
    bindText(q.get(), 1, owner);
    bindText(q.get(), 2, object);
    if (sqlite3_step(q.get()) == SQLITE_ROW && (own || owner == kPublic || visible(s, owner, object, "SELECT"))) {
        out.kind = DescribedKind::synonym;
        out.schema = owner;
        out.name = object;
        out.targetSchema = columnText(q.get(), 0);
        out.targetName = columnText(q.get(), 1);
        found = true;
        return kOk;
    }
    q.reset();
    if (prepareInternal(sys, "SELECT TYPE FROM ZDL_UNITS WHERE OWNER = ?1 AND NAME = ?2 "
                             "AND TYPE IN ('PROCEDURE', 'FUNCTION', 'PACKAGE')",
                        q, d) != kOk)
        return kError;
    bindText(q.get(), 1, owner);
    bindText(q.get(), 2, object);
    if (sqlite3_step(q.get()) == SQLITE_ROW && (own || visible(s, owner, object, "EXECUTE"))) {
        std::string type = columnText(q.get(), 0);
        found = true;
        return describeUnit(s, owner, object, type, out, d);
    }
    return kOk;
}

// Everything of schema `sc` that can bear the name.
int findInSchema(Session& s, const std::string& sc, const std::string& object, DescribedObject& out, bool& found,
                 Diag& d) {
    if (sc != kPublic && findRelation(s, sc, object, out, found, d) != kOk) return kError;
    if (found) return kOk;
    return findInCatalogue(s, sc, object, out, found, d);
}

}  // namespace

int describeObject(Session& s, std::string_view name, DescribedObject& out, Diag& d) {
    // The engine's own reads of the schema, with names checked above them.
    SqlRulesScope engine(s, SqlRules::engine);
    out = DescribedObject{};
    std::string link;
    if (linkOf(name, link)) return raise(d, code::kDatabaseLinkNotFound, link);
    std::string schema, object;
    if (!splitName(name, schema, object)) return raise(d, code::kObjectNotFound, std::string(name));
    bool found = false;
    if (!schema.empty()) {
        if (findInSchema(s, schema, object, out, found, d) != kOk) return kError;
    } else {
        // The user's own, a public synonym, then SYS's (DUAL, the dictionary).
        for (const std::string& sc : {s.user(), std::string(kPublic), std::string(kSysSchema)}) {
            if (findInSchema(s, sc, object, out, found, d) != kOk) return kError;
            if (found) break;
        }
    }
    if (found) return kOk;
    out = DescribedObject{};
    return raise(d, code::kObjectNotFound, schema.empty() ? object : schema + "." + object);
}

}  // namespace zeng
