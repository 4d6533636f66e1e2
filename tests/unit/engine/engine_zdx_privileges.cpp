// System privileges through the call interface: each definition refused
// without its privilege and allowed with it, GRANT and REVOKE taking effect
// at once, CREATE SESSION at logon, SELECT ANY TABLE, the dictionary's
// lists of privileges, and a database made before privileges were recorded.
#include <sqlite3.h>

#include "zdx_test_support.h"

namespace {

using enginetest::kTestPassword;
using zdxtest::Connection;

using Rows = std::vector<std::vector<std::string>>;

// The code of the error a statement gives, 0 when it runs.
int32_t failure(Connection& c, const std::string& sql) { return c.exec(sql) == ZDX_SUCCESS ? 0 : c.code(); }

// Fixture with two open sessions: admin grants and revokes, and clerk, a new user holding CREATE
// SESSION alone, tries things out. Both stay connected through a test, so a change made by one is
// checked in the other's running session without a new logon.
class ZdxPrivileges : public zdxtest::ZdxTest {
protected:
    void SetUp() override {
        ZdxTest::SetUp();
        ASSERT_EQ(admin.logon("db1", "system", kTestPassword), ZDX_SUCCESS) << admin.text();
        ASSERT_EQ(admin.exec("CREATE USER clerk IDENTIFIED BY cpw1"), ZDX_SUCCESS) << admin.text();
        // This has to come before clerk's logon, which is refused without the privilege.
        ASSERT_EQ(admin.exec("GRANT CREATE SESSION TO clerk"), ZDX_SUCCESS) << admin.text();
        ASSERT_EQ(clerk.logon("db1", "clerk", "cpw1"), ZDX_SUCCESS) << clerk.text();
    }
    Connection admin, clerk;
};

TEST_F(ZdxPrivileges, EachDefinitionNeedsItsPrivilege) {
    struct Case {
        const char* privilege;
        const char* first;    // refused before the grant, runs after it
        const char* second;   // refused again after the revoke
        bool runs;            // false: the statement fails past the check for a reason of its own
    };
    // The order of the cases matters. The first one leaves table t1 behind, and the synonyms, the
    // triggers and the DROP at the end refer to it. The second statement may be another form
    // covered by the same privilege: CREATE OR REPLACE for the view, a function for CREATE
    // PROCEDURE.
    const Case cases[] = {
        {"CREATE TABLE", "CREATE TABLE t1 (a NUMBER)", "CREATE TABLE t2 (a NUMBER)", true},
        {"CREATE VIEW", "CREATE VIEW v1 AS SELECT 1 x FROM DUAL", "CREATE OR REPLACE VIEW v2 AS SELECT 1 x FROM DUAL",
         true},
        {"CREATE SEQUENCE", "CREATE SEQUENCE s1", "CREATE SEQUENCE s2", true},
        {"CREATE SYNONYM", "CREATE SYNONYM y1 FOR t1", "CREATE SYNONYM y2 FOR t1", true},
        {"CREATE PUBLIC SYNONYM", "CREATE PUBLIC SYNONYM py1 FOR clerk.t1", "CREATE PUBLIC SYNONYM py2 FOR clerk.t1",
         true},
        {"CREATE PROCEDURE", "CREATE PROCEDURE p1 AS BEGIN NULL; END;",
         "CREATE OR REPLACE FUNCTION f2 RETURN NUMBER AS BEGIN RETURN 1; END;", true},
        {"CREATE TRIGGER", "CREATE TRIGGER tr1 BEFORE INSERT ON t1 BEGIN NULL; END;",
         "CREATE TRIGGER tr2 BEFORE INSERT ON t1 BEGIN NULL; END;", false},
        {"CREATE TYPE", "CREATE TYPE ty1 AS OBJECT (a NUMBER);", "CREATE TYPE ty2 AS OBJECT (a NUMBER);", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.privilege);
        EXPECT_EQ(failure(clerk, c.first), 1031);
        ASSERT_EQ(admin.exec(std::string("GRANT ") + c.privilege + " TO clerk"), ZDX_SUCCESS) << admin.text();
        // The very statement that was just refused is repeated on the same session, so the grant
        // is the one thing that has changed between the two results.
        int32_t code = failure(clerk, c.first);
        // Where runs is false the statement may fail for another reason, so the test requires just
        // that the error is no longer 1031.
        if (c.runs) EXPECT_EQ(code, 0) << clerk.text();
        else EXPECT_NE(code, 1031);
        ASSERT_EQ(admin.exec(std::string("REVOKE ") + c.privilege + " FROM clerk"), ZDX_SUCCESS) << admin.text();
        // The second statement uses a new name, so an object left by the first cannot be the cause
        // of its failure.
        EXPECT_EQ(failure(clerk, c.second), 1031);
    }
    // What a definition does to the user's own objects needs nothing more.
    EXPECT_EQ(failure(clerk, "DROP TABLE t1"), 0) << clerk.text();
}

TEST_F(ZdxPrivileges, GrantAndRevokeAreCheckedAndListed) {
    // Two privileges for two users in one statement. Together with CREATE SESSION from the fixture
    // clerk now holds three, the number that the lists below and the last check of the test rely
    // on.
    ASSERT_EQ(admin.exec("GRANT CREATE TABLE, CREATE VIEW TO clerk, tester"), ZDX_SUCCESS) << admin.text();
    EXPECT_EQ(clerk.rows("SELECT PRIVILEGE, ADMIN_OPTION FROM USER_SYS_PRIVS ORDER BY 1"),
              (Rows{{"CREATE SESSION", "NO"}, {"CREATE TABLE", "NO"}, {"CREATE VIEW", "NO"}}));
    EXPECT_EQ(clerk.rows("SELECT PRIVILEGE FROM SESSION_PRIVS ORDER BY 1"),
              (Rows{{"CREATE SESSION"}, {"CREATE TABLE"}, {"CREATE VIEW"}}));
    EXPECT_EQ(admin.scalar("SELECT COUNT(*) FROM DBA_SYS_PRIVS WHERE GRANTEE = 'CLERK'"), "3");
    EXPECT_EQ(admin.scalar("SELECT COUNT(*) FROM SESSION_PRIVS WHERE PRIVILEGE = 'SELECT ANY TABLE'"), "1");
    // To a user without access the administrator's view is reported as not existing (942), not as
    // forbidden (1031).
    EXPECT_EQ(failure(clerk, "SELECT * FROM DBA_SYS_PRIVS"), 942);

    // Each entry breaks one rule: an unknown privilege, an unknown user, a privilege the user does
    // not hold, a word left over at the end, and a grantor without the right. In the fifth case
    // clerk does hold CREATE TABLE, but with ADMIN_OPTION NO, so it cannot pass the privilege on,
    // not even to itself.
    const struct {
        Connection* who;
        const char* sql;
        int32_t code;
    } refused[] = {
        {&admin, "GRANT CREATE NONSENSE TO clerk", 990},
        {&admin, "GRANT CREATE TABLE TO nobody_here", 1918},
        {&admin, "REVOKE CREATE SEQUENCE FROM clerk", 1952},
        {&admin, "GRANT CREATE TABLE TO clerk junk", 933},
        {&clerk, "GRANT CREATE TABLE TO clerk", 1031},
        {&clerk, "REVOKE CREATE SESSION FROM tester", 1031},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.sql);
        EXPECT_EQ(failure(*r.who, r.sql), r.code) << r.who->text();
    }
    // The statement from the table is run once more for its message, which gives the user's name
    // in upper case although it was typed in lower case.
    EXPECT_EQ(admin.exec("REVOKE CREATE SEQUENCE FROM clerk"), ZDX_ERROR);
    EXPECT_NE(admin.text().find("system privileges not granted to 'CLERK'"), std::string::npos) << admin.text();
    // A refused revoke of several leaves all of them.
    EXPECT_EQ(failure(admin, "REVOKE CREATE TABLE, CREATE SEQUENCE FROM clerk"), 1952);
    // CREATE TABLE was held and stood first in the list, so a revoke that worked item by item
    // would have left two. The count of 3 also shows that the refused grants above added nothing.
    EXPECT_EQ(clerk.scalar("SELECT COUNT(*) FROM USER_SYS_PRIVS"), "3");
}

