// The SET option table: its 123 rows in order, option words and their
// abbreviations, the value field of every identifier, the defaults that
// construction stores, the text renderer for each kind of value with its
// bounds, and the session and date-format answers of the embedding interface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support_counting_os.h"
#include "admin/vqladm.h"
#include "driver/vqlini.h"
#include "report/vqlrpt.h"
#include "exec/vqlses.h"
#include "state/vqlsso.h"
#include "driver/vqlvsn.h"

namespace {

// Runs each test on a fresh instance. The helpers go from an option's identifier to its table row
// and from there to its rendered text, so a test can name options without knowing row numbers.
class SetTable : public testsupport::InstanceTest {
protected:
    // The output gathers over the whole test, so a test that looks for a message from one
    // particular call has to clear it first.
    std::string output() { return testsupport::heap().output; }

    // Identifiers and row numbers are separate numberings: linesize has identifier 37 but stands
    // in row 44. The renderer takes rows, so every identifier has to pass through here.
    uint32_t rowOf(uint32_t id)
    {
        // 999 lies beyond the 123 rows, so a lookup that reported success without storing an index
        // would not pass for row 0.
        uint32_t index = 999;
        EXPECT_EQ(vqlssoidtoindex(ctx, id, &index), 0) << id;
        return index;
    }
    /* The rendered text of an option, or "<fail>". */
    std::string render(uint32_t id, uint32_t size = 4096)
    {
        // Filled with a visible byte, so that an emptied buffer can be told from one the renderer
        // never touched.
        std::vector<char> buffer(size, 'x');
        if (vqlssogetv2(ctx, rowOf(id), buffer.data(), size) != 0) {
            EXPECT_EQ(buffer[0], '\0') << "a refused text leaves the buffer empty";
            return "<fail>";
        }
        return std::string(buffer.data());
    }

};

// Needs no instance: the table is constant data that can be read before any context exists.
TEST(SetTableRows, AllRowsInTableOrderThenTheEnd)
{
    const char *const names[] = {
        "all", "appinfo", "arraysize", "autocommit", "autoprint", "autorecovery", "autotrace", "blockterminator",
        "btitle", "buffer", "case", "closecursor", "cmdsep", "colinvisible", "coljson", "colsep", "command",
        "compatibility", "con_name", "con_id", "concat", "constraints", "copycommit", "copytypecheck", "define",
        "describe", "document", "echo", "editfile", "embedded", "endbuftoken", "errors", "errorlogging", "escape",
        "escchar", "exitcommit", "feedback", "flagger", "flush", "fullcolname", "heading", "headsep", "history",
        "instance", "linesize", "lno", "loboffset", "lobprefetch", "logsource", "long", "longchunksize", "markup",
        "maxdata", "newpage", "null", "numformat", "numwidth", "oscode", "pagesize", "parameters", "pause", "pdbs",
        "pdbdetails", "pno", "recsep", "recsepchar", "recyclebin", "release", "repfooter", "repheader", "role",
        "rowlimit", "rowprefetch", "scan", "securedcol", "serveroutput", "sga", "shiftinout", "showmode", "space",
        "spool", "sql", "sqlblanklines", "sqlcase", "sqlcode", "sqlcontinue", "sqlnumber", "quilletcompatibility",
        "sqlprefix", "sqlprompt", "sqlterminator", "statementcache", "suffix", "tab", "termout", "time", "timing",
        "transaction", "trigger", "trimout", "trimspool", "truncate", "ttitle", "underline", "user", "verify",
        "wrap", "xmloptimizationcheck", "xquery", "spparameters", "edition", "_at_10_1", "_copylowvalue",
        "_copynumbertofloat", "_zdxclientversion", "_prelim", "_restrict", "_so_10_1", "_showrowship", "_vfstype",
        "xmlformat", "_12.1_longident", "_12.1_pdb"};
    // Adding or removing a row without changing this list stops the build, which also keeps the
    // loop below inside the array.
    static_assert(std::size(names) == SET_OPTION_COUNT);
    // Stops at the first difference, because one inserted row would shift every row after it and
    // report them all.
    for (uint32_t i = 0; i < SET_OPTION_COUNT; ++i)
        ASSERT_STREQ(vqlsso_opttab[i].keyword, names[i]) << "row " << i;
    // The entry after the last row has a null keyword, which marks the end for a reader that walks
    // the table without the count.
    EXPECT_EQ(vqlsso_opttab[SET_OPTION_COUNT].keyword, nullptr);
    // Finds a row by its expected name, which the loop above has already matched with the keyword
    // in the table. An unlisted name yields the end row, whose columns then fail the checks.
    auto row = [&](const char *name) -> const SetOptionDescriptor & {
        for (uint32_t i = 0; i < SET_OPTION_COUNT; ++i)
            if (std::strcmp(names[i], name) == 0)
                return vqlsso_opttab[i];
        return vqlsso_opttab[SET_OPTION_COUNT];
    };

    // A few rows in full: the columns that SET, SHOW and STORE SET read.
    const SetOptionDescriptor &lin = row("linesize");
    EXPECT_EQ(lin.identifier, 37u);
    // The shortest abbreviation accepted: LIN finds the row and LI does not, as the test of option
    // words shows.
    EXPECT_EQ(lin.minimum, 3u);
    EXPECT_EQ(lin.flags, SETFLAG_SET | SETFLAG_SHOW | SETFLAG_STORE | SETFLAG_VARIABLE);
    EXPECT_EQ(lin.valueType, SETTYPE_INT | SETTYPE_STORE);
    EXPECT_EQ(lin.valueMinimum, 1);
    EXPECT_EQ(lin.valueMaximum, 32767);
    EXPECT_EQ(lin.displayClass, SETCLASS_ALL);
    const SetOptionDescriptor &esc = row("escape");
    // The two bits together mean that the option takes ON, OFF or a single character.
    EXPECT_EQ(esc.valueType, SETTYPE_ONOFF | SETTYPE_CHAR);
    EXPECT_EQ(esc.valueMinimum, '\\') << "ON restores the default character";
    EXPECT_EQ(esc.valueMaximum, 1);
    const SetOptionDescriptor &prompt = row("sqlprompt");
    EXPECT_EQ(prompt.valueMaximum, 51) << "a text row holds one more than its longest value";
    EXPECT_EQ(prompt.flags & SETFLAG_WEB_REFUSED, SETFLAG_WEB_REFUSED);
    const SetOptionDescriptor &prelim = row("_prelim");
    EXPECT_EQ(prelim.displayClass, SETCLASS_NAMED) << "hidden settings are not in SHOW ALL";
    EXPECT_EQ(row("rowlimit").valueType, SETTYPE_OWN | SETTYPE_STORE) << "ROWLIMIT";
    EXPECT_EQ(row("history").valueType, SETTYPE_ONOFF | SETTYPE_INT | SETTYPE_STORE) << "HISTORY";
}

// The abbreviations overlap, and the table order and the shortest length of each row settle them
// together. TIM finds time, which stands before timing, while TIMI is no prefix of time and goes
// on to timing. Order alone does not decide: sqlcode stands before sqlcontinue, yet SQLCO is
// sqlcontinue because sqlcode wants its whole word.
TEST_F(SetTable, OptionWordsAndAbbreviations)
{
    struct Case {
        const char *text;
        const char *row; // null: no row matches
    };
    const Case cases[] = {
        {"LIN 100", "linesize"}, {"LINESIZE 100", "linesize"}, {"LI 100", nullptr},
        {"HEAD OFF", "heading"}, {"HEADS |", "headsep"}, {"HEADSEP", "headsep"}, {"HEA", "heading"},
        {"TI ON", "time"}, {"TIM ON", "time"}, {"TIMI ON", "timing"}, {"TIMING", "timing"},
        {"AUTO ON", "autocommit"}, {"AUTOP ON", "autoprint"}, {"AUTOT ON", "autotrace"}, {"autorec", nullptr},
        {"AUTORECOVERY ON", "autorecovery"}, {"SQLP x", "sqlprompt"}, {"SQLPRE #", "sqlprefix"},
        {"SQLT", "sqlterminator"}, {"SQLC", "sqlcase"}, {"SQLCO", "sqlcontinue"}, {"SQLCODE", "sqlcode"},
        {"ECH", nullptr}, {"ECHO", "echo"}, {"Pages 20", "pagesize"}, {"lin100", "linesize"},
        {"SERVEROUT ON", "serveroutput"}, {"SERVEROU", nullptr}, {"wra", "wrap"}, {"tru", "truncate"},
        {"_PRELIM", "_prelim"}, {"_prel", nullptr}, {"_12.1_pdb on", "_12.1_pdb"}, {"desc", "describe"},
        {"QUILLETCOMPAT 10.2", "quilletcompatibility"}, {"quilletcompa", nullptr}, {"nosuch", nullptr}, {"constraints", "constraints"},
    };
    // vqlssofind returns the row number plus one, which leaves 0 for a word that matches no row
    // and -1 for a text without any word. That is why the row is read at row - 1.
    for (const Case &c : cases) {
        uint32_t consumed = 0;
        int row = vqlssofind(ctx, c.text, &consumed);
        if (c.row == nullptr)
            EXPECT_EQ(row, 0) << c.text;
        else if (row <= 0)
            ADD_FAILURE() << c.text << " matched no row";
        else
            EXPECT_STREQ(vqlsso_opttab[row - 1].keyword, c.row) << c.text;
    }
    uint32_t consumed = 0;
    // linesize is row 44, hence 45. The consumed count of 5 is two blanks and the three letters of
    // "lin"; the blank before 100 is left to the caller.
    EXPECT_EQ(vqlssofind(ctx, "  lin 100", &consumed), 45);
    EXPECT_EQ(consumed, 5u) << "the blanks and the word as typed";
    EXPECT_EQ(vqlssofind(ctx, "", &consumed), -1);
    EXPECT_EQ(vqlssofind(ctx, "   ", &consumed), -1);
    // The search itself reports nothing, even for unknown words; whether to complain is left to
    // the command that called it.
    EXPECT_EQ(output(), "");
}

// Compares addresses, not values: SET and SHOW must reach the very field that the rest of the
// program reads, so a copy would not do.
TEST_F(SetTable, ValueFieldOfEachIdentifier)
{
    EXPECT_EQ(vqlssovar(ctx, SETOPT_LINESIZE), &ctx->set.lineSize);
    EXPECT_EQ(vqlssovar(ctx, SETOPT_SQLPROMPT), ctx->sqlPrompt);
    EXPECT_EQ(vqlssovar(ctx, SETOPT_CMDSEP), &ctx->special.cmdSep);
    // EDITFILE is a heap text, so its field is the pointer itself and the caller gets the address
    // of that pointer. SQLPROMPT above is an array inside the context and gives its first byte.
    EXPECT_EQ(vqlssovar(ctx, SETOPT_EDITFILE), &ctx->editFileName);
    EXPECT_EQ(vqlssovar(ctx, SETOPT_SQLCODE), &ctx->sqlcode);
    EXPECT_EQ(vqlssovar(ctx, SETOPT_ROWLIMIT), &ctx->set.rowLimit);
    EXPECT_EQ(vqlssovar(ctx, SETOPT_WRAP), vqlssovar(ctx, SETOPT_TRUNCATE)) << "WRAP and TRUNCATE share a word";
    // For this option and the next two the context holds only a pointer, and the answer is the
    // record it points to rather than the place of the pointer.
    EXPECT_EQ(vqlssovar(ctx, SETOPT_APPINFO), ctx->appInfoStack);
    EXPECT_EQ(vqlssovar(ctx, SETOPT_MARKUP), ctx->markup);
    EXPECT_EQ(vqlssovar(ctx, SETOPT_TTITLE), ctx->ttitle);
    EXPECT_EQ(vqlssovar(ctx, SETOPT_PRELIM), &ctx->session->preliminaryRequested);
    EXPECT_EQ(vqlssovar(ctx, SETOPT_SPOOL), nullptr) << "no spool record yet";
    EXPECT_EQ(vqlssovar(ctx, SETOPT_PDBDETAILS), nullptr);
    EXPECT_EQ(vqlssovar(ctx, SETOPT_ALL), nullptr);
    EXPECT_EQ(output(), "") << "an option without a field is not an error";

    // Every row's field lies inside the context or is reached through it.
    for (uint32_t i = 0; i < SET_OPTION_COUNT; ++i) {
        const SetOptionDescriptor &row = vqlsso_opttab[i];
        // A row without a reach function gives its field as an offset and a size from the start of
        // the context. Rows that do have one are left out, since their fields may lie in another
        // record, as the session's do.
        if (row.reach == nullptr && row.fieldKind != SetFieldKind::none) {
            EXPECT_LE(row.fieldOffset + row.fieldSize, sizeof(ClientContext)) << row.keyword;
        }
    }

    // None of these identifiers has a row. Unlike an option that merely lacks a field, they return
    // null with a message that names the identifier.
    for (uint32_t id : {0u, 1u, 21u, 92u, 138u, 4000u}) {
        // Emptied for every identifier, so that a message left by an earlier one cannot satisfy
        // the search.
        testsupport::heap().output.clear();
        EXPECT_EQ(vqlssovar(ctx, id), nullptr) << id;
        EXPECT_NE(output().find("state 2125, values " + std::to_string(id)), std::string::npos) << output();
    }
}

TEST_F(SetTable, RowOfAnIdentifier)
{
    // Starts at a value that is not the answer, so the 0 expected for the first row must really
    // have been stored.
    uint32_t index = 7;
    EXPECT_EQ(vqlssoidtoindex(ctx, SETOPT_ALL, &index), 0);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(vqlssoidtoindex(ctx, SETOPT_PDB_12_1, &index), 0);
    // The last of the 123 rows, counted from 0.
    EXPECT_EQ(index, 122u);
    EXPECT_EQ(vqlssoidtoindex(ctx, SETOPT_PDBDETAILS, &index), 0);
    EXPECT_EQ(index, 62u);
    index = 7;
    // An unknown identifier returns 1, overwrites the index with 0 and stays silent. The 0 is also
    // the row of ALL, so a caller has to look at the result before it uses the index.
    EXPECT_EQ(vqlssoidtoindex(ctx, 21, &index), 1);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(output(), "");
    // A missing result pointer is a caller's mistake and is reported, unlike the unknown
    // identifier before it.
    EXPECT_EQ(vqlssoidtoindex(ctx, SETOPT_ALL, nullptr), 1);
    EXPECT_NE(output().find("state 2410"), std::string::npos);
}

TEST_F(SetTable, DefaultsAfterConstruction)
{
    struct Case {
        uint32_t id;
        const char *text;
    };
    // Each text ends with a line feed, and APPINFO has two lines, its state and then its text. A
    // changed default or a changed rendering both show up here, since the texts come from a newly
    // built instance.
    const Case cases[] = {
        {SETOPT_ARRAYSIZE, "15\n"}, {SETOPT_LINESIZE, "80\n"}, {SETOPT_PAGESIZE, "14\n"}, {SETOPT_LONG, "80\n"},
        {SETOPT_LONGCHUNKSIZE, "80\n"}, {SETOPT_NUMWIDTH, "10\n"}, {SETOPT_LOBOFFSET, "1\n"},
        {SETOPT_ROWPREFETCH, "1\n"}, {SETOPT_LOBPREFETCH, "0\n"}, {SETOPT_COPYCOMMIT, "0\n"}, {SETOPT_MAXDATA, "0\n"},
        {SETOPT_STATEMENTCACHE, "0\n"}, {SETOPT_FEEDBACK, "6\n"}, {SETOPT_NEWPAGE, "1\n"},
        {SETOPT_AUTOCOMMIT, "OFF\n"}, {SETOPT_AUTOPRINT, "OFF\n"}, {SETOPT_ECHO, "OFF\n"},
        {SETOPT_HEADING, "ON\n"}, {SETOPT_VERIFY, "ON\n"}, {SETOPT_TAB, "ON\n"}, {SETOPT_TERMOUT, "ON\n"},
        {SETOPT_TRIMSPOOL, "OFF\n"}, {SETOPT_FLUSH, "ON\n"}, {SETOPT_SQLNUMBER, "ON\n"},
        {SETOPT_EXITCOMMIT, "ON\n"}, {SETOPT_COPYTYPECHECK, "ON\n"}, {SETOPT_TIME, "OFF\n"},
        {SETOPT_TIMING, "OFF\n"}, {SETOPT_WRAP, "ON\n"}, {SETOPT_XMLOPTIMIZATIONCHECK, "OFF\n"},
        {SETOPT_BLOCKTERMINATOR, ".\n"}, {SETOPT_CMDSEP, "OFF\n"}, {SETOPT_CONCAT, ".\n"}, {SETOPT_DEFINE, "&\n"},
        {SETOPT_ESCAPE, "OFF\n"}, {SETOPT_ESCCHAR, "OFF\n"}, {SETOPT_HEADSEP, "|\n"}, {SETOPT_RECSEPCHAR, " \n"},
        {SETOPT_SQLPREFIX, "#\n"}, {SETOPT_SQLTERMINATOR, ";\n"}, {SETOPT_UNDERLINE, "-\n"},
        {SETOPT_NULL, "\n"}, {SETOPT_NUMFORMAT, "\n"}, {SETOPT_SQLPROMPT, "SQL> \n"}, {SETOPT_SQLCONTINUE, "> \n"},
        {SETOPT_SUFFIX, "sql\n"}, {SETOPT_EDITFILE, "vqledt.buf\n"}, {SETOPT_INSTANCE, "local\n"},
        {SETOPT_LOGSOURCE, " \n"}, {SETOPT_ENDBUFTOKEN, " \n"}, {SETOPT_COLSEP, " \n"},
        {SETOPT_APPINFO, "OFF\nQuillet\n"}, {SETOPT_AUTOTRACE, "OFF\n"}, {SETOPT_COMPATIBILITY, "NATIVE\n"},
        {SETOPT_FLAGGER, "OFF\n"}, {SETOPT_PAUSE, "OFF\n"}, {SETOPT_RECSEP, "WRAP\n"}, {SETOPT_SHOWMODE, "OFF\n"},
        {SETOPT_SQLCASE, "MIXED\n"}, {SETOPT_SHIFTINOUT, "invisible\n"}, {SETOPT_SERVEROUTPUT, "OFF\n"},
        {SETOPT_DESCRIBE, "DEPTH 1 LINENUM OFF INDENT ON\n"}, {SETOPT_QUILLETCOMPATIBILITY, "23.1.0\n"},
        {SETOPT_SECUREDCOL, "OFF\n"}, {SETOPT_ROWLIMIT, "0\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(render(c.id), c.text) << vqlsso_opttab[rowOf(c.id)].keyword;

    // Values without a text form, read from their fields.
    const SetOptionWords &s = ctx->set;
    EXPECT_EQ(s.space, 1u);
    EXPECT_EQ(s.scan, 1u);
    EXPECT_EQ(s.document, 1u);
    EXPECT_EQ(s.history, 0u);
    EXPECT_EQ(s.pageNumber, 0u);
    EXPECT_EQ(s.truncate, 0u);
    EXPECT_EQ(s.serverOutput.size, 0u) << "SIZE UNLIMITED";
    EXPECT_EQ(s.serverOutput.format, 0u) << "FORMAT WORD_WRAPPED";
    EXPECT_EQ(ctx->errorLogState, 0u);

    std::string markup = render(SETOPT_MARKUP);
    // rfind with position 0 matches only at the very start of the text. The beginning, the middle
    // and the end are checked apart, so the style text inside HEAD need not be repeated here.
    EXPECT_EQ(markup.rfind("HTML OFF HEAD \"<style type='text/css'>", 0), 0u) << markup;
    EXPECT_NE(markup.find("\" BODY \"\" TABLE \"border='1' width='90%' align='center' summary='Script output'\""),
              std::string::npos)
        << markup;
    EXPECT_NE(markup.find("\" SPOOL OFF ENTMAP ON PRE OFF\n"), std::string::npos) << markup;
    EXPECT_EQ(output(), "");
}

// One instance is changed step by step, so an earlier setting stays in force until a later line
// replaces it.
TEST_F(SetTable, RendererForEachKindOfValue)
{
    SetOptionWords &s = ctx->set;
    // WRAP has no field of its own. It is the inverse of the truncate word, so 1 renders as OFF.
    s.truncate = 1;
    EXPECT_EQ(render(SETOPT_WRAP), "OFF\n");
    s.autocommit.mode = 1;
    EXPECT_EQ(render(SETOPT_AUTOCOMMIT), "IMMEDIATE\n");
    s.autocommit.mode = 3;
    EXPECT_EQ(render(SETOPT_AUTOCOMMIT), "CHANGE\n");
    // The mode is still 3 here, which alone would render as CHANGE; the batch count is looked at
    // first.
    s.autocommit.batchCount = 5;
    EXPECT_EQ(render(SETOPT_AUTOCOMMIT), "5\n") << "a batch count above 1 wins";
    s.compatibility = 2;
    EXPECT_EQ(render(SETOPT_COMPATIBILITY), "V7\n");
    s.compatibility = 3;
    EXPECT_EQ(render(SETOPT_COMPATIBILITY), " V8\n");
    // Only 0 and 1 become words. From 2 on the number itself is the text, as 25 shows.
    s.feedback = 0;
    EXPECT_EQ(render(SETOPT_FEEDBACK), "OFF\n");
    s.feedback = 1;
    EXPECT_EQ(render(SETOPT_FEEDBACK), "ON\n");
    s.feedback = 25;
    EXPECT_EQ(render(SETOPT_FEEDBACK), "25\n");
    // 1000 is the stored form of NONE, while 0 is an ordinary value and is shown as a number.
    s.newPage = 1000;
    EXPECT_EQ(render(SETOPT_NEWPAGE), "NONE\n");
    s.newPage = 0;
    EXPECT_EQ(render(SETOPT_NEWPAGE), "0\n");
    s.pause.on = 1;
    std::strcpy(s.pause.text, "Press return");
    EXPECT_EQ(render(SETOPT_PAUSE), "ON\nPress return\n");
    s.recsep = 2;
    EXPECT_EQ(render(SETOPT_RECSEP), "EACH\n");
    s.showMode = 3;
    EXPECT_EQ(render(SETOPT_SHOWMODE), "BOTH\n");
    s.sqlCase = 2;
    EXPECT_EQ(render(SETOPT_SQLCASE), "LOWER\n");
    s.shiftInOut = 1;
    EXPECT_EQ(render(SETOPT_SHIFTINOUT), "visible\n");
    s.flagger = 2;
    EXPECT_EQ(render(SETOPT_FLAGGER), "INTERMEDIATE\n");
    // The members are the switch, the size and the format. A size of 0 stands for UNLIMITED, and
    // the formats 0, 1 and 2 are WORD_WRAPPED, WRAPPED and TRUNCATED.
    s.serverOutput = ServerOutputSetting{1, 20000, 1};
    EXPECT_EQ(render(SETOPT_SERVEROUTPUT), "ON SIZE 20000 FORMAT WRAPPED\n");
    s.serverOutput = ServerOutputSetting{1, 0, 2};
    EXPECT_EQ(render(SETOPT_SERVEROUTPUT), "ON SIZE UNLIMITED FORMAT TRUNCATED\n");
    // After the depth, the members do not read as plain on flags in the printed order: 0 and 1
    // here give LINENUM ON and INDENT OFF.
    s.describe = DescribeSetting{7, 0, 1};
    EXPECT_EQ(render(SETOPT_DESCRIBE), "DEPTH 7 LINENUM ON INDENT OFF\n");
    s.securedCol.on = 1;
    EXPECT_EQ(render(SETOPT_SECUREDCOL), "ON\n");
    // Only the texts that are set get a line. The unauthorized text comes before the unknown one
    // whatever the order in which they were stored, as the next step shows.
    std::strcpy(s.securedCol.unknown, "??");
    EXPECT_EQ(render(SETOPT_SECUREDCOL), "ON\n??\n");
    std::strcpy(s.securedCol.unauthorized, "hidden");
    EXPECT_EQ(render(SETOPT_SECUREDCOL), "ON\nhidden\n??\n");
    // Ten digits that still fit a signed 32-bit number, whose largest value is 2147483647.
    s.rowLimit = 2000000000;
    EXPECT_EQ(render(SETOPT_ROWLIMIT), "2000000000\n");
    s.lineSize = 32767;
    EXPECT_EQ(render(SETOPT_LINESIZE), "32767\n");
    s.xmlOptimizationCheck = 1;
    EXPECT_EQ(render(SETOPT_XMLOPTIMIZATIONCHECK), "ON\n");

    // The special characters share one rule: 0 means OFF, and any other value is shown as the
    // character itself.
    ctx->special.cmdSep = ';';
    EXPECT_EQ(render(SETOPT_CMDSEP), ";\n");
    ctx->special.define = 0;
    EXPECT_EQ(render(SETOPT_DEFINE), "OFF\n");
    std::strcpy(s.nullText, "(null)");
    EXPECT_EQ(render(SETOPT_NULL), "(null)\n");

    // The mode is a set of bits. ON or TRACEONLY gives the first word, and each report bit adds
    // its own word after it.
    ctx->autotrace->mode = AUTOTRACE_ON | AUTOTRACE_EXPLAIN | AUTOTRACE_STATISTICS;
    EXPECT_EQ(render(SETOPT_AUTOTRACE), "ON EXPLAIN STATISTICS\n");
    ctx->autotrace->mode = AUTOTRACE_TRACEONLY | AUTOTRACE_STATISTICS;
    EXPECT_EQ(render(SETOPT_AUTOTRACE), "TRACEONLY STATISTICS\n");
    ctx->appInfoStack->on = 1;
    EXPECT_EQ(render(SETOPT_APPINFO), "ON\nQuillet\n");

    // The version is kept packed in one number, and the renderer has to unpack it. Only the first
    // three of the five parts are shown.
    ctx->quilletCompatibility = vqlvsnpack(10, 2, 0, 0, 0);
    EXPECT_EQ(render(SETOPT_QUILLETCOMPATIBILITY), "10.2.0\n");
    ctx->quilletCompatibility = vqlvsnpack(19, 3, 0, 0, 0);
    EXPECT_EQ(render(SETOPT_QUILLETCOMPATIBILITY), "19.3.0\n") << "the layout from release 18 on";
    ctx->quilletCompatibility = vqlvsnpack(7, 3, 4, 0, 0);
    EXPECT_EQ(render(SETOPT_QUILLETCOMPATIBILITY), "7.3.4\n");

    EXPECT_EQ(output(), "");
}

TEST_F(SetTable, HeapTextsAndTheColumnSeparator)
{
    // Takes the pointer by reference so that the context's own field is changed. The old text is
    // freed first and the new one comes from the instance's allocator, because the field owns its
    // text and it is later freed with vqlfre.
    auto replace = [&](char *&field, const char *text) {
        vqlfre(ctx, field);
        field = static_cast<char *>(vqlaloe(ctx, std::strlen(text) + 1));
        std::strcpy(field, text);
    };
    // Three blanks come out as one, so the rendered text does not tell how wide a blank separator
    // is. The blanks around a visible character are kept, as the next case shows.
    replace(ctx->colsepText, "   ");
    EXPECT_EQ(render(SETOPT_COLSEP), " \n") << "only blanks";
    replace(ctx->colsepText, " | ");
    EXPECT_EQ(render(SETOPT_COLSEP), " | \n");
    vqlfre(ctx, ctx->colsepText);
    // Cleared right after the free, so that neither the renderer nor a later free meets the old
    // address.
    ctx->colsepText = nullptr;
    EXPECT_EQ(render(SETOPT_COLSEP), " \n");

    vqlfre(ctx, ctx->editFileName);
    ctx->editFileName = nullptr;
    EXPECT_EQ(render(SETOPT_EDITFILE), " \n") << "a missing text";
    replace(ctx->logSourceText, "/opt/zendal");
    EXPECT_EQ(render(SETOPT_LOGSOURCE), "/opt/zendal\n");

    // ENDBUFTOKEN is kept with its own length.
    replace(ctx->endBufToken, "GOGO");
    // The length leaves out the NUL and has to change together with the text, which is why the two
    // are also cleared together below.
    ctx->endBufTokenLength = 4;
    EXPECT_EQ(render(SETOPT_ENDBUFTOKEN), "GOGO\n");
    vqlfre(ctx, ctx->endBufToken);
    ctx->endBufToken = nullptr;
    ctx->endBufTokenLength = 0;
    EXPECT_EQ(output(), "");
}

// These options are real rows, yet the text renderer refuses them. A caller such as STORE SET
// cannot expect a text for every row that it can find.
TEST_F(SetTable, OptionsWithoutATextForm)
{
    for (uint32_t id : {SETOPT_ALL, SETOPT_BTITLE, SETOPT_BUFFER, SETOPT_CASE, SETOPT_DOCUMENT, SETOPT_LNO,
                        SETOPT_PNO, SETOPT_RELEASE, SETOPT_SPACE, SETOPT_SPOOL, SETOPT_SQLCODE, SETOPT_TRUNCATE,
                        SETOPT_USER, SETOPT_ERRORLOGGING, SETOPT_HISTORY, SETOPT_XQUERY, SETOPT_XMLFORMAT,
                        SETOPT_PRELIM, SETOPT_AT_10_1, SETOPT_PDBDETAILS}) {
        testsupport::heap().output.clear();
        EXPECT_EQ(render(id), "<fail>") << id;
        // The message gives the row number, where the message of vqlssovar gives the identifier;
        // the two must not be mixed up when reading a report.
        EXPECT_NE(output().find("state 2126, values " + std::to_string(rowOf(id))), std::string::npos) << output();
    }
    // A value outside its list has no word either.
    ctx->set.flagger = 9;
    // The value is used to pick a word from a list, so a number beyond the list has to be refused
    // and not read past its end.
    EXPECT_EQ(render(SETOPT_FLAGGER), "<fail>");
}

// The renderer writes either the whole text or an empty one, never a shortened text that could be
// taken for the real value.
TEST_F(SetTable, RendererStaysInsideItsBuffer)
{
    // "SQL> \n" is 6 bytes: it needs 7 with its NUL.
    const uint32_t row = rowOf(SETOPT_SQLPROMPT);
    char guarded[16];
    // 1 holds nothing but the NUL, 2 is far too small, and 6 is the edge: the text fits but its
    // NUL does not.
    for (uint32_t size : {1u, 2u, 6u}) {
        std::memset(guarded, 'x', sizeof guarded);
        testsupport::heap().output.clear();
        EXPECT_EQ(vqlssogetv2(ctx, row, guarded, size), 1) << size;
        EXPECT_EQ(guarded[0], '\0');
        // The array is larger than the size passed in, so a write beyond that size lands in bytes
        // that can be checked.
        for (uint32_t i = size; i < sizeof guarded; ++i)
            ASSERT_EQ(guarded[i], 'x') << "byte " << i << " written with size " << size;
        // The message carries the row, the length of the text without its NUL and the size
        // offered, so 6 and 6 together still mean one byte too few.
        EXPECT_NE(output().find("state 2127, values " + std::to_string(row) + ", 6 and " + std::to_string(size)),
                  std::string::npos)
            << output();
    }
    std::memset(guarded, 'x', sizeof guarded);
    EXPECT_EQ(vqlssogetv2(ctx, row, guarded, 7), 0);
    EXPECT_STREQ(guarded, "SQL> \n");

    testsupport::heap().output.clear();
    // A missing buffer and a size of 0 leave no place even for the NUL, so they are refused under
    // a state of their own.
    EXPECT_EQ(vqlssogetv2(ctx, row, nullptr, 10), 1);
    EXPECT_EQ(vqlssogetv2(ctx, row, guarded, 0), 1);
    EXPECT_NE(output().find("state 2416"), std::string::npos);
    testsupport::heap().output.clear();
    // The end row is the first index that is not an option. It gets the same refusal as a row
    // without a text form.
    EXPECT_EQ(vqlssogetv2(ctx, SET_OPTION_COUNT, guarded, sizeof guarded), 1) << "the end row has no value";
    EXPECT_NE(output().find("state 2126"), std::string::npos);
}

TEST_F(SetTable, SessionDateFormat)
{
    char buffer[16];
    EXPECT_EQ(vqlssogetdatefmt(ctx, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "DD-MON-YY");
    EXPECT_EQ(vqlssogetdatefmt(ctx, buffer, 10), 0) << "nine characters and the NUL";
    EXPECT_STREQ(buffer, "DD-MON-YY");
    std::memset(buffer, 'x', sizeof buffer);
    // One byte less than "DD-MON-YY" and its NUL need. Only the first byte is written, which the
    // untouched second byte shows.
    EXPECT_EQ(vqlssogetdatefmt(ctx, buffer, 9), 1);
    EXPECT_STREQ(buffer, "") << "a format that does not fit leaves the buffer empty";
    EXPECT_EQ(buffer[1], 'x');
    // A format that is too long for the buffer returns 1 without a message, whereas the wrong
    // calls below are reported.
    EXPECT_EQ(output(), "");

    EXPECT_EQ(vqlssogetdatefmt(ctx, nullptr, 10), 1);
    EXPECT_NE(output().find("state 2406"), std::string::npos);
    // The record still belongs to the context, so its pointer is kept and put back rather than
    // lost.
    SessionDateFormat *kept = ctx->sessionDateFormat;
    ctx->sessionDateFormat = nullptr;
    EXPECT_EQ(vqlssogetdatefmt(ctx, buffer, sizeof buffer), 1);
    EXPECT_NE(output().find("state 2405"), std::string::npos);
    ctx->sessionDateFormat = kept;
}

TEST_F(SetTable, SessionInformation)
{
    // Neither 9 nor the "x" in the buffers is a possible answer here, so the zero and the empty
    // texts must have been written by the call.
    uint32_t status = 9;
    char user[8] = "x", database[8] = "x";
    EXPECT_EQ(vqlssosesinfo(ctx, &status, user, sizeof user, database, sizeof database), 0);
    EXPECT_EQ(status, 0u);
    EXPECT_STREQ(user, "");
    EXPECT_STREQ(database, "");

    // Name and length are stored as a pair, with the length leaving out the NUL that the copy
    // includes.
    auto store = [&](char *&field, uint32_t &length, const char *text) {
        vqlfre(ctx, field);
        length = static_cast<uint32_t>(std::strlen(text));
        field = static_cast<char *>(vqlaloe(ctx, length + 1));
        std::memcpy(field, text, length + 1);
    };
    SessionRecord *session = ctx->session;
    store(session->userName, session->userNameLength, "APPUSER");
    store(session->connectIdentifier, session->connectIdentifierLength, "warehouse");
    // Set by hand, since the function answers from the session record alone and no server is
    // needed.
    session->state = SESSION_CONNECTED;
    // The user buffer of 4 takes three of the seven letters of APPUSER, and the database buffer of
    // 8 takes seven of the nine letters of warehouse. Shortening a name is not an error here,
    // unlike in the option renderer.
    EXPECT_EQ(vqlssosesinfo(ctx, &status, user, 4, database, sizeof database), 7);
    EXPECT_EQ(status, 1u);
    EXPECT_STREQ(user, "APP") << "at most size - 1 bytes";
    EXPECT_STREQ(database, "warehou");
    // Put back before the fixture ends, because no server connection stands behind the state set
    // above.
    session->state = SESSION_NOT_CONNECTED;
    EXPECT_EQ(output(), "");

    status = 9;
    // One missing buffer refuses the whole call with -1, before the status is stored, so the
    // caller's 9 survives.
    EXPECT_EQ(vqlssosesinfo(ctx, &status, nullptr, 4, database, sizeof database), -1);
    EXPECT_EQ(status, 9u) << "nothing is asked without every buffer";
    EXPECT_NE(output().find("state 2400"), std::string::npos);
}

} // namespace
