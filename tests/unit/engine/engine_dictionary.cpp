// The dictionary views through the call interface: what a user sees of its
// own schema, what a second user sees of it (nothing until granted), what
// an administrator sees, the types the views describe with, and that no
// view and no statement reaches the catalogue's own tables.
#include "zdx_test_support.h"

namespace {

using enginetest::kTestPassword;
using zdxtest::Connection;

using Rows = std::vector<std::vector<std::string>>;

// Compares what three sessions on one database read from the dictionary views, with each value
// taken as text. SetUp makes the reader account through admin and fills tester's schema through
// owner before other logs on as reader, because the account must exist first. A test then changes
// definitions or grants in one session and looks for the effect in another that stays logged on,
// so a view must answer from the present state and not from that of the logon. Refusals are
// checked by error number as well as by failure.
class Dictionary : public zdxtest::ZdxTest {
protected:
    // A failed ASSERT here ends SetUp and keeps the test body from running, so no test works on a
    // half-made schema.
    void SetUp() override {
        ZdxTest::SetUp();
        ASSERT_EQ(admin.logon("db1", "system", kTestPassword), ZDX_SUCCESS) << admin.text();
        ASSERT_EQ(admin.exec("CREATE USER reader IDENTIFIED BY rpw1"), ZDX_SUCCESS) << admin.text();
        // The privileges cover only what most tests create as reader. CREATE SEQUENCE and CREATE
        // PROCEDURE are left out and granted by the one test that needs them.
        ASSERT_EQ(admin.exec("GRANT CREATE SESSION, CREATE TABLE, CREATE VIEW, CREATE SYNONYM TO reader"), ZDX_SUCCESS)
            << admin.text();
        ASSERT_EQ(owner.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << owner.text();
        // The index, the view and the synonym name items, so its table comes first. The columns
        // differ on purpose: label is declared in characters, so it shows CHAR_LENGTH 10,
        // CHAR_USED C and a DATA_LENGTH of 40, four bytes a character, while code is counted in
        // bytes and shows 3 and B. A NUMBER has length 22 whatever its precision.
        const char* setup[] = {
            "CREATE TABLE items (id NUMBER(5) NOT NULL, label VARCHAR2(10 CHAR) DEFAULT 'none', "
            "price NUMBER(8,2), weight NUMBER, code CHAR(3), added DATE, PRIMARY KEY (id))",
            "CREATE TABLE secrets (s VARCHAR2(20))",
            "CREATE UNIQUE INDEX items_label ON items (label, code DESC)",
            "CREATE VIEW cheap AS SELECT id, label FROM items WHERE price < 10",
            "CREATE SEQUENCE item_seq START WITH 5 INCREMENT BY 2",
            "CREATE SYNONYM things FOR items",
        };
        for (const char* sql : setup) ASSERT_EQ(owner.exec(sql), ZDX_SUCCESS) << sql << ": " << owner.text();
        ASSERT_EQ(other.logon("db1", "reader", "rpw1"), ZDX_SUCCESS) << other.text();
    }
    // Logged on as system, tester and reader, in that order.
    Connection admin, owner, other;
};

TEST_F(Dictionary, TheOwnerSeesItsSchema) {
    EXPECT_EQ(owner.rows("SELECT TABLE_NAME, TABLESPACE_NAME, NUM_ROWS, TEMPORARY FROM USER_TABLES ORDER BY 1"),
              (Rows{{"ITEMS", "USERS", "<null>", "N"}, {"SECRETS", "USERS", "<null>", "N"}}));
    // One row per column, in column order; NUMBER columns compare as numbers.
    EXPECT_EQ(owner.rows("SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, "
                         "COLUMN_ID, DATA_DEFAULT, CHAR_LENGTH, CHAR_USED FROM USER_TAB_COLUMNS "
                         "WHERE TABLE_NAME = 'ITEMS' AND COLUMN_ID >= 1 ORDER BY COLUMN_ID"),
              (Rows{{"ID", "NUMBER", "22", "5", "0", "N", "1", "<null>", "0", "<null>"},
                    {"LABEL", "VARCHAR2", "40", "<null>", "<null>", "Y", "2", "'none'", "10", "C"},
                    {"PRICE", "NUMBER", "22", "8", "2", "Y", "3", "<null>", "0", "<null>"},
                    {"WEIGHT", "NUMBER", "22", "<null>", "<null>", "Y", "4", "<null>", "0", "<null>"},
                    {"CODE", "CHAR", "3", "<null>", "<null>", "Y", "5", "<null>", "3", "B"},
                    {"ADDED", "DATE", "7", "<null>", "<null>", "Y", "6", "<null>", "0", "<null>"}}));
    // The columns of a view are listed beside those of tables. The view cheap selects id and then
    // label, so its column 2 is LABEL.
    EXPECT_EQ(owner.scalar("SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'CHEAP' AND COLUMN_ID = 2"),
              "LABEL");
    // Seven objects come from six statements, as the primary key of items brings an index that no
    // statement names. Sorting by type and then name keeps the order fixed.
    EXPECT_EQ(owner.rows("SELECT OBJECT_NAME, OBJECT_TYPE, STATUS FROM USER_OBJECTS ORDER BY 2, 1"),
              (Rows{{"ITEMS_LABEL", "INDEX", "VALID"},
                    {"SYS_C000001", "INDEX", "VALID"},   // the primary key's, named as its constraint
                    {"ITEM_SEQ", "SEQUENCE", "VALID"},
                    {"THINGS", "SYNONYM", "VALID"},
                    {"ITEMS", "TABLE", "VALID"},
                    {"SECRETS", "TABLE", "VALID"},
                    {"CHEAP", "VIEW", "VALID"}}));
    // Counts the objects that break the rule, so 0 is a pass. A null LAST_DDL_TIME would not be
    // counted, because its comparison is unknown.
    EXPECT_EQ(owner.scalar("SELECT COUNT(*) FROM USER_OBJECTS WHERE CREATED IS NULL OR LAST_DDL_TIME < CREATED"), "0");
    auto views = owner.rows("SELECT VIEW_NAME, TEXT_LENGTH, TEXT FROM USER_VIEWS");
    // Stops the test before views[0] is read from an empty result.
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0][0], "CHEAP");
    // The length is held against the text that came back, so the two columns must agree with each
    // other.
    EXPECT_EQ(views[0][1], std::to_string(views[0][2].size()));
    // The query as its creator wrote it, not the engine's translation of it.
    EXPECT_EQ(views[0][2], "SELECT id, label FROM items WHERE price < 10");
    // The new query starts with WITH, so the kept text has to begin there and not at a SELECT.
    // REPLACE must also leave one row, or the next read could meet the old text.
    ASSERT_EQ(owner.exec("CREATE OR REPLACE VIEW cheap AS WITH q AS (SELECT id FROM items) SELECT id FROM q"),
              ZDX_SUCCESS) << owner.text();
    EXPECT_EQ(owner.scalar("SELECT TEXT FROM USER_VIEWS"), "WITH q AS (SELECT id FROM items) SELECT id FROM q");
    EXPECT_EQ(owner.rows("SELECT INDEX_NAME, TABLE_NAME, UNIQUENESS FROM USER_INDEXES ORDER BY 1"),
              (Rows{{"ITEMS_LABEL", "ITEMS", "UNIQUE"}, {"SYS_C000001", "ITEMS", "UNIQUE"}}));
    // INDEX_NAME orders the rows without being selected: ITEMS_LABEL comes before SYS_C000001, so
    // LABEL and CODE come before ID. COLUMN_POSITION starts again at 1 for each index.
    EXPECT_EQ(owner.rows("SELECT COLUMN_NAME, COLUMN_POSITION, DESCEND FROM USER_IND_COLUMNS ORDER BY INDEX_NAME, 2"),
              (Rows{{"LABEL", "1", "ASC"}, {"CODE", "2", "DESC"}, {"ID", "1", "ASC"}}));
    // No number has been drawn yet, so LAST_NUMBER is still the START WITH value, 5.
    EXPECT_EQ(owner.rows("SELECT SEQUENCE_NAME, INCREMENT_BY, CYCLE_FLAG, LAST_NUMBER FROM USER_SEQUENCES"),
              (Rows{{"ITEM_SEQ", "2", "N", "5"}}));
    // The synonym was made for items with no schema given; the row must still name the owner it
    // resolved to.
    EXPECT_EQ(owner.rows("SELECT SYNONYM_NAME, TABLE_OWNER, TABLE_NAME FROM USER_SYNONYMS"),
              (Rows{{"THINGS", "TESTER", "ITEMS"}}));
    EXPECT_EQ(owner.rows("SELECT USERNAME, ACCOUNT_STATUS, DEFAULT_TABLESPACE FROM USER_USERS"),
              (Rows{{"TESTER", "OPEN", "USERS"}}));

