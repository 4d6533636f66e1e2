// Transactions across sessions, the statement-level rollback of a failed
// statement, break of a long query from another thread, the statement
// cache, and the fault-injection hook of the test builds.
#include <atomic>
#include <chrono>
#include <thread>

#include "zdx_test_support.h"

namespace {

using zdxtest::Connection;
using enginetest::kTestPassword;

// Drives the engine through two sessions of one user, so that work left uncommitted in one can be
// checked from the other. SetUp builds the database, logs both on and leaves an empty acct table
// for each test. Statements mostly go through the connection's exec and scalar helpers, which
// leave a failure in that connection's error handle, so code() has to be read before the next call
// that uses the handle. The tests of breaks and lock waits add a second thread, because the call
// under test blocks its own.
class ZdxTransactions : public zdxtest::ZdxTest {
protected:
    // The base SetUp must come first, since it creates the db1 that both logons need. The table
    // made by a is visible to b without a commit call, because a definition commits.
    void SetUp() override {
        ZdxTest::SetUp();
        ASSERT_EQ(a.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << a.text();
        ASSERT_EQ(b.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << b.text();
        ASSERT_EQ(a.exec("CREATE TABLE acct (id NUMBER PRIMARY KEY, amount NUMBER)"), ZDX_SUCCESS) << a.text();
    }
    // Each connection owns its environment and handles. As members of the derived class they are
    // destroyed before the temporary home in the base class.
    Connection a, b;
};

TEST_F(ZdxTransactions, CommitShowsChangesToOtherSessionsRollbackUndoesThem) {
    ASSERT_EQ(a.exec("INSERT INTO acct VALUES (1, 100)"), ZDX_SUCCESS) << a.text();
    EXPECT_EQ(a.scalar("SELECT COUNT(*) FROM acct"), "1") << "a session sees its own work";
    EXPECT_EQ(b.scalar("SELECT COUNT(*) FROM acct"), "0") << "others do not see uncommitted work";
    ASSERT_EQ(ZDXTransCommit(a.svc, a.err, 0), ZDX_SUCCESS) << a.text();
    EXPECT_EQ(b.scalar("SELECT COUNT(*) FROM acct"), "1");

    // The committed amount is 100, so reading 100 again in both sessions shows that the rollback
    // removed the 0 and nothing older.
    ASSERT_EQ(a.exec("UPDATE acct SET amount = 0"), ZDX_SUCCESS);
    ASSERT_EQ(ZDXTransRollback(a.svc, a.err, 0), ZDX_SUCCESS);
    EXPECT_EQ(a.scalar("SELECT amount FROM acct"), "100");
    EXPECT_EQ(b.scalar("SELECT amount FROM acct"), "100");

    // Commit on success (AUTOCOMMIT): visible at once.
    ASSERT_EQ(a.exec("INSERT INTO acct VALUES (2, 5)", ZDX_COMMIT_ON_SUCCESS), ZDX_SUCCESS);
    EXPECT_EQ(b.scalar("SELECT COUNT(*) FROM acct"), "2");

    // COMMIT and ROLLBACK as statements, and savepoints.
    ASSERT_EQ(a.exec("INSERT INTO acct VALUES (3, 1)"), ZDX_SUCCESS);
    // Row 3 is inserted before the savepoint and row 4 after it. Rolling back to s1 drops row 4
    // but keeps the transaction open, so the commit leaves rows 1, 2 and 3.
    ASSERT_EQ(a.exec("SAVEPOINT s1"), ZDX_SUCCESS) << a.text();
    ASSERT_EQ(a.exec("INSERT INTO acct VALUES (4, 1)"), ZDX_SUCCESS);
    ASSERT_EQ(a.exec("ROLLBACK TO SAVEPOINT s1"), ZDX_SUCCESS) << a.text();
    ASSERT_EQ(a.exec("COMMIT WORK"), ZDX_SUCCESS) << a.text();
    EXPECT_EQ(b.scalar("SELECT COUNT(*) FROM acct"), "3");
    // A savepoint name that was never set is an error of its own, 1086.
    EXPECT_EQ(a.exec("ROLLBACK TO never_made"), ZDX_ERROR);
    EXPECT_EQ(a.code(), 1086);
}

TEST_F(ZdxTransactions, AFailedStatementUndoesOnlyItself) {
    ASSERT_EQ(a.exec("INSERT INTO acct VALUES (1, 10)"), ZDX_SUCCESS);
    // The key 1 is already taken by this session's own uncommitted row, which is enough for the
    // duplicate key error, code 1.
    EXPECT_EQ(a.exec("INSERT INTO acct VALUES (1, 20)"), ZDX_ERROR);
    EXPECT_EQ(a.code(), 1);
    // A multi-row statement that fails on its second row leaves no row.
    EXPECT_EQ(a.exec("INSERT INTO acct SELECT 5, 1 FROM DUAL UNION ALL SELECT 1, 1 FROM DUAL"), ZDX_ERROR);
    ASSERT_EQ(ZDXTransCommit(a.svc, a.err, 0), ZDX_SUCCESS);
    // Count and sum together tell which row survived: 1:10 is the first insert alone. Had row 5 of
    // the failed statement stayed, the answer would be 2:11.
    EXPECT_EQ(b.scalar("SELECT COUNT(*) || ':' || SUM(amount) FROM acct"), "1:10");
    EXPECT_EQ(a.exec("INSERT INTO acct (id) VALUES (NULL)"), ZDX_ERROR) << "a key is never NULL";
    EXPECT_EQ(a.code(), 1400);
    // In a key of two columns each part must have a value, so a NULL in y alone is refused with
    // 1400 too.
    ASSERT_EQ(a.exec("CREATE TABLE two (x NUMBER, y VARCHAR2(3), CONSTRAINT two_pk PRIMARY KEY (x, y))"), ZDX_SUCCESS);
    EXPECT_EQ(a.exec("INSERT INTO two VALUES (1, NULL)"), ZDX_ERROR);
    EXPECT_EQ(a.code(), 1400);
}

TEST_F(ZdxTransactions, DefinitionsCommitTheWorkBeforeThem) {
    // No commit call follows this insert. Session b sees the row only because the CREATE TABLE
    // after it commits the open work.
    ASSERT_EQ(a.exec("INSERT INTO acct VALUES (9, 9)"), ZDX_SUCCESS);
    ASSERT_EQ(a.exec("CREATE TABLE other (x NUMBER)"), ZDX_SUCCESS) << a.text();
    EXPECT_EQ(b.scalar("SELECT COUNT(*) FROM acct"), "1");
    EXPECT_EQ(a.exec("CREATE TABLE other (x NUMBER)"), ZDX_ERROR);
    EXPECT_EQ(a.code(), 955);
    EXPECT_EQ(a.exec("DROP TABLE nosuch"), ZDX_ERROR);
    EXPECT_EQ(a.code(), 942);
    EXPECT_EQ(a.exec("CREATE TABLE bad (x NOTATYPE)"), ZDX_ERROR);
    EXPECT_EQ(a.code(), 902);
    // TRUNCATE counts as a definition here: b sees the empty table with no commit from a.
    ASSERT_EQ(a.exec("TRUNCATE TABLE acct"), ZDX_SUCCESS) << a.text();
    EXPECT_EQ(b.scalar("SELECT COUNT(*) FROM acct"), "0");
    // Views keep the dialect's functions and can be replaced.
    ASSERT_EQ(a.exec("CREATE OR REPLACE VIEW v AS SELECT NVL(amount, -1) x, DECODE(id, 1, 'one') y FROM acct"),
              ZDX_SUCCESS)
        << a.text();
    // The NULL amount makes NVL return -1, and id 1 makes DECODE return 'one', hence the joined
    // text -1one.
    ASSERT_EQ(a.exec("INSERT INTO acct VALUES (1, NULL)"), ZDX_SUCCESS);
    EXPECT_EQ(a.scalar("SELECT x || y FROM v"), "-1one");
    ASSERT_EQ(a.exec("CREATE OR REPLACE VIEW v AS SELECT 2 x FROM dual"), ZDX_SUCCESS) << a.text();
    EXPECT_EQ(a.scalar("SELECT x FROM v"), "2");
    // The insert below names only column a, so d and u must come from their defaults. USER gives
    // the name in upper case although the logon passed it in lower case.
    ASSERT_EQ(a.exec("CREATE TABLE dflt (a NUMBER, d DATE DEFAULT SYSDATE, u VARCHAR2(30) DEFAULT USER)"), ZDX_SUCCESS)
        << a.text();
    ASSERT_EQ(a.exec("INSERT INTO dflt (a) VALUES (1)"), ZDX_SUCCESS) << a.text();
    EXPECT_EQ(a.scalar("SELECT u FROM dflt WHERE d IS NOT NULL"), "TESTER");
}

TEST_F(ZdxTransactions, BreakStopsALongQueryAndTheConnectionStaysUsable) {
    // The recursion has no end condition, so the query cannot finish by itself and only a break
    // can make the call return.
    ZDXStmt* st = a.prepare(
        "WITH n(i) AS (SELECT 1 FROM dual UNION ALL SELECT i + 1 FROM n) SELECT COUNT(*) FROM n");
    // The flag is atomic because the loop below reads it while the runner may be writing it. The
    // plain rc is read only after the join.
    std::atomic<bool> done{false};
    int32_t rc = 0;
    std::thread runner([&] {
        rc = ZDXStmtExecute(a.svc, st, a.err, 0, 0, nullptr, nullptr, 0);
        done = true;
    });
    // Break repeatedly until the call returns: the first break may come
    // before the query has started.
    ZDXError* err2 = nullptr;
    // The break needs an error handle of its own, as a.err is in use by the execute running in the
    // other thread.
    ZDXHandleAlloc(a.env, reinterpret_cast<void**>(&err2), ZDX_HTYPE_ERROR, 0, nullptr);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    while (!done && std::chrono::steady_clock::now() < deadline) {
        EXPECT_EQ(ZDXBreak(a.svc, err2), ZDX_SUCCESS);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Joining first makes rc and the error record in a.err stable before they are read. The code
    // is then checked ahead of the release, which is given the same handle.
    runner.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(rc, ZDX_ERROR);
    EXPECT_EQ(a.code(), 1013);
    ZDXStmtRelease(st, a.err, nullptr, 0, 0);
    EXPECT_EQ(a.scalar("SELECT 42 FROM DUAL"), "42");
}

TEST_F(ZdxTransactions, StatementCacheReusesReleasedStatements) {
    uint32_t size = 2;
    ASSERT_EQ(ZDXAttrSet(a.svc, ZDX_HTYPE_SVCCTX, &size, 0, ZDX_ATTR_STMTCACHESIZE, a.err), ZDX_SUCCESS);
    uint32_t read = 0;
    ASSERT_EQ(ZDXAttrGet(a.svc, ZDX_HTYPE_SVCCTX, &read, nullptr, ZDX_ATTR_STMTCACHESIZE, a.err), ZDX_SUCCESS);
    EXPECT_EQ(read, 2u);
    // Releasing the statement puts it in the cache, and preparing the same text again must hand
    // back the very same handle, which the pointer comparison checks.
    ZDXStmt* first = a.prepare("SELECT COUNT(*) FROM acct");
    ZDXStmtRelease(first, a.err, nullptr, 0, 0);
    ZDXStmt* again = a.prepare("SELECT COUNT(*) FROM acct");
    EXPECT_EQ(again, first);
    EXPECT_EQ(a.scalar("SELECT COUNT(*) FROM acct"), "0") << "a reused statement runs like a new one";
    ZDXStmtRelease(again, a.err, nullptr, 0, 0);
    // Past the cache size the oldest statement goes.
    for (const char* t : {"SELECT 1 FROM DUAL", "SELECT 2 FROM DUAL", "SELECT 3 FROM DUAL"}) {
        ZDXStmt* s = a.prepare(t);
        ZDXStmtRelease(s, a.err, nullptr, 0, 0);
    }
    // The size drops to 0 after statements have been released into the cache, so the setting must
    // also be accepted on a cache that has been used.
    size = 0;
    ASSERT_EQ(ZDXAttrSet(a.svc, ZDX_HTYPE_SVCCTX, &size, 0, ZDX_ATTR_STMTCACHESIZE, a.err), ZDX_SUCCESS);
}

TEST_F(ZdxTransactions, LockedByAnotherSessionGivesResourceBusy) {
    // This uncommitted insert holds the write lock. Session b inserts a different key and still
    // has to wait, so the conflict is not about the row.
    ASSERT_EQ(a.exec("INSERT INTO acct VALUES (1, 1)"), ZDX_SUCCESS);
    auto start = std::chrono::steady_clock::now();
    ZDXStmt* st = b.prepare("INSERT INTO acct VALUES (2, 2)");
    // The breaker sleeps 200 ms so that b's execute can reach its lock wait first. It allocates
    // its own error handle because b.err belongs to the blocked call.
    std::thread breaker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ZDXError* e = nullptr;
        ZDXHandleAlloc(b.env, reinterpret_cast<void**>(&e), ZDX_HTYPE_ERROR, 0, nullptr);
        ZDXBreak(b.svc, e);
    });
    EXPECT_EQ(ZDXStmtExecute(b.svc, st, b.err, 1, 0, nullptr, nullptr, 0), ZDX_ERROR);
    breaker.join();
    // A break during a lock wait reports 54, resource busy, whereas a break of a running query
    // reports 1013.
    EXPECT_EQ(b.code(), 54) << b.text();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "a break ends the wait";
    ZDXStmtRelease(st, b.err, nullptr, 0, 0);
    ASSERT_EQ(ZDXTransCommit(a.svc, a.err, 0), ZDX_SUCCESS);
    // The same insert works once a has committed, so neither the break nor the failed wait has
    // spoiled session b.
    EXPECT_EQ(b.exec("INSERT INTO acct VALUES (2, 2)"), ZDX_SUCCESS) << b.text();
}

TEST_F(ZdxTransactions, SecondWriterWaitsForTheFirstThenProceeds) {
    ASSERT_EQ(a.exec("INSERT INTO acct VALUES (1, 1)"), ZDX_SUCCESS);
    // The committer touches only a's handles while this thread is blocked in b. Session a is used
    // here again only after the join.
    std::thread committer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ZDXTransCommit(a.svc, a.err, 0);
    });
    int32_t rc = b.exec("INSERT INTO acct VALUES (2, 2)");
    committer.join();
    EXPECT_EQ(rc, ZDX_SUCCESS) << b.text();
    ASSERT_EQ(ZDXTransCommit(b.svc, b.err, 0), ZDX_SUCCESS);
    EXPECT_EQ(a.scalar("SELECT COUNT(*) FROM acct"), "2");
}

