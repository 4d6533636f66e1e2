// The command table and the dispatcher: abbreviations and special lookups,
// argument texts, number lines, CMDSEP pieces, the terminator cut, RESTRICT
// levels 1-4 and the web edition, the guards of HOST and START, the
// unknown-command streak, nesting, and the statement starters.
//
// Most tests run the real table with every handler swapped for a recorder
// (same keywords, minimums and flags), so what each line reaches and with
// which argument can be seen; the guard and starter tests use the real
// handlers.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support_counting_os.h"
#include "state/vqlvar.h"
#include "driver/vqlcmd.h"
#include "driver/vqlcmdtab.h"
#include "foundation/vqlerr.h"
#include "driver/vqlini.h"

namespace {

// The address of this byte serves as an output handle that is not null and equals no other
// object's, so writes to the terminal can be picked out from the recorded ones.
char terminalMark;
void *const kTerminal = &terminalMark;

// What a handler could see at the moment it was called. The values are copied because the
// dispatcher reuses or wipes its line areas and may change the context again once the handler
// returns.
struct Call {
    int row;
    std::string text;
    uint32_t terminatorCut;
    uint8_t createPending;
    char escape;
    uint32_t escapeMode;
};

std::vector<Call> &calls()
{
    // Handlers are plain function pointers and cannot carry a reference to the test, so the record
    // is reached through a static. SetUp empties it, which keeps the calls of one test out of the
    // next.
    static std::vector<Call> c;
    return c;
}

/* What a recorder of a given row does besides recording. */
std::function<void(ClientContext *, int)> &onCall()
{
    static std::function<void(ClientContext *, int)> f;
    return f;
}

// A handler is not told which row it was reached through. One function is made for each row
// instead, with the row number fixed as the template argument.
template <int Row>
int recorder(ClientContext *ctx, const char *text)
{
    // The call is recorded before the hook runs. A hook that dispatches again therefore leaves the
    // calls in order from the outermost to the innermost.
    calls().push_back({Row, text, ctx->terminatorCut, ctx->createPending, ctx->special.escape,
                       ctx->escapeBeforeDefineOnly});
    if (onCall())
        onCall()(ctx, Row);
    return 1;
}

template <std::size_t... I>
constexpr std::array<CommandHandler, sizeof...(I)> makeRecorders(std::index_sequence<I...>)
{
    // The pack expands to recorder<0>, recorder<1> and so on, so the element at index i is the
    // recorder that reports row i. SetUp relies on this match.
    return {recorder<static_cast<int>(I)>...};
}
constexpr auto kRecorders = makeRecorders(std::make_index_sequence<COMMAND_ROWS>{});

int rowOf(const char *keyword)
{
    // The last row ends the table and has a null keyword, which strcmp must not be given, so the
    // loop stops one row short. The spelling must be the full keyword of the table, not an
    // abbreviation.
    for (uint32_t i = 0; i + 1 < COMMAND_ROWS; ++i)
        if (std::strcmp(vqlcmdtab[i].keyword, keyword) == 0)
            return static_cast<int>(i);
    return -1;
}

// Builds a whole instance for each test and points its registry at the recording table. SetUp and
// TearDown also work as a pair in the middle of a test, which the tests over restriction levels
// use to get a fresh instance for each case.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::reset();
        calls().clear();
        onCall() = nullptr;
        os = testsupport::makeOs();
        ctx = vqlini(os);
        ASSERT_NE(ctx, nullptr);
        ctx->libraryInstance = 1;
        ctx->terminalOutput = kTerminal;
        ASSERT_EQ(vqlqms(ctx, SCRATCH_ARENA_SIZE), SCRATCH_ARENA_SIZE);
        for (uint32_t i = 0; i < COMMAND_ROWS; ++i) {
            // The whole entry is copied so that keyword, minimum and flags stay those of the real
            // table; only the handler is replaced. The end row keeps its null keyword, so a scan
            // of the copy ends where a scan of the real table does.
            recording[i] = vqlcmdtab[i];
            if (recording[i].keyword != nullptr)
                recording[i].handler = kRecorders[i];
        }
        record();
        testsupport::heap().writes.clear();
    }
    void TearDown() override
    {
        onCall() = nullptr;
        // An assertion that fails in SetUp returns early, and TearDown runs all the same, so the
        // instance may be missing here.
        if (ctx != nullptr) {
            // The shutdown gets the real table back, because the recording table belongs to the
            // fixture and its handlers do no work.
            if (ctx->commandRegistry != nullptr)
                ctx->commandRegistry->table = vqlcmdtab.data();
            // Each dispatch takes a line buffer slot and must give it back on every way out,
            // including refusals and failures. Checking here covers the paths of all the tests in
            // this class.
            EXPECT_EQ(ctx->lineBufferDepth, 0u);
            ctx->libraryInstance = 1;
            vqlcex(ctx, 1);
        }
        EXPECT_TRUE(testsupport::heap().live.empty());
    }
    void record() { ctx->commandRegistry->table = recording.data(); }
    void realHandlers() { ctx->commandRegistry->table = vqlcmdtab.data(); }
    std::string out()
    {
        // Reading the output also empties it. A test that needs several checks on one message must
        // keep the returned text, and a bare call throws away what came before.
        std::string all = testsupport::writtenTo(kTerminal);
        testsupport::heap().writes.clear();
        return all;
    }
    static bool has(const std::string &text, const std::string &what) { return text.find(what) != std::string::npos; }
    void setBuffer(const char *text)
    {
        size_t n = std::strlen(text);
        vqlfre(ctx, ctx->bufferText);
        // The NUL belongs to the line: "start x" has 7 characters, so the block gets 8 bytes and
        // bufferEnd lies 8 bytes past its start.
        ctx->bufferText = static_cast<char *>(vqlaloe(ctx, n + 1));
        std::memcpy(ctx->bufferText, text, n + 1);
        ctx->bufferEnd = ctx->bufferText + n + 1;
        ctx->lineCount = 1;
    }

    OsContext *os = nullptr;
    ClientContext *ctx = nullptr;
    // The registry keeps a pointer into this array, so it has to live as long as the instance uses
    // it. That is why it is a member and not a local of SetUp.
    std::array<CommandEntry, COMMAND_ROWS> recording{};
};

