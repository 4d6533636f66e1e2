// The errors a user meets are the server's: each statement that SQLite
// itself refuses answers the server's number and text for what is wrong,
// and no message carries SQLite's own wording.
#include <sqlite3.h>

#include "engine/sqlite_util.h"
#include "zdx_test_support.h"

namespace {

class ZdxMessages : public zdxtest::TesterTest {
protected:
    void SetUp() override {
        TesterTest::SetUp();
        for (const char* sql : {"CREATE TABLE t (a NUMBER, b NUMBER)", "INSERT INTO t VALUES (1, 2)",
                                "CREATE TABLE u (x NUMBER)", "COMMIT"})
            ASSERT_EQ(c.exec(sql), ZDX_SUCCESS) << sql << ": " << c.text();
    }
    // The whole first error line a statement's execute gives, "" when it runs.
    std::string answer(const std::string& sql) {
        ZDXStmt* st = c.prepare(sql);
        int32_t rc = ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0);
        if (rc == ZDX_SUCCESS && iterationsFor(st) == 1) rc = ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0);
        ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
        std::string text = rc == ZDX_ERROR ? c.text() : "";
        return text.substr(0, text.find('\n'));   // a stored unit's error adds the lines of its trace
    }
    // 1 for a query (fetched once, so that its run-time errors show).
    int iterationsFor(ZDXStmt* st) {
        uint16_t type = 0;
        ZDXAttrGet(st, ZDX_HTYPE_STMT, &type, nullptr, ZDX_ATTR_STMT_TYPE, c.err);
        return type == 1 ? 1 : 0;   // a SELECT
    }
    int32_t offsetOf(const std::string& sql) {
        ZDXStmt* st = c.prepare(sql);
        ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0);
        uint16_t off = 0xffff;
        ZDXAttrGet(st, ZDX_HTYPE_STMT, &off, nullptr, ZDX_ATTR_PARSE_ERROR_OFFSET, c.err);
        ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
        return off;
    }
};

// Statements whose fault SQLite finds, each with the server's answer.
TEST_F(ZdxMessages, UserErrorsAnswerTheServersNumberAndText) {
    struct Case {
        const char* sql;
        const char* line;
    } cases[] = {
        {"select a from t order by 2", "ZDL-01785: ORDER BY item must be the number of a SELECT-list expression"},
        {"select a from t union select b from t order by a + 1",
         "ZDL-01785: ORDER BY item must be the number of a SELECT-list expression"},
        {"insert into t values (1, 2, 3)", "ZDL-00913: too many values"},
        {"insert into t values (1)", "ZDL-00947: not enough values"},
        {"insert into t (a) values (1, 2)", "ZDL-00913: too many values"},
        {"insert into t (a, b) values (1)", "ZDL-00947: not enough values"},
        {"insert into t (a) select 1, 2 from dual", "ZDL-00913: too many values"},
        {"insert into t select 1 from dual", "ZDL-00947: not enough values"},
        {"select a from t order by a union select b from t", "ZDL-00933: SQL command not properly ended"},
        {"select a from t having a > 0", "ZDL-00979: not a GROUP BY expression"},
        {"select a from t where row_number() over (order by a) = 1", "ZDL-30483: window functions are not allowed here"},
        {"select (1 mod 2) from dual", "ZDL-00907: missing right parenthesis"},
        {"select a from t where (a b) = 1", "ZDL-00907: missing right parenthesis"},
        {"create table sqlite_x (a number)", "ZDL-00903: invalid table name"},
        {"create view sqlite_v as select 1 x from dual", "ZDL-00903: invalid table name"},
        {"SELECT * FRM t", "ZDL-00923: FROM keyword not found where expected"},
    };
    for (const auto& k : cases) EXPECT_EQ(answer(k.sql), k.line) << k.sql;
    EXPECT_EQ(offsetOf("select (1 mod 2) from dual"), 10) << "the word where the parenthesis should close";
}

// The forms next to those faults that the server runs keep running.
TEST_F(ZdxMessages, NeighbouringFormsStillRun) {
    EXPECT_EQ(c.scalar("select cast('abc' as varchar2(5 byte)) from t"), "abc");
    EXPECT_EQ(c.scalar("select cast(user as varchar2(30 char)) from dual"), "TESTER");
    EXPECT_EQ(c.scalar("select cast('ab' || 'c' as char(3 byte)) || 'x' from dual"), "abcx");
    EXPECT_EQ(c.scalar("select (mod(7, 2)) from dual"), "1");
    EXPECT_EQ(c.scalar("select count(*) from t having count(*) > 0"), "1");
    EXPECT_EQ(c.scalar("select a from t order by 1"), "1");
    EXPECT_EQ(c.scalar("select count(*) from (t join u on 1 = 1)"), "0");
    EXPECT_EQ(c.scalar("select (select b from t x) from dual"), "2");
    EXPECT_EQ(c.scalar("select count(*) from t where a in (1, 3)"), "1");
}

