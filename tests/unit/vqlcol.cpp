// COLUMN and ATTRIBUTE: the record each command builds (options, LIKE,
// DEFAULT, the record addressed by its alias, HEADSEP kept with the
// heading), the lookup by name or alias, the listing, the list left as it
// was by every failing command, and the removals that never go through the
// command text.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "support_counting_os.h"

#include "foundation/vqlstr.h"
#include "report/vqlcol.h"
#include "state/vqlset.h"

namespace {

using testsupport::heap;

// Fixture for the tests below. Commands run against the ctx of the base class, their output
// gathers in heap().output, and the record list is read straight from ctx->columnFormats, so a
// test can check the return code, the message and the stored record separately.
class ColumnCommand : public testsupport::InstanceTest {
protected:
    void beforeInstance() override {}
    // Hands back what was printed since the last call and empties the capture, so a comparison
    // sees only the commands in between. A bare call throws away output that a test does not want
    // to compare.
    std::string take()
    {
        std::string s = heap().output;
        heap().output.clear();
        heap().writes.clear();
        return s;
    }
    // Returns the result of vqlcol, which the tests expect to be 1 for an accepted command and 0
    // for a refused one. The tab setting is zeroed on each call so that listings are compared
    // under the same value; direct calls of vqlatrc rely on the value left by an earlier call
    // here.
    int column(const char *text)
    {
        ctx->set.tab = 0;
        return vqlcol(ctx, text);
    }
    // Passes nullptr for the preceding record, which these callers do not need. An accepted
    // command builds a new record, so look the name up again after a change instead of keeping the
    // old pointer.
    ColumnFormatRecord *find(const char *name) { return vqlcollco(ctx, name, nullptr); }
    // Walks the list from its head, so the result shows both which records exist and their order.
    std::vector<std::string> names()
    {
        std::vector<std::string> v;
        for (ColumnFormatRecord *r = ctx->columnFormats; r != nullptr; r = r->next)
            v.emplace_back(r->name);
        return v;
    }
    // A missing text becomes "(null)", because building a std::string from a null pointer is
    // undefined. A field that was never set then shows up as a failed comparison.
    static std::string text(const char *t) { return t != nullptr ? t : "(null)"; }
};

TEST_F(ColumnCommand, EveryOptionReachesItsField)
{
    // Some options are given twice on purpose: wrapped then truncated, and on then off. The later
    // one must win in both pairs. FORMAT a10 and WIDTH 7 are kept in separate fields, so neither
    // replaces the other.
    ASSERT_EQ(column("staff format a10 heading 'Staff|Name' null '-' width 7 justify c wrapped truncated "
                     "nopri space_before 2 fold_after 9 alias st underline '=' on off entmap off "
                     "old_value ov new_value nv headsep '!' temp"),
              1);
    EXPECT_EQ(take(), "");
    ColumnFormatRecord *r = find("STAFF");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(text(r->format), "a10");
    EXPECT_EQ(text(r->heading), "Staff|Name");
    EXPECT_EQ(text(r->nullText), "-");
    EXPECT_EQ(text(r->alias), "st");
    EXPECT_EQ(text(r->oldValueVariable), "ov");
    EXPECT_EQ(text(r->newValueVariable), "nv");
    EXPECT_EQ(r->width, 7);
    EXPECT_EQ(r->justify, COLFMT_JUSTIFY_CENTER);
    EXPECT_EQ(r->wrapMode, COLFMT_TRUNCATED) << "the later wrap option wins";
    EXPECT_EQ(r->printMode, COLFMT_NOPRINT);
    EXPECT_EQ(r->spaceBefore, 2);
    EXPECT_EQ(r->spaceAfter, -1) << "FOLD_AFTER stores -1 and ignores its number";
    EXPECT_EQ(r->enabled, 0);
    EXPECT_EQ(r->underlineChar, '=');
    EXPECT_EQ(r->headsepChar, '!') << "a HEADSEP option overrides the setting";
    EXPECT_EQ(r->entmap, COLFMT_ENTMAP_OFF);
    EXPECT_EQ(r->temporary, 1);
    EXPECT_EQ(r->recordFlags, 0u);
    // The alias was typed as st and is looked up as ST, so the comparison ignores case for aliases
    // as it does for names.
    EXPECT_EQ(find("ST"), r) << "found by its alias too";

    // NEWLINE 3 ends as -1 in spaceBefore, so its number is dropped just as that of FOLD_AFTER is.
    // The last two checks show what a new record holds when the command says nothing: entmap unset
    // and enabled 1.
    ASSERT_EQ(column("pay newline 3 word_wrapped print"), 1);
    r = find("pay");
    EXPECT_EQ(r->spaceBefore, -1);
    EXPECT_EQ(r->wrapMode, COLFMT_WORD_WRAPPED);
    EXPECT_EQ(r->printMode, COLFMT_PRINT);
    EXPECT_EQ(r->entmap, COLFMT_ENTMAP_UNSET);
    EXPECT_EQ(r->enabled, 1);
}

TEST_F(ColumnCommand, ListOrderLookupAndAlias)
{
    ASSERT_EQ(column("staff format a10 alias s"), 1);
    ASSERT_EQ(column("pay format 999"), 1);
    ASSERT_EQ(column("branch heading B"), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"branch", "pay", "staff"})) << "newest first";

    ColumnFormatRecord *before = nullptr;
    // The list is branch, pay, staff. The alias S reaches staff, two links from the head, and the
    // out parameter receives pay, the record in front of it.
    EXPECT_EQ(vqlcollco(ctx, "S", &before), ctx->columnFormats->next->next);
    EXPECT_EQ(before, ctx->columnFormats->next);
    // The head has no record in front of it, so the lookup must overwrite the pay pointer left by
    // the previous call with nullptr.
    EXPECT_EQ(vqlcollco(ctx, "BRANCH", &before), ctx->columnFormats);
    EXPECT_EQ(before, nullptr);
    EXPECT_EQ(vqlcollco(ctx, "nothing", &before), nullptr);

    // Changed through its alias: the record keeps its name, its place and the
    // settings the command did not give.
    ASSERT_EQ(column("s format a5 heading Who"), 1);
    // The changed record stays third; only a record with a new name goes to the front of the list.
    EXPECT_EQ(names(), (std::vector<std::string>{"branch", "pay", "staff"}));
    ColumnFormatRecord *r = find("staff");
    EXPECT_EQ(text(r->format), "a5");
    EXPECT_EQ(text(r->heading), "Who");
    EXPECT_EQ(text(r->alias), "s");

    // COLUMN and ATTRIBUTE share a record; the last command decides its kind.
    ASSERT_EQ(vqlatrc(ctx, "PAY width 4"), 1);
    EXPECT_EQ(find("pay")->recordFlags, COLFMT_ATTRIBUTE);
    EXPECT_EQ(text(find("pay")->format), "999");
    ASSERT_EQ(column("pay width 5"), 1);
    EXPECT_EQ(find("pay")->recordFlags, 0u);
}

