// CSV rows: the doubling of quotes, and a row whose texts are far wider
// than the CSV row size the select list was sized from (a NULL text, a
// SECUREDCOL mask, a formatted number): the row grows and nothing is cut.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support_counting_os.h"
#include "exec/vqlstm.h"
#include "foundation/vqlmem.h"
#include "report/vqlpderaw.h"

namespace {

// Only the address counts: the fixture installs it as the terminal output, and terminal() asks for
// what was written to that same pointer.
char terminalMark;
void *const kTerminal = &terminalMark;

class CsvRows : public testsupport::InstanceTest {
protected:
    void beforeInstance() override { setenv("ZENDAL_LANG", "AMERICAN_AMERICA.ASCII7", 1); }
    void afterInstance() override { unsetenv("ZENDAL_LANG"); }
    void SetUp() override
    {
        // The base SetUp must come first, since the settings below go through ctx.
        InstanceTest::SetUp();
        ctx->terminalOutput = kTerminal;
        ctx->set.termOut = 1;
        ctx->csvMarkup = 2;
        ctx->csvDelimiter = ',';
        ctx->csvQuoteChar = '"';
        ctx->csvQuote = 1;
    }
    std::string terminal() { return testsupport::writtenTo(kTerminal); }
};

TEST_F(CsvRows, QuotesAreDoubledAndNothingElseChanges)
{
    struct Case {
        const char *text;
        const char *expected;
    } cases[] = {
        {"", ""}, {"abc", "abc"}, {"\"", "\"\""}, {"a\"b\"\"c", "a\"\"b\"\"\"\"c"}, {"x\"", "x\"\""},
    };
    for (const Case &c : cases) {
        CsvRow row{};
        // Starting at 3 instead of 0 proves the length is added to the caller's count: a"b""c
        // grows from 6 to 9 characters, so the count ends at 12.
        uint32_t written = 3;
        ASSERT_TRUE(vqlpdecsvesc(ctx, c.text, static_cast<uint32_t>(std::strlen(c.text)), &row, &written));
        // The row may still have no buffer after an empty text, and a std::string cannot be built
        // from a null pointer.
        EXPECT_EQ(std::string(row.text != nullptr ? row.text : ""), c.expected) << c.text;
        EXPECT_EQ(written, 3 + std::strlen(c.expected)) << c.text;
        vqlfre(ctx, row.text);
    }
}

TEST_F(CsvRows, TextsWiderThanTheRowSizeAreWrittenWhole)
{
    const std::string nullText(700, 'n');
    const std::string wide(2000, '9');
    SelectColumn a{}, b{};
    a.next = &b;
    a.position = 1;
    a.displayType = DISPLAY_TEXT;
    a.flags = COLUMN_NULL;
    a.displayValue = nullText.c_str();
    a.displayLength = static_cast<uint32_t>(nullText.size());
    b.position = 2;
    b.displayType = DISPLAY_NUMBER;
    b.formatText = "fm9999";
    b.displayValue = wide.c_str();
    b.displayLength = static_cast<uint32_t>(wide.size());
    StatementContext statement{};
    statement.selectList = &a;
    // The two texts need 2706 bytes with quotes, comma and newline, against a stated width of 12.
    statement.rowWidth = 12;
    // With headings off, the data row is the whole output, so it can be compared exactly.
    ctx->set.heading = 0;
    ASSERT_EQ(vqlpderaw(ctx, &statement), 1);
    EXPECT_EQ(terminal(), "\"" + nullText + "\",\"" + wide + "\"\n");
}

TEST_F(CsvRows, AMaskIsWrittenWholeOrCutToTheDisplaySize)
{
    // The comma equals the delimiter, which is why code 24530 gives a quoted mask even with
    // quoting off. All nine characters appear although the column is 4 wide, while 24531 gives one
    // question mark per position.
    std::strcpy(ctx->set.securedCol.unauthorized, "no,access");
    SelectColumn c{};
    c.valueWidth = 4;
    struct Case {
        uint8_t quote;
        uint16_t code;
        const char *expected;
    } cases[] = {
        {1, 24530, "\"no,access\""}, {0, 24530, "\"no,access\""}, {0, 24531, "????"}, {1, 24531, "\"????\""},
    };
    for (const Case &k : cases) {
        ctx->csvQuote = k.quote;
        CsvRow row{};
        vqlpderawSecuredCol(ctx, &c, &row, nullptr, c.valueWidth, k.code);
        EXPECT_EQ(std::string(row.text != nullptr ? row.text : ""), k.expected) << k.code;
        vqlfre(ctx, row.text);
    }
}

} // namespace