    // Definitions change the rows at once.
    ASSERT_EQ(owner.exec("DROP TABLE secrets"), ZDX_SUCCESS) << owner.text();
    ASSERT_EQ(owner.exec("DROP SEQUENCE item_seq"), ZDX_SUCCESS) << owner.text();
    // Names written without quotes are kept in upper case, so the literals must be in upper case
    // to match. In lower case the count would be 0 even with the objects still there.
    EXPECT_EQ(owner.scalar("SELECT COUNT(*) FROM USER_OBJECTS WHERE OBJECT_NAME IN ('SECRETS', 'ITEM_SEQ')"), "0");
    EXPECT_EQ(owner.scalar("SELECT COUNT(*) FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'SECRETS'"), "0");
}

// Works in three steps: nothing granted, then two grants, then one taken back. The session of
// reader stays open throughout, so each change must reach it without a new logon.
TEST_F(Dictionary, ASecondUserSeesOnlyItsOwnAndWhatIsGranted) {
    ASSERT_EQ(other.exec("CREATE TABLE mine (m NUMBER)"), ZDX_SUCCESS) << other.text();
    EXPECT_EQ(other.rows("SELECT TABLE_NAME FROM USER_TABLES"), (Rows{{"MINE"}}));
    // DUAL is there before tester grants anything, so it belongs to every later expected list as
    // well.
    EXPECT_EQ(other.rows("SELECT OWNER, TABLE_NAME FROM ALL_TABLES ORDER BY 1"),
              (Rows{{"READER", "MINE"}, {"SYS", "DUAL"}}));
    // These zeros are the starting point; without them the rows found after the grants would prove
    // nothing.
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE OWNER = 'TESTER'"), "0");
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM ALL_OBJECTS WHERE OWNER = 'TESTER'"), "0");
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM USER_OBJECTS WHERE OBJECT_NAME = 'ITEMS'"), "0");

    // Two ways to become visible are tried: a grant to the user itself, and one to PUBLIC on the
    // view.
    ASSERT_EQ(owner.exec("GRANT SELECT ON items TO reader"), ZDX_SUCCESS) << owner.text();
    ASSERT_EQ(owner.exec("GRANT SELECT ON cheap TO PUBLIC"), ZDX_SUCCESS) << owner.text();
    // CHEAP is missing here although it is granted, because it is a view; it appears in
    // ALL_OBJECTS below.
    EXPECT_EQ(other.rows("SELECT OWNER, TABLE_NAME FROM ALL_TABLES ORDER BY 1, 2"),
              (Rows{{"READER", "MINE"}, {"SYS", "DUAL"}, {"TESTER", "ITEMS"}}));
    // Only the two granted objects show. The index on items stays hidden although its table is
    // granted, as do the sequence, the synonym and SECRETS.
    EXPECT_EQ(other.rows("SELECT OWNER || '.' || OBJECT_NAME, OBJECT_TYPE FROM ALL_OBJECTS WHERE OWNER = 'TESTER' "
                         "ORDER BY 1"),
              (Rows{{"TESTER.CHEAP", "VIEW"}, {"TESTER.ITEMS", "TABLE"}}));
    // The grant is on the table, and it brings all six of its columns into sight.
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE OWNER = 'TESTER' AND TABLE_NAME = 'ITEMS'"), "6");
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'SECRETS'"), "0");
    EXPECT_EQ(other.rows("SELECT TABLE_SCHEMA, TABLE_NAME, PRIVILEGE FROM ALL_TAB_PRIVS ORDER BY 2"),
              (Rows{{"TESTER", "CHEAP", "SELECT"}, {"TESTER", "ITEMS", "SELECT"}}));
    // The private synonym of another user stays out of sight; a public one is seen.
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM ALL_SYNONYMS WHERE SYNONYM_NAME = 'THINGS'"), "0");
    // The public synonym is made by admin and belongs to PUBLIC, so reader sees it with no grant
    // on the synonym itself.
    ASSERT_EQ(admin.exec("CREATE PUBLIC SYNONYM all_items FOR tester.items"), ZDX_SUCCESS) << admin.text();
    EXPECT_EQ(other.rows("SELECT OWNER, SYNONYM_NAME, TABLE_OWNER, TABLE_NAME FROM ALL_SYNONYMS"),
              (Rows{{"PUBLIC", "ALL_ITEMS", "TESTER", "ITEMS"}}));
    // The grant on cheap to PUBLIC still stands, but the count below is of tables, so it must fall
    // to 0.
    ASSERT_EQ(owner.exec("REVOKE SELECT ON items FROM reader"), ZDX_SUCCESS) << owner.text();
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM ALL_TABLES WHERE OWNER = 'TESTER'"), "0");
    // Every user sees the list of users.
    EXPECT_EQ(other.rows("SELECT USERNAME FROM ALL_USERS ORDER BY USER_ID"),
              (Rows{{"SYSTEM"}, {"TESTER"}, {"READER"}}));
}

