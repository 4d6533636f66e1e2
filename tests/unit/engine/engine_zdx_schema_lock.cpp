// A write transaction locks the whole schema file of each schema it writes,
// as the README says: a grantee's uncommitted insert into one table makes
// the owner's insert into another table wait for the lock wait and then
// answer ZDL-00054, while reads go on; the commit frees the file, also for
// the owner's transaction that has written nothing yet.
#include <chrono>

#include "zdx_test_support.h"

namespace {

using zdxtest::Connection;
using enginetest::kTestPassword;

TEST(ZdxSchemaLock, AWriteThroughAGrantHoldsTheOwnersWholeSchemaFile) {
    enginetest::TempHome home;
    enginetest::createTestDatabase("db1");
    {
        zeng::Diag d;
        std::unique_ptr<zeng::Database> db;
        ASSERT_EQ(zeng::openDatabase("db1", db, d), zeng::kOk);
        ASSERT_EQ(zeng::setDatabaseParameter(*db, "lock_wait_ms", "100", d), zeng::kOk);
        ASSERT_EQ(zeng::createUser(*db, "ada", kTestPassword, zeng::priv::kUsualUser, d), zeng::kOk);
    }
    Connection owner, grantee;
    ASSERT_EQ(owner.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << owner.text();
    ASSERT_EQ(grantee.logon("db1", "ada", kTestPassword), ZDX_SUCCESS) << grantee.text();
    for (const char* sql : {"CREATE TABLE shared (n NUMBER)", "CREATE TABLE own (n NUMBER)",
                            "GRANT INSERT ON shared TO ada"})
        ASSERT_EQ(owner.exec(sql), ZDX_SUCCESS) << sql << ": " << owner.text();

    ASSERT_EQ(grantee.exec("INSERT INTO tester.shared VALUES (1)"), ZDX_SUCCESS) << grantee.text();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(owner.exec("INSERT INTO own VALUES (1)"), ZDX_ERROR) << "another table of the same file";
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90)) << "the writer waited";
    EXPECT_EQ(owner.code(), 54) << owner.text();
    EXPECT_EQ(owner.scalar("SELECT COUNT(*) FROM shared"), "0") << "reads go on, seeing committed rows";

    ASSERT_EQ(ZDXTransCommit(grantee.svc, grantee.err, 0), ZDX_SUCCESS) << grantee.text();
    // The owner's transaction read before that commit, but it has written
    // nothing: its next statement starts from the file as committed now.
    EXPECT_EQ(owner.exec("INSERT INTO own VALUES (1)"), ZDX_SUCCESS) << owner.text();
    EXPECT_EQ(owner.scalar("SELECT COUNT(*) FROM shared"), "1");
    ASSERT_EQ(ZDXTransCommit(owner.svc, owner.err, 0), ZDX_SUCCESS) << owner.text();
    EXPECT_EQ(owner.scalar("SELECT COUNT(*) FROM own"), "1");
}

}  // namespace
