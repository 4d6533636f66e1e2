// The small commands: where PAUSE, PROMPT and NEWPAGE send their texts, the
// pause request of an embedded instance, RUN's checks and the command after
// a comment's closing mark.
#include <cstring>
#include <string>

#include "support_counting_os.h"

#include "state/vqlbuf.h"
#include "driver/vqlcmdtab.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlinp.h"
#include "foundation/vqlmem.h"
#include "driver/vqlsmall.h"

namespace {

using testsupport::heap;

// Shared between a test and recordInput: the test sets result, status and reply before the call,
// and reads calls and last after it.
struct SeenInput {
    int calls = 0;
    // A copy taken before the reply is filled in, so it shows the request as the caller made it.
    // The buffer pointer in it still refers to the caller's memory and is not for reading after
    // the call.
    InputRequest last{};
    int result = 0;
    uint32_t status = 0;
    const char *reply = "";
};

// The record is a static because recordInput is installed as a plain function and has no argument
// through which a test could pass its own.
SeenInput &seen()
{
    static SeenInput s;
    return s;
}

// Stands in for the input function of the OS table. It counts the call, keeps the request, answers
// with the prepared reply if there is a buffer, and returns the prepared result.
int recordInput(OsContext *, InputRequest *request)
{
    SeenInput &s = seen();
    ++s.calls;
    s.last = *request;
    if (request->buffer != nullptr) {
        // The reply is cut to leave room for the NUL: "typed\n" is 6 bytes, so a size of 81 takes
        // it whole, while a size of 4 would take "typ".
        size_t n = std::min<size_t>(std::strlen(s.reply), request->size - 1);
        std::memcpy(request->buffer, s.reply, n);
        request->buffer[n] = '\0';
        request->length = static_cast<uint32_t>(n);
    }
    // Set outside the buffer branch, so that a request without a buffer can fail with a status
    // too.
    request->status = s.status;
    return s.result;
}

class SmallCommands : public testsupport::InstanceTest {
protected:
    // The static record outlives a test; without this reset, calls and replies would carry over
    // into the next test of the same process.
    void beforeInstance() override { seen() = SeenInput{}; }

    // The texts written on one channel, concatenated.
    std::string onChannel(uint32_t channel) const
    {
        std::string all;
        for (const auto &w : heap().writes)
            if (w.channel == channel)
                all += w.text;
        return all;
    }
    // Both records are emptied because onChannel reads the writes while other checks read the
    // joined output.
    void clearOutput()
    {
        heap().writes.clear();
        heap().output.clear();
    }
};

// An empty PROMPT still writes its line end, so the two calls give "hello\n" and "\n". The web
// edition moves the same text from the prompt channel to the output channel.
TEST_F(SmallCommands, PromptAndNewpageChooseTheirChannel)
{
    EXPECT_EQ(vqlpro(ctx, "hello"), 1);
    EXPECT_EQ(vqlpro(ctx, ""), 1);
    EXPECT_EQ(onChannel(CHANNEL_PROMPT), "hello\n\n");

    clearOutput();
    ctx->webEdition = 1;
    vqlpro(ctx, "page");
    ctx->webEdition = 0;
    EXPECT_EQ(onChannel(CHANNEL_OUTPUT), "page\n");
    EXPECT_EQ(onChannel(CHANNEL_PROMPT), "");

    clearOutput();
    EXPECT_EQ(vqlcpg(ctx, "ignored"), 1);
    EXPECT_EQ(onChannel(CHANNEL_OUTPUT), "\f");
    clearOutput();
    // With CSV markup on, NEWPAGE still succeeds but sends no form feed.
    ctx->csvMarkup = 1;
    EXPECT_EQ(vqlcpg(ctx, ""), 1);
    ctx->csvMarkup = 0;
    EXPECT_EQ(heap().output, "");

    EXPECT_EQ(vqlrem(ctx, "anything at all"), 1);
    EXPECT_EQ(heap().output, "");
}

TEST_F(SmallCommands, EmbeddedPauseSendsOneRequestAndReportsItsFailure)
{
    os->input = recordInput;
    // The blanks before the text are dropped, and the text is written as a line of its own.
    EXPECT_EQ(vqlpaw(ctx, "  Press Return"), 1);
    EXPECT_EQ(seen().calls, 1);
    EXPECT_EQ(seen().last.mode, 4u);
    EXPECT_EQ(onChannel(CHANNEL_PROMPT), "Press Return\n");

    // The failing result reaches the caller as a return of 0. The count goes from 1 to 2, so the
    // refused request is not tried again.
    seen().result = 1;
    seen().status = INPUT_STATUS_UNSUPPORTED;
    EXPECT_EQ(vqlpaw(ctx, ""), 0);
    EXPECT_EQ(seen().calls, 2);
}

TEST_F(SmallCommands, StandalonePauseReadsOneLineFromTheTerminal)
{
    os->input = recordInput;
    seen().reply = "typed\n";
    // Cleared only around the call and put back before the checks, so the fixture ends with the
    // value it started with.
    ctx->libraryInstance = 0;
    int result = vqlpaw(ctx, "");
    ctx->libraryInstance = 1;
    EXPECT_EQ(result, 1);
    EXPECT_EQ(seen().calls, 1);
    EXPECT_EQ(seen().last.mode, 1u);
    EXPECT_EQ(seen().last.file, ctx->terminalInput);
    // With the default line size of 80 the request may ask for at most 81 bytes, which is a full
    // line and its NUL.
    EXPECT_LE(seen().last.size, ctx->set.lineSize + 1);
    EXPECT_EQ(heap().output, "");   /* PAUSE alone prints nothing */
}

TEST_F(SmallCommands, RunNeedsABufferAndSlashDoesNotList)
{
    // With nothing in the buffer the command returns 0 and leaves the run request unset, so no run
    // follows.
    EXPECT_EQ(vqlcru(ctx, ""), 0);
    EXPECT_EQ(ctx->runBufferRequest, 0u);
    EXPECT_NE(heap().output.find("QU2-0103"), std::string::npos);

    ASSERT_EQ(vqlins(ctx, "select 1 from dual", 0), 1);
    clearOutput();
    // vqlcru tells RUN from the slash by the command name in the context, not by its argument,
    // which is empty in both calls.
    std::strcpy(ctx->commandName, "/");
    EXPECT_EQ(vqlcru(ctx, ""), 1);
    EXPECT_EQ(ctx->runBufferRequest, 1u);
    EXPECT_EQ(heap().output, "");   /* "/" runs without listing */
    ctx->runBufferRequest = 0;
}

TEST_F(SmallCommands, CommentRunsTheCommandAfterItsClosingMark)
{
    ASSERT_EQ(vqlqms(ctx, SCRATCH_ARENA_SIZE), SCRATCH_ARENA_SIZE);   /* the dispatcher's arena */
    const struct { const char *line; const char *printed; } cases[] = {
        {"/* note */ prompt after", "after\n"},
        {"/* note */   ", ""},
        {"/*/ prompt closed at once", "closed at once\n"},
    };
    for (const auto &c : cases) {
        clearOutput();
        EXPECT_EQ(vqldc2(ctx, c.line), 1) << c.line;
        EXPECT_EQ(onChannel(CHANNEL_PROMPT), c.printed) << c.line;
    }
}

} // namespace