// A user made again under a dropped one's name starts with nothing.
TEST_F(Dictionary, ADroppedUserLeavesNothingToTheNextOfItsName) {
    ASSERT_EQ(admin.exec("GRANT CREATE SEQUENCE, CREATE PROCEDURE TO reader"), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(other.exec("CREATE SEQUENCE mine_seq"), ZDX_SUCCESS) << other.text();
    // This comes before the grant on items, so making a synonym must not ask for a right on its
    // target.
    ASSERT_EQ(other.exec("CREATE SYNONYM mine_syn FOR tester.items"), ZDX_SUCCESS) << other.text();
    ASSERT_EQ(other.exec("CREATE PROCEDURE mine_proc AS BEGIN NULL; END;"), ZDX_SUCCESS) << other.text();
    ASSERT_EQ(owner.exec("GRANT SELECT ON items TO reader"), ZDX_SUCCESS) << owner.text();
    // One sequence, one synonym and one procedure. This is an ASSERT because the zeros after the
    // drop mean nothing unless there was something to lose.
    ASSERT_EQ(other.scalar("SELECT COUNT(*) FROM USER_OBJECTS"), "3");
    ASSERT_EQ(admin.exec("DROP USER reader CASCADE"), ZDX_SUCCESS) << admin.text();
    // Asked through admin, since the account that owned the objects is gone and reader has no DBA
    // views.
    EXPECT_EQ(admin.scalar("SELECT COUNT(*) FROM DBA_OBJECTS WHERE OWNER = 'READER'"), "0");
    ASSERT_EQ(admin.exec("CREATE USER reader IDENTIFIED BY rpw2"), ZDX_SUCCESS) << admin.text();
    // Only this one privilege is given to the new account, so any further row in USER_SYS_PRIVS at
    // the end would have come from the old one.
    ASSERT_EQ(admin.exec("GRANT CREATE SESSION TO reader"), ZDX_SUCCESS) << admin.text();
    // A new connection is needed because other was logged on as the dropped user.
    Connection again;
    ASSERT_EQ(again.logon("db1", "reader", "rpw2"), ZDX_SUCCESS) << again.text();
    EXPECT_EQ(again.scalar("SELECT COUNT(*) FROM USER_OBJECTS"), "0");
    EXPECT_EQ(again.scalar("SELECT COUNT(*) FROM USER_SEQUENCES"), "0");
    EXPECT_EQ(again.scalar("SELECT COUNT(*) FROM USER_SOURCE"), "0");
    EXPECT_EQ(again.exec("SELECT * FROM tester.items"), ZDX_ERROR) << "the old grant is gone";
    // The answer is 942, the same as for a table that does not exist, so reader does not learn
    // that items is there.
    EXPECT_EQ(again.code(), 942);
    EXPECT_EQ(again.rows("SELECT PRIVILEGE FROM USER_SYS_PRIVS"), (Rows{{"CREATE SESSION"}}));
}

TEST_F(Dictionary, AnAdministratorSeesAllAndOnlyItHasTheDbaViews) {
    ASSERT_EQ(other.exec("CREATE TABLE mine (m NUMBER)"), ZDX_SUCCESS) << other.text();
    // Leaving out SYS keeps DUAL out of the list. SECRETS shows although tester granted nothing on
    // it.
    EXPECT_EQ(admin.rows("SELECT OWNER, TABLE_NAME FROM ALL_TABLES WHERE OWNER <> 'SYS' ORDER BY 1, 2"),
              (Rows{{"READER", "MINE"}, {"TESTER", "ITEMS"}, {"TESTER", "SECRETS"}}));
    EXPECT_EQ(admin.scalar("SELECT COUNT(*) FROM DBA_TAB_COLUMNS WHERE OWNER = 'TESTER' AND TABLE_NAME = 'ITEMS'"), "6");
    EXPECT_EQ(admin.rows("SELECT USERNAME, ACCOUNT_STATUS FROM DBA_USERS WHERE USERNAME = 'READER'"),
              (Rows{{"READER", "OPEN"}}));
    // To an ordinary user each of these must look missing, not forbidden, so the code is checked
    // as well as the failure.
    for (const char* view : {"DBA_TABLES", "DBA_OBJECTS", "DBA_USERS", "DBA_TAB_PRIVS"}) {
        SCOPED_TRACE(view);
        EXPECT_EQ(other.exec(std::string("SELECT * FROM ") + view), ZDX_ERROR);
        EXPECT_EQ(other.code(), 942);
    }
    // DICTIONARY lists the views, those of the stored units included.
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM DICTIONARY WHERE TABLE_NAME IN ('USER_TABLES', 'ALL_OBJECTS', "
                           "'USER_SOURCE', 'DBA_TABLES', 'DICTIONARY')"),
              "5");
}

