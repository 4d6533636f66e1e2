// The history's recording rules through the input callback's hook: which
// lines are kept, lines of other files and ACCEPT replies left out, a
// statement holding a password dropped whole, and the closing of entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/vqlinp.h"
#include "support_counting_os.h"
#include "state/vqlhis.h"
#include "state/vqlset.h"

namespace {

// Feeds lines to vqlhisinp as if they had been typed and reads the recorded list back. Each
// HistoryEntry node holds one line, and consecutive lines stay one statement until vqlhisclose
// ends it; entryCount counts statements, not nodes. The input file, the script depth and the
// suspension decide whether a line is eligible before its text is examined for excluded commands
// and passwords.
class HistoryRecording : public testsupport::InstanceTest {
protected:
    void SetUp() override
    {
        testsupport::InstanceTest::SetUp();
        ASSERT_EQ(vqlset(ctx, "history on"), 1);
        // The two ints lend their addresses as file identities; primary stands for the user's own
        // input.
        ctx->primaryInput.file = &primary;
        // A depth of -1 means that no script is running; 0 is already inside one.
        ctx->scriptDepth = -1;
    }
    int offer(const std::string &line, void *file = nullptr)
    {
        return vqlhisinp(ctx, line.c_str(), static_cast<uint32_t>(line.size()), file ? file : &primary);
    }
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        // A trailing "+" marks a line whose statement continues in the next node.
        for (HistoryEntry *e = ctx->history->head; e != nullptr; e = e->next)
            out.push_back(std::string(e->text) + (e->moreLines ? "+" : ""));
        return out;
    }
    int primary = 0;
    int other = 0;
};

TEST_F(HistoryRecording, ExcludedLines)
{
    EXPECT_EQ(ctx->set.history, 100u) << "ON keeps 100 entries";
    const char *never[] = {"-- note\n", "conn a/b\n", "  CONNECT a/b@x\n", "#connect a/b\n", "hist\n",
                           "exit\n", "rem x\n", "REMARK x\n", "pass\n", "PASSWORD u\n",
                           "copy from a/b@c create t using select 1 from dual\n",
                           "alter user u identified by secret;\n"};
    for (const char *line : never) {
        EXPECT_EQ(offer(line), HISTORY_OFFER_EXCLUDED) << line;
        vqlhisclose(ctx);
    }
    EXPECT_EQ(ctx->history->head, nullptr);
    EXPECT_EQ(offer("copyright_check\n"), HISTORY_OFFER_DONE);
    EXPECT_EQ(offer("select identifier from t;\n"), HISTORY_OFFER_DONE);
    vqlhisclose(ctx);
    EXPECT_EQ(lines(), (std::vector<std::string>{"copyright_check\n+", "select identifier from t;\n"}));
}

TEST_F(HistoryRecording, OnlyThePrimaryInputsOwnLines)
{
    offer("prompt from a GET file\n", &other);
    ctx->scriptDepth = 0;
    offer("prompt from a script\n");
    ctx->scriptDepth = -1;
    vqlhissuspend(ctx, 1);
    offer("an ACCEPT reply\n");
    vqlhissuspend(ctx, 0);
    offer("prompt typed\n");
    vqlhisclose(ctx);
    EXPECT_EQ(lines(), (std::vector<std::string>{"prompt typed\n"}));
    EXPECT_EQ(ctx->history->entryCount, 1u);
}

TEST_F(HistoryRecording, StatementWithAPasswordIsDroppedWhole)
{
    offer("select 1\n");
    vqlhisclose(ctx);
    // No single line here holds the complete password clause, so the check has to span lines, and
    // the first line, already offered, must be taken back.
    offer("create user u\n");
    offer("  identified\n");
    offer("  by secret;\n");
    vqlhisclose(ctx);
    offer("prompt after\n");
    vqlhisclose(ctx);
    EXPECT_EQ(lines(), (std::vector<std::string>{"select 1\n", "prompt after\n"}));
    EXPECT_EQ(ctx->history->entryCount, 2u);
}

TEST_F(HistoryRecording, ClosingCountsOnlyNewEntries)
{
    offer("select 1\n");
    offer("from dual;\n");
    vqlhisclose(ctx);
    // With no statement open, a close must leave the count alone: three nodes make two entries.
    vqlhisclose(ctx); /* a script line in between recorded nothing */
    offer("prompt x\n");
    vqlhisclose(ctx);
    EXPECT_EQ(lines(), (std::vector<std::string>{"select 1\n+", "from dual;\n", "prompt x\n"}));
    EXPECT_EQ(ctx->history->entryCount, 2u);
    ASSERT_EQ(vqlset(ctx, "history off"), 1);
    EXPECT_EQ(ctx->history->head, nullptr) << "any change of HISTORY empties the list";
}

} // namespace
