// Named constraints: catalogue rows, enforcement and the errors that name
// them; see ddlcons.h.
#include "engine/ddlcons.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/codes.h"
#include "engine/database.h"
#include "engine/kavel/kavel.h"
#include "engine/numeric.h"
#include "engine/rules.h"
#include "engine/session.h"
#include "engine/sqlgen.h"
#include "engine/sqlite_util.h"
#include "engine/statement.h"

namespace zeng {
namespace {

// The catalogue is written through the database's catalogue connection
// (the sessions see SYS read-only), inside the transaction that
// runDefinition holds on it; these names are its tables.
std::string sysAlias(const Session&) { return "main"; }

// Runs catalogue SQL with text binds; rows go to `rows` when given.
int runSql(Session& s, const std::string& sql, std::initializer_list<std::string> binds, Diag& d,
           std::vector<std::vector<std::string>>* rows = nullptr) {
    // Catalogue SQL runs on the shared SYS connection, not on the session's own, so its errors are
    // also read from that connection below.
    sqlite3* sys = s.db->sys.get();
    SqliteStmt q;
    if (prepareInternal(sys, sql.c_str(), q, d) != kOk) return kError;
    // SQLite numbers parameters from 1, so the first string of the list becomes ?1, the second ?2,
    // and so on; the SQL has to number its parameters in the order of the list.
    int i = 1;
    for (const std::string& b : binds) sqlite3_bind_text(q.get(), i++, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    int rc;
    // Stepping goes on to the end even when no rows are wanted, because a write counts as finished
    // once SQLite answers SQLITE_DONE.
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
        if (!rows) continue;
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(q.get()); ++c) row.push_back(columnText(q.get(), c));
        rows->push_back(std::move(row));
    }
    // The loop leaves on any code other than SQLITE_ROW; all but SQLITE_DONE are failures.
    if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
    return kOk;
}

// Engine SQL without binds that a constraint makes; a constraint failure
// stays SQLite's for the caller to read.
int execRaw(Session& s, const std::string& sql, int& rc) {
    // The engine rules hold while this scope object lives, which here is the one sqlite3_exec
    // call.
    SqlRulesScope engine(s, SqlRules::engine);
    // The plain SQLite code goes back through rc and no diagnostic is raised, so that
    // buildEnforcement can tell duplicate keys from other failures.
    rc = sqlite3_exec(s.conn.get(), sql.c_str(), nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? kOk : kError;
}

// For definitions where no SQLite failure needs its own treatment: whatever goes wrong becomes a
// diagnostic in d.
int execEngine(Session& s, const std::string& sql, Diag& d) {
    int rc = SQLITE_OK;
    if (execRaw(s, sql, rc) == kOk) return kOk;
    return raiseSqlite(d, s.conn.get(), rc);
}

// OWNER.NAME without quotes, for message texts; SQL takes its names through quoteName and
// schemaAlias instead.
std::string qualified(const Constraint& c) { return c.owner + "." + c.name; }

// The record text as a RAISE message: "ZDL-02290: check constraint (...) violated".
std::string raiseMessage(int32_t code, const std::string& detail) {
    // The error is raised into a local record just to get its formatted text. The text is then
    // written into a trigger body, so it is fixed when the trigger is made and names the
    // constraint as it was called then.
    Diag d;
    raise(d, code, detail);
    return formatRecord(d.records.front());
}

// The roles of a constraint's triggers: a check's on insert and update, a
// foreign key's on the child's insert and update and the parent's delete
// and update.
constexpr const char* kTriggerRoles[] = {"KI", "KU", "CI", "CU", "PD", "PU"};

// Constraint C1 of the session's own user with role KI gives main."ZDL$C1$KI". removeEnforcement
// rebuilds the same name to drop the trigger and isConstraintTriggerName recognises its shape, so
// the three have to change together.
std::string triggerName(const Session& s, const Constraint& c, const char* role) {
    return schemaAlias(s, c.owner) + "." + quoteName("ZDL$" + c.name + "$" + role);
}

// Tells whether the column's type is one whose values are stored as number keys. A column that is
// not in the list, or whose declaration gave no known type, counts as not keyed.
bool columnKeyed(const std::vector<CatalogColumn>& cols, const std::string& name) {
    for (const auto& c : cols)
        if (c.name == name) return c.typed && keepsNumberKeys(c.type);
    return false;
}

// a = b between a parent key column and a child column: the stored forms
// compare as they are when both columns keep the same form.
std::string keyEquals(const std::string& a, bool aKeyed, const std::string& b, bool bKeyed) {
    // With equal forms the bare columns are compared, which lets SQLite use an index on them. With
    // different forms both sides go through ZDL_KEY, so that a keyed and an unkeyed column meet in
    // one form.
    if (aKeyed == bKeyed) return a + " = " + b;
    return "ZDL_KEY(" + a + ") = ZDL_KEY(" + b + ")";
}

// The columns of both tables of a foreign key, read once by keyColumns; parentMatch and childMatch
// look up in them how each key column is stored.
struct KeyPair {
    std::vector<CatalogColumn> child, parent;
};

int keyColumns(Session& s, const Constraint& c, KeyPair& k, Diag& d) {
    // Parent and child are both looked up in the schema of the constraint's owner. The triggers
    // are made there too, and a SQLite trigger outside temp can reach tables of its own database
    // only.
    std::string alias = schemaAlias(s, c.owner);
    // tableColumnsOf answers false for a table without columns, which is also what a missing table
    // looks like.
    if (!tableColumnsOf(s, alias, c.table, k.child) || !tableColumnsOf(s, alias, c.refTable, k.parent))
        return raise(d, code::kTableNotFound);
    return kOk;
}

// ... WHERE P.k1 = <row>.c1 AND ...: the parent's rows for a child row.
std::string parentMatch(const Constraint& c, const KeyPair& k, const std::string& row) {
    std::string w;
    // Key columns pair up by position, so refColumns needs an entry for each entry of columns. For
    // columns (A, B), refColumns (X, Y), parent P and row NEW the result is "P"."X" = NEW."A" AND
    // "P"."Y" = NEW."B", when the stored forms agree.
    for (size_t i = 0; i < c.columns.size(); ++i) {
        if (i) w += " AND ";
        w += keyEquals(quoteName(c.refTable) + "." + quoteName(c.refColumns[i]), columnKeyed(k.parent, c.refColumns[i]),
                       row + "." + quoteName(c.columns[i]), columnKeyed(k.child, c.columns[i]));
    }
    return w;
}

// ... WHERE C.c1 = <row>.k1 AND ...: the child rows of a parent row.
std::string childMatch(const Constraint& c, const KeyPair& k, const std::string& row) {
    std::string w;
    // The mirror of parentMatch. The child table is named without schema or alias, so the text
    // fits a DELETE, UPDATE or SELECT that names the table plainly, as the parent's triggers do.
    for (size_t i = 0; i < c.columns.size(); ++i) {
        if (i) w += " AND ";
        w += keyEquals(quoteName(c.table) + "." + quoteName(c.columns[i]), columnKeyed(k.child, c.columns[i]),
                       row + "." + quoteName(c.refColumns[i]), columnKeyed(k.parent, c.refColumns[i]));
    }
    return w;
}

std::string columnList(const std::vector<std::string>& cols, const std::string& prefix = {}) {
    std::string out;
    for (size_t i = 0; i < cols.size(); ++i) {
        if (i) out += ", ";
        out += prefix + quoteName(cols[i]);
    }
    return out;
}

// A check holds for a row whenever it is read, on the owner's behalf and
// without the engine's help: it calls no stored function (nor anything
// named with a qualifier, which only stored code is), as the server
// refuses.  Read from the condition as written, so that a check kept from
// before this rule is refused too.
int refuseStoredCalls(Session& s, const Constraint& c, Diag& d) {
    // Foreign keys, unique keys and NOT NULL constraints carry no condition that could call
    // anything.
    if (c.type != 'C' || c.notNull) return kOk;
    Tree t;
    // The parser takes whole statements, so the bare condition is put behind a query to get a tree
    // for it.
    std::string text = "SELECT 1 FROM DUAL WHERE " + c.condition;
    t.text = text;
    Diag ignored;
    if (parseStatement(t, ignored) != kOk) return kOk;   // the condition's own compile tells
    for (const Node& n : t.nodes) {
        if (n.kind != NodeKind::call || n.parts.empty()) continue;
        // A name of one part passes unless the session has a stored function of that name; a name
        // with a qualifier is refused without a look-up. So F(A) depends on whether F is stored
        // code, while PKG.F(A) is refused in any case.
        if (n.parts.size() == 1 && !kavel::isSessionFunction(s, n.parts[0].c_str())) continue;
        std::string name;
        // The message shows the call with each part quoted, as in "PKG"."F".
        for (size_t i = 0; i < n.parts.size(); ++i) name += (i ? "." : "") + quoteName(n.parts[i]);
        return raise(d, code::kInvalidIdentifier, name);
    }
    return kOk;
}

// Rows of the table that the constraint would refuse; true when there is one.
int violated(Session& s, const Constraint& c, bool& found, Diag& d) {
    // Builds a query that returns a row as soon as one offending row exists, which is why LIMIT 1
    // is enough.
    std::string alias = schemaAlias(s, c.owner);
    std::string sql;
    if (c.type == 'C') {
        // NOT of an unknown condition is itself unknown and selects nothing, so a row passes
        // unless the condition is false. With CHECK (A > 0), a row with A = -1 is found and a row
        // with A NULL is not.
        sql = "SELECT 1 FROM " + alias + "." + quoteName(c.table) + " WHERE NOT (" + c.conditionSql + ") LIMIT 1";
    } else if (c.type == 'R') {
        KeyPair k;
        if (keyColumns(s, c, k, d) != kOk) return kError;
        // The child gets an alias because a table may refer to itself: parentMatch uses the plain
        // table name for the parent, and without the alias both sides would mean the same row
        // source.
        std::string row = quoteName("ZDL$ROW");
        sql = "SELECT 1 FROM " + alias + "." + quoteName(c.table) + " AS " + row + " WHERE ";
        // A child row with a NULL in any key column refers to nothing and is exempt; the child's
        // triggers apply the same exemption through their WHEN clause.
        for (const auto& col : c.columns) sql += row + "." + quoteName(col) + " IS NOT NULL AND ";
        sql += "NOT EXISTS (SELECT 1 FROM " + alias + "." + quoteName(c.refTable) + " WHERE " + parentMatch(c, k, row) +
               ") LIMIT 1";
    } else {
        // Primary and unique keys are not searched here, since creating their unique index in
        // buildEnforcement finds the duplicates.
        found = false;
        return kOk;
    }
    // Asked before the query runs, so that no stored function is called on the way to finding out;
    // setConstraintEnabled comes here without having asked first.
    if (refuseStoredCalls(s, c, d) != kOk) return kError;
    // The user's query over the user's rows, under the user's rules: what
    // the condition reaches is checked as the user's own SQL would be.
    SqlRulesScope user(s, SqlRules::user);
    SqliteStmt q;
    int rc = sqlite3_prepare_v3(s.conn.get(), sql.c_str(), -1, kUserPrepareFlags, q.out(), nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(q.get());
    // SQLITE_ROW means an offending row and SQLITE_DONE means none. Anything else is a failure of
    // the query, including a condition that fails while it is evaluated on some row.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return raiseStatementSqlite(s, d, rc);
    found = rc == SQLITE_ROW;
    return kOk;
}

int insertCatalogue(Session& s, const Constraint& c, Diag& d) {
    // Empty strings are stored as NULL through NULLIF, and readConstraints turns them back with
    // COALESCE. A new column has to be added in both places, with its bind at the matching place
    // in the list.
    std::string sys = sysAlias(s);
    if (runSql(s,
               "INSERT INTO " + sys +
                   ".ZDL_CONSTRAINTS(OWNER, CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME, SEARCH_CONDITION, "
                   "CONDITION_SQL, R_OWNER, R_CONSTRAINT_NAME, DELETE_RULE, STATUS, GENERATED, NOT_NULL) "
                   "VALUES(?1, ?2, ?3, ?4, NULLIF(?5, ''), NULLIF(?6, ''), NULLIF(?7, ''), NULLIF(?8, ''), "
                   "NULLIF(?9, ''), ?10, ?11, ?12)",
               {c.owner, c.name, std::string(1, c.type), c.table, c.condition, c.conditionSql, c.refOwner, c.refName,
                c.deleteRule, c.enabled ? "ENABLED" : "DISABLED", c.generatedName ? "GENERATED NAME" : "USER NAME",
                c.notNull ? "1" : "0"},
               d) != kOk)
        return kError;
    // Positions count from 1 in key order. readConstraints sorts by them, and that keeps the
    // pairing of child and parent key columns intact.
    for (size_t i = 0; i < c.columns.size(); ++i)
        if (runSql(s,
                   "INSERT INTO " + sys +
                       ".ZDL_CONS_COLUMNS(OWNER, CONSTRAINT_NAME, TABLE_NAME, COLUMN_NAME, POSITION) "
                       "VALUES(?1, ?2, ?3, ?4, ?5)",
                   {c.owner, c.name, c.table, c.columns[i], std::to_string(i + 1)}, d) != kOk)
            return kError;
    return kOk;
}

int readConstraints(Session& s, const std::string& where, std::initializer_list<std::string> binds,
                    std::vector<Constraint>& out, Diag& d) {
    // The where text is pasted into the SQL, so it must be the engine's own; names that come from
    // users belong in binds. Results are appended to out, which is not cleared.
    std::string sys = sysAlias(s);
    std::vector<std::vector<std::string>> rows;
    if (runSql(s,
               "SELECT OWNER, CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME, COALESCE(SEARCH_CONDITION, ''), "
               "COALESCE(CONDITION_SQL, ''), COALESCE(R_OWNER, ''), COALESCE(R_CONSTRAINT_NAME, ''), "
               "COALESCE(DELETE_RULE, ''), STATUS, GENERATED, NOT_NULL FROM " +
                   sys + ".ZDL_CONSTRAINTS WHERE " + where + " ORDER BY rowid",
               binds, d, &rows) != kOk)
        return kError;
    for (const auto& r : rows) {
        Constraint c;
        c.owner = r[0];
        c.name = r[1];
        // An empty type is read as a check.
        c.type = r[2].empty() ? 'C' : r[2][0];
        c.table = r[3];
        c.condition = r[4];
        c.conditionSql = r[5];
        c.refOwner = r[6];
        c.refName = r[7];
        c.deleteRule = r[8];
        // Any status other than the exact word ENABLED reads as disabled.
        c.enabled = r[9] == "ENABLED";
        c.generatedName = r[10] == "GENERATED NAME";
        c.notNull = r[11] == "1";
        std::vector<std::vector<std::string>> cols;
        if (runSql(s,
                   "SELECT COLUMN_NAME FROM " + sys +
                       ".ZDL_CONS_COLUMNS WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2 ORDER BY POSITION",
                   {c.owner, c.name}, d, &cols) != kOk)
            return kError;
        for (const auto& col : cols) c.columns.push_back(col[0]);
        if (c.type == 'R') {
            // The row of a foreign key holds just the owner and name of the parent's constraint.
            // The parent's table and key columns are looked up through it at each load, so a
            // renamed parent table or column shows up here without touching the child's rows.
            std::vector<std::vector<std::string>> parent, pcols;
            if (runSql(s, "SELECT TABLE_NAME FROM " + sys + ".ZDL_CONSTRAINTS WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2",
                       {c.refOwner, c.refName}, d, &parent) != kOk ||
                runSql(s,
                       "SELECT COLUMN_NAME FROM " + sys +
                           ".ZDL_CONS_COLUMNS WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2 ORDER BY POSITION",
                       {c.refOwner, c.refName}, d, &pcols) != kOk)
                return kError;
            // When the parent's constraint has no row, refTable and refColumns stay empty and the
            // load still succeeds.
            if (!parent.empty()) c.refTable = parent[0][0];
            for (const auto& col : pcols) c.refColumns.push_back(col[0]);
        }
        out.push_back(std::move(c));
    }
    return kOk;
}

// The resolver's look-up for an expression of a definition: the columns
// of the one table in scope.
struct ScopeColumns {
    // Points at the caller's vector without owning it; expressionSql keeps that vector alive for
    // as long as the resolver may ask.
    const std::vector<CatalogColumn>* columns;
};
// A table name known to the resolver alone: expressionSql writes it into the query it parses,
// scopeLookup answers for it, and the text around it later marks where the generated expression
// begins.
constexpr const char* kScopeTable = "ZDLSCOPE";

bool scopeLookup(void* ctx, const std::string& schema, const std::string& table, std::vector<CatalogColumn>& out) {
    // A qualified name or any other table is unknown here, so an expression can refer to nothing
    // but the columns it was given.
    if (!schema.empty() || table != kScopeTable) return false;
    out = *static_cast<ScopeColumns*>(ctx)->columns;
    if (out.empty()) {
        // A scope without columns still resolves (a DEFAULT names none).
        CatalogColumn none;
        // The name is a control character, which a plain word in an expression cannot match.
        none.name = "\x01";
        out.push_back(none);
    }
    return true;
}

}  // namespace

// IMMEDIATE takes the write lock at once, so a conflict with another writer shows here and not
// halfway through the catalogue changes. The work has to be closed with endCatalogueWork.
int beginCatalogueWork(Session& s, Diag& d) { return execInternal(s.db->sys.get(), "BEGIN IMMEDIATE", d); }

// Covers the catalogue connection alone. Indexes and triggers are made on the session's
// connection, which this COMMIT or ROLLBACK does not reach.
int endCatalogueWork(Session& s, bool commit, Diag& d) {
    if (commit) return execInternal(s.db->sys.get(), "COMMIT", d);
    // The error of a failed ROLLBACK is dropped and kOk returned, so that the error which led to
    // the rollback remains the one reported.
    Diag ignored;
    execInternal(s.db->sys.get(), "ROLLBACK", ignored);
    return kOk;
}

std::string quoteName(const std::string& n) {
    // Doubles the quotes inside the name: a"b becomes "a""b".
    std::string q = "\"";
    for (char ch : n) {
        q.push_back(ch);
        if (ch == '"') q.push_back('"');
    }
    return q + "\"";
}

std::string quoteLiteral(const std::string& v) {
    // Doubles the apostrophes inside the text: it's becomes 'it''s'.
    std::string q = "'";
    for (char ch : v) {
        q.push_back(ch);
        if (ch == '\'') q.push_back('\'');
    }
    return q + "'";
}

bool isConstraintTriggerName(std::string_view name) {
    // Eight characters is the shortest possible name: four for ZDL$, at least one of the
    // constraint's name, one $ and two for the role, as in ZDL$C$KI. The size test also keeps the
    // index size - 3 inside the string.
    if (name.size() < 8 || name.substr(0, 4) != "ZDL$" || name[name.size() - 3] != '$') return false;
    for (std::string_view role : kTriggerRoles)
        if (name.substr(name.size() - 2) == role) return true;
    return false;
}

std::string schemaAlias(const Session& s, const std::string& owner) {
    // The session's own schema is main, and an empty owner means that one as well. Other owners
    // come back already quoted, ready to be put in front of a dot in SQL.
    return owner.empty() || owner == s.user() ? std::string("main") : quoteName(owner);
}

bool tableColumnsOf(Session& s, const std::string& alias, const std::string& table, std::vector<CatalogColumn>& out) {
    out.clear();
    SqlRulesScope engine(s, SqlRules::engine);
    std::string db = alias;
    if (db.size() >= 2 && db.front() == '"') db = db.substr(1, db.size() - 2);
    SqliteStmt q;
    if (sqlite3_prepare_v2(s.conn.get(), "SELECT name, type, \"notnull\" FROM pragma_table_info(?1, ?2)", -1, q.out(),
                           nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(q.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(q.get(), 2, db.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(q.get()) == SQLITE_ROW) {
        CatalogColumn c;
        c.name = columnText(q.get(), 0);
        std::string decl = columnText(q.get(), 1);
        // A column with no declaration, or with one that typeFromDeclaration does not know, stays
        // in the list as untyped.
        c.typed = !decl.empty() && typeFromDeclaration(decl, c.type);
        c.notNull = sqlite3_column_int(q.get(), 2) != 0;
        out.push_back(std::move(c));
    }
    return !out.empty();
}

int generateConstraintName(Session& s, std::string& out, Diag& d) {
    std::string sys = sysAlias(s);
    std::vector<std::vector<std::string>> rows;
    if (runSql(s, "SELECT VALUE FROM " + sys + ".ZDL_PARAMETERS WHERE NAME = 'constraint_serial'", {}, d, &rows) != kOk)
        return kError;
    // The parameter keeps the last number given out: without a row counting starts at 1, and with
    // 41 stored it goes on at 42.
    long long next = rows.empty() ? 1 : std::atoll(rows[0][0].c_str()) + 1;
    for (;; ++next) {
        char buf[32];
        // At least six digits, padded with zeros: 42 gives SYS_C000042. A number above 999999
        // simply gets longer.
        std::snprintf(buf, sizeof buf, "SYS_C%06lld", next);
        out = buf;
        // A user may have taken such a name by hand, so the number moves on until the name is free
        // in the session user's schema.
        if (!constraintExists(s, s.user(), out)) break;
    }
    // Stores the number actually used, including any that were skipped. It is part of the caller's
    // catalogue transaction and goes back with it on a rollback.
    return runSql(s, "INSERT OR REPLACE INTO " + sys + ".ZDL_PARAMETERS(NAME, VALUE) VALUES('constraint_serial', ?1)",
                  {std::to_string(next)}, d);
}

bool constraintExists(Session& s, const std::string& owner, const std::string& name) {
    // A query that fails leaves rows empty and so gives the same answer as a name that is not
    // there.
    Diag ignored;
    std::vector<std::vector<std::string>> rows;
    runSql(s, "SELECT 1 FROM " + sysAlias(s) + ".ZDL_CONSTRAINTS WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2",
           {owner, name}, ignored, &rows);
    return !rows.empty();
}

int loadConstraint(Session& s, const std::string& owner, const std::string& name, Constraint& out, bool& found,
                   Diag& d) {
    // A missing constraint is not an error: the result is kOk with found false and out left as it
    // was.
    std::vector<Constraint> all;
    if (readConstraints(s, "OWNER = ?1 AND CONSTRAINT_NAME = ?2", {owner, name}, all, d) != kOk) return kError;
    found = !all.empty();
    if (found) out = std::move(all.front());
    return kOk;
}

int tableConstraints(Session& s, const std::string& owner, const std::string& table, std::vector<Constraint>& out,
                     Diag& d) {
    // Rows are added to what out already holds.
    return readConstraints(s, "OWNER = ?1 AND TABLE_NAME = ?2", {owner, table}, out, d);
}

int referencingConstraints(Session& s, const std::string& owner, const std::string& table,
                           std::vector<Constraint>& out, Diag& d) {
    // A foreign key names its parent constraint, not the parent table, so the search goes through
    // the names of all constraints of the given table.
    std::vector<Constraint> all;
    if (readConstraints(s,
                        "CONSTRAINT_TYPE = 'R' AND R_OWNER = ?1 AND R_CONSTRAINT_NAME IN (SELECT CONSTRAINT_NAME FROM " +
                            sysAlias(s) + ".ZDL_CONSTRAINTS WHERE OWNER = ?1 AND TABLE_NAME = ?2)",
                        {owner, table}, all, d) != kOk)
        return kError;
    // Foreign keys from the table to itself are left out, so the result holds just those of other
    // tables.
    for (auto& c : all)
        if (!(c.owner == owner && c.table == table)) out.push_back(std::move(c));
    return kOk;
}

int buildEnforcement(Session& s, const Constraint& c, Diag& d) {
    // A disabled constraint has its catalogue rows but no index or trigger, and for a NOT NULL
    // constraint nothing is built here either.
    if (!c.enabled || c.notNull) return kOk;
    if (refuseStoredCalls(s, c, d) != kOk) return kError;
    // In CREATE INDEX and CREATE TRIGGER the schema goes in front of the index or trigger name,
    // while the table after ON has to stand without one.
    std::string alias = schemaAlias(s, c.owner);
    std::string table = quoteName(c.table);
    if (c.type == 'P' || c.type == 'U') {
        int rc = SQLITE_OK;
        // The index bears the constraint's name, which is how raiseUniqueViolation can report the
        // constraint after finding the index.
        std::string sql = "CREATE UNIQUE INDEX " + alias + "." + quoteName(c.name) + " ON " + table + "(" +
                          columnList(c.columns) + ")";
        if (execRaw(s, sql, rc) == kOk) return kOk;
        // The low byte of an extended SQLite code is its primary code: SQLITE_CONSTRAINT_UNIQUE is
        // 2067, and 2067 & 0xff gives 19, SQLITE_CONSTRAINT. Here that means the rows already hold
        // duplicates.
        if ((rc & 0xff) == SQLITE_CONSTRAINT) return raise(d, code::kCannotValidateDuplicates, qualified(c));
        return raiseSqlite(d, s.conn.get(), rc);
    }
    if (c.type == 'C') {
        // The condition names bare columns, but a trigger sees the row as NEW. A one-row subquery
        // renames them: for column A the body selects from (SELECT NEW."A" AS "A"), where the
        // condition finds its A. A column missing from c.columns would therefore be unknown to the
        // condition.
        std::string row;
        for (size_t i = 0; i < c.columns.size(); ++i)
            row += std::string(i ? ", " : "") + "NEW." + quoteName(c.columns[i]) + " AS " + quoteName(c.columns[i]);
        // A condition without columns still needs a valid select list.
        if (row.empty()) row = "NULL";
        // RAISE(ABORT) undoes the whole statement, also the rows it had already changed. As in
        // violated, NOT of an unknown condition selects nothing, so such a row is accepted.
        std::string body = " FOR EACH ROW BEGIN SELECT RAISE(ABORT, " +
                           quoteLiteral(raiseMessage(code::kCheckViolated, qualified(c))) + ") FROM (SELECT " + row +
                           ") WHERE NOT (" + c.conditionSql + "); END";
        if (execEngine(s, "CREATE TRIGGER " + triggerName(s, c, "KI") + " AFTER INSERT ON " + table + body, d) != kOk)
            return kError;
        // An update that sets none of the check's columns cannot change its outcome and does not
        // fire the trigger. A condition without columns gets no OF list and is tested on any
        // update.
        std::string of = c.columns.empty() ? std::string() : " OF " + columnList(c.columns);
        return execEngine(s, "CREATE TRIGGER " + triggerName(s, c, "KU") + " AFTER UPDATE" + of + " ON " + table + body, d);
    }
    if (c.type != 'R') return kOk;
    KeyPair k;
    if (keyColumns(s, c, k, d) != kOk) return kError;
    std::string parent = quoteName(c.refTable);
    std::string complete;
    // For columns (A, B) this gives NEW."A" IS NOT NULL AND NEW."B" IS NOT NULL, so that a partly
    // NULL key is not looked up.
    for (size_t i = 0; i < c.columns.size(); ++i)
        complete += std::string(i ? " AND " : "") + "NEW." + quoteName(c.columns[i]) + " IS NOT NULL";
    // The look-up runs after the row is in place, so a row that names itself as its parent finds
    // itself and is accepted.
    std::string missing = " FOR EACH ROW WHEN " + complete + " BEGIN SELECT RAISE(ABORT, " +
                          quoteLiteral(raiseMessage(code::kParentKeyNotFound, qualified(c))) +
                          ") WHERE NOT EXISTS (SELECT 1 FROM " + parent + " WHERE " + parentMatch(c, k, "NEW") + "); END";
    if (execEngine(s, "CREATE TRIGGER " + triggerName(s, c, "CI") + " AFTER INSERT ON " + table + missing, d) != kOk ||
        execEngine(s, "CREATE TRIGGER " + triggerName(s, c, "CU") + " AFTER UPDATE OF " + columnList(c.columns) + " ON " +
                          table + missing, d) != kOk)
        return kError;
    // One message for both triggers on the parent, the one on delete and the one on update.
    std::string children = quoteLiteral(raiseMessage(code::kChildRecordFound, qualified(c)));
    std::string onDelete;
    if (c.deleteRule == "CASCADE") {
        // Deleting the children fires the delete triggers of the child table too, so foreign keys
        // that point at it apply their own rules in turn.
        onDelete = "DELETE FROM " + table + " WHERE " + childMatch(c, k, "OLD");
    } else if (c.deleteRule == "SET NULL") {
        onDelete = "UPDATE " + table + " SET ";
        // All columns of the key are cleared, not just one; the child's own update trigger then
        // stays quiet because its WHEN clause asks for a complete key.
        for (size_t i = 0; i < c.columns.size(); ++i) onDelete += std::string(i ? ", " : "") + quoteName(c.columns[i]) + " = NULL";
        onDelete += " WHERE " + childMatch(c, k, "OLD");
    } else {
        // Any other delete rule, the empty one included, refuses the delete while children exist.
        // The parent row is already gone at this point, so a row that was its own single child
        // does not block itself.
        onDelete = "SELECT RAISE(ABORT, " + children + ") WHERE EXISTS (SELECT 1 FROM " + table + " WHERE " +
                   childMatch(c, k, "OLD") + ")";
    }
    // UPDATE OF fires when a column is merely listed in SET, even if its value stays the same;
    // this condition filters those cases out. IS NOT compares NULL like a value, so NULL to NULL
    // is no change and NULL to 5 is one.
    std::string changed;
    for (size_t i = 0; i < c.refColumns.size(); ++i)
        changed += std::string(i ? " OR " : "") + "OLD." + quoteName(c.refColumns[i]) + " IS NOT NEW." +
                   quoteName(c.refColumns[i]);
    // The delete rule governs deletes alone: a changed parent key is refused while children hold
    // the old one, also under CASCADE and SET NULL.
    if (execEngine(s, "CREATE TRIGGER " + triggerName(s, c, "PD") + " AFTER DELETE ON " + parent + " FOR EACH ROW BEGIN " +
                          onDelete + "; END", d) != kOk ||
        execEngine(s, "CREATE TRIGGER " + triggerName(s, c, "PU") + " AFTER UPDATE OF " + columnList(c.refColumns) +
                          " ON " + parent + " FOR EACH ROW WHEN " + changed + " BEGIN SELECT RAISE(ABORT, " + children +
                          ") WHERE EXISTS (SELECT 1 FROM " + table + " WHERE " + childMatch(c, k, "OLD") + "); END",
                   d) != kOk)
        return kError;
    return kOk;
}

int removeEnforcement(Session& s, const Constraint& c, Diag& d) {
    // IF EXISTS makes removal work for a disabled constraint as well, which has no index or
    // triggers to drop.
    if (c.type == 'P' || c.type == 'U')
        return execEngine(s, "DROP INDEX IF EXISTS " + schemaAlias(s, c.owner) + "." + quoteName(c.name), d);
    // All six roles are tried whatever the type: a check has no more than KI and KU, a foreign key
    // the other four, and absent names are passed over.
    for (const char* role : kTriggerRoles)
        if (execEngine(s, "DROP TRIGGER IF EXISTS " + triggerName(s, c, role), d) != kOk) return kError;
    return kOk;
}

int addConstraint(Session& s, Constraint& c, Diag& d) {
    // The steps go from the cheap tests to the lasting changes: name, condition, existing rows,
    // then the catalogue, then index or triggers. A failure in the last step leaves catalogue rows
    // behind for the caller's rollback to remove.
    if (constraintExists(s, c.owner, c.name)) return raise(d, code::kConstraintNameInUse);
    if (refuseStoredCalls(s, c, d) != kOk) return kError;
    // Keys are left out because their index checks the existing rows while it is built. A disabled
    // constraint is recorded without looking at the rows.
    if (c.enabled && !c.notNull && (c.type == 'C' || c.type == 'R')) {
        bool bad = false;
        if (violated(s, c, bad, d) != kOk) return kError;
        if (bad)
            return raise(d, c.type == 'C' ? code::kCannotValidateCheck : code::kCannotValidateParent, qualified(c));
    }
    if (insertCatalogue(s, c, d) != kOk) return kError;
    return buildEnforcement(s, c, d);
}

int dropConstraint(Session& s, const Constraint& c, bool keepRows, Diag& d) {
    if (removeEnforcement(s, c, d) != kOk) return kError;
    // With keepRows the constraint stays in the catalogue and merely stops being enforced.
    if (keepRows) return kOk;
    std::string sys = sysAlias(s);
    if (runSql(s, "DELETE FROM " + sys + ".ZDL_CONS_COLUMNS WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2", {c.owner, c.name},
               d) != kOk)
        return kError;
    return runSql(s, "DELETE FROM " + sys + ".ZDL_CONSTRAINTS WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2",
                  {c.owner, c.name}, d);
}

int setConstraintEnabled(Session& s, Constraint& c, bool enabled, Diag& d) {
    // Asking for the state it already has does nothing, not even a catalogue write.
    if (c.enabled == enabled) return kOk;
    if (enabled) {
        // Set before building, because buildEnforcement returns at once for a constraint marked as
        // disabled.
        c.enabled = true;
        bool bad = false;
        if (c.notNull) return raise(d, code::kUnimplemented, "enabling a NOT NULL constraint");
        // Rows may have changed freely while the constraint was off, so they are tested again
        // before the triggers return.
        if (violated(s, c, bad, d) != kOk) return kError;
        if (bad)
            return raise(d, c.type == 'C' ? code::kCannotValidateCheck : code::kCannotValidateParent, qualified(c));
        if (buildEnforcement(s, c, d) != kOk) return kError;
    } else {
        if (removeEnforcement(s, c, d) != kOk) return kError;
        c.enabled = false;
    }
    // The status is written last, after the index or triggers have been made or dropped, so a
    // failure on the way leaves the old status in the catalogue.
    return runSql(s, "UPDATE " + sysAlias(s) + ".ZDL_CONSTRAINTS SET STATUS = ?3 WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2",
                  {c.owner, c.name, enabled ? "ENABLED" : "DISABLED"}, d);
}

int updateConstraintCondition(Session& s, const Constraint& c, Diag& d) {
    // Changes the catalogue row alone. The triggers contain their own copy of the condition and
    // keep testing the old one until removeEnforcement and buildEnforcement have run.
    return runSql(s,
                  "UPDATE " + sysAlias(s) +
                      ".ZDL_CONSTRAINTS SET SEARCH_CONDITION = ?3, CONDITION_SQL = NULLIF(?4, '') "
                      "WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2",
                  {c.owner, c.name, c.condition, c.conditionSql}, d);
}

int dropCatalogueRows(Session& s, const std::string& owner, const std::string& table, Diag& d) {
    std::string sys = sysAlias(s);
    // Removes rows and nothing else. The triggers that a foreign key placed on its parent table
    // are not dropped here; that is the work of removeEnforcement.
    if (runSql(s, "DELETE FROM " + sys + ".ZDL_CONS_COLUMNS WHERE OWNER = ?1 AND TABLE_NAME = ?2", {owner, table}, d) != kOk)
        return kError;
    return runSql(s, "DELETE FROM " + sys + ".ZDL_CONSTRAINTS WHERE OWNER = ?1 AND TABLE_NAME = ?2", {owner, table}, d);
}

int renameInCatalogue(Session& s, const std::string& owner, const std::string& table, const std::string& newTable,
                      const std::string& column, const std::string& newColumn, Diag& d) {
    std::string sys = sysAlias(s);
    // A non-empty column selects the renaming of a column, and newTable is then not used;
    // otherwise the table is renamed. In both cases the stored condition texts stay as they are,
    // and updateConstraintCondition is the way to replace them.
    if (!column.empty())
        return runSql(s,
                      "UPDATE " + sys +
                          ".ZDL_CONS_COLUMNS SET COLUMN_NAME = ?4 WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3",
                      {owner, table, column, newColumn}, d);
    if (runSql(s, "UPDATE " + sys + ".ZDL_CONS_COLUMNS SET TABLE_NAME = ?3 WHERE OWNER = ?1 AND TABLE_NAME = ?2",
               {owner, table, newTable}, d) != kOk)
        return kError;
    // Foreign keys of other tables need no change, as they point at the constraint by name and
    // readConstraints finds its table from there.
    return runSql(s, "UPDATE " + sys + ".ZDL_CONSTRAINTS SET TABLE_NAME = ?3 WHERE OWNER = ?1 AND TABLE_NAME = ?2",
                  {owner, table, newTable}, d);
}

int expressionSql(Session& s, std::string_view text, size_t from, size_t to, const std::vector<CatalogColumn>& columns,
                  std::string& out, std::vector<std::string>* named, Diag& d) {
    // The expression is compiled as the WHERE clause of a query over the scope table, so it gets
    // the meaning it would have in a query. The result is then cut out of the generated SQL again.
    static const std::string prefix = std::string("SELECT * FROM ") + kScopeTable + " WHERE ";
    std::string expr(text.substr(from, to - from));
    std::string whole = prefix + expr;
    // Turns an offset in the wrapped query into one in the statement. The prefix is 29 characters
    // long, so with from = 40 and to = 50 an error at 31 is reported at 42, one at 39 (the end of
    // the query) at 50, and one inside the prefix at 40.
    auto at = [&](int32_t off) {
        // Past the end of the expression is where the definition goes on.
        if (off >= static_cast<int32_t>(whole.size())) d.errorOffset = static_cast<int32_t>(to);
        else d.errorOffset = static_cast<int32_t>(off >= static_cast<int32_t>(prefix.size()) ? from + (off - prefix.size()) : from);
    };
    Tree t;
    t.text = whole;
    if (parseStatement(t, d) != kOk) {
        at(d.errorOffset);
        return kError;
    }
    // Tokens 0 to 3 are SELECT, *, FROM and the scope table of the prefix; starting behind them
    // keeps the prefix's own SELECT from being taken for a subquery.
    for (size_t k = 4; k < t.sig.size(); ++k) {
        const Token& tok = t.toks[t.sig[k]];
        // A definition outlives the statement that made it, so there would be no bind value left
        // when the expression is evaluated later.
        if (tok.kind == TokenKind::placeholder) {
            at(static_cast<int32_t>(tok.pos));
            return raise(d, code::kBindInDdl);
        }
        if (tok.kind == TokenKind::word && upperWord(whole, tok) == "SELECT") {
            at(static_cast<int32_t>(tok.pos));
            return raise(d, code::kSubqueryNotAllowed);
        }
    }
    // The catalogue handed to the generator knows the scope table alone, and so the expression is
    // resolved against the given columns and not against real tables.
    ScopeColumns sc{&columns};
    Catalog catalog{&sc, scopeLookup, nullptr};
    TranslateOptions o;
    o.sessionUser = s.user();
    o.cls = StatementClass::query;
    o.commandType = 3;
    o.catalog = &catalog;
    Translation tr;
    if (generateSql(t, o, tr, d) != kOk) {
        at(d.errorOffset);
        return kError;
    }
    // The scope table's name and WHERE are expected to come through generation in this form; what
    // follows them is the translated expression. Should the generator write them differently, the
    // definition is refused instead of storing a wrong piece of text.
    std::string marker = std::string(kScopeTable) + " WHERE ";
    size_t p = tr.sql.find(marker);
    if (p == std::string::npos) {
        at(0);
        return raise(d, code::kInvalidStatement);
    }
    // Set before the test compile below, so out and named may already be filled when the function
    // fails; they count only with kOk.
    out = tr.sql.substr(p + marker.size());
    if (named) {
        for (const Node& n : t.nodes) {
            // Collects each resolved column once, under its last name part, so that A and
            // ZDLSCOPE.A are the same entry. A check uses such a list to build the row its
            // triggers test.
            if (n.kind != NodeKind::name || n.role != NameRole::column || !n.resolved) continue;
            bool seen = false;
            for (const auto& x : *named) seen = seen || x == n.parts.back();
            if (!seen) named->push_back(n.parts.back());
        }
    }
    // Compiled once under the user rules, so that nothing the rules refuse
    // reaches a definition the engine runs for itself; over the columns it
    // names when those are what it will see (a check's row), so that a
    // definition that compiles here compiles wherever it runs.
    {
        // A caller that asks for the names gets its expression compiled over those columns alone;
        // otherwise all given columns are visible.
        std::vector<std::string> sees;
        if (named) sees = *named;
        else
            for (const auto& c : columns) sees.push_back(c.name);
        // For a condition on A the probe reads SELECT (...) FROM (SELECT NULL AS "A"). It is
        // prepared and not run, so the NULL values play no part.
        std::string probe = "SELECT (" + out + ")";
        if (!sees.empty()) {
            probe += " FROM (SELECT ";
            for (size_t i = 0; i < sees.size(); ++i) probe += (i ? ", NULL AS " : "NULL AS ") + quoteName(sees[i]);
            probe += ")";
        }
        SqlRulesScope user(s, SqlRules::user);
        SqliteStmt q;
        int rc = sqlite3_prepare_v3(s.conn.get(), probe.c_str(), -1, kUserPrepareFlags, q.out(), nullptr);
        if (rc != SQLITE_OK) {
            raiseStatementSqlite(s, d, rc);
            // SQLite's error position refers to the generated text, so the error is placed at the
            // start of the expression instead.
            at(0);
            return kError;
        }
    }
    return kOk;
}

int setViewColumns(Session& s, const std::string& owner, const std::string& view,
                   const std::vector<std::pair<std::string, std::string>>& decls, Diag& d) {
    // The list is replaced as a whole, so columns the view no longer has do not linger; an empty
    // decls just clears it. Each pair holds a column name and its declaration.
    if (runSql(s, "DELETE FROM ZDL_VIEW_COLUMNS WHERE OWNER = ?1 AND VIEW_NAME = ?2", {owner, view}, d) != kOk) return kError;
    for (size_t i = 0; i < decls.size(); ++i)
        if (runSql(s,
                   "INSERT OR REPLACE INTO ZDL_VIEW_COLUMNS(OWNER, VIEW_NAME, COLUMN_NAME, DECLARATION, POSITION) "
                   "VALUES(?1, ?2, ?3, ?4, ?5)",
                   {owner, view, decls[i].first, decls[i].second, std::to_string(i + 1)}, d) != kOk)
            return kError;
    return kOk;
}

bool viewColumnsOf(sqlite3* sys, const std::string& owner, const std::string& view,
                   std::vector<std::pair<std::string, std::string>>& out) {
    // Takes the catalogue connection directly, so it can be used without a session. False means
    // that no columns are recorded or that the query could not be prepared.
    out.clear();
    SqliteStmt q;
    if (sqlite3_prepare_v2(sys,
                           "SELECT COLUMN_NAME, DECLARATION FROM ZDL_VIEW_COLUMNS WHERE OWNER = ?1 AND VIEW_NAME = ?2 "
                           "ORDER BY POSITION",
                           -1, q.out(), nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(q.get(), 1, owner.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(q.get(), 2, view.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(q.get()) == SQLITE_ROW) out.emplace_back(columnText(q.get(), 0), columnText(q.get(), 1));
    return !out.empty();
}

std::string shownDefault(const std::string& stored) {
    std::string_view v = stored;
    // Stored defaults may stand in one pair of parentheses, which is taken off for the comparison;
    // a text that is not recognised is returned with them.
    if (v.size() >= 2 && v.front() == '(' && v.back() == ')') v = v.substr(1, v.size() - 2);
    const std::string_view lead = "ZDL_DEFAULT(";
    if (v.substr(0, lead.size()) != lead || v.size() < lead.size() + 4 || v.substr(v.size() - 2) != "')")
        return stored;
    // The text is the last literal: read back from its closing quote, a
    // doubled quote being one quote of the text.
    size_t i = v.size() - 3;
    std::string text;
    for (;; --i) {
        if (v[i] == '\'') {
            if (i > 0 && v[i - 1] == '\'') {
                text.push_back('\'');
                // Steps over the second quote of the pair; the loop's own --i then moves past the
                // first.
                --i;
            } else {
                break;
            }
        } else {
            text.push_back(v[i]);
        }
        // Reaching the front without an opening quote means the text has another shape, so it is
        // returned as stored. Leaving here also keeps the unsigned index from wrapping below 0.
        if (i == 0) return stored;
    }
    return std::string(text.rbegin(), text.rend());
}

int setViewText(Session& s, const std::string& owner, const std::string& view, const std::string& text, Diag& d) {
    // An empty text stands for no text and removes the row, so that viewTextOf then answers false.
    if (text.empty()) return runSql(s, "DELETE FROM ZDL_VIEW_TEXTS WHERE OWNER = ?1 AND VIEW_NAME = ?2", {owner, view}, d);
    return runSql(s, "INSERT OR REPLACE INTO ZDL_VIEW_TEXTS(OWNER, VIEW_NAME, TEXT) VALUES(?1, ?2, ?3)",
                  {owner, view, text}, d);
}

bool viewTextOf(sqlite3* sys, const std::string& owner, const std::string& view, std::string& out) {
    // When there is no row, out keeps its former value.
    SqliteStmt q;
    if (sqlite3_prepare_v2(sys, "SELECT TEXT FROM ZDL_VIEW_TEXTS WHERE OWNER = ?1 AND VIEW_NAME = ?2", -1, q.out(),
                           nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(q.get(), 1, owner.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(q.get(), 2, view.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(q.get()) != SQLITE_ROW) return false;
    out = columnText(q.get(), 0);
    return true;
}

void typeViewColumns(Session& s, const std::string& owner, const std::string& view, std::vector<CatalogColumn>& cols) {
    // A failed look-up is not reported; the columns then simply stay untyped.
    Diag ignored;
    std::vector<std::vector<std::string>> rows;
    if (runSql(s, "SELECT COLUMN_NAME, DECLARATION FROM ZDL_VIEW_COLUMNS WHERE OWNER = ?1 AND VIEW_NAME = ?2", {owner, view},
               ignored, &rows) != kOk)
        return;
    // Fills gaps only: a column that already has a type keeps it, and an empty or unknown
    // declaration leaves the column untyped.
    for (const auto& r : rows)
        for (auto& c : cols)
            if (c.name == r[0] && !c.typed && !r[1].empty()) c.typed = typeFromDeclaration(r[1], c.type);
}

namespace {

// The schema of the session's SQL that holds table `table`: its own first.
bool tableSchema(Session& s, const std::string& table, std::string& owner) {
    SqlRulesScope engine(s, SqlRules::engine);
    sqlite3* db = s.conn.get();
    // sqlite3_db_name returns null past the last database, which ends the loop. Index 0 is main,
    // the user's own schema, so it wins when several schemas hold a table of the same name.
    for (int i = 0; const char* name = sqlite3_db_name(db, i); ++i) {
        if (std::strcmp(name, "temp") == 0) continue;
        if (schemaObjectType(s, name, table) == "table") {
            owner = i == 0 ? s.user() : std::string(name);
            return true;
        }
    }
    return false;
}

}  // namespace

bool raiseUniqueViolation(Session& s, Diag& d) {
    // Has to be called before anything else runs on the connection, since SQLite keeps the message
    // and code of the latest call alone. Both are copied first because the look-ups below
    // overwrite them. On false, d has not been touched.
    std::string msg = sqlite3_errmsg(s.conn.get());
    int ext = sqlite3_extended_errcode(s.conn.get());
    if (ext == SQLITE_CONSTRAINT_NOTNULL) {
        // "NOT NULL constraint failed: T.C" names the column with its schema.
        const std::string lead = "NOT NULL constraint failed: ";
        // From "NOT NULL constraint failed: T.C" the table is the part up to the first dot and the
        // column the rest. SQLite does not name the schema, so tableSchema has to search for it.
        size_t dot = msg.find('.', lead.size());
        std::string owner;
        if (msg.compare(0, lead.size(), lead) != 0 || dot == std::string::npos ||
            !tableSchema(s, msg.substr(lead.size(), dot - lead.size()), owner))
            return false;
        raise(d, code::kNullInsert,
              quoteName(owner) + "." + quoteName(msg.substr(lead.size(), dot - lead.size())) + "." +
                  quoteName(msg.substr(dot + 1)));
        return true;
    }
    if (ext != SQLITE_CONSTRAINT_UNIQUE && ext != SQLITE_CONSTRAINT_PRIMARYKEY) return false;
    const std::string lead = ext == SQLITE_CONSTRAINT_UNIQUE ? "UNIQUE constraint failed: " : "PRIMARY KEY constraint failed: ";
    if (msg.compare(0, lead.size(), lead) != 0) return false;
    // "index 'N'": an index on expressions names itself.
    if (msg.compare(lead.size(), 7, "index '") == 0 && msg.back() == '\'') {
        // The lead of a UNIQUE message has 26 characters and "index '" has 7, so the name begins
        // at 33. The 8 taken off the length are those 7 and the closing quote: a message of 35
        // characters leaves a name of one.
        std::string index = msg.substr(lead.size() + 7, msg.size() - lead.size() - 8);
        SqlRulesScope engine(s, SqlRules::engine);
        sqlite3* db = s.conn.get();
        for (int i = 0; const char* name = sqlite3_db_name(db, i); ++i) {
            if (std::strcmp(name, "temp") == 0) continue;
            SqliteStmt q;
            std::string sql = "SELECT 1 FROM " + quoteName(name) + ".sqlite_schema WHERE type = 'index' AND name = ?1";
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, q.out(), nullptr) != SQLITE_OK) return false;
            sqlite3_bind_text(q.get(), 1, index.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(q.get()) != SQLITE_ROW) continue;
            // The index name is given as the constraint's name, with the session user as owner
            // when it was found in main.
            raise(d, code::kUniqueViolated, (i == 0 ? s.user() : std::string(name)) + "." + index);
            return true;
        }
        return false;
    }
    // "T.A, T.B": the table and the key's columns in index order.
    std::string table;
    // The message "T.A, T.B" gives table T and columns A and B; the table is the same in each
    // item, so the last one read is kept.
    std::vector<std::string> cols;
    size_t p = lead.size();
    while (p < msg.size()) {
        size_t e = msg.find(", ", p);
        std::string item = msg.substr(p, e == std::string::npos ? std::string::npos : e - p);
        size_t dot = item.find('.');
        if (dot == std::string::npos) return false;
        table = item.substr(0, dot);
        cols.push_back(item.substr(dot + 1));
        if (e == std::string::npos) break;
        p = e + 2;
    }
    SqlRulesScope engine(s, SqlRules::engine);
    sqlite3* db = s.conn.get();
    // The message gives no index name, so the unique indexes of that table are compared in schema
    // after schema, the user's own first.
    for (int i = 0; const char* name = sqlite3_db_name(db, i); ++i) {
        std::string schema = name;
        if (schema == "temp") continue;
        SqliteStmt list;
        if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_index_list(?1, ?2) WHERE \"unique\" = 1", -1, list.out(),
                               nullptr) != SQLITE_OK)
            return false;
        sqlite3_bind_text(list.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(list.get(), 2, schema.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(list.get()) == SQLITE_ROW) {
            std::string index = columnText(list.get(), 0);
            SqliteStmt info;
            if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_index_info(?1, ?2) ORDER BY seqno", -1, info.out(),
                                   nullptr) != SQLITE_OK)
                return false;
            sqlite3_bind_text(info.get(), 1, index.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(info.get(), 2, schema.c_str(), -1, SQLITE_TRANSIENT);
            std::vector<std::string> ic;
            while (sqlite3_step(info.get()) == SQLITE_ROW) ic.push_back(columnText(info.get(), 0));
            // The columns must agree in number and order: an index on (B, A) does not match a
            // message about A, B. Indexes that SQLite made for itself are passed over, as their
            // names, which begin with these 17 characters, mean nothing to a user.
            if (ic != cols || index.compare(0, 17, "sqlite_autoindex_") == 0) continue;
            std::string owner = i == 0 ? s.user() : schema;
            raise(d, code::kUniqueViolated, owner + "." + index);
            return true;
        }
    }
    // No named index fits, so the caller is left to report the failure in another way.
    return false;
}

}  // namespace zeng