// Has two halves: first each listed view is read in full and searched, then the catalogue's tables
// are named directly in several forms of query.
TEST_F(Dictionary, NothingReachesTheCatalogueTablesOrAHash) {
    // Each view, read by an administrator, shows no password hash.
    Rows views = admin.rows("SELECT TABLE_NAME FROM DICTIONARY");
    // Guards the loop below, which would pass without checking anything if the list came back
    // empty.
    ASSERT_GT(views.size(), 20u);
    for (const auto& v : views) {
        SCOPED_TRACE(v[0]);
        // The quotes make the name be taken exactly as DICTIONARY lists it.
        for (const auto& row : admin.rows("SELECT * FROM \"" + v[0] + "\""))
            for (const auto& cell : row) EXPECT_EQ(cell.find("$y$"), std::string::npos) << cell;
    }
    // The catalogue's tables are not for SQL, however they are reached.
    const char* const refused[] = {
        "SELECT USER_NAME FROM SYS.ZDL_USERS",
        "SELECT COUNT(GRANTEE) FROM ZDL_GRANTS",
        "SELECT * FROM SYS.ZDL_SOURCE",
        "WITH u AS (SELECT * FROM SYS.ZDL_USERS) SELECT COUNT(*) FROM u",
        "SELECT COUNT(*) FROM USER_TABLES WHERE EXISTS (SELECT 1 FROM SYS.ZDL_OBJECTS)",
    };
    // Both sessions get the same 942, so the rights of an administrator open nothing here. The
    // forms cover a name with and without its schema, a WITH query and a subquery in EXISTS.
    for (Connection* c : {&other, &admin}) {
        for (const char* sql : refused) {
            SCOPED_TRACE(sql);
            EXPECT_EQ(c->exec(sql), ZDX_ERROR);
            EXPECT_EQ(c->code(), 942) << c->text();
        }
    }
    // Nor through a view of one's own.
    EXPECT_EQ(other.exec("CREATE VIEW peek AS SELECT USER_NAME FROM SYS.ZDL_USERS"), ZDX_ERROR);
}

