// Database resolution and authentication: every way a logon can fail gives
// its own server code, and none of them crashes or leaves a session.
#include <unistd.h>

#include <fstream>
#include <functional>

#include "engine/codes.h"
#include "engine/logon.h"
#include "engine_test_support.h"

namespace {

using namespace zeng;
using enginetest::kTestPassword;

// Runs authenticate and the calls that change what it decides on (account status, passwords, the
// instance record) against a real database directory under a temporary home. Each test gets a new
// fixture and so a new database, which keeps a locked account or a closed instance from reaching
// the next test. The helper logon() builds a request, empties d and leaves the result in outcome,
// so both describe the latest attempt only. Setup steps inside the tests report into a Diag of
// their own. The last two tests need no logon and call openDatabase and createUser directly.
class LogonTest : public ::testing::Test {
protected:
    void SetUp() override {
        enginetest::createTestDatabase("db1");
        Diag d;
        ASSERT_EQ(openDatabase("db1", db, d), kOk);
    }
    int logon(std::string_view user, std::string_view pw, uint32_t mode = 0, std::string_view edition = {}) {
        LogonRequest r;
        r.user = user;
        r.password = pw;
        r.mode = mode;
        r.edition = edition;
        // The effective user of the test process owns the directory it has just made, which is
        // what local authentication compares.
        r.osUser = ::geteuid();
        // Without this firstCode() would still give the record of an earlier attempt.
        d.clear();
        return authenticate(*db, r, outcome, d);
    }
    // Declared before db, so that the open database is destroyed before the home that holds its
    // files.
    enginetest::TempHome home;
    std::unique_ptr<Database> db;
    Diag d;
    LogonOutcome outcome;
};

TEST_F(LogonTest, RightPasswordGivesTheUsersSchema) {
    EXPECT_EQ(logon("tester", kTestPassword), kOk);
    EXPECT_EQ(outcome.sessionUser, "TESTER");
    // An unquoted name is folded to upper case, a quoted one is taken as written; that is why
    // "\"tester\"" is an unknown user in the next test.
    EXPECT_EQ(logon("\"TESTER\"", kTestPassword), kOk);
}

TEST_F(LogonTest, FailuresGiveTheirCodes) {
    struct Case {
        const char* what;
        // A deferred call: d holds one attempt's records, so each logon has to run just before its
        // code is compared, not while the table is built.
        std::function<int()> run;
        int status;
        int32_t code;
    };
    // A wrong password, an unknown user and a malformed name share one code, so the answer does
    // not tell which users exist. An empty password is told apart.
    std::vector<Case> cases = {
        {"wrong password", [&] { return logon("tester", "nope"); }, kError, code::kInvalidLogon},
        {"unknown user", [&] { return logon("nobody", "nope"); }, kError, code::kInvalidLogon},
        {"malformed user", [&] { return logon("../../etc", "x"); }, kError, code::kInvalidLogon},
        {"lower-case quoted user", [&] { return logon("\"tester\"", kTestPassword); }, kError, code::kInvalidLogon},
        {"empty password", [&] { return logon("tester", ""); }, kError, code::kNullPassword},
        {"privilege not granted", [&] { return logon("tester", kTestPassword, priv::kSysdba); }, kError,
         code::kInsufficientPrivileges},
        {"unknown edition", [&] { return logon("tester", kTestPassword, 0, "E1"); }, kError, code::kEditionNotFound},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.run(), c.status) << c.what;
        EXPECT_EQ(d.firstCode(), c.code) << c.what;
    }
}

