// SHOW: the word loop (abbreviations shown by the table name, unknown words
// reported only by the command SHOW, web-edition refusals, the operands that
// ERRORS and _VFSTYPE take for themselves), SHOW ALL's selection and order,
// the displays whose form depends on the value, and the rules every display
// follows (one HTML line break, the printed length under TRIMSPOOL).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support_counting_os.h"
#include "admin/vqladm.h"
#include "vqlctx.h"
#include "driver/vqlini.h"
#include "report/vqlrpt.h"
#include "state/vqlsho.h"
#include "state/vqlsso.h"

namespace {

class Show : public testsupport::InstanceTest {
protected:
    void SetUp() override
    {
        InstanceTest::SetUp();
        std::strcpy(ctx->commandName, "show");
    }
    std::string show(const char *text)
    {
        testsupport::heap().output.clear();
        EXPECT_EQ(vqlsho(ctx, text), 1);
        return testsupport::heap().output;
    }

};

TEST_F(Show, WordsAreShownInTurnByTheirTableName)
{
    EXPECT_EQ(show(""), "");
    EXPECT_EQ(show("   "), "");
    EXPECT_EQ(show("LIN  pages"), "linesize 80\npagesize 14\n");
    EXPECT_EQ(show("nosuch pagesize"), "QU2-0158: Unknown SHOW option \"nosuch\"\npagesize 14\n");
    /* A row that SHOW does not accept is unknown to it. */
    EXPECT_EQ(show("truncate"), "QU2-0158: Unknown SHOW option \"truncate\"\n");
}

TEST_F(Show, OnlyTheCommandShowReportsWordsItDoesNotKnow)
{
    std::strcpy(ctx->commandName, "set");
    EXPECT_EQ(show("nosuch linesize"), "linesize 80\n");
    std::strcpy(ctx->commandName, "SHOW");
    EXPECT_EQ(show("nosuch"), "QU2-0158: Unknown SHOW option \"nosuch\"\n");
}

TEST_F(Show, AllListsItsClassInTableOrderAndThenGoesOn)
{
    std::string all = show("all linesize");
    EXPECT_EQ(all.rfind("linesize 80\n"), all.size() - std::strlen("linesize 80\n")) << "the word after ALL";
    size_t previous = 0;
    for (const char *line : {"appinfo is OFF", "arraysize 15\n", "linesize 80\n", "ttitle OFF", "xmloptimizationcheck OFF\n"}) {
        size_t at = all.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        EXPECT_GE(at, previous) << line;
        previous = at;
    }
    for (const char *absent : {"_prelim", "buffer", "closecursor", "time OFF", "space", "scan", "xquery", "QU2-9201"})
        EXPECT_EQ(all.find(absent), std::string::npos) << absent;
}

TEST_F(Show, AWebEditionInstanceRefusesTheRowsItMayNotShow)
{
    ctx->webEdition = 1;
    EXPECT_EQ(show("flush linesize"),
              "QU2-0158: Unknown SHOW option \"flush\"\nQU2-0852: This option cannot be set in this edition\n"
              "linesize 80\n");
    std::string all = show("all");
    for (const char *refused : {"editfile", "flush", "lno", "newpage", "showmode", "sqlprompt", "termout"})
        EXPECT_EQ(all.find(refused), std::string::npos) << refused;
    EXPECT_NE(all.find("linesize 80\n"), std::string::npos);
}

TEST_F(Show, OperandsOfErrorsAndVfstypeAreNotShowWords)
{
    /* Not connected: SHOW ERRORS says so and linesize is not shown. */
    EXPECT_EQ(show("errors linesize"),
              "QU2-0640: Not connected\nQU2-0641: SHOW ERRORS needs a connection to the server\n");
    EXPECT_EQ(show("_vfstype pagesize"), "OSF\n");
    /* One operand is the product named; the loop goes on after it. */
    EXPECT_EQ(show("_vfstype linesize pagesize"), "OSF\npagesize 14\n");
}

TEST_F(Show, DisplaysThatDependOnTheValue)
{
    SetOptionWords &s = ctx->set;
    s.space = 3;
    EXPECT_EQ(show("colsep"), "colsep \"   \"\n");
    s.newPage = 1000;
    s.autocommit.mode = 1;
    s.history = 50;
    s.rowLimit = 7;
    s.truncate = 1;
    s.compatibility = 3;
    ctx->special.escape = 0;
    EXPECT_EQ(show("newpage autocommit history rowlimit wrap compatibility escape"),
              "newpage NONE\nautocommit IMMEDIATE\nhistory is ON and set to \"50\"\nrowlimit 7\n"
              "wrap : lines will be truncated\ncompatibility version 8\nescape OFF\n");
    s.autocommit.batchCount = 10;
    s.feedback = 0;
    EXPECT_EQ(show("autocommit feedback"), "autocommit commits after every 10 statements\nfeedback OFF SQL_ID OFF\n");
    s.securedCol.on = 1;
    EXPECT_EQ(show("securedcol"), "securedcol is ON UNAUTHORIZED ****************************** UNKNOWN "
                                  "??????????????????????????????\n");
    s.serverOutput = ServerOutputSetting{1, 0, 1};
    EXPECT_EQ(show("serveroutput"), "serveroutput ON SIZE UNLIMITED FORMAT WRAPPED\n");
    s.pause.on = 1;
    std::strcpy(s.pause.text, "go on");
    EXPECT_EQ(show("pause"), "pause is ON and the text is \"go on\"\n");
}

TEST_F(Show, ErrorLoggingNamesItsTableAndIdentifier)
{
    ctx->errorLogState = 1;
    std::strcpy(ctx->errorLogTable, "ERRS");
    EXPECT_EQ(show("errorlogging"), "errorlogging is ON TABLE ERRS\n");
    std::strcpy(ctx->errorLogSchema, "APP");
    std::strcpy(ctx->errorLogIdentifier, "run 7");
    EXPECT_EQ(show("errorlogging"), "errorlogging is ON TABLE APP.ERRS IDENTIFIER run 7\n");
}

TEST_F(Show, TitlesShowTheirTextByItsLength)
{
    ASSERT_NE(ctx->ttitle, nullptr);
    ASSERT_NE(ctx->repheader, nullptr);
    char text[] = "Sales report";
    char *saved = ctx->ttitle->text;
    int16_t savedLength = ctx->ttitle->textLength;
    ctx->ttitle->text = text;
    ctx->ttitle->textLength = 5; /* the length bounds the text shown */
    ctx->ttitle->titleOn = 1;
    ctx->repheader->pageMode = 1;
    EXPECT_EQ(show("ttitle repheader"),
              "ttitle ON and is the following 5 characters:\nSales\n"
              "repheader OFF page and is NULL\n");
    ctx->ttitle->text = saved;
    ctx->ttitle->textLength = savedLength;
}

TEST_F(Show, EveryHtmlDisplayEndsWithOneLineBreak)
{
    ASSERT_NE(ctx->markup, nullptr);
    ctx->markup->markupFlags |= 0x1;
    /* Entity mapping needs the row buffer that SET MARKUP makes; not here. */
    uint8_t entmap = ctx->markup->entmapOn;
    ctx->markup->entmapOn = 0;
    ctx->special.escape = 0;
    /* Through vqlfmt, through a message, through vqlfmtp, in pieces. */
    for (const char *word : {"linesize", "user", "escape", "autotrace", "wrap"}) {
        std::string out = show(word);
        size_t first = out.find("<br>");
        ASSERT_NE(first, std::string::npos) << word << ": " << out;
        EXPECT_EQ(out.find("<br>", first + 1), std::string::npos) << word << ": " << out;
    }
    ctx->markup->markupFlags &= static_cast<uint8_t>(~0x1);
    ctx->markup->entmapOn = entmap;
}

TEST_F(Show, TrimspoolKeepsTheWholeLinePrinted)
{
    ctx->set.trimSpool = 1;
    ctx->printedLength = 0;
    show("sqlprompt");
    EXPECT_GE(ctx->printedLength, std::strlen("sqlprompt \"SQL> \"\n"));
}

} // namespace
