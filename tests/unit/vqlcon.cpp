// The session record and CONNECT / DISCONNECT over a real database: what is
// stored (upper-cased names, complemented password), the release split, the
// states a good and a wrong logon leave, and the commit a new session
// begins with.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support_counting_os.h"
#include "tests/unit/engine/engine_test_support.h"
#include "exec/vqlcon.h"
#include "vqlctx.h"
#include "exec/vqlexec.h"
#include "exec/vqlses.h"
#include "exec/vqlstm.h"
#include "vqlzdx.h"

namespace {

using testsupport::heap;

// These tests call the session functions directly on a record, with no database and no logon.
class SessionRecordTest : public testsupport::InstanceTest {};

TEST_F(SessionRecordTest, UserNamesArePutInUpperCaseUnlessQuoted)
{
    SessionRecord *s = ctx->session;
    char plain[] = "appuser";
    // The length is passed separately and leaves out the closing zero: 7 for appuser, and 11 for
    // the quoted name because its two quotes count.
    vqlsesspv(ctx, s, SESFIELD_USER, plain, 7);
    EXPECT_STREQ(s->userName, "APPUSER");
    char quoted[] = "\"MixedCase\"";
    // The quotes stay in the stored name, and its letters keep their case.
    vqlsesspv(ctx, s, SESFIELD_USER, quoted, 11);
    EXPECT_STREQ(s->userName, "\"MixedCase\"");
    char shorter[] = "ab";
    vqlsesspv(ctx, s, SESFIELD_USER, shorter, 2);
    // The whole capacity is compared, not just the text: AB and ten zero bytes make 12. A shorter
    // name must therefore wipe the tail of the 11-byte name stored before it.
    EXPECT_EQ(std::string(s->userName, s->userNameCapacity), std::string("AB\0\0\0\0\0\0\0\0\0\0", 12));
    char out[4];
    char longer[] = "longname";
    vqlsesspv(ctx, s, SESFIELD_USER, longer, 8);
    // A buffer of 4 takes three characters and the closing zero. The return value is the 3
    // characters written, not the 8 of the full name.
    EXPECT_EQ(vqlsesgun(ctx, out, sizeof out), 3u);
    EXPECT_STREQ(out, "LON");
}

TEST_F(SessionRecordTest, PasswordIsKeptComplemented)
{
    SessionRecord *s = ctx->session;
    char user[] = "u", password[] = "AB", edition[] = "";
    vqlsesaut(ctx, s, user, 1, password, 2, edition, 0);
    ASSERT_EQ(s->passwordLength, 2u);
    // The letter A is 0x41, and its complement is 0xBE.
    EXPECT_EQ(static_cast<unsigned char>(s->password[0]), 0xBE);
    // Complementing twice gives the first value back, so the same record field is turned into
    // readable text in place.
    vqlsesdcp(ctx, s->password, s->passwordLength);
    EXPECT_STREQ(s->password, "AB");
}

TEST_F(SessionRecordTest, ReleasesSplitAndPack)
{
    SessionRecord *s = ctx->session;
    // The number holds two decimal digits for each part after the first: 19 02 00 00 00 is
    // 19.2.0.0.0.
    vqlsessvar(ctx, s, SESVAR_VERSION, 1902000000u);
    EXPECT_EQ(s->serverVersionParts[0], 19u);
    EXPECT_EQ(s->serverVersionParts[1], 2u);
    // A zero release must clear the parts, or those of the previous server would remain.
    vqlsessvar(ctx, s, SESVAR_VERSION, 0);
    for (uint32_t p : s->serverVersionParts)
        EXPECT_EQ(p, 0u);
    // The top byte decides how the rest is read. With 11 there, the 2 sits in the four bits from
    // bit 20; read the newer way, that byte would be 0x20 and give 32. Both layouts end as the
    // same decimal form, so 11.2.0.4.0 becomes 1102000400.
    uint32_t parts[5];
    // 19.2.0.0.0 in the packing of release 18 on; 11.2.0.4.0 in the older one.
    EXPECT_EQ(vqlcntrelease(19u << 24 | 2u << 16, parts), 1902000000u);
    EXPECT_EQ(vqlcntrelease(11u << 24 | 2u << 20 | 0u << 12 | 4u << 8, parts), 1102000400u);
}

TEST_F(SessionRecordTest, PreliminaryRequestForcesThePreliminaryMode)
{
    SessionRecord s{};
    // When both privileges are asked for, SYSDBA wins and the SYSOPER bit is dropped.
    EXPECT_EQ(vqlsesbgnmode(&s, SESMODE_SYSDBA | SESMODE_SYSOPER), SESMODE_SYSDBA);
    EXPECT_EQ(vqlsesbgnmode(&s, 0), 0u);
    s.preliminaryRequested = 1;
    EXPECT_EQ(vqlsesbgnmode(&s, 0), SESMODE_PRELIM);
    // The preliminary bit is added to the privilege and does not replace it.
    EXPECT_EQ(vqlsesbgnmode(&s, SESMODE_SYSOPER), SESMODE_SYSOPER | SESMODE_PRELIM);
}

// Tests here log on for real, to a database db1 in a temporary home that lasts from beforeInstance
// to afterInstance.
class ConnectTest : public testsupport::InstanceTest {
protected:
    void beforeInstance() override
    {
        home = std::make_unique<enginetest::TempHome>();
        enginetest::createTestDatabase("db1");
    }
    void afterInstance() override { home.reset(); }
    std::unique_ptr<enginetest::TempHome> home;
};

TEST_F(ConnectTest, GoodThenWrongPassword)
{
    ASSERT_TRUE(vqlcntini(ctx));
    std::string good = std::string("tester/") + enginetest::kTestPassword + "@db1";
    ASSERT_EQ(vqlcon(ctx, good.c_str()), 1) << heap().output;
    SessionRecord *s = ctx->session;
    // The connection status is in the low four bits of state; the mask keeps the other bits out of
    // the comparison.
    EXPECT_EQ(s->state & 0xF, SESSION_CONNECTED);
    EXPECT_STREQ(s->userName, "TESTER");
    EXPECT_STREQ(s->connectIdentifier, "db1");
    EXPECT_STREQ(ctx->set.userVariableText, "TESTER");
    // The length is asserted first, so that memcmp below compares the full password and stays
    // within it.
    ASSERT_EQ(s->passwordLength, std::strlen(enginetest::kTestPassword));
    EXPECT_NE(std::memcmp(s->password, enginetest::kTestPassword, s->passwordLength), 0);
    EXPECT_NE(ctx->set.serverVersion, 0u);
    EXPECT_NE(heap().output.find("Connected."), std::string::npos);

    heap().output.clear();
    // vqlcon returns 0 for a failed logon and 1 for a good one.
    EXPECT_EQ(vqlcon(ctx, "tester/wrong@db1"), 0);
    EXPECT_FALSE(vqlsesconnected(s));
    EXPECT_NE(heap().output.find("ZDL-01017"), std::string::npos);
    // The old session was dropped for the new attempt, and the user is told.
    EXPECT_NE(heap().output.find("you are not connected now"), std::string::npos);
    EXPECT_EQ(heap().output.find(enginetest::kTestPassword), std::string::npos);

    heap().output.clear();
    // Disconnecting with no session open is no error: it returns 1 and prints nothing.
    EXPECT_EQ(vqllof(ctx, ""), 1);
    EXPECT_EQ(heap().output, "");
}

#ifdef ZENDAL_TEST_HOOKS
TEST_F(ConnectTest, TheNewSessionBeginsWithACommit)
{
    ASSERT_TRUE(vqlcntini(ctx));
    // The first commit of the environment fails: the connection's own takes
    // that failure (quietly), so a later one goes through.
    ASSERT_EQ(ZDXTestInjectFault(static_cast<ZDXEnv *>(ctx->handles->environment), "ZDXTransCommit", 0, 1, ZDX_ERROR,
                                 3113),
              ZDX_SUCCESS);
    std::string good = std::string("tester/") + enginetest::kTestPassword + "@db1";
    ASSERT_EQ(vqlcon(ctx, good.c_str()), 1) << heap().output;
    EXPECT_EQ(heap().output.find("ZDL-03113"), std::string::npos) << heap().output;
    // The fault serves one commit only. Had the logon not committed, this call would be the first
    // commit and would fail with 3113.
    EXPECT_EQ(vql3com(ctx), ZDX_SUCCESS);
}
#endif

TEST_F(ConnectTest, DisconnectEndsTheSessionWithItsBanner)
{
    ASSERT_TRUE(vqlcntini(ctx));
    std::string good = std::string("system/") + enginetest::kTestPassword + "@db1";
    // vqlconcon returns 0 on success, the opposite of vqlcon.
    ASSERT_EQ(vqlconcon(ctx, good.c_str()), 0) << heap().output;
    heap().output.clear();
    EXPECT_EQ(vqllof(ctx, ""), 1);
    EXPECT_FALSE(vqlsesconnected(ctx->session));
    EXPECT_NE(heap().output.find("Disconnected from"), std::string::npos);
    // Disconnecting also drops the stored password.
    EXPECT_EQ(ctx->session->passwordLength, 0u);
}

TEST_F(ConnectTest, BadLogonTextLeavesTheSessionAlone)
{
    ASSERT_TRUE(vqlcntini(ctx));
    // NOBODY is no privilege, so the text is refused with 1 before any logon is tried.
    EXPECT_EQ(vqlconcon(ctx, "a/b@c AS NOBODY"), 1);
    EXPECT_NE(heap().output.find("QU2-0306"), std::string::npos);
    EXPECT_FALSE(vqlsesconnected(ctx->session));
}

} // namespace