// The state is reported only once the password has matched. Each setUserStatus replaces the state
// before it, so one account passes through all three.
TEST_F(LogonTest, AccountStatesAfterTheRightPassword) {
    Diag ad;
    ASSERT_EQ(setUserStatus(*db, "tester", AccountStatus::locked, 0, ad), kOk);
    EXPECT_EQ(logon("tester", kTestPassword), kError);
    EXPECT_EQ(d.firstCode(), code::kAccountLocked);
    // A wrong password says nothing about the account's state.
    EXPECT_EQ(logon("tester", "nope"), kError);
    EXPECT_EQ(d.firstCode(), code::kInvalidLogon);

    ASSERT_EQ(setUserStatus(*db, "tester", AccountStatus::expired, 0, ad), kOk);
    EXPECT_EQ(logon("tester", kTestPassword), kError);
    EXPECT_EQ(d.firstCode(), code::kPasswordExpired);

    // Grace still lets the user in, but with one information record; the 3 given here is the
    // number of days in its text.
    ASSERT_EQ(setUserStatus(*db, "tester", AccountStatus::grace, 3, ad), kOk);
    EXPECT_EQ(logon("tester", kTestPassword), kSuccessWithInfo);
    ASSERT_EQ(d.records.size(), 1u);
    EXPECT_EQ(d.records[0].code, code::kPasswordWillExpire);
    EXPECT_EQ(d.records[0].text, "the password will expire within 3 days");
}

TEST_F(LogonTest, RepeatedFailuresLockTheAccount) {
    Diag pd;
    ASSERT_EQ(setParameter(db->sys.get(), "failed_login_attempts", "3", pd), kOk);
    // The database was opened before the parameter was stored, so the limit held by the open
    // object is set as well.
    db->failedLoginLimit = 3;
    // The third failure reaches the limit of 3, so the fourth attempt is refused although its
    // password is right.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(logon("tester", "wrong"), kError);
    EXPECT_EQ(logon("tester", kTestPassword), kError);
    EXPECT_EQ(d.firstCode(), code::kAccountLocked);
}

TEST_F(LogonTest, NoCreateSessionPrivilege) {
    Diag ad;
    // The 0 grants no privileges, so the password is accepted and the session is still refused.
    ASSERT_EQ(createUser(*db, "mute", kTestPassword, 0, ad), kOk);
    EXPECT_EQ(logon("mute", kTestPassword), kError);
    EXPECT_EQ(d.firstCode(), code::kNoCreateSession);
}

TEST_F(LogonTest, PrivilegedAndLocalLogons) {
    EXPECT_EQ(logon("system", kTestPassword, priv::kSysdba), kOk);
    // A SYSDBA logon runs as SYS, whichever user gave the password.
    EXPECT_EQ(outcome.sessionUser, "SYS");
    EXPECT_EQ(outcome.mode, priv::kSysdba);

    // Built by hand because logon() has no way to set the credential kind. No password is given:
    // the operating system user stands for it.
    LogonRequest r;
    r.user = "/";
    r.credentialKind = kCredentialExternal;
    r.mode = priv::kSysdba;
    r.osUser = ::geteuid();
    Diag ld;
    EXPECT_EQ(authenticate(*db, r, outcome, ld), kOk);
    EXPECT_EQ(outcome.sessionUser, "SYS");

    r.osUser = ::geteuid() + 1;   // somebody who does not own the directory
    EXPECT_EQ(authenticate(*db, r, outcome, ld), kError);
    EXPECT_EQ(ld.firstCode(), code::kInvalidLogon);

    r.osUser = ::geteuid();
    r.mode = 0;   // local authentication always needs a privilege
    ld.clear();
    EXPECT_EQ(authenticate(*db, r, outcome, ld), kError);
    EXPECT_EQ(ld.firstCode(), code::kInvalidLogon);
}

// The instance record on disk, as a SHUTDOWN or STARTUP leaves it.
void setInstance(Database& db, InstanceState state, bool restricted = false) {
    Diag d;
    // changeInstance hands the record to the callback, which edits it in place and answers with a
    // status. The assertion leaves only this helper on failure, not the calling test.
    ASSERT_EQ(changeInstance(
                  db,
                  [&](InstanceRecord& r, Diag&) {
                      r.state = state;
                      r.restricted = restricted;
                      return kOk;
                  },
                  d),
              kOk);
}

