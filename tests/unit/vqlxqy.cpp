// XQUERY: the statement that wraps an XQUERY text into XMLTABLE, with the
// prolog and the passing clause SET XQUERY builds; every text that goes
// into the SQL literal keeps its quotes from ending it.  SET XQUERY's
// parser leaves the settings alone when an option is bad.
#include <gtest/gtest.h>

#include <string>

#include "admin/vqladm.h"
#include "foundation/vqlmem.h"
#include "support_counting_os.h"
#include "vqlctx.h"

namespace {

class XQueryStatement : public testsupport::InstanceTest {
protected:
    std::string statement(const char *buffer)
    {
        char *text = nullptr;
        uint32_t length = 0;
        EXPECT_GE(vqlxqymakestmt(ctx, &text, &length, buffer), 0);
        std::string out = text != nullptr ? std::string(text, length) : std::string("<none>");
        EXPECT_EQ(out.size(), text != nullptr ? std::strlen(text) : out.size());
        vqlfre(ctx, text);
        return out;
    }
    bool set(const char *text)
    {
        int ok = -1;
        vqlxqyset(ctx, text, &ok);
        return ok == 1;
    }
};

TEST_F(XQueryStatement, TheTextGoesBetweenTheQuotesOfXmlTable)
{
    const std::string head = "SELECT COLUMN_VALUE RESULT_QUILLET_XQUERY FROM XMLTABLE('";
    struct Case {
        const char *buffer;
        const char *inside;
    } cases[] = {
        {"XQUERY for $i in (1,2,3) return $i", "for $i in (1,2,3) return $i"},
        {"  xquery   //a", "//a"},
        {"XQUERY\nfor $i in //a\nreturn $i", "for $i in //a\nreturn $i"},
        {"XQUERY //a[@n = 'x']", "//a[@n = ''x'']"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(statement(c.buffer), head + c.inside + "')") << c.buffer;
}

TEST_F(XQueryStatement, SettingsBecomeAPrologAndAPassingClause)
{
    const std::string head = "SELECT COLUMN_VALUE RESULT_QUILLET_XQUERY FROM XMLTABLE('";
    ASSERT_TRUE(set("ORDERING ORDERED NODE BYVALUE"));
    EXPECT_EQ(statement("XQUERY 1"), head + " declare ordering ordered;  declare node byvalue; 1')");
    ASSERT_TRUE(set("ordering unordered node byreference"));
    EXPECT_EQ(statement("XQUERY 1"), head + " declare ordering unordered;  declare node byreference; 1')");
    ASSERT_TRUE(set("ORDERING DEFAULT NODE DEFAULT BASEURI http://x/"));
    EXPECT_EQ(statement("XQUERY 1"), head + " declare base-uri \"http://x/\"; 1')");
    // A quote of either kind stays inside its literal: doubled for the
    // XQuery literal (") and for the SQL literal (').
    ASSERT_TRUE(set("BASEURI 'a''b\"c'"));
    EXPECT_EQ(statement("XQUERY 1"), head + " declare base-uri \"a''b\"\"c\"; 1')");
    ASSERT_TRUE(set("BASEURI \"\" CONTEXT '<a x=''1''/>'"));
    EXPECT_EQ(statement("XQUERY //a"), head + "//a' passing xmlquery('<a x=''1''/>' returning content))");
    EXPECT_EQ(std::string(ctx->xqContext, ctx->xqContextLength), "<a x='1'/>");
}

TEST_F(XQueryStatement, ABadOptionChangesNothingButWhatItEmpties)
{
    ASSERT_TRUE(set("ORDERING ORDERED BASEURI u"));
    const std::string before = statement("XQUERY 1");
    EXPECT_FALSE(set("ORDERING SOMETIMES"));
    EXPECT_EQ(ctx->xqOrdering, 2);
    EXPECT_NE(testsupport::heap().output.find("Usage: SET XQUERY"), std::string::npos);
    EXPECT_FALSE(set("SPEED FAST"));
    // BASEURI without a value empties the base URI; the prolog built before
    // stays until a SET XQUERY succeeds.
    EXPECT_FALSE(set("BASEURI"));
    EXPECT_EQ(ctx->xqBaseUriLength, 0u);
    EXPECT_STREQ(ctx->xqBaseUri, "");
    EXPECT_EQ(statement("XQUERY 1"), before);
    ASSERT_TRUE(set("NODE DEFAULT"));
    EXPECT_EQ(statement("XQUERY 1"),
              "SELECT COLUMN_VALUE RESULT_QUILLET_XQUERY FROM XMLTABLE(' declare ordering ordered; 1')");
}

TEST_F(XQueryStatement, ShortMemoryFailsTheStatementAndLeavesNothing)
{
    ASSERT_TRUE(set("CONTEXT '<a/>'"));
    testsupport::heap().failAll = true;
    char *text = reinterpret_cast<char *>(1);
    uint32_t length = 7;
    EXPECT_EQ(vqlxqymakestmt(ctx, &text, &length, "XQUERY 'x'"), -1);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(length, 0u);
    testsupport::heap().failAll = false;
}

} // namespace
