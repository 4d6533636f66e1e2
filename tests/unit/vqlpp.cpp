// The substitution pass: references, CONCAT, ESCAPE and the CONNECT mode, the
// prompt for an undefined variable (its source, the reply limit, the end of
// input), the result convention, and the list of undefined names.
#include <cstring>
#include <deque>
#include <string>

#include "support_counting_os.h"

#include "driver/vqlpp.h"
#include "foundation/vqlinp.h"
#include "state/vqlvar.h"

namespace {

using testsupport::heap;

// The terminal: each read takes the next typed line, in pieces as a file
// read would when the line is longer than the room given.
struct Typed {
    std::deque<std::string> lines;
    int reads = 0;
    void *file = nullptr;
    std::string prompt;
};

Typed &typed()
{
    static Typed t;
    return t;
}

int typedInput(OsContext *, InputRequest *request)
{
    Typed &t = typed();
    ++t.reads;
    t.file = request->file;
    t.prompt = request->prompt != nullptr ? std::string(request->prompt, request->promptLength) : "";
    if (t.lines.empty()) {
        request->status = INPUT_STATUS_END;
        return 1;
    }
    std::string &line = t.lines.front();
    size_t room = request->size - 1;
    size_t n = std::min(room, line.size());
    std::memcpy(request->buffer, line.data(), n);
    request->buffer[n] = '\0';
    request->length = static_cast<uint32_t>(n);
    line.erase(0, n);
    bool whole = line.empty();
    bool newline = n > 0 && request->buffer[n - 1] == '\n';
    if (whole)
        t.lines.pop_front();
    if (!newline) {
        request->status = INPUT_STATUS_NO_NEWLINE;
        return 1;
    }
    return 0;
}

class Substitution : public testsupport::InstanceTest {
protected:
    void beforeInstance() override { typed() = Typed{}; }
    void SetUp() override
    {
        InstanceTest::SetUp();
        os->input = typedInput;
        ctx->primaryInput.kind = INPUT_FILE;
        ctx->primaryInput.file = &primaryMarker;
        ASSERT_EQ(vqldf1(ctx, "x", "file"), 1);
    }
    // Runs the pass; the text out, the result through *result.
    std::string pass(const std::string &text, int32_t *result = nullptr, int32_t size = 200)
    {
        char out[600];
        std::memset(out, '#', sizeof out);
        emptyOk = aborted = 7;
        int32_t r = vqlpp(ctx, text.c_str(), static_cast<int32_t>(text.size()), out, size, &emptyOk, &aborted);
        if (result != nullptr)
            *result = r;
        int32_t n = r < 0 ? -r : r;
        return std::string(out, static_cast<size_t>(n));
    }
    bool reported(const char *number) const { return heap().output.find(number) != std::string::npos; }

