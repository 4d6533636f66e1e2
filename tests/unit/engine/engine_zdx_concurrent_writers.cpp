// Writers in sessions of their own: each writes a table of its own schema
// and TESTER's table SHARED.  A writer waits for another's lock, up to the
// lock wait, however its transaction began, and then goes on from the data
// committed when its statement starts; a definition waits the same way and
// holds the catalogue only once it has the schema file.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "zdx_test_support.h"

namespace {

using zdxtest::Connection;
using enginetest::kTestPassword;
using Clock = std::chrono::steady_clock;

// How many sessions the first test runs at once. It sets the number of users, of threads and the
// expected totals: 8 writers with 20 rows each make 160 rows a round.
constexpr int kWriters = 8;

// Each test begins with makeWriters, which prepares the users, TESTER's table and the sessions.
// From then on a connection is used by one thread at a time: a test that hands one to a thread
// joins that thread before it uses the connection again.
class ConcurrentWriters : public zdxtest::ZdxTest {
protected:
    // The writers W1..Wn, each with its table OWN, and TESTER's SHARED
    // that everyone may write.
    void makeWriters(int n, const char* lockWaitMs) {
        {
            // The database handle lives only in this block, so it is gone before the first session
            // logs on.
            zeng::Diag d;
            std::unique_ptr<zeng::Database> db;
            ASSERT_EQ(zeng::openDatabase("db1", db, d), zeng::kOk);
            // The lock wait is text in milliseconds and is set before any session exists. Tests
            // that must outlast a lock pass 5000 or 30000; the one that must give up passes 100.
            ASSERT_EQ(zeng::setDatabaseParameter(*db, "lock_wait_ms", lockWaitMs, d), zeng::kOk);
            for (int i = 1; i <= n; ++i)
                ASSERT_EQ(zeng::createUser(*db, "w" + std::to_string(i), kTestPassword, zeng::priv::kUsualUser, d),
                          zeng::kOk);
        }
        ASSERT_EQ(owner.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << owner.text();
        // The grant to PUBLIC is what lets W1..Wn insert as tester.shared. It covers SELECT and
        // INSERT, the two things the writers do there.
        for (const char* sql : {"CREATE TABLE shared (w NUMBER, n NUMBER)", "GRANT SELECT, INSERT ON shared TO PUBLIC"})
            ASSERT_EQ(owner.exec(sql), ZDX_SUCCESS) << sql << ": " << owner.text();
        writers.clear();
        for (int i = 1; i <= n; ++i) {
            // Held by pointer, so a Connection keeps its address while the vector grows and the
            // tests can hold plain references to it.
            writers.push_back(std::make_unique<Connection>());
            Connection& w = *writers.back();
            ASSERT_EQ(w.logon("db1", "w" + std::to_string(i), kTestPassword), ZDX_SUCCESS) << w.text();
            // The name is unqualified, so each session makes and later writes the OWN of its own
            // user.
            ASSERT_EQ(w.exec("CREATE TABLE own (n NUMBER)"), ZDX_SUCCESS) << w.text();
        }
    }
    // Gives back the code instead of asserting, so it can also run inside a helper thread.
    static int32_t commit(Connection& c) { return ZDXTransCommit(c.svc, c.err, 0); }

    Connection owner;
    std::vector<std::unique_ptr<Connection>> writers;
};

// What a statement of writer `c` answers: "ok" or its code and text.
std::string outcome(Connection& c, int32_t rc) {
    // The code and text come from the connection as it stands now, so call this straight after the
    // statement that gave rc.
    return rc == ZDX_SUCCESS ? std::string("ok") : std::to_string(c.code()) + " " + c.text();
}

TEST_F(ConcurrentWriters, EightSessionsEachWithItsOwnTableAndASharedOneLoseNoRow) {
    // Generous: the sessions of one transaction each wait for all the others.
    makeWriters(kWriters, "30000");
    // With a commit every 10 rows, a session commits at n = 10 and n = 20. With commitEvery 0 it
    // holds SHARED from its first shared row up to the last commit, so the eight sessions pass
    // through one after another.
    constexpr int kRows = 20;
    struct Mode {
        const char* name;
        int commitEvery;   // 0: one transaction for the whole run
    } modes[] = {{"COMMIT every 10 rows", 10}, {"one transaction per session", 0}};
    int round = 0;
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        ++round;
        // Guards failures, the one thing the threads all write. Everything else they change is
        // their own connection.
        std::mutex m;
        std::vector<std::string> failures;
        std::vector<std::thread> threads;
        // i is captured by value because the loop goes on changing it. The rest is captured by
        // reference and outlives the threads, as they are joined in the same round.
        for (int i = 0; i < kWriters; ++i)
            threads.emplace_back([&, i] {
                Connection& w = *writers[static_cast<size_t>(i)];
                // Notes a failure and lets the thread carry on, so one refused row does not keep
                // the session from its last commit and from freeing the lock for the others.
                auto check = [&](int32_t rc, const std::string& what) {
                    if (rc == ZDX_SUCCESS) return;
                    std::lock_guard<std::mutex> g(m);
                    failures.push_back("W" + std::to_string(i + 1) + " " + what + ": " + outcome(w, rc));
                };
                for (int n = 1; n <= kRows; ++n) {
                    // The own row comes first, so at n = 1 the transaction has already written
                    // another table when it asks for the shared lock.
                    check(w.exec("INSERT INTO own VALUES (" + std::to_string(n) + ")"), "own row");
                    check(w.exec("INSERT INTO tester.shared VALUES (" + std::to_string(i + 1) + ", " +
                                 std::to_string(n) + ")"),
                          "shared row");
                    if (mode.commitEvery > 0 && n % mode.commitEvery == 0) check(commit(w), "commit");
                }
                // The only commit when commitEvery is 0; in the other mode the rows were already
                // committed at n = 20.
                check(commit(w), "last commit");
            });
        // After the joins failures can be read without the mutex, and the counts below see
        // finished transactions.
        for (auto& t : threads) t.join();
        // front() is evaluated only when the expectation fails, so it is not reached on an empty
        // vector.
        EXPECT_TRUE(failures.empty()) << failures.size() << " failures, the first: " << failures.front();
        // Rows stay from round to round: 20 in each OWN after the first, 40 after the second.
        for (int i = 0; i < kWriters; ++i)
            EXPECT_EQ(writers[static_cast<size_t>(i)]->scalar("SELECT COUNT(*) FROM own"), std::to_string(round * kRows));
        // w * 1000 + n tells the rows apart because n stays below 1000: writer 3's row 7 is 3007.
        // The second round repeats the same pairs, so the answer goes from 160:160 to 320:160.
        EXPECT_EQ(owner.scalar("SELECT COUNT(*) || ':' || COUNT(DISTINCT w * 1000 + n) FROM shared"),
                  std::to_string(round * kWriters * kRows) + ":" + std::to_string(kWriters * kRows));
    }
}

TEST_F(ConcurrentWriters, AWriterWaitsForTheLockHoweverItsTransactionBegan) {
    makeWriters(2, "5000");
    Connection& a = *writers[0];
    Connection& b = *writers[1];
    struct Case {
        const char* name;
        std::vector<const char*> before;   // what a's transaction did first
    } cases[] = {
        {"a transaction that begins with the shared table", {}},
        {"a transaction that has written its own table", {"INSERT INTO own VALUES (1)"}},
        // The second statement is translated inside the transaction, with
        // TESTER's file attached.
        {"a transaction that has written its own table twice",
         {"INSERT INTO own VALUES (2)", "INSERT INTO own VALUES (3)"}},
        {"a transaction that has written the shared table before", {"INSERT INTO tester.shared VALUES (1, 0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* sql : c.before) ASSERT_EQ(a.exec(sql), ZDX_SUCCESS) << sql << ": " << a.text();
        // The case in which a itself holds SHARED is known by its first statement. The empty list
        // is tested first, since before[0] needs an element.
        if (!c.before.empty() && std::string(c.before[0]).find("shared") != std::string::npos) {
            // a holds the file: b waits for a instead.
            std::thread committer([&] {
                // Long enough for b's insert to run into the lock. The bound checked below is 100,
                // not 150, because this sleep may begin before start is taken.
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                commit(a);
            });
            auto start = Clock::now();
            int32_t rc = b.exec("INSERT INTO tester.shared VALUES (2, 1)");
            committer.join();
            EXPECT_EQ(outcome(b, rc), "ok");
            EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100)) << "b waited for a";
            ASSERT_EQ(commit(b), ZDX_SUCCESS) << b.text();
            continue;
        }
        // b takes the shared lock first and keeps its transaction open, so a's insert below has to
        // wait.
        ASSERT_EQ(b.exec("INSERT INTO tester.shared VALUES (2, 1)"), ZDX_SUCCESS) << b.text();
        std::thread committer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            commit(b);
        });
        auto start = Clock::now();
        int32_t rc = a.exec("INSERT INTO tester.shared VALUES (1, 1)");
        committer.join();
        EXPECT_EQ(outcome(a, rc), "ok");
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100)) << "a waited for b";
        // Ends a's whole transaction, the rows in OWN included, so the next case starts with no
        // lock held.
        ASSERT_EQ(commit(a), ZDX_SUCCESS) << a.text();
    }
    // Four cases with two shared rows each. In the last one they are a's (1, 0) and b's (2, 1).
    EXPECT_EQ(owner.scalar("SELECT COUNT(*) FROM shared"), "8");
    // One row from the second case and two from the third.
    EXPECT_EQ(a.scalar("SELECT COUNT(*) FROM own"), "3");
}

