// APPINFO's nested module names: the level as two digits, "@", then a blank
// and the script name, or "<" and its last 44 characters for a longer name,
// so that no name passes 48 characters.
#include <gtest/gtest.h>

#include <string>

#include "admin/vqladm.h"
#include "support_counting_os.h"
#include "vqlctx.h"

namespace {

class AppInfoNames : public testsupport::InstanceTest {};

TEST_F(AppInfoNames, NestedNamesKeepTheTailOfALongScriptName)
{
    char out[APPINFO_NAME_SIZE];
    EXPECT_EQ(vqlaicon(ctx, ctx->appInfoStack, "report.sql", 1, out), 14u);
    EXPECT_STREQ(out, "01@ report.sql");
    std::string exact(44, 'e');
    vqlaicon(ctx, ctx->appInfoStack, exact.c_str(), 12, out);
    EXPECT_EQ(std::string(out), "12@ " + exact);
    std::string longName = std::string(6, 'a') + std::string(44, 'b');
    EXPECT_EQ(vqlaicon(ctx, ctx->appInfoStack, longName.c_str(), 2, out), 48u);
    EXPECT_EQ(std::string(out), "02@<" + std::string(44, 'b'));
    EXPECT_EQ(vqlaicon(ctx, ctx->appInfoStack, "x", 0, out), 7u);
    EXPECT_STREQ(out, "Quillet");
    EXPECT_EQ(vqlaicon(ctx, ctx->appInfoStack, nullptr, 3, out), 0u);
}

} // namespace
