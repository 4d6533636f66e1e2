// User administration in SQL (CREATE, ALTER and DROP USER, GRANT) and the
// reach of a session: its own schema and SYS, or every schema for an
// administrator.
#include "zdx_test_support.h"

namespace {

using zdxtest::Connection;
using enginetest::kTestPassword;

// Checks accounts and privileges from the outside: an administrator session changes users in SQL,
// and fresh connections then try to log on or to reach tables. The result of each attempt is read
// from the error code on the connection that made it. The steps within a test build on each other,
// since the same account is created, granted, locked, expired and dropped in turn.
class ZdxUsers : public zdxtest::ZdxTest {
protected:
    void SetUp() override {
        ZdxTest::SetUp();
        ASSERT_EQ(admin.logon("db1", "system", kTestPassword), ZDX_SUCCESS) << admin.text();
    }
    Connection admin;
};

TEST_F(ZdxUsers, AccountsMadeAndChangedInSql) {
    ASSERT_EQ(admin.exec("CREATE USER ada IDENTIFIED BY pw4ada1"), ZDX_SUCCESS) << admin.text();
    {
        // A new user has no privilege until one is granted.
        Connection u;
        // The password is right, yet the logon fails with 1045 because the session privilege is
        // missing.
        EXPECT_EQ(u.logon("db1", "ada", "pw4ada1"), ZDX_ERROR);
        EXPECT_EQ(u.code(), 1045);
    }
    ASSERT_EQ(admin.exec("GRANT CREATE SESSION TO ada"), ZDX_SUCCESS) << admin.text();
    {
        Connection u;
        EXPECT_EQ(u.logon("db1", "ada", "pw4ada1"), ZDX_SUCCESS) << u.text();
    }
    ASSERT_EQ(admin.exec("ALTER USER ada ACCOUNT LOCK"), ZDX_SUCCESS) << admin.text();
    {
        Connection u;
        // A locked account is refused with 28000 even with the correct password.
        EXPECT_EQ(u.logon("db1", "ada", "pw4ada1"), ZDX_ERROR);
        EXPECT_EQ(u.code(), 28000);
    }
    // One statement carries three changes. The quotes keep the capital letters and the blank in
    // the password. Getting 28001 afterwards instead of 28000 shows that the lock is gone and that
    // only the expiry stops the logon.
    ASSERT_EQ(admin.exec("ALTER USER ada IDENTIFIED BY \"New Pw\" ACCOUNT UNLOCK PASSWORD EXPIRE"), ZDX_SUCCESS)
        << admin.text();
    {
        Connection u;
        EXPECT_EQ(u.logon("db1", "ada", "New Pw"), ZDX_ERROR);
        EXPECT_EQ(u.code(), 28001);
    }
    EXPECT_EQ(admin.exec("CREATE USER ada IDENTIFIED BY x"), ZDX_ERROR);
    EXPECT_EQ(admin.code(), 1920);
    EXPECT_EQ(admin.exec("CREATE USER \"bad name\" IDENTIFIED BY x"), ZDX_ERROR);
    EXPECT_EQ(admin.code(), 904);
    EXPECT_EQ(admin.exec("CREATE USER nopw"), ZDX_ERROR);
    EXPECT_EQ(admin.code(), 988);
    ASSERT_EQ(admin.exec("DROP USER ada CASCADE"), ZDX_SUCCESS) << admin.text();
    Connection u;
    // Once the user is dropped, the last valid password gives 1017 and no longer the expiry error.
    EXPECT_EQ(u.logon("db1", "ada", "New Pw"), ZDX_ERROR);
    EXPECT_EQ(u.code(), 1017);
    EXPECT_EQ(admin.exec("DROP USER ada"), ZDX_ERROR);
    EXPECT_EQ(admin.code(), 1918);
}

TEST_F(ZdxUsers, PrivilegesAndSchemas) {
    Connection tester;
    ASSERT_EQ(tester.logon("db1", "tester", kTestPassword), ZDX_SUCCESS);
    EXPECT_EQ(tester.exec("CREATE USER x IDENTIFIED BY y"), ZDX_ERROR);
    EXPECT_EQ(tester.code(), 1031);
    ASSERT_EQ(tester.exec("CREATE TABLE mine (a NUMBER)"), ZDX_SUCCESS);
    ASSERT_EQ(tester.exec("INSERT INTO mine VALUES (7)"), ZDX_SUCCESS);
    // The administrator reads from another session, so the row must be committed before it can be
    // seen.
    ASSERT_EQ(ZDXTransCommit(tester.svc, tester.err, 0), ZDX_SUCCESS);
    // The administrator reaches the tester's schema by name.
    EXPECT_EQ(admin.scalar("SELECT a FROM tester.mine"), "7");
    ASSERT_EQ(admin.exec("CREATE TABLE secret (s VARCHAR2(5))"), ZDX_SUCCESS);
    // The tester does not reach the administrator's.
    EXPECT_EQ(tester.exec("DELETE FROM system.secret"), ZDX_ERROR);
    // The code is 942, the one used for a table that does not exist, and not the missing-privilege
    // code 1031.
    EXPECT_EQ(tester.code(), 942);
    // Nobody attaches files or changes the catalogue through SQL.
    EXPECT_EQ(admin.exec("ATTACH DATABASE '/tmp/x.db' AS x"), ZDX_ERROR);
    EXPECT_EQ(admin.exec("PRAGMA writable_schema = 1"), ZDX_ERROR);
    EXPECT_EQ(admin.exec("VACUUM INTO '/tmp/copy.db'"), ZDX_ERROR);
    Connection sys;
    // This logon uses external credentials and SYSDBA mode. Even such a session may not change the
    // user table or drop DUAL.
    ASSERT_EQ(sys.logon("db1", "/", "", ZDX_SYSDBA, ZDX_CRED_EXT), ZDX_SUCCESS);
    EXPECT_EQ(sys.exec("DELETE FROM ZDL_USERS"), ZDX_ERROR);
    EXPECT_EQ(sys.exec("DROP TABLE DUAL"), ZDX_ERROR);
    EXPECT_EQ(tester.scalar("SELECT COUNT(*) FROM DUAL"), "1");
    ASSERT_EQ(admin.exec("GRANT SYSDBA TO tester"), ZDX_SUCCESS) << admin.text();
    Connection dba;
    EXPECT_EQ(dba.logon("db1", "tester", kTestPassword, ZDX_SYSDBA), ZDX_SUCCESS) << dba.text();
    ASSERT_EQ(admin.exec("REVOKE CREATE SESSION FROM tester"), ZDX_SUCCESS) << admin.text();
    Connection none;
    // Revoking the session privilege stops an ordinary logon with 1045, although the SYSDBA grant
    // made above has not been revoked.
    EXPECT_EQ(none.logon("db1", "tester", kTestPassword), ZDX_ERROR);
    EXPECT_EQ(none.code(), 1045);
}

}  // namespace
