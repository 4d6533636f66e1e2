// Statements the engine stops before their end, and what stays after: the
// environment's interrupt word (what a user interrupt stores) and ZDXBreak
// stop a long query, a block's endless loop and a long write, each with
// ZDL-01013, keeping the transaction; the temporary-space bound answers
// ZDL-01652 and the session goes on; and a definition whose query runs for
// ever leaves the catalogue free for every other session meanwhile.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "zdx_test_support.h"

namespace {

using enginetest::kTestPassword;
using zdxtest::Connection;

constexpr const char* kEndless =
    "WITH r(n) AS (SELECT 1 FROM dual UNION ALL SELECT n + 1 FROM r) SELECT COUNT(*) FROM r WHERE n < 0";

void setParameter(const char* name, const char* value) {
    zeng::Diag d;
    std::unique_ptr<zeng::Database> db;
    ASSERT_EQ(zeng::openDatabase("db1", db, d), zeng::kOk);
    ASSERT_EQ(zeng::setDatabaseParameter(*db, name, value, d), zeng::kOk) << name;
}

// Executes `sql` on `c` in a thread of its own while `stop` is called once
// from this one; the code of the execute's error, 0 when it ran.
template <class Stop>
int32_t runStopped(Connection& c, const std::string& sql, uint32_t iterations, Stop stop) {
    ZDXStmt* st = c.prepare(sql);
    int32_t rc = 0;
    std::atomic<bool> done{false};
    std::thread runner([&] {
        rc = ZDXStmtExecute(c.svc, st, c.err, iterations, 0, nullptr, nullptr, 0);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop();
    // The statements never end by themselves: only the stop returns them.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(done) << "not stopped: " << sql;
    while (!done) {
        // The failure bound: end the statement, not the whole run.
        ZDXError* side = nullptr;
        ZDXHandleAlloc(c.env, reinterpret_cast<void**>(&side), ZDX_HTYPE_ERROR, 0, nullptr);
        ZDXBreak(c.svc, side);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    runner.join();
    int32_t code = rc == ZDX_ERROR ? c.code() : 0;
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);
    return code;
}

class ZdxStops : public zdxtest::ZdxTest {
protected:
    void SetUp() override {
        ZdxTest::SetUp();
        Connection setup;
        ASSERT_EQ(setup.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << setup.text();
        ASSERT_EQ(setup.exec("CREATE TABLE kept (x NUMBER)"), ZDX_SUCCESS) << setup.text();
    }
    // Logs `c` on (polling `word` when given) and begins a transaction
    // with one row.
    void begin(Connection& c, uint32_t* word = nullptr) {
        if (word) {
            ASSERT_EQ(ZDXAttrSet(c.env, ZDX_HTYPE_ENV, word, 0, ZDX_ATTR_INTERRUPT_WORD, c.err), ZDX_SUCCESS);
        }
        ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << c.text();
        ASSERT_EQ(c.exec("INSERT INTO kept VALUES (1)"), ZDX_SUCCESS) << c.text();
    }
    // The row of begin() is still there, and still not committed.
    void expectTransactionKept(Connection& c, const std::string& what) {
        EXPECT_EQ(c.scalar("SELECT COUNT(*) || ':' || SUM(x) FROM kept"), "1:1") << "the transaction stays: " << what;
        Connection other;
        ASSERT_EQ(other.logon("db1", "tester", kTestPassword), ZDX_SUCCESS);
        EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM kept"), "0") << what;
    }
};

TEST_F(ZdxStops, TheInterruptWordStopsAQueryALoopAndAWriteAndKeepsTheTransaction) {
    uint32_t word = 0;
    Connection c;
    begin(c, &word);
    struct Case {
        std::string sql;
        uint32_t iterations;
    };
    const Case cases[] = {
        {kEndless, 0},
        {"BEGIN LOOP NULL; END LOOP; END;", 1},
        // A handler does not keep a stopped block going.
        {"BEGIN INSERT INTO kept VALUES (2); LOOP BEGIN NULL; EXCEPTION WHEN OTHERS THEN NULL; END; END LOOP; END;", 1},
        {"INSERT INTO kept SELECT n FROM (WITH r(n) AS (SELECT 1 FROM dual UNION ALL SELECT n + 1 FROM r) "
         "SELECT n FROM r) WHERE n < 0",
         1},
    };
    for (const Case& k : cases) {
        // Stored as a signal handler stores it: a plain write of the word.
        EXPECT_EQ(runStopped(c, k.sql, k.iterations, [&] { word = 1; }), 1013) << k.sql;
        EXPECT_EQ(word, 0u) << "the call took the request up: " << k.sql;
        expectTransactionKept(c, k.sql);
        EXPECT_EQ(c.scalar("SELECT 42 FROM DUAL"), "42") << "the session goes on";
    }
}

TEST_F(ZdxStops, ABreakFromAnotherThreadStopsAWriteAndKeepsTheTransaction) {
    Connection c;
    begin(c);
    ZDXError* side = nullptr;
    ZDXHandleAlloc(c.env, reinterpret_cast<void**>(&side), ZDX_HTYPE_ERROR, 0, nullptr);
    EXPECT_EQ(runStopped(c,
                         "UPDATE kept SET x = (WITH r(n) AS (SELECT 1 FROM dual UNION ALL SELECT n + 1 FROM r) "
                         "SELECT MAX(n) FROM r WHERE n < 0)",
                         1, [&] { EXPECT_EQ(ZDXBreak(c.svc, side), ZDX_SUCCESS); }),
              1013);
    expectTransactionKept(c, "UPDATE");
}

TEST_F(ZdxStops, PastTheTemporarySpaceAStatementAnswersItsErrorAndTheSessionGoesOn) {
    EXPECT_EQ(zeng::parameterFault("temp_space_mb", "1"), nullptr);
    for (const char* bad : {"0", "-1", "1048577", "lots", ""}) {
        EXPECT_NE(zeng::parameterFault("temp_space_mb", bad), nullptr) << bad;
    }
    setParameter("temp_space_mb", "1");
    Connection c;
    begin(c);
    // About five MiB of rows to sort, group or keep apart; a few KiB.
    auto rows = [](int n) {
        return "(SELECT RPAD('x', 1000, 'x') || n v FROM (WITH r(n) AS (SELECT 1 FROM dual UNION ALL SELECT n + 1 "
               "FROM r WHERE n < " + std::to_string(n) + ") SELECT n FROM r))";
    };
    struct Case2 {
        std::string sql;
        uint32_t iterations;
    };
    const Case2 over[] = {
        {"SELECT COUNT(*) FROM (SELECT v FROM " + rows(5000) + " ORDER BY v DESC)", 0},
        {"SELECT COUNT(DISTINCT v) FROM " + rows(5000), 0},
        {"INSERT INTO kept SELECT LENGTH(v) FROM " + rows(5000) + " ORDER BY v", 1},
    };
    for (const Case2& k : over) {
        ZDXStmt* st = c.prepare(k.sql);
        EXPECT_EQ(ZDXStmtExecute(c.svc, st, c.err, k.iterations, 0, nullptr, nullptr, 0), ZDX_ERROR) << k.sql;
        EXPECT_EQ(c.code(), 1652) << k.sql << ": " << c.text();
        EXPECT_EQ(c.text().rfind("ZDL-01652: unable to extend temp segment by ", 0), 0u) << c.text();
        ZDXStmtRelease(st, c.err, nullptr, 0, 0);
        expectTransactionKept(c, k.sql);
    }
    // Within the bound a statement runs.
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM (SELECT v FROM " + rows(3) + " ORDER BY v DESC)"), "3");
    // A definition past it leaves no table; within it, one is made.
    EXPECT_EQ(c.exec("CREATE TABLE big AS SELECT v FROM " + rows(5000) + " ORDER BY v"), ZDX_ERROR);
    EXPECT_EQ(c.code(), 1652) << c.text();
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM user_tables WHERE table_name = 'BIG'"), "0");
    EXPECT_EQ(c.exec("CREATE TABLE big AS SELECT v FROM " + rows(5000)), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM big"), "5000");
}

TEST_F(ZdxStops, ADefinitionsLongQueryLeavesTheCatalogueToOtherSessions) {
    // A session that finds the catalogue held gives up quickly.
    setParameter("lock_wait_ms", "200");
    Connection admin, hog;
    ASSERT_EQ(admin.logon("db1", "system", kTestPassword), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(hog.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << hog.text();
    ZDXStmt* st = hog.prepare(
        "CREATE TABLE hog AS WITH r(n) AS (SELECT 1 FROM dual UNION ALL SELECT n + 1 FROM r) SELECT n FROM r "
        "WHERE n < 0");
    int32_t rc = 0;
    std::thread runner([&] { rc = ZDXStmtExecute(hog.svc, st, hog.err, 1, 0, nullptr, nullptr, 0); });
    // The definition is under way once it holds the write lock of its own
    // schema file (taken by its CREATE TABLE, before the query runs).
    sqlite3* probe = nullptr;
    ASSERT_EQ(sqlite3_open((home.dbDir("db1") + "/TESTER.zdb").c_str(), &probe), SQLITE_OK);
    bool running = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!running && std::chrono::steady_clock::now() < deadline) {
        int lock = sqlite3_exec(probe, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (lock == SQLITE_OK) sqlite3_exec(probe, "ROLLBACK", nullptr, nullptr, nullptr);
        running = lock == SQLITE_BUSY;
        if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    sqlite3_close(probe);
    EXPECT_TRUE(running) << "the definition's query did not start";
    if (running) {
        EXPECT_EQ(admin.exec("CREATE TABLE other (x NUMBER)"), ZDX_SUCCESS) << admin.text();
        EXPECT_EQ(admin.exec("CREATE SEQUENCE seq"), ZDX_SUCCESS) << admin.text();
        EXPECT_EQ(admin.scalar("SELECT seq.NEXTVAL FROM dual"), "1") << admin.text();
        EXPECT_EQ(admin.exec("GRANT SELECT ON other TO tester"), ZDX_SUCCESS) << admin.text();
        EXPECT_EQ(admin.exec(std::string("CREATE USER newcomer IDENTIFIED BY \"") + kTestPassword + "\""),
                  ZDX_SUCCESS)
            << admin.text();
        Connection later;
        EXPECT_EQ(later.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << later.text();
    }
    ZDXError* side = nullptr;
    ZDXHandleAlloc(hog.env, reinterpret_cast<void**>(&side), ZDX_HTYPE_ERROR, 0, nullptr);
    EXPECT_EQ(ZDXBreak(hog.svc, side), ZDX_SUCCESS);
    runner.join();
    EXPECT_EQ(rc, ZDX_ERROR);
    EXPECT_EQ(hog.code(), 1013) << hog.text();
    ZDXStmtRelease(st, hog.err, nullptr, 0, 0);
    // Stopped, the definition leaves nothing behind; the session goes on.
    EXPECT_EQ(hog.scalar("SELECT COUNT(*) FROM user_tables WHERE table_name = 'HOG'"), "0");
    EXPECT_EQ(hog.exec("CREATE TABLE hog AS SELECT 1 n FROM dual"), ZDX_SUCCESS) << hog.text();
    EXPECT_EQ(hog.scalar("SELECT COUNT(*) FROM hog"), "1");
}

}  // namespace