TEST_F(ZdxPrivileges, CreateSessionIsCheckedAtLogon) {
    // The fixture's clerk session is already open, so the check is made with a new connection,
    // with the right password and the privilege as the one thing missing.
    ASSERT_EQ(admin.exec("REVOKE CREATE SESSION FROM clerk"), ZDX_SUCCESS) << admin.text();
    Connection again;
    EXPECT_EQ(again.logon("db1", "clerk", "cpw1"), ZDX_ERROR);
    EXPECT_EQ(again.code(), 1045);
    EXPECT_NE(again.text().find("user CLERK lacks CREATE SESSION privilege; logon denied"), std::string::npos)
        << again.text();
    // The role names give their bundles.
    ASSERT_EQ(admin.exec("GRANT CONNECT, RESOURCE TO clerk"), ZDX_SUCCESS) << admin.text();
    Connection bundled;
    // CREATE SESSION was revoked above and not granted by name since, so this logon works because
    // the two roles bring it along.
    ASSERT_EQ(bundled.logon("db1", "clerk", "cpw1"), ZDX_SUCCESS) << bundled.text();
    EXPECT_EQ(failure(bundled, "CREATE TABLE r1 (a NUMBER)"), 0) << bundled.text();
    // r1 was created by the line before, so the view fails for lack of CREATE VIEW and not for a
    // missing table: neither role includes that privilege.
    EXPECT_EQ(failure(bundled, "CREATE VIEW r2 AS SELECT a FROM r1"), 1031);
}

