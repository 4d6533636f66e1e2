// A password hash that cannot be computed (libcrypt out of memory; the
// fault table of the test builds makes it fail as it does then): the logon,
// the password change and the making of a user answer the memory error,
// count nothing against the account and store no hash.
#include "engine/codes.h"
#include "engine/faults.h"
#include "engine/logon.h"
#include "engine/password.h"
#include "engine_test_support.h"

namespace {

using namespace zeng;
using enginetest::kTestPassword;

#ifdef ZENDAL_TEST_HOOKS

class PasswordFaults : public ::testing::Test {
protected:
    void SetUp() override {
        enginetest::createTestDatabase("db1");
        Diag d;
        ASSERT_EQ(openDatabase("db1", db, d), kOk);
        db->faults = &faults;
    }
    // Makes the next `times` computations of a hash fail (0: all of them),
    // after `skip` that pass.
    void failHashes(uint32_t times, uint32_t skip = 0) {
        FaultRule r;
        r.function = kCryptFault;
        r.times = times;
        r.skip = skip;
        faults.arm(r);
    }
    int logon(std::string_view user, std::string_view pw) {
        LogonRequest r;
        r.user = user;
        r.password = pw;
        d.clear();
        return authenticate(*db, r, outcome, d);
    }
    enginetest::TempHome home;
    std::unique_ptr<Database> db;
    FaultTable faults;
    Diag d;
    LogonOutcome outcome;
};

TEST_F(PasswordFaults, AHashThatCannotBeComputedIsTheMemoryErrorAndNeverAFailedLogon) {
    failHashes(0);
    // More than the limit of failed logons, with the right password, a
    // wrong one and an unknown user: the same answer for each.
    for (int i = 0; i < kDefaultFailedLoginAttempts + 2; ++i) {
        for (const char* pw : {kTestPassword, "wrong-pw"}) {
            EXPECT_EQ(logon("tester", pw), kError);
            EXPECT_EQ(d.firstCode(), code::kOutOfMemory) << pw;
        }
        EXPECT_EQ(logon("nobody", "wrong-pw"), kError);
        EXPECT_EQ(d.firstCode(), code::kOutOfMemory);
    }
    faults.clear();
    EXPECT_EQ(logon("tester", kTestPassword), kOk) << (d.empty() ? "" : d.records[0].text);
    UserRecord u;
    bool found = false;
    ASSERT_EQ(findUser(db->sys.get(), "TESTER", u, found, d), kOk);
    EXPECT_EQ(u.status, AccountStatus::open);
    EXPECT_EQ(u.failedLogins, 0);
}

TEST_F(PasswordFaults, NoHashThatCannotBeComputedIsStored) {
    UserRecord before;
    bool found = false;
    ASSERT_EQ(findUser(db->sys.get(), "TESTER", before, found, d), kOk);

    failHashes(1);
    Diag cd;
    EXPECT_EQ(createUser(*db, "ada", "pw4ada1", priv::kCreateSession, cd), kError);
    EXPECT_EQ(cd.firstCode(), code::kOutOfMemory);
    UserRecord ada;
    ASSERT_EQ(findUser(db->sys.get(), "ADA", ada, found, d), kOk);
    EXPECT_FALSE(found) << "no user is made without a hash";

    failHashes(1);
    cd.clear();
    EXPECT_EQ(setUserPassword(*db, "tester", "n3w-pw", cd), kError);
    EXPECT_EQ(cd.firstCode(), code::kOutOfMemory);

    // A change of one's own password: the old one checks out, the new one's
    // hash cannot be made.
    ASSERT_EQ(logon("tester", kTestPassword), kOk);
    LogonOutcome self = outcome, out;
    failHashes(1, 1);
    cd.clear();
    EXPECT_EQ(changePassword(*db, "tester", kTestPassword, "n3w-pw", false, 0, &self, out, cd), kError);
    EXPECT_EQ(cd.firstCode(), code::kOutOfMemory);
    // The old one cannot be checked: the memory error, not a wrong old password.
    failHashes(1);
    cd.clear();
    EXPECT_EQ(changePassword(*db, "tester", kTestPassword, "n3w-pw", false, 0, &self, out, cd), kError);
    EXPECT_EQ(cd.firstCode(), code::kOutOfMemory);

    UserRecord after;
    ASSERT_EQ(findUser(db->sys.get(), "TESTER", after, found, d), kOk);
    EXPECT_EQ(after.passwordHash, before.passwordHash);
    EXPECT_EQ(after.failedLogins, 0);
    EXPECT_EQ(logon("tester", kTestPassword), kOk);
}

TEST(PasswordCheck, ThreeOutcomes) {
    std::string hash;
    Diag d;
    ASSERT_EQ(hashPassword("s3cret", hash, d), kOk);
    EXPECT_EQ(verifyPassword("s3cret", hash), PasswordCheck::match);
    EXPECT_EQ(verifyPassword("other", hash), PasswordCheck::mismatch);
    // A hash that is not one never matches, and is no memory error.
    EXPECT_EQ(verifyPassword("s3cret", "$y$garbage"), PasswordCheck::mismatch);
    EXPECT_EQ(verifyPassword("s3cret", ""), PasswordCheck::mismatch);
    // The stand-in for an unknown user's verification computes a hash too.
    EXPECT_EQ(spendVerificationTime("s3cret"), PasswordCheck::mismatch);
    FaultTable faults;
    FaultRule r;
    r.function = kCryptFault;
    r.times = 0;
    faults.arm(r);
    EXPECT_EQ(verifyPassword("s3cret", hash, &faults), PasswordCheck::uncomputable);
    // libcrypt fails the same way on a hash it cannot read: that stays a mismatch.
    for (const char* bad : {"$y$garbage", "$y$j9T$salt$short", "$y$j9T$$", "$1$abc$def"})
        EXPECT_EQ(verifyPassword("s3cret", bad, &faults), PasswordCheck::mismatch) << bad;
    EXPECT_EQ(spendVerificationTime("s3cret", &faults), PasswordCheck::uncomputable);
    std::string none = "left";
    EXPECT_EQ(hashPassword("s3cret", none, d, &faults), kError);
    EXPECT_EQ(d.firstCode(), code::kOutOfMemory);
    EXPECT_TRUE(none.empty());
}

#else

TEST(PasswordFaults, NeedTheTestBuild) { GTEST_SKIP() << "fault injection is compiled into test builds only"; }

#endif

}  // namespace