TEST_F(ZdxTransactions, WriterGivesUpAfterTheLockWait) {
    {
        // The wait is shortened to 100 ms through the engine's own interface, and the block closes
        // that database object before c and w log on.
        zeng::Diag d;
        std::unique_ptr<zeng::Database> db;
        ASSERT_EQ(zeng::openDatabase("db1", db, d), zeng::kOk);
        ASSERT_EQ(zeng::setDatabaseParameter(*db, "lock_wait_ms", "100", d), zeng::kOk);
        // A non-null result describes what is wrong with a value; a negative wait is refused.
        EXPECT_NE(zeng::parameterFault("lock_wait_ms", "-1"), nullptr);
    }
    Connection c, w;
    ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS);
    ASSERT_EQ(w.logon("db1", "tester", kTestPassword), ZDX_SUCCESS);
    ASSERT_EQ(c.exec("INSERT INTO acct VALUES (1, 1)"), ZDX_SUCCESS);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(w.exec("INSERT INTO acct VALUES (2, 2)"), ZDX_ERROR);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(w.code(), 54) << w.text();
    // The lower bound shows that w did not fail at once. It is 90 ms rather than 100 to tolerate a
    // slightly early timer.
    EXPECT_GE(waited, std::chrono::milliseconds(90)) << "the writer waited";
    // Readers see committed data only, also while the lock is held.
    EXPECT_EQ(w.scalar("SELECT COUNT(*) FROM acct"), "0");
    ASSERT_EQ(ZDXTransCommit(c.svc, c.err, 0), ZDX_SUCCESS);
    // The rollback ends whatever transaction w still has, so the next count reads the row that c
    // has just committed.
    ASSERT_EQ(ZDXTransRollback(w.svc, w.err, 0), ZDX_SUCCESS);
    EXPECT_EQ(w.scalar("SELECT COUNT(*) FROM acct"), "1");
    EXPECT_EQ(w.exec("INSERT INTO acct VALUES (2, 2)"), ZDX_SUCCESS) << w.text();
}