// ---- The table -------------------------------------------------------------

TEST(CommandTable, RestrictionListsOfEachLevel)
{
    // The names stand in table order, since the rows are walked from the top and the two vectors
    // are compared element by element. A flag added to another row fails the test as surely as one
    // taken away. The web list is not a wider level 3: it leaves START out.
    const struct {
        uint32_t mask;
        std::vector<std::string> refused;
    } levels[] = {
        {CommandFlag::Restrict1, {"edit", "host"}},
        {CommandFlag::Restrict2, {"spool", "store", "edit", "host", "save"}},
        {CommandFlag::Restrict3, {"spool", "start", "store", "edit", "host", "get", "save"}},
        {CommandFlag::RestrictWeb,
         {"spool", "del", "store", "rollbac", "change", "document", "edit", "host", "get", "input", "append",
          "password", "save", "newpage", "runpanel"}},
    };
    for (const auto &level : levels) {
        std::vector<std::string> found;
        for (const CommandEntry &e : vqlcmdtab)
            if (e.keyword != nullptr && (e.flags & level.mask))
                found.emplace_back(e.keyword);
        EXPECT_EQ(found, level.refused) << std::hex << level.mask;
    }
}

TEST(CommandTable, EveryRowHasAHandlerAndTheGeneratedRowsAreWholeWords)
{
    for (uint32_t i = 0; i + 1 < COMMAND_ROWS; ++i) {
        ASSERT_NE(vqlcmdtab[i].keyword, nullptr) << i;
        EXPECT_NE(vqlcmdtab[i].handler, nullptr) << vqlcmdtab[i].keyword;
    }
    EXPECT_EQ(vqlcmdtab[COMMAND_ROWS - 1].keyword, nullptr);
    // A minimum equal to the keyword's length means that the row takes no abbreviation: "create
    // function" needs all 15 characters. The flags are compared for equality, so a restriction bit
    // on one of these rows would fail as well.
    for (int i = 20; i <= 85; ++i) {
        EXPECT_EQ(vqlcmdtab[i].minimum, std::strlen(vqlcmdtab[i].keyword)) << vqlcmdtab[i].keyword;
        EXPECT_EQ(vqlcmdtab[i].flags, CommandFlag::WholeText | CommandFlag::KavelStarter);
    }
    // A longer form always stands before its prefix, so each generated row is reachable.
    EXPECT_STREQ(vqlcmdtab[38].keyword, "create package body");
    EXPECT_STREQ(vqlcmdtab[40].keyword, "create package");
    EXPECT_STREQ(vqlcmdtab[84].keyword, "create noneditionable type");
}

// ---- Lookup, abbreviations, argument texts ---------------------------------

TEST_F(Dispatch, EachLineReachesItsRowWithItsArgument)
{
    // The row is named by its table keyword, and cut tells whether a terminator was taken off.
    // Some rows get the whole line, others only what follows the keyword. Blanks before the
    // argument are dropped for SET, but APPEND loses just one, so "a  x" gives " x". In "  select
    // 1 from t ;  " the terminator and the blanks behind it go, while the blank before it stays.
    const struct {
        const char *line;
        const char *row;
        const char *argument;
        uint32_t cut;
    } cases[] = {
        {"set role r1", "set role", "set role r1", 0},
        {"set linesize 80", "set", "linesize 80", 0},
        {"set  constraints all deferred", "set constraints", "set  constraints all deferred", 0},
        {"set constraint x", "set constraints", "set constraint x", 0},
        {"SET   LINESIZE 80", "set", "LINESIZE 80", 0},
        {"(select 1 from t)", "select", "(select 1 from t)", 0},
        {"<<outer>> begin null; end;", "declare", "<<outer>> begin null; end", 1},
        {"--note", "remark", "note", 0},
        {"rem  a remark", "remark", "a remark", 0},
        {"roll", "rollbac", "", 0},
        {"rollbac", "rollbac", "", 0},
        {"rollback", "rollback", "rollback", 0},
        {"rollback;", "rollback", "rollback", 1},
        {"sta x", "start", "x", 0},
        {"startup", "startup", "", 0},
        {"select 1 from t;", "select", "select 1 from t", 1},
        {"  select 1 from t ;  ", "select", "  select 1 from t ", 1},
        {"ed", "edit", "", 0},
        {"l 3", "list", "3", 0},
        {"desc1", "describe", "1", 0},
        {"c/a/b", "change", "/a/b", 0},
        {"a  x", "append", " x", 0},
        {"/*comment*/", "/*", "/*comment*/", 0},
        {"/", "/", "", 0},
        {"r", "run", "", 0},
        {"?", "?", "", 0},
        {"whenever sqlerror exit 3", "whenever sqlerror", "whenever sqlerror exit 3", 0},
        {"create or replace package body p as", "create or replace package body",
         "create or replace package body p as", 0},
        {"CREATE   OR  REPLACE   TRIGGER t", "create or replace trigger", "CREATE   OR  REPLACE   TRIGGER t", 0},
        {"create table t (a int)", "create", "create table t (a int)", 0},
        {"administer   key management x", "administer key management", "administer   key management x", 0},
        {"begin null; end;", "begin", "begin null; end", 1},
        {"xquery for $i in x", "xquery", "xquery for $i in x", 0},
        {"archive log list", "archive log", "list", 0},
    };
    for (const auto &c : cases) {
        calls().clear();
        EXPECT_EQ(vqlcmd(ctx, c.line), 1) << c.line;
        // This has to stop the test, because the lines below read the first call.
        ASSERT_EQ(calls().size(), 1u) << c.line << ": " << out();
        EXPECT_EQ(calls()[0].row, rowOf(c.row)) << c.line << " reached " << vqlcmdtab[calls()[0].row].keyword;
        EXPECT_EQ(calls()[0].text, c.argument) << c.line;
        EXPECT_EQ(calls()[0].terminatorCut, c.cut) << c.line;
        // The name kept in the context is the table's keyword, not what was typed: "ed" leaves
        // "edit".
        EXPECT_STREQ(ctx->commandName, c.row);
        // Among these lines only the generic CREATE row sets the mark. "create or replace trigger"
        // has a row of its own and leaves it at 0.
        EXPECT_EQ(calls()[0].createPending, std::strcmp(c.row, "create") == 0 ? 1 : 0) << c.line;
    }
    EXPECT_EQ(out(), "");
}

