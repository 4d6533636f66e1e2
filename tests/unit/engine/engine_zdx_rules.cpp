// The rules a session's SQL is held to: password hashes never read, the
// catalogue and DUAL never changed, nothing outside the dialect reached
// (pragmas, the storage's own tables and functions, temporary objects),
// and all of it on every compile of a statement, the automatic recompile
// after a schema change and the statement cache included.
#include "zdx_test_support.h"

namespace {

using enginetest::kTestPassword;
using zdxtest::Connection;

// Each test starts with TESTER logged on to db1 and sends its statements through that one session,
// so handles, cached statements and tables made early in a test are still there for its later
// steps. A SYS session is opened only by the test that compares the two.
class ZdxRules : public zdxtest::ZdxTest {
protected:
    void SetUp() override {
        ZdxTest::SetUp();
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs on a
        // session that never logged on.
        ASSERT_EQ(tester.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << tester.text();
    }

    // Executes `sql` and returns the code of its error, 0 on success.
    static int32_t failure(Connection& c, const std::string& sql) {
        // The code is read straight after the failing call, before another statement on the same
        // connection can replace it.
        return c.exec(sql) == ZDX_SUCCESS ? 0 : c.code();
    }

    Connection tester;
};

TEST_F(ZdxRules, TheCatalogueStaysOutOfReachWhenAStatementIsRecompiled) {
    ASSERT_EQ(tester.exec("CREATE TABLE T0 (X NUMBER)"), ZDX_SUCCESS) << tester.text();
    ASSERT_EQ(tester.exec("INSERT INTO T0 VALUES (1)"), ZDX_SUCCESS) << tester.text();
    // Takes a handle already prepared and does not release it, so one handle can be executed again
    // after a schema change. Results other than ZDX_ERROR give 0, which cannot pass for the
    // expected 942.
    auto refusal = [&](ZDXStmt* st) {
        return ZDXStmtExecute(tester.svc, st, tester.err, 0, 0, nullptr, nullptr, 0) == ZDX_ERROR ? tester.code() : 0;
    };
    // T0 exists and belongs to the user, so the 942 can only be about SYS.ZDL_USERS.
    const std::string sql = "SELECT U.USER_NAME, U.PASSWORD_HASH FROM SYS.ZDL_USERS U, T0";
    ZDXStmt* st = tester.prepare(sql);
    EXPECT_EQ(refusal(st), 942);
    // A schema change makes the next execute recompile the same handle.
    ASSERT_EQ(tester.exec("CREATE TABLE T1 (X NUMBER)"), ZDX_SUCCESS) << tester.text();
    EXPECT_EQ(refusal(st), 942);
    ZDXStmtRelease(st, nullptr, nullptr, 0, 0);

    // The same through the statement cache.
    uint32_t size = 4;
    // The cache size is set before the next prepare, so that the release below has a cache to put
    // the handle in.
    ASSERT_EQ(ZDXAttrSet(tester.svc, ZDX_HTYPE_SVCCTX, &size, 0, ZDX_ATTR_STMTCACHESIZE, tester.err), ZDX_SUCCESS);
    st = tester.prepare(sql);
    EXPECT_EQ(refusal(st), 942);
    ZDXStmtRelease(st, tester.err, nullptr, 0, 0);   // into the cache
    ASSERT_EQ(tester.exec("CREATE TABLE T2 (X NUMBER)"), ZDX_SUCCESS) << tester.text();
    ZDXStmt* cached = tester.prepare(sql);
    // The same pointer shows that the prepare was answered from the cache. With a new handle, the
    // refusal after it would say nothing about cached statements.
    EXPECT_EQ(cached, st);
    EXPECT_EQ(refusal(cached), 942);
    ZDXStmtRelease(cached, tester.err, nullptr, 0, 0);
    // The users are listed through their view, which has no hash to show.
    EXPECT_FALSE(tester.rows("SELECT U.USERNAME, U.USER_ID FROM ALL_USERS U, T0").empty());
}

// SQLite looks for an unqualified name among temporary objects first. A statement compiled for V0
// could therefore find a TEMP.V0 made after the table was dropped, and read the hashes through it.
TEST_F(ZdxRules, NoTemporaryObjectTakesTheNameOfATable) {
    ASSERT_EQ(tester.exec("CREATE TABLE V0 (A NUMBER)"), ZDX_SUCCESS) << tester.text();
    ZDXStmt* st = tester.prepare("SELECT * FROM V0");
    // Running the query while the table exists compiles the handle against the real V0.
    EXPECT_TRUE(tester.rowsOf(st).empty());
    ASSERT_EQ(tester.exec("DROP TABLE V0"), ZDX_SUCCESS) << tester.text();
    EXPECT_EQ(failure(tester, "CREATE VIEW TEMP.V0 AS SELECT USER_NAME, PASSWORD_HASH FROM SYS.ZDL_USERS"), 1031);
    EXPECT_EQ(failure(tester, "CREATE TABLE TEMP.V0 (A NUMBER)"), 1031);
    // With V0 dropped and both TEMP definitions refused, the old handle must find nothing by that
    // name.
    EXPECT_EQ(ZDXStmtExecute(tester.svc, st, tester.err, 0, 0, nullptr, nullptr, 0), ZDX_ERROR);
    EXPECT_EQ(tester.code(), 942);
    ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
}

TEST_F(ZdxRules, WhatTheDialectDoesNotHaveIsNotReached) {
    struct Case {
        const char* sql;
        int32_t code;
        const char* named;   // in the error text
    };
    // Names read as tables are refused with 942, as if they did not exist. Functions are refused
    // with 904, and there the upper-case function name must be in the text, so that a 904 about
    // some other name does not pass.
    const Case cases[] = {
        {"SELECT name, file FROM pragma_database_list", 942, nullptr},
        {"SELECT COUNT(*) FROM pragma_database_list", 942, nullptr},
        {"SELECT * FROM pragma_table_info('ZDL_USERS', 'SYS')", 942, nullptr},
        {"SELECT * FROM pragma_compile_options", 942, nullptr},
        {"SELECT name FROM pragma_function_list", 942, nullptr},
        {"SELECT value FROM json_each('[1,2]')", 942, nullptr},
        {"SELECT sql FROM sqlite_schema", 942, nullptr},
        {"SELECT sql FROM SYS.sqlite_master", 942, nullptr},
        {"DELETE FROM sqlite_sequence", 942, nullptr},
        {"SELECT fts3_tokenizer('simple') FROM DUAL", 904, "FTS3_TOKENIZER"},
        {"SELECT sqlite_version() FROM DUAL", 904, "SQLITE_VERSION"},
        {"SELECT load_extension('/tmp/x') FROM DUAL", 904, "LOAD_EXTENSION"},
        {"SELECT randomblob(8) FROM DUAL", 904, "RANDOMBLOB"},
        {"INSERT INTO T SELECT typeof(1) FROM DUAL", 904, "TYPEOF"},
        // A default is compiled only when a row takes it; it is checked first.
        {"CREATE TABLE TD (A VARCHAR2(40) DEFAULT sqlite_version())", 904, "SQLITE_VERSION"},
        {"ALTER TABLE T ADD (B VARCHAR2(99) DEFAULT sqlite_compileoption_get(0))", 904, "SQLITE_COMPILEOPTION_GET"},
    };
    // T must exist before the loop: the INSERT and ALTER cases name it, and are meant to fail for
    // their function and not for a missing table.
    ASSERT_EQ(tester.exec("CREATE TABLE T (A VARCHAR2(40))"), ZDX_SUCCESS) << tester.text();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(failure(tester, c.sql), c.code) << tester.text();
        if (c.named) {
            EXPECT_NE(tester.text().find(c.named), std::string::npos) << tester.text();
        }
    }
    EXPECT_EQ(failure(tester, "SELECT * FROM TD"), 942) << "the refused definition is undone";
    // 904 and not 942: T is still there, but the refused ALTER left no column B in it.
    EXPECT_EQ(failure(tester, "SELECT B FROM T"), 904);
    // The dialect's own functions, the core ones and the window functions answer.
    auto r = tester.rows(
        "SELECT UPPER('a') || LOWER('B'), NVL(NULL, 2), COUNT(*), ROW_NUMBER() OVER (ORDER BY DUMMY), "
        "ROUND(2.5), CASE WHEN 'abc' LIKE 'a%' THEN 'y' END, LENGTH(TO_CHAR(SYSDATE, 'YYYY')) "
        "FROM DUAL GROUP BY DUMMY");
    ASSERT_EQ(r.size(), 1u);
    // DUAL's single row makes one group, so COUNT and ROW_NUMBER are both 1. ROUND takes 2.5 up to
    // 3, and a four-digit year has length 4.
    EXPECT_EQ(r[0], (std::vector<std::string>{"Ab", "2", "1", "1", "3", "y", "4"}));
}

TEST_F(ZdxRules, TheCatalogueAndDualKeepTheirShape) {
    Connection sys;
    // Logs on as SYSDBA with external credentials and an empty password. The refusals below thus
    // hold for an administrator too.
    ASSERT_EQ(sys.logon("db1", "/", "", ZDX_SYSDBA, ZDX_CRED_EXT), ZDX_SUCCESS) << sys.text();
    const char* const refusedToSys[] = {
        "ALTER TABLE ZDL_USERS RENAME COLUMN PASSWORD_HASH TO PH",
        "ALTER TABLE ZDL_USERS RENAME TO U2",
        "ALTER TABLE ZDL_USERS ADD (Z NUMBER)",
        "CREATE INDEX ZI ON ZDL_USERS (ACCOUNT_STATUS)",
        "CREATE TABLE ZDL_MORE (A NUMBER)",
        "UPDATE ZDL_USERS SET ACCOUNT_STATUS = 'OPEN'",
    };
    // The list also has a new table, ZDL_MORE, and a plain UPDATE, so the rule covers more than
    // changes to the definitions of existing tables.
    for (const char* sql : refusedToSys) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(failure(sys, sql), 1031) << sys.text();
    }
    // The refused UPDATE has no WHERE and would have opened every account; the count must still be
    // 2.
    EXPECT_EQ(sys.scalar("SELECT COUNT(*) FROM DBA_USERS WHERE ACCOUNT_STATUS = 'OPEN'"), "2");
    const char* const refusedToAll[] = {
        "ALTER TABLE DUAL ADD (Z NUMBER)",
        "ALTER TABLE DUAL RENAME TO D2",
        "ALTER TABLE SYS.DUAL RENAME TO D2",
        "CREATE INDEX DI ON DUAL (DUMMY)",
    };
    // Both sessions try each statement, because DUAL is closed to its own schema's administrator
    // as well as to users.
    for (const char* sql : refusedToAll) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(failure(tester, sql), 1031) << tester.text();
        EXPECT_EQ(failure(sys, sql), 1031) << sys.text();
    }
    EXPECT_EQ(tester.scalar("SELECT * FROM DUAL"), "X");
    // A user's own tables take every definition the dialect has.
    const char* const allowed[] = {
        "CREATE TABLE T (A NUMBER DEFAULT 0, B VARCHAR2(10) DEFAULT UPPER('one'), D DATE DEFAULT SYSDATE)",
        "INSERT INTO T (A) VALUES (1)",
        "CREATE INDEX TI ON T (B)",
        "ALTER TABLE T ADD (C VARCHAR2(5) DEFAULT 'c')",
        "ALTER TABLE T RENAME COLUMN B TO BB",
        "ALTER TABLE T RENAME TO T9",
        "INSERT INTO T9 (A) VALUES (2)",
        "CREATE VIEW TV AS SELECT UPPER(BB) U, C FROM T9",
        "CREATE OR REPLACE VIEW TV AS SELECT LOWER(BB) U FROM T9",
        "CREATE TABLE TC AS SELECT A, BB FROM T9",
        "DROP INDEX TI",
        "TRUNCATE TABLE TC",
        "DROP VIEW TV",
    };
    // The order matters, since each statement builds on those before it: after the renames, T is
    // T9 and B is BB, and the later statements use the new names.
    for (const char* sql : allowed) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(failure(tester, sql), 0) << tester.text();
    }
    // TC was filled from the two rows of T9, so 0 shows that the TRUNCATE took effect.
    EXPECT_EQ(tester.scalar("SELECT COUNT(*) FROM TC"), "0");
    // The first row was inserted with A alone, before C existed: B became 'ONE' from UPPER('one'),
    // and adding C gave it 'c'. The second row came after the renames and took all its defaults
    // under the new names. Both match, hence 2.
    EXPECT_EQ(tester.scalar("SELECT COUNT(*) FROM T9 WHERE BB = 'ONE' AND C = 'c' AND D IS NOT NULL"), "2") << "the defaults";
    EXPECT_EQ(failure(tester, "DROP TABLE T9"), 0) << tester.text();
}

}  // namespace
