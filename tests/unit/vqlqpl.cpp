// Report lines in a single-byte character set: a line goes out whole as the
// general formatter prints it with its NUL bytes as blanks, whichever road
// it takes (printable ASCII goes the plain one, untouched).
#include <gtest/gtest.h>

#include <string>

#include "support_counting_os.h"
#include "exec/vqlstm.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlnls.h"
#include "report/vqlqry.h"

namespace {

class ReportLineSingleByte : public testsupport::InstanceTest {
protected:
    void beforeInstance() override { setenv("ZENDAL_LANG", "AMERICAN_AMERICA.LATIN1", 1); }
    void afterInstance() override { unsetenv("ZENDAL_LANG"); }
};

char terminalMark;

TEST_F(ReportLineSingleByte, NulsPrintAsBlanksOnEveryRoad)
{
    ctx->terminalOutput = &terminalMark;
    ctx->set.termOut = 1;
    ctx->set.pageSize = 0;
    ctx->headingsDue = 0;
    StatementContext statement{};
    const uint32_t size = ctx->lineBufferSize;
    ASSERT_GT(size, 30u);
    ASSERT_FALSE(vqlnlsmultibyte(ctx));
    const std::string heads[] = {"",       "abc", "         1          2 text 1", std::string("a\0\0\0\0\0\0\0\0b", 10),
                                 std::string(10, '\0'), "caf\xe9       x", "x\ty"};
    for (const std::string &head : heads)
        for (int setting = 0; setting < 4; ++setting) {
            ctx->set.trimOut = setting & 1;
            ctx->set.tab = (setting >> 1) & 1;
            std::string line(size + 1, ' ');
            line.replace(0, head.size(), head);
            line[size] = '\0';
            std::string blanked = line.substr(0, size);
            for (char &c : blanked)
                if (c == '\0')
                    c = ' ';
            testsupport::heap().writes.clear();
            vqlfmtline(ctx, CHANNEL_OUTPUT, blanked.data(), size, 0);
            const std::string expected = testsupport::writtenTo(&terminalMark);
            testsupport::heap().writes.clear();
            vqlqpl(ctx, &statement, line.data(), 1);
            EXPECT_EQ(testsupport::writtenTo(&terminalMark), expected) << head << ": setting " << setting;
        }
}

} // namespace
