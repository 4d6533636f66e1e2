// AUTOTRACE: the mode words of SET AUTOTRACE, the FLAGGER rule, and the
// statistics session: opened beside the user's, repaired before a
// statement when the server has lost it, and reported as failed when it
// cannot be had again.
#include <gtest/gtest.h>

#include <string>

#include "admin/vqladm.h"
#include "exec/vqlstm.h"
#include "platform/zdx/zdx.h"
#include "state/vqlset.h"
#include "support_connected.h"
#include "vqlctx.h"

namespace {

class AutotraceWords : public testsupport::InstanceTest {};

TEST_F(AutotraceWords, EachFormGivesItsBits)
{
    struct Case {
        const char *words;
        int result;
        uint16_t mode;
    } cases[] = {
        {"autotrace on", 1, AUTOTRACE_ON | AUTOTRACE_EXPLAIN | AUTOTRACE_STATISTICS},
        {"autotrace traceonly", 1, AUTOTRACE_TRACEONLY | AUTOTRACE_EXPLAIN | AUTOTRACE_STATISTICS},
        {"autotrace traceonly statistics", 1, AUTOTRACE_TRACEONLY | AUTOTRACE_STATISTICS},
        {"autot trace exp", 1, AUTOTRACE_TRACEONLY | AUTOTRACE_EXPLAIN},
        {"autot on stat explain", 1, AUTOTRACE_ON | AUTOTRACE_EXPLAIN | AUTOTRACE_STATISTICS},
        {"autotrace off explain", 1, AUTOTRACE_OFF},
        {"autotrace explain", 0, AUTOTRACE_OFF},
        {"autot trac", 0, AUTOTRACE_OFF},
    };
    for (const Case &c : cases) {
        ctx->autotrace->mode = AUTOTRACE_OFF;
        testsupport::heap().output.clear();
        EXPECT_EQ(vqlset(ctx, c.words), c.result) << c.words;
        EXPECT_EQ(ctx->autotrace->mode, c.mode) << c.words;
        bool usage = testsupport::heap().output.find("Usage: SET AUTOTRACE") != std::string::npos;
        EXPECT_EQ(usage, c.result == 0) << c.words;
    }
    // Before a connection the parts are only made; their server work waits
    // for the logon.
    EXPECT_EQ(vqlset(ctx, "autotrace on"), 1);
    EXPECT_NE(ctx->autotrace->explain, nullptr);
    EXPECT_NE(ctx->autotrace->statistics, nullptr);
    EXPECT_FALSE(vqlatsopen(ctx->autotrace->statistics));
}

class Autotrace : public testsupport::ConnectedInstanceTest {
protected:
    // A query as the SQL buffer runs it, then the AUTOTRACE report; the
    // output of both.
    std::string traced(const std::string &query)
    {
        testsupport::heap().output.clear();
        vqlsstu(ctx, query.c_str(), static_cast<uint32_t>(query.size()), STATEMENT_BUFFER, nullptr, nullptr);
        if (ctx->autotrace->mode & AUTOTRACE_TRACED)
            vqlatirpt(ctx, ctx->autotrace);
        return testsupport::heap().output;
    }
    ZDXSvcCtx *statsService() const { return static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext2); }
};

TEST_F(Autotrace, UnderFlaggerOffAppliesAndOnIsRefused)
{
    ASSERT_EQ(vqlset(ctx, "autotrace traceonly statistics"), 1) << testsupport::heap().output;
    ASSERT_TRUE(vqlatsopen(ctx->autotrace->statistics));
    ctx->set.flagger = 1;
    testsupport::heap().output.clear();
    EXPECT_EQ(vqlatiset(ctx, ctx->autotrace, AUTOTRACE_OFF), 1);
    EXPECT_EQ(testsupport::heap().output, "");
    EXPECT_EQ(ctx->autotrace->mode, AUTOTRACE_OFF);
    EXPECT_FALSE(vqlatsopen(ctx->autotrace->statistics));
    EXPECT_EQ(vqlatiset(ctx, ctx->autotrace, AUTOTRACE_ON), 0);
    EXPECT_NE(testsupport::heap().output.find("QU2-0575: The flagging level is Entry"), std::string::npos);
    EXPECT_EQ(ctx->autotrace->mode, AUTOTRACE_OFF);
    ctx->set.flagger = 0;
}

TEST_F(Autotrace, WithoutAPlanTableOnlyTheStatisticsRemain)
{
    ASSERT_NE(vqlsstu(ctx, "drop table plan_table", 21, STATEMENT_INTERNAL, nullptr, nullptr), 0);
    testsupport::heap().output.clear();
    EXPECT_EQ(vqlset(ctx, "autotrace on"), 0);
    const std::string &out = testsupport::heap().output;
    EXPECT_NE(out.find("QU2-0613"), std::string::npos) << out;
    EXPECT_NE(out.find("QU2-0611: Unable to switch on the EXPLAIN report"), std::string::npos) << out;
    EXPECT_EQ(ctx->autotrace->mode, AUTOTRACE_ON | AUTOTRACE_STATISTICS);
}

#ifdef ZENDAL_TEST_HOOKS
TEST_F(Autotrace, ALostStatisticsSessionIsOpenedAgainBeforeTheNextStatement)
{
    ASSERT_EQ(vqlset(ctx, "autotrace traceonly statistics"), 1) << testsupport::heap().output;
    std::string out = traced("select * from dual");
    EXPECT_NE(out.find("          1  rows processed"), std::string::npos) << out;

    // The server ended the session: new handles, a new attach, a new session.
    void *oldService = ctx->handles->serviceContext2;
    ASSERT_EQ(ZDXTestEndSession(statsService()), ZDX_SUCCESS);
    out = traced("select * from dual");
    EXPECT_NE(out.find("          1  rows processed"), std::string::npos) << out;
    EXPECT_EQ(out.find("QU2-"), std::string::npos) << out;
    EXPECT_NE(ctx->handles->serviceContext2, oldService);

    // No session while the server stays attached: only a new session.
    ASSERT_EQ(ZDXSessionEnd(statsService(), static_cast<ZDXError *>(ctx->handles->error2),
                            static_cast<ZDXSession *>(ctx->handles->session2), 0),
              ZDX_SUCCESS);
    oldService = ctx->handles->serviceContext2;
    out = traced("select * from dual");
    EXPECT_NE(out.find("          1  rows processed"), std::string::npos) << out;
    EXPECT_EQ(ctx->handles->serviceContext2, oldService);

    // When no session can be had, the report says the statistics failed.
    ASSERT_EQ(ZDXTestEndSession(statsService()), ZDX_SUCCESS);
    auto *env = static_cast<ZDXEnv *>(ctx->handles->environment);
    ZDXTestInjectFault(env, "ZDXSessionBegin", 0, 0, ZDX_ERROR, 1017);
    out = traced("select * from dual");
    ZDXTestInjectFault(env, nullptr, 0, 0, 0, 0);
    EXPECT_NE(out.find("QU2-0619"), std::string::npos) << out;
    EXPECT_NE(out.find("QU2-0612: AUTOTRACE STATISTICS could not report on the statement"), std::string::npos) << out;
    EXPECT_EQ(out.find("rows processed"), std::string::npos) << out;
}
#endif

} // namespace