// The texts the client's DESCRIBE and SHOW send, as they stand.
TEST_F(Dictionary, TheClientsOwnQueriesRun) {
    // DECODE turns the type into a number: TABLE and VIEW both give 2, and a type not in its list
    // gives 0.
    const std::string kind = "SELECT DECODE(OBJECT_TYPE,'TABLE',2,'VIEW',2,'PACKAGE',3,'PACKAGE BODY',3,'PROCEDURE',4,"
                             "'FUNCTION',5,'TYPE',6,'TYPE BODY',7,0) FROM ";
    const std::string kinds = " AND OBJECT_TYPE IN ('TABLE','VIEW','PACKAGE','PACKAGE BODY','PROCEDURE','FUNCTION',"
                              "'TYPE','TYPE BODY')";
    EXPECT_EQ(owner.scalar(kind + "USER_OBJECTS WHERE OBJECT_NAME=UPPER('cheap')" + kinds), "2");
    // A synonym's type is not in the IN list, so its row is filtered out before DECODE could give
    // 0.
    EXPECT_EQ(owner.scalar(kind + "USER_OBJECTS WHERE OBJECT_NAME=UPPER('things')" + kinds), "<no row>");
    // The same text runs before and after the grant, so an answer kept from the first run would
    // show as a failure.
    const std::string inSchema = kind + "ALL_OBJECTS WHERE OBJECT_NAME=UPPER('items')" + kinds + " AND OWNER=UPPER('tester')";
    EXPECT_EQ(other.scalar(inSchema), "<no row>");
    ASSERT_EQ(owner.exec("GRANT SELECT ON items TO reader"), ZDX_SUCCESS) << owner.text();
    EXPECT_EQ(other.scalar(inSchema), "2");
    // The id itself is not fixed by the test; only the row has to be there.
    EXPECT_NE(other.scalar("SELECT USER_ID FROM ALL_USERS WHERE USERNAME=UPPER('tester')"), "<no row>");
    EXPECT_EQ(owner.rows("SELECT OWNER, TABLE_NAME, TABLE_OWNER, DB_LINK FROM ALL_SYNONYMS WHERE "
                         "SYNONYM_NAME=UPPER('things') AND (OWNER='PUBLIC' OR OWNER=USER)"),
              (Rows{{"TESTER", "ITEMS", "TESTER", "<null>"}}));
    EXPECT_EQ(owner.rows("SELECT OWNER,TABLE_NAME,TABLE_OWNER,DB_LINK FROM ALL_SYNONYMS WHERE "
                         "SYNONYM_NAME=UPPER('things') AND OWNER=UPPER('tester')"),
              (Rows{{"TESTER", "ITEMS", "TESTER", "<null>"}}));
    // The test drops nothing, so the query has to run and return no rows; an error would not
    // match.
    EXPECT_EQ(owner.rows("SELECT ORIGINAL_NAME ORIGNAME_QUILLET_SHOW_RECYC,OBJECT_NAME OBJECTNAME_QUILLET_SHOW_RECYC,"
                         "TYPE OBJTYPE_QUILLET_SHOW_RECYC,DROPTIME DROPTIME_QUILLET_SHOW_RECYC FROM USER_RECYCLEBIN "
                         "WHERE CAN_UNDROP='YES' ORDER BY ORIGINAL_NAME,DROPTIME DESC,OBJECT_NAME"),
              Rows{});
    EXPECT_EQ(other.scalar("SELECT OWNER FROM ALL_TABLES WHERE TABLE_NAME = 'DUAL'"), "SYS");
}

