// Named constraints: their catalogue rows (SYS.ZDL_CONSTRAINTS and
// SYS.ZDL_CONS_COLUMNS), how each is enforced, and the errors that name
// them.
//
// Enforcement, all of it exact on the stored forms (a NUMBER column's
// values are number keys, compared bytewise):
//   PRIMARY KEY, UNIQUE  a unique index named as the constraint (its key
//                        columns NOT NULL for a primary key); a violation
//                        is traced back from the index to its name
//   CHECK                AFTER INSERT / UPDATE triggers raising ZDL-02290
//                        when the condition is false (NULL passes)
//   FOREIGN KEY          triggers on the child (ZDL-02291 when a complete
//                        key has no parent) and on the parent (ZDL-02292,
//                        or ON DELETE CASCADE / SET NULL)
//   NOT NULL             the column's own NOT NULL (ZDL-01400 names the
//                        column), kept in the catalogue as a check
// A disabled constraint keeps its catalogue rows and loses its index or
// triggers; enabling it validates the rows and makes them again.  The
// triggers are named ZDL$<constraint>$<role>.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/diag.h"
#include "engine/sqltree.h"

namespace zeng {

struct Session;

struct Constraint {
    std::string owner, name, table;
    char type = 'C';                     // P, U, R, C
    std::vector<std::string> columns;
    std::string condition;               // CHECK: the text as written
    std::string conditionSql;            // CHECK: its SQLite form over the columns
    std::string refOwner, refName;       // R: the referenced key constraint
    std::string refTable;
    std::vector<std::string> refColumns;
    std::string deleteRule;              // R: "NO ACTION", "CASCADE", "SET NULL"
    bool enabled = true;
    bool generatedName = false;
    bool notNull = false;                // a NOT NULL check (no triggers of its own)
};

// The catalogue transaction of a definition: the rows a definition writes
// stand only if the definition does.
int beginCatalogueWork(Session& s, Diag& d);
int endCatalogueWork(Session& s, bool commit, Diag& d);

// The database name of schema `owner` in the session's SQL ("main" for the
// session's own).
std::string schemaAlias(const Session& s, const std::string& owner);
// "x" with inner quotes doubled.
std::string quoteName(const std::string& n);
std::string quoteLiteral(const std::string& v);

// True for the name of a constraint's trigger, ZDL$<constraint>$<role>.
bool isConstraintTriggerName(std::string_view name);

// The next generated name, SYS_Cnnnnnn.
int generateConstraintName(Session& s, std::string& out, Diag& d);
bool constraintExists(Session& s, const std::string& owner, const std::string& name);

int loadConstraint(Session& s, const std::string& owner, const std::string& name, Constraint& out, bool& found,
                   Diag& d);
// Constraints on `table` of `owner` (type 0: every type).
int tableConstraints(Session& s, const std::string& owner, const std::string& table, std::vector<Constraint>& out,
                     Diag& d);
// Enabled foreign keys of other tables that reference `table`.
int referencingConstraints(Session& s, const std::string& owner, const std::string& table,
                           std::vector<Constraint>& out, Diag& d);

// Writes the catalogue rows; validates the existing rows and builds the
// enforcement when the constraint is enabled.
int addConstraint(Session& s, Constraint& c, Diag& d);
// Removes the enforcement and (unless `keepRows`) the catalogue rows.
int dropConstraint(Session& s, const Constraint& c, bool keepRows, Diag& d);
int setConstraintEnabled(Session& s, Constraint& c, bool enabled, Diag& d);
int removeEnforcement(Session& s, const Constraint& c, Diag& d);
// Makes the enforcement of an enabled constraint again (after the table
// was rebuilt).
int buildEnforcement(Session& s, const Constraint& c, Diag& d);
// Writes c.condition and c.conditionSql into the catalogue.
int updateConstraintCondition(Session& s, const Constraint& c, Diag& d);
int dropCatalogueRows(Session& s, const std::string& owner, const std::string& table, Diag& d);
int renameInCatalogue(Session& s, const std::string& owner, const std::string& table, const std::string& newTable,
                      const std::string& column, const std::string& newColumn, Diag& d);

// The SQLite form of a dialect expression over the columns `columns` (a
// CHECK condition, a DEFAULT): `text` is the user's statement and
// [from, to) the expression in it.  The columns the expression names go
// into `named`.  Errors carry offsets into the statement.
int expressionSql(Session& s, std::string_view text, size_t from, size_t to, const std::vector<CatalogColumn>& columns,
                  std::string& out, std::vector<std::string>* named, Diag& d);

// The columns of a table as the catalogue keeps them (empty when none).
bool tableColumnsOf(Session& s, const std::string& alias, const std::string& table, std::vector<CatalogColumn>& out);

// The types of a view's computed columns, which SQLite does not keep:
// (column, storage declaration) pairs written at CREATE VIEW, and read
// into the untyped columns of `cols`.
int setViewColumns(Session& s, const std::string& owner, const std::string& view,
                   const std::vector<std::pair<std::string, std::string>>& decls, Diag& d);
void typeViewColumns(Session& s, const std::string& owner, const std::string& view, std::vector<CatalogColumn>& cols);

// A view's query as its creator wrote it, which the dictionary shows: the
// text SQLite keeps is the engine's translation of it.  An empty `text`
// forgets it (DROP VIEW); viewTextOf answers false for a view made before
// the text was kept.
int setViewText(Session& s, const std::string& owner, const std::string& view, const std::string& text, Diag& d);
bool viewTextOf(sqlite3* sys, const std::string& owner, const std::string& view, std::string& out);

// A default as the dictionary shows it: the text as written when the
// stored default is the engine's ZDL_DEFAULT(value, 'text'), else `stored`.
std::string shownDefault(const std::string& stored);

// Every column of a view in order with its storage declaration ("" when
// the resolver had no type for it), as CREATE VIEW found them; read from
// the catalogue connection `sys`.  False when the view has none kept.
bool viewColumnsOf(sqlite3* sys, const std::string& owner, const std::string& view,
                   std::vector<std::pair<std::string, std::string>>& out);

// Adds the record for a unique violation the session's last step met,
// naming the index (the constraint) it came from, or for a NOT NULL one,
// naming the column with its schema; false when it cannot be told, and
// nothing was added.
bool raiseUniqueViolation(Session& s, Diag& d);

}  // namespace zeng