TEST_F(Dispatch, WordsThatAreNoCommandAreUnknown)
{
    // "staxyz" begins with a valid short form of START, but the next letter does not continue the
    // keyword, so it is no match. A digit ends the word instead, which is why "desc1" reaches
    // DESCRIBE while "descx" is unknown. "create" is the one known word in the list.
    for (const char *line : {"staxyz", "remx", "rollbackx", "setx", "descx", "12x", "create", "creat x", "z"}) {
        calls().clear();
        int result = vqlcmd(ctx, line);
        std::string text = out();
        if (std::strcmp(line, "create") == 0) {
            EXPECT_EQ(result, 1); // the generic CREATE row
            continue;
        }
        EXPECT_EQ(result, -1) << line;
        EXPECT_TRUE(calls().empty()) << line;
        EXPECT_TRUE(has(text, "QU2-0042: ")) << line << ": " << text;
        EXPECT_TRUE(has(text, std::string("\"") + line + "\"")) << text;
        // Without this reset the fourth unknown line in a row would bring its extra hint into the
        // text checked here.
        ctx->unknownCommandStreak = 0;
    }
}

TEST_F(Dispatch, AWordWiderThanTenColumnsIsShownCut)
{
    // The word has 16 letters. Ten are shown, followed by three dots, and the message has a
    // different number from the one used for a word that fits.
    EXPECT_EQ(vqlcmd(ctx, "abcdefghijklmnop rest"), -1);
    std::string text = out();
    EXPECT_TRUE(has(text, "QU2-0734: ")) << text;
    EXPECT_TRUE(has(text, "\"abcdefghij...\"")) << text;
    EXPECT_FALSE(has(text, "abcdefghijk")) << text;
}

// ---- Number lines and empty pieces -----------------------------------------

TEST_F(Dispatch, NumberLinesListOrReplaceALine)
{
    uint32_t number = 0;
    const char *rest = nullptr;
    // Digits alone, or nothing at all, ask for a listing. A letter directly behind the digits
    // makes the text unknown, and a blank behind them makes it a replacement; number and rest are
    // checked for that last form.
    EXPECT_EQ(vqlcmdnumline(ctx, "12", &number, &rest), NumberLine::List);
    EXPECT_EQ(vqlcmdnumline(ctx, "", &number, &rest), NumberLine::List);
    EXPECT_EQ(vqlcmdnumline(ctx, "12x", &number, &rest), NumberLine::Unknown);
    EXPECT_EQ(vqlcmdnumline(ctx, "0x", &number, &rest), NumberLine::Unknown);
    ASSERT_EQ(vqlcmdnumline(ctx, "12  where x = 1", &number, &rest), NumberLine::Replace);
    EXPECT_EQ(number, 12u);
    EXPECT_STREQ(rest, " where x = 1"); // one blank taken, the second stays

    const int list = rowOf("list");
    // Blanks before the number are dropped and those behind it stay, so "  7 " gives "7 ". A piece
    // with nothing but a terminator also lists, with an empty argument.
    const struct {
        const char *line;
        const char *argument;
    } lists[] = {{"12", "12"}, {"  7 ", "7 "}, {";", ""}, {"  ;  ", ""}};
    for (const auto &c : lists) {
        calls().clear();
        EXPECT_EQ(vqlcmd(ctx, c.line), 1) << c.line;
        ASSERT_EQ(calls().size(), 1u) << c.line;
        EXPECT_EQ(calls()[0].row, list) << c.line;
        EXPECT_EQ(calls()[0].text, c.argument) << c.line;
    }
    EXPECT_EQ(out(), "");

    // A number with text replaces that line; past the end it is added.
    calls().clear();
    EXPECT_EQ(vqlcmd(ctx, "12  where x = 1"), 1);
    EXPECT_TRUE(calls().empty());
    ASSERT_EQ(ctx->lineCount, 1u);
    EXPECT_STREQ(ctx->bufferLines[0].start, " where x = 1");
}

TEST_F(Dispatch, BlankPiecesRunNothingEvenWithoutATerminator)
{
    ctx->special.cmdSep = '|';
    // The line has four pieces: "show a", three blanks, "show b" and the empty text behind the
    // last separator. Two of them run, and the blank ones do not count as failures.
    EXPECT_EQ(vqlcmd(ctx, "show a|   |show b|"), 1);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[1].text, "b");
    calls().clear();
    ctx->special.sqlTerminator = '\0';
    EXPECT_EQ(vqlcmd(ctx, "show a|  |show b;"), 1);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[1].text, "b;"); // SQLTERMINATOR off: nothing is cut
    EXPECT_EQ(calls()[1].terminatorCut, 0u);
    // A line of blanks alone succeeds and leaves the count at the two calls made above. It takes a
    // terminator to turn an empty piece into a listing.
    EXPECT_EQ(vqlcmd(ctx, "   "), 1);
    EXPECT_EQ(calls().size(), 2u);
}

// ---- CMDSEP ----------------------------------------------------------------

TEST_F(Dispatch, CmdsepSplitsOnlyWhileTheSqlBufferIsCurrent)
{
    ctx->special.cmdSep = '|';
    EXPECT_EQ(vqlcmd(ctx, "set pause on|show pause"), 1);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].row, rowOf("set"));
    EXPECT_EQ(calls()[0].text, "pause on");
    EXPECT_EQ(calls()[1].row, rowOf("show"));
    EXPECT_EQ(calls()[1].text, "pause");

    // Quotes do not protect a separator.
    calls().clear();
    // The split gives "prompt 'a" and "b'". The first piece runs and the second is unknown, so the
    // result for the line is that of the piece that failed.
    EXPECT_EQ(vqlcmd(ctx, "prompt 'a|b'"), -1);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].text, "'a");
    EXPECT_TRUE(has(out(), "QU2-0042: ")); // the piece "b'"

    calls().clear();
    // Changing the name alone is enough to stop the splitting, although currentBuffer still points
    // at the same value. The test for the SQL buffer goes by name here.
    std::snprintf(ctx->currentBufferName, sizeof ctx->currentBufferName, "%s", "OTHER");
    EXPECT_EQ(vqlcmd(ctx, "set pause on|show pause"), 1);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].text, "pause on|show pause");
}

