// The title commands: the old form and its line count at the HEADSEP
// character, item lists stored as typed, ON, OFF and ERASE, REPHEADER PAGE,
// a bad operand that keeps the old title, and CSV markup.
#include <cstring>
#include <string>

#include "support_counting_os.h"
#include "driver/vqlcmdtab.h"
#include "report/vqltit.h"

namespace {

using testsupport::heap;

// Runs the four title handlers through one helper and compares what they leave in the TitleRecord
// structures of ctx and in the captured output. Each handler gets the operand text alone, while
// the command name reaches it through ctx->commandName. Titles persist between calls within a
// test, so the order of calls matters: several checks are about what an earlier title, switch or
// page mode leaves behind for the next command.
class Title : public testsupport::InstanceTest {
protected:
    // The name must fit commandName with its terminator. Output is cleared before the call, so a
    // test sees only what its last command printed.
    int run(int (*handler)(ClientContext *, const char *), const char *command, const char *text)
    {
        std::strcpy(ctx->commandName, command);
        heap().output.clear();
        return handler(ctx, text);
    }
    // A record without text yields "(null)", so a missing title shows up as a readable mismatch
    // instead of a string built from a null pointer.
    static std::string text(const TitleRecord *t)
    {
        return t->text != nullptr ? std::string(t->text, static_cast<size_t>(t->textLength)) : "(null)";
    }
};

TEST_F(Title, OneStringIsTheOldFormWithALineForEachHeadsep)
{
    ASSERT_EQ(run(vqltti, "ttitle", "'Sales|Report'"), 1);
    const TitleRecord *t = ctx->ttitle;
    EXPECT_EQ(text(t), "Sales|Report");
    EXPECT_EQ(t->oldForm, 1u);
    EXPECT_EQ(t->titleOn, 1u);
    EXPECT_EQ(t->titleHeadsep, '|');
    EXPECT_EQ(t->lineCount, 2u);

    // With no separator character the bar is ordinary text, so the count stays at 1 where
    // "Sales|Report" above gave 2.
    ctx->set.headSep = '\0'; /* SET HEADSEP OFF */
    ASSERT_EQ(run(vqlbti, "btitle", "Page|end"), 1);
    EXPECT_EQ(text(ctx->btitle), "Page|end");
    EXPECT_EQ(ctx->btitle->lineCount, 1u);
}

TEST_F(Title, MoreThanOneOperandIsAnItemListStoredAsTyped)
{
    ASSERT_EQ(run(vqltti, "ttitle", "  'Sales'  CENTER 'x'"), 1);
    // The leading blanks are dropped, but the quotes and the double blank inside the list stay.
    EXPECT_EQ(text(ctx->ttitle), "'Sales'  CENTER 'x'");
    EXPECT_EQ(ctx->ttitle->oldForm, 0u);
    EXPECT_EQ(ctx->ttitle->titleOn, 1u);
    EXPECT_GE(ctx->ttitle->lineCount, 1u);
    /* A bare word ends at a quote, so this is an item list too. */
    ASSERT_EQ(run(vqltti, "ttitle", "left'x'"), 1);
    EXPECT_EQ(ctx->ttitle->oldForm, 0u);
}

TEST_F(Title, OnOffAndEraseSwitchOrRemoveTheStoredTitle)
{
    ASSERT_EQ(run(vqltti, "ttitle", "ON"), 1);
    EXPECT_EQ(ctx->ttitle->titleOn, 1u);
    EXPECT_EQ(ctx->ttitle->oldForm, 1u) << "ON with no text switches the default title on";
    EXPECT_EQ(ctx->ttitle->text, nullptr);

    run(vqltti, "ttitle", "left 'a'");
    ASSERT_EQ(run(vqltti, "ttitle", "off "), 1);
    EXPECT_EQ(ctx->ttitle->titleOn, 0u);
    EXPECT_EQ(text(ctx->ttitle), "left 'a'");
    ASSERT_EQ(run(vqltti, "ttitle", "Erase"), 1);
    EXPECT_EQ(ctx->ttitle->text, nullptr);
    EXPECT_EQ(ctx->ttitle->textLength, 0);
    EXPECT_EQ(ctx->ttitle->titleOn, 0u) << "ERASE keeps ON or OFF";
    ASSERT_EQ(run(vqltti, "ttitle", "'off'"), 1) << "a quoted word is a title";
    EXPECT_EQ(text(ctx->ttitle), "off");
}

TEST_F(Title, NoOperandShowsTheSettingAndChangesNothing)
{
    run(vqlrtif, "repfooter", "center 'End'");
    ASSERT_EQ(run(vqlrtif, "repfooter", ""), 1);
    // The count includes the quotes: 6 for center, 1 blank and 5 for 'End' make 12.
    EXPECT_EQ(heap().output, "repfooter ON and is the following 12 characters:\ncenter 'End'\n");
    EXPECT_EQ(text(ctx->repfooter), "center 'End'");
}

TEST_F(Title, ReportTitlesAreItemListsAndPageGivesThemAPage)
{
    ASSERT_EQ(run(vqlrtih, "repheader", "PAGE center 'x'"), 1);
    EXPECT_EQ(text(ctx->repheader), "center 'x'");
    EXPECT_EQ(ctx->repheader->pageMode, 1u);
    EXPECT_EQ(ctx->repheader->titleOn, 1u);
    EXPECT_EQ(ctx->repheader->oldForm, 0u);
    ASSERT_EQ(run(vqlrtih, "repheader", "off"), 1);
    EXPECT_EQ(ctx->repheader->titleOn, 0u);
    // OFF leaves the page mode alone; the next list, given without PAGE, resets it to 0.
    EXPECT_EQ(ctx->repheader->pageMode, 1u);
    ASSERT_EQ(run(vqlrtih, "repheader", "'Only one'"), 1);
    // Unlike TTITLE, a single quoted string keeps its quotes here and is not the old form.
    EXPECT_EQ(text(ctx->repheader), "'Only one'");
    EXPECT_EQ(ctx->repheader->pageMode, 0u);
    EXPECT_EQ(ctx->repheader->oldForm, 0u);
}

TEST_F(Title, ABadOperandKeepsTheOldTitle)
{
    run(vqltti, "ttitle", "'Kept'");
    EXPECT_EQ(run(vqltti, "ttitle", "'open"), 0);
    EXPECT_NE(heap().output, "");
    EXPECT_EQ(run(vqltti, "ttitle", "left 'open"), 0);
    EXPECT_EQ(text(ctx->ttitle), "Kept");
    EXPECT_EQ(ctx->ttitle->oldForm, 1u);

    run(vqlrtif, "repfooter", "left 'Kept'");
    EXPECT_EQ(run(vqlrtif, "repfooter", "page left 'open"), 0);
    EXPECT_EQ(text(ctx->repfooter), "left 'Kept'");
    EXPECT_EQ(ctx->repfooter->pageMode, 1u) << "PAGE was taken before the list was checked";
}

TEST_F(Title, NothingChangesUnderCsvMarkup)
{
    ctx->csvMarkup = 2;
    for (auto handler : {vqltti, vqlbti, vqlrtih, vqlrtif})
        EXPECT_EQ(run(handler, "ttitle", "'x'"), 1);
    // An empty operand would normally show the setting; under CSV markup it succeeds and prints
    // nothing.
    EXPECT_EQ(run(vqltti, "ttitle", ""), 1);
    EXPECT_EQ(heap().output, "");
    for (const TitleRecord *t : {ctx->ttitle, ctx->btitle, ctx->repheader, ctx->repfooter}) {
        EXPECT_EQ(t->text, nullptr);
        EXPECT_EQ(t->titleOn, 0u);
    }
}

} // namespace