// A view that names something SQLite answers itself is refused as the
// name is in a query, FORCE or not; a FORCE view over a table that has gone
// is the server's view with errors where SQLite trips over it.
TEST_F(ZdxMessages, ViewsOverWhatIsNotThere) {
    EXPECT_EQ(answer("select * from pragma_table_list"), "ZDL-00942: table or view does not exist");
    EXPECT_EQ(answer("create force view vp as select * from pragma_table_list"),
              "ZDL-00942: table or view does not exist");
    EXPECT_EQ(answer("create or replace force view vp as select name from pragma_table_list"),
              "ZDL-00942: table or view does not exist");
    EXPECT_EQ(answer("create force view vs as select * from u, sqlite_schema"), "ZDL-00942: table or view does not exist");
    EXPECT_EQ(answer("alter table u rename to u2"), "");

    ASSERT_EQ(c.exec("create force view v4 as select * from gone"), ZDX_SUCCESS_WITH_INFO) << c.text();
    EXPECT_EQ(answer("alter table u2 rename to u3"), "ZDL-04063: view \"TESTER.V4\" has errors");
    EXPECT_EQ(answer("alter table t rename column b to b2"), "ZDL-04063: view \"TESTER.V4\" has errors");
    ASSERT_EQ(c.exec("create table gone (g number)"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(answer("alter table u2 rename to u3"), "");
}

// Stored functions and sequences where SQLite will not call them, and work
// that would end the transaction from inside a statement.
TEST_F(ZdxMessages, CallsWhereTheyMayNotRun) {
    ASSERT_EQ(c.exec("create or replace function f1(p number) return number is begin return p; end;"), ZDX_SUCCESS)
        << c.text();
    ASSERT_EQ(c.exec("create view vf as select f1(1) x from dual"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(answer("select * from vf"), "ZDL-04044: procedure, function, package, or type is not allowed here");
    ASSERT_EQ(c.exec("create table df (a number default f1(1), b number)"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(answer("insert into df (b) values (1)"),
              "ZDL-04044: procedure, function, package, or type is not allowed here");
    ASSERT_EQ(c.exec("create sequence sq"), ZDX_SUCCESS) << c.text();
    ASSERT_EQ(c.exec("create table ds (a number default sq.nextval, b number)"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(answer("insert into ds (b) values (1)"), "ZDL-02287: sequence number not allowed here");

    const char* endsWork = "ZDL-14552: cannot perform a DDL, commit or rollback inside a query or DML";
    ASSERT_EQ(c.exec("create or replace function ddl return number is begin "
                     "execute immediate 'create table zz (a number)'; return 1; end;"),
              ZDX_SUCCESS)
        << c.text();
    EXPECT_EQ(answer("create table y1 as select ddl() n from dual"), endsWork);
    ASSERT_EQ(c.exec("create or replace function rb return number is begin rollback; return 1; end;"), ZDX_SUCCESS);
    ASSERT_EQ(c.exec("create or replace function cm return number is begin commit; return 1; end;"), ZDX_SUCCESS);
    ASSERT_EQ(c.exec("insert into u values (1)"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(answer("insert into t select rb(), 1 from dual"), endsWork);
    EXPECT_EQ(answer("update t set a = rb()"), endsWork);
    EXPECT_EQ(answer("insert into t select cm(), 1 from dual"), endsWork);
    EXPECT_EQ(answer("insert into u values (2)"), "") << "the session goes on";
    EXPECT_EQ(c.scalar("select count(*) from u"), "2") << "the refused rollback undid nothing";
}

// What no mapping knows still answers the server's internal error, whose
// arguments name SQLite's result code and never carry SQLite's sentence.
TEST(StorageMessages, AnUnknownOneIsTheInternalErrorWithoutSqlitesText) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (a, b)", nullptr, nullptr, nullptr), SQLITE_OK);
    struct Case {
        const char* sql;
        const char* line;
    } cases[] = {
        {"SELECT a FROM t GROUP BY 2", "ZDL-00600: internal error code, arguments: [SQLITE_ERROR]"},
        {"SELECT nosuch FROM t", "ZDL-00904: \"nosuch\": invalid identifier"},
        {"SELECT a FROM t WHERE", "ZDL-00921: unexpected end of SQL command"},
        {"SELECT a FRM t", "ZDL-00900: invalid SQL statement"},
    };
    for (const auto& k : cases) {
        zeng::Diag d;
        int rc = sqlite3_exec(db, k.sql, nullptr, nullptr, nullptr);
        ASSERT_NE(rc, SQLITE_OK) << k.sql;
        zeng::raiseSqlite(d, db, rc);
        ASSERT_EQ(d.records.size(), 1u) << k.sql;
        EXPECT_EQ(zeng::formatRecord(d.records[0]), k.line) << k.sql;
    }
    // A callback that stops the statement: SQLite's code, not its words.
    zeng::Diag d;
    int rc = sqlite3_exec(db, "SELECT 1", [](void*, int, char**, char**) { return 1; }, nullptr, nullptr);
    zeng::raiseSqlite(d, db, rc);
    EXPECT_EQ(zeng::formatRecord(d.records.at(0)), "ZDL-00600: internal error code, arguments: [SQLITE_ABORT]");
    sqlite3_close(db);
}

}  // namespace