TEST_F(Dispatch, APieceThatFailsDropsTheRestOfTheLine)
{
    ctx->special.cmdSep = '|';
    // An unknown command gives -1 and a refused one 0. Either stops the line, but the pieces
    // before it have already run: "show a" below is recorded, "show b" is not.
    EXPECT_EQ(vqlcmd(ctx, "nosuch|show pause"), -1);
    EXPECT_TRUE(calls().empty());
    vqlcmxrstset(ctx, ctx->commandRegistry, 1);
    out();
    EXPECT_EQ(vqlcmd(ctx, "show a|host ls|show b"), 0);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_TRUE(has(out(), "QU2-0738: "));
}

TEST_F(Dispatch, AnInterruptStopsAfterTheCurrentPiece)
{
    ctx->special.cmdSep = '|';
    // The flag is raised while the first piece is running. That piece finishes and its result of 1
    // is returned; the second is not started.
    onCall() = [](ClientContext *c, int) { c->interruptFlag->flag = 1; };
    EXPECT_EQ(vqlcmd(ctx, "show a|show b"), 1);
    EXPECT_EQ(calls().size(), 1u);
    ctx->interruptFlag->flag = 0;
}

// ---- RESTRICT ---------------------------------------------------------------

TEST_F(Dispatch, RestrictLevelsRefuseTheirCommandsByName)
{
    // The refusal names the full keyword even when a short form was typed, so "ho ls" is refused
    // as "host". Level 4 does not contain level 3: "start f" runs there. ROLLBACK has two rows,
    // and the web edition refuses "roll" through the row "rollbac" while the full word goes
    // through its own row.
    const struct {
        uint32_t level;
        const char *line;
        const char *refusedAs; // null: the command runs
    } cases[] = {
        {1, "ed", "edit"},          {1, "host ls", "host"},     {1, "ho ls", "host"},
        {1, "spool x", nullptr},    {1, "save x", nullptr},     {1, "start x", nullptr},
        {2, "spool x", "spool"},    {2, "store set x", "store"}, {2, "sav x", "save"},
        {2, "start x", nullptr},    {2, "get x", nullptr},      {3, "sta x", "start"},
        {3, "get f", "get"},        {3, "spo x", "spool"},      {3, "del", nullptr},
        {3, "input x", nullptr},    {4, "get f", "get"},        {4, "start f", nullptr},
        {4, "roll", "rollbac"},     {4, "rollback", nullptr},   {4, "del 3", "del"},
        {4, "c/a/b", "change"},     {4, "doc", "document"},     {4, "i x", "input"},
        {4, "a x", "append"},       {4, "passw", "password"},   {4, "newpage", "newpage"},
        {4, "runpanel", "runpanel"}, {4, "edit", "edit"},       {4, "select 1", nullptr},
    };
    for (const auto &c : cases) {
        // A level once set cannot be lifted, so each case needs a new instance. GoogleTest has
        // already called SetUp and will call TearDown at the end, so this order keeps the calls
        // paired.
        TearDown();
        SetUp();
        if (c.level == 4)
            ctx->webEdition = 1;
        vqlcmxrstset(ctx, ctx->commandRegistry, c.level);
        int result = vqlcmd(ctx, c.line);
        std::string text = out();
        if (c.refusedAs == nullptr) {
            EXPECT_EQ(result, 1) << c.level << " " << c.line << ": " << text;
            EXPECT_EQ(calls().size(), 1u) << c.level << " " << c.line;
            continue;
        }
        EXPECT_EQ(result, 0) << c.level << " " << c.line;
        EXPECT_TRUE(calls().empty()) << c.level << " " << c.line;
        std::string expected = std::string(c.level == 4 ? "QU2-0850: " : "QU2-0738: ");
        EXPECT_TRUE(has(text, expected)) << c.level << " " << c.line << ": " << text;
        EXPECT_TRUE(has(text, std::string("\"") + c.refusedAs + "\"")) << text;
        // A refused command is a known one and does not count towards the hint for unknown
        // commands.
        EXPECT_EQ(ctx->unknownCommandStreak, 0u);
    }
}

TEST_F(Dispatch, RunningTheBufferTestsItsFirstCommand)
{
    vqlcmxrstset(ctx, ctx->commandRegistry, 3);
    setBuffer("start x");
    // Level 3 has neither of these words in its list. They are refused because of the first
    // command in the buffer, and that command is the one named in the message; otherwise the
    // buffer would be a way round the level.
    for (const char *line : {"/", "run"}) {
        calls().clear();
        EXPECT_EQ(vqlcmd(ctx, line), 0) << line;
        EXPECT_TRUE(calls().empty());
        std::string text = out();
        EXPECT_TRUE(has(text, "QU2-0738: ") && has(text, "\"start\"")) << text;
    }
    setBuffer("select * from t");
    EXPECT_EQ(vqlcmd(ctx, "/"), 1);
    EXPECT_EQ(calls().size(), 1u);
    setBuffer("start x"); // an empty buffer passes
    // The bytes of "start x" are still in the block. The check goes by the line count, so with 0
    // lines there is no command to test and the run passes.
    ctx->lineCount = 0;
    EXPECT_EQ(vqlcmd(ctx, "/"), 1);
    vqlfre(ctx, ctx->bufferText);
    // The block was freed here, so both pointers are cleared to keep the shutdown from freeing it
    // again.
    ctx->bufferText = ctx->bufferEnd = nullptr;
}

