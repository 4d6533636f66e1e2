// The dictionary views and the catalogue rows behind them; see dictionary.h.
// Names reach the catalogue only as bound values; the schema files are
// read through connections of their own, opened read-only.
#include "engine/dictionary.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "engine/catalogue.h"
#include "engine/codes.h"
#include "engine/database.h"
#include "engine/ddlcons.h"
#include "engine/grants.h"
#include "engine/identifier.h"
#include "engine/instance_fixed.h"
#include "engine/numeric.h"
#include "engine/objtype.h"
#include "engine/privileges.h"
#include "engine/session.h"
#include "engine/sqlfnargs.h"
#include "engine/sqlite_util.h"
#include "engine/types.h"

namespace zeng {
namespace {

// Serves the data dictionary views from catalogue tables in SYS's file. ensureDictionary makes the
// tables and lists the view names when the stored version differs. syncOwner gathers an owner's
// objects from its schema file and from SYS's rows, and rewrites the owner's catalogue rows only
// when their digest changed. A statement that names a view passes through dictionaryViewReady,
// which brings the user's rows up to date and makes a temporary view on the session's connection.
// registerDictionaryFunctions must have run on that connection for views that call the functions
// here, and keepDictionaryViews makes again what a rollback took away.
constexpr const char* kTablesSql = R"sql(
CREATE TABLE IF NOT EXISTS ZDL_OBJECTS(OWNER VARCHAR2(128) NOT NULL, OBJECT_NAME VARCHAR2(128) NOT NULL,
  OBJECT_TYPE VARCHAR2(23) NOT NULL, STATUS VARCHAR2(7) NOT NULL, CREATED DATE TEXT NOT NULL,
  LAST_DDL_TIME DATE TEXT NOT NULL, SIGNATURE TEXT, TABLE_OWNER VARCHAR2(128), TABLE_NAME VARCHAR2(128),
  UNIQUENESS VARCHAR2(9), TEXT_LENGTH NUMBER, TEXT LONG TEXT, PRIMARY KEY(OWNER, OBJECT_NAME, OBJECT_TYPE));
CREATE TABLE IF NOT EXISTS ZDL_COLUMNS(OWNER VARCHAR2(128) NOT NULL, TABLE_NAME VARCHAR2(128) NOT NULL,
  COLUMN_NAME VARCHAR2(128) NOT NULL, DATA_TYPE VARCHAR2(128), DATA_LENGTH NUMBER, DATA_PRECISION NUMBER,
  DATA_SCALE NUMBER, NULLABLE VARCHAR2(1), COLUMN_ID NUMBER, DATA_DEFAULT LONG TEXT, CHAR_LENGTH NUMBER,
  CHAR_USED VARCHAR2(1), PRIMARY KEY(OWNER, TABLE_NAME, COLUMN_NAME));
CREATE TABLE IF NOT EXISTS ZDL_IND_COLUMNS(OWNER VARCHAR2(128) NOT NULL, INDEX_NAME VARCHAR2(128) NOT NULL,
  TABLE_NAME VARCHAR2(128), COLUMN_NAME VARCHAR2(4000), COLUMN_POSITION NUMBER, DESCEND VARCHAR2(4));
CREATE TABLE IF NOT EXISTS ZDL_DICT_USERS(USERNAME VARCHAR2(128) PRIMARY KEY, USER_ID NUMBER,
  CREATED DATE TEXT);
CREATE TABLE IF NOT EXISTS ZDL_DICT_STATE(OWNER TEXT PRIMARY KEY, DIGEST TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS ZDL_DICTIONARY(TABLE_NAME VARCHAR2(128) PRIMARY KEY, COMMENTS VARCHAR2(4000));
CREATE TABLE IF NOT EXISTS ZDL_DICT_VALUES(N NUMBER, D DATE TEXT, V VARCHAR2(128), TABLESPACE VARCHAR2(30),
  TEMP_TABLESPACE VARCHAR2(30), N1 VARCHAR2(1), Y1 VARCHAR2(1), NO3 VARCHAR2(3), YES3 VARCHAR2(3),
  NORMAL VARCHAR2(27), TAB VARCHAR2(11));
CREATE TABLE IF NOT EXISTS ZDL_SYS_PRIVILEGE_NAMES(BIT INTEGER NOT NULL, PRIVILEGE VARCHAR2(40) NOT NULL);
CREATE TABLE IF NOT EXISTS ZDL_DICT_PARAMETERS(NUM NUMBER, NAME VARCHAR2(80), TYPE NUMBER, TYPE_NAME VARCHAR2(11),
  DEFAULT_VALUE VARCHAR2(255), ISSES_MODIFIABLE VARCHAR2(5), ISSYS_MODIFIABLE VARCHAR2(9),
  DESCRIPTION VARCHAR2(255), STORED_NAME TEXT);
CREATE TABLE IF NOT EXISTS ZDL_DICT_INSTANCE(SID VARCHAR2(80), CON_ID NUMBER, OPEN_MODE VARCHAR2(10));
INSERT INTO ZDL_DICT_VALUES SELECT NULL, NULL, NULL, 'USERS', 'TEMP', 'N', 'Y', 'NO', 'YES', 'NORMAL', 'TABLE'
  WHERE NOT EXISTS (SELECT 1 FROM ZDL_DICT_VALUES);
)sql";

// The views.  $SEES(owner,object) stands for "the session may see this
// object": its own, granted to it or to PUBLIC, or any for one who sees
// all.  A view marked withDba also gets a DBA_ twin that sees everything.
struct View {
    // Written in upper case, since this spelling is the one the view is created and listed under;
    // look-ups go through iequals and take any case.
    const char* name;
    // Shown as COMMENTS in DICTIONARY. A DBA_ twin is listed with the same comment.
    const char* comment;
    // A template, not yet runnable SQL: expandSelect replaces the $SEES marks and
    // withCatalogueSchema then adds the schema to the tables. Any bare word that starts with ZDL_
    // is taken for a table unless "(" or "." follows it, so a column of such a name has to be
    // written with its table's alias.
    const char* select;
    // Allowed only for a name that starts with ALL_, because dbaName replaces the first four
    // characters. The twin shares this select, so whatever limits the rows outside a $SEES mark
    // limits the twin too.
    bool withDba = false;
    bool adminOnly = false;   // read by administrators only, as the DBA_ views
};

// Kept once for USER_RECYCLEBIN and RECYCLEBIN, so that the two names cannot drift apart.
constexpr const char* kRecycleBinSelect =
    "SELECT OBJECT_NAME, ORIGINAL_NAME, OPERATION, TYPE, TS_NAME, CREATETIME, DROPTIME, DROPSCN, CAN_UNDROP, "
    "CAN_PURGE FROM ZDL_RECYCLEBIN WHERE OWNER = ZDL_USER()";

// Returns no rows: the one row of ZDL_DICT_VALUES has NULL in N, and the condition asks for the
// opposite. What counts is the list of column names and their declared types, which must match the
// columns statisticsSource selects.
constexpr const char* kSesstatShape =
    "SELECT v.N SID, v.N \"STATISTIC#\", v.N VALUE FROM ZDL_DICT_VALUES v WHERE v.N IS NOT NULL";
// Empty in the same way. V lends its text type to NAME, and N its number type to the other two
// columns.
constexpr const char* kStatnameShape =
    "SELECT v.N \"STATISTIC#\", v.V NAME, v.N CLASS FROM ZDL_DICT_VALUES v WHERE v.N IS NOT NULL";

// Many selects join ZDL_DICT_VALUES without a condition, to get constants and NULLs that come with
// a declared column type. That table must hold exactly one row: with none these views would be
// empty, with two each object would show twice. The selects are read from here whenever a session
// makes a view, but names and comments reach ZDL_DICTIONARY only through ensureDictionary, so a
// view added or renamed here needs a new kDictionaryVersion to be listed.
constexpr View kViews[] = {
    {"DICTIONARY", "Description of data dictionary tables and views",
     "SELECT TABLE_NAME, COMMENTS FROM ZDL_DICTIONARY"},
    {"DICT", "Synonym for DICTIONARY", "SELECT TABLE_NAME, COMMENTS FROM ZDL_DICTIONARY"},
    {"USER_TABLES", "Description of the user's own relational tables",
     "SELECT o.OBJECT_NAME TABLE_NAME, v.TABLESPACE TABLESPACE_NAME, v.V CLUSTER_NAME, v.V IOT_NAME, o.STATUS, "
     "v.N NUM_ROWS, v.N BLOCKS, v.N AVG_ROW_LEN, v.D LAST_ANALYZED, v.YES3 LOGGING, v.NO3 PARTITIONED, "
     "v.N1 TEMPORARY, v.NO3 NESTED, v.NO3 READ_ONLY, v.NO3 DROPPED FROM ZDL_OBJECTS o, ZDL_DICT_VALUES v "
     "WHERE o.OWNER = ZDL_USER() AND o.OBJECT_TYPE = 'TABLE'"},
    {"ALL_TABLES", "Description of relational tables accessible to the user",
     "SELECT o.OWNER, o.OBJECT_NAME TABLE_NAME, v.TABLESPACE TABLESPACE_NAME, v.V CLUSTER_NAME, v.V IOT_NAME, "
     "o.STATUS, v.N NUM_ROWS, v.N BLOCKS, v.N AVG_ROW_LEN, v.D LAST_ANALYZED, v.YES3 LOGGING, v.NO3 PARTITIONED, "
     "v.N1 TEMPORARY, v.NO3 NESTED, v.NO3 READ_ONLY, v.NO3 DROPPED FROM ZDL_OBJECTS o, ZDL_DICT_VALUES v "
     "WHERE o.OBJECT_TYPE = 'TABLE' AND $SEES(o.OWNER,o.OBJECT_NAME)", true},
    {"USER_TAB_COLUMNS", "Columns of user's tables and views",
     "SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, COLUMN_ID, "
     "DATA_DEFAULT, CHAR_LENGTH, CHAR_USED FROM ZDL_COLUMNS WHERE OWNER = ZDL_USER()"},
    {"ALL_TAB_COLUMNS", "Columns of user's tables and views and those accessible to the user",
     "SELECT c.OWNER, c.TABLE_NAME, c.COLUMN_NAME, c.DATA_TYPE, c.DATA_LENGTH, c.DATA_PRECISION, c.DATA_SCALE, "
     "c.NULLABLE, c.COLUMN_ID, c.DATA_DEFAULT, c.CHAR_LENGTH, c.CHAR_USED FROM ZDL_COLUMNS c "
     "WHERE $SEES(c.OWNER,c.TABLE_NAME)", true},
    {"USER_OBJECTS", "Objects owned by the user",
     "SELECT o.OBJECT_NAME, v.V SUBOBJECT_NAME, o.OBJECT_TYPE, o.CREATED, o.LAST_DDL_TIME, o.STATUS, "
     "v.N1 TEMPORARY, v.N1 GENERATED, v.N1 SECONDARY FROM ZDL_OBJECTS o, ZDL_DICT_VALUES v "
     "WHERE o.OWNER = ZDL_USER()"},
    {"ALL_OBJECTS", "Objects accessible to the user",
     "SELECT o.OWNER, o.OBJECT_NAME, v.V SUBOBJECT_NAME, o.OBJECT_TYPE, o.CREATED, o.LAST_DDL_TIME, o.STATUS, "
     "v.N1 TEMPORARY, v.N1 GENERATED, v.N1 SECONDARY FROM ZDL_OBJECTS o, ZDL_DICT_VALUES v "
     "WHERE o.OWNER = 'PUBLIC' OR $SEES(o.OWNER,o.OBJECT_NAME)", true},
    {"USER_VIEWS", "Description of the user's own views",
     "SELECT OBJECT_NAME VIEW_NAME, TEXT_LENGTH, TEXT FROM ZDL_OBJECTS WHERE OWNER = ZDL_USER() "
     "AND OBJECT_TYPE = 'VIEW'"},
    {"ALL_VIEWS", "Description of views accessible to the user",
     "SELECT o.OWNER, o.OBJECT_NAME VIEW_NAME, o.TEXT_LENGTH, o.TEXT FROM ZDL_OBJECTS o "
     "WHERE o.OBJECT_TYPE = 'VIEW' AND $SEES(o.OWNER,o.OBJECT_NAME)", true},
    {"USER_INDEXES", "Description of the user's own indexes",
     "SELECT o.OBJECT_NAME INDEX_NAME, v.NORMAL INDEX_TYPE, o.TABLE_OWNER, o.TABLE_NAME, v.TAB TABLE_TYPE, "
     "o.UNIQUENESS, v.TABLESPACE TABLESPACE_NAME, o.STATUS FROM ZDL_OBJECTS o, ZDL_DICT_VALUES v "
     "WHERE o.OWNER = ZDL_USER() AND o.OBJECT_TYPE = 'INDEX'"},
    {"ALL_INDEXES", "Descriptions of indexes on tables accessible to the user",
     "SELECT o.OWNER, o.OBJECT_NAME INDEX_NAME, v.NORMAL INDEX_TYPE, o.TABLE_OWNER, o.TABLE_NAME, "
     "v.TAB TABLE_TYPE, o.UNIQUENESS, v.TABLESPACE TABLESPACE_NAME, o.STATUS FROM ZDL_OBJECTS o, "
     "ZDL_DICT_VALUES v WHERE o.OBJECT_TYPE = 'INDEX' AND $SEES(o.TABLE_OWNER,o.TABLE_NAME)", true},
    {"USER_IND_COLUMNS", "Columns comprising user's indexes and indexes on user's tables",
     "SELECT INDEX_NAME, TABLE_NAME, COLUMN_NAME, COLUMN_POSITION, DESCEND FROM ZDL_IND_COLUMNS "
     "WHERE OWNER = ZDL_USER()"},
    {"ALL_IND_COLUMNS", "Columns comprising indexes on accessible tables",
     "SELECT c.OWNER INDEX_OWNER, c.INDEX_NAME, c.OWNER TABLE_OWNER, c.TABLE_NAME, c.COLUMN_NAME, "
     "c.COLUMN_POSITION, c.DESCEND FROM ZDL_IND_COLUMNS c WHERE $SEES(c.OWNER,c.TABLE_NAME)", true},
    {"USER_SEQUENCES", "Description of the user's own sequences",
     "SELECT s.SEQUENCE_NAME, s.MIN_VALUE, s.MAX_VALUE, s.INCREMENT_BY, s.CYCLE_FLAG, v.N1 ORDER_FLAG, "
     "s.CACHE_SIZE, s.LAST_NUMBER FROM ZDL_SEQUENCES s, ZDL_DICT_VALUES v WHERE s.OWNER = ZDL_USER()"},
    {"ALL_SEQUENCES", "Description of sequences accessible to the user",
     "SELECT s.OWNER SEQUENCE_OWNER, s.SEQUENCE_NAME, s.MIN_VALUE, s.MAX_VALUE, s.INCREMENT_BY, s.CYCLE_FLAG, "
     "v.N1 ORDER_FLAG, s.CACHE_SIZE, s.LAST_NUMBER FROM ZDL_SEQUENCES s, ZDL_DICT_VALUES v "
     "WHERE $SEES(s.OWNER,s.SEQUENCE_NAME)", true},
    {"USER_SYNONYMS", "The user's private synonyms",
     "SELECT o.OBJECT_NAME SYNONYM_NAME, o.TABLE_OWNER, o.TABLE_NAME, v.V DB_LINK FROM ZDL_OBJECTS o, "
     "ZDL_DICT_VALUES v WHERE o.OWNER = ZDL_USER() AND o.OBJECT_TYPE = 'SYNONYM'"},
    {"ALL_SYNONYMS", "All synonyms for base objects accessible to the user and session",
     "SELECT o.OWNER, o.OBJECT_NAME SYNONYM_NAME, o.TABLE_OWNER, o.TABLE_NAME, v.V DB_LINK FROM ZDL_OBJECTS o, "
     "ZDL_DICT_VALUES v WHERE o.OBJECT_TYPE = 'SYNONYM' AND (o.OWNER = 'PUBLIC' OR "
     "$SEES(o.OWNER,o.OBJECT_NAME))", true},
    {"ALL_USERS", "Information about all users of the database",
     "SELECT USERNAME, USER_ID, CREATED FROM ZDL_DICT_USERS"},
    {"USER_USERS", "Information about the current user",
     "SELECT i.USERNAME, i.USER_ID, u.ACCOUNT_STATUS, v.TABLESPACE DEFAULT_TABLESPACE, "
     "v.TEMP_TABLESPACE TEMPORARY_TABLESPACE, i.CREATED FROM ZDL_DICT_USERS i, ZDL_USERS u, ZDL_DICT_VALUES v "
     "WHERE i.USERNAME = ZDL_USER() AND u.USER_NAME = i.USERNAME"},
    {"DBA_USERS", "Information about all users of the database",
     "SELECT i.USERNAME, i.USER_ID, u.ACCOUNT_STATUS, v.TABLESPACE DEFAULT_TABLESPACE, "
     "v.TEMP_TABLESPACE TEMPORARY_TABLESPACE, i.CREATED FROM ZDL_DICT_USERS i, ZDL_USERS u, ZDL_DICT_VALUES v "
     "WHERE u.USER_NAME = i.USERNAME"},
    {"USER_TAB_PRIVS", "Grants on objects for which the user is the owner, grantor or grantee",
     "SELECT g.GRANTEE, g.OWNER, g.OBJECT_NAME TABLE_NAME, g.GRANTOR, g.PRIVILEGE, v.NO3 GRANTABLE, "
     "v.NO3 HIERARCHY FROM ZDL_GRANTS g, ZDL_DICT_VALUES v WHERE ZDL_USER() IN (g.GRANTEE, g.OWNER, g.GRANTOR)"},
    {"ALL_TAB_PRIVS", "Grants on objects for which the user or PUBLIC is the grantee",
     "SELECT g.GRANTOR, g.GRANTEE, g.OWNER TABLE_SCHEMA, g.OBJECT_NAME TABLE_NAME, g.PRIVILEGE, "
     "v.NO3 GRANTABLE, v.NO3 HIERARCHY FROM ZDL_GRANTS g, ZDL_DICT_VALUES v "
     "WHERE ZDL_USER() IN (g.GRANTEE, g.OWNER, g.GRANTOR) OR g.GRANTEE = 'PUBLIC' OR ZDL_DICT_SEES_ALL() = 1"},
    {"DBA_TAB_PRIVS", "All grants on objects in the database",
     "SELECT g.GRANTEE, g.OWNER, g.OBJECT_NAME TABLE_NAME, g.GRANTOR, g.PRIVILEGE, v.NO3 GRANTABLE, "
     "v.NO3 HIERARCHY FROM ZDL_GRANTS g, ZDL_DICT_VALUES v"},
    {"USER_SYS_PRIVS", "System privileges granted to current user",
     "SELECT u.USER_NAME USERNAME, p.PRIVILEGE, v.NO3 ADMIN_OPTION FROM ZDL_USERS u, ZDL_SYS_PRIVILEGE_NAMES p, "
     "ZDL_DICT_VALUES v WHERE u.USER_NAME = ZDL_USER() AND (u.PRIVILEGES & p.BIT) <> 0"},
    {"DBA_SYS_PRIVS", "System privileges granted to users",
     "SELECT u.USER_NAME GRANTEE, p.PRIVILEGE, v.NO3 ADMIN_OPTION FROM ZDL_USERS u, ZDL_SYS_PRIVILEGE_NAMES p, "
     "ZDL_DICT_VALUES v WHERE (u.PRIVILEGES & p.BIT) <> 0"},
    {"SESSION_PRIVS", "Privileges which the user currently has set",
     "SELECT p.PRIVILEGE FROM ZDL_SYS_PRIVILEGE_NAMES p WHERE ZDL_KVL_SEES_ALL() = 1 OR EXISTS (SELECT 1 "
     "FROM ZDL_USERS u WHERE u.USER_NAME = ZDL_USER() AND (u.PRIVILEGES & p.BIT) <> 0)"},
    // The instance: its parameters (those the database keeps, the session's
    // language settings, facts of the database) and its one container.
    {"V$PARAMETER", "Parameters in effect for the session",
     "SELECT p.NUM, p.NAME, p.TYPE, ZDL_DICT_PARAMETER(p.NAME) VALUE, ZDL_DICT_PARAMETER(p.NAME) DISPLAY_VALUE, "
     "p.DEFAULT_VALUE, CASE WHEN f.NAME IS NULL THEN 'TRUE' ELSE 'FALSE' END ISDEFAULT, p.ISSES_MODIFIABLE, "
     "p.ISSYS_MODIFIABLE, CASE WHEN p.ISSES_MODIFIABLE = 'TRUE' AND ZDL_DICT_PARAMETER(p.NAME) IS NOT p.DEFAULT_VALUE "
     "THEN 'MODIFIED' ELSE 'FALSE' END ISMODIFIED, p.DESCRIPTION FROM ZDL_DICT_PARAMETERS p "
     "LEFT JOIN ZDL_PARAMETERS f ON f.NAME = p.STORED_NAME", false, true},
    {"V$SPPARAMETER", "Parameters kept by the database",
     "SELECT i.SID, p.NAME, p.TYPE_NAME TYPE, f.VALUE, f.VALUE DISPLAY_VALUE, "
     "CASE WHEN f.NAME IS NULL THEN 'FALSE' ELSE 'TRUE' END ISSPECIFIED, p.NUM ORDINAL, v.V UPDATE_COMMENT "
     "FROM ZDL_DICT_PARAMETERS p LEFT JOIN ZDL_PARAMETERS f ON f.NAME = p.STORED_NAME, ZDL_DICT_INSTANCE i, "
     "ZDL_DICT_VALUES v", false, true},
    // The sessions' statistics (sessionstats.h).  These views give the
    // columns and their types; a statement that names one reads the
    // engine's own tables in its place (statisticsSource).
    {"V$MYSTAT", "Statistics of the current session", kSesstatShape},
    {"V_$MYSTAT", "Statistics of the current session", kSesstatShape},
    {"V$SESSTAT", "Statistics of the sessions", kSesstatShape},
    {"V_$SESSTAT", "Statistics of the sessions", kSesstatShape},
    {"V$STATNAME", "Names of the session statistics", kStatnameShape},
    {"V_$STATNAME", "Names of the session statistics", kStatnameShape},
    // The recycle bin (catalogue.h): the tables DROP TABLE set aside, and
    // their indexes.
    {"USER_RECYCLEBIN", "User view of his recyclebin", kRecycleBinSelect},
    {"RECYCLEBIN", "Synonym for USER_RECYCLEBIN", kRecycleBinSelect},
    {"DBA_RECYCLEBIN", "Description of the Recyclebin view accessible to the user",
     "SELECT OWNER, OBJECT_NAME, ORIGINAL_NAME, OPERATION, TYPE, TS_NAME, CREATETIME, DROPTIME, DROPSCN, "
     "CAN_UNDROP, CAN_PURGE FROM ZDL_RECYCLEBIN"},
    // Over the stored units' rows (engine/kavel keeps them, and gives the
    // ZDL_KVL_ functions).
    {"USER_SOURCE", "Source of stored objects accessible to the user",
     "SELECT NAME, TYPE, LINE, TEXT FROM ZDL_SOURCE WHERE OWNER = ZDL_USER()"},
    {"ALL_SOURCE", "Current source on stored objects that user is allowed to create",
     "SELECT OWNER, NAME, TYPE, LINE, TEXT FROM ZDL_SOURCE WHERE OWNER = ZDL_USER() OR ZDL_KVL_SEES_ALL() = 1"},
    {"USER_ERRORS", "Current errors on stored objects owned by the user",
     "SELECT NAME, TYPE, SEQUENCE, LINE, POSITION, TEXT, 'ERROR' ATTRIBUTE, 0 MESSAGE_NUMBER FROM ZDL_ERRORS "
     "WHERE OWNER = ZDL_USER()"},
    {"ALL_ERRORS", "Current errors on stored objects that user is allowed to create",
     "SELECT OWNER, NAME, TYPE, SEQUENCE, LINE, POSITION, TEXT, 'ERROR' ATTRIBUTE, 0 MESSAGE_NUMBER FROM ZDL_ERRORS "
     "WHERE OWNER = ZDL_USER() OR ZDL_KVL_SEES_ALL() = 1"},
    {"USER_ARGUMENTS", "Arguments in object accessible to the user",
     "SELECT PACKAGE_NAME, OBJECT_NAME, ARGUMENT_NAME, POSITION, SEQUENCE, DATA_TYPE, IN_OUT, DEFAULTED "
     "FROM ZDL_ARGUMENTS WHERE OWNER = ZDL_USER()"},
    {"ALL_ARGUMENTS", "Arguments in object accessible to the user",
     "SELECT OWNER, PACKAGE_NAME, OBJECT_NAME, ARGUMENT_NAME, POSITION, SEQUENCE, DATA_TYPE, IN_OUT, DEFAULTED "
     "FROM ZDL_ARGUMENTS WHERE OWNER = ZDL_USER() OR ZDL_KVL_SEES_ALL() = 1"},
    {"V$SESSION", "Synonym for V_$SESSION",
     "SELECT 1 SID, ZDL_USER() USERNAME, ZDL_KVL_MODULE() MODULE, ZDL_KVL_ACTION() ACTION, "
     "ZDL_KVL_CLIENT_INFO() CLIENT_INFO, 'ACTIVE' STATUS FROM DUAL"},
    // User-defined types (engine/objtype.h keeps their rows).  SYS's are
    // every user's.
    {"USER_TYPES", "Description of the user's own types",
     "SELECT t.NAME TYPE_NAME, t.TYPECODE, t.ATTRIBUTES, t.METHODS, v.NO3 PREDEFINED, t.INCOMPLETE, "
     "t.FINAL_FLAG FINAL, t.INSTANTIABLE_FLAG INSTANTIABLE FROM ZDL_TYPES t, ZDL_DICT_VALUES v "
     "WHERE t.OWNER = ZDL_USER()"},
    {"ALL_TYPES", "Description of types accessible to the user",
     "SELECT t.OWNER, t.NAME TYPE_NAME, t.TYPECODE, t.ATTRIBUTES, t.METHODS, v.NO3 PREDEFINED, t.INCOMPLETE, "
     "t.FINAL_FLAG FINAL, t.INSTANTIABLE_FLAG INSTANTIABLE FROM ZDL_TYPES t, ZDL_DICT_VALUES v "
     "WHERE t.OWNER = 'SYS' OR $SEES(t.OWNER,t.NAME)", true},
    {"USER_TYPE_ATTRS", "Description of attributes of the user's own types",
     "SELECT t.NAME TYPE_NAME, a.NAME ATTR_NAME, a.ATTR_TYPE_MOD, a.ATTR_TYPE_OWNER, a.ATTR_TYPE_NAME, a.LENGTH, "
     "a.PRECISION, a.SCALE, a.ATTR_NO FROM ZDL_TYPES t, ZDL_TYPE_ATTRS a WHERE a.TYPE_ID = t.TYPE_ID "
     "AND t.OWNER = ZDL_USER()"},
    {"ALL_TYPE_ATTRS", "Description of attributes of types accessible to the user",
     "SELECT t.OWNER, t.NAME TYPE_NAME, a.NAME ATTR_NAME, a.ATTR_TYPE_MOD, a.ATTR_TYPE_OWNER, a.ATTR_TYPE_NAME, "
     "a.LENGTH, a.PRECISION, a.SCALE, a.ATTR_NO FROM ZDL_TYPES t, ZDL_TYPE_ATTRS a WHERE a.TYPE_ID = t.TYPE_ID "
     "AND (t.OWNER = 'SYS' OR $SEES(t.OWNER,t.NAME))", true},
    {"USER_TYPE_METHODS", "Description of methods of the user's own types",
     "SELECT t.NAME TYPE_NAME, m.NAME METHOD_NAME, m.METHOD_NUMBER METHOD_NO, m.METHOD_TYPE, m.PARAMETERS, "
     "m.RESULTS, m.FINAL_FLAG FINAL, m.INSTANTIABLE_FLAG INSTANTIABLE, v.NO3 OVERRIDING, v.NO3 INHERITED "
     "FROM ZDL_TYPES t, ZDL_TYPE_METHODS m, ZDL_DICT_VALUES v WHERE m.TYPE_ID = t.TYPE_ID "
     "AND t.OWNER = ZDL_USER()"},
    {"ALL_TYPE_METHODS", "Description of methods of types accessible to the user",
     "SELECT t.OWNER, t.NAME TYPE_NAME, m.NAME METHOD_NAME, m.METHOD_NUMBER METHOD_NO, m.METHOD_TYPE, "
     "m.PARAMETERS, m.RESULTS, m.FINAL_FLAG FINAL, m.INSTANTIABLE_FLAG INSTANTIABLE, v.NO3 OVERRIDING, "
     "v.NO3 INHERITED FROM ZDL_TYPES t, ZDL_TYPE_METHODS m, ZDL_DICT_VALUES v WHERE m.TYPE_ID = t.TYPE_ID "
     "AND (t.OWNER = 'SYS' OR $SEES(t.OWNER,t.NAME))", true},
    {"USER_COLL_TYPES", "Description of the user's own named collection types",
     "SELECT t.NAME TYPE_NAME, t.COLL_TYPE, t.COLL_UPPER_BOUND UPPER_BOUND, t.ELEM_TYPE_MOD, t.ELEM_TYPE_OWNER, "
     "t.ELEM_TYPE_NAME, t.ELEM_LENGTH LENGTH, t.ELEM_PRECISION PRECISION, t.ELEM_SCALE SCALE FROM ZDL_TYPES t "
     "WHERE t.OWNER = ZDL_USER() AND t.COLL_TYPE IS NOT NULL"},
    {"ALL_COLL_TYPES", "Description of named collection types accessible to the user",
     "SELECT t.OWNER, t.NAME TYPE_NAME, t.COLL_TYPE, t.COLL_UPPER_BOUND UPPER_BOUND, t.ELEM_TYPE_MOD, "
     "t.ELEM_TYPE_OWNER, t.ELEM_TYPE_NAME, t.ELEM_LENGTH LENGTH, t.ELEM_PRECISION PRECISION, t.ELEM_SCALE SCALE "
     "FROM ZDL_TYPES t WHERE t.COLL_TYPE IS NOT NULL AND (t.OWNER = 'SYS' OR $SEES(t.OWNER,t.NAME))", true},
    // Constraints (engine/ddlcons.h keeps their rows).
    {"USER_CONSTRAINTS", "Constraint definitions on user's own tables",
     "SELECT OWNER, CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME, SEARCH_CONDITION, R_OWNER, R_CONSTRAINT_NAME, "
     "DELETE_RULE, STATUS, GENERATED FROM ZDL_CONSTRAINTS WHERE OWNER = ZDL_USER()"},
    {"ALL_CONSTRAINTS", "Constraint definitions on accessible tables",
     "SELECT c.OWNER, c.CONSTRAINT_NAME, c.CONSTRAINT_TYPE, c.TABLE_NAME, c.SEARCH_CONDITION, c.R_OWNER, "
     "c.R_CONSTRAINT_NAME, c.DELETE_RULE, c.STATUS, c.GENERATED FROM ZDL_CONSTRAINTS c "
     "WHERE $SEES(c.OWNER,c.TABLE_NAME)", true},
    {"USER_CONS_COLUMNS", "Information about accessible columns in constraint definitions",
     "SELECT OWNER, CONSTRAINT_NAME, TABLE_NAME, COLUMN_NAME, POSITION FROM ZDL_CONS_COLUMNS WHERE OWNER = ZDL_USER()"},
    {"ALL_CONS_COLUMNS", "Information about accessible columns in constraint definitions",
     "SELECT c.OWNER, c.CONSTRAINT_NAME, c.TABLE_NAME, c.COLUMN_NAME, c.POSITION FROM ZDL_CONS_COLUMNS c "
     "WHERE $SEES(c.OWNER,c.TABLE_NAME)", true},
};

// What $SEES(owner,object) becomes.  SYS.DUAL is everyone's.
std::string seesClause(std::string_view owner, std::string_view object) {
    // The arguments are column references as SQL text, such as "o.OWNER", not values. They are
    // pasted into a subquery that uses the alias g, so a select must not pass a reference that
    // starts with g.; it would mean the grant's own column there.
    std::string o(owner), n(object);
    // The outer parentheses keep the ORs together when the mark stands after an AND, as in
    // "o.OBJECT_TYPE = 'VIEW' AND $SEES(...)"; without them a type test would apply to the first
    // alternative only. The tests on the session come before the search of the grants.
    return "(" + o + " = ZDL_USER() OR ZDL_DICT_SEES_ALL() = 1 OR (" + o + " = 'SYS' AND " + n +
           " = 'DUAL') OR EXISTS (SELECT 1 FROM ZDL_GRANTS g WHERE g.OWNER = " + o + " AND g.OBJECT_NAME = " + n +
           " AND g.GRANTEE IN (ZDL_USER(), 'PUBLIC')))";
}

// The select with each $SEES(...) replaced by the clause, or by 1 = 1 for
// a DBA_ twin.
std::string expandSelect(std::string_view sel, bool all) {
    // Copies the template piece by piece: the text up to a mark, then the replacement, then on
    // from behind the mark. A select without marks comes out unchanged.
    std::string out;
    size_t i = 0;
    for (;;) {
        size_t at = sel.find("$SEES(", i);
        if (at == std::string_view::npos) break;
        out.append(sel.substr(i, at - i));
        // The arguments are cut at the first comma and the first closing parenthesis after it, so
        // neither may contain one of its own, and blanks would be kept. For
        // "$SEES(o.OWNER,o.OBJECT_NAME)" at 0 the comma is at 13 and the parenthesis at 27: the
        // owner is the 7 characters from 6, the object the 13 from 14, and the copy goes on at 28.
        size_t comma = sel.find(',', at);
        size_t close = sel.find(')', comma);
        std::string_view owner = sel.substr(at + 6, comma - at - 6);
        std::string_view object = sel.substr(comma + 1, close - comma - 1);
        // A condition that always holds is put in place of the mark, not nothing, so that the AND
        // or OR beside it still has its operand.
        out += all ? std::string("1 = 1") : seesClause(owner, object);
        i = close + 1;
    }
    out.append(sel.substr(i));
    return out;
}

// Skips the four characters of "ALL_": ALL_TABLES gives DBA_TABLES. Callers test withDba first; a
// shorter name would be read past its end.
std::string dbaName(const char* allName) { return std::string("DBA_") + (allName + 4); }

// Plain ASCII without the locale, so that names compare alike on every system; other bytes pass
// unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The first name ends at its zero, the second at its length, and b need not be zero-terminated.
// Both must end at the same place: "DICT" against "DICTIONARY" agrees for four characters and then
// fails, because i is 4 and not 10.
bool iequals(const char* a, std::string_view b) {
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return a[i] == '\0' && i == b.size();
}

// The characters of an unquoted name. With "$" and "#" among them, words like STATISTIC# are taken
// whole and not broken in the middle.
bool identifierChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '#';
}

// The select with each catalogue table it reads (ZDL_ names that are no
// function, and DUAL) named with its schema: a view of the temporary
// schema would otherwise take a table of the user's own of that name.
std::string withCatalogueSchema(std::string_view sel, std::string_view sysAlias) {
    // Walks the select once, sorting it into quoted pieces, single other characters and words;
    // only words can get the schema put before them.
    std::string out;
    size_t i = 0;
    while (i < sel.size()) {
        char c = sel[i];
        // Quoted text is copied with its quotes and never looked into. That matters for the
        // literal 'DUAL' that seesClause writes, which must stay a value. A quote without its
        // partner takes the rest of the text along. A doubled quote simply reads as two pieces
        // side by side.
        if (c == '\'' || c == '"') {
            size_t close = sel.find(c, i + 1);
            close = close == std::string_view::npos ? sel.size() : close + 1;
            out.append(sel.substr(i, close - i));
            i = close;
            continue;
        }
        if (!identifierChar(c)) {
            out.push_back(c);
            ++i;
            continue;
        }
        size_t end = i;
        while (end < sel.size() && identifierChar(sel[end])) ++end;
        std::string_view word = sel.substr(i, end - i);
        // Looks past blanks for the next character without consuming them; they are copied by the
        // following rounds of the loop.
        size_t next = end;
        while (next < sel.size() && sel[next] == ' ') ++next;
        // "(" marks a function such as ZDL_USER(), and "." a word that already qualifies something
        // else; a schema put before either would change what it means.
        bool called = next < sel.size() && (sel[next] == '(' || sel[next] == '.');
        // A word right behind a dot is a column or a name that has its schema already.
        bool qualified = i > 0 && sel[i - 1] == '.';
        // With the alias SYS, "FROM ZDL_OBJECTS o" becomes "FROM "SYS".ZDL_OBJECTS o". The
        // comparison is by exact case, so the selects must write these names in capitals.
        if ((word.substr(0, 4) == "ZDL_" || word == "DUAL") && !called && !qualified)
            out.append("\"").append(sysAlias).append("\".");
        out.append(word);
        i = end;
    }
    return out;
}

// The dictionary view `name` (any case): its name as made and its select.
bool findDictionaryView(std::string_view name, std::string& made, std::string& select) {
    // The engine's own views come before the fixed ones, and the first match ends the search. The
    // two output strings are set only on success.
    for (const View& v : kViews) {
        if (iequals(v.name, name)) {
            // Gives back the table's spelling and not the caller's. dictionaryViewReady compares
            // this form with the names it has noted, so "user_tables" and "USER_TABLES" share one
            // view.
            made = v.name;
            select = expandSelect(v.select, false);
            return true;
        }
        // The twin comes from the same entry; passing true to expandSelect is all that turns the
        // ALL_ select into the DBA_ one.
        if (v.withDba && iequals(dbaName(v.name).c_str(), name)) {
            made = dbaName(v.name);
            select = expandSelect(v.select, true);
            return true;
        }
    }
    // Fixed views bring a finished select, so no marks are expanded in it.
    for (const FixedView& v : fixedViews()) {
        if (iequals(v.name, name)) {
            made = v.name;
            select = v.select;
            return true;
        }
    }
    return false;
}

void bindText(sqlite3_stmt* q, int i, std::string_view t) {
    // SQLITE_TRANSIENT makes SQLite take its own copy at once, which allows callers to pass
    // temporaries. The length is given in bytes, so the text needs no closing zero.
    sqlite3_bind_text(q, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

// A NUMBER column of the catalogue holds number keys, as a user's does.
void bindNumber(sqlite3_stmt* q, int i, int64_t v) {
    znum::Number n;
    // A number the engine's form cannot hold is stored as NULL and not reported.
    if (znum::numFromInt(v, n) != znum::Status::ok) {
        sqlite3_bind_null(q, i);
        return;
    }
    // The value goes in as the encoded bytes and not as an SQLite integer. A column filled this
    // way cannot be used with SQL's bit operators, which is why the privilege bits are bound
    // differently in ensureDictionary.
    uint8_t key[kNumberKeyBytes];
    size_t len = numberKey(n, key);
    sqlite3_bind_blob(q, i, key, static_cast<int>(len), SQLITE_TRANSIENT);
}

// Keeps "no value" apart from 0: NUMBER(5) has scale 0, while a number declared without precision
// has NULL in both columns.
void bindOptNumber(sqlite3_stmt* q, int i, bool has, int64_t v) {
    if (has) bindNumber(q, i, v);
    else sqlite3_bind_null(q, i);
}

// Empty text is stored as NULL. Columns where an empty value must stay text go through bindText
// instead.
void bindOptText(sqlite3_stmt* q, int i, const std::string& t) {
    if (t.empty()) sqlite3_bind_null(q, i);
    else bindText(q, i, t);
}

int rollback(sqlite3* db) {
    // A Diag of its own, so that the caller's records keep the error that led here. The fixed
    // kError lets callers write "return rollback(sys);".
    Diag ignored;
    execInternal(db, "ROLLBACK", ignored);
    return kError;
}

// --- an owner's rows ----------------------------------------------------------

struct ObjectRow {
    // The signature is the text that defines the object: its SQL for tables, views, indexes and
    // triggers, its source for a stored unit, its target for a synonym, nothing for a sequence.
    // writeOwner compares it with the stored one to decide whether LAST_DDL_TIME moves. The table
    // fields name what an index or trigger is on, or what a synonym points to.
    std::string name, type, status = "VALID", signature, tableOwner, tableName, uniqueness, text;
    // Set for views alone; other objects get NULL in both TEXT and TEXT_LENGTH.
    bool hasText = false;
};

// One column as the views show it. The two flags say whether precision and scale have a value at
// all, since 0 is a valid scale; without the flag the number is ignored and NULL is written.
struct ColumnRow {
    std::string table, name, dataType, nullable, dataDefault, charUsed;
    int64_t length = 0, id = 0, charLength = 0, precision = 0, scale = 0;
    bool hasPrecision = false, hasScale = false;
};

// One key part of an index, with positions counted from 1. Its owner is not kept here, because all
// rows gathered together belong to one owner.
struct IndColumnRow {
    std::string index, table, column, descend;
    int64_t position = 0;
};

// Everything gathered about one owner before the catalogue is touched. That lets the digest be
// taken and compared first, so an unchanged owner causes no write. userExists stays false for
// PUBLIC, and for SYS when it has no account, though both can have objects.
struct OwnerRows {
    bool userExists = false;
    int64_t userId = 0;
    std::string userCreated;
    std::vector<ObjectRow> objects;
    std::vector<ColumnRow> columns;
    std::vector<IndColumnRow> indColumns;
};

// The dictionary's view of a declared type; a named type or REF shows the
// type's name (objtype.h).
void describeType(sqlite3* sys, std::string_view decl, ColumnRow& c) {
    ColumnType t;
    // A column without a declared type, such as an expression in a view, or with one that cannot
    // be read, is shown as VARCHAR2. The assignment of a fresh ColumnType drops whatever a failed
    // reading may have left in t.
    if (decl.empty() || !typeFromDeclaration(decl, t)) {
        t = ColumnType{};
        t.type = kTypeVarchar2;
    }
    // Text without a stated length is shown with the default size, so DATA_LENGTH has a figure to
    // give.
    if ((t.type == kTypeVarchar2 || t.type == kTypeChar) && !t.sizeKnown) t.size = kDefaultTextSize;
    std::string shown = typeDisplayName(t);
    std::string typeOwner;
    // For a named type the display name is replaced by the one kept in SYS's rows, found by
    // number. The XML type is left out of this and keeps the name typeDisplayName gave it.
    if ((t.type == kTypeNamed || t.type == kTypeRef) && t.typeId != kXmlTypeNumber) typeNameOf(sys, t.typeId, typeOwner, shown);
    // Timestamps keep their parentheses, as the fraction digits are part of the shown type. Other
    // names are cut there: VARCHAR2(30) shows as VARCHAR2, and the 30 appears in DATA_LENGTH.
    bool timestamp = t.type == kTypeTimestamp || t.type == kTypeTimestampTz || t.type == kTypeTimestampLtz;
    if (!timestamp) {
        size_t p = shown.find('(');
        if (p != std::string::npos) shown.resize(p);
    }
    c.dataType = shown;
    switch (t.type) {
    case kTypeVarchar2:
    case kTypeChar:
        c.length = t.size;
        // DATA_LENGTH is in bytes, CHAR_LENGTH in the unit the column was declared with. A column
        // declared as 10 characters shows 10 and "C", whatever its size in bytes; one declared in
        // bytes shows its size twice and "B". National text (form 2) always counts characters.
        c.charLength = t.charSemantics || t.form == 2 ? t.charLength : t.size;
        c.charUsed = t.charSemantics || t.form == 2 ? "C" : "B";
        break;
    case kTypeNumber:
        c.length = 22;
        // NUMBER without precision leaves both columns NULL. NUMBER(5,2) gives 5 and 2.
        if (t.precision > 0) {
            c.hasPrecision = true;
            c.precision = t.precision;
            // A scale of -127 is the mark of a FLOAT, as the description of stored units uses it
            // too. Such a column shows its binary precision, and its scale stays NULL.
            if (t.scale != -127) { c.hasScale = true; c.scale = t.scale; }
        }
        break;
    case kTypeDate: c.length = 7; break;
    case kTypeTimestamp:
    // DATA_SCALE carries the fraction digits: TIMESTAMP(6) has length 11 and scale 6.
    case kTypeTimestampLtz: c.length = 11; c.hasScale = true; c.scale = t.fraction; break;
    case kTypeTimestampTz: c.length = 13; c.hasScale = true; c.scale = t.fraction; break;
    case kTypeBinaryFloat: c.length = 4; break;
    case kTypeBinaryDouble: c.length = 8; break;
    case kTypeRaw: c.length = t.size; break;
    case kTypeClob:
    // A fixed figure for large objects; it says nothing about the length of the values.
    case kTypeBlob: c.length = 4000; break;
    case kTypeBfile: c.length = kBfileSize; break;
    default: c.length = 0; break;
    }
}

// A view's query as it is kept: the text after its AS.
std::string viewText(const std::string& sql) {
    size_t i = 0;
    // CREATE VIEW name [(cols)] AS query: the first AS outside quotes.
    bool quoted = false;
    // Four characters are looked at together: a separator, "A", "S" and another separator. The
    // bound keeps the last of them inside the text.
    for (; i + 3 < sql.size(); ++i) {
        char c = sql[i];
        // A doubled quote inside a quoted name flips the state twice and so leaves it as it was. A
        // view called "X AS Y" is thus not cut in the middle of its name.
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        // The closing parenthesis counts as a separator for a column list written as "(A)AS
        // SELECT", and the opening one for "AS(SELECT".
        if ((c == ' ' || c == '\n' || c == '\t' || c == ')') && upper(sql[i + 1]) == 'A' && upper(sql[i + 2]) == 'S' &&
            (sql[i + 3] == ' ' || sql[i + 3] == '\n' || sql[i + 3] == '\t' || sql[i + 3] == '('))
            break;
    }
    // No AS was found, so the whole statement is kept as the text rather than nothing.
    if (i + 3 >= sql.size()) return sql;
    // Points at the character after AS. Blanks are skipped from there, while an opening
    // parenthesis belongs to the query and stays. In "CREATE VIEW V AS SELECT 1" the loop stops at
    // 13, start goes from 16 to 17, and the text is "SELECT 1".
    size_t start = i + 3;
    while (start < sql.size() && (sql[start] == ' ' || sql[start] == '\n' || sql[start] == '\t')) ++start;
    return sql.substr(start);
}

// Reads the columns of a table or view as SQLite reports them. The returned status is kOk even
// when they cannot be read; ok tells whether rows were added, and collectFile decides what that
// means for the object.
int collectColumns(sqlite3* sys, sqlite3* file, const std::string& table, OwnerRows& out, bool& ok) {
    SqliteStmt q;
    ok = false;
    if (sqlite3_prepare_v2(file, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_xinfo(?1, 'main') "
                                 "WHERE hidden = 0", -1, q.out(), nullptr) != SQLITE_OK)
        return kOk;
    bindText(q.get(), 1, table);
    int rc;
    int64_t id = 0;
    // Gathered aside first, so that a reading that breaks off half-way adds no columns to the
    // owner's rows.
    std::vector<ColumnRow> cols;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
        ColumnRow c;
        c.table = table;
        c.name = columnText(q.get(), 0);
        describeType(sys, columnText(q.get(), 1), c);
        // SQLite does not set "notnull" for a column that is merely part of the primary key, so
        // the key is asked about as well.
        bool notNull = sqlite3_column_int(q.get(), 2) != 0 || sqlite3_column_int(q.get(), 4) != 0;
        c.nullable.assign(1, notNull ? 'N' : 'Y');
        c.dataDefault = shownDefault(columnText(q.get(), 3));
        // Counted here over the columns that are kept, so COLUMN_ID runs from 1 without gaps.
        c.id = ++id;
        cols.push_back(std::move(c));
    }
    // A view whose tables are gone does not compile: it is INVALID.
    if (rc != SQLITE_DONE || cols.empty()) return kOk;
    ok = true;
    for (auto& c : cols) out.columns.push_back(std::move(c));
    return kOk;
}

// A view that calls the engine's functions compiles on a session only:
// its columns are the ones CREATE VIEW kept (engine/ddlcons.h).
bool keptViewColumns(sqlite3* sys, const std::string& owner, const std::string& view, OwnerRows& out) {
    std::vector<std::pair<std::string, std::string>> kept;
    // False when nothing was kept for the view; the caller then shows it as INVALID.
    if (!viewColumnsOf(sys, owner, view, kept)) return false;
    int64_t id = 0;
    for (const auto& [name, decl] : kept) {
        ColumnRow c;
        c.table = view;
        c.name = name;
        describeType(sys, decl, c);
        // Only names and types are kept for these columns, so there is no NOT NULL to report.
        c.nullable = "Y";
        c.id = ++id;
        out.columns.push_back(std::move(c));
    }
    return true;
}

int collectIndex(sqlite3* file, const ObjectRow& ix, OwnerRows& out) {
    SqliteStmt q;
    if (sqlite3_prepare_v2(file, "SELECT seqno, name, \"desc\" FROM pragma_index_xinfo(?1, 'main') WHERE key = 1 "
                                 "ORDER BY seqno", -1, q.out(), nullptr) != SQLITE_OK)
        return kOk;
    bindText(q.get(), 1, ix.name);
    while (sqlite3_step(q.get()) == SQLITE_ROW) {
        IndColumnRow c;
        c.index = ix.name;
        c.table = ix.tableName;
        // SQLite counts from 0, the dictionary from 1.
        c.position = sqlite3_column_int64(q.get(), 0) + 1;
        // A part with no column name to give, as in an index on an expression, gets a fixed word,
        // because NULL would look like a missing row.
        c.column = sqlite3_column_type(q.get(), 1) == SQLITE_NULL ? "<expression>" : columnText(q.get(), 1);
        c.descend = sqlite3_column_int(q.get(), 2) ? "DESC" : "ASC";
        out.indColumns.push_back(std::move(c));
    }
    return kOk;
}

// The objects of an owner's schema file.  SYS keeps the catalogue in its
// file: of it only DUAL and objects of its user's own making are shown.
int collectFile(sqlite3* sys, const std::string& dir, const std::string& owner, OwnerRows& out, Diag& d) {
    bool isSys = owner == kSysSchema;
    SqliteDb own;
    sqlite3* file = sys;
    if (!isSys) {
        std::string path = dir + "/" + owner + kSchemaFileSuffix;
        // Opened read-only, so the open neither creates a file nor changes one. An owner without a
        // file is no error and just has no objects from here.
        if (sqlite3_open_v2(path.c_str(), own.out(), SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return kOk;
        // Another session may be writing this file; reading waits up to this long for it instead
        // of failing at once.
        sqlite3_busy_timeout(own.get(), kBusyTimeoutMs);
        file = own.get();
    }
    // What DROP TABLE set aside belongs to the recycle bin, not to the
    // owner's objects.
    std::vector<std::string> binned;
    {
        // The list is read from SYS and not from the owner's file, where a table in the bin looks
        // like any other. If the bin cannot be read the list stays empty and nothing is held back.
        SqliteStmt b;
        if (sqlite3_prepare_v2(sys, "SELECT OBJECT_NAME FROM ZDL_RECYCLEBIN WHERE OWNER = ?1", -1, b.out(), nullptr) ==
            SQLITE_OK) {
            bindText(b.get(), 1, owner);
            while (sqlite3_step(b.get()) == SQLITE_ROW) binned.push_back(columnText(b.get(), 0));
        }
    }
    SqliteStmt q;
    // Indexes that SQLite makes by itself have no SQL and fall out by the first condition. "!" is
    // the escape because "_" alone would match any character in LIKE. The order by name keeps the
    // sequence of the rows, and with it the digest, independent of the order in which SQLite
    // stores them.
    if (sqlite3_prepare_v2(file, "SELECT type, name, tbl_name, sql FROM sqlite_schema WHERE sql IS NOT NULL AND "
                                 "name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY name", -1, q.out(),
                           nullptr) != SQLITE_OK)
        return kOk;   // no schema file yet (a user that never logged on)
    int rc;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
        std::string type = columnText(q.get(), 0), name = columnText(q.get(), 1);
        // DUAL and the plan table are the engine's in every schema.
        if ((name == "DUAL" || name == "PLAN_TABLE") && !isSys) continue;
        if (std::find(binned.begin(), binned.end(), name) != binned.end()) continue;
        // Tables of the catalogue are known by their prefix, and the view names are tested because
        // an older catalogue file can still hold the views themselves. SYS's own DUAL passes both
        // tests and is shown.
        if (isSys && (name.rfind("ZDL_", 0) == 0 || isDictionaryView(name.c_str()))) continue;
        ObjectRow o;
        o.name = name;
        o.signature = columnText(q.get(), 3);
        if (type == "table") {
            o.type = "TABLE";
        } else if (type == "view") {
            o.type = "VIEW";
            // The text kept when the view was created is preferred; cutting it out of the stored
            // SQL is the second choice.
            if (!viewTextOf(sys, owner, name, o.text)) o.text = viewText(o.signature);
            o.hasText = true;
        } else if (type == "index") {
            o.type = "INDEX";
            o.tableOwner = owner;
            o.tableName = columnText(q.get(), 2);
            // SQLite stores the SQL of an index beginning with CREATE INDEX or CREATE UNIQUE
            // INDEX, so the first 13 characters decide.
            o.uniqueness = sqlite3_strnicmp(o.signature.c_str(), "CREATE UNIQUE", 13) == 0 ? "UNIQUE" : "NONUNIQUE";
        } else if (type == "trigger") {
            if (name.rfind("ZDL$", 0) == 0) continue;   // a constraint's (engine/ddlcons.h)
            o.type = "TRIGGER";
            o.tableOwner = owner;
            o.tableName = columnText(q.get(), 2);
        } else {
            // Any other kind of entry has no place in the views.
            continue;
        }
        out.objects.push_back(std::move(o));
    }
    // Leaving the loop for any reason but the end is an error: a list cut short would otherwise
    // make the missing objects vanish from the catalogue.
    if (rc != SQLITE_DONE) return raiseSqlite(d, file, rc, owner);
    // The listing is finished before the same connection is asked about columns and indexes.
    q.reset();
    // The second pass holds a reference into out.objects while the helpers add to out. They may
    // add columns and index parts, but never objects, since growing that list would leave the
    // reference dangling.
    for (auto& o : out.objects) {
        if (o.type == "TABLE" || o.type == "VIEW") {
            bool ok = false;
            if (collectColumns(sys, file, o.name, out, ok) != kOk) return kError;
            // Three steps for a view: the columns SQLite can work out, then the ones kept at its
            // creation, then INVALID. The status is part of the digest, so a view that breaks
            // because its table went is written anew though its own SQL did not change.
            if (!ok && o.type == "VIEW") ok = keptViewColumns(sys, owner, o.name, out);
            if (!ok && o.type == "VIEW") o.status = "INVALID";
        } else if (o.type == "INDEX") {
            if (collectIndex(file, o, out) != kOk) return kError;
        }
    }
    return kOk;
}

// The objects SYS keeps for the owner: sequences, synonyms, stored units.
int collectSys(sqlite3* sys, const std::string& owner, OwnerRows& out, Diag& d) {
    SqliteStmt q;
    // Three lists under one shape: name, type, status, signature, and the table's owner and name.
    // A synonym's signature is its target, so pointing it elsewhere counts as a change. A sequence
    // has none, so its LAST_DDL_TIME does not move when the sequence is altered. The single
    // parameter ?1 serves all three parts.
    if (prepareInternal(sys, "SELECT SEQUENCE_NAME, 'SEQUENCE', 'VALID', '', NULL, NULL FROM ZDL_SEQUENCES "
                             "WHERE OWNER = ?1 UNION ALL "
                             "SELECT SYNONYM_NAME, 'SYNONYM', 'VALID', TABLE_OWNER || '.' || TABLE_NAME, TABLE_OWNER, "
                             "TABLE_NAME FROM ZDL_SYNONYMS WHERE OWNER = ?1 UNION ALL "
                             "SELECT NAME, TYPE, STATUS, SOURCE, NULL, NULL FROM ZDL_UNITS WHERE OWNER = ?1",
                        q, d) != kOk)
        return kError;
    bindText(q.get(), 1, owner);
    int rc;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
        ObjectRow o;
        o.name = columnText(q.get(), 0);
        o.type = columnText(q.get(), 1);
        o.status = columnText(q.get(), 2);
        o.signature = columnText(q.get(), 3);
        o.tableOwner = columnText(q.get(), 4);
        o.tableName = columnText(q.get(), 5);
        out.objects.push_back(std::move(o));
    }
    // As with the schema file, an incomplete list must not pass for the owner's full set.
    if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
    return kOk;
}

int collectOwner(sqlite3* sys, const std::string& dir, const std::string& owner, OwnerRows& out, Diag& d) {
    // Starts from nothing, so a caller's earlier rows cannot mix with this owner's.
    out = OwnerRows{};
    // PUBLIC has neither an account nor a schema file; it owns only what SYS keeps for it, such as
    // public synonyms.
    if (owner != kPublic) {
        SqliteStmt q;
        // CREATED is kept in UTC; the dictionary's dates are local, as SYSDATE is.
        if (prepareInternal(sys, "SELECT USER_ID, datetime(CREATED, 'localtime') FROM ZDL_USERS WHERE USER_NAME = ?1",
                            q, d) != kOk)
            return kError;
        bindText(q.get(), 1, owner);
        int rc = sqlite3_step(q.get());
        // No such user: no rows.  SYS, whose file is the catalogue's, owns
        // DUAL whether or not it has an account to log on with.
        if (rc == SQLITE_DONE && owner != kSysSchema) return kOk;
        // By now "no row" can only mean SYS without an account, which goes on to its file with
        // userExists still false.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
        if (rc == SQLITE_ROW) {
            out.userExists = true;
            out.userId = sqlite3_column_int64(q.get(), 0);
            out.userCreated = columnText(q.get(), 1);
        }
        q.reset();
        if (collectFile(sys, dir, owner, out, d) != kOk) return kError;
    }
    return collectSys(sys, owner, out, d);
}

// A digest of everything the rows say, so that an unchanged owner costs
// one read.
std::string digestOf(const OwnerRows& r) {
    // The start value and the multiplier are fixed because digests are stored: with others each
    // stored digest would differ once and its owner be rewritten. The result depends on the order
    // of the rows as well as on their contents.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::string_view s) {
        // Read as unsigned, so bytes above 127 mix alike whether or not plain char has a sign.
        for (unsigned char c : s) { h ^= c; h *= 1099511628211ull; }
        // Closes each field with a byte that UTF-8 text does not contain. Without it "AB" followed
        // by "C" would mix the same bytes as "A" followed by "BC".
        h ^= 0xff; h *= 1099511628211ull;
    };
    auto num = [&mix](int64_t v) { mix(std::to_string(v)); };
    mix(r.userExists ? "user" : "none");
    num(r.userId);
    mix(r.userCreated);
    for (const auto& o : r.objects) {
        mix(o.name); mix(o.type); mix(o.status); mix(o.signature); mix(o.tableOwner); mix(o.tableName);
    }
    for (const auto& c : r.columns) {
        mix(c.table); mix(c.name); mix(c.dataType); mix(c.nullable); mix(c.dataDefault); mix(c.charUsed);
        // -1000 stands for "no value". It lies outside the valid precisions and scales, so a
        // column that goes from no scale to scale 0 changes the digest.
        num(c.length); num(c.id); num(c.charLength); num(c.hasPrecision ? c.precision : -1000);
        num(c.hasScale ? c.scale : -1000);
    }
    for (const auto& c : r.indColumns) { mix(c.index); mix(c.column); mix(c.descend); num(c.position); }
    // The number of objects goes in front as plain text, so two digests of lists with different
    // object counts can never be equal.
    return std::to_string(r.objects.size()) + ":" + std::to_string(h);
}

// What the catalogue knew about an object before its rows are replaced: both dates, and the
// definition they belong to.
struct Stamp {
    std::string created, lastDdl, signature;
};

// Replaces an owner's rows in one transaction: readers see the old set or the new one, never a
// mixture. Deleting and inserting all of them avoids working out single differences, at the price
// of having to carry the dates over by hand. From BEGIN on, each way out is a COMMIT or goes
// through rollback.
int writeOwner(sqlite3* sys, const std::string& owner, const OwnerRows& r, const std::string& digest, Diag& d) {
    // Has to be filled before the deletes below, which remove the only place where CREATED and
    // LAST_DDL_TIME are kept.
    std::map<std::string, Stamp> old;
    {
        SqliteStmt q;
        if (prepareInternal(sys, "SELECT OBJECT_NAME || '/' || OBJECT_TYPE, CREATED, LAST_DDL_TIME, SIGNATURE "
                                 "FROM ZDL_OBJECTS WHERE OWNER = ?1", q, d) != kOk)
            return kError;
        bindText(q.get(), 1, owner);
        while (sqlite3_step(q.get()) == SQLITE_ROW)
            old[columnText(q.get(), 0)] = {columnText(q.get(), 1), columnText(q.get(), 2), columnText(q.get(), 3)};
    }
    // IMMEDIATE takes the write lock at the start, so a wait or a refusal comes here and not
    // between the deletes.
    if (execInternal(sys, "BEGIN IMMEDIATE", d) != kOk) return kError;
    // The digest goes together with the rows it describes. An owner who has nothing left gets none
    // back, and so disappears from the catalogue altogether.
    const char* wipe[] = {"DELETE FROM ZDL_OBJECTS WHERE OWNER = ?1", "DELETE FROM ZDL_COLUMNS WHERE OWNER = ?1",
                          "DELETE FROM ZDL_IND_COLUMNS WHERE OWNER = ?1", "DELETE FROM ZDL_DICT_USERS WHERE USERNAME = ?1",
                          "DELETE FROM ZDL_DICT_STATE WHERE OWNER = ?1"};
    for (const char* sql : wipe) {
        SqliteStmt q;
        if (prepareInternal(sys, sql, q, d) != kOk) return rollback(sys);
        bindText(q.get(), 1, owner);
        int rc = sqlite3_step(q.get());
        if (rc != SQLITE_DONE) { raiseSqlite(d, sys, rc, "SYS catalogue"); return rollback(sys); }
    }
    auto step = [&](sqlite3_stmt* q) {
        int rc = sqlite3_step(q);
        // Makes the statement ready for the next row; the result was saved before that. The values
        // bound to it stay, which is why the loops below clear them where a row may leave some
        // out.
        sqlite3_reset(q);
        if (rc != SQLITE_DONE) { raiseSqlite(d, sys, rc, "SYS catalogue"); return false; }
        return true;
    };
    if (r.userExists) {
        SqliteStmt q;
        if (prepareInternal(sys, "INSERT INTO ZDL_DICT_USERS(USERNAME, USER_ID, CREATED) VALUES(?1, ?2, ?3)", q, d) != kOk)
            return rollback(sys);
        bindText(q.get(), 1, owner);
        bindNumber(q.get(), 2, r.userId);
        bindText(q.get(), 3, r.userCreated);
        if (!step(q.get())) return rollback(sys);
    }
    {
        SqliteStmt q;
        // A NULL for the fifth or sixth value means "now", in local time. The loop binds the old
        // dates only where they still hold and leaves them out otherwise.
        if (prepareInternal(sys, "INSERT OR REPLACE INTO ZDL_OBJECTS(OWNER, OBJECT_NAME, OBJECT_TYPE, STATUS, CREATED, "
                                 "LAST_DDL_TIME, SIGNATURE, TABLE_OWNER, TABLE_NAME, UNIQUENESS, TEXT_LENGTH, TEXT) "
                                 "VALUES(?1, ?2, ?3, ?4, COALESCE(?5, datetime('now', 'localtime')), "
                                 "COALESCE(?6, datetime('now', 'localtime')), ?7, ?8, ?9, ?10, ?11, ?12)",
                            q, d) != kOk)
            return rollback(sys);
        for (const auto& o : r.objects) {
            // Needed because some values are bound only under a condition. Without it a new object
            // would take the dates of the one before, and a table listed after a view would get
            // that view's text.
            sqlite3_clear_bindings(q.get());
            bindText(q.get(), 1, owner);
            bindText(q.get(), 2, o.name);
            bindText(q.get(), 3, o.type);
            bindText(q.get(), 4, o.status);
            // The key must be put together just as the query above does it, as name, slash and
            // type. The type belongs in it because names can repeat among types, such as a package
            // and its body.
            auto it = old.find(o.name + "/" + o.type);
            if (it != old.end()) {
                bindText(q.get(), 5, it->second.created);
                // CREATED always carries over for the same name and type, LAST_DDL_TIME only while
                // the definition is the same. A view replaced with another query keeps its first
                // date and gets the present time in the second.
                if (it->second.signature == o.signature) bindText(q.get(), 6, it->second.lastDdl);
            }
            bindText(q.get(), 7, o.signature);
            bindOptText(q.get(), 8, o.tableOwner);
            bindOptText(q.get(), 9, o.tableName);
            bindOptText(q.get(), 10, o.uniqueness);
            // The length counts bytes of the text.
            bindOptNumber(q.get(), 11, o.hasText, static_cast<int64_t>(o.text.size()));
            if (o.hasText) bindText(q.get(), 12, o.text);
            if (!step(q.get())) return rollback(sys);
        }
    }
    {
        SqliteStmt q;
        if (prepareInternal(sys, "INSERT OR REPLACE INTO ZDL_COLUMNS(OWNER, TABLE_NAME, COLUMN_NAME, DATA_TYPE, "
                                 "DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, COLUMN_ID, DATA_DEFAULT, "
                                 "CHAR_LENGTH, CHAR_USED) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                            q, d) != kOk)
            return rollback(sys);
        for (const auto& c : r.columns) {
            // Each of the twelve values is bound below in every round, as a value or as NULL;
            // clearing first keeps that from depending on the order of the lines.
            sqlite3_clear_bindings(q.get());
            bindText(q.get(), 1, owner);
            bindText(q.get(), 2, c.table);
            bindText(q.get(), 3, c.name);
            bindText(q.get(), 4, c.dataType);
            bindNumber(q.get(), 5, c.length);
            bindOptNumber(q.get(), 6, c.hasPrecision, c.precision);
            bindOptNumber(q.get(), 7, c.hasScale, c.scale);
            bindText(q.get(), 8, c.nullable);
            bindNumber(q.get(), 9, c.id);
            bindOptText(q.get(), 10, c.dataDefault);
            bindNumber(q.get(), 11, c.charLength);
            bindOptText(q.get(), 12, c.charUsed);
            if (!step(q.get())) return rollback(sys);
        }
    }
    {
        SqliteStmt q;
        if (prepareInternal(sys, "INSERT INTO ZDL_IND_COLUMNS(OWNER, INDEX_NAME, TABLE_NAME, COLUMN_NAME, "
                                 "COLUMN_POSITION, DESCEND) VALUES(?1, ?2, ?3, ?4, ?5, ?6)", q, d) != kOk)
            return rollback(sys);
        for (const auto& c : r.indColumns) {
            // All six values are bound for each row, so nothing is left over from the row before.
            bindText(q.get(), 1, owner);
            bindText(q.get(), 2, c.index);
            bindText(q.get(), 3, c.table);
            bindText(q.get(), 4, c.column);
            bindNumber(q.get(), 5, c.position);
            bindText(q.get(), 6, c.descend);
            if (!step(q.get())) return rollback(sys);
        }
    }
    // An owner with neither an account nor objects gets no digest. syncOwnerIn reads the missing
    // digest together with empty rows as "nothing to do", so a dropped user is cleaned up once and
    // then costs no more writes.
    if (r.userExists || !r.objects.empty()) {
        SqliteStmt q;
        if (prepareInternal(sys, "INSERT INTO ZDL_DICT_STATE(OWNER, DIGEST) VALUES(?1, ?2)", q, d) != kOk)
            return rollback(sys);
        bindText(q.get(), 1, owner);
        bindText(q.get(), 2, digest);
        if (!step(q.get())) return rollback(sys);
    }
    // A COMMIT that fails can leave the transaction open, so it is rolled back here as well.
    if (execInternal(sys, "COMMIT", d) != kOk) return rollback(sys);
    return kOk;
}

// Gathers first and compares afterwards: the cost of an unchanged owner is the reading, and the
// catalogue's write lock is not taken for it.
int syncOwnerIn(sqlite3* sys, const std::string& dir, const std::string& owner, Diag& d) {
    OwnerRows rows;
    if (collectOwner(sys, dir, owner, rows, d) != kOk) return kError;
    std::string digest = digestOf(rows);
    SqliteStmt q;
    if (prepareInternal(sys, "SELECT DIGEST FROM ZDL_DICT_STATE WHERE OWNER = ?1", q, d) != kOk) return kError;
    bindText(q.get(), 1, owner);
    int rc = sqlite3_step(q.get());
    bool kept = rc == SQLITE_ROW;
    // Equal digests mean that the rows in the catalogue already say the same as the ones just
    // gathered.
    if (kept && columnText(q.get(), 0) == digest) return kOk;
    // Ends the read on this connection before writeOwner opens its transaction there.
    q.reset();
    // Never written and still nothing to write, as for PUBLIC without synonyms. If a digest is
    // there but the rows are empty, the call goes on, because the old rows have to be removed.
    if (!kept && !rows.userExists && rows.objects.empty()) return kOk;
    return writeOwner(sys, owner, rows, digest, d);
}

// --- the instance's parameters ----------------------------------------------

// The parameters V$PARAMETER and V$SPPARAMETER list: those the database
// keeps (zdladmin set-parameter; `stored` names their catalogue row, the
// database's parameter file), the session's language settings (ALTER
// SESSION), and facts of the database.  Each value is the one in effect:
// a stored one as the database read it at open, a session one as the
// session has it now.
enum : uint8_t { kParamString = 2, kParamInteger = 3 };

struct Parameter {
    const char* name;
    // Shown as a number in TYPE and as a word through typeName.
    uint8_t type;
    const char* stored;   // nullptr: not kept by the database
    // Also decides ISMODIFIED in V$PARAMETER: the view compares value and default only for these.
    // The two functions of such a parameter must therefore write an equal value in the same way.
    bool sessionModifiable;
    const char* description;
    // A function rather than a text, because some defaults are made from numbers at run time,
    // which a constant table could not hold. Called once per entry when the table of parameters is
    // filled.
    std::string (*defaultValue)();
    // Called each time a view asks for the value, so an ALTER SESSION shows at the next read
    // without any rewriting of the catalogue.
    std::string (*value)(const Session&);
};

std::string text(const char* t) { return t; }

// The position gives NUM, counted from 1, and the list is in alphabetical order, so a new entry in
// the middle renumbers those after it. Names are in lower case and matched exactly. The
// descriptive columns are copied into the catalogue by fillParameters and follow a change here
// only when the dictionary is made again; the values are read live. Lambdas without captures turn
// into the plain function pointers the struct holds.
constexpr Parameter kParameters[] = {
    {"db_name", kParamString, nullptr, false, "Name of the database",
     [] { return std::string(); }, [](const Session& s) { return databaseName(s); }},
    {"failed_login_attempts", kParamInteger, "failed_login_attempts", false,
     "Wrong passwords in a row that lock an account (0: never)",
     [] { return std::to_string(kDefaultFailedLoginAttempts); },
     [](const Session& s) { return std::to_string(s.db->failedLoginLimit); }},
    {"lock_wait_ms", kParamInteger, "lock_wait_ms", false,
     "Milliseconds a writer waits for another session's transaction",
     [] { return std::to_string(kBusyTimeoutMs); }, [](const Session& s) { return std::to_string(s.db->lockWaitMs); }},
    {"nls_comp", kParamString, nullptr, true, "How text is compared", [] { return text("BINARY"); },
     [](const Session& s) { return s.comparison; }},
    {"nls_currency", kParamString, nullptr, true, "The local currency symbol", [] { return text("$"); },
     [](const Session& s) { return std::string(s.numberSettings.localCurrency); }},
    {"nls_date_format", kParamString, nullptr, true, "The date format of the session",
     [] { return text(kDefaultDateFormat); }, [](const Session& s) { return s.dateFormat; }},
    {"nls_date_language", kParamString, nullptr, true, "The language of day and month names",
     [] { return text("AMERICAN"); }, [](const Session& s) { return s.dateLanguage; }},
    {"nls_dual_currency", kParamString, nullptr, true, "The second currency symbol", [] { return text("$"); },
     [](const Session& s) { return std::string(s.numberSettings.dualCurrency); }},
    {"nls_iso_currency", kParamString, nullptr, true, "The ISO currency name", [] { return text("USD"); },
     [](const Session& s) { return std::string(s.numberSettings.isoCurrency); }},
    {"nls_language", kParamString, nullptr, true, "The language of the session", [] { return text("AMERICAN"); },
     [](const Session& s) { return s.language; }},
    {"nls_length_semantics", kParamString, nullptr, true, "Whether text lengths count bytes or characters",
     [] { return text("BYTE"); }, [](const Session& s) { return s.lengthSemantics; }},
    {"nls_numeric_characters", kParamString, nullptr, true, "The decimal character and the group separator",
     [] { return text(".,"); },
     [](const Session& s) { return std::string{s.numberSettings.decimal, s.numberSettings.group}; }},
    {"nls_sort", kParamString, nullptr, true, "How text is sorted", [] { return text("BINARY"); },
     [](const Session& s) { return s.sort; }},
    {"nls_territory", kParamString, nullptr, true, "The territory of the session", [] { return text("AMERICA"); },
     [](const Session& s) { return s.territory; }},
    {"nls_timestamp_format", kParamString, nullptr, true, "The timestamp format of the session",
     [] { return text(kDefaultTimestampFormat); }, [](const Session& s) { return s.timestampFormat; }},
    {"nls_timestamp_tz_format", kParamString, nullptr, true, "The format of timestamps with a time zone",
     [] { return text(kDefaultTimestampTzFormat); }, [](const Session& s) { return s.timestampTzFormat; }},
    {"open_mode", kParamString, "open_mode", false, "OPEN, or MOUNTED to keep users out", [] { return text("OPEN"); },
     [](const Session& s) { return text(databaseOpen(*s.db) ? "OPEN" : "MOUNTED"); }},
    {"recyclebin", kParamString, nullptr, false, "Whether DROP TABLE keeps the table in the recycle bin",
     [] { return text("on"); }, [](const Session&) { return text("on"); }},
    {"release", kParamString, "release", false, "The release the database reports", [] { return text(kDefaultRelease); },
     [](const Session& s) { return s.db->release; }},
    {"temp_space_mb", kParamInteger, "temp_space_mb", false,
     "MiB of temporary space the statements of a session may hold",
     [] { return std::to_string(kDefaultTempSpaceMb); }, [](const Session& s) { return std::to_string(s.db->tempSpaceMb); }},
};

const char* typeName(uint8_t type) { return type == kParamInteger ? "integer" : "string"; }

// The instance's one row: a session that can read it finds the database
// open for reading and writing (MOUNTED keeps users out).
int fillInstance(sqlite3* sys, Diag& d) {
    // Deleting first keeps the table at one row. V$SPPARAMETER joins it without a condition, so a
    // second row would list each parameter twice.
    if (execInternal(sys, "DELETE FROM ZDL_DICT_INSTANCE", d) != kOk) return kError;
    SqliteStmt q;
    if (prepareInternal(sys, "INSERT INTO ZDL_DICT_INSTANCE(SID, CON_ID, OPEN_MODE) VALUES('*', ?1, 'READ WRITE')", q,
                        d) != kOk)
        return kError;
    bindNumber(q.get(), 1, kContainerId);
    int rc = sqlite3_step(q.get());
    if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
    return kOk;
}

int fillParameters(sqlite3* sys, Diag& d) {
    // Filled from nothing, so parameters that left the list do not stay behind.
    if (execInternal(sys, "DELETE FROM ZDL_DICT_PARAMETERS", d) != kOk) return kError;
    SqliteStmt q;
    if (prepareInternal(sys, "INSERT INTO ZDL_DICT_PARAMETERS(NUM, NAME, TYPE, TYPE_NAME, DEFAULT_VALUE, "
                             "ISSES_MODIFIABLE, ISSYS_MODIFIABLE, DESCRIPTION, STORED_NAME) "
                             "VALUES(?1, ?2, ?3, ?4, ?5, ?6, 'FALSE', ?7, ?8)", q, d) != kOk)
        return kError;
    int64_t num = 0;
    for (const Parameter& p : kParameters) {
        sqlite3_reset(q.get());
        // STORED_NAME is bound only for parameters the database keeps. Left uncleared, nls_comp
        // would inherit "lock_wait_ms" from the entry before it, and the join on that name would
        // show another parameter's stored value.
        sqlite3_clear_bindings(q.get());
        bindNumber(q.get(), 1, ++num);
        bindText(q.get(), 2, p.name);
        bindNumber(q.get(), 3, p.type);
        bindText(q.get(), 4, typeName(p.type));
        // db_name has an empty default, which becomes NULL here.
        bindOptText(q.get(), 5, p.defaultValue());
        bindText(q.get(), 6, p.sessionModifiable ? "TRUE" : "FALSE");
        bindText(q.get(), 7, p.description);
        if (p.stored) bindText(q.get(), 8, p.stored);
        int rc = sqlite3_step(q.get());
        if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
    }
    return kOk;
}

// ZDL_DICT_PARAMETER(name): the value in effect, NULL for no name listed.
void parameterValue(sqlite3_context* c, int, sqlite3_value** v) {
    // NULL when the argument is NULL; that case is answered before any name is compared.
    const unsigned char* name = sqlite3_value_text(v[0]);
    if (!name) return sqlite3_result_null(c);
    for (const Parameter& p : kParameters) {
        if (std::strcmp(p.name, reinterpret_cast<const char*>(name)) != 0) continue;
        // The session comes from the function's registration, so the same view gives each session
        // its own settings.
        std::string value = p.value(sqlfn::sessionOf(c));
        // Empty becomes NULL, the same form the default has in the table. The view compares the
        // two with IS NOT, which treats NULL as a value, so a setting emptied by the session still
        // counts as modified.
        if (value.empty()) return sqlite3_result_null(c);
        // The value is a local string, so SQLite must take its copy before this returns.
        return sqlite3_result_text(c, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    sqlite3_result_null(c);
}

// An administrator sees every object, and so (for reading) does a holder
// of SELECT ANY TABLE.
void seesAll(sqlite3_context* c, int, sqlite3_value**) {
    Session& s = sqlfn::sessionOf(c);
    // The result is the number 1 or 0 because the selects compare it with "= 1". SESSION_PRIVS and
    // the source views ask another function, so a change here reaches only the object views and
    // the grants.
    sqlite3_result_int(c, s.manageUsers() || (s.systemPrivileges & priv::kSelectAnyTable) != 0 ? 1 : 0);
}

// The functions the views call, each with its argument count.
struct DictionaryFunction {
    const char* name;
    int arguments;
    sqlfn::ScalarFn scalar;
};
// Both the registration and isDictionaryFunction read this list, so a function added here is
// registered and recognised together. A select in kViews may call it from then on.
constexpr DictionaryFunction kFunctions[] = {
    {"ZDL_DICT_SEES_ALL", 0, seesAll},
    {"ZDL_DICT_PARAMETER", 1, parameterValue},
};

}  // namespace

int ensureDictionary(sqlite3* sys, bool& remade, Diag& d) {
    // Stays false on every early return; it becomes true only once the whole remaking has been
    // released.
    remade = false;
    // A database of this version is not written to (it may be read-only).
    std::string version;
    bool found = false;
    if (getParameter(sys, "dictionary", version, found, d) != kOk) return kError;
    // The usual way out. The stored version is compared as text for equality, so any difference,
    // higher or lower, makes the dictionary again.
    if (found && version == std::to_string(kDictionaryVersion)) return kOk;
    // A savepoint works both inside a transaction that is already open and on its own, where BEGIN
    // would fail in the first case.
    if (execInternal(sys, "SAVEPOINT ZDL_DICTIONARY", d) != kOk) return kError;
    auto undo = [&] {
        // ROLLBACK TO undoes the work but leaves the savepoint standing, so RELEASE has to follow.
        // Errors of either go to a separate Diag, which leaves the caller the one that mattered.
        Diag ignored;
        execInternal(sys, "ROLLBACK TO ZDL_DICTIONARY", ignored);
        execInternal(sys, "RELEASE ZDL_DICTIONARY", ignored);
        return kError;
    };
    // The list of names is emptied and built anew, so names no longer served go. Tables are only
    // created where they do not exist: a new version number alone does not add a column to a table
    // that is already there.
    if (execInternal(sys, kTablesSql, d) != kOk || execInternal(sys, fixedTablesSql().c_str(), d) != kOk ||
        execInternal(sys, "DELETE FROM ZDL_DICTIONARY", d) != kOk)
        return undo();
    SqliteStmt listed;
    if (prepareInternal(sys, "INSERT OR REPLACE INTO ZDL_DICTIONARY(TABLE_NAME, COMMENTS) VALUES(?1, ?2)", listed, d) !=
        kOk)
        return undo();
    // The views themselves live in no schema file (dictionaryViewReady):
    // a database made before keeps them in SYS, and they go.
    auto list = [&](const std::string& name, const char* comment) {
        // The names are this file's own constants.
        std::string sql = "DROP VIEW IF EXISTS \"" + name + "\"";
        // Drops the view before it is listed; no view of that name is created in SYS's file in its
        // place.
        if (execInternal(sys, sql.c_str(), d) != kOk) return false;
        sqlite3_reset(listed.get());
        bindText(listed.get(), 1, name);
        bindText(listed.get(), 2, comment);
        int rc = sqlite3_step(listed.get());
        if (rc != SQLITE_DONE) { raiseSqlite(d, sys, rc, "SYS catalogue"); return false; }
        return true;
    };
    for (const View& v : kViews) {
        if (!list(v.name, v.comment)) return undo();
        if (v.withDba && !list(dbaName(v.name), v.comment)) return undo();
    }
    // The instance's fixed views (instance_fixed.h), read by administrators.
    for (const FixedView& v : fixedViews())
        if (!list(v.name, v.comment)) return undo();
    if (declareFixedViews(sys, d) != kOk) return undo();
    // Gives up the statement now that the last name is in.
    listed.reset();
    if (execInternal(sys, "DELETE FROM ZDL_SYS_PRIVILEGE_NAMES", d) != kOk) return undo();
    SqliteStmt names;
    if (prepareInternal(sys, "INSERT INTO ZDL_SYS_PRIVILEGE_NAMES(BIT, PRIVILEGE) VALUES(?1, ?2)", names, d) != kOk)
        return undo();
    for (const auto& p : systemPrivilegeNames()) {
        // Some privileges have a bit but are not meant for the views.
        if (!p.listed) continue;
        sqlite3_reset(names.get());
        // A plain integer, unlike the number columns filled by bindNumber: the views test it with
        // "u.PRIVILEGES & p.BIT", and "&" needs real integers.
        sqlite3_bind_int64(names.get(), 1, p.bits);
        bindText(names.get(), 2, p.name);
        int rc = sqlite3_step(names.get());
        if (rc != SQLITE_DONE) { raiseSqlite(d, sys, rc, "SYS catalogue"); return undo(); }
    }
    names.reset();
    if (fillParameters(sys, d) != kOk || fillInstance(sys, d) != kOk) return undo();
    // Written last and within the savepoint. If a step before it fails, the old version stays on
    // record and the next call does the work again.
    if (setParameter(sys, "dictionary", std::to_string(kDictionaryVersion), d) != kOk) return undo();
    if (execInternal(sys, "RELEASE ZDL_DICTIONARY", d) != kOk) return undo();
    remade = true;
    return kOk;
}

int syncOwner(sqlite3* sys, const std::string& dir, std::string_view owner, Diag& d) {
    return syncOwnerIn(sys, dir, std::string(owner), d);
}

int syncAllOwners(sqlite3* sys, const std::string& dir, Diag& d) {
    // These two are always done: PUBLIC has no account, and SYS may have none, so the query below
    // need not find them.
    std::vector<std::string> owners{kPublic, kSysSchema};
    {
        SqliteStmt q;
        // The second half adds owners who have rows in the catalogue but no account any more;
        // syncing them is what removes those rows. All names are read before the first sync, so no
        // query is open while rows are written. An owner found twice costs one more comparison of
        // digests.
        if (prepareInternal(sys, "SELECT USER_NAME FROM ZDL_USERS UNION SELECT OWNER FROM ZDL_DICT_STATE", q,
                            d) != kOk)
            return kError;
        while (sqlite3_step(q.get()) == SQLITE_ROW) owners.push_back(columnText(q.get(), 0));
    }
    for (const auto& o : owners)
        if (syncOwner(sys, dir, o, d) != kOk) return kError;
    return kOk;
}

void dictionaryChanged(Session& s) {
    if (!s.db) return;
    // The change has been made already, so a failure to refresh the rows is not reported as a
    // failure of it.
    Diag ignored;
    // The catalogue's own connection, not the session's; its writes are no part of the session's
    // transaction.
    sqlite3* sys = s.db->sys.get();
    syncOwner(sys, s.db->dir, s.user(), ignored);
    // PUBLIC is done as well, because a change made by the user can be to a public synonym, which
    // belongs to PUBLIC.
    syncOwner(sys, s.db->dir, kPublic, ignored);
    // An administrator can change objects in other schemas; the attached ones are those the
    // session can have reached.
    if (s.manageUsers())
        for (const auto& a : s.attachedSchemas) syncOwner(sys, s.db->dir, a, ignored);
}

bool isDictionaryView(const char* name, bool* dbaOnly) {
    // Set before anything else, so the caller has a defined answer also for a null name or an
    // unknown one.
    if (dbaOnly) *dbaOnly = false;
    if (!name) return false;
    for (const View& v : kViews) {
        if (iequals(name, v.name)) {
            // Restricted either by the flag, as V$PARAMETER is, or by the name, which covers
            // DBA_USERS and the others written out in full in the table. Twins are answered by the
            // next test.
            if (dbaOnly) *dbaOnly = v.adminOnly || std::strncmp(v.name, "DBA_", 4) == 0;
            return true;
        }
        if (v.withDba && iequals(name, dbaName(v.name))) {
            if (dbaOnly) *dbaOnly = true;
            return true;
        }
    }
    for (const FixedView& v : fixedViews()) {
        if (iequals(name, v.name)) {
            // All fixed views are for administrators, without a flag of their own.
            if (dbaOnly) *dbaOnly = true;
            return true;
        }
    }
    return false;
}

namespace {

// The name SYS's file has in the session's connection: its main file for
// SYS itself, else attached as SYS.
const char* sysFileAlias(const Session& s) { return s.user() == kSysSchema ? "main" : kSysSchema; }

// Makes the view in the connection's temporary schema, reading the
// catalogue where the session has SYS attached.
bool makeDictionaryView(Session& s, const std::string& name, const std::string& select) {
    sqlite3* c = s.conn.get();
    // The alias differs by session: SYS's own session has the catalogue as "main", others as an
    // attached schema. The finished text thus fits this connection only.
    std::string_view sysAlias = sysFileAlias(s);
    // The names and selects are this file's own constants.
    std::string sql = "CREATE TEMP VIEW IF NOT EXISTS \"" + name + "\" AS " + withCatalogueSchema(select, sysAlias);
    // Holds the engine's own rules for SQL while the view is created, and gives the session its
    // own back at the end of the function.
    SqlRulesScope engine(s, SqlRules::engine);
    Diag ignored;
    // No error reaches the user from here. The caller gets false, and the name is then resolved as
    // if it were no dictionary view.
    if (execInternal(c, sql.c_str(), ignored) != kOk) return false;
    // Made inside a transaction, the view goes again with its rollback.
    if (!sqlite3_get_autocommit(c)) s.dictionaryViewsAtRisk = true;
    return true;
}

// The user's rows catch up with whatever changed its schema file since
// they were last written (a failure leaves them for the next time), before
// the session's first statement that reads them.  Not while a transaction
// of the session's has written SYS's file: it holds the lock the
// catalogue's connection would wait for.
void catchUpOwnRows(Session& s) {
    // Leaving early here keeps the flag set, so the first fitting statement after the transaction
    // does the work.
    if (!s.ownRowsBehind || sqlite3_txn_state(s.conn.get(), sysFileAlias(s)) == SQLITE_TXN_WRITE) return;
    s.ownRowsBehind = false;
    Diag ignored;
    syncOwner(s.db->sys.get(), s.db->dir, s.user(), ignored);
}

}  // namespace

bool dictionaryViewReady(Session& s, std::string_view name) {
    // A database that is not open has the fixed views in its in-memory
    // schemas already (instance_fixed.h), and no catalogue for the others.
    if (!s.conn.get() || s.instance.fixedOnly) return false;
    // Takes the name in any case and goes on with the listed spelling.
    std::string made, select;
    if (!findDictionaryView(name, made, select)) return false;
    // Done before the look at the views already made: a view that exists still reads rows that may
    // have fallen behind.
    catchUpOwnRows(s);
    // The list remembers what was made on this connection, so a repeated name costs a comparison
    // and no SQL.
    for (const std::string& v : s.dictionaryViews)
        if (v == made) return true;
    if (!makeDictionaryView(s, made, select)) return false;
    // Noted only after the view was created, so a failed attempt is tried again the next time.
    s.dictionaryViews.push_back(made);
    return true;
}

std::string dictionarySchemaOf(Session& s, const std::string& db, std::string_view name) {
    // The views answer only to names in SYS's schema. For SYS's own session that schema is also
    // called "main", while "main" of any other user is the user's own file and must not lead here.
    bool sysFile = iequals(kSysSchema, db) || (iequals("main", db) && s.user() == kSysSchema);
    // The order of the two tests matters: dictionaryViewReady creates the view as a side effect
    // and is asked only when the schema fits. In all other cases db comes back unchanged.
    return sysFile && dictionaryViewReady(s, name) ? std::string(kDictionaryViewSchema) : db;
}

std::string dictionaryReadFrom(Session& s, const std::string& owner, const std::string& object) {
    // Compared exactly, so the owner has to come in its stored spelling. An empty result means
    // that the object is read from where it is.
    if (owner != kSysSchema) return {};
    // Asks with the alias SYS's file has in this session, so the same test serves SYS and everyone
    // else. The view exists when this returns its schema.
    return dictionarySchemaOf(s, sysFileAlias(s), object) == kDictionaryViewSchema ? std::string(kDictionaryViewSchema)
                                                                                   : std::string();
}

void keepDictionaryViews(Session& s) {
    sqlite3* c = s.conn.get();
    // The flag is set only by views made inside a transaction, so most calls end here without any
    // SQL.
    if (!s.dictionaryViewsAtRisk || !c) return;
    std::vector<std::string> present;
    {
        SqlRulesScope engine(s, SqlRules::engine);
        SqliteStmt q;
        // Asks the connection what is really there, since a rollback removes views without telling
        // the session's list. If that cannot be read, the flag stays set and the next call tries
        // again.
        if (sqlite3_prepare_v2(c, "SELECT name FROM temp.sqlite_schema WHERE type = 'view'", -1, q.out(), nullptr) !=
            SQLITE_OK)
            return;
        while (sqlite3_step(q.get()) == SQLITE_ROW) present.push_back(columnText(q.get(), 0));
    }
    // Cleared before the loop, not after it, because makeDictionaryView sets it again when a view
    // is remade inside a transaction.
    s.dictionaryViewsAtRisk = false;
    for (const std::string& v : s.dictionaryViews) {
        if (std::find(present.begin(), present.end(), v) != present.end()) continue;
        // The name is looked up afresh to get its select again. The list itself is not changed
        // here, so the loop over it stays valid, and a view that could not be remade keeps its
        // entry.
        std::string made, select;
        if (findDictionaryView(v, made, select)) makeDictionaryView(s, made, select);
    }
    // Still inside the transaction (a statement's own rollback): looked at
    // again before the next statement.
    if (!sqlite3_get_autocommit(c)) s.dictionaryViewsAtRisk = true;
}

// Gives the select that stands in for a statistics view, or nullptr when the name is none of them,
// so a caller has to test it. The texts are constants and remain valid after the return.
const char* statisticsSource(std::string_view name) {
    struct Source {
        const char* view;
        const char* select;
    };
    // Each view appears under both its spellings, V$ and V_$, with the same select. The two for
    // the current session differ from those for all sessions only by the condition on MINE.
    // Columns and their order must agree with the two shapes at the top, from which a statement
    // learns its types.
    static constexpr Source kSources[] = {
        {"V$MYSTAT", "SELECT SID, \"STATISTIC#\", VALUE FROM main.zdl_sesstat WHERE MINE = 'Y'"},
        {"V_$MYSTAT", "SELECT SID, \"STATISTIC#\", VALUE FROM main.zdl_sesstat WHERE MINE = 'Y'"},
        {"V$SESSTAT", "SELECT SID, \"STATISTIC#\", VALUE FROM main.zdl_sesstat"},
        {"V_$SESSTAT", "SELECT SID, \"STATISTIC#\", VALUE FROM main.zdl_sesstat"},
        {"V$STATNAME", "SELECT \"STATISTIC#\", NAME, CLASS FROM main.zdl_statname"},
        {"V_$STATNAME", "SELECT \"STATISTIC#\", NAME, CLASS FROM main.zdl_statname"},
    };
    for (const Source& x : kSources)
        if (iequals(x.view, name)) return x.select;
    return nullptr;
}

int registerDictionaryFunctions(Session& s, Diag& d) {
    // Must run for each connection, as SQLite keeps functions per connection. The first failure
    // ends the work with the error of that connection.
    for (const DictionaryFunction& f : kFunctions) {
        sqlfn::Callbacks cb;
        // Only the address is kept, so the session must stay where it is for as long as the
        // connection can call these functions.
        cb.data = &s;
        cb.scalar = f.scalar;
        // INNOCUOUS lets views call the functions also where SQLite is set to refuse unmarked ones
        // inside a schema. They are not marked as deterministic, since their answers follow the
        // session's settings and privileges.
        int rc = sqlfn::createFunction(s.conn.get(), f.name, f.arguments, SQLITE_UTF8 | SQLITE_INNOCUOUS, cb);
        if (rc != SQLITE_OK) return raiseSqlite(d, s.conn.get(), rc);
    }
    return registerInstanceFunctions(s, d);
}

bool isDictionaryFunction(const char* name) {
    if (!name) return false;
    for (const DictionaryFunction& f : kFunctions)
        if (iequals(name, f.name)) return true;
    // Names not in the list above are passed on, so this answers for the same two groups that the
    // registration covers.
    return isInstanceFunction(name);
}

std::string databaseName(const Session& s) {
    std::string_view dir = s.db->dir;
    // The name is the last part of the database's directory: "/data/zen" gives "zen", and a path
    // without a slash is taken whole. The view only looks into the stored path; the returned
    // string is a copy.
    size_t slash = dir.rfind('/');
    return std::string(slash == std::string_view::npos ? dir : dir.substr(slash + 1));
}

int64_t containerId(const Session& s) { return sessionContainerId(s); }

std::string containerName(const Session& s) { return sessionContainerName(s); }

}  // namespace zeng