TEST_F(ZdxPrivileges, SelectAnyTableReadsEverySchemaAndWritesNone) {
    Connection owner;
    ASSERT_EQ(owner.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << owner.text();
    ASSERT_EQ(owner.exec("CREATE TABLE items (id NUMBER)"), ZDX_SUCCESS) << owner.text();
    // The insert is committed with the call, since the row has to be visible to clerk's separate
    // session further down.
    ASSERT_EQ(owner.exec("INSERT INTO items VALUES (7)", ZDX_COMMIT_ON_SUCCESS), ZDX_SUCCESS) << owner.text();
    // Without the privilege the table is hidden rather than forbidden: the query gives 942, and
    // ALL_TABLES agrees by listing none of tester's tables.
    EXPECT_EQ(failure(clerk, "SELECT id FROM tester.items"), 942);
    EXPECT_EQ(clerk.scalar("SELECT COUNT(*) FROM ALL_TABLES WHERE OWNER = 'TESTER'"), "0");
    ASSERT_EQ(admin.exec("GRANT SELECT ANY TABLE TO clerk"), ZDX_SUCCESS) << admin.text();
    EXPECT_EQ(clerk.scalar("SELECT id FROM tester.items"), "7");
    EXPECT_EQ(clerk.scalar("SELECT COUNT(*) FROM ALL_TABLES WHERE OWNER = 'TESTER'"), "1");
    // Any error will do here; what matters is that the row is still there, which the owner
    // confirms on the next line.
    EXPECT_NE(failure(clerk, "DELETE FROM tester.items"), 0);
    EXPECT_EQ(owner.scalar("SELECT COUNT(*) FROM items"), "1");
    ASSERT_EQ(admin.exec("REVOKE SELECT ANY TABLE FROM clerk"), ZDX_SUCCESS) << admin.text();
    EXPECT_NE(failure(clerk, "SELECT id FROM tester.items"), 0);
}

// A database made before: its catalogue lacks the dictionary's tables and
// the record that privileges are kept; its ordinary users held CREATE
// SESSION alone and could yet define tables.
TEST(ZdxPrivilegesUpgrade, ADatabaseMadeBeforeKeepsWhatItsUsersCouldDo) {
    // The older state is made in three steps: create a current database with a table in it, take
    // the newer records out of its catalogue file through SQLite, then log on again and see what
    // the engine restores.
    enginetest::TempHome home;
    enginetest::createTestDatabase("db1");
    {
        // The block closes this connection before the catalogue file is opened directly below.
        Connection c;
        ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << c.text();
        ASSERT_EQ(c.exec("CREATE TABLE kept (a NUMBER(4))"), ZDX_SUCCESS) << c.text();
    }
    {
        sqlite3* sys = nullptr;
        ASSERT_EQ(sqlite3_open((home.dbDir("db1") + "/SYS.zdb").c_str(), &sys), SQLITE_OK);
        // The views may be absent and are dropped with IF EXISTS, but the three tables must be
        // there: sqlite3_exec stops at the first statement that fails, and the check after it
        // would then report the error.
        const char* older =
            "UPDATE ZDL_USERS SET PRIVILEGES = 1 WHERE USER_NAME = 'TESTER';"
            "DELETE FROM ZDL_PARAMETERS WHERE NAME IN ('system_privileges', 'dictionary');"
            "DROP VIEW IF EXISTS USER_TABLES; DROP VIEW IF EXISTS USER_TAB_COLUMNS; DROP TABLE ZDL_OBJECTS;"
            "DROP TABLE ZDL_COLUMNS;"
            "DROP TABLE ZDL_DICT_STATE;";
        EXPECT_EQ(sqlite3_exec(sys, older, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(sys);
        // The file is closed again before the engine opens it for the next logon.
        sqlite3_close(sys);
    }
    Connection c;
    ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(failure(c, "CREATE TABLE more (b NUMBER)"), 0) << c.text();
    // KEPT was made before the dictionary's tables were dropped and MORE after, so seeing both
    // means that existing tables are recorded again and not just new ones.
    EXPECT_EQ(c.rows("SELECT TABLE_NAME FROM USER_TABLES ORDER BY 1"), (Rows{{"KEPT"}, {"MORE"}}));
    // The column's details come back as well: the precision 4 of NUMBER(4) is found although
    // ZDL_COLUMNS was dropped.
    EXPECT_EQ(c.rows("SELECT COLUMN_NAME, DATA_PRECISION FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'KEPT'"),
              (Rows{{"A", "4"}}));
}

}  // namespace