TEST_F(Dispatch, ALaterLevelNeverLiftsAnEarlierOne)
{
    // An embedded instance restricted to 3 by its caller, then made a web edition.
    vqlcmxrstset(ctx, ctx->commandRegistry, 3);
    ctx->webEdition = 1;
    vqlcmxrstset(ctx, ctx->commandRegistry, 4);
    EXPECT_EQ(vqlcmxlev(ctx, ctx->commandRegistry), 4u);
    // START is not in the web edition's list, so this refusal can come only from the earlier level
    // 3. "roll" below is refused only by level 4. Both sets of restrictions hold together,
    // although the level reported is 4.
    EXPECT_EQ(vqlcmd(ctx, "start x"), 0);
    EXPECT_EQ(vqlcmd(ctx, "get x"), 0);
    EXPECT_EQ(vqlcmd(ctx, "roll"), 0);
    EXPECT_TRUE(calls().empty());

    out();
    // Neither 5 nor 0 is a level that can be set. Both calls leave the level as it is, so 0 cannot
    // be used to switch the restrictions off.
    vqlcmxrstset(ctx, ctx->commandRegistry, 5);
    vqlcmxrstset(ctx, ctx->commandRegistry, 0);
    std::string text = out();
    EXPECT_TRUE(has(text, "QU2-0642: ") && has(text, "2297")) << text;
    EXPECT_EQ(vqlcmxlev(ctx, ctx->commandRegistry), 4u);
}

TEST_F(Dispatch, WebEditionReportsUnknownCommandsItsOwnWay)
{
    ctx->webEdition = 1;
    vqlcmxrstset(ctx, ctx->commandRegistry, 4);
    EXPECT_EQ(vqlcmd(ctx, "nosuch"), -1);
    std::string text = out();
    EXPECT_TRUE(has(text, "QU2-0850: ") && has(text, "\"nosuch\"")) << text;
    EXPECT_EQ(vqlcmd(ctx, "  ;"), -1); // no LIST: shown as the terminator
    text = out();
    EXPECT_TRUE(has(text, "QU2-0850: ") && has(text, "\";\"")) << text;
    // A number alone lists a line elsewhere, but here it is unknown like any other word. The
    // output is read after the next line, so that text holds the reports of both.
    EXPECT_EQ(vqlcmd(ctx, "12"), -1);
    EXPECT_EQ(vqlcmd(ctx, "abcdefghijklmn"), -1);
    text = out();
    EXPECT_TRUE(has(text, "QU2-0851: ") && has(text, "QU2-0860: ")) << text;
    EXPECT_TRUE(calls().empty());
}

// ---- The guards of HOST and START -------------------------------------------

TEST_F(Dispatch, HostAndStartRefuseAtTheirLevelsWhoeverCallsThem)
{
    // The expected outcome for the two handlers at each level, with 0 for an instance that has no
    // level set. Level 3 stops both, while level 4 stops HOST and lets START go on.
    const struct {
        uint32_t level; // 0: none
        bool hostRuns;
        bool startRuns;
    } cases[] = {{0, true, true}, {1, false, true}, {2, false, true}, {3, false, false}, {4, false, true}};
    for (const auto &c : cases) {
        TearDown();
        SetUp();
        realHandlers();
        if (c.level == 4)
            ctx->webEdition = 1;
        if (c.level != 0)
            vqlcmxrstset(ctx, ctx->commandRegistry, c.level);
        out();
        // Called directly, as a comment's host tail or a history entry does.
        EXPECT_EQ(vqldcl(ctx, "true"), c.hostRuns ? 1 : 0) << c.level;
        std::string text = out();
        const char *refusal = c.level == 4 ? "QU2-0850: " : "QU2-0738: ";
        // Comparing the two truth values checks both directions at once: the refusal must be
        // printed when HOST may not run and must be absent when it may.
        EXPECT_EQ(has(text, refusal) && has(text, "\"! (HOST)\""), !c.hostRuns) << c.level << ": " << text;

        // The result is 0 in all five cases, whether START was refused or got as far as looking
        // for the file. Only the messages tell the two apart.
        EXPECT_EQ(vqlsta(ctx, "x.sql"), 0);
        text = out();
        EXPECT_EQ(has(text, refusal) && has(text, "\"start\""), !c.startRuns) << c.level << ": " << text;
        // Past the guard: the missing file (in the web edition, a name that is no URL).
        EXPECT_EQ(has(text, c.level == 4 ? "QU2-0916: " : "QU2-0310: "), c.startRuns) << c.level << ": " << text;
    }
}

TEST_F(Dispatch, WithoutARegistryEverythingIsRefused)
{
    CommandRegistry *registry = ctx->commandRegistry;
    // With no registry there is no level to ask for, so the guards and the dispatcher answer with
    // a refusal instead of letting the command through.
    ctx->commandRegistry = nullptr;
    EXPECT_EQ(vqldclguard(ctx), 0);
    EXPECT_EQ(vqlstaguard(ctx), 0);
    EXPECT_EQ(vqlcmd(ctx, "show all"), 0);
    EXPECT_EQ(vqlcmxtst(ctx, nullptr, ROW_TEST_MASK, "show", 4, nullptr), 0);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(has(out(), "2299"));
    // The registry goes back before TearDown, which puts the real table in through it and then
    // shuts the instance down.
    ctx->commandRegistry = registry;
}

// ---- The unknown-command streak ---------------------------------------------

