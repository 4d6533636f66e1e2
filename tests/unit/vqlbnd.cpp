// Bind variables over a real session: the order in which the bind callback
// collects names for AUTOPRINT (groups of five, each from its last
// placeholder to its first, a repeated name once), the list growing past
// its first 64 bytes, a re-declared name keeping its place, and the status
// EXIT reads from a variable of each kind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "exec/vqlbnd.h"
#include "exec/vqlcon.h"
#include "exec/vqlexec.h"
#include "exec/vqlpri.h"
#include "exec/vqlstm.h"
#include "support_connected.h"
#include "support_counting_os.h"
#include "tests/unit/engine/engine_test_support.h"
#include "vqlctx.h"
#include "vqlprt.h"

namespace {

using testsupport::heap;

class BindTest : public testsupport::ConnectedInstanceTest {
protected:
    int query(const std::string &text)
    {
        return vqlsstu(ctx, text.c_str(), static_cast<uint32_t>(text.size()), STATEMENT_INTERNAL_QUERY, vqlbndxbind,
                       nullptr);
    }
    std::string autoprint() const
    {
        const AutoprintList *list = ctx->autoprint;
        return list->text != nullptr ? std::string(list->text, list->length) : std::string();
    }
};

TEST_F(BindTest, AutoprintCollectsNamesGroupByGroupFromTheLast)
{
    for (const char *name : {"a", "b", "c", "d", "e", "f", "g"})
        vqlvar(ctx, (std::string(name) + " number").c_str());
    ctx->set.autoprint = 1;
    ASSERT_NE(query("select :a, :b, :c, :d, :e, :f, :g from dual"), 0) << heap().output;
    EXPECT_EQ(autoprint(), "PRINT E D C B A G F");
    ASSERT_NE(query("select :a + :b + :a from dual"), 0) << heap().output;
    EXPECT_EQ(autoprint(), "PRINT B A");
    /* While AUTOPRINT is off nothing is collected. */
    ctx->set.autoprint = 0;
    ASSERT_NE(query("select :a from dual"), 0);
    EXPECT_EQ(autoprint(), "");
}

TEST_F(BindTest, AutoprintListGrowsInSteps)
{
    ctx->set.autoprint = 1;
    std::string name(40, 'x');
    for (int i = 0; i < 4; ++i) {
        name[0] = static_cast<char>('a' + i);
        ASSERT_EQ(vqlpribap(ctx, name.c_str(), static_cast<uint32_t>(name.size())), 1);
    }
    EXPECT_EQ(ctx->autoprint->length, 5u + 4u * 41u);
    EXPECT_EQ(ctx->autoprint->capacity % 64, 0u);
    EXPECT_GT(ctx->autoprint->capacity, ctx->autoprint->length);
    EXPECT_EQ(autoprint().substr(0, 8), "PRINT ax");
}

TEST_F(BindTest, RedeclaringKeepsThePlaceAndClearsTheValue)
{
    vqlvar(ctx, "first number = 1");
    vqlvar(ctx, "second varchar2(3) = 'abc'");
    vqlvar(ctx, "first varchar2(2)");
    ASSERT_NE(ctx->bindVariables, nullptr);
    EXPECT_STREQ(ctx->bindVariables->name, "first");
    EXPECT_EQ(ctx->bindVariables->type, BIND_VARCHAR2);
    EXPECT_EQ(ctx->bindVariables->indicator, -1);
    EXPECT_STREQ(ctx->bindVariables->next->name, "second");
    EXPECT_EQ(vqlbndfind(ctx, "SECOND", 6), ctx->bindVariables->next);
}

TEST_F(BindTest, ExitStatusFromEachKindOfVariable)
{
    vqlvar(ctx, "n number = -12");
    vqlvar(ctx, "f binary_float = 3.9");
    vqlvar(ctx, "d binary_double = 1e12");
    vqlvar(ctx, "z number");
    vqlvar(ctx, "s varchar2(4) = '5'");
    struct Case {
        const char *name;
        int expected;
        int32_t status;
    };
    for (const Case &c : {Case{":n", 1, -12}, Case{"f", 1, 3}, Case{"d", 3, 0}, Case{"z", 3, 0}, Case{"s", 3, 0},
                          Case{"none", 2, 0}}) {
        int32_t status = 0;
        EXPECT_EQ(vqlbndnsb4(ctx, c.name, static_cast<uint32_t>(std::strlen(c.name)), &status), c.expected) << c.name;
        if (c.expected == 1) {
            EXPECT_EQ(status, c.status) << c.name;
        }
    }
}

} // namespace
