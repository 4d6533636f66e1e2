// Where the dictionary views live: in no schema file, but made in each
// session's connection the first time one of its statements names them.
// Each road by which a statement can name a view first (unqualified, with
// its schema, through a synonym, in a stored unit, in the query of a
// definition, in a describe, as SYS), a rollback of the transaction that
// first named one, a user's own table of a catalogue table's name, the
// user's rows catching up, and a database made when SYS's file still held
// the views.
#include <sqlite3.h>

#include "zdx_test_support.h"

namespace {

using enginetest::kTestPassword;
using zdxtest::Connection;

using Rows = std::vector<std::vector<std::string>>;

// The views SYS's file holds, read with SQLite beside the engine.
int viewsInSysFile(const std::string& dbDir) {
    sqlite3* f = nullptr;
    int count = -1;
    if (sqlite3_open_v2((dbDir + "/SYS.zdb").c_str(), &f, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(f, "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'view'", -1, &q, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW)
            count = sqlite3_column_int(q, 0);
        sqlite3_finalize(q);
    }
    sqlite3_close(f);
    return count;
}

class DictionaryViews : public zdxtest::ZdxTest {
protected:
    void SetUp() override {
        ZdxTest::SetUp();
        Connection owner;
        ASSERT_EQ(owner.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << owner.text();
        const char* setup[] = {
            "CREATE TABLE items (id NUMBER)",
            "CREATE TABLE counts (n NUMBER)",
            "CREATE SYNONYM my_tables FOR SYS.USER_TABLES",
            "CREATE PROCEDURE count_objects AS n NUMBER; BEGIN SELECT COUNT(*) INTO n FROM user_objects; "
            "INSERT INTO counts VALUES (n); END;",
        };
        for (const char* sql : setup) ASSERT_EQ(owner.exec(sql), ZDX_SUCCESS) << sql << ": " << owner.text();
    }
};

TEST_F(DictionaryViews, EveryRoadNamesAViewTheFirstTime) {
    // Each statement is the first of a fresh session.
    struct Case {
        const char* sql;
        Rows expected;
    };
    const Case cases[] = {
        {"SELECT TABLE_NAME FROM USER_TABLES ORDER BY 1", {{"COUNTS"}, {"ITEMS"}}},
        {"SELECT TABLE_NAME FROM sys.user_tables ORDER BY 1", {{"COUNTS"}, {"ITEMS"}}},
        {"SELECT TABLE_NAME FROM \"SYS\".\"USER_TABLES\" t ORDER BY 1", {{"COUNTS"}, {"ITEMS"}}},
        {"SELECT TABLE_NAME FROM my_tables ORDER BY 1", {{"COUNTS"}, {"ITEMS"}}},
        {"SELECT sys.user_tables.table_name FROM sys.user_tables ORDER BY 1", {{"COUNTS"}, {"ITEMS"}}},
        {"SELECT COUNT(*) FROM USER_TABLES", {{"2"}}},
        {"SELECT 'yes' FROM DUAL WHERE EXISTS (SELECT 1 FROM ALL_OBJECTS WHERE OBJECT_NAME = 'ITEMS')", {{"yes"}}},
        {"SELECT o.OBJECT_TYPE FROM USER_OBJECTS o JOIN USER_TAB_COLUMNS c ON c.TABLE_NAME = o.OBJECT_NAME "
         "WHERE c.COLUMN_NAME = 'ID'",
         {{"TABLE"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql);
        Connection c;
        ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << c.text();
        EXPECT_EQ(c.rows(k.sql), k.expected);
    }
    // In a stored unit, run as the first statement of its session.
    {
        Connection c;
        ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << c.text();
        ASSERT_EQ(c.exec("BEGIN count_objects; END;"), ZDX_SUCCESS) << c.text();
        // ITEMS, COUNTS, MY_TABLES and COUNT_OBJECTS.
        EXPECT_EQ(c.scalar("SELECT n FROM counts"), "4");
    }
    // In the query of a definition that runs it.
    {
        Connection c;
        ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << c.text();
        ASSERT_EQ(c.exec("CREATE TABLE copied AS SELECT TABLE_NAME FROM USER_TABLES"), ZDX_SUCCESS) << c.text();
        EXPECT_EQ(c.rows("SELECT TABLE_NAME FROM copied ORDER BY 1"), (Rows{{"COUNTS"}, {"ITEMS"}}));
        // A view of one's own over one is a view over another schema's
        // objects, which SQLite cannot keep in the user's file.
        EXPECT_EQ(c.exec("CREATE VIEW mine AS SELECT USERNAME FROM SYS.ALL_USERS"), ZDX_ERROR);
        EXPECT_EQ(c.code(), 3001) << c.text();
    }
    // A describe, as the first thing a session does, and as SYS.
    for (bool asSys : {false, true}) {
        SCOPED_TRACE(asSys ? "as SYS" : "as the owner");
        Connection c;
        ASSERT_EQ(asSys ? c.logon("db1", "/", "", ZDX_SYSDBA, ZDX_CRED_EXT) : c.logon("db1", "tester", kTestPassword),
                  ZDX_SUCCESS)
            << c.text();
        ZDXDescribe* ds = nullptr;
        ZDXHandleAlloc(c.env, reinterpret_cast<void**>(&ds), ZDX_HTYPE_DESCRIBE, 0, nullptr);
        std::string name = "ALL_USERS";
        ASSERT_EQ(ZDXDescribeAny(c.svc, c.err, name.data(), static_cast<uint32_t>(name.size()), ZDX_OTYPE_NAME, 1, 0,
                                 ds),
                  ZDX_SUCCESS)
            << c.text();
        void* top = nullptr;
        ZDXAttrGet(ds, ZDX_HTYPE_DESCRIBE, &top, nullptr, ZDX_ATTR_PARAM, c.err);
        uint8_t type = 0;
        uint16_t columns = 0;
        ZDXAttrGet(top, ZDX_DTYPE_PARAM, &type, nullptr, ZDX_ATTR_PTYPE, c.err);
        ZDXAttrGet(top, ZDX_DTYPE_PARAM, &columns, nullptr, ZDX_ATTR_NUM_COLS, c.err);
        EXPECT_EQ(type, ZDX_PTYPE_VIEW);
        EXPECT_EQ(columns, 3);
        ZDXHandleFree(ds, ZDX_HTYPE_DESCRIBE);
        EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM ALL_USERS WHERE USERNAME = 'TESTER'"), "1");
    }
    // None of it went into the file.
    EXPECT_EQ(viewsInSysFile(home.dbDir("db1")), 0);
}

// A view first named inside a transaction goes with its rollback; the
// session has it again for the next statement, a kept one included.
TEST_F(DictionaryViews, ARollbackDoesNotTakeTheViewsAway) {
    Connection c;
    ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << c.text();
    ASSERT_EQ(c.exec("INSERT INTO items VALUES (1)"), ZDX_SUCCESS) << c.text();
    const std::string sql = "SELECT COUNT(*) FROM USER_TABLES";
    ZDXStmt* kept = c.prepare(sql);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(c.rowsOf(kept, sql), (Rows{{"2"}}));
    ASSERT_EQ(c.exec("ROLLBACK"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(c.rowsOf(kept, sql), (Rows{{"2"}}));
    ZDXStmtRelease(kept, nullptr, nullptr, 0, 0);
    EXPECT_EQ(c.scalar(sql), "2");
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM items"), "0");
}

// The views read the catalogue's tables, never a user's of the same name;
// a user's own table of a view's name is still the user's.
TEST_F(DictionaryViews, AUsersOwnTablesDoNotStandInForTheCatalogue) {
    Connection c;
    ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << c.text();
    for (const char* sql : {"CREATE TABLE zdl_objects (x NUMBER)", "CREATE TABLE zdl_dict_values (x NUMBER)",
                            "CREATE TABLE user_views (mine VARCHAR2(5))", "INSERT INTO user_views VALUES ('own')",
                            "COMMIT"})
        ASSERT_EQ(c.exec(sql), ZDX_SUCCESS) << sql << ": " << c.text();
    Connection fresh;
    ASSERT_EQ(fresh.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << fresh.text();
    EXPECT_EQ(fresh.rows("SELECT OBJECT_NAME, TEMPORARY FROM USER_OBJECTS WHERE OBJECT_NAME LIKE 'ZDL%' ORDER BY 1"),
              (Rows{{"ZDL_DICT_VALUES", "N"}, {"ZDL_OBJECTS", "N"}}));
    EXPECT_EQ(fresh.scalar("SELECT mine FROM user_views"), "own");
    EXPECT_EQ(fresh.scalar("SELECT COUNT(*) FROM SYS.USER_VIEWS"), "0");
}

// A table made in the user's file behind the engine's back is in the
// user's dictionary rows by the first statement of its next session that
// reads them, in a transaction as outside one.
TEST_F(DictionaryViews, TheUsersRowsCatchUpBeforeItsSessionReadsThem) {
    for (bool inTransaction : {false, true}) {
        const std::string table = inTransaction ? "INSIDE" : "BEHIND";
        SCOPED_TRACE(table);
        {
            sqlite3* f = nullptr;
            ASSERT_EQ(sqlite3_open((home.dbDir("db1") + "/TESTER.zdb").c_str(), &f), SQLITE_OK);
            std::string sql = "CREATE TABLE " + table + " (x NUMBER)";
            EXPECT_EQ(sqlite3_exec(f, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(f);
            sqlite3_close(f);
        }
        Connection c;
        ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << c.text();
        if (inTransaction) {
            ASSERT_EQ(c.exec("INSERT INTO items VALUES (1)"), ZDX_SUCCESS) << c.text();
        }
        EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = '" + table + "'"), "1");
    }
}

// A database made when SYS's file held the views (and the stored units'
// views among them) loses them at its next open and answers as before.
TEST_F(DictionaryViews, ADatabaseWithTheViewsInItsSysFileStillOpens) {
    {
        sqlite3* f = nullptr;
        ASSERT_EQ(sqlite3_open((home.dbDir("db1") + "/SYS.zdb").c_str(), &f), SQLITE_OK);
        const char* old =
            "CREATE VIEW USER_TABLES AS SELECT 'stale' TABLE_NAME;"
            "CREATE VIEW ALL_SOURCE AS SELECT OWNER, NAME, TYPE, LINE, TEXT FROM ZDL_SOURCE;"
            "CREATE VIEW \"V$SESSION\" AS SELECT 1 SID FROM DUAL;"
            "UPDATE ZDL_PARAMETERS SET VALUE = '7' WHERE NAME = 'dictionary';";
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(f, old, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(f);
    }
    ASSERT_EQ(viewsInSysFile(home.dbDir("db1")), 3);
    Connection c;
    ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(viewsInSysFile(home.dbDir("db1")), 0);
    EXPECT_EQ(c.rows("SELECT TABLE_NAME FROM USER_TABLES ORDER BY 1"), (Rows{{"COUNTS"}, {"ITEMS"}}));
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM ALL_SOURCE WHERE NAME = 'COUNT_OBJECTS'"), "1");
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM DICTIONARY WHERE TABLE_NAME IN ('USER_TABLES', 'V$SESSION')"), "2");
}

}  // namespace