TEST_F(ColumnCommand, LikeDefaultAndHeadsep)
{
    ASSERT_EQ(column("a format a9 heading 'x|y' null n justify r temporary"), 1);
    // LIKE copies the settings of a, and the options given in the command override the copy:
    // format becomes a5 instead of a9, while heading, null text and justification come from a.
    ASSERT_EQ(column("b like a format a5"), 1);
    ColumnFormatRecord *b = find("b");
    EXPECT_EQ(text(b->format), "a5");
    EXPECT_EQ(text(b->heading), "x|y");
    EXPECT_EQ(text(b->nullText), "n");
    EXPECT_EQ(b->justify, COLFMT_JUSTIFY_RIGHT);
    EXPECT_EQ(b->temporary, 1) << "TEMPORARY comes with the LIKE source";
    EXPECT_EQ(b->headsepChar, '|');

    // With POSSIBLY after it, an unknown LIKE source is no error. The record is built from the
    // remaining options, so width is 3 and format stays null. Without that word the same source
    // name is refused, as a later test checks.
    ASSERT_EQ(column("c like nothing possibly width 3"), 1);
    EXPECT_EQ(find("c")->width, 3);
    EXPECT_EQ(find("c")->format, nullptr);

    // DEFAULT drops the stored settings before the rest of the command applies. The a9 format, the
    // null text, the justification and the temporary mark go, and only heading z remains.
    ASSERT_EQ(column("a default heading z"), 1);
    ColumnFormatRecord *a = find("a");
    EXPECT_EQ(text(a->heading), "z");
    EXPECT_EQ(a->format, nullptr);
    EXPECT_EQ(a->nullText, nullptr);
    EXPECT_EQ(a->justify, 0);
    EXPECT_EQ(a->temporary, 0);

    // The separator in force when the heading was given stays with it.
    ASSERT_EQ(vqlset(ctx, "headsep !"), 1);
    // This command gives no heading, so the record keeps '|' although the setting is now '!'. The
    // next command gives one, and only then does '!' reach the record.
    ASSERT_EQ(column("b width 2"), 1);
    EXPECT_EQ(find("b")->headsepChar, '|');
    ASSERT_EQ(column("b heading 'p!q'"), 1);
    EXPECT_EQ(find("b")->headsepChar, '!');
    ASSERT_EQ(vqlset(ctx, "headsep off"), 1);
    ASSERT_EQ(column("b heading 'p!q'"), 1);
    // With HEADSEP off, a new heading is stored with separator 0, so the '!' in its text no longer
    // has a separator to match.
    EXPECT_EQ(find("b")->headsepChar, 0);
}

