// COMMIT, ROLLBACK and SAVEPOINT as statements take the dialect's words
// only: anything else after them is refused before anything is done.
#include "zdx_test_support.h"

namespace {

using zdxtest::Connection;

// Two sessions of the same user: one writes, the other looks on from outside its transaction, so a
// test can tell a committed row from one that is merely inserted.
class ZdxTransactionWords : public zdxtest::ZdxTest {
protected:
    void SetUp() override {
        ZdxTest::SetUp();
        ASSERT_EQ(a.logon("db1", "tester", enginetest::kTestPassword), ZDX_SUCCESS) << a.text();
        ASSERT_EQ(b.logon("db1", "tester", enginetest::kTestPassword), ZDX_SUCCESS) << b.text();
        ASSERT_EQ(a.exec("CREATE TABLE t (n NUMBER)"), ZDX_SUCCESS) << a.text();
    }
    // Counts through b, which can't see a's uncommitted rows: the count moves only when a commits.
    std::string rows() { return b.scalar("SELECT COUNT(*) FROM t"); }
    Connection a, b;
};

TEST_F(ZdxTransactionWords, CommitAndRollbackTakeTheDialectsWordsOnly) {
    // The force forms are held to the same check as the rest: whatever transaction id they name,
    // a's own open row must be committed afterwards.
    const char* commits[] = {
        "COMMIT",
        "commit work",
        "commit comment 'nightly load'",
        "commit work comment 'x' write",
        "commit write wait",
        "commit write nowait batch",
        "commit write batch nowait",
        "commit write immediate wait",
        "commit force 'tx.1.2'",
        "commit work force 'tx.1.2', 1234",
    };
    // Rows committed so far. Each pass adds one, so the ten forms leave 10, the base the later
    // loops compare with.
    int n = 0;
    for (const char* sql : commits) {
        ASSERT_EQ(a.exec("INSERT INTO t VALUES (1)"), ZDX_SUCCESS) << a.text();
        EXPECT_EQ(a.exec(sql), ZDX_SUCCESS) << sql << ": " << a.text();
        EXPECT_EQ(rows(), std::to_string(++n)) << sql << " commits";
    }
    const char* rollbacks[] = {"ROLLBACK", "rollback work", "rollback force 'tx.1.2'", "rollback work force 'tx'"};
    for (const char* sql : rollbacks) {
        ASSERT_EQ(a.exec("INSERT INTO t VALUES (1)"), ZDX_SUCCESS) << a.text();
        EXPECT_EQ(a.exec(sql), ZDX_SUCCESS) << sql << ": " << a.text();
        // Asked of a, not b: a sees its own uncommitted row, so n + 1 here would mean the rollback
        // did nothing, while b would show n either way.
        EXPECT_EQ(a.scalar("SELECT COUNT(*) FROM t"), std::to_string(n)) << sql << " rolls back";
    }
    const char* savepoints[] = {"rollback to s1", "rollback to savepoint s1", "rollback work to savepoint s1"};
    for (const char* sql : savepoints) {
        // Set afresh in each pass, before the insert, so that going back to it removes just that
        // row.
        ASSERT_EQ(a.exec("SAVEPOINT s1"), ZDX_SUCCESS) << a.text();
        ASSERT_EQ(a.exec("INSERT INTO t VALUES (1)"), ZDX_SUCCESS) << a.text();
        EXPECT_EQ(a.exec(sql), ZDX_SUCCESS) << sql << ": " << a.text();
        EXPECT_EQ(a.scalar("SELECT COUNT(*) FROM t"), std::to_string(n)) << sql;
    }
}

// Anything else after the verb is the server's syntax error at the first
// word too many, and the statement does nothing: the open transaction keeps
// its changes, neither committed nor undone.
TEST_F(ZdxTransactionWords, AnythingElseIsRefusedAndDoesNothing) {
    struct Case {
        const char* sql;
        // Zero-based offset of the first character refused. In "commit work work" the second
        // "work" starts at 12; in "commit force" a word is missing, so it is the text's length,
        // also 12. A newline counts as one character: "rollback\ninsert" gives 9.
        int32_t offset;
    } cases[] = {
        {"rollback\ninsert into t values (1)", 9},
        {"commit\ninsert into t values (1)", 7},
        {"commit work work", 12},
        {"commit transaction", 7},
        {"commit comment", 14},
        {"commit comment nightly", 15},
        {"commit write nowait nowait", 20},
        {"commit write batch immediate", 19},
        {"commit force", 12},
        {"rollback force", 14},
        {"commit force 'x', 'y'", 18},
        {"commit comment 'x' force 'y'", 19},
        {"rollback work work", 14},
        {"rollback comment 'x'", 9},
        {"rollback write", 9},
        {"rollback force 'x', 1", 18},
        {"rollback to s1 insert into t values (1)", 15},
        {"rollback work to savepoint s1 s2", 30},
        {"savepoint s2 insert into t values (1)", 13},
    };
    // The savepoint comes before the row, so a refused "rollback to s1 insert ..." that still ran
    // its first half would take the row away and show as 0.
    ASSERT_EQ(a.exec("SAVEPOINT s1"), ZDX_SUCCESS) << a.text();
    ASSERT_EQ(a.exec("INSERT INTO t VALUES (1)"), ZDX_SUCCESS) << a.text();
    for (const auto& k : cases) {
        // Prepared by hand because the offset is read from the statement handle, which must
        // outlive the failed execute.
        ZDXStmt* st = a.prepare(k.sql);
        EXPECT_EQ(ZDXStmtExecute(a.svc, st, a.err, 1, 0, nullptr, nullptr, 0), ZDX_ERROR) << k.sql;
        EXPECT_EQ(a.text(), "ZDL-00933: SQL command not properly ended") << k.sql;
        // A start value no case expects, so an offset left unset fails the comparison.
        uint16_t off = 0xffff;
        ZDXAttrGet(st, ZDX_HTYPE_STMT, &off, nullptr, ZDX_ATTR_PARSE_ERROR_OFFSET, a.err);
        EXPECT_EQ(off, k.offset) << k.sql;
        ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
        EXPECT_EQ(a.scalar("SELECT COUNT(*) FROM t"), "1") << k.sql << " kept the transaction's row";
        EXPECT_EQ(rows(), "0") << k.sql << " committed nothing";
    }
    // A commit or full rollback in any case above would have discarded s1. Going back to it now
    // undoes the one row inserted after it, hence the 0.
    EXPECT_EQ(a.exec("rollback to s1"), ZDX_SUCCESS) << "the savepoint is still there: " << a.text();
    EXPECT_EQ(a.scalar("SELECT COUNT(*) FROM t"), "0");
}

}  // namespace
