// An instance logged on as the test user to a fresh engine database (db1),
// for tests that run statements over a real session.
#ifndef TESTS_UNIT_SUPPORT_CONNECTED_H
#define TESTS_UNIT_SUPPORT_CONNECTED_H

#include <memory>
#include <string>

#include "exec/vqlcon.h"
#include "exec/vqlexec.h"
#include "support_counting_os.h"
#include "tests/unit/engine/engine_test_support.h"
#include "vqlctx.h"

namespace testsupport {

class ConnectedInstanceTest : public InstanceTest {
protected:
    void beforeInstance() override
    {
        home = std::make_unique<enginetest::TempHome>();
        enginetest::createTestDatabase("db1");
    }
    void afterInstance() override { home.reset(); }
    void SetUp() override
    {
        InstanceTest::SetUp();
        ASSERT_TRUE(vqlcntini(ctx));
        std::string logon = std::string("tester/") + enginetest::kTestPassword + "@db1";
        ASSERT_EQ(vqlcon(ctx, logon.c_str()), 1) << heap().output;
        ctx->set.tab = 0;
    }
    std::unique_ptr<enginetest::TempHome> home;
};

} // namespace testsupport

#endif
