// A fatal internal error must never make the work in progress permanent:
// teardown rolls the transaction back, where it would otherwise commit (the
// embedded teardown) or disconnect (which ends the session with a commit).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support_counting_os.h"
#include "tests/unit/engine/engine_test_support.h"
#include "tests/unit/engine/zdx_test_support.h"
#include "exec/vqlcon.h"
#include "foundation/vqlerr.h"
#include "exec/vqlexec.h"
#include "exec/vqlses.h"

namespace {

class InternalFailure : public testsupport::InstanceTest {
protected:
    void beforeInstance() override
    {
        home = std::make_unique<enginetest::TempHome>();
        enginetest::createTestDatabase("db1");
        zdxtest::Connection setup;
        ASSERT_EQ(setup.logon("db1", "tester", enginetest::kTestPassword), ZDX_SUCCESS) << setup.text();
        ASSERT_EQ(setup.exec("create table t (n number)"), ZDX_SUCCESS) << setup.text();
    }
    void afterInstance() override {}
    void TearDown() override
    {
        InstanceTest::TearDown();
        home.reset();
    }

    // Connects the instance and inserts one row that is not committed.
    void connectAndInsert()
    {
        ASSERT_TRUE(vqlcntini(ctx));
        std::string text = std::string("tester/") + enginetest::kTestPassword + "@db1";
        ASSERT_EQ(vqlconcon(ctx, text.c_str()), 0) << testsupport::heap().output;
        ASSERT_TRUE(vqlsesconnected(ctx->session));
        auto *svc = static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext);
        auto *err = static_cast<ZDXError *>(ctx->handles->error);
        const std::string insert = "insert into t values (1)";
        ZDXStmt *st = nullptr;
        ASSERT_EQ(ZDXStmtPrepare2(svc, &st, err, insert.c_str(), static_cast<uint32_t>(insert.size()), nullptr, 0,
                                  ZDX_NTV_SYNTAX, 0),
                  ZDX_SUCCESS);
        ASSERT_EQ(ZDXStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS);
        ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
    }

    std::string rowsSeenElsewhere()
    {
        zdxtest::Connection other;
        EXPECT_EQ(other.logon("db1", "tester", enginetest::kTestPassword), ZDX_SUCCESS) << other.text();
        return other.scalar("select count(*) from t");
    }

    std::unique_ptr<enginetest::TempHome> home;
};

TEST_F(InternalFailure, AnEmbeddedTeardownCommitsOrdinarily)
{
    connectAndInsert();
    vqlcex(ctx, 0);
    EXPECT_EQ(rowsSeenElsewhere(), "1") << "the control case: without the error the work is committed";
}

TEST_F(InternalFailure, AnEmbeddedInstanceRollsBack)
{
    connectAndInsert();
    vqlieri(ctx, 2590, 0, 0);
    EXPECT_EQ(ctx->exitStatus, 1);
    EXPECT_EQ(rowsSeenElsewhere(), "0");
}

TEST_F(InternalFailure, AStandaloneInstanceRollsBackBeforeItDisconnects)
{
    connectAndInsert();
    ctx->libraryInstance = 0; // the OsContext's run mode 1 keeps the process alive
    vqlieri(ctx, 2590, 0, 0);
    ctx = nullptr; // released by the teardown
    svqlcxf(os);
    EXPECT_EQ(rowsSeenElsewhere(), "0");
}

} // namespace