TEST_F(ColumnCommand, ListingByKindAndTheFormOfEachLine)
{
    EXPECT_EQ(column(""), 1);
    EXPECT_EQ(take(), "QU2-0045: No COLUMN settings are defined\n");

    ASSERT_EQ(vqlatrc(ctx, "addr.city format a20"), 1);
    EXPECT_EQ(column(""), 1);
    EXPECT_EQ(take(), "") << "only ATTRIBUTE records: nothing listed, no message";

    // The 3 after FOLD_BEFORE is not kept: the listing below prints FOLD_BEFORE 1.
    ASSERT_EQ(column("staff format a10 heading 'Staff|Name' justify center null '-' fold_before 3 old_value ov"), 1);
    ASSERT_EQ(column("pay alias p noprint entmap off word_wrapped underline '=' heading Pay"), 1);
    take();
    EXPECT_EQ(column(""), 1);
    // Newest first puts pay ahead of staff, and the ATTRIBUTE record made earlier is left out. An
    // empty line closes each record here, unlike the ATTRIBUTE listing and the listing of a single
    // name below.
    EXPECT_EQ(take(), "COLUMN   pay ON\n"
                      "ENTMAP   OFF\n"
                      "ALIAS    p\n"
                      "HEADING  'Pay'\n"
                      "word_wrap NOPRINT underline '='no\n"
                      "\n"
                      "COLUMN   staff ON\n"
                      "HEADING  'Staff|Name' headsep '|'\n"
                      "FORMAT   a10\n"
                      "NULL     '-'\n"
                      "OLD_VALUE ov\n"
                      "FOLD_BEFORE 1 JUSTIFY center \n"
                      "\n");
    EXPECT_EQ(vqlatrc(ctx, ""), 1);
    EXPECT_EQ(take(), "ATTRIBUTE addr.city ON\n"
                      "FORMAT   a20\n");

    // A name with no options lists that one record, here reached through its alias in the other
    // case; the listing still shows the real name, pay.
    EXPECT_EQ(column("P"), 1);
    EXPECT_EQ(take(), "COLUMN   pay ON\nENTMAP   OFF\nALIAS    p\nHEADING  'Pay'\nword_wrap NOPRINT underline '='no\n");
    // Asking to list an unknown name prints a message but returns 1. CLEAR on an unknown name
    // prints the same message and returns 0.
    EXPECT_EQ(column("nothing"), 1);
    EXPECT_EQ(take(), "QU2-0046: COLUMN nothing is not defined\n");
    EXPECT_EQ(column("x width 12 space_after 4"), 1);
    // Turning the record off changes only its state; width 12 and space_after 4 must survive into
    // the listing below.
    EXPECT_EQ(column("x off"), 1);
    take();
    EXPECT_EQ(column("x"), 1);
    EXPECT_EQ(take(), "COLUMN   x OFF\nWIDTH 12 SPACE_AFTER 4 \n");
}

