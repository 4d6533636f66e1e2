// The HTML markup writer and SET MARKUP: tag texts and their attributes,
// the documents on the standard output and in a spool file, the row buffer,
// and the CSV and HTML options with their resets and saved defaults.
#include <gtest/gtest.h>

#include <string>

#include "support_counting_os.h"
#include "foundation/vqlfmt.h"
#include "report/vqlrpt.h"
#include "state/vqlset.h"
#include "vqlspool.h"

namespace {

// Runs SET MARKUP commands and the tag writers, then compares the exact text sent to each
// destination. The two variables exist for their addresses, which serve as the terminal and spool
// handles by which writtenTo separates the captured writes. SetUp connects them to the instance,
// and output accumulates until clearOutput. The markup state m is shared by the commands and the
// writers, so the open flags left by one call decide what a later end call writes.
char terminalMark, spoolMark;
void *const kTerminal = &terminalMark;
void *const kSpool = &spoolMark;

class Markup : public testsupport::InstanceTest {
protected:
    // The character set part of this value is what the prologue test expects to see as
    // charset=US-ASCII.
    void beforeInstance() override { setenv("ZENDAL_LANG", "AMERICAN_AMERICA.ASCII7", 1); }
    void afterInstance() override
    {
        unsetenv("ZENDAL_LANG");
        // The spool state is a member of this fixture and not memory of the instance, so the
        // pointer is taken away while ctx still exists.
        ctx->spool = nullptr;
    }
    void SetUp() override
    {
        InstanceTest::SetUp();
        ctx->terminalOutput = kTerminal;
        ctx->set.termOut = 1;
        // Trimming and tabs are off so that the comparisons see blanks just as the writers
        // produced them.
        ctx->set.trimOut = 0;
        ctx->set.tab = 0;
        ctx->spool = &spool;
        // The file is set but spooling stays 0 from the initializer, so a test that wants spool
        // output has to switch it on.
        spool.file = kSpool;
        m = ctx->markup;
    }
    std::string terminal() { return testsupport::writtenTo(kTerminal); }
    std::string spooled() { return testsupport::writtenTo(kSpool); }
    void clearOutput() { testsupport::heap().writes.clear(); }
    int set(const char *text) { return vqlset(ctx, text); }