    int primaryMarker = 0;
    uint32_t emptyOk = 0, aborted = 0;
};

TEST_F(Substitution, ReferencesConcatAndLiteralDefineCharacters)
{
    struct Case {
        const char *text;
        const char *expected;
        bool substituted;
    } cases[] = {
        {"&x.txt", "filetxt", true},
        {"&x..txt", "file.txt", true},
        {"type & x here", "type file here", true},
        {"&&x", "file", true},
        {"where a = '&'", "where a = '&'", false},
        {"plain text", "plain text", false},
    };
    for (const Case &c : cases) {
        int32_t r = 0;
        EXPECT_EQ(pass(c.text, &r), c.expected) << c.text;
        EXPECT_EQ(r < 0, c.substituted) << c.text;
        EXPECT_EQ(aborted, 0u) << c.text;
    }
    EXPECT_EQ(typed().reads, 0);

    int32_t r = 0;
    EXPECT_EQ(pass("value & ", &r), "value & ");
    EXPECT_GT(r, 0);
    EXPECT_TRUE(reported("QU2-0317"));
}

TEST_F(Substitution, EscapeMakesTheNextCharacterLiteral)
{
    int32_t r = 0;
    EXPECT_EQ(pass("a\\b \\&x", &r), "a\\b \\file");  // ESCAPE off: the backslash stays
    ctx->special.escape = '\\';
    EXPECT_EQ(pass("a\\b \\&x &x", &r), "ab &x file");
    EXPECT_LT(r, 0);
    EXPECT_EQ(pass("ends\\", &r), "ends");  // a final ESCAPE escapes nothing
    EXPECT_EQ(r, 4);
    ctx->escapeBeforeDefineOnly = 1;  // CONNECT's mode: only before the DEFINE character
    EXPECT_EQ(pass("p\\w \\&x", &r), "p\\w &x");
}

TEST_F(Substitution, ScanOffOrNoSpecialCharactersCopiesTheText)
{
    int32_t r = 0;
    ctx->set.scan = 0;
    EXPECT_EQ(pass("&x and &y", &r), "&x and &y");
    EXPECT_EQ(r, 9);
    ctx->set.scan = 1;
    ctx->special.define = '\0';
    EXPECT_EQ(pass("&x and &y", &r), "&x and &y");
    EXPECT_EQ(r, 9);
    EXPECT_EQ(typed().reads, 0);
}

TEST_F(Substitution, DoubledReferencePromptsOnceAndDefines)
{
    typed().lines = {"alpha\n", "beta\n", "gamma\n"};
    int32_t r = 0;
    EXPECT_EQ(pass("&&y &y", &r), "alpha alpha");
    EXPECT_LT(r, 0);
    EXPECT_EQ(typed().reads, 1);
    EXPECT_EQ(typed().file, &primaryMarker);  // from the primary input, even inside a script
    EXPECT_EQ(typed().prompt, "Enter a value for y: ");
    EXPECT_NE(heap().output.find("Enter a value for y: "), std::string::npos);

    EXPECT_EQ(pass("&z-&z", &r), "beta-gamma");  // a single reference asks every time
    EXPECT_EQ(typed().reads, 3);
    EXPECT_EQ(vqlfve(ctx, "z"), nullptr);
    ASSERT_NE(vqlfve(ctx, "y"), nullptr);
    EXPECT_STREQ(vqlfve(ctx, "y")->value, "alpha");
}

TEST_F(Substitution, ReplyLimitAndTheRestOfALongLineDiscarded)
{
    std::string fits(PP_REPLY_LIMIT, 'f');
    std::string over(PP_REPLY_LIMIT + 1, 'o');
    typed().lines = {fits + "\n", over + "tail\n", "next\n"};
    int32_t r = 0;
    EXPECT_EQ(pass("&a", &r, 500), fits);
    EXPECT_EQ(pass("&b", &r, 500), "");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(aborted, 1u);
    EXPECT_EQ(emptyOk, 1u);
    EXPECT_TRUE(reported("QU2-0232"));
    ASSERT_EQ(typed().lines.size(), 1u);  // the tail was read and dropped
    EXPECT_EQ(typed().lines.front(), "next\n");
}

TEST_F(Substitution, EmptyReplyEndOfInputAndOverflow)
{
    typed().lines = {"\n"};
    int32_t r = 7;
    EXPECT_EQ(pass("&q", &r), "");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(emptyOk, 1u);
    EXPECT_EQ(aborted, 0u);

    EXPECT_EQ(pass("&q", &r), "");  // the input has ended
    EXPECT_EQ(r, 0);
    EXPECT_EQ(aborted, 1u);
    EXPECT_EQ(emptyOk, 1u);
    EXPECT_TRUE(reported("QU2-0546"));

    EXPECT_EQ(pass("abc &x", &r, 6), "");  // "abc file" needs 8
    EXPECT_EQ(r, 0);
    EXPECT_EQ(aborted, 0u);
    EXPECT_EQ(emptyOk, 0u);
    EXPECT_EQ(pass("abcdefgh", &r, 7), "");
    EXPECT_EQ(emptyOk, 0u);
    // A run of plain bytes that fills the output exactly still fits, before
    // a reference as at the end.
    EXPECT_EQ(pass("abcdefg", &r, 7), "abcdefg");
    EXPECT_EQ(pass("abcdefg&x", &r, 11), "abcdefgfile");
    EXPECT_EQ(r, -11);
    EXPECT_EQ(pass("abcdefg&x", &r, 10), "");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(pass("", &r), "");
    EXPECT_EQ(emptyOk, 1u);
}

TEST_F(Substitution, UndefinedNamesListedOnceInOrderOfFirstReference)
{
    UndefinedName *head = nullptr;
    EXPECT_EQ(vqlppname(ctx, "&a &&b &x &a &&a", 16, &head), 0);
    ASSERT_NE(head, nullptr);
    EXPECT_STREQ(head->name, "a");
    EXPECT_EQ(head->permanent, 1);
    ASSERT_NE(head->next, nullptr);
    EXPECT_STREQ(head->next->name, "b");
    EXPECT_EQ(head->next->permanent, 1);
    EXPECT_EQ(head->next->next, nullptr);
    vqlppnamefree(ctx, &head);
    EXPECT_EQ(vqlppname(ctx, "a & ", 4, &head), 1);
    vqlppnamefree(ctx, &head);
}

} // namespace