// Every refused command prints its message and changes nothing.
TEST_F(ColumnCommand, RefusedCommandsLeaveTheListAsItWas)
{
    ASSERT_EQ(column("pay format a5 heading Pay"), 1);
    // Kept as a pointer on purpose: comparing it with the list head later proves that a refused
    // command did not swap in a rebuilt record, even one with equal contents.
    ColumnFormatRecord *pay = find("pay");
    take();
    struct Case {
        const char *text;
        const char *message;
    };
    // For the numeric options, text that is no number, a value above 32767 and a missing value all
    // give the same message. In "pay format a9 bogus" the format is valid and is read before the
    // error, yet a5 must remain: a command applies as a whole or not at all.
    const Case cases[] = {
        {"pay width abc", "QU2-0047: The value of width must be a whole number from 0 to 32767\n"},
        {"pay space_before 40000", "QU2-0047: The value of space_before must be a whole number from 0 to 32767\n"},
        {"pay space_after", "QU2-0047: The value of space_after must be a whole number from 0 to 32767\n"},
        {"pay justify sideways", "QU2-0158: Unknown COLUMN JUSTIFY option \"sideways\"\n"},
        {"pay format q9", "QU2-0246: The format \"q9\" is not valid\n"},
        {"pay format a0", "QU2-0246: The format \"a0\" is not valid\n"},
        {"pay heading x output", "QU2-0048: The OUTPUT option is not supported\n"},
        {"pay like nothing", "QU2-0052: The COLUMN setting nothing named by LIKE is not defined\n"},
        {"pay format a9 bogus", "QU2-0158: Unknown COLUMN option \"bogus\"\n"},
        {"pay entmap maybe", "QU2-0158: Unknown ENTMAP option \"maybe\"\n"},
        {"nothing clear", "QU2-0046: COLUMN nothing is not defined\n"},
        {"''", "QU2-0516: The COLUMN name \"\" is not valid\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(column(c.text), 0) << c.text;
        EXPECT_EQ(take(), c.message) << c.text;
        EXPECT_EQ(ctx->columnFormats, pay) << c.text;
        // Since pay is the only record, a null next pointer shows that nothing was added behind
        // it.
        EXPECT_EQ(pay->next, nullptr) << c.text;
        EXPECT_EQ(text(pay->format), "a5") << c.text;
    }
    // An unclosed quote and an underline of two characters are checked by return code only; the
    // messages are discarded by the take() below.
    EXPECT_EQ(column("pay heading 'open"), 0);
    EXPECT_EQ(column("pay underline '=='"), 0);
    take();
    EXPECT_EQ(vqlatrc(ctx, "pay like gone"), 0);
    EXPECT_EQ(take(), "QU2-0052: The ATTRIBUTE setting gone named by LIKE is not defined\n");
    EXPECT_EQ(names(), std::vector<std::string>{"pay"});
    EXPECT_EQ(text(pay->heading), "Pay");

    // ENTMAP with nothing after it, a table word after it, and the locked
    // ENTMAP of a web-edition instance.
    EXPECT_EQ(column("pay entmap"), 1);
    // ENTMAP as the last word is accepted and leaves the field unset, while an unknown word after
    // it is refused, as the table above shows.
    EXPECT_EQ(find("pay")->entmap, COLFMT_ENTMAP_UNSET);
    EXPECT_EQ(column("pay entmap heading"), 1) << "an internal error that lets the command go on";
    EXPECT_NE(take().find("state 2540"), std::string::npos);
    ctx->webEdition = 1;
    ctx->entmapLocked = 1;
    EXPECT_EQ(column("pay entmap on"), 0);
    EXPECT_EQ(take(), "QU2-0158: Unknown COLUMN option \"ENTMAP\"\n");
    // entmapLocked is still 1 here, so the lock counts only together with webEdition: clearing
    // that one flag is enough for ENTMAP to be accepted again.
    ctx->webEdition = 0;
    EXPECT_EQ(column("pay entmap on"), 1);
    EXPECT_EQ(find("pay")->entmap, COLFMT_ENTMAP_ON);

    // pay was the only record, so clearing it must also reset the list head to null.
    EXPECT_EQ(column("pay clear"), 1);
    EXPECT_EQ(ctx->columnFormats, nullptr);
}

// An allocation that fails at any point of building the new record leaves
// the old one in place, untouched, and nothing allocated.
TEST_F(ColumnCommand, NoMemoryAtAnyCopyLeavesTheOldRecord)
{
    ASSERT_EQ(column("src format a4 null none old_value o new_value n"), 1);
    ASSERT_EQ(column("pay format a5 heading Pay alias p"), 1);
    ColumnFormatRecord *pay = find("pay");
    int failures = 0;
    // Each round makes a later allocation fail, until a round needs fewer than n allocations and
    // the command succeeds. The loop has no other end, so it depends on the command failing
    // whenever one of its allocations does.
    for (long n = 1;; ++n) {
        take();
        // Counted after take() and just before the command, so the comparison below covers only
        // blocks the command itself left behind.
        size_t live = heap().live.size();
        // failAt is an absolute allocation number, so n is added to the count reached so far. It
        // is set back to 0 right after the command, before the checks and the next round run.
        heap().failAt = heap().allocations + n;
        int rc = column("p like src heading 'New' justify left");
        heap().failAt = 0;
        if (rc == 1)
            break;
        ++failures;
        std::string out = take();
        // Either message is accepted, because the text depends on which allocation failed.
        EXPECT_TRUE(out.find("QU2-0054") == 0 || out.find("QU2-0055: COLUMN: unable") == 0) << out;
        EXPECT_EQ(find("pay"), pay);
        EXPECT_EQ(text(pay->heading), "Pay");
        EXPECT_EQ(heap().live.size(), live);
    }
    // The seven texts are the name pay, alias p, heading New, format a4, null text none, and the
    // variables o and n. With the record itself that makes eight, so rounds 1 to 8 fail and round
    // 9 succeeds.
    EXPECT_EQ(failures, 8) << "the record and its seven texts";
    EXPECT_EQ(text(find("pay")->heading), "New");
    EXPECT_EQ(text(find("pay")->nullText), "none");
    EXPECT_EQ(text(find("pay")->alias), "p") << "a setting the LIKE source lacks comes from the record";
}

// The bulk removals unlink the records themselves: a temporary record is
// removed even when a newer record answers to its name as an alias, and that
// record stays; names that do not read back as one operand go too.
TEST_F(ColumnCommand, RemovalsTakeTheRecordsThemselves)
{
    ASSERT_EQ(column("pay format a5 temporary"), 1);
    // staff is newer than pay and answers to its name, so a lookup of pay from the head now stops
    // at staff. Removing the temporary record by name would take the wrong one.
    ASSERT_EQ(column("staff alias pay"), 1);
    // The doubled quote inside the quoted name stands for one quote character, so the stored name
    // is: odd " name.
    ASSERT_EQ(column("\"odd \"\" name\" temporary"), 1);
    ASSERT_EQ(column("branch width 1"), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"branch", "odd \" name", "staff", "pay"}));
    vqlcoltmp(ctx);
    EXPECT_EQ(names(), (std::vector<std::string>{"branch", "staff"}));

    // These two names contain a quote character themselves, so they could not be typed back
    // without quoting. The clearing must still reach them.
    ASSERT_EQ(column("'it''s' heading x"), 1);
    ASSERT_EQ(column("'a\"b' heading y"), 1);
    vqlcolclr(ctx);
    EXPECT_EQ(ctx->columnFormats, nullptr);
}