    SpoolState spool{};
    HtmlMarkupState *m = nullptr;
};

/* The markup an instance starts with is what the SET command of the same
** texts stores: the same three texts, HTML off, no row buffer. */
TEST_F(Markup, DefaultMarkupIsWhatTheSetCommandStores)
{
    // A null pointer becomes "(null)", which keeps it distinct from an empty text and avoids
    // building a string from null.
    auto text = [](const char *t) { return t != nullptr ? std::string(t) : std::string("(null)"); };
    const std::string start[] = {text(m->headText), text(m->bodyText), text(m->tableText)};
    EXPECT_EQ(start[0], HtmlDefaultHead);
    EXPECT_EQ(start[1], "");
    EXPECT_EQ(start[2], HtmlDefaultTable);
    EXPECT_EQ(vqlhtmon(ctx), 0);
    EXPECT_EQ(m->rowBuffer, nullptr);

    // Other texts are stored first; without this the next command could do nothing and the test
    // would still pass.
    ASSERT_EQ(vqlset(ctx, "markup html head \"x\" body \"y\" table \"z\""), 1);
    const std::string command = std::string("MARKUP HTML HEAD \"") + HtmlDefaultHead + "\" BODY \"\" TABLE \"" +
                                HtmlDefaultTable + "\"";
    ASSERT_EQ(vqlset(ctx, command.c_str()), 1);
    EXPECT_EQ(text(m->headText), start[0]);
    EXPECT_EQ(text(m->bodyText), start[1]);
    EXPECT_EQ(text(m->tableText), start[2]);
    EXPECT_EQ(vqlhtmon(ctx), 0);
    EXPECT_EQ(m->rowBuffer, nullptr);
}

TEST_F(Markup, VoidElementsGetNoEndTagAndTagsAreNeverMapped)
{
    ASSERT_EQ(set("markup html on"), 1);
    for (int tag : {HTML_TAG_BR, HTML_TAG_META, HTML_TAG_META_NAME})
        vqlhtmend(ctx, tag);
    // The end tag call for a void element is accepted and writes nothing, so callers need not
    // treat these tags specially.
    EXPECT_EQ(terminal(), "") << "no </br> or </meta>";
    vqlhtm(ctx, HTML_TAG_TD_RIGHT);
    vqlhtmend(ctx, HTML_TAG_TD_RIGHT);
    vqlhtm(ctx, HTML_TAG_BR);
    // The angle brackets and quotes come out raw although entity mapping is on, as the next check
    // confirms: tags bypass the mapping.
    EXPECT_EQ(terminal(), "<td align=\"right\">\n</td>\n<br>\n");
    EXPECT_EQ(m->entmapOn, 1);
}

TEST_F(Markup, TableAttributesFollowTheTableText)
{
    // An empty TABLE text and a missing one differ. Empty gives a bare <table>, or width and
    // summary when titleTable is set; null brings back the built-in attributes, border included.
    struct Case {
        const char *setting;    // SET text before the table, or null for no TABLE text
        uint8_t titleTable;
        const char *expected;
    } cases[] = {
        {"markup html on table \"class='x'\"", 0, "<table class='x'>\n"},
        {"markup html on table ''", 0, "<table>\n"},
        {"markup html on table ''", 1, "<table width=\"90%\" summary=\"Script output\">\n"},
        {nullptr, 0, "<table border=\"1\" width=\"90%\" summary=\"Script output\">\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting != nullptr ? c.setting : "no TABLE text");
        if (c.setting != nullptr) {
            ASSERT_EQ(set(c.setting), 1);
        } else {
            // The text belongs to the instance, so it is released with vqlfre before the pointer
            // is cleared. HTML is still on here from the earlier rows.
            vqlfre(ctx, m->tableText);
            m->tableText = nullptr;
        }
        m->titleTable = c.titleTable;
        clearOutput();
        vqlhtm(ctx, HTML_TAG_TABLE);
        EXPECT_EQ(terminal(), c.expected);
        EXPECT_EQ(m->tableOpen, 1);
        vqlhtmend(ctx, HTML_TAG_TABLE);
        EXPECT_EQ(m->tableOpen, 0);
    }
    m->titleTable = 0;
}

TEST_F(Markup, SpoolDocumentBeginsAndEndsInTheSpoolFileOnly)
{
    ASSERT_EQ(set("markup html on head '<title>t</title>' body 'id=b' spool on"), 1);
    vqlhtmosbeg(ctx);
    const std::string prologue = "<html>\n<head>\n"
                                 "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=US-ASCII\">\n"
                                 "<meta name=\"generator\" content=\"Quillet 23.1.0\">\n"
                                 "<title>t</title>\n</head>\n<body id=b>\n";
    // The head text lands inside the head element, while the body text becomes attributes of the
    // body tag. The terminal gets one more newline than the spool file does.
    EXPECT_EQ(terminal(), prologue + "\n");
    // Bit 0x2 records that the terminal document has begun; bit 0x1 is the HTML setting itself,
    // and 0x4 belongs to the spool document.
    EXPECT_EQ(m->markupFlags & 0x2, 0x2);

    clearOutput();
    ctx->libraryInstance = 0; /* an embedded instance's terminal takes everything */
    vqlhtmspbeg(ctx);
    EXPECT_EQ(spooled(), "") << "nothing while spooling is off";
    spool.spooling = 1;
    // A depth other than the usual -1 is set so that the checks after the call can tell whether
    // the writer left it as it was.
    ctx->scriptDepth = 2;
    vqlhtmspbeg(ctx);
    EXPECT_EQ(spooled(), prologue) << "a prologue of its own, html and body included";
    EXPECT_EQ(terminal(), "");
    EXPECT_EQ(ctx->scriptDepth, 2);
    EXPECT_EQ(ctx->set.termOut, 1u);

    clearOutput();
    // With a preformatted block open, the spool document has to close pre before body and html to
    // stay well nested.
    m->preOpen = 1;
    vqlhtmspend(ctx);
    EXPECT_EQ(spooled(), "</pre>\n</body>\n</html>\n");
    EXPECT_EQ(terminal(), "");
    EXPECT_EQ(m->markupFlags & 0x4, 0);
    // The three open flags also describe the terminal document, so ending the spool document must
    // not clear them: 1 + 1 + 1 = 3.
    EXPECT_EQ(m->htmlOpen + m->bodyOpen + m->preOpen, 3) << "the terminal document goes on";
    ctx->libraryInstance = 1;

    clearOutput();
    spool.spooling = 0;
    ASSERT_EQ(set("markup html off"), 1);
    // The end is driven by the flags of the document already open, not by the current setting; pre
    // is closed too because preOpen is still 1 from above.
    vqlhtmstdend(ctx);
    EXPECT_EQ(terminal(), "</pre>\n</body>\n</html>\n") << "closed even with HTML switched off";
    EXPECT_EQ(m->markupFlags & 0x3, 0);
    clearOutput();
    // The first call cleared bit 0x2, so a repeated end finds no document to close.
    vqlhtmstdend(ctx);
    EXPECT_EQ(terminal(), "") << "ended once";
}

TEST_F(Markup, RowBufferFollowsTheHtmlSetting)
{
    ASSERT_EQ(set("markup html on"), 1);
    EXPECT_EQ(m->rowBufferSize, 32767u);
    ASSERT_NE(m->rowBuffer, nullptr);
    // Twice a line of 20000 is more than 32767, so the line buffer now determines the size. The
    // second "html on" is what sizes the row buffer anew.
    ASSERT_EQ(set("linesize 20000"), 1);
    ASSERT_EQ(set("markup html on"), 1);
    EXPECT_EQ(m->rowBufferSize, 2 * ctx->lineBufferSize);
    ASSERT_EQ(set("markup html off"), 1);
    // Pointer and size are cleared together, so neither can describe a buffer that has been
    // released.
    EXPECT_EQ(m->rowBuffer, nullptr);
    EXPECT_EQ(m->rowBufferSize, 0u);
}

TEST_F(Markup, CsvOnRaisesOnlyStartUpValuesAndOffPutsThemBack)
{
    // A value chosen by the user before CSV is switched on must survive both the switch on and the
    // switch off.
    ASSERT_EQ(set("arraysize 50"), 1);
    ASSERT_EQ(set("markup csv on delimiter | quote off"), 1);
    EXPECT_EQ(ctx->csvMarkup, 2);
    EXPECT_EQ(ctx->csvDelimiter, '|');
    EXPECT_EQ(ctx->csvQuote, 0);
    EXPECT_EQ(ctx->set.arraySize, 50u);
    EXPECT_EQ(ctx->set.rowPrefetch, 2u);
    EXPECT_EQ(ctx->set.statementCache, 20u);
    EXPECT_EQ(ctx->set.lobPrefetch, 16384u);
    EXPECT_EQ(ctx->set.pageSize, 50000u);
    // The word is 2 + 4 + 8 + 16 = 30, one bit for each of the four settings that CSV raised.
    // These bits tell CSV OFF what to restore.
    EXPECT_EQ(ctx->csvSavedDefaults, 2u | 4u | 8u | 16u);

    // FEEDBACK shares the saved-defaults word; it never drops CSV's PAGESIZE.
    ASSERT_EQ(set("feedback 6"), 1);
    // Cleared by hand so that the 1 found after CSV OFF can come only from that command.
    ctx->headingsDue = 0;
    ASSERT_EQ(set("markup csv off"), 1);
    EXPECT_EQ(ctx->csvMarkup, 0);
    EXPECT_EQ(ctx->csvDelimiter, ',');
    EXPECT_EQ(ctx->csvQuote, 1);
    EXPECT_EQ(ctx->headingsDue, 1);
    EXPECT_EQ(ctx->set.arraySize, 50u);
    // Page size had been raised from 14 to 50000 with its bit saved, so it returns to 14; the
    // array size had no such bit and stays 50.
    EXPECT_EQ(ctx->set.pageSize, 14u);
    EXPECT_EQ(ctx->csvSavedDefaults, 0u);
}

TEST_F(Markup, RefusedCsvCommandsChangeNothing)
{
    // The rows cover a missing ON, a delimiter of two bytes, repeated or incomplete options, and
    // the quote character as delimiter while quoting. In the last rows a valid delimiter comes
    // before the mistake, so nothing may be stored until the whole command has been accepted.
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"markup csv delimiter |", "QU2-1659"},
        {"markup csv on delimiter ||", "QU2-1660"},
        {"markup csv on off", "QU2-0306"},
        {"markup csv on quote on quote off", "QU2-0306"},
        {"markup csv on quote maybe", "QU2-0306"},
        {"markup csv on delimiter", "QU2-0306"},
        {"markup csv on delimiter '\"'", "QU2-1662"},
        {"markup csv on delimiter '\"' quote on", "QU2-1662"},
        {"markup csv on quote off delimiter '\"' quote on", "QU2-1662"},
        {"markup csv on delimiter ; bogus", "QU2-0306"},
        {"markup csv on delimiter ; quote off off", "QU2-0306"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Each row starts from the comma, so a failure in one cannot spread to the next.
        ctx->csvDelimiter = ',';
        clearOutput();
        EXPECT_EQ(set(c.text), 0);
        EXPECT_NE(terminal().find(c.message), std::string::npos) << terminal();
        EXPECT_EQ(ctx->csvMarkup, 0);
        EXPECT_EQ(ctx->csvQuote, 1);
        EXPECT_EQ(ctx->csvDelimiter, ',') << "a refused command keeps the delimiter it read from taking effect";
        // A page size still at 14 shows that the raised values were not applied either.
        EXPECT_EQ(ctx->set.pageSize, 14u);
    }
}

TEST_F(Markup, AnyOneByteDelimiterButTheQuoteWhileQuoting)
{
    /* Characters a number's text holds are delimiters like any other. */
    for (const char *d : {"0", "7", ".", "+", "-", "e", "E", "' '", "x", ";"}) {
        SCOPED_TRACE(d);
        clearOutput();
        ASSERT_EQ(set((std::string("markup csv on delimiter ") + d).c_str()), 1) << terminal();
        // A delimiter typed in quotes is taken from between them: "' '" gives d[1], a blank.
        EXPECT_EQ(ctx->csvDelimiter, d[0] == '\'' ? d[1] : d[0]);
        EXPECT_EQ(ctx->csvMarkup, 2);
    }
    /* The quote character is a delimiter only while values are not quoted,
    ** and quoting cannot come back while it is the delimiter. */
    ASSERT_EQ(set("markup csv on delimiter '\"' quote off"), 1);
    EXPECT_EQ(ctx->csvDelimiter, '"');
    EXPECT_EQ(ctx->csvQuote, 0);
    clearOutput();
    EXPECT_EQ(set("markup csv on quote on"), 0);
    EXPECT_NE(terminal().find("QU2-1662"), std::string::npos) << terminal();
    EXPECT_EQ(ctx->csvQuote, 0);
    EXPECT_EQ(ctx->csvDelimiter, '"');
    // Delimiter and quoting change in one command, and the pair is judged by its final state. The
    // old '"' delimiter therefore does not block QUOTE ON here, as it did just above.
    ASSERT_EQ(set("markup csv on delimiter | quote on"), 1);
    EXPECT_EQ(ctx->csvDelimiter, '|');
    EXPECT_EQ(ctx->csvQuote, 1);
    /* CSV OFF brings back the comma and quoting, whatever it is told. */
    ASSERT_EQ(set("markup csv off delimiter '\"'"), 1);
    EXPECT_EQ(ctx->csvDelimiter, ',');
    EXPECT_EQ(ctx->csvQuote, 1);
}

TEST_F(Markup, HtmlOptionErrorResetsTheOptionsButKeepsEntmapOn)
{
    ASSERT_EQ(set("markup html on head 'x' body 'y' table 'z' entmap off spool on preformat on"), 1);
    EXPECT_STREQ(m->headText, "x");
    EXPECT_STREQ(m->bodyText, "y");
    EXPECT_STREQ(m->tableText, "z");
    EXPECT_EQ(m->entmapOn, 0);
    EXPECT_EQ(m->spoolOption, 1);
    EXPECT_EQ(m->preformatOn, 1);

    for (const char *bad : {"markup html table", "markup html entmap maybe", "markup html on csv on"}) {
        SCOPED_TRACE(bad);
        clearOutput();
        // Each pass first moves the options away from their reset values; otherwise the checks
        // after the bad command would prove nothing.
        ASSERT_EQ(set("markup html on entmap off spool on"), 1);
        EXPECT_EQ(set(bad), 0);
        EXPECT_NE(terminal().find("Usage: SET MARKUP"), std::string::npos) << terminal();
        // HTML ends up off even though the command before it, and one of the bad texts itself,
        // says ON.
        EXPECT_EQ(m->markupFlags & 1, 0);
        EXPECT_EQ(m->entmapOn, 1) << "no output may go out unmapped after a mistake";
        EXPECT_EQ(m->spoolOption, 0);
        // The texts become null and not the defaults, so a table written now would take the
        // built-in attributes.
        EXPECT_EQ(m->headText, nullptr);
        EXPECT_EQ(m->tableText, nullptr);
    }
}

TEST_F(Markup, SmallWritersOfBlanksAndCells)
{
    ASSERT_EQ(set("markup html on"), 1);
    vqlhtmtdnbsp(ctx, 0);
    vqlhtmtdnbsp(ctx, 2);
    EXPECT_EQ(terminal(), "<td>\n&nbsp;</td>\n<td>\n&nbsp;</td>\n");
    char *spaced = vqlhtmsptonbsp(ctx, " a b ");
    ASSERT_NE(spaced, nullptr);
    EXPECT_STREQ(spaced, "&nbsp;a&nbsp;b&nbsp;");
    // The result is a new block owned by the caller: five characters with three blanks grow to 3 *
    // 6 + 2 = 20.
    vqlfre(ctx, spaced);
}

} // namespace
