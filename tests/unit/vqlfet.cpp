// The text of a BFILE locator over a real session: the directory alias and
// file name in "bfilename('DIR', 'file')", "bfilename(NULL)" for a locator
// not initialised, and names cut so that the text stays within its buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "exec/vqlbnd.h"
#include "exec/vqlexec.h"
#include "exec/vqlstm.h"
#include "support_connected.h"
#include "support_counting_os.h"
#include "vqlctx.h"

namespace {

using testsupport::heap;

class BfileTextTest : public testsupport::ConnectedInstanceTest {
protected:
    void SetUp() override
    {
        ConnectedInstanceTest::SetUp();
        ASSERT_EQ(vqlvar(ctx, "f bfile"), 1) << heap().output;
    }
    /* The locator of the bind variable F after the block gives it a value. */
    void *locatorOf(const std::string &value)
    {
        std::string block = "begin :f := " + value + "; end;";
        EXPECT_NE(vqlsstu(ctx, block.c_str(), static_cast<uint32_t>(block.size()), STATEMENT_INTERNAL, vqlbndxbind,
                          nullptr),
                  0)
            << heap().output;
        BindVariable *v = vqlbndfind(ctx, "f", 1);
        return v != nullptr ? v->value : nullptr;
    }
    /* The text made in a buffer of `size` bytes, with "+null" when the
    ** locator was found not initialised. */
    std::string text(const std::string &value, uint32_t size)
    {
        void *locator = locatorOf(value);
        std::string buffer(size, '#');
        int isNull = 0;
        if (!vqlbfilename(ctx, locator, buffer.data(), size, &isNull))
            return "failed";
        EXPECT_LE(std::strlen(buffer.c_str()) + 1, size) << value;
        return buffer.c_str() + std::string(isNull ? "+null" : "");
    }
};

TEST_F(BfileTextTest, NamesTheDirectoryThenTheFile)
{
    EXPECT_EQ(text("bfilename('DOCS', 'a.txt')", 4051), "bfilename('DOCS', 'a.txt')");
    EXPECT_EQ(text("null", 4051), "bfilename(NULL)+null");
}

TEST_F(BfileTextTest, LongNamesAreCutToTheBuffer)
{
    /* 30 bytes leave 12 for the names: the file name gives way first, and
    ** neither goes below half while the other is longer. */
    struct Case {
        const char *value;
        const char *shown;
    } cases[] = {
        {"bfilename('DIR', 'name.txt')", "bfilename('DIR', 'name.txt')"},
        {"bfilename('AB', 'longfilename.txt')", "bfilename('AB', 'longfilena')"},
        {"bfilename('LONGDIRECTORY', 'x')", "bfilename('LONGDIRECTO', 'x')"},
        {"bfilename('DIRECTORY', 'longfilename.txt')", "bfilename('DIRECT', 'longfi')"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(text(k.value, 30), k.shown) << k.value;
}

} // namespace
