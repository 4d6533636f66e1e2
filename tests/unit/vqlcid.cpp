// _CONNECT_IDENTIFIER: the short name taken out of a connect descriptor, the
// environment's default database, and the variable's value with and without
// a session.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "support_counting_os.h"
#include "exec/vqlcid.h"
#include "vqlctx.h"
#include "foundation/vqlmem.h"
#include "exec/vqlses.h"
#include "state/vqlvar.h"

namespace {

using testsupport::heap;

class ConnectIdentifierTest : public testsupport::InstanceTest {
protected:
    void beforeInstance() override
    {
        ::unsetenv("TWO_TASK");
        ::unsetenv("ZENDAL_SID");
    }
    void afterInstance() override
    {
        ::unsetenv("TWO_TASK");
        ::unsetenv("ZENDAL_SID");
    }
    // The text a function returned, freed; "(null)" for none.
    std::string take(char *value)
    {
        if (value == nullptr)
            return "(null)";
        std::string s = value;
        vqlfre(ctx, value);
        return s;
    }
    std::string variable()
    {
        SubstitutionVariable *v = vqlfve(ctx, "_connect_identifier");
        if (v == nullptr)
            return "(undefined)";
        return std::string(static_cast<const char *>(v->value), v->length);
    }
    void connectedTo(const char *identifier)
    {
        vqlsesspv(ctx, ctx->session, SESFIELD_IDENTIFIER, const_cast<char *>(identifier),
                  static_cast<uint32_t>(std::strlen(identifier)));
        vqlsessvar(ctx, ctx->session, SESVAR_STATE, SESSION_CONNECTED);
    }
};

TEST_F(ConnectIdentifierTest, DescriptorValues)
{
    const struct {
        const char *text;
        const char *value;
    } cases[] = {
        {"(DESCRIPTION=(CONNECT_DATA=(SID=abc)))", "abc"},
        {"(DESCRIPTION=(CONNECT_DATA=(SERVICE_NAME=sales.corp)))", "sales"},
        {"(CONNECT_DATA=(SERVICE_NAME=svc)(INSTANCE_NAME=inst1))", "inst1"},
        {"(CONNECT_DATA=(SERVICE_NAME=svc)(SID=s1))", "s1"},
        {"(CONNECT_DATA=(SID = abc ))", "abc"},
        {"(connect_data=(service_name=low.er))", "low"},
        {"(CONNECT_DATA=(SID=.x))", ""},
        // No delimiter behind the value, a keyword without "=", no CONNECT_DATA.
        {"(CONNECT_DATA=(SID=abc", "(null)"},
        {"(CONNECT_DATA=(SID abc)(SERVICE_NAME=svc))", "(null)"},
        {"(SID=abc)", "(null)"},
        {"prod", "(null)"},
    };
    for (const auto &c : cases) {
        uint32_t n = static_cast<uint32_t>(std::strlen(c.text));
        EXPECT_EQ(take(svqlcidpp(ctx->os, c.text, n)), c.value) << c.text;
        // The short form falls back on the whole text.
        std::string shortForm = std::strcmp(c.value, "(null)") == 0 ? c.text : c.value;
        EXPECT_EQ(take(svqlcidp(ctx->os, c.text, n)), shortForm) << c.text;
    }
    // A value block is exactly the text's length + 1 bytes.
    heap().requests.clear();
    take(svqlcidpp(ctx->os, "(CONNECT_DATA=(SID=a))", 22));
    ASSERT_EQ(heap().requests.size(), 1u);
    EXPECT_EQ(heap().requests[0], 23u);
    EXPECT_EQ(svqlcidpp(nullptr, "x", 1), nullptr);
}

TEST_F(ConnectIdentifierTest, EnvironmentDefault)
{
    EXPECT_EQ(take(svqlcid(ctx->os)), "(null)");
    ::setenv("ZENDAL_SID", "db1", 1);
    EXPECT_EQ(take(svqlcid(ctx->os)), "db1");
    ::setenv("TWO_TASK", "", 1);
    EXPECT_EQ(take(svqlcid(ctx->os)), "db1");
    ::setenv("TWO_TASK", "(DESCRIPTION=(CONNECT_DATA=(SERVICE_NAME=tt.example)))", 1);
    EXPECT_EQ(take(svqlcid(ctx->os)), "tt");
    EXPECT_EQ(svqlcid(nullptr), nullptr);
}

TEST_F(ConnectIdentifierTest, VariableFollowsTheSession)
{
    vqlcidund(ctx);
    EXPECT_EQ(variable(), "");

    connectedTo("(CONNECT_DATA=(SID=orcl))");
    vqlciddef(ctx);
    EXPECT_EQ(variable(), "orcl");

    // Attached without an identifier: the environment, else "Unknown".
    connectedTo("");
    vqlciddef(ctx);
    EXPECT_EQ(variable(), "Unknown");
    ::setenv("ZENDAL_SID", "db1", 1);
    vqlciddef(ctx);
    EXPECT_EQ(variable(), "db1");

    // No memory for the value while connected: "Unknown", never a crash.
    connectedTo("prod");
    heap().failAt = heap().allocations + 1;
    vqlciddef(ctx);
    EXPECT_EQ(variable(), "Unknown");
    vqlciddef(ctx);
    EXPECT_EQ(variable(), "prod");

    vqlsessvar(ctx, ctx->session, SESVAR_STATE, SESSION_NOT_CONNECTED);
    vqlcidund(ctx);
    EXPECT_EQ(variable(), "");
}

} // namespace