TEST_F(LogonTest, ClosedDatabaseAdmitsOnlyPreliminarySessions) {
    setInstance(*db, InstanceState::idle);
    EXPECT_EQ(logon("tester", kTestPassword), kError);
    EXPECT_EQ(d.firstCode(), code::kNotAvailable);
    // SYSDBA alone is not enough while the instance is idle; the preliminary flag has to be added
    // to it.
    EXPECT_EQ(logon("system", kTestPassword, priv::kSysdba), kError);
    EXPECT_EQ(d.firstCode(), code::kNotAvailable);
    EXPECT_EQ(logon("system", kTestPassword, priv::kSysdba | priv::kPreliminary), kOk);
    EXPECT_TRUE(outcome.preliminary);
}

// Who each state of the instance lets begin a session: nobody but a
// preliminary session while it is idle; administrators (SYSDBA) only while
// it is started or mounted; in a restricted open instance also the users
// who manage users (SYSTEM), and everybody once it is open.
TEST_F(LogonTest, TheInstanceStateDecidesWhoBeginsASession) {
    struct Case {
        InstanceState state;
        bool restricted;
        // The code expected for an ordinary user, for SYSTEM with its plain password, and for
        // SYSTEM asking for SYSDBA.
        int32_t tester, system, sysdba;   // 0: the session begins
    };
    const Case cases[] = {
        {InstanceState::idle, false, code::kNotAvailable, code::kNotAvailable, code::kNotAvailable},
        {InstanceState::started, false, code::kStartingOrStopping, code::kStartingOrStopping, 0},
        {InstanceState::mounted, false, code::kStartingOrStopping, code::kStartingOrStopping, 0},
        {InstanceState::open, true, code::kRestrictedSession, 0, 0},
        {InstanceState::open, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Both fields are written for each row, so nothing of the previous state carries over and
        // one database serves the whole table.
        setInstance(*db, c.state, c.restricted);
        SCOPED_TRACE(instanceStateName(c.state) + std::string(c.restricted ? " restricted" : ""));
        // The condition is evaluated first, so firstCode() reads the records of this very logon.
        // In the restricted row, for example, tester gives kRestrictedSession while both SYSTEM
        // logons give 0.
        EXPECT_EQ(logon("tester", kTestPassword) == kOk ? 0 : d.firstCode(), c.tester);
        EXPECT_EQ(logon("system", kTestPassword) == kOk ? 0 : d.firstCode(), c.system);
        EXPECT_EQ(logon("system", kTestPassword, priv::kSysdba) == kOk ? 0 : d.firstCode(), c.sysdba);
        // A preliminary session needs nothing of the instance.
        EXPECT_EQ(logon("system", kTestPassword, priv::kSysdba | priv::kPreliminary), kOk);
    }
}

TEST_F(LogonTest, ExpiredPasswordChangeBeginsTheSession) {
    Diag ad;
    ASSERT_EQ(setUserStatus(*db, "tester", AccountStatus::expired, 0, ad), kOk);
    LogonOutcome out;
    Diag cd;
    // With true and no session passed in, the call authenticates by the old password itself. A
    // wrong one is therefore an invalid logon, not the kInvalidOldPassword that a user already
    // logged on gets.
    EXPECT_EQ(changePassword(*db, "tester", "wrong", "n3w-pw", true, 0, nullptr, out, cd), kError);
    EXPECT_EQ(cd.firstCode(), code::kInvalidLogon);
    cd.clear();
    EXPECT_EQ(changePassword(*db, "tester", kTestPassword, kTestPassword, true, 0, nullptr, out, cd), kError);
    EXPECT_EQ(cd.firstCode(), code::kPasswordReused);
    cd.clear();
    // Success also lifts the expiry: the logon below with the new password returns kOk, without a
    // warning.
    EXPECT_EQ(changePassword(*db, "tester", kTestPassword, "n3w-pw", true, 0, nullptr, out, cd), kOk);
    EXPECT_EQ(out.sessionUser, "TESTER");
    EXPECT_EQ(logon("tester", "n3w-pw"), kOk);
    EXPECT_EQ(logon("tester", kTestPassword), kError);
}

TEST_F(LogonTest, ChangingAnotherUsersPasswordNeedsThePrivilege) {
    LogonOutcome tester, admin, out;
    ASSERT_EQ(logon("tester", kTestPassword), kOk);
    // Copied because the next logon() overwrites the shared outcome.
    tester = outcome;
    ASSERT_EQ(logon("system", kTestPassword), kOk);
    admin = outcome;
    Diag cd;
    EXPECT_EQ(changePassword(*db, "system", "", "x-pw", false, 0, &tester, out, cd), kError);
    EXPECT_EQ(cd.firstCode(), code::kInsufficientPrivileges);
    cd.clear();
    // An administrator gives no old password for another user. From here on tester's password is
    // "x-pw".
    EXPECT_EQ(changePassword(*db, "tester", "", "x-pw", false, 0, &admin, out, cd), kOk);
    cd.clear();
    // For one's own password the old one is required even inside a session.
    EXPECT_EQ(changePassword(*db, "tester", "bad-old", "y-pw", false, 0, &tester, out, cd), kError);
    EXPECT_EQ(cd.firstCode(), code::kInvalidOldPassword);
}

TEST(DatabaseOpen, BadIdentifiersAndFilesGiveClearRecords) {
    enginetest::TempHome home;
    enginetest::createTestDatabase("good");
    std::string bad = home.dbDir("broken");
    std::filesystem::create_directories(bad);
    // A SYS.zdb that exists but cannot be read makes the database unavailable, whereas a directory
    // without one does not resolve at all.
    std::ofstream(bad + "/SYS.zdb") << "this is not a database file, only text\n";
    std::filesystem::create_directories(home.dbDir("empty"));

    struct Case {
        std::string id;
        int32_t code;
    } cases[] = {
        {"missing", code::kCannotResolve},
        {"bad name!", code::kCannotResolve},
        {"..", code::kCannotResolve},
        {"broken", code::kNotAvailable},
        {"empty", code::kCannotResolve},
        {home.dbDir("good") + "/nowhere", code::kCannotResolve},
        {"", code::kNoIdentifier},
    };
    // A new pointer for each case shows that a failed open leaves it null.
    for (const auto& c : cases) {
        Diag d;
        std::unique_ptr<Database> db;
        EXPECT_EQ(openDatabase(c.id, db, d), kError) << c.id;
        EXPECT_EQ(d.firstCode(), c.code) << c.id;
        EXPECT_EQ(db, nullptr);
    }
    Diag d;
    std::unique_ptr<Database> db;
    EXPECT_EQ(openDatabase(home.dbDir("good"), db, d), kOk) << "a path names the directory";
    ::setenv("ZENDAL_SID", "good", 1);
    // The same empty identifier gave kNoIdentifier in the table above, when the variable was not
    // set.
    EXPECT_EQ(openDatabase("", db, d), kOk) << "ZENDAL_SID names the database";
    ::unsetenv("ZENDAL_SID");
}

TEST(DatabaseCreate, UserNamesThatCannotBeFilesAreRefused) {
    enginetest::TempHome home;
    enginetest::createTestDatabase("db");
    Diag d;
    std::unique_ptr<Database> db;
    ASSERT_EQ(openDatabase("db", db, d), kOk);
    // "sys" is well formed but folds to SYS, which the database already has; the others break the
    // rules for a name.
    for (const char* name : {"../evil", "a/b", "\"with space\"", "", "1abc", "sys"}) {
        Diag cd;
        EXPECT_EQ(createUser(*db, name, kTestPassword, priv::kCreateSession, cd), kError) << name;
    }
    // This is where "../evil" would have landed, one level above the database's own directory.
    EXPECT_FALSE(std::filesystem::exists(home.dir() + "/dbs/evil.zdb"));
    Diag cd;
    // createTestDatabase has already made TESTER, so a valid name can still be refused, with a
    // code of its own.
    EXPECT_EQ(createUser(*db, "tester", kTestPassword, priv::kCreateSession, cd), kError);
    EXPECT_EQ(cd.firstCode(), code::kUserNameConflict);
}

}  // namespace