TEST_F(Dispatch, TheFourthUnknownCommandInARowCarriesAHint)
{
    // Counts the hints printed since the last call, because reading the output empties it. The
    // search goes on one character behind each match until none is left.
    auto hints = [&] {
        std::string text = out();
        int n = 0;
        for (size_t at = text.find("QU2-0044: "); at != std::string::npos; at = text.find("QU2-0044: ", at + 1))
            ++n;
        return n;
    };
    for (int i = 0; i < 3; ++i)
        vqlcmd(ctx, "nosuch");
    EXPECT_EQ(hints(), 0);
    vqlcmd(ctx, "nosuch");
    EXPECT_EQ(hints(), 1);
    vqlcmd(ctx, "nosuch"); // the count started again
    EXPECT_EQ(hints(), 0);
    // The count stands at 1 after the line above and at 2 after this one. The known command then
    // clears it, so the two unknown lines that follow reach 2 and bring no hint.
    vqlcmd(ctx, "nosuch");
    vqlcmd(ctx, "show x"); // a known command in between clears it
    vqlcmd(ctx, "nosuch");
    vqlcmd(ctx, "nosuch");
    EXPECT_EQ(hints(), 0);
    vqlcmxrstset(ctx, ctx->commandRegistry, 1);
    // Two unknown lines are counted before this. Had the refusal not cleared them, the second of
    // the next three would be the fourth in a row and carry the hint.
    vqlcmd(ctx, "host x"); // so does a refused one
    vqlcmd(ctx, "nosuch");
    vqlcmd(ctx, "nosuch");
    vqlcmd(ctx, "nosuch");
    EXPECT_EQ(hints(), 0);
    // The count is 3 here. The listing neither adds to it nor clears it, so the next unknown line
    // is the fourth and brings the hint.
    vqlcmd(ctx, "12"); // the number rule leaves the count alone
    vqlcmd(ctx, "nosuch");
    EXPECT_EQ(hints(), 1);
}

TEST_F(Dispatch, OverflowReportsLeaveTheStreakAlone)
{
    // The count is set just below the point where the hint comes, so a report that added to it or
    // cleared it would show in the check at the end.
    ctx->unknownCommandStreak = 3;
    vqlcmdovrflw(ctx, "define x");
    std::string text = out();
    EXPECT_TRUE(has(text, "QU2-0039: ") && has(text, "\"define x\"")) << text;
    EXPECT_TRUE(has(text, "The command was not run")) << text;
    // The limit of ten counts the blank too: "define" and the blank take seven places, which
    // leaves three letters of the name.
    vqlcmdovrflw(ctx, "define abcdefghijkl");
    text = out();
    EXPECT_TRUE(has(text, "QU2-0736: ") && has(text, "\"define abc...\"")) << text;
    EXPECT_EQ(ctx->unknownCommandStreak, 3u);
}

// ---- CONNECT ----------------------------------------------------------------

TEST_F(Dispatch, ConnectOptionsKeepTheirAmpersands)
{
    // The options start at the first "?" behind the first "@" and run to the end of the line, even
    // past another "@". In "u?a&b@db" the "?" comes too early, so "&b" is a reference and becomes
    // "B".
    const struct {
        const char *line;
        const char *argument;
    } cases[] = {
        {"connect u/p@db?a=1&b=2", "u/p@db?a=1&b=2"},
        {"connect &user@db?x&y", "scott@db?x&y"},
        {"connect u?a&b@db", "u?aB@db"},           // "?" before the first "@"
        {"connect u@db?a&b@c?d&e", "u@db?a&b@c?d&e"},
        {"connect u/&pw@db", "u/secret@db"},
    };
    // The options after the identifier keep their '&'; references elsewhere
    // are substituted.
    ASSERT_EQ(vqldf1(ctx, "user", "scott"), 1);
    ASSERT_EQ(vqldf1(ctx, "b", "B"), 1);
    ASSERT_EQ(vqldf1(ctx, "pw", "secret"), 1);
    // A character other than the usual one makes it visible that the user's own ESCAPE is put
    // back, and not just some default.
    ctx->special.escape = '#';
    for (const auto &c : cases) {
        calls().clear();
        EXPECT_EQ(vqlcmd(ctx, c.line), 1) << c.line;
        ASSERT_EQ(calls().size(), 1u);
        EXPECT_EQ(calls()[0].text, c.argument) << c.line;
        // ESCAPE is back and the CONNECT mode off before CONNECT runs.
        EXPECT_EQ(calls()[0].escape, '#');
        EXPECT_EQ(calls()[0].escapeMode, 0u);
    }
    EXPECT_EQ(ctx->special.escape, '#');
}

TEST_F(Dispatch, NoCopyOfAConnectLineOutlivesTheCall)
{
    auto holds = [](const char *area, size_t size) {
        // The string is built from the area's full size, so it keeps the NULs inside. A search
        // that stopped at the first NUL would miss remains left behind a shorter text.
        return std::string(area, size).find("s3cret") != std::string::npos;
    };
    for (const char *line : {"connect u/s3cret@db?a&b", "password u s3cret", "define p = s3cret"}) {
        EXPECT_EQ(vqlcmd(ctx, line), 1) << line;
        // A dispatch that is not nested uses slot 0, and the slot keeps its memory after the call.
        // That is what makes it possible to look for remains here, and why the wiping is needed.
        const LineBufferSlot &slot = ctx->lineBufferSlots[0];
        EXPECT_FALSE(holds(slot.line, slot.lineCapacity)) << line;
        EXPECT_FALSE(holds(slot.work, slot.workCapacity)) << line;
        EXPECT_FALSE(holds(ctx->scratch.base, static_cast<size_t>(ctx->scratch.size))) << line;
    }
    ASSERT_EQ(calls().size(), 3u);
    EXPECT_EQ(calls()[0].text, "u/s3cret@db?a&b"); // the handler saw it all the same
}

TEST_F(Dispatch, AConnectTextTooLongToEscapeIsRefusedWhole)
{
    std::string line = "connect u/p@db?";
    // Every "&" in the options needs an escape character in front of it, so the argument of 2607
    // characters would grow to 5207. The plain text further down is too long without any escaping.
    line += std::string(2600, '&');
    EXPECT_EQ(vqlcmd(ctx, line.c_str()), 1);
    EXPECT_TRUE(calls().empty());
    std::string text = out();
    EXPECT_TRUE(has(text, "QU2-0736: ")) << text;
    // The early way out has to undo the CONNECT settings as well, or the lines that follow would
    // be read with the wrong escape character. The refusal still returns 1, so it does not count
    // as a failed line.
    EXPECT_EQ(ctx->special.escape, '\0');
    EXPECT_EQ(ctx->escapeBeforeDefineOnly, 0u);

    std::string plain = "connect " + std::string(5001, 'x');
    EXPECT_EQ(vqlcmd(ctx, plain.c_str()), 1);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(has(out(), "QU2-0736: "));
}

// ---- Slots, nesting and the arena -------------------------------------------

