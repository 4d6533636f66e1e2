// The SET command: several pairs in one command, the value checks of each
// type with their messages, stores through the option table, what survives
// an error, the special-character rules, the line buffer and column
// separator, the keyword options, BUFFER switches and named buffers, the
// ESCCHAR, SHIFTINOUT, FLAGGER and XMLOPTIMIZATIONCHECK handlers, the
// SHOWMODE frames, and handlers that fail leaving their option as it was.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/nls/nls.h"
#include "support_counting_os.h"
#include "driver/vqlcmdtab.h"
#include "driver/vqlini.h"
#include "state/vqlbuf.h"
#include "state/vqlset.h"
#include "state/vqlsho.h"
#include "state/vqlsso.h"
#include "state/vqlvar.h"

namespace {

// Runs SET commands against a fresh instance and checks three things: the result, the printed text
// and the context fields behind each option. The fixture's set and show share one captured output,
// which each empties before its call, so a returned string belongs to that call alone. Pairs in a
// command are taken from left to right and stored one by one, and most tests build on that: what
// stands before an error stays, what follows it is not read. Commands within one test share the
// context, so their order matters.
class SetCommand : public testsupport::InstanceTest {
protected:
    /* Runs SET and hands back what it printed. */
    std::string set(const char *text, int expected)
    {
        testsupport::heap().output.clear();
        EXPECT_EQ(vqlset(ctx, text), expected) << text;
        return testsupport::heap().output;
    }
    // Empties the same capture that set uses, so the text of an earlier SET must already have been
    // copied.
    std::string show(const char *text)
    {
        testsupport::heap().output.clear();
        vqlsho(ctx, text);
        return testsupport::heap().output;
    }
};

/* The descriptor stands in for standard input while the record lives. */
class StandardInput {
public:
    // The original standard input is duplicated before fd takes its place. The caller still owns
    // fd and closes it.
    explicit StandardInput(int fd) : saved_(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
    ~StandardInput()
    {
        // The original goes back before its duplicate is closed; the other way round, the only
        // descriptor left for it would be gone.
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    // A copy would restore and close the same saved descriptor a second time.
    StandardInput(const StandardInput &) = delete;
    StandardInput &operator=(const StandardInput &) = delete;

private:
    int saved_;
};

TEST_F(SetCommand, SeveralPairsInOneCommandAndBlanksOnly)
{
    EXPECT_EQ(set("pagesize 30 linesize 120 heading off", 1), "");
    EXPECT_EQ(ctx->set.pageSize, 30u);
    EXPECT_EQ(ctx->set.lineSize, 120u);
    EXPECT_EQ(ctx->set.heading, 0u);
    // Blanks alone succeed and print nothing, while an empty text or a null pointer is an error.
    EXPECT_EQ(set("   ", 1), "");
    EXPECT_NE(set("", 0).find("QU2-0545"), std::string::npos);
    EXPECT_NE(set(nullptr, 0).find("QU2-0545"), std::string::npos);
}

TEST_F(SetCommand, AnErrorKeepsWhatWasSetBeforeIt)
{
    std::string out = set("linesize 120 nosuch on pagesize 33", 0);
    EXPECT_NE(out.find("nosuch"), std::string::npos) << out;
    EXPECT_EQ(ctx->set.lineSize, 120u);
    // 14 is the page size the instance starts with.
    EXPECT_EQ(ctx->set.pageSize, 14u) << "nothing after the error is read";
}

TEST_F(SetCommand, ValueChecksByType)
{
    // Each message is only a part of what must be printed. 99999999999 is reported as 2147483647,
    // the largest signed 32-bit number, so a value too long is capped and does not wrap round. The
    // refused prompt has 51 characters, one more than allowed. WINDOW with another pair after it
    // is refused like any word that is not a number.
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"linesize 0", "QU2-0267: The value of LINESIZE is 0, outside the range 1 to 32767"},
        {"linesize 32768", "QU2-0267: The value of LINESIZE is 32768"},
        {"linesize 99999999999", "QU2-0267: The value of LINESIZE is 2147483647"},
        {"pagesize -1", "QU2-0267: The value of PAGESIZE is -1, outside the range 0 to 50000"},
        {"linesize 12x", "QU2-0268: The value of LINESIZE must be a number"},
        {"linesize", "QU2-0268"},
        {"pagesize window linesize 100", "QU2-0268"},
        {"tab maybe", "QU2-0265: The option TAB takes ON or OFF"},
        {"tab", "QU2-0265"},
        {"sqlterminator x", "QU2-0272: The character for SQLTERMINATOR"},
        {"sqlterminator 7", "QU2-0272"},
        {"sqlterminator ''", "QU2-0272"},
        {"sqlterminator ;;", "The maximum length is 1 character"},
        {"sqlprompt '123456789012345678901234567890123456789012345678901'", "The maximum length is 50 characters"},
        {"showmode", "QU2-0281: The option SHOWMODE needs a value"},
        {"sqlcase sideways", "QU2-0158"},
        {"newpage 1000", "QU2-0267"},
        {"newpage never", "SET NEWPAGE { 0..999 | NONE }"},
    };
    // A copy of all the option words, compared as bytes after the last case. The terminator and
    // the prompt live outside that structure and need checks of their own.
    const SetOptionWords before = ctx->set;
    const char terminator = ctx->special.sqlTerminator;
    for (const Case &c : cases) {
        std::string out = set(c.text, 0);
        EXPECT_NE(out.find(c.message), std::string::npos) << c.text << " printed: " << out;
    }
    EXPECT_EQ(std::memcmp(&before, &ctx->set, sizeof before), 0) << "a refused value changes nothing";
    EXPECT_EQ(ctx->special.sqlTerminator, terminator);
    EXPECT_STREQ(ctx->sqlPrompt, "SQL> ");
}

TEST_F(SetCommand, StoresReachTheFieldsOfTheTable)
{
    // Either kind of quote may enclose a value, and the quotes are not stored.
    EXPECT_EQ(set("null '(none)' sqlprompt \"ok> \" suffix txt numwidth 12 tab off", 1), "");
    EXPECT_STREQ(ctx->set.nullText, "(none)");
    EXPECT_STREQ(ctx->sqlPrompt, "ok> ");
    EXPECT_STREQ(ctx->suffix, "txt");
    EXPECT_EQ(ctx->set.numWidth, 12u);
    EXPECT_EQ(ctx->set.tab, 0u);
    EXPECT_EQ(set("lin 100 head off tim on", 1), "") << "abbreviations";
    EXPECT_EQ(ctx->set.lineSize, 100u);
    EXPECT_EQ(ctx->set.heading, 0u);
    EXPECT_EQ(ctx->set.time, 1u) << "TIM is TIME, which stands before TIMING";
    // WRAP is kept the other way round, in the field truncate: OFF stores 1.
    EXPECT_EQ(set("wrap off", 1), "");
    EXPECT_EQ(ctx->set.truncate, 1u);
    EXPECT_EQ(set("maxdata 600 longchunksize 500 echo on", 1), "");
    EXPECT_EQ(ctx->set.maxData, 600u);
    EXPECT_EQ(ctx->set.longChunkSize, 500u);
    EXPECT_EQ(ctx->set.echo, 1u);
    EXPECT_EQ(ctx->savedEchoDepth, -2);
    EXPECT_EQ(set("pause 'Press on' newpage none recsep each sqlcase upper compatibility v7", 1), "");
    EXPECT_STREQ(ctx->set.pause.text, "Press on");
    EXPECT_EQ(ctx->set.pause.on, 0u) << "a pause text leaves the ON/OFF word";
    // NONE is stored as 1000, one more than the largest number that can be typed, so the two
    // cannot be confused. This is also why NEWPAGE 1000 is refused in ValueChecksByType.
    EXPECT_EQ(ctx->set.newPage, 1000u);
    // Keyword options are stored as small numbers, here 2 for EACH, 1 for UPPER and 2 for V7.
    EXPECT_EQ(ctx->set.recsep, 2u);
    EXPECT_EQ(ctx->set.sqlCase, 1u);
    EXPECT_EQ(ctx->set.compatibility, 2u);
}

TEST_F(SetCommand, SpecialCharacters)
{
    EXPECT_EQ(set("sqlterminator ! sqlprefix ~ define off cmdsep on", 1), "");
    EXPECT_EQ(ctx->special.sqlTerminator, '!');
    EXPECT_EQ(ctx->set.sqlPrefix, '~');
    // OFF is stored as a NUL character, with no separate switch beside it.
    EXPECT_EQ(ctx->special.define, '\0');
    EXPECT_EQ(ctx->special.cmdSep, ';') << "ON brings back the default character";
    // After the terminator was changed to an exclamation mark and DEFINE was turned off, ON gives
    // both their default characters and not the last ones used.
    EXPECT_EQ(set("sqlterminator on define on", 1), "");
    EXPECT_EQ(ctx->special.sqlTerminator, ';');
    EXPECT_EQ(ctx->special.define, '&');
    EXPECT_EQ(set("recsepchar x", 1), "");
    EXPECT_EQ(ctx->set.recsepChar, 'x');
}

TEST_F(SetCommand, LineSizeRefitsTheFormatBuffer)
{
    /* The line buffer holds LINESIZE characters of the widest encoding. */
    const uint32_t perChar = ctx->nlsLanguage->charset->maxBytesPerChar;
    // With four bytes for the widest character, for example, the line buffer would be 128000 bytes
    // and the format buffer at least 256001, room for two full lines and an end mark.
    EXPECT_EQ(set("linesize 32000", 1), "");
    EXPECT_EQ(ctx->lineBufferSize, 32000u * perChar);
    EXPECT_EQ(ctx->printedLength, 32000u * perChar);
    EXPECT_GE(ctx->formatBufferSize, 2u * 32000u * perChar + 1);
    // A smaller line size brings the line buffer's size down again, so the size follows the option
    // both ways.
    EXPECT_EQ(set("linesize 80", 1), "");
    EXPECT_EQ(ctx->lineBufferSize, 80u * perChar);
}

TEST_F(SetCommand, WindowFollowsTheTerminalUntilALineSizeOfItsOwn)
{
    int master = -1, slave = -1;
    struct winsize size {};
    // A pseudo-terminal of 40 rows and 132 columns gives the test a window size it knows in
    // advance.
    size.ws_row = 40;
    size.ws_col = 132;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    {
        // The inner block puts the real standard input back before the slave side is closed.
        StandardInput terminal(slave);
        // WINDOW on either option sets both sizes from the terminal.
        EXPECT_EQ(set("linesize window", 1), "");
        EXPECT_EQ(ctx->set.lineSize, 132u);
        EXPECT_EQ(ctx->set.pageSize, 40u);
        EXPECT_EQ(show("linesize"), "linesize 132 WINDOW\n");
        // A page size of its own does not stop the following: LINESIZE still shows WINDOW. Only
        // the plain line size two steps below ends it, and PAGESIZE WINDOW then starts it again
        // for both.
        EXPECT_EQ(set("pagesize 20", 1), "");
        EXPECT_EQ(show("linesize pagesize"), "linesize 132 WINDOW\npagesize 20\n");
        EXPECT_EQ(set("linesize 100", 1), "");
        EXPECT_EQ(show("linesize"), "linesize 100\n");
        EXPECT_EQ(set("pagesize window", 1), "");
        EXPECT_EQ(show("linesize"), "linesize 132 WINDOW\n");
    }
    close(slave);
    close(master);

    /* A size that cannot be read ends following the terminal. */
    int none = open("/dev/null", O_RDONLY);
    ASSERT_GE(none, 0);
    {
        // /dev/null opens but has no window size, so the query fails. The line size keeps the 132
        // it had and loses only its WINDOW mark.
        StandardInput notTerminal(none);
        EXPECT_EQ(set("linesize window", 0),
                  "Unable to read the terminal size; LINESIZE and PAGESIZE no longer follow the window\n");
        EXPECT_EQ(show("linesize"), "linesize 132\n");
    }
    close(none);
}

TEST_F(SetCommand, ColumnSeparatorAndSpace)
{
    EXPECT_EQ(set("space 3", 1), "");
    EXPECT_EQ(ctx->set.space, 3u);
    EXPECT_EQ(ctx->colsepText, nullptr);
    // A separator with any visible character is kept as text and leaves SPACE alone. One made only
    // of blanks is turned into a SPACE count, four here, and the text is dropped.
    EXPECT_EQ(set("colsep ' | '", 1), "");
    EXPECT_STREQ(ctx->colsepText, " | ");
    EXPECT_EQ(ctx->set.space, 3u);
    EXPECT_EQ(set("colsep '    '", 1), "");
    EXPECT_EQ(ctx->colsepText, nullptr) << "blanks only keep no text";
    EXPECT_EQ(ctx->set.space, 4u);
    // A bare COLSEP prints its usage but still returns 1, unlike the options in ValueChecksByType
    // that lack a value.
    std::string out = set("colsep", 1);
    EXPECT_NE(out.find("SET COLSEP"), std::string::npos) << out;
    EXPECT_EQ(set("colsep '|' linesize 90", 1), "");
    EXPECT_STREQ(ctx->colsepText, "|");
    EXPECT_EQ(ctx->set.lineSize, 90u);
}

TEST_F(SetCommand, EndBufTokenKeepsAndClearsItsText)
{
    EXPECT_EQ(set("endbuftoken ENDIT", 1), "");
    ASSERT_NE(ctx->endBufToken, nullptr);
    EXPECT_STREQ(ctx->endBufToken, "ENDIT");
    EXPECT_EQ(ctx->endBufTokenLength, 5u);
    // An empty text clears the token to a null pointer, not to an empty string, so code that uses
    // it has to test for null.
    EXPECT_EQ(set("endbuftoken ''", 1), "");
    EXPECT_EQ(ctx->endBufToken, nullptr);
    EXPECT_EQ(ctx->endBufTokenLength, 0u);
}

TEST_F(SetCommand, BufferSwitchesKeepEachText)
{
    ASSERT_EQ(ctx->currentBuffer, ctx->sqlBuffer);
    // Puts one line into the SQL buffer, so the switch away and back has something to lose.
    vqlcin(ctx, "select 1 from dual");
    EXPECT_EQ(set("buffer command", 1), "");
    EXPECT_EQ(ctx->currentBuffer, ctx->commandBuffer);
    EXPECT_STRNE(ctx->currentBufferName, ctx->sqlBufferName);
    // The line count belongs to the buffer now selected: 0 in the command buffer, and 1 again
    // after the return.
    EXPECT_EQ(ctx->lineCount, 0u);
    EXPECT_EQ(set("BUFFER SQL", 1), "");
    EXPECT_EQ(ctx->currentBuffer, ctx->sqlBuffer);
    EXPECT_STREQ(ctx->currentBufferName, ctx->sqlBufferName);
    ASSERT_EQ(ctx->lineCount, 1u);
    // Compares just the 18 characters of the statement, so whatever follows them in the buffer
    // does not matter.
    EXPECT_EQ(std::strncmp(ctx->bufferText, "select 1 from dual", 18), 0);
}

TEST_F(SetCommand, RefusalsBeforeAnythingIsStored)
{
    EXPECT_NE(set("constraints deferred", 0).find("2055"), std::string::npos);
    // With webEdition set, TAB is refused and keeps its value, but LINESIZE and PAGESIZE can still
    // be changed.
    ctx->webEdition = 1;
    std::string out = set("tab off", 0);
    EXPECT_NE(out.find("QU2-0852"), std::string::npos) << out;
    EXPECT_EQ(ctx->set.tab, 1u);
    EXPECT_EQ(set("linesize 150 pagesize 24", 1), "");
}

TEST_F(SetCommand, ShowmodeFramesEveryStore)
{
    EXPECT_EQ(set("showmode both", 1).find("old:"), std::string::npos) << "OFF before the store: no old display";
    std::string out = set("pagesize 40", 1);
    size_t oldAt = out.find("old:"), newAt = out.find("new:");
    ASSERT_NE(oldAt, std::string::npos) << out;
    ASSERT_NE(newAt, std::string::npos) << out;
    EXPECT_LT(oldAt, newAt);
    // The mirror of the first case: the mode is already OFF when the new value would be displayed,
    // so no new display appears.
    EXPECT_EQ(set("showmode off", 1).find("new:"), std::string::npos);
    EXPECT_EQ(set("pagesize 41", 1), "");
}

TEST_F(SetCommand, SeparatorCopyFailureEndsTheCommand)
{
    // With every allocation failing, the command must return 0 and leave no separator behind.
    // Keeping an earlier separator is checked in AFailedHandlerLeavesItsOptionAsItWas.
    testsupport::heap().failAll = true;
    EXPECT_EQ(vqlset(ctx, "colsep '|'"), 0);
    testsupport::heap().failAll = false;
    EXPECT_EQ(ctx->colsepText, nullptr);
}

// The rows run in order on one context, and a refused row must show the value of the last accepted
// one: after the question mark is taken, four refusals in a row still display hex 3f.
TEST_F(SetCommand, HandlersOfEscapeShiftFlaggerAndXmlCheck)
{
    /* Without a connection; each line is one SET, its result, a piece of
    ** what it prints (empty: nothing), then what SHOW prints afterwards. */
    struct Case {
        // The shortest accepted forms are part of the table: escch works and escc does not,
        // intermed works and inter does not, and ENTRY has to be written in full.
        const char *text;
        // The result does not follow from the message alone: SHIFTINOUT VISIBLE prints QU2-0666
        // and changes nothing, yet returns 1.
        int result;
        const char *printed;
        const char *shown;
        const char *display;
    } cases[] = {
        {"escchar $", 1, "", "escchar", "escchar \"$\" (hex 24)\n"},
        {"escch @", 1, "", "escchar", "escchar \"@\" (hex 40)\n"},
        {"escchar '?'", 1, "", "escchar", "escchar \"?\" (hex 3f)\n"},
        {"escchar #", 0, "QU2-0306: Invalid option or value\nUsage: SET ESCCHAR { OFF | @ | ? | $ }\n", "escchar",
         "escchar \"?\" (hex 3f)\n"},
        {"escchar on", 0, "Usage: SET ESCCHAR", "escchar", "escchar \"?\" (hex 3f)\n"},
        {"escchar $$", 0, "The maximum length is 1 character", "escchar", "escchar \"?\" (hex 3f)\n"},
        {"escc $", 0, "QU2-0158", "escchar", "escchar \"?\" (hex 3f)\n"},
        {"escchar off", 1, "", "escchar", "escchar OFF\n"},
        {"shiftinout", 0, "QU2-0281: The option SHIFTINOUT needs a value\nUsage: SET SHIFTINOUT { INVISIBLE | VISIBLE }",
         "shiftinout", "shiftinout INVISIBLE\n"},
        {"shift upside", 0, "Unknown SET SHIFTINOUT option \"upside\"", "shift", "shiftinout INVISIBLE\n"},
        {"shift vis", 1, "QU2-0666", "shift", "shiftinout INVISIBLE\n"},
        {"shiftinout inv", 1, "", "shift", "shiftinout INVISIBLE\n"},
        {"flagger full", 1, "", "flagger", "flagger FULL\n"},
        {"flagger intermed", 1, "", "flagger", "flagger INTERMEDIATE\n"},
        {"flagger inter", 0, "Usage: SET FLAGGER { OFF | ENTRY | INTERMEDIATE | FULL }", "flagger",
         "flagger INTERMEDIATE\n"},
        {"flagger", 0, "Usage: SET FLAGGER", "flagger", "flagger INTERMEDIATE\n"},
        {"flagger ent", 0, "Usage: SET FLAGGER", "flagger", "flagger INTERMEDIATE\n"},
        {"flagger entry", 1, "", "flagger", "flagger ENTRY\n"},
        {"flagger off", 1, "", "flagger", "flagger OFF\n"},
        {"xmloptimizationcheck on", 0,
         "QU2-0640: Not connected\nQU2-0641: SET XMLOPTIMIZATIONCHECK needs a connection to the server\n",
         "xmlopt", "xmloptimizationcheck OFF\n"},
        {"xmlopt", 0, "QU2-0265: The option XMLOPTIMIZATIONCHECK takes ON or OFF", "xmlopt",
         "xmloptimizationcheck OFF\n"},
        {"xmlformat on", 1, "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string out = set(c.text, c.result);
        if (c.printed[0] == '\0')
            EXPECT_EQ(out, "");
        else
            EXPECT_NE(out.find(c.printed), std::string::npos) << out;
        // Checked for each row, because a row that matches only a piece of the output would not
        // notice this text elsewhere in it.
        EXPECT_EQ(out.find("not available"), std::string::npos) << out;
        EXPECT_EQ(show(c.shown), c.display);
    }
    // The XMLFORMAT row gives SHOW nothing to display, so its effect is read from the fields here.
    EXPECT_EQ(ctx->set.xmlFormat, 1u);
    EXPECT_EQ(ctx->xmlDisplayOptions, 2u);
    EXPECT_EQ(ctx->wideDisplay, 0u);
}

TEST_F(SetCommand, OptionsAroundANewHandlerAreSetToo)
{
    // The handler in the middle must use up exactly its own value; if it took a word too many or
    // too few, PAGESIZE after it would not be stored.
    EXPECT_EQ(set("echo on escchar $ pagesize 33", 1), "");
    EXPECT_EQ(ctx->set.echo, 1u);
    EXPECT_EQ(ctx->set.escChar, '$');
    EXPECT_EQ(ctx->set.pageSize, 33u);
    EXPECT_NE(set("linesize 99 escchar # pagesize 44", 0).find("QU2-0306"), std::string::npos);
    EXPECT_EQ(ctx->set.lineSize, 99u);
    EXPECT_EQ(ctx->set.escChar, '$') << "a refused ESCCHAR keeps the one before";
    EXPECT_EQ(ctx->set.pageSize, 33u) << "nothing after the error is read";
    EXPECT_NE(set("shiftinout visible pagesize 45", 1).find("QU2-0666"), std::string::npos);
    EXPECT_EQ(ctx->set.shiftInOut, 0u);
    EXPECT_EQ(ctx->set.pageSize, 45u) << "a refused VISIBLE lets the command go on";
}

TEST_F(SetCommand, NamedBuffersKeepTheirOwnText)
{
    vqlcin(ctx, "select 1 from dual");
    EXPECT_EQ(set("buffer notes", 1), "");
    // The name is folded to capitals, which is why Notes finds the same buffer further down.
    EXPECT_STREQ(ctx->currentBufferName, "NOTES");
    SubstitutionVariable *v = vqlfve(ctx, "NOTES");
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->type, VAR_BUFFER);
    // A named buffer is a substitution variable of type VAR_BUFFER, and the current buffer points
    // straight at that variable's value, not at a copy.
    EXPECT_EQ(ctx->currentBuffer, reinterpret_cast<BufferValue *>(v->value));
    EXPECT_EQ(ctx->lineCount, 0u) << "a new buffer starts empty";
    vqlcin(ctx, "first note");
    vqlcin(ctx, "second note");
    EXPECT_EQ(show("buffer"), "buffer NOTES\n");

    EXPECT_EQ(set("buffer sql", 1), "");
    ASSERT_EQ(ctx->lineCount, 1u);
    EXPECT_EQ(std::strncmp(ctx->bufferText, "select 1 from dual", 18), 0);
    EXPECT_EQ(set("buffer Notes", 1), "") << "the name in any case";
    // Coming back has to restore both lines typed before the switch to SQL.
    ASSERT_EQ(ctx->lineCount, 2u);
    EXPECT_STREQ(ctx->bufferLines[1].start, "second note");
    EXPECT_EQ(vqlfve(ctx, "NOTES"), v) << "selected again, not made again";

    /* A variable of another type is no buffer; the command goes on. */
    vqldf1(ctx, "plain", "text");
    std::string out = set("buffer plain pagesize 21", 1);
    EXPECT_NE(out.find("QU2-0271: PLAIN is a substitution variable of another type"), std::string::npos) << out;
    // The refused switch leaves NOTES selected, and the page size after it is still set.
    EXPECT_STREQ(ctx->currentBufferName, "NOTES");
    EXPECT_EQ(ctx->set.pageSize, 21u);
    out = set("buffer 'a-b' pagesize 22", 1);
    EXPECT_NE(out.find("QU2-0394: The buffer A-B could not be created"), std::string::npos) << out;
    EXPECT_EQ(ctx->set.pageSize, 22u);
    EXPECT_EQ(set("buffer sql", 1), "");
}

TEST_F(SetCommand, AFailedHandlerLeavesItsOptionAsItWas)
{
    /* FEEDBACK ONLY raised the fast settings before the word after it was
    ** refused; SQL_ID had defined _SQL_ID. */
    EXPECT_NE(set("feedback only nonsense", 0).find("nonsense"), std::string::npos);
    EXPECT_EQ(ctx->feedbackOnly, 0u);
    // 6, 15, 1 and 0 are the values from before the command; each has to be put back, not just the
    // feedback count.
    EXPECT_EQ(ctx->set.feedback, 6u);
    EXPECT_EQ(ctx->set.arraySize, 15u);
    EXPECT_EQ(ctx->set.rowPrefetch, 1u);
    EXPECT_EQ(ctx->set.statementCache, 0u);
    EXPECT_EQ(ctx->csvSavedDefaults, 0u);
    EXPECT_NE(set("feedback 5 sql_id nonsense", 0).find("QU2-0158"), std::string::npos);
    EXPECT_EQ(ctx->sqlIdFeedback, 0u);
    EXPECT_EQ(vqlfve(ctx, "_SQL_ID"), nullptr);
    // The 5 was read before the bad word, yet it is not kept: one option with its words is taken
    // whole or not at all, unlike separate pairs.
    EXPECT_EQ(ctx->set.feedback, 6u);

    /* SECUREDCOL's ON or OFF is stored before its words are read. */
    EXPECT_EQ(set("securedcol on unknown 'kept'", 1), "");
    // Both the switch and the text set by the command before must survive the refusal. The later
    // cases check the other direction, where a refused ON must leave the option off.
    EXPECT_NE(set("securedcol off extra", 0).find("QU2-1532"), std::string::npos);
    EXPECT_EQ(ctx->set.securedCol.on, 1u);
    EXPECT_STREQ(ctx->set.securedCol.unknown, "kept");
    EXPECT_EQ(set("securedcol off", 1), "");
    EXPECT_NE(set("securedcol on colour red", 0).find("QU2-1533"), std::string::npos);
    EXPECT_EQ(ctx->set.securedCol.on, 0u);
    EXPECT_NE(set("securedcol on unknown 'open", 0).find("QU2-1535"), std::string::npos);
    EXPECT_EQ(ctx->set.securedCol.on, 0u);

    /* Short of memory: the separator (its work area is had, its copy not),
    ** the line width and the history. */
    EXPECT_EQ(set("colsep '|'", 1), "");
    // The heap counts allocations, so this lets the next one through and fails the one after it.
    testsupport::heap().failAt = testsupport::heap().allocations + 2;
    EXPECT_EQ(vqlset(ctx, "colsep '<>'"), 0);
    testsupport::heap().failAt = 0;
    testsupport::heap().failAll = true;
    EXPECT_EQ(vqlset(ctx, "linesize 32000"), 0);
    EXPECT_EQ(vqlset(ctx, "history 50"), 0);
    testsupport::heap().failAll = false;
    // The fields still hold the values from before the failed commands, so no option was stored
    // ahead of the memory it needs.
    EXPECT_EQ(ctx->set.lineSize, 80u);
    EXPECT_EQ(ctx->set.history, 0u);
    EXPECT_EQ(ctx->set.space, 1u);
    ASSERT_NE(ctx->colsepText, nullptr);
    EXPECT_STREQ(ctx->colsepText, "|");
    // After the failed 32000, an ordinary line size must still work and give a buffer that matches
    // it.
    EXPECT_EQ(set("linesize 100", 1), "");
    EXPECT_EQ(ctx->lineBufferSize, 100u * ctx->nlsLanguage->charset->maxBytesPerChar);
}

} // namespace