TEST_F(ColumnCommand, BuiltinFormatsRunSilentlyAndStayInPlace)
{
    vqlcolbuiltin(ctx);
    EXPECT_EQ(take(), "");
    std::vector<std::string> first = names();
    ASSERT_EQ(first.size(), BUILTIN_COLUMN_FORMAT_COUNT);
    // New records go to the front, so the first built-in row ends up last in the list.
    EXPECT_EQ(first.back(), "ROWLABEL");
    ColumnFormatRecord *r = find("parent_id_quillet_exp");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(text(r->format), "990");
    EXPECT_EQ(text(r->heading), "p");
    EXPECT_EQ(find("NAME_COL_PDB_APP_ROOT_CLONE")->headsepChar, '|');
    EXPECT_EQ(find("error")->wrapMode, COLFMT_WORD_WRAPPED);

    // The user's a20 is overwritten by the second run, which brings back A65 without moving the
    // record.
    ASSERT_EQ(column("error format a20"), 1);
    vqlcolbuiltin(ctx);
    EXPECT_EQ(names(), first) << "a second run replaces each record in its place";
    EXPECT_EQ(text(find("error")->format), "A65");
}

/* Every field of every record, in list order, as one text per record. */
std::vector<std::string> snapshot(const ClientContext *ctx)
{
    // A null pointer gives null without quotes and a real text is put in quotes, so an unset field
    // and a field holding the word null stay different in the snapshot.
    auto t = [](const char *x) {
        if (x == nullptr)
            return std::string("null");
        std::string quoted(1, '\'');
        quoted.append(x).push_back('\'');
        return quoted;
    };
    std::vector<std::string> v;
    for (const ColumnFormatRecord *r = ctx->columnFormats; r != nullptr; r = r->next)
        v.push_back(t(r->name) + " alias " + t(r->alias) + " heading " + t(r->heading) + " format " +
                    t(r->format) + " null " + t(r->nullText) + " old " + t(r->oldValueVariable) + " new " +
                    t(r->newValueVariable) + " " + std::to_string(r->width) + "/" + std::to_string(r->justify) +
                    "/" + std::to_string(r->printMode) + "/" + std::to_string(r->wrapMode) + "/" +
                    std::to_string(r->spaceBefore) + "/" + std::to_string(r->spaceAfter) + "/" +
                    std::to_string(r->enabled) + "/" + std::to_string(r->underlineChar) + "/" +
                    std::to_string(r->headsepChar) + "/" + std::to_string(r->temporary) + "/" +
                    std::to_string(r->entmap) + "/" + std::to_string(r->recordFlags));
    return v;
}

