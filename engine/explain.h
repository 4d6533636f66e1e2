// EXPLAIN PLAN and the plan table.
//
// EXPLAIN PLAN [SET STATEMENT_ID = 'id'] [INTO [schema.]table] FOR statement
// writes the plan of a query or DML statement into the plan table
// (PLAN_TABLE, or the one INTO names): SQLite's own query plan of the text
// the statement runs as, one row per step, with its parent, its depth and
// its place among its siblings, the operation and its options as SQLite
// names them (SCAN, SEARCH, USE TEMP B-TREE ...), the object each step
// reads (owner, name and alias) and the condition an index search uses.
// Row 0 is the statement itself; a DML statement's row 1 is the write.
// The rows join the session's transaction, as the server's do.
//
// Every user has a PLAN_TABLE of its own: the engine makes it at logon
// when the user's schema lacks one.  FROM TABLE(DBMS_XPLAN.DISPLAY(table,
// id [, format])) reads the engine's table zdl_xplan, which prints the
// latest plan of statement `id` (of the latest plan when `id` is NULL) as
// lines of text: each step indented by its depth under the statement,
// with the object it reads, then the conditions of the steps that have
// one.
#pragma once

#include "engine/diag.h"

namespace zeng {

struct Session;
struct Statement;
struct BindSource;

// At logon: the user's PLAN_TABLE, made when it is missing (a failure is
// not the logon's: the table is simply not there).
void ensurePlanTable(Session& s);

int runExplainPlan(Statement& st, const BindSource& binds, Diag& d);

int registerPlanDisplay(Session& s, Diag& d);

}  // namespace zeng