TEST_F(ConcurrentWriters, AWriterThatGaveUpGoesOnOnceTheLockIsFree) {
    makeWriters(2, "100");
    Connection& a = *writers[0];
    Connection& b = *writers[1];
    // Opens a's transaction before b writes and commits. The insert that succeeds at the end still
    // belongs to this transaction.
    ASSERT_EQ(a.exec("INSERT INTO own VALUES (1)"), ZDX_SUCCESS) << a.text();
    ASSERT_EQ(b.exec("INSERT INTO tester.shared VALUES (2, 1)"), ZDX_SUCCESS) << b.text();
    // Tried twice, as a statement that gave up must leave the transaction able to wait again, not
    // fail at once.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        auto start = Clock::now();
        EXPECT_EQ(a.exec("INSERT INTO tester.shared VALUES (1, 1)"), ZDX_ERROR);
        EXPECT_EQ(a.code(), 54) << a.text();
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(90)) << "the lock wait, not at once";
    }
    ASSERT_EQ(commit(b), ZDX_SUCCESS) << b.text();
    // The statement starts from what b committed: no serialization failure.
    EXPECT_EQ(outcome(a, a.exec("INSERT INTO tester.shared VALUES (1, 1)")), "ok");
    // a sees b's committed row and its own uncommitted one, which makes 2. The two failed attempts
    // left nothing.
    EXPECT_EQ(a.scalar("SELECT COUNT(*) FROM tester.shared"), "2");
    ASSERT_EQ(commit(a), ZDX_SUCCESS) << a.text();
    // b's OWN is another table than the one a wrote, so it is empty.
    EXPECT_EQ(b.scalar("SELECT COUNT(*) FROM own") + "/" + owner.scalar("SELECT COUNT(*) FROM shared"), "0/2");
}

