// The status handler and the error position, over a real ZDX environment:
// statements fail on the embedded engine, and the handler prints the failing
// line with its marker, the header and the records, keeps SQLCODE, runs the
// WHENEVER hook, and turns unexpected statuses into internal errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/zdx_test_support.h"
#include "support_counting_os.h"
#include "state/vqlbuf.h"
#include "foundation/vqlpoe.h"
#include "report/vqlrpt.h"

namespace {

char terminalMark;
void *const kTerminal = &terminalMark;

using Lines = std::vector<std::string>;

bool startsWith(const std::string &text, const std::string &prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// One database and one logged-on connection for the whole file: creating
// users and logging on hash passwords, which is slow under the sanitizers.
struct Server {
    enginetest::TempHome home;
    zdxtest::Connection conn;
    ZDXError *side = nullptr;   // the second error handle: attribute reads
};
Server *server = nullptr;

class StatusHandler : public testsupport::InstanceTest {
protected:
    static void SetUpTestSuite()
    {
        server = new Server;
        enginetest::createTestDatabase("db1");
        ASSERT_EQ(server->conn.logon("db1", "tester", enginetest::kTestPassword), ZDX_SUCCESS)
            << server->conn.text();
        ZDXHandleAlloc(server->conn.env, reinterpret_cast<void **>(&server->side), ZDX_HTYPE_ERROR, 0, nullptr);
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    virtual const char *charset() { return "AMERICAN_AMERICA.ASCII7"; }
    void beforeInstance() override { setenv("ZENDAL_LANG", charset(), 1); }
    void SetUp() override
    {
        InstanceTest::SetUp();
        ASSERT_EQ(vqlbufini(ctx), 1);
        // The stored WHENEVER action runs as a command line, which the
        // dispatcher copies into the scratch arena.
        ASSERT_EQ(vqlqms(ctx, SCRATCH_ARENA_SIZE), SCRATCH_ARENA_SIZE);
        ctx->terminalOutput = kTerminal;
        ctx->handles->error2 = server->side;
        // What the handler prints, not how the output road shapes it: no
        // blanks become tabs, no trailing blanks are trimmed.
        ctx->set.tab = 0;
        ctx->set.trimOut = 0;
        testsupport::heap().writes.clear();
    }
    void afterInstance() override
    {
        if (statement.statementHandle != nullptr)
            ZDXStmtRelease(static_cast<ZDXStmt *>(statement.statementHandle), nullptr, nullptr, 0, 0);
        ctx->handles->error2 = nullptr;
        unsetenv("ZENDAL_LANG");
    }

    std::string out() { return testsupport::writtenTo(kTerminal); }
    void *err() { return server->conn.err; }

    // Loads the lines into the SQL buffer and runs them as one statement of
    // the given kind; returns the execute status, the records in err().
    int32_t run(const Lines &lines, uint32_t kind = STATEMENT_BUFFER)
    {
        statementText.clear();
        for (const auto &l : lines) {
            EXPECT_EQ(vqlins(ctx, l.c_str(), static_cast<int32_t>(ctx->lineCount)), 1);
            statementText += (statementText.empty() ? "" : "\n") + l;
        }
        return runText(statementText, kind);
    }
    int32_t runText(const std::string &text, uint32_t kind)
    {
        statementText = text;
        ZDXStmt *st = server->conn.prepare(statementText);
        statement = StatementContext{};
        statement.kind = kind;
        statement.statementHandle = st;
        statement.text = statementText.c_str();
        statement.textLength = static_cast<uint32_t>(statementText.size());
        int32_t rc = ZDXStmtExecute(server->conn.svc, st, server->conn.err, 1, 0, nullptr, nullptr, 0);
        testsupport::heap().writes.clear();
        return rc;
    }

    std::string statementText;
    StatementContext statement{};
};

const std::string kMissing = "ZDL-00942: table or view does not exist\n";

TEST_F(StatusHandler, ErrorShowsLineMarkerHeaderAndRecord)
{
    std::strcpy(ctx->whenever.sqlerror, "exit 3");
    int32_t rc = run({"select * from nosuch"});
    ASSERT_EQ(rc, ZDX_ERROR);
    EXPECT_EQ(vqlpoezdxerr(ctx, &statement, err(), ZDX_HTYPE_ERROR, rc), 942);
    EXPECT_EQ(out(), "select * from nosuch\n" + std::string(14, ' ') + "*\nError on line 1:\n" + kMissing + "\n\n");
    EXPECT_EQ(ctx->sqlcode, 942);
    EXPECT_EQ(ctx->errorLine, -1) << "reset after the header";
    EXPECT_EQ(ctx->currentLine, 0);
    EXPECT_STREQ(ctx->whenever.sqlerror, "") << "the SQLERROR action ran (and was emptied)";
    EXPECT_EQ(ctx->exitStatus, 3);
    for (const auto &w : testsupport::heap().writes)
        EXPECT_EQ(w.channel, 2u);
}

// The marker follows the line the offset falls on, repeats its tabs, and
// stands one column further for each byte of a single-byte set.
TEST_F(StatusHandler, MarkerOnTheLaterLineOfAStatementUnderItsTabs)
{
    int32_t rc = run({"select 1,", "\t2 from nosuch"});
    ASSERT_EQ(rc, ZDX_ERROR);
    vqlpoezdxerr(ctx, &statement, err(), ZDX_HTYPE_ERROR, rc);
    EXPECT_EQ(out(), "\t2 from nosuch\n\t       *\nError on line 2:\n" + kMissing + "\n\n");
    EXPECT_EQ(ctx->currentLine, 1);
}

TEST_F(StatusHandler, OffsetAtTheStartOfALaterLine)
{
    // The unknown column x is the first word of the third line.
    int32_t rc = run({"select 1", "from dual where", "x = 1"});
    ASSERT_EQ(rc, ZDX_ERROR);
    vqlpoezdxerr(ctx, &statement, err(), ZDX_HTYPE_ERROR, rc);
    EXPECT_TRUE(startsWith(out(), "x = 1\n*\nError on line 3:\n")) << out();
}

#ifdef ZENDAL_TEST_HOOKS
TEST_F(StatusHandler, WarningPrintsRecordsWithoutTheAction)
{
    std::strcpy(ctx->whenever.sqlerror, "exit 3");
    ZDXTestInjectFault(server->conn.env, "ZDXStmtExecute", 0, 1, ZDX_SUCCESS_WITH_INFO, 24344);
    int32_t rc = run({"select 1 from dual"});
    ZDXTestInjectFault(server->conn.env, nullptr, 0, 0, 0, 0);
    ASSERT_EQ(rc, ZDX_SUCCESS_WITH_INFO);
    EXPECT_EQ(vqlpoezdxerr(ctx, &statement, err(), ZDX_HTYPE_ERROR, rc), 24344);
    EXPECT_NE(out().find("Error on line 1:\nZDL-24344"), std::string::npos) << out();
    EXPECT_EQ(ctx->sqlcode, 24344);
    EXPECT_STREQ(ctx->whenever.sqlerror, "exit 3");
}
#endif

TEST_F(StatusHandler, HeaderOnlyForInternalStatementsAndNothingForShow)
{
    int32_t rc = runText("select * from nosuch", STATEMENT_INTERNAL_QUERY);
    vqlpoezdxerr(ctx, &statement, err(), ZDX_HTYPE_ERROR, rc);
    EXPECT_EQ(out(), "Error:\n" + kMissing + "\n\n");

    rc = runText("select * from nosuch", STATEMENT_SHOW);
    testsupport::heap().writes.clear();
    vqlpoezdxerr(ctx, &statement, err(), ZDX_HTYPE_ERROR, rc);
    EXPECT_EQ(out(), kMissing + "\n\n");
}

TEST_F(StatusHandler, ExecuteMarksItsOwnText)
{
    int32_t rc = runText("select 1, y from dual", STATEMENT_EXECUTE);
    vqlpoezdxerr(ctx, &statement, err(), ZDX_HTYPE_ERROR, rc);
    EXPECT_TRUE(startsWith(out(), "select 1, y from dual\n" + std::string(10, ' ') + "*\nError on line 1:\n"))
        << out();
}

#ifdef ZENDAL_TEST_HOOKS
// A position that cannot be read is reported from the second error handle;
// the statement's own error still follows under a header without a line.
TEST_F(StatusHandler, PositionThatCannotBeRead)
{
    int32_t rc = run({"select * from nosuch"});
    ASSERT_EQ(rc, ZDX_ERROR);
    ZDXTestInjectFault(server->conn.env, "ZDXAttrGet", 0, 1, ZDX_ERROR, 1013);
    EXPECT_EQ(vqlpoezdxerr(ctx, &statement, err(), ZDX_HTYPE_ERROR, rc), 942);
    ZDXTestInjectFault(server->conn.env, nullptr, 0, 0, 0, 0);
    std::string text = out();
    EXPECT_TRUE(startsWith(text, "Error:\nZDL-01013")) << text;
    EXPECT_NE(text.find("\n\n\nError:\n" + kMissing + "\n\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('*'), std::string::npos) << text;
    EXPECT_EQ(ctx->sqlcode, 942);

    testsupport::heap().writes.clear();
    rc = run({"select * from nosuch"});
    ZDXStmtRelease(static_cast<ZDXStmt *>(statement.statementHandle), nullptr, nullptr, 0, 0);
    statement.statementHandle = nullptr;   // a statement whose prepare failed
    vqlpoezdxerr(ctx, &statement, err(), ZDX_HTYPE_ERROR, rc);
    text = out();
    EXPECT_NE(text.find("state 2131"), std::string::npos) << text;
    EXPECT_NE(text.find("Error:\n" + kMissing), std::string::npos) << text;
}
#endif

TEST_F(StatusHandler, HtmlWrapsThePositionAndBreaksEachLine)
{
    ctx->markup->markupFlags |= 1;
    ctx->markup->rowBufferSize = 4096;
    ctx->markup->rowBuffer = static_cast<char *>(vqlaloe(ctx, 4096));
    int32_t rc = run({"select * from nosuch"});
    vqlpoezdxerr(ctx, &statement, err(), ZDX_HTYPE_ERROR, rc);
    EXPECT_EQ(out(), "<pre>\nselect * from nosuch\n" + std::string(14, ' ') + "*\n</pre>\nError on line 1:\n<br>\n" +
                         kMissing + "<br>\n\n\n");
    EXPECT_EQ(ctx->markup->preOpen, 0);
}

#ifdef ZENDAL_TEST_HOOKS
// A record read that answers "still executing" is repeated; one that never
// stops gives up after 1000 calls with an internal error.
TEST_F(StatusHandler, StillExecutingRecordReads)
{
    int32_t rc = run({"select * from nosuch"});
    ASSERT_EQ(rc, ZDX_ERROR);
    ZDXTestInjectFault(server->conn.env, "ZDXErrorGet", 0, 5, ZDX_STILL_EXECUTING, 0);
    EXPECT_EQ(vqlpoepzdxe(ctx, err(), ZDX_HTYPE_ERROR), 942);
    EXPECT_EQ(out(), kMissing + "\n\n");

    testsupport::heap().writes.clear();
    ZDXTestInjectFault(server->conn.env, "ZDXErrorGet", 0, 0, ZDX_STILL_EXECUTING, 0);
    EXPECT_EQ(vqlpoepzdxe(ctx, err(), ZDX_HTYPE_ERROR), 0);
    EXPECT_EQ(vqlpoegen(ctx, err(), ZDX_HTYPE_ERROR, ZDX_ERROR, 0), 0);
    EXPECT_EQ(vqlpoegen(ctx, err(), ZDX_HTYPE_ERROR, ZDX_ERROR, 1), 0);
    EXPECT_EQ(vqlpoeFndErrorCode(ctx, err(), ZDX_HTYPE_ERROR, ZDX_ERROR, "exist"), 0);
    ZDXTestInjectFault(server->conn.env, nullptr, 0, 0, 0, 0);
    std::string text = out();
    EXPECT_NE(text.find("state 2135, values 4294964173, 1000 and 0"), std::string::npos) << text;
    EXPECT_NE(text.find("state 2136, values 4294964173, 1000 and 0"), std::string::npos) << text;
    EXPECT_EQ(ctx->sqlcode, 0) << "no record read: SQLCODE is 0, not whatever the code word held";
}
#endif

TEST_F(StatusHandler, OffsetBeyondAnEmptyBuffer)
{
    int32_t rc = runText("select * from nosuch", STATEMENT_BUFFER);
    vqlpoezdxerr(ctx, &statement, err(), ZDX_HTYPE_ERROR, rc);
    EXPECT_EQ(out(), "QU2-0223: There are no lines in the SQL buffer\nError:\n" + kMissing + "\n\n");
}

// SQLCODE keeps the last error through statuses that print nothing, and
// the record readers leave it alone.
TEST_F(StatusHandler, SqlcodeKeptAndRecordReaders)
{
    int32_t rc = run({"select * from nosuch"});
    vqlpoezdxerr(ctx, &statement, err(), ZDX_HTYPE_ERROR, rc);
    EXPECT_EQ(vqlpoegen(ctx, err(), ZDX_HTYPE_ERROR, rc, 1), 942);
    EXPECT_EQ(vqlpoegen(ctx, err(), ZDX_HTYPE_ERROR, rc, 0), 942) << "the last record";
    EXPECT_EQ(vqlpoegen(ctx, err(), ZDX_HTYPE_ERROR, rc, 2), 0) << "no second record";
    EXPECT_EQ(vqlpoegen(ctx, err(), ZDX_HTYPE_ERROR, ZDX_NO_DATA, 1), 0);
    EXPECT_EQ(vqlpoeFndErrorCode(ctx, err(), ZDX_HTYPE_ERROR, rc, "does not exist"), 1);
    EXPECT_EQ(vqlpoeFndErrorCode(ctx, err(), ZDX_HTYPE_ERROR, rc, "ZDL-00904"), 0);
    EXPECT_EQ(vqlpoeFndErrorCode(ctx, err(), ZDX_HTYPE_ERROR, ZDX_SUCCESS, "does not exist"), 0);

    testsupport::heap().writes.clear();
    std::strcpy(ctx->whenever.sqlerror, "exit 3");
    EXPECT_EQ(vqlpoezdxerr(ctx, &statement, err(), ZDX_HTYPE_ERROR, ZDX_NEED_DATA), 0);
    EXPECT_EQ(out().find("ZDL-"), std::string::npos) << "need data prints no records: " << out();
    EXPECT_NE(out().find("2132"), std::string::npos) << out();
    EXPECT_EQ(ctx->sqlcode, 942);
    EXPECT_STREQ(ctx->whenever.sqlerror, "exit 3");
    EXPECT_EQ(vqlpoezdxerr(ctx, &statement, err(), ZDX_HTYPE_ERROR, ZDX_SUCCESS), 0);
    EXPECT_EQ(ctx->sqlcode, 942);
}

TEST_F(StatusHandler, UnexpectedStatusesAreInternalErrors)
{
    int32_t rc = run({"select * from nosuch"});
    ASSERT_EQ(rc, ZDX_ERROR);
    const struct { int32_t status; const char *state; } cases[] = {
        {ZDX_NEED_DATA, "2132"}, {ZDX_INVALID_HANDLE, "2131"}, {ZDX_STILL_EXECUTING, "2133"},
        {ZDX_CONTINUE, "2134"},  {7, "2130"},                  {-9999, "2130"},
    };
    for (const auto &c : cases) {
        testsupport::heap().writes.clear();
        EXPECT_EQ(vqlpoezdxerr(ctx, &statement, err(), ZDX_HTYPE_ERROR, c.status), 0);
        std::string text = out();
        EXPECT_EQ(text.rfind(std::string("QU2-0642: Internal error: state ") + c.state, 0), 0u) << text;
        EXPECT_EQ(text.find("ZDL-"), std::string::npos) << text;
    }
    EXPECT_EQ(ctx->sqlcode, 0) << "nothing was printed, so SQLCODE never changed";
}

// No data is handled as an error: the header, whatever records the handle
// holds, and the SQLERROR action.
TEST_F(StatusHandler, NoDataIsHandledAsAnError)
{
    int32_t rc = run({"select * from nosuch"});
    ASSERT_EQ(rc, ZDX_ERROR);
    std::strcpy(ctx->whenever.sqlerror, "exit 3");
    EXPECT_EQ(vqlpoezdxerr(ctx, nullptr, err(), ZDX_HTYPE_ERROR, ZDX_NO_DATA), 942);
    EXPECT_EQ(out(), "Error:\n" + kMissing + "\n\n");
    EXPECT_STREQ(ctx->whenever.sqlerror, "");
}

TEST_F(StatusHandler, AnErrorOfTheErrorLogsOwnInsertLeavesTheLogOn)
{
    ctx->errorLogState = 1;
    std::strcpy(ctx->errorLogTable, "QUERRORLOG");
    int32_t rc = runText("INSERT INTO tester.QUERRORLOG VALUES (1)", STATEMENT_INTERNAL);
    ASSERT_EQ(rc, ZDX_ERROR);
    vqlpoezdxerr(ctx, &statement, err(), ZDX_HTYPE_ERROR, rc);
    EXPECT_EQ(ctx->errorLogSuppressed, 0u) << "the suppression lasts for that error only";

    // An ordinary error keeps the statement for the log until the first
    // printed piece has taken it.
    rc = run({"select * from nosuch"});
    vqlpoezdxerr(ctx, &statement, err(), ZDX_HTYPE_ERROR, rc);
    EXPECT_EQ(ctx->errorStatementCopy, nullptr);
}

TEST_F(StatusHandler, LegacyErrorTextAndCode)
{
    std::strcpy(ctx->whenever.sqlerror, "exit 3");
    EXPECT_EQ(vqlpoe(ctx, "ZDL-01034: not available", 1034), 1);
    EXPECT_EQ(out(), "Error: \nZDL-01034: not available\n\n\n");
    EXPECT_EQ(ctx->sqlcode, 1034);
    EXPECT_STREQ(ctx->whenever.sqlerror, "");

    testsupport::heap().writes.clear();
    ctx->errorLine = 2;
    vqlpoe(ctx, "ZDL-01034: not available", 0);
    EXPECT_EQ(out(), "Error on line 3: \nZDL-01034: not available\n\n\n");
    EXPECT_EQ(ctx->sqlcode, 1034);
}

// Folding to the line width: breaks after white space, a cut when a word
// has none, and a newline shown as a blank that ends its line.
TEST_F(StatusHandler, LongTextsAreFolded)
{
    const struct { uint32_t width; const char *text; const char *printed; } cases[] = {
        {20, "ZDL-00942: table or view does not exist", "ZDL-00942: table or \nview does not exist\n"},
        {8, "abcdefghijkl mnopq", "abcdefgh\nijkl \nmnopq\n"},
        {80, "first line\nsecond   line", "first line \nsecond   line\n"},
        {10, "0123456789\nnext", "0123456789 \nnext\n"},
        {80, "   leading blanks", "leading blanks\n"},
        {80, "", ""},
    };
    for (const auto &c : cases) {
        testsupport::heap().writes.clear();
        ctx->lineBufferSize = c.width;
        EXPECT_EQ(vqlpoep(ctx, c.text), 1);
        EXPECT_EQ(out(), c.printed) << c.text;
    }
}

TEST_F(StatusHandler, ALongRecordIsFoldedToTheLineBuffer)
{
    int32_t rc = run({"select * from nosuch"});
    ctx->lineBufferSize = 20;
    vqlpoezdxerr(ctx, &statement, err(), ZDX_HTYPE_ERROR, rc);
    EXPECT_NE(out().find("Error on line 1:\nZDL-00942: table or \nview does not exist\n\n\n"), std::string::npos)
        << out();
}

class StatusHandlerUtf8 : public StatusHandler {
protected:
    const char *charset() override { return "AMERICAN_AMERICA.UTF8"; }
};

// In UTF-8 a character before the position takes one blank per display
// column, however many bytes it has; a single-byte set counts bytes.
TEST_F(StatusHandlerUtf8, MarkerCountsColumnsNotBytes)
{
    const struct { const char *line; size_t blanks; } cases[] = {
        {"select 'é', x from dual", 12},
        {"select '日本', x from dual", 15},
        {"select 'e\xcc\x81', x from dual", 12},
    };
    for (const auto &c : cases) {
        ctx->lineCount = 0;
        ctx->bufferEnd = ctx->bufferText;
        testsupport::heap().writes.clear();
        int32_t rc = run({c.line});
        ASSERT_EQ(rc, ZDX_ERROR);
        vqlpoezdxerr(ctx, &statement, err(), ZDX_HTYPE_ERROR, rc);
        EXPECT_TRUE(startsWith(out(), std::string(c.line) + "\n" + std::string(c.blanks, ' ') + "*\n")) << out();
        ZDXStmtRelease(static_cast<ZDXStmt *>(statement.statementHandle), nullptr, nullptr, 0, 0);
        statement.statementHandle = nullptr;
    }
}

TEST_F(StatusHandler, SingleByteSetCountsBytesOfAUtf8Character)
{
    int32_t rc = run({"select 'é', x from dual"});
    ASSERT_EQ(rc, ZDX_ERROR);
    vqlpoezdxerr(ctx, &statement, err(), ZDX_HTYPE_ERROR, rc);
    EXPECT_TRUE(startsWith(out(), "select 'é', x from dual\n" + std::string(13, ' ') + "*\n")) << out();
}

TEST_F(StatusHandlerUtf8, FoldingMeasuresColumns)
{
    ctx->set.lineSize = 11;   // ten columns a line
    const struct { const char *text; const char *printed; } cases[] = {
        {"日本語 日本語 日本語", "日本語 \n日本語 \n日本語\n"},
        {"日本語日本語日本語", "日本語日本\n語日本語\n"},
        {"éééé ééééé\nab", "éééé ééééé \nab\n"},
    };
    for (const auto &c : cases) {
        testsupport::heap().writes.clear();
        EXPECT_EQ(vqlpoep(ctx, c.text), 1);
        EXPECT_EQ(out(), c.printed) << c.text;
    }
}

TEST_F(StatusHandlerUtf8, NoMemoryForTheCopy)
{
    testsupport::heap().failAll = true;
    EXPECT_EQ(vqlpoep(ctx, "ZDL-00942: table or view does not exist"), 0);
    testsupport::heap().failAll = false;
    EXPECT_EQ(out().rfind("QU2-0357: ", 0), 0u) << out();
}

} // namespace