TEST_F(Dispatch, TheTwentyFirstNestedDispatchRunsNothing)
{
    int deepest = 0;
    std::string messages;
    // Each recorder dispatches again from inside its own call. Twenty of them run; the next
    // dispatch returns 0 before reaching a recorder, and its report is kept. The other levels
    // return 1 and leave that text alone. The bound of 25 ends the recursion if the limit should
    // fail. The lambda refers to locals of this test, so TearDown empties the hook before it does
    // anything else.
    onCall() = [&](ClientContext *c, int) {
        ++deepest;
        if (deepest <= 25 && vqlcmd(c, "show again") == 0)
            messages = out();
    };
    EXPECT_EQ(vqlcmd(ctx, "show start"), 1);
    EXPECT_EQ(calls().size(), 20u);
    EXPECT_TRUE(has(messages, "QU2-0359: ")) << messages;
    EXPECT_EQ(ctx->lineBufferDepth, 0u);
}

TEST_F(Dispatch, SlotsGrowOnceAndAreKept)
{
    vqlcmd(ctx, "show a");
    uint32_t capacity = ctx->lineBufferSlots[0].lineCapacity;
    // The line area is at least twice the line's length plus two: "show a" has 6 characters and
    // needs 14.
    EXPECT_GE(capacity, 14u);
    EXPECT_GE(ctx->lineBufferSlots[0].workCapacity, 5000u);
    // The second line is as long as the first and fits the slot, so the count of allocations must
    // not move.
    long before = testsupport::heap().allocations;
    vqlcmd(ctx, "show b");
    EXPECT_EQ(testsupport::heap().allocations, before);

    std::string longLine = "prompt " + std::string(6000, 'x');
    vqlcmd(ctx, longLine.c_str());
    ASSERT_EQ(calls().size(), 3u);
    EXPECT_EQ(calls()[2].text, std::string(6000, 'x'));
    // The line has 6007 characters, so the line area needs at least 12016 bytes, and the work area
    // a tenth more, 13217.
    EXPECT_GE(ctx->lineBufferSlots[0].lineCapacity, 2 * longLine.size() + 2);
    EXPECT_GE(ctx->lineBufferSlots[0].workCapacity, ctx->lineBufferSlots[0].lineCapacity * 11 / 10);

    // No memory for a slot: reported, nothing runs, the depth comes back.
    testsupport::heap().failAt = testsupport::heap().allocations + 1;
    std::string longer = "prompt " + std::string(9000, 'y');
    // This line has 9007 characters and needs 18016 bytes, more than the slot may be holding, so
    // it must ask for memory and meets the injected failure.
    EXPECT_EQ(vqlcmd(ctx, longer.c_str()), 0);
    testsupport::heap().failAt = 0;
    // The failed allocation stops the instance's work through this flag, so it has to be lowered
    // before anything else is run.
    ctx->interruptFlag->flag = 0;
    EXPECT_EQ(calls().size(), 3u);
    EXPECT_TRUE(has(out(), "QU2-0359: "));
    // The slot is left with a capacity of 0, not its old one, so the next dispatch knows that it
    // has to allocate.
    EXPECT_EQ(ctx->lineBufferSlots[0].lineCapacity, 0u);

    // Giving back a slot when none is taken is reported and must not carry the unsigned depth
    // below 0; TearDown checks that it is still 0.
    vqlcmdpoplbf(ctx);
    EXPECT_TRUE(has(out(), "2010"));
}

TEST_F(Dispatch, NoRoomInTheArenaForTheLine)
{
    // The arena made in SetUp is ended first, so that one of 16 bytes can take its place. The line
    // has 23 characters, and that is the number the message shows.
    vqlqme(ctx);
    ASSERT_EQ(vqlqms(ctx, 16), 16);
    EXPECT_EQ(vqlcmd(ctx, "show a long enough line"), 0);
    EXPECT_TRUE(calls().empty());
    std::string text = out();
    EXPECT_TRUE(has(text, "QU2-0038: ") && has(text, " 23 ")) << text;
    // The answer is still the 16 bytes the arena was made with, so the refused line has left
    // nothing taken in it.
    EXPECT_EQ(vqlqmi(ctx), 16);
}

// ---- Registry accessors -------------------------------------------------------

TEST_F(Dispatch, AccessorsAnswerForRowsAndReportBadOnes)
{
    CommandRegistry *r = ctx->commandRegistry;
    // The handler lookup below is compared with vqldcl itself, which the recording table does not
    // hold.
    realHandlers();
    EXPECT_STREQ(vqlcmxcmdnam(ctx, r, 32), "create function");
    EXPECT_EQ(vqlcmxcmdflg(ctx, r, rowOf("/*")), CommandFlag::WholeText | CommandFlag::CommentBlock);
    EXPECT_EQ(vqlcmxcmdfnc(ctx, r, rowOf("host")), &vqldcl);
    EXPECT_EQ(out(), "");
    // A row outside the table or a missing registry gives null or 0 together with a report, so a
    // caller has to check the answer before using it.
    EXPECT_EQ(vqlcmxcmdnam(ctx, r, 160), nullptr);
    EXPECT_EQ(vqlcmxcmdflg(ctx, r, -1), 0u);
    EXPECT_EQ(vqlcmxcmdfnc(ctx, nullptr, 0), nullptr);
    std::string text = out();
    EXPECT_TRUE(has(text, "2301") && has(text, "2398") && has(text, "2302")) << text;

    // Both start at a value that no check expects, so the zeros after the failed lookup must have
    // been written by the call.
    uint32_t row = 99, consumed = 99;
    EXPECT_EQ(vqlcmxkwd(ctx, r, "  desc t", &row, &consumed), 1);
    EXPECT_EQ(row, static_cast<uint32_t>(rowOf("describe")));
    // The count includes the blanks in front: two of them and the four letters of the short form
    // make 6.
    EXPECT_EQ(consumed, 6u);
    EXPECT_EQ(vqlcmxkwd(ctx, r, "nosuch", &row, &consumed), 0);
    EXPECT_EQ(row, 0u);
    EXPECT_EQ(consumed, 0u);

    uint32_t used = 0;
    EXPECT_EQ(vqlcmxcme(ctx, r, "--x", &used), rowOf("remark"));
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(vqlcmxcme(ctx, r, "", &used), -1);
    EXPECT_EQ(used, 0u);
}