/* The built-in settings as COLUMN commands a user would type them: the
** reference the program's already-read table must match. */
const char *const BuiltinColumnFormats[] = {
    "ROWLABEL FORMAT A15",
    "LINE/COL FORMAT A8",
    "ERROR FORMAT A65 WORD_WRAPPED",
    "name_col_quillet_show_sga FORMAT a24",
    "units_col_quillet_show_sga FORMAT a15",
    "name_col_quillet_show_param FORMAT a36 HEADING NAME",
    "value_col_quillet_show_param FORMAT a30 HEADING VALUE",
    "NAME_COL_QUILLET_SHOW_SPPARAM FORMAT a29 word_wrapped HEADING NAME",
    "VALUE_COL_QUILLET_SHOW_SPPARAM FORMAT a28 word_wrapped HEADING VALUE",
    "SID_COL_QUILLET_SHOW_SPPARAM FORMAT a8 word_wrapped HEADING SID",
    "origname_quillet_show_recyc FORMAT a16 HEADING 'ORIGINAL NAME'",
    "objectname_quillet_show_recyc FORMAT a30 HEADING 'RECYCLEBIN NAME'",
    "objtype_quillet_show_recyc FORMAT a12 HEADING 'OBJECT TYPE'",
    "droptime_quillet_show_recyc FORMAT a19 HEADING 'DROP TIME'",
    "id_quillet_exp FORMAT 990 HEADING i",
    "parent_id_quillet_exp FORMAT 990 HEADING p",
    "plan_quillet_exp FORMAT a60",
    "object_node_quillet_exp FORMAT a8",
    "other_tag_quillet_exp FORMAT a29",
    "other_quillet_exp FORMAT a44",
    "result_quillet_xquery HEADING 'Result Sequence'",
    "NAME_COL_QUILLET_SHOW_EDITION FORMAT a30 word_wrapped HEADING EDITION",
    "NAME_COL_QUILLET_PDB_CONTAINER FORMAT a30 word_wrapped HEADING CON_NAME",
    "NAME_COL_QUILLET_PDB_CONTAINERID FORMAT a30 word_wrapped HEADING CON_ID",
    "NAME_COL_QUILLET_PDB_CON_ID HEADING 'CON_ID'",
    "NAME_COL_QUILLET_PDB_NAME FORMAT A30 word_wrapped HEADING CON_NAME",
    "NAME_COL_QUILLET_PDB_OPEN_MODE FORMAT A10 HEADING 'OPEN MODE'",
    "NAME_COL_QUILLET_PDB_RESTRICTED FORMAT A10 HEADING 'RESTRICTED'",
    "NAME_COL_PDB_APP_ROOT FORMAT A4 word_wrapped HEADING 'APP|ROOT'",
    "NAME_COL_PDB_APP_PDB FORMAT A3 word_wrapped HEADING 'APP|PDB'",
    "NAME_COL_PDB_APP_SEED FORMAT A4 word_wrapped HEADING 'APP|SEED'",
    "NAME_COL_PDB_PROXY_PDB FORMAT A3 word_wrapped HEADING 'PXY|PDB'",
    "NAME_COL_PDBD_NAME FORMAT A28 word_wrapped HEADING CON_NAME",
    "NAME_COL_PDBD_CON_ID format 9999 HEADING 'CONID'",
    "NAME_COL_PDB_APP_ROOT_CLONE FORMAT A5 word_wrapped HEADING 'APP|ROOT|CLONE'",
    "NAME_COL_PDBD_RESTRICTED FORMAT A4 HEADING 'REST'",
    "NAME_COL_PDB_APP_ROOT_CON_ID FORMAT 9999 HEADING 'APP|ROOT|CONID'",
};
// Adding or dropping a row on one side only stops the build here. Whether the rows agree in
// content is checked by the test below.
static_assert(std::size(BuiltinColumnFormats) == BUILTIN_COLUMN_FORMAT_COUNT);

