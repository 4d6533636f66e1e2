// PASSWORD over a real database: who is asked for what, that every answer is
// read hidden and never shown, that a differing repetition sends nothing, the
// stored password after a change, and the expired-password road of CONNECT.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "support_counting_os.h"
#include "tests/unit/engine/engine_test_support.h"
#include "driver/vqlcmdtab.h"
#include "exec/vqlcon.h"
#include "vqlctx.h"
#include "exec/vqlexec.h"
#include "foundation/vqlinp.h"
#include "exec/vqlpas.h"
#include "exec/vqlses.h"

namespace {

using testsupport::heap;

// Scripted replies of the input callback, and what each read asked for.
struct Replies {
    // Answers wait here without their line feed and are taken from the front, one for each read.
    std::deque<std::string> lines;
    // Grows in step with prompts, one entry per read, including a read that finds no answer left.
    std::vector<uint32_t> modes;
    std::vector<std::string> prompts;
};

// The callback receives no pointer to the test, so the script lives in one static object. It
// outlives each test, which is why beforeInstance replaces it with a fresh one.
Replies &replies()
{
    static Replies r;
    return r;
}

// Mode and prompt are recorded before the queue is looked at, so a read that meets the end of the
// input still counts as asked. A delivered line returns 0; an empty queue returns 1 with the end
// status and length 0.
int scriptedInput(OsContext *, InputRequest *request)
{
    Replies &r = replies();
    r.modes.push_back(request->mode);
    // The prompt is taken by its length, so it need not end in a NUL; a null prompt is recorded as
    // an empty string.
    r.prompts.emplace_back(request->prompt ? std::string(request->prompt, request->promptLength) : "");
    if (r.lines.empty()) {
        request->length = 0;
        request->status = INPUT_STATUS_END;
        return 1;
    }
    std::string line = r.lines.front() + "\n";
    r.lines.pop_front();
    // At most size - 1 bytes are copied, so size must be at least 1. The line has already left the
    // queue, so whatever does not fit is dropped, not kept for the next read.
    size_t n = std::min<size_t>(line.size(), request->size - 1);
    std::memcpy(request->buffer, line.data(), n);
    request->length = static_cast<uint32_t>(n);
    return 0;
}

const std::string kNew = "N3w-pass";

class PasswordTest : public testsupport::InstanceTest {
protected:
    void beforeInstance() override
    {
        home = std::make_unique<enginetest::TempHome>();
        enginetest::createTestDatabase("db1");
        replies() = Replies{};
    }
    void afterInstance() override { home.reset(); }
    // The output is cleared at the end, so later checks see only what PASSWORD itself printed. A
    // failed ASSERT here leaves this helper only, and the calling test runs on.
    void connect(const std::string &user, const std::string &password)
    {
        ASSERT_TRUE(vqlcntini(ctx));
        os->input = scriptedInput;
        std::string text = user + "/" + password + "@db1";
        ASSERT_EQ(vqlcon(ctx, text.c_str()), 1) << heap().output;
        heap().output.clear();
    }
    // This is a full connect on the same context, not a side check, so it can replace the session
    // under test.
    bool logsOn(const std::string &user, const std::string &password)
    {
        std::string text = user + "/" + password + "@db1";
        return vqlcon(ctx, text.c_str()) == 1;
    }
    // Adds behind answers still waiting; a test with a second round resets replies() first.
    void answer(std::initializer_list<const char *> lines)
    {
        for (const char *l : lines)
            replies().lines.emplace_back(l);
    }
    // Covers only the output gathered since it was last cleared.
    void expectNoPasswordShown(std::initializer_list<std::string> secrets)
    {
        for (const std::string &s : secrets)
            EXPECT_EQ(heap().output.find(s), std::string::npos) << s << " in: " << heap().output;
    }
    std::unique_ptr<enginetest::TempHome> home;
};

TEST_F(PasswordTest, CurrentUserIsAskedForAllThreeHiddenAndTheNewPasswordWorks)
{
    connect("tester", enginetest::kTestPassword);
    answer({enginetest::kTestPassword, kNew.c_str(), kNew.c_str()});
    EXPECT_EQ(vqlpas(ctx, ""), 1) << heap().output;
    EXPECT_EQ(replies().modes, (std::vector<uint32_t>{INPUT_MODE_HIDDEN, INPUT_MODE_HIDDEN, INPUT_MODE_HIDDEN}));
    EXPECT_EQ(replies().prompts,
              (std::vector<std::string>{"Old password: ", "New password: ", "Retype new password: "}));
    EXPECT_NE(heap().output.find("Changing password for TESTER"), std::string::npos);
    EXPECT_NE(heap().output.find("Password changed"), std::string::npos);
    expectNoPasswordShown({enginetest::kTestPassword, kNew});

    // The record keeps the new password, transformed.
    SessionRecord *s = ctx->session;
    // The length has to hold before the next line uses it to read the record.
    ASSERT_EQ(s->passwordLength, kNew.size());
    std::string kept(s->password, s->passwordLength);
    EXPECT_NE(kept, kNew);
    // Works in place, hence on a copy: the session record keeps its transformed bytes.
    vqlsesdcp(ctx, kept.data(), static_cast<uint32_t>(kept.size()));
    EXPECT_EQ(kept, kNew);

    EXPECT_FALSE(logsOn("tester", enginetest::kTestPassword));
    EXPECT_TRUE(logsOn("tester", kNew)) << heap().output;
}

TEST_F(PasswordTest, DifferingRepetitionSendsNothing)
{
    connect("tester", enginetest::kTestPassword);
    answer({enginetest::kTestPassword, "first-one", "second-one"});
    // Naming the connected user still counts as one's own password, so the script starts with the
    // old one.
    EXPECT_EQ(vqlpas(ctx, "tester"), 0);
    EXPECT_NE(heap().output.find("QU2-0650"), std::string::npos) << heap().output;
    EXPECT_NE(heap().output.find("Password unchanged"), std::string::npos);
    expectNoPasswordShown({enginetest::kTestPassword, "first-one", "second-one"});
    EXPECT_TRUE(logsOn("tester", enginetest::kTestPassword)) << heap().output;
}

TEST_F(PasswordTest, WhoIsAskedForTheOldPassword)
{
    connect("system", enginetest::kTestPassword);
    // Another user: only the new password and its repetition.
    answer({kNew.c_str(), kNew.c_str()});
    EXPECT_EQ(vqlpas(ctx, "tester"), 1) << heap().output;
    EXPECT_EQ(replies().prompts, (std::vector<std::string>{"New password: ", "Retype new password: "}));
    EXPECT_NE(heap().output.find("Changing password for tester"), std::string::npos);

    // The current user in other letter case: the old one too.  The end of
    // the input at the second prompt changes nothing.
    replies() = Replies{};
    // One answer for two reads: the old password is given, then the new-password prompt meets the
    // end of the input and the repetition is never asked for.
    answer({enginetest::kTestPassword});
    heap().output.clear();
    EXPECT_EQ(vqlpas(ctx, "System"), 0);
    EXPECT_EQ(replies().prompts.size(), 2u);
    EXPECT_EQ(replies().prompts[0], "Old password: ");
    EXPECT_NE(heap().output.find("Password unchanged"), std::string::npos);
    // The password set in the first half still holds after the abandoned second change.
    EXPECT_TRUE(logsOn("tester", kNew)) << heap().output;
}

TEST_F(PasswordTest, NotConnectedAsksNothing)
{
    // The context is prepared without logging on, which the connect helper would also do.
    ASSERT_TRUE(vqlcntini(ctx));
    os->input = scriptedInput;
    EXPECT_EQ(vqlpas(ctx, ""), 0);
    EXPECT_TRUE(replies().modes.empty());
    EXPECT_NE(heap().output.find("QU2-0640"), std::string::npos);
    EXPECT_NE(heap().output.find("PASSWORD needs a connection"), std::string::npos);
}

TEST_F(PasswordTest, ExpiredPasswordIsChangedAtConnect)
{
    {
        // The inner block closes this direct database handle before the client connects.
        zeng::Diag d;
        std::unique_ptr<zeng::Database> db;
        ASSERT_EQ(zeng::openDatabase("db1", db, d), zeng::kOk);
        ASSERT_EQ(zeng::setUserStatus(*db, "tester", zeng::AccountStatus::expired, 0, d), zeng::kOk);
    }
    ASSERT_TRUE(vqlcntini(ctx));
    os->input = scriptedInput;
    // Two answers are enough, because the old password is already in the logon text.
    answer({kNew.c_str(), kNew.c_str()});
    std::string text = std::string("tester/") + enginetest::kTestPassword + "@db1";
    EXPECT_EQ(vqlcon(ctx, text.c_str()), 1) << heap().output;
    EXPECT_NE(heap().output.find("ZDL-28001"), std::string::npos);
    EXPECT_EQ(replies().prompts, (std::vector<std::string>{"New password: ", "Retype new password: "}));
    EXPECT_TRUE(vqlsesconnected(ctx->session));
    EXPECT_STREQ(ctx->set.userVariableText, "TESTER");
    expectNoPasswordShown({enginetest::kTestPassword, kNew});
    EXPECT_TRUE(logsOn("tester", kNew)) << heap().output;
    // The record keeps the new password, not the expired one of the logon text.
    ASSERT_NE(ctx->session->password, nullptr);
    std::string stored(ctx->session->password, ctx->session->passwordLength);
    // The record holds each byte complemented: 'N' is 0x4E and is kept as 0xB1, and complementing
    // again restores it. The cast back to char drops the high bits that integer promotion added.
    for (char &c : stored)
        c = static_cast<char>(~static_cast<unsigned char>(c));
    EXPECT_EQ(stored, kNew);
}

// Single quotes are stripped while double quotes stay part of the name. Text after the closing
// quote is ignored, and an unclosed quote gives 0 with an empty name.
TEST_F(PasswordTest, UserNameOperand)
{
    const struct {
        const char *text;
        int result;
        const char *name;
    } cases[] = {
        {"", 1, ""},
        {"appuser", 1, "appuser"},
        {"'appuser'", 1, "appuser"},
        {"\"Mixed\"", 1, "\"Mixed\""},
        {"\"Mixed\" extra", 1, "\"Mixed\""},
        {"\"open", 0, ""},
    };
    for (const auto &c : cases) {
        char out[64];
        // Goes in as the room in the buffer and comes back as the length of the name, so it is set
        // anew for each case.
        uint32_t length = sizeof out;
        EXPECT_EQ(vqlpasv(ctx, c.text, out, &length), c.result) << c.text;
        EXPECT_STREQ(out, c.name) << c.text;
        EXPECT_EQ(length, std::strlen(c.name)) << c.text;
    }
    // A name that does not fit is refused, not cut.
    char small[4];
    // With its quotes the name takes 7 characters against a room of 4, so the call gives 0 and
    // sets the length to 0.
    uint32_t length = sizeof small;
    EXPECT_EQ(vqlpasv(ctx, "\"Mixed\"", small, &length), 0);
    EXPECT_EQ(length, 0u);
}

} // namespace