TEST_F(Dispatch, KavelStartersAreRecognisedInAnyText)
{
    CommandRegistry *r = ctx->commandRegistry;
    const struct {
        const char *text;
        int kavel;
    } cases[] = {
        {"create or replace trigger t", 1}, {"CREATE\n OR REPLACE\tPACKAGE BODY p", 1},
        {"  begin", 1},                     {"declare x number;", 1},
        {"xquery 1", 1},                    {"create table t", 0},
        {"select 1", 0},                    {"", 0},
        {"(select 1)", 0},                  {"create or replace noneditionable type body x", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vqlcmxiskavel(ctx, r, c.text, static_cast<uint32_t>(std::strlen(c.text))), c.kavel) << c.text;
    // The length bounds what is read.
    EXPECT_EQ(vqlcmxiskavel(ctx, r, "create or replace trigger", 6), 0);
}

TEST_F(Dispatch, RefusalNamesAndTheUserProfile)
{
    CommandRegistry *r = ctx->commandRegistry;
    const int host = rowOf("host"), start = rowOf("start");
    // The style picks how a command is named, since HOST and START can also be typed as
    // characters. Style 7 is none of the known ones: it falls back on the plain keyword and adds a
    // report of its own.
    const struct {
        int row;
        int style;
        const char *name;
    } cases[] = {{host, REFUSED_HOST_CHAR, "\"! (HOST)\""},
                 {start, REFUSED_AT, "\"@ (START)\""},
                 {start, REFUSED_AT_AT, "\"@@ (START)\""},
                 {start, REFUSED_KEYWORD, "\"start\""},
                 {start, 7, "\"start\""}};
    for (const auto &c : cases) {
        vqlcmxperr(ctx, r, c.row, c.style);
        std::string text = out();
        EXPECT_TRUE(has(text, "QU2-0738: ") && has(text, c.name)) << text;
        EXPECT_EQ(has(text, "2300"), c.style == 7) << text;
    }
    vqlcmxperr(ctx, r, 200, 0);
    EXPECT_TRUE(has(out(), "2299"));

    // The answer is 1 with no level set and at level 2, and 0 from level 3, the level that also
    // refuses START. A missing registry gives 0 too, so doubt counts as a refusal.
    EXPECT_EQ(vqlcmxtlg(ctx, r), 1);
    vqlcmxrstset(ctx, r, 2);
    EXPECT_EQ(vqlcmxtlg(ctx, r), 1);
    vqlcmxrstset(ctx, r, 3);
    EXPECT_EQ(vqlcmxtlg(ctx, r), 0);
    EXPECT_EQ(vqlcmxtlg(ctx, nullptr), 0);
    EXPECT_TRUE(has(out(), "2304"));
}

// ---- The statement starters -------------------------------------------------

TEST_F(Dispatch, StatementStartersHandTheLineBackToTheReadLoop)
{
    realHandlers();
    // A starter does not run the statement. It stores the line with the terminator the dispatcher
    // had cut, adds a line feed and leaves it for the read loop, which collects the rest. The last
    // field tells whether it is collected as a block: a WITH clause is one when it declares a
    // function, but not when "f" is just a query name.
    const struct {
        const char *line;
        const char *statement;
        uint32_t kavel;
    } cases[] = {
        {"select 1 from dual;", "select 1 from dual;\n", 0},
        {"  update t set a = 1", "  update t set a = 1\n", 0},
        {"commit", "commit\n", 0},
        {"begin null; end;", "begin null; end;\n", 1},
        {"create or replace procedure p is", "create or replace procedure p is\n", 1},
        {"<<l>> declare x number;", "<<l>> declare x number;\n", 1},
        // A WITH clause that declares a function is collected as a block.
        {"with function f return number is begin return 1; end;",
         "with function f return number is begin return 1; end;\n", 1},
        {"with f as (select 1 from dual) select * from f;", "with f as (select 1 from dual) select * from f;\n", 0},
    };
    for (const auto &c : cases) {
        // The three fields start at values other than those expected, with the block mark set to
        // the opposite of the case's own. A starter that left one of them alone would fail.
        ctx->inputState = 2;
        ctx->pendingLine = nullptr;
        ctx->kavelBlock = 1 - c.kavel;
        EXPECT_EQ(vqlcmd(ctx, c.line), 1) << c.line;
        EXPECT_STREQ(ctx->statementLine, c.statement);
        // The same address, not just the same text: the read loop is handed the stored line
        // itself, so that line must stay untouched until it has been read.
        EXPECT_EQ(ctx->pendingLine, ctx->statementLine);
        EXPECT_EQ(ctx->inputState, 1u);
        EXPECT_EQ(ctx->kavelBlock, c.kavel) << c.line;
        // The starter puts nothing in the SQL buffer; the statement is still waiting to be read at
        // this point.
        EXPECT_EQ(ctx->lineCount, 0u);
    }
    EXPECT_EQ(out(), "");

    // While a report is being produced, a statement word does nothing.
    ctx->inputState = 2;
    ctx->pendingLine = nullptr;
    ctx->reportState = 0x20;
    EXPECT_EQ(vqlsst(ctx, "select 1"), 0);
    EXPECT_EQ(vqlkvl(ctx, "begin"), 0);
    EXPECT_EQ(ctx->pendingLine, nullptr);
    EXPECT_EQ(ctx->inputState, 2u);
    ctx->reportState = 0;

    // A statement that leaves no room for its line feed is refused, not cut.
    std::string huge(STATEMENT_LINE_SIZE - 1, 'x');
    // The text and its NUL fill the area exactly, so there is no byte left for the line feed. The
    // state stays at 2, which shows that nothing was handed over.
    EXPECT_EQ(vqlsst(ctx, huge.c_str()), 0);
    EXPECT_TRUE(has(out(), "QU2-0027: "));
    EXPECT_EQ(ctx->inputState, 2u);
}

} // namespace