/* The settings already read make the records the COLUMN commands make of
** the same texts, row for row, whatever the list held before: nothing, a
** user's record of the same name (merged), a user's record that answers to
** a built-in name by its alias, a second run, another heading separator. */
TEST_F(ColumnCommand, BuiltinSettingsMatchTheirCommands)
{
    struct Case {
        const char *label;
        // Commands run before the built-in settings to prepare the list. The entry "#builtin" is
        // no command but a marker that calls vqlcolbuiltin.
        std::vector<const char *> before;
        char headSep;
    };
    const Case cases[] = {
        {"an empty list", {}, '|'},
        {"a user's record of a built-in name",
         {"error heading 'Err|Text' null '-' justify right print", "ROWLABEL format a3 temporary"},
         '|'},
        {"a user's record by alias", {"mine alias plan_quillet_exp format a5 heading Mine"}, '|'},
        {"a second run", {"#builtin", "id_quillet_exp format 9"}, '|'},
        {"another separator", {"origname_quillet_show_recyc heading 'A!B'"}, '!'},
    };
    for (const Case &c : cases) {
        std::vector<std::string> roads[2];
        // Road 0 types the commands and road 1 uses the table. Both start from a cleared list and
        // the same preparation, so any difference between the snapshots comes from the built-in
        // step.
        for (int road = 0; road < 2; ++road) {
            vqlcolclr(ctx);
            // The preparation runs under '|' in every case, and the separator of the case is set
            // only afterwards. In the last case the user's heading is therefore stored with '|'
            // and the built-in heading that replaces it is given under '!'.
            ctx->set.headSep = '|';
            // The comma expression calls vqlcolbuiltin and then yields 1, so the marker passes the
            // same check as an accepted command.
            for (const char *command : c.before)
                ASSERT_EQ(std::strcmp(command, "#builtin") == 0 ? (vqlcolbuiltin(ctx), 1) : column(command), 1)
                    << c.label;
            ctx->set.headSep = c.headSep;
            if (road == 0) {
                for (const char *command : BuiltinColumnFormats)
                    ASSERT_EQ(column(command), 1) << command;
            } else {
                vqlcolbuiltin(ctx);
            }
            EXPECT_EQ(take(), "") << c.label;
            roads[road] = snapshot(ctx);
        }
        // Comparing the vectors checks the order of the records as well as their fields.
        EXPECT_EQ(roads[1], roads[0]) << c.label;
        // Equality alone would also hold for two empty lists; this lower bound makes sure the
        // built-in records are really there.
        EXPECT_GE(roads[0].size(), BUILTIN_COLUMN_FORMAT_COUNT) << c.label;
    }
    ctx->set.headSep = '|';
    // Compares each pair of rows once. Two rows with matching names would make the later command
    // merge into the earlier record instead of adding its own.
    for (uint32_t i = 0; i < BUILTIN_COLUMN_FORMAT_COUNT; ++i)
        for (uint32_t j = i + 1; j < BUILTIN_COLUMN_FORMAT_COUNT; ++j)
            EXPECT_EQ(vqlstc(ctx, BuiltinColumnSettings[i].name, BuiltinColumnSettings[j].name), 0)
                << "the lookup of a later row passes over the records the earlier rows added";
}

} // namespace