namespace {

class PauseSetting : public SmallCommands {};

TEST_F(PauseSetting, EmbeddedWaitSendsAnEmptyPauseTextExceptRightAfterAnExecuteCall)
{
    os->input = recordInput;
    vqlpau(ctx);
    EXPECT_TRUE(heap().writes.empty());   /* PAUSE OFF: no wait at all */

    ctx->set.pause.on = 1;
    std::strcpy(ctx->set.pause.text, "More...");
    // The first wait finds the mark set, clears it and writes nothing on the pause channel; the
    // second finds it clear and sends the empty text there.
    ctx->pauseFresh = 1;
    EXPECT_EQ(vqlpau(ctx), 1);
    EXPECT_EQ(ctx->pauseFresh, 0);
    EXPECT_EQ(onChannel(CHANNEL_PAUSE), "");
    // The count taken between the two waits proves that the last write belongs to the second one,
    // and that back() is not called on an empty list.
    size_t before = heap().writes.size();
    EXPECT_EQ(vqlpau(ctx), 1);
    ASSERT_GT(heap().writes.size(), before);
    EXPECT_EQ(heap().writes.back().channel, static_cast<uint32_t>(CHANNEL_PAUSE));
    EXPECT_EQ(heap().writes.back().text, "");
    // The pause text itself goes to the prompt channel on both waits, whatever the mark says,
    // hence twice.
    EXPECT_EQ(onChannel(CHANNEL_PROMPT), "More...More...");
    EXPECT_EQ(seen().calls, 0);   /* an embedded instance never reads here */
}

TEST_F(PauseSetting, StandaloneWaitDoesNotReadARedirectedInput)
{
    os->input = recordInput;
    ctx->set.pause.on = 1;
    ctx->libraryInstance = 0;
    int result = vqlpau(ctx);
    ctx->libraryInstance = 1;
    EXPECT_EQ(result, 1);
    EXPECT_EQ(seen().calls, 0);   /* a script on the terminal input keeps its next byte */
}

} // namespace

namespace {

// The whole output is compared, so a further line or a second message would fail here.
TEST_F(SmallCommands, HelpIsOneMessage)
{
    EXPECT_EQ(vqlhlp(ctx), 1);
    EXPECT_EQ(heap().output, "QU2-0176: No help is available for this command\n");
}

} // namespace
