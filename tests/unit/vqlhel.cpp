// HELP over a real session: the words typed become prefixes in upper case,
// the topic's lines print on the help channel with TAB off and TAB comes
// back, an unknown topic and a missing help table have their messages, a
// command line of many one-letter words makes a pattern longer than itself
// without overrunning anything, and without a connection HELP says how to
// get one.  Also the texts themselves: a topic for every command of the
// client's own, each line within the table's width.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "driver/vqlcmdtab.h"
#include "engine/catalogue.h"
#include "engine/database.h"
#include "engine/helptext.h"
#include "foundation/vqlfmt.h"
#include "support_connected.h"
#include "support_counting_os.h"
#include "vqlctx.h"

namespace {

using testsupport::heap;

// What was written on one channel.
std::string channel(uint32_t number)
{
    std::string out;
    for (const auto &w : heap().writes)
        if (w.channel == number)
            out += w.text;
    return out;
}

class HelpTest : public testsupport::ConnectedInstanceTest {
protected:
    void beforeInstance() override
    {
        ConnectedInstanceTest::beforeInstance();
        zeng::Diag d;
        std::unique_ptr<zeng::Database> db;
        ASSERT_EQ(zeng::openDatabase("db1", db, d), zeng::kOk);
        bool installed = false;
        ASSERT_EQ(zeng::ensureHelp(*db, installed, d), zeng::kOk);
        ASSERT_TRUE(installed);
    }
    int help(const std::string &text)
    {
        heap().writes.clear();
        heap().output.clear();
        return vqlhel(ctx, text.c_str());
    }
};

TEST_F(HelpTest, ATopicPrintsItsLinesWithTabOff)
{
    ctx->set.tab = 1;
    ASSERT_EQ(help("set"), 1) << heap().output;
    std::string shown = channel(CHANNEL_HELP);
    EXPECT_EQ(shown.rfind("\n SET\n ---\n Sets a system variable", 0), 0u) << shown;
    EXPECT_NE(shown.find("   APPI[NFO]"), std::string::npos);
    EXPECT_EQ(shown.substr(shown.size() - 2), "\n\n") << "a blank line after the topic";
    EXPECT_EQ(shown.find("\t"), std::string::npos);
    EXPECT_EQ(ctx->set.tab, 1u) << "TAB comes back";
}

TEST_F(HelpTest, EachWordIsAPrefix)
{
    struct Case {
        const char *typed;
        std::vector<std::string> topics;   // the underlined names, in order
    } cases[] = {
        {"whenever", {"WHENEVER OSERROR", "WHENEVER SQLERROR"}},
        {"WH  sq", {"WHENEVER SQLERROR"}},
        {"@", {"@ (\"at\" sign)", "@@ (double \"at\" sign)"}},
        {"", {"HELP"}},
        {"  ", {"HELP"}},
        {"help", {"HELP"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(help(c.typed), 1) << heap().output;
        std::string shown = channel(CHANNEL_HELP);
        std::vector<std::string> found;
        size_t at = 0;
        // A name is the line before a line of hyphens.
        while ((at = shown.find("\n ---", at)) != std::string::npos) {
            size_t start = shown.rfind('\n', at - 1);
            found.push_back(shown.substr(start + 2, at - start - 2));
            at += 5;
        }
        EXPECT_EQ(found, c.topics) << shown;
    }
}

TEST_F(HelpTest, UnknownTopicsAndLongPatterns)
{
    EXPECT_EQ(help("nosuch"), 1);
    EXPECT_EQ(heap().output, "QU2-0172: No help is available on that topic\n");
    // 2000 one-letter words: a pattern of 6000 bytes from a line of 4000.
    std::string words;
    for (int i = 0; i < 2000; ++i)
        words += "s ";
    EXPECT_EQ(help(words), 1);
    EXPECT_EQ(heap().output, "QU2-0172: No help is available on that topic\n");
}

TEST_F(HelpTest, WithoutAConnectionItSaysWhatToDo)
{
    vqllof(ctx, "");
    ctx->set.tab = 1;
    EXPECT_EQ(help("set"), 0);
    std::string text = heap().output;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
    EXPECT_EQ(text.rfind("HELP reads its texts from the database", 0), 0u) << text;
    EXPECT_EQ(text.find("QU2-"), std::string::npos) << "information, not errors";
    EXPECT_EQ(ctx->set.tab, 1u);
}

// A database whose help table was never made.
class NoHelpTableTest : public testsupport::ConnectedInstanceTest {};

TEST_F(NoHelpTableTest, TheFailureIsToldAndTabComesBack)
{
    ctx->set.tab = 1;
    heap().output.clear();
    EXPECT_EQ(vqlhel(ctx, "set"), 0);
    EXPECT_EQ(heap().output, "QU2-0171: HELP is not available: the help table SYSTEM.HELP cannot be read\n");
    EXPECT_EQ(ctx->set.tab, 1u);
}

TEST(HelpTexts, EveryOwnCommandHasATopicWithinTheTableWidth)
{
    auto topics = zeng::helpTopics();
    auto has = [&](const std::string &name) {
        return std::any_of(topics.begin(), topics.end(), [&](const zeng::HelpTopic &t) { return name == t.topic; });
    };
    for (const CommandEntry &row : vqlcmdtab) {
        if (row.keyword == nullptr)
            continue;
        std::string name = row.keyword;
        bool own = (row.flags & (CommandFlag::SqlStatement | CommandFlag::KavelStarter)) == 0 || name == "xquery";
        // The SQL words that skip the substitution pass, and the short
        // ROLLBACK of the client, are statements; "?" and "/*" are HELP's
        // and REMARK's.
        if (!own || name == "commit" || name == "rollback" || name == "rollbac")
            continue;
        if (name == "?")
            name = "help";
        if (name == "/*")
            name = "remark";
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        EXPECT_TRUE(has(name)) << name;
    }
    for (const char *script : {"@", "@@"})
        EXPECT_TRUE(has(script)) << script;
    bool index = false;
    for (const auto &[topic, line] : zeng::helpLines()) {
        EXPECT_LE(line.size(), zeng::kHelpLineWidth) << topic << ": " << line;
        index = index || topic == "INDEX";
    }
    EXPECT_TRUE(index);
}

} // namespace
