// Report lines: in a single-byte character set a line goes out whole as the
// general formatter prints it with its NUL bytes as blanks, whichever road
// it takes (printable ASCII goes the plain one, untouched); and within a
// batch of the row loop, whose plain lines go straight into the terminal
// file's buffer, every line prints as it does outside one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support_counting_os.h"
#include "exec/vqlstm.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlfmtcpy.h"
#include "foundation/vqlnls.h"
#include "driver/vqlini.h"
#include "platform/file/file.h"
#include "report/vqlqry.h"

namespace {

// Checks how a report line prints by comparing two printings of the same text, not by fixed
// expected bytes. The first test sends a line through vqlqpl and a blanked copy through
// vqlfmtline, and compares the bytes that reach a marker terminal. The second writes the same
// lines through vqlqplknown into a file twice, once directly and once between vqlfmthold and
// vqlfmtrelease, and compares the two files. Both need ZENDAL_LANG in place before the instance is
// made, so it is set ahead of that and removed again.
class ReportLineSingleByte : public testsupport::InstanceTest {
protected:
    void beforeInstance() override { setenv("ZENDAL_LANG", "AMERICAN_AMERICA.LATIN1", 1); }
    void afterInstance() override { unsetenv("ZENDAL_LANG"); }
};

// Only the address counts: it stands as the terminal's handle, and writtenTo picks out the writes
// made to it.
char terminalMark;

TEST_F(ReportLineSingleByte, NulsPrintAsBlanksOnEveryRoad)
{
    ctx->terminalOutput = &terminalMark;
    ctx->set.termOut = 1;
    ctx->set.pageSize = 0;
    ctx->headingsDue = 0;
    StatementContext statement{};
    const uint32_t size = ctx->lineBufferSize;
    // The longest head has 28 characters, so each one fits in the line and leaves trailing blanks
    // for the trim setting to act on.
    ASSERT_GT(size, 30u);
    ASSERT_FALSE(vqlnlsmultibyte(ctx));
    // The explicit length 10 keeps the bytes after the first NUL: an a, eight NULs and a b.
    const std::string heads[] = {"",       "abc", "         1          2 text 1", std::string("a\0\0\0\0\0\0\0\0b", 10),
                                 std::string(10, '\0'), "caf\xe9       x", "x\ty"};
    for (const std::string &head : heads)
        for (int setting = 0; setting < 4; ++setting) {
            // The two bits of setting give the four pairs of options: 2, for example, is trimming
            // off and tabs on.
            ctx->set.trimOut = setting & 1;
            ctx->set.tab = (setting >> 1) & 1;
            std::string line(size + 1, ' ');
            // As many characters go out as come in, so the line keeps its size + 1 bytes and the
            // last one can be the end mark.
            line.replace(0, head.size(), head);
            line[size] = '\0';
            std::string blanked = line.substr(0, size);
            for (char &c : blanked)
                if (c == '\0')
                    c = ' ';
            testsupport::heap().writes.clear();
            // The expected bytes come from the general formatter, given the blanked copy and its
            // length.
            vqlfmtline(ctx, CHANNEL_OUTPUT, blanked.data(), size, 0);
            const std::string expected = testsupport::writtenTo(&terminalMark);
            testsupport::heap().writes.clear();
            vqlqpl(ctx, &statement, line.data(), 1);
            EXPECT_EQ(testsupport::writtenTo(&terminalMark), expected) << head << ": setting " << setting;
        }
}

TEST(ReportLineBatch, LinesOfABatchPrintAsOutsideOne)
{
    // The bytes c3 a9 are one character in UTF-8 but two in Latin-1, so the two languages read the
    // same heads differently.
    const std::string heads[] = {"",
                                 "abc",
                                 "         1          2 text 1                   value 1",
                                 std::string("a\0\0\0\0\0\0\0\0b", 10),
                                 "caf\xc3\xa9        x",
                                 "\xe4\xb8\xad        wide",
                                 "x\ty         z"};
    // A writable array, because mkdtemp replaces the six X characters in place.
    char dir[] = "/tmp/vqlqpl_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    for (const char *language : {"AMERICAN_AMERICA.LATIN1", "AMERICAN_AMERICA.UTF8"}) {
        SCOPED_TRACE(language);
        testsupport::reset();
        setenv("ZENDAL_LANG", language, 1);
        OsContext *os = svqlcxa(OS_RUN_LIBRARY, testsupport::allocate, testsupport::reallocate,
                                testsupport::release, nullptr, nullptr);
        ASSERT_NE(os, nullptr);
        ClientContext *ctx = vqlini(os);
        unsetenv("ZENDAL_LANG");
        ASSERT_NE(ctx, nullptr);
        ctx->libraryInstance = 0;
        ctx->set.termOut = 1;
        ctx->set.trimOut = 1;
        ctx->set.tab = 1;
        ctx->set.pageSize = 0;
        ctx->headingsDue = 0;
        void *const standard = ctx->terminalOutput;
        auto *layer = static_cast<zfile::FileLayer *>(ctx->vendor.fileLayer);
        StatementContext statement{};
        const uint32_t size = ctx->lineBufferSize;
        std::string shown[2];
        for (int batch = 0; batch < 2; ++batch) {
            const std::string path = std::string(dir) + "/terminal";
            int status = 0;
            zfile::FileName *name = zfile::fileMakeName(layer, path, nullptr, &status);
            zfile::File *file =
                zfile::fileNewHandle(layer, name, zfile::kModeWriteReplace, zfile::kDirWrite, 0, &status);
            ASSERT_NE(file, nullptr);
            ASSERT_EQ(zfile::fileOpen(file), zfile::kFileOk);
            ctx->terminalOutput = file;
            // What vqlfmthold returns has to go back to vqlfmtrelease; the 0 of the first pass is
            // not used.
            const uint8_t held = batch ? vqlfmthold(ctx) : 0;
            // The masked flag is compared with batch itself, 0 or 1, so this also relies on
            // PLAIN_ROUTE_OPEN being the lowest bit.
            EXPECT_EQ(ctx->plainRoute & PLAIN_ROUTE_OPEN, batch) << "the plain road is open in a batch only";
            /* Enough lines to fill the file's buffer more than once. */
            for (int round = 0; round < 150; ++round)
                for (const std::string &head : heads) {
                    std::string line(size + 1, ' ');
                    line.replace(0, head.size(), head);
                    line[size] = '\0';
                    // The last argument counts the bytes before the blank filling: 3 for abc, 0
                    // for the empty head.
                    vqlqplknown(ctx, &statement, line.data(), 1, static_cast<uint32_t>(head.size()));
                }
            if (batch)
                vqlfmtrelease(ctx, held);
            // The batch is released while the file is still the terminal, and the file is closed
            // before it is read back, so no buffered line is missing from the comparison.
            ctx->terminalOutput = standard;
            zfile::fileClose(file);
            zfile::fileFreeName(name);
            std::ifstream in(path, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            shown[batch] = text.str();
        }
        // Without more output than one buffer holds, the equality below would not cover a batch
        // that crosses the buffer's end.
        EXPECT_GT(shown[0].size(), zfile::kStandardBufferSize);
        EXPECT_EQ(shown[1], shown[0]);
        ctx->libraryInstance = 1;
        vqlcex(ctx, 1);
    }
    const std::string cmd = std::string("rm -rf '") + dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
}

} // namespace