#ifdef ZENDAL_TEST_HOOKS
TEST_F(ZdxTransactions, InjectedFaultsReturnTheirStatusAndCode) {
    // The two numbers after the call's name are how many calls pass first and how many then fail.
    // With 1 and 1, the first insert runs, the second fails and the third runs again.
    ASSERT_EQ(ZDXTestInjectFault(a.env, "ZDXStmtExecute", 1, 1, ZDX_ERROR, 3135), ZDX_SUCCESS);
    EXPECT_EQ(a.exec("INSERT INTO acct VALUES (1, 1)"), ZDX_SUCCESS) << "the first call passes";
    EXPECT_EQ(a.exec("INSERT INTO acct VALUES (2, 1)"), ZDX_ERROR);
    EXPECT_EQ(a.code(), 3135);
    EXPECT_EQ(a.exec("INSERT INTO acct VALUES (3, 1)"), ZDX_SUCCESS) << "one failure only";
    ASSERT_EQ(ZDXTestInjectFault(a.env, "ZDXSessionBegin", 0, 0, ZDX_ERROR, 24327), ZDX_SUCCESS);
    Connection c;
    // Connection c has its own environment, so its faults are set there. Two failures are ordered:
    // the logon uses up the first and the direct call after it the second.
    EXPECT_EQ(ZDXTestInjectFault(c.env, "ZDXSessionBegin", 0, 2, ZDX_ERROR, 24327), ZDX_SUCCESS);
    EXPECT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_ERROR);
    EXPECT_EQ(c.code(), 24327);
    EXPECT_EQ(ZDXSessionBegin(c.svc, c.err, c.ses, ZDX_CRED_RDBMS, 0), ZDX_ERROR);
    // Only the session begin is repeated, because the logon had already attached the server and
    // set the user and password before it failed.
    EXPECT_EQ(ZDXSessionBegin(c.svc, c.err, c.ses, ZDX_CRED_RDBMS, 0), ZDX_SUCCESS) << c.text();
    ASSERT_EQ(ZDXTestInjectFault(a.env, "ZDXStmtFetch2", 0, 1, ZDX_SUCCESS_WITH_INFO, 1406), ZDX_SUCCESS);
    ZDXStmt* st = a.prepare("SELECT id FROM acct");
    // Executing with 0 iterations fetches no row, so the explicit fetch below is the first one and
    // receives the injected warning.
    ASSERT_EQ(ZDXStmtExecute(a.svc, st, a.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS);
    EXPECT_EQ(ZDXStmtFetch2(st, a.err, 1, ZDX_FETCH_NEXT, 0, 0), ZDX_SUCCESS_WITH_INFO);
    EXPECT_EQ(a.code(), 1406);
    ZDXStmtRelease(st, a.err, nullptr, 0, 0);
    // A record read that is still executing, then the record itself.
    EXPECT_EQ(a.exec("INSERT INTO acct VALUES (1, 1)"), ZDX_ERROR);
    // Key 1 exists since the first insert of this test, so the error record holds code 1. The two
    // injected answers must leave that record in place for the third read.
    ASSERT_EQ(ZDXTestInjectFault(a.env, "ZDXErrorGet", 0, 2, ZDX_STILL_EXECUTING, 0), ZDX_SUCCESS);
    int32_t code = 0;
    char text[100];
    EXPECT_EQ(ZDXErrorGet(a.err, 1, nullptr, &code, text, sizeof text, ZDX_HTYPE_ERROR), ZDX_STILL_EXECUTING);
    EXPECT_EQ(ZDXErrorGet(a.err, 1, nullptr, &code, text, sizeof text, ZDX_HTYPE_ERROR), ZDX_STILL_EXECUTING);
    EXPECT_EQ(ZDXErrorGet(a.err, 1, nullptr, &code, text, sizeof text, ZDX_HTYPE_ERROR), ZDX_SUCCESS);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(ZDXTestInjectFault(a.env, nullptr, 0, 0, 0, 0), ZDX_SUCCESS);
}
#endif

}  // namespace