TEST_F(Dictionary, ColumnsAreTypedAsTheServerTypesThem) {
    ZDXStmt* st = owner.prepare("SELECT TABLE_NAME, COLUMN_ID, DATA_LENGTH FROM USER_TAB_COLUMNS");
    // Only describes the query: no rows are asked for, and the column types are read from the
    // statement's parameters.
    ASSERT_EQ(ZDXStmtExecute(owner.svc, st, owner.err, 0, 0, nullptr, nullptr, ZDX_DESCRIBE_ONLY), ZDX_SUCCESS)
        << owner.text();
    // The result of ZDXAttrGet is not checked, so an attribute that was never written stays 0,
    // which matches no expected type.
    uint16_t types[3] = {};
    // Parameters are numbered from 1 and the array from 0, hence i - 1.
    for (uint32_t i = 1; i <= 3; ++i) {
        void* p = nullptr;
        ASSERT_EQ(ZDXParamGet(st, ZDX_HTYPE_STMT, owner.err, &p, i), ZDX_SUCCESS);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &types[i - 1], nullptr, ZDX_ATTR_DATA_TYPE, owner.err);
    }
    ZDXStmtRelease(st, owner.err, nullptr, 0, 0);
    // Type 1 is character data and 2 is a number, so the two numeric columns must not come back as
    // text.
    EXPECT_EQ(types[0], 1);
    EXPECT_EQ(types[1], 2);
    EXPECT_EQ(types[2], 2);
    st = owner.prepare("SELECT CREATED, LAST_DDL_TIME FROM USER_OBJECTS");
    ASSERT_EQ(ZDXStmtExecute(owner.svc, st, owner.err, 0, 0, nullptr, nullptr, ZDX_DESCRIBE_ONLY), ZDX_SUCCESS);
    void* p = nullptr;
    ASSERT_EQ(ZDXParamGet(st, ZDX_HTYPE_STMT, owner.err, &p, 1), ZDX_SUCCESS);
    uint16_t type = 0;
    ZDXAttrGet(p, ZDX_DTYPE_PARAM, &type, nullptr, ZDX_ATTR_DATA_TYPE, owner.err);
    // Type 12 is a date; the creation time must be a true date column and not its text.
    EXPECT_EQ(type, 12);
    ZDXStmtRelease(st, owner.err, nullptr, 0, 0);
}

}  // namespace
