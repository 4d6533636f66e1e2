// The fixed views of the instance: V$INSTANCE, V$DATABASE, V$SGA and
// V$PDBS, and the container facts SYS_CONTEXT answers (CON_ID, CON_NAME,
// CDB_NAME).  Each view reads the instance record through the engine's
// SQL functions (ZDL_DICT_INSTANCE_ITEM and its kin), so it answers for the
// record as it is at the statement, whoever changed it.
//
// The views have one definition, made in two places: in the SYS catalogue
// with the dictionary (for sessions of an open database), and in the
// in-memory schema of a session that begins while its database is not
// open, which reaches nothing else (fixedSessionSchema below): the schema
// files stay closed until the database opens.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/diag.h"

namespace zeng {

struct Session;
struct Database;

// The catalogue tables the views read beside the functions (CREATE ... IF
// NOT EXISTS, so that the dictionary may run it on an existing catalogue).
std::string fixedTablesSql();

struct FixedView {
    const char* name;
    const char* comment;
    const char* select;
    const char* columns;   // "NAME TYPE, ...": the declared type of each column
};
// The views, in the order the dictionary lists them.
const std::vector<FixedView>& fixedViews();

// Records the declared types of the views' columns in the catalogue (the
// SYS rows of ZDL_VIEW_COLUMNS), which describes and fetches read.
int declareFixedViews(sqlite3* sys, Diag& d);

// Makes the session's in-memory schema for a database that is not open:
// DUAL, the tables above and the fixed views, in main and in an attached
// SYS, so that both SYS.DUAL and V$SGA name them.
int fixedSessionSchema(Session& s, Diag& d);

// The SQL functions of the views.
int registerInstanceFunctions(Session& s, Diag& d);
bool isInstanceFunction(const char* name);

// One row of V$PDBS.
struct ContainerRow {
    int64_t id = 0;
    std::string name;
    std::string openMode;   // MOUNTED, READ WRITE, READ ONLY
    bool restricted = false;
};
std::vector<ContainerRow> containerRows(const Session& s);

// SYS_CONTEXT('USERENV', ...): the container the session is in.
int64_t sessionContainerId(const Session& s);
std::string sessionContainerName(const Session& s);
std::string sessionCdbName(const Session& s);   // empty outside a container database

}  // namespace zeng