TEST_F(ConcurrentWriters, ADefinitionWaitsForAWriterOfItsSchemaWithoutHoldingTheCatalogue) {
    makeWriters(2, "5000");
    Connection& a = *writers[0];
    Connection& b = *writers[1];
    // Numbers b's tables t1, t2 and t3, since each one stays when the next round begins.
    int made = 0;
    for (const char* ddl : {"CREATE INDEX shared_n ON shared (n)", "CREATE TABLE more (x NUMBER)",
                            "ALTER TABLE shared ADD (note VARCHAR2(10))"}) {
        SCOPED_TRACE(ddl);
        ++made;
        ASSERT_EQ(a.exec("INSERT INTO tester.shared (w, n) VALUES (1, 1)"), ZDX_SUCCESS) << a.text();
        // Atomic because this thread reads it while the definer may be writing it. rc can be a
        // plain integer, as it is read only after the join.
        std::atomic<bool> done{false};
        int32_t rc = 0;
        auto start = Clock::now();
        std::thread definer([&] {
            rc = owner.exec(ddl);
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Meanwhile another session's definition needs the catalogue.
        EXPECT_EQ(outcome(b, b.exec("CREATE TABLE t" + std::to_string(made) + " (x NUMBER)")), "ok");
        // This has to come before commit(a), which is what lets the definition go on.
        EXPECT_FALSE(done) << "the definition waits while a holds the file";
        ASSERT_EQ(commit(a), ZDX_SUCCESS) << a.text();
        definer.join();
        EXPECT_EQ(outcome(owner, rc), "ok");
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(90));
    }
    // One row of a's per definition. All three were inserted before the column note existed, so it
    // is null in each.
    EXPECT_EQ(owner.scalar("SELECT COUNT(*) FROM shared WHERE note IS NULL"), "3");
}

}  // namespace
