// The engine under the I/O-failure road of the test builds: a commit whose
// write or sync fails at any point never reports success and leaves the
// database as it was before the transaction, for the session itself and
// for a fresh one; and a commit that reports success holds its rows.
#include "platform/file/io_fault.h"
#include "zdx_test_support.h"

// The road exists in the test builds only.
#ifdef ZENDAL_TEST_HOOKS

namespace {

using enginetest::kTestPassword;
using zdxtest::Connection;

class IoFaults : public zdxtest::ZdxTest {
protected:
    void SetUp() override {
        // Armed (far off) before the first connection opens, so that the
        // failing file layer is the one every file of the test goes through.
        zfile::ioFaultArm(1L << 40, zfile::IoKind::kWrite, true);
        ZdxTest::SetUp();
    }
    void TearDown() override { zfile::ioFaultArm(0, zfile::IoKind::kWrite, true); }

    static std::string count(const char* db) {
        Connection c;
        EXPECT_EQ(c.logon(db, "tester", kTestPassword), ZDX_SUCCESS) << c.text();
        return c.scalar("SELECT COUNT(*) FROM t");
    }
};

TEST_F(IoFaults, AFailedCommitReportsItAndKeepsTheDatabaseAsBefore) {
    struct Case {
        zfile::IoKind kind;
        bool anyKind;
        const char* name;
    };
    const Case cases[] = {
        {zfile::IoKind::kWrite, false, "write"},
        {zfile::IoKind::kSync, false, "sync"},
        {zfile::IoKind::kWrite, true, "any"},
    };
    // One session writes, another reads what is committed; a fresh one
    // reads it again after each kind.
    Connection a, b;
    ASSERT_EQ(a.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << a.text();
    ASSERT_EQ(b.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << b.text();
    ASSERT_EQ(a.exec("CREATE TABLE t (id NUMBER, pad VARCHAR2(2000))"), ZDX_SUCCESS) << a.text();
    long committed = 0;
    int failedCommits = 0;
    for (const Case& c : cases) {
        for (long n = 1;; ++n) {
            SCOPED_TRACE(std::string(c.name) + " N=" + std::to_string(n));
            // Enough rows for several pages, so the commit writes more than once.
            const long rows = 6;
            for (long i = 0; i < rows; ++i)
                ASSERT_EQ(a.exec("INSERT INTO t VALUES (" + std::to_string(committed + i) + ", RPAD('x', 1500, 'x'))"),
                          ZDX_SUCCESS)
                    << a.text();
            zfile::ioFaultArm(n, c.kind, c.anyKind);
            int32_t rc = ZDXTransCommit(a.svc, a.err, 0);
            bool met = zfile::ioFaultHappened();
            zfile::ioFaultArm(1L << 40, zfile::IoKind::kWrite, true);
            if (rc == ZDX_SUCCESS) {
                committed += rows;
            } else {
                ++failedCommits;
                EXPECT_NE(a.code(), 0) << "a failed commit says why";
                EXPECT_EQ(a.scalar("SELECT COUNT(*) FROM t"), std::to_string(committed))
                    << "the session is back before the transaction";
            }
            EXPECT_EQ(b.scalar("SELECT COUNT(*) FROM t"), std::to_string(committed));
            if (!met) break;
            ASSERT_LT(n, 100) << "a commit never needs this many operations";
        }
        EXPECT_EQ(count("db1"), std::to_string(committed)) << c.name;
    }
    EXPECT_GT(failedCommits, 0) << "the road reached no commit";
}

}  // namespace

#endif
