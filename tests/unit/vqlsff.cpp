// The SET options a session takes: FLAGGER and XMLOPTIMIZATIONCHECK send
// their ALTER SESSION and are taken once the session took it, and
// STATEMENTCACHE resizes the session's cache.  Each keeps its old value
// when the server refuses (an internal ALTER SESSION fails quietly).
#include <gtest/gtest.h>

#include <string>

#include "exec/vqlses.h"
#include "exec/vqlstm.h"
#include "state/vqlset.h"
#include "state/vqlsho.h"
#include "support_connected.h"
#include "vqlzdx.h"

namespace {

using testsupport::heap;

class SessionOptions : public testsupport::ConnectedInstanceTest {
protected:
    int set(const char *text)
    {
        heap().output.clear();
        return vqlset(ctx, text);
    }
#ifdef ZENDAL_TEST_HOOKS
    /* The next calls of a call-interface function fail with the code. */
    void failNext(const char *function, uint32_t times, int32_t code)
    {
        ZDXTestInjectFault(static_cast<ZDXEnv *>(ctx->handles->environment), function, 0, times, ZDX_ERROR, code);
    }
    void clearFaults() { ZDXTestInjectFault(static_cast<ZDXEnv *>(ctx->handles->environment), nullptr, 0, 0, 0, 0); }
#endif
};

TEST_F(SessionOptions, FlaggerAndXmlCheckAreTakenWhenTheSessionTakesThem)
{
    ASSERT_EQ(set("flagger intermediate xmloptimizationcheck on"), 1) << heap().output;
    EXPECT_EQ(heap().output, "");
    EXPECT_EQ(ctx->set.flagger, 2u);
    EXPECT_EQ(ctx->set.xmlOptimizationCheck, 1u);
    ASSERT_EQ(set("xmlopt off flagger off"), 1) << heap().output;
    EXPECT_EQ(ctx->set.flagger, 0u);
    EXPECT_EQ(ctx->set.xmlOptimizationCheck, 0u);
    /* A level typed as SQL is tracked as well. */
    EXPECT_EQ(vqlxeqaltsess(ctx, "alter session set flagger = Entry"), 1);
    EXPECT_EQ(ctx->set.flagger, 1u);
}

#ifdef ZENDAL_TEST_HOOKS
TEST_F(SessionOptions, ARefusedStatementLeavesTheOptionAsItWas)
{
    failNext("ZDXStmtExecute", 1, 2248);
    EXPECT_EQ(set("flagger full pagesize 30"), 0);
    clearFaults();
    EXPECT_EQ(ctx->set.flagger, 0u) << "the statement was sent and refused";
    EXPECT_EQ(ctx->set.pageSize, 14u) << "the command ends at the refusal";

    failNext("ZDXStmtExecute", 1, 2248);
    EXPECT_EQ(set("xmloptimizationcheck on"), 0);
    clearFaults();
    EXPECT_EQ(ctx->set.xmlOptimizationCheck, 0u);

    failNext("ZDXAttrSet", 1, 1013);
    EXPECT_EQ(set("statementcache 25"), 0);
    clearFaults();
    EXPECT_EQ(ctx->set.statementCache, 0u) << "the session's cache was not resized";
    EXPECT_EQ(set("statementcache 25"), 1) << heap().output;
    EXPECT_EQ(ctx->set.statementCache, 25u);
}
#endif

} // namespace
