// The dictionary views: USER_TABLES, ALL_OBJECTS, DICTIONARY and their
// kin.  Each is a SQLite view of SYS's, read-only like the rest of SYS,
// over catalogue tables that this module keeps in step with the schema
// files (ZDL_OBJECTS, ZDL_COLUMNS, ...).  The views are kept here, not in
// the SYS file: every connection that reads a file parses every view in
// it, and a session names few of them.  A session's connection makes each
// as a view of its temporary schema the first time a statement of the
// session names it (dictionaryViewReady); the statement then reads it
// there, while the catalogue, DESCRIBE, grants and synonyms know it as
// SYS's.  A view may
// read the catalogue's ZDL_ tables; a user's own SQL may not (rules.cpp
// lets a ZDL_ table be read only on behalf of a view listed here), so the
// views are the only way into the catalogue and they never show a
// password hash.
//
// Keeping in step.  A schema file's objects (tables, views, indexes,
// triggers) and the SYS-held ones (sequences, synonyms, stored units) are
// copied into the catalogue per owner by syncOwner: it builds the owner's
// rows, compares their digest with the one kept, and rewrites the owner's
// rows only when something changed (CREATED survives, LAST_DDL_TIME moves
// when the object's definition changed).  It runs after every definition a
// session makes (dictionaryChanged), for a user made or dropped, for the
// session user when its session first reads a dictionary view (unless its
// transaction has written SYS's file), and for every owner when a database first gains the views
// or their definitions change.
//
// Adding a view:
//   1. If it needs rows the catalogue does not hold yet, add the table to
//      kTablesSql in dictionary.cpp (CREATE TABLE IF NOT EXISTS, so that
//      older databases gain it) and fill it where the rows change (data of
//      a schema file: in collectFile, so that syncOwner keeps it).  Name it
//      ZDL_...: user SQL cannot read it except through a listed view.
//   2. Add an entry {name, comment, select, withDba} to kViews in
//      dictionary.cpp.  The select reads only tables of SYS.  Give every
//      column a declared type by reading it from a table column
//      (VARCHAR2(n); NUMBER holding number keys, numeric.h; DATE TEXT
//      holding ISO text; ZDL_DICT_VALUES has a typed NULL of each and the
//      usual constants), so that describes and fetches type it as the
//      server does.  A USER_ view filters on OWNER = ZDL_USER(); an ALL_
//      view on $SEES(owner column,object column), which becomes "its own,
//      granted to it or PUBLIC, or it sees all" (ZDL_DICT_SEES_ALL()).
//      withDba adds the DBA_ twin (the same select seeing everything),
//      which only administrators may read.
//   3. Raise kDictionaryVersion: databases then list the views again.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/diag.h"

namespace zeng {

struct Session;

// Raised whenever a view's definition or the list of views changes.
inline constexpr int kDictionaryVersion = 8;

// Creates the dictionary's tables when missing and lists the views again
// (dropping any the SYS file of an older database holds) when the
// database's dictionary version is not kDictionaryVersion.  `remade` tells
// whether they were (the owners then need a sync).
int ensureDictionary(sqlite3* sys, bool& remade, Diag& d);

// Brings the catalogue rows of `owner` (a user, or PUBLIC for public
// synonyms) in step with its schema file and SYS-held objects; an owner
// that no longer exists loses its rows.
// `sys` is the catalogue connection, `dir` the database directory.
int syncOwner(sqlite3* sys, const std::string& dir, std::string_view owner, Diag& d);
// Every user and PUBLIC.
int syncAllOwners(sqlite3* sys, const std::string& dir, Diag& d);

// After a definition by the session: its own schema, PUBLIC, and (for an
// administrator, who may define in others) every schema it has attached.
// A failure leaves the rows as they were until the next sync; the
// definition itself stands.
void dictionaryChanged(Session& s);

// True when `name` is one of the dictionary views (any case); `dbaOnly`
// tells whether it is a DBA_ view.
bool isDictionaryView(const char* name, bool* dbaOnly = nullptr);

// The schema a statement reads the dictionary views from.
inline constexpr const char* kDictionaryViewSchema = "temp";
// True when `name` (any case) is a dictionary view and the session's
// connection has it in kDictionaryViewSchema, made there now when this is
// the first time; false for any other name.  A database that is not open
// keeps its fixed views where they are (instance_fixed.h): false there.
bool dictionaryViewReady(Session& s, std::string_view name);
// The schema of the session's connection that holds the object `name`
// of schema `db` (as the connection names it: "main", "SYS", another
// user's): kDictionaryViewSchema for a dictionary view of SYS's file (made
// there if need be), else `db`.
std::string dictionarySchemaOf(Session& s, const std::string& db, std::string_view name);
// For the generator (sqltree.h, Catalog::readFrom): the schema a statement
// reads `object` of schema `owner` from, kDictionaryViewSchema for a
// dictionary view, empty for any other object.
std::string dictionaryReadFrom(Session& s, const std::string& owner, const std::string& object);
// A rollback takes with it the views made inside its transaction: before
// a statement, those a session made and lost are made again.
void keepDictionaryViews(Session& s);

// For a view of the sessions' statistics (a name of SYS): the query of the
// engine's own tables that a statement reads in its place (sessionstats.h);
// null for any other name.
const char* statisticsSource(std::string_view name);

// The SQL functions the views call: ZDL_DICT_SEES_ALL() and the value of a
// parameter in effect (V$PARAMETER).
int registerDictionaryFunctions(Session& s, Diag& d);
bool isDictionaryFunction(const char* name);

// The database's name: the last part of its directory.
std::string databaseName(const Session& s);
// The container a session works in.  A database that is no container
// database is one container, its whole self, numbered kContainerId and
// named as the database; in a container database the root is CDB$ROOT and
// each pluggable database its own (instance_fixed.h).  SYS_CONTEXT's CON_ID
// and CON_NAME and V$PDBS all answer from here.
inline constexpr int64_t kContainerId = 0;
int64_t containerId(const Session& s);
std::string containerName(const Session& s);

}  // namespace zeng
