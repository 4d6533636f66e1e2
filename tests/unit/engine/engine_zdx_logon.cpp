// Logons through the call interface: attach and session-begin failures
// give their server codes as "ZDL-nnnnn: text" records, the expired-password
// road begins the session with the new password, releases and attributes
// answer as the client expects, only a logon that begins its session renews
// the user's last logon time, and the language description follows ALTER
// SESSION.
#include <unistd.h>

#include <fstream>

#include <sqlite3.h>

#include "platform/nls/nls.h"
#include "zdx_test_support.h"

namespace {

using zdxtest::Connection;
using enginetest::kTestPassword;

// Logs on through the handle calls and checks what comes back: the return code, the error records,
// the attributes and whether statements then run. Tests that need an account in a given state
// first write it straight into the db1 catalogue with the zeng calls, then go through Connection
// as a client would. A Connection's handles exist before its logon and outlive its session, so
// some tests question them with no session, or log on with them twice.
class ZdxLogon : public zdxtest::ZdxTest {};

TEST_F(ZdxLogon, SuccessAndReleaseAndAttributes) {
    Connection c;
    ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << c.text();
    char banner[500];
    uint32_t version = 0;
    ASSERT_EQ(ZDXServerRelease2(c.svc, c.err, banner, sizeof banner, ZDX_HTYPE_SVCCTX, &version, 0), ZDX_SUCCESS);
    EXPECT_NE(std::string(banner).find("23.1.0.0.0"), std::string::npos);
    // The release number has its parts packed into bytes from the top: 23.1 is 0x17 in bits 24 to
    // 31 and 0x01 in bits 16 to 23.
    EXPECT_EQ(version >> 24, 23u);
    EXPECT_EQ((version >> 16) & 255, 1u);
    uint32_t status = 0;
    ASSERT_EQ(ZDXAttrGet(c.srv, ZDX_HTYPE_SERVER, &status, nullptr, ZDX_ATTR_SERVER_STATUS, c.err), ZDX_SUCCESS);
    EXPECT_EQ(status, 1u);
    const char* user = nullptr;
    uint32_t len = 0;
    ASSERT_EQ(ZDXAttrGet(c.ses, ZDX_HTYPE_SESSION, &user, &len, ZDX_ATTR_USERNAME, c.err), ZDX_SUCCESS);
    EXPECT_EQ(std::string(user, len), "tester");
    EXPECT_EQ(c.scalar("SELECT USER FROM DUAL"), "TESTER");
    // USER is not XS$NULL, so DECODE falls through to its last argument; the statement still has
    // to be accepted with the XS_SYS_CONTEXT call in it.
    EXPECT_EQ(c.scalar("SELECT DECODE(USER, 'XS$NULL',  XS_SYS_CONTEXT('XS$SESSION','USERNAME'), USER) FROM SYS.DUAL"),
              "TESTER");
    // The first logon has no earlier one; the second sees the first.
    ZDXDateTime* last = reinterpret_cast<ZDXDateTime*>(1);
    // last starts as a non-null dummy, so a null afterwards shows that the call wrote it.
    ASSERT_EQ(ZDXAttrGet(c.ses, ZDX_HTYPE_SESSION, &last, nullptr, ZDX_ATTR_LAST_LOGON_TIME, c.err), ZDX_SUCCESS);
    EXPECT_EQ(last, nullptr);
    Connection again;
    ASSERT_EQ(again.logon("db1", "tester", kTestPassword), ZDX_SUCCESS);
    ASSERT_EQ(ZDXAttrGet(again.ses, ZDX_HTYPE_SESSION, &last, nullptr, ZDX_ATTR_LAST_LOGON_TIME, again.err), ZDX_SUCCESS);
    ASSERT_NE(last, nullptr);
    char text[64];
    uint32_t size = sizeof text;
    EXPECT_EQ(ZDXDateTimeToText(again.env, again.err, last, "YYYY", 4, 0, nullptr, 0, &size, text), ZDX_SUCCESS);
    EXPECT_EQ(size, 4u);
}

// The year of the session's last logon as the attribute gives it; "" for none.
std::string lastLogonYear(Connection& c) {
    ZDXDateTime* last = nullptr;
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function that returns a string.
    EXPECT_EQ(ZDXAttrGet(c.ses, ZDX_HTYPE_SESSION, &last, nullptr, ZDX_ATTR_LAST_LOGON_TIME, c.err), ZDX_SUCCESS);
    if (last == nullptr) return "";
    char text[8];
    uint32_t size = sizeof text;
    EXPECT_EQ(ZDXDateTimeToText(c.env, c.err, last, "YYYY", 4, 0, nullptr, 0, &size, text), ZDX_SUCCESS);
    return std::string(text, size);
}

TEST_F(ZdxLogon, OnlyALogonThatBeginsItsSessionRenewsTheLastLogonTime) {
    {
        zeng::Diag d;
        std::unique_ptr<zeng::Database> db;
        ASSERT_EQ(zeng::openDatabase("db1", db, d), zeng::kOk);
        // The year 2000 is a marker that a logon today would not write. If a refused logon below
        // renewed the time, the first good one would read the present year instead.
        ASSERT_EQ(sqlite3_exec(db->sys.get(),
                               "UPDATE ZDL_USERS SET LAST_LOGIN = '2000-01-02 03:04:05' WHERE USER_NAME = 'TESTER'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(zeng::setUserStatus(*db, "tester", zeng::AccountStatus::locked, 0, d), zeng::kOk);
    }
    {
        // The right password for a locked account, then a wrong one: both refused.
        Connection locked;
        EXPECT_EQ(locked.logon("db1", "tester", kTestPassword), ZDX_ERROR);
        EXPECT_EQ(locked.code(), 28000);
        zeng::Diag d;
        std::unique_ptr<zeng::Database> db;
        ASSERT_EQ(zeng::openDatabase("db1", db, d), zeng::kOk);
        // The account is opened again so that the next refusal comes from the password and not
        // from the lock.
        ASSERT_EQ(zeng::setUserStatus(*db, "tester", zeng::AccountStatus::open, 0, d), zeng::kOk);
        Connection wrong;
        EXPECT_EQ(wrong.logon("db1", "tester", "wrong"), ZDX_ERROR);
    }
    Connection first;
    ASSERT_EQ(first.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << first.text();
    EXPECT_EQ(lastLogonYear(first), "2000");
    Connection second;
    ASSERT_EQ(second.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << second.text();
    EXPECT_NE(lastLogonYear(second), "2000");
    EXPECT_NE(lastLogonYear(second), "");
}

// The language description of attribute 46: the defaults before a session
// begins, then what ALTER SESSION sets.
TEST_F(ZdxLogon, LanguageDescriptionFollowsTheSession) {
    Connection c;
    const znls::Language* lang = nullptr;
    uint32_t size = 0;
    // The attribute hands out a pointer to the description rather than filling a structure of the
    // caller's, and size reports that structure's size.
    ASSERT_EQ(ZDXAttrGet(c.ses, ZDX_HTYPE_SESSION, &lang, &size, ZDX_ATTR_LANGUAGE, c.err), ZDX_SUCCESS);
    ASSERT_NE(lang, nullptr);
    EXPECT_EQ(size, sizeof(znls::Language));
    EXPECT_STREQ(lang->language, "AMERICAN");
    EXPECT_STREQ(lang->territory, "AMERICA");
    EXPECT_STREQ(lang->dateFormat, "DD-MON-YY");
    EXPECT_EQ(lang->charsetId, znls::kUtf8Id);
    EXPECT_EQ(lang->decimalChar, '.');
    EXPECT_STREQ(lang->lengthSemantics, "BYTE");
    EXPECT_STREQ(lang->msgCode, "us");

    ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << c.text();
    ASSERT_EQ(c.exec("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS'"), ZDX_SUCCESS) << c.text();
    // The first character is the decimal sign and the second the group separator, so ',.' makes
    // the comma the decimal sign.
    ASSERT_EQ(c.exec("ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.'"), ZDX_SUCCESS) << c.text();
    ASSERT_EQ(c.exec("ALTER SESSION SET NLS_LENGTH_SEMANTICS = CHAR"), ZDX_SUCCESS) << c.text();
    ASSERT_EQ(ZDXAttrGet(c.ses, ZDX_HTYPE_SESSION, &lang, &size, ZDX_ATTR_LANGUAGE, c.err), ZDX_SUCCESS);
    EXPECT_STREQ(lang->dateFormat, "YYYY-MM-DD HH24:MI:SS");
    EXPECT_EQ(lang->decimalChar, ',');
    EXPECT_EQ(lang->groupChar, '.');
    EXPECT_STREQ(lang->lengthSemantics, "CHAR");
    EXPECT_STREQ(lang->language, "AMERICAN");
}

TEST_F(ZdxLogon, FailuresGiveRecordsWithTheirCodes) {
    {
        zeng::Diag d;
        std::unique_ptr<zeng::Database> db;
        ASSERT_EQ(zeng::openDatabase("db1", db, d), zeng::kOk);
        ASSERT_EQ(zeng::createUser(*db, "locked", kTestPassword, zeng::priv::kCreateSession, d), zeng::kOk);
        ASSERT_EQ(zeng::setUserStatus(*db, "locked", zeng::AccountStatus::locked, 0, d), zeng::kOk);
        ASSERT_EQ(zeng::createUser(*db, "expired", kTestPassword, zeng::priv::kCreateSession, d), zeng::kOk);
        ASSERT_EQ(zeng::setUserStatus(*db, "expired", zeng::AccountStatus::expired, 0, d), zeng::kOk);
    }
    // A wrong password and an unknown user share 1017, so the code does not tell which names
    // exist. A database name shaped like a path gets the same 12154 as one that is not there. The
    // locked, expired and SYSDBA rows use the right password, so their codes come from the
    // account's state or its missing privilege.
    struct Case {
        const char* db;
        const char* user;
        const char* password;
        uint32_t mode;
        int32_t code;
    } cases[] = {
        {"nodb", "tester", kTestPassword, 0, 12154},
        {"../../x", "tester", kTestPassword, 0, 12154},
        {"db1", "tester", "wrong", 0, 1017},
        {"db1", "nobody", "wrong", 0, 1017},
        {"db1", "tester", "", 0, 1005},
        {"db1", "locked", kTestPassword, 0, 28000},
        {"db1", "expired", kTestPassword, 0, 28001},
        {"db1", "tester", kTestPassword, ZDX_SYSDBA, 1031},
    };
    for (const auto& k : cases) {
        Connection c;
        EXPECT_EQ(c.logon(k.db, k.user, k.password, k.mode), ZDX_ERROR) << k.user << "@" << k.db;
        EXPECT_EQ(c.code(), k.code) << k.user << "@" << k.db;
        char prefix[16];
        // %05d pads to five digits, so 1017 becomes "ZDL-01017: ". Below, rfind with start 0 can
        // match at the front alone, which makes it a prefix test.
        std::snprintf(prefix, sizeof prefix, "ZDL-%05d: ", k.code);
        EXPECT_EQ(c.text().rfind(prefix, 0), 0u) << c.text();
        // A failed logon leaves nothing that runs statements.
        ZDXStmt* st = nullptr;
        EXPECT_EQ(ZDXStmtPrepare2(c.svc, &st, c.err, "SELECT 1 FROM DUAL", 18, nullptr, 0, 1, 0), ZDX_ERROR);
    }
}

TEST_F(ZdxLogon, DamagedDatabaseFileIsNotAvailable) {
    std::string dir = home.dbDir("broken");
    std::filesystem::create_directories(dir);
    {
        std::ofstream f(dir + "/SYS.zdb");
        // The file becomes 4,000 bytes of plain text (200 times 20) with no SQLite header. The
        // stream closes at the end of this block, so the text is written out before the logon
        // opens the file.
        for (int i = 0; i < 200; ++i) f << "not a database page ";
    }
    Connection c;
    EXPECT_EQ(c.logon("broken", "tester", kTestPassword), ZDX_ERROR);
    EXPECT_EQ(c.code(), 1034);
    int32_t second = 0;
    char text[256];
    ASSERT_EQ(ZDXErrorGet(c.err, 2, nullptr, &second, text, sizeof text, ZDX_HTYPE_ERROR), ZDX_SUCCESS);
    EXPECT_EQ(second, 1578) << text;
}

TEST_F(ZdxLogon, ExpiredPasswordIsChangedAndTheSessionBegins) {
    {
        zeng::Diag d;
        std::unique_ptr<zeng::Database> db;
        ASSERT_EQ(zeng::openDatabase("db1", db, d), zeng::kOk);
        ASSERT_EQ(zeng::setUserStatus(*db, "tester", zeng::AccountStatus::expired, 0, d), zeng::kOk);
    }
    Connection c;
    ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_ERROR);
    ASSERT_EQ(c.code(), 28001);
    const std::string user = "tester", newPassword = "n3w-pw";
    // ZDX_AUTH makes the password change also begin the session that the refused logon did not, on
    // the same handles, so the query below runs with no second logon.
    ASSERT_EQ(ZDXPasswordChange(c.svc, c.err, user.c_str(), 6, kTestPassword, 7, newPassword.c_str(), 6, ZDX_AUTH),
              ZDX_SUCCESS)
        << c.text();
    EXPECT_EQ(c.scalar("SELECT USER FROM DUAL"), "TESTER");
    Connection later;
    EXPECT_EQ(later.logon("db1", "tester", newPassword), ZDX_SUCCESS) << later.text();
}

TEST_F(ZdxLogon, GracePeriodIsSuccessWithInformation) {
    {
        zeng::Diag d;
        std::unique_ptr<zeng::Database> db;
        ASSERT_EQ(zeng::openDatabase("db1", db, d), zeng::kOk);
        ASSERT_EQ(zeng::setUserStatus(*db, "tester", zeng::AccountStatus::grace, 5, d), zeng::kOk);
    }
    Connection c;
    EXPECT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS_WITH_INFO);
    // The logon succeeded, yet a record is there to read; a caller that took this status for a
    // failure would turn away a working session.
    EXPECT_EQ(c.code(), 28002);
    EXPECT_EQ(c.scalar("SELECT 1 FROM DUAL"), "1");
}

TEST_F(ZdxLogon, LocalAuthenticationAndPrivilegedSessions) {
    Connection c;
    // The name "/" with ZDX_CRED_EXT logs on without a password and, as SYSDBA, becomes SYS. The
    // same credentials without SYSDBA are refused at the end of this test.
    ASSERT_EQ(c.logon("db1", "/", "", ZDX_SYSDBA, ZDX_CRED_EXT), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(c.scalar("SELECT USER FROM DUAL"), "SYS");
    // The catalogue (its password hashes with it) is not readable through
    // SQL, not even by SYS; the dictionary views are the way in.
    EXPECT_EQ(c.exec("SELECT PASSWORD_HASH FROM ZDL_USERS WHERE USER_NAME = 'TESTER'"), ZDX_ERROR);
    EXPECT_EQ(c.code(), 942);
    Connection admin;
    ASSERT_EQ(admin.logon("db1", "system", kTestPassword, ZDX_SYSDBA), ZDX_SUCCESS) << admin.text();
    EXPECT_EQ(admin.scalar("SELECT SYS_CONTEXT('USERENV', 'ISDBA') FROM DUAL"), "TRUE");
    Connection plain;
    EXPECT_EQ(plain.logon("db1", "/", "", 0, ZDX_CRED_EXT), ZDX_ERROR);
    EXPECT_EQ(plain.code(), 1017);
}

TEST_F(ZdxLogon, OwnPasswordChangeNeedsTheOldOne) {
    Connection c;
    ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS);
    // Mode 0 changes the password inside a running session. The refused attempt leaves the old
    // password in force, as the next call shows by succeeding with it.
    EXPECT_EQ(ZDXPasswordChange(c.svc, c.err, "tester", 6, "bad", 3, "x2-pw", 5, 0), ZDX_ERROR);
    EXPECT_EQ(c.code(), 28008);
    EXPECT_EQ(ZDXPasswordChange(c.svc, c.err, "tester", 6, kTestPassword, 7, "x2-pw", 5, 0), ZDX_SUCCESS) << c.text();
    Connection later;
    EXPECT_EQ(later.logon("db1", "tester", "x2-pw"), ZDX_SUCCESS);
}

TEST_F(ZdxLogon, SessionEndCommitsAndDetachLeavesTheServerReusable) {
    Connection c;
    ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS);
    ASSERT_EQ(c.exec("CREATE TABLE t (a NUMBER)"), ZDX_SUCCESS) << c.text();
    ASSERT_EQ(c.exec("INSERT INTO t VALUES (1)"), ZDX_SUCCESS) << c.text();
    // The test makes no commit call after the INSERT, so the count of 1 in the next session shows
    // that ending this one committed it. The session ends before the detach, and then the same
    // handles serve a new logon.
    ASSERT_EQ(ZDXSessionEnd(c.svc, c.err, c.ses, 0), ZDX_SUCCESS);
    ASSERT_EQ(ZDXServerDetach(c.srv, c.err, 0), ZDX_SUCCESS);
    ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM t"), "1");
}

TEST(ZdxHandles, InvalidHandlesAndUnknownAttributes) {
    Connection c;
    EXPECT_EQ(ZDXHandleFree(nullptr, ZDX_HTYPE_STMT), ZDX_INVALID_HANDLE);
    // The handle is real but of another type. It has to survive the refused free, since the calls
    // below still report through it.
    EXPECT_EQ(ZDXHandleFree(c.err, ZDX_HTYPE_STMT), ZDX_INVALID_HANDLE);
    uint32_t v = 0;
    EXPECT_EQ(ZDXAttrGet(c.svc, ZDX_HTYPE_SVCCTX, &v, nullptr, 9999, c.err), ZDX_ERROR);
    // The failed call left one record, so asking for a second finds none.
    EXPECT_EQ(ZDXErrorGet(c.err, 2, nullptr, nullptr, nullptr, 0, ZDX_HTYPE_ERROR), ZDX_NO_DATA);
    EXPECT_EQ(ZDXPIsConnectstringBEQ("/tmp/db"), 1u);
    // The spaces around the equals sign must not hide the BEQ protocol. A path with a leading
    // slash counts as BEQ too; a plain alias does not.
    EXPECT_EQ(ZDXPIsConnectstringBEQ("(DESCRIPTION=(ADDRESS=(PROTOCOL = BEQ)))"), 1u);
    EXPECT_EQ(ZDXPIsConnectstringBEQ("sales"), 0u);
    // Without a session nothing runs, and nothing crashes.
    ZDXStmt* st = nullptr;
    EXPECT_EQ(ZDXStmtPrepare2(c.svc, &st, c.err, "SELECT 1 FROM DUAL", 18, nullptr, 0, 1, 0), ZDX_ERROR);
    EXPECT_EQ(c.code(), 1012);
    EXPECT_EQ(ZDXTransCommit(c.svc, c.err, 0), ZDX_ERROR);
}

}  // namespace

namespace {

TEST_F(ZdxLogon, StatementsOfAnEndedSessionAreRefused) {
    zdxtest::Connection c;
    ASSERT_EQ(c.logon("db1", "tester", enginetest::kTestPassword), ZDX_SUCCESS);
    ZDXStmt* st = c.prepare("SELECT 1 FROM DUAL");
    ASSERT_EQ(ZDXSessionEnd(c.svc, c.err, c.ses, 0), ZDX_SUCCESS);
    EXPECT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_ERROR);
    EXPECT_EQ(c.code(), 1012);
    // A new session on the same handles does not revive the old statement.
    ASSERT_EQ(ZDXServerDetach(c.srv, c.err, 0), ZDX_SUCCESS);
    ASSERT_EQ(c.logon("db1", "tester", enginetest::kTestPassword), ZDX_SUCCESS) << c.text();
    // A statement belongs to the session it was prepared in, not to the handles: st is still
    // refused although c.svc has a live session again. Releasing it succeeds all the same, so a
    // caller can free what an ended session left behind.
    EXPECT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_ERROR);
    EXPECT_EQ(ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0), ZDX_ERROR);
    EXPECT_EQ(ZDXStmtRelease(st, c.err, nullptr, 0, 0), ZDX_SUCCESS);
    EXPECT_EQ(c.scalar("SELECT 2 FROM DUAL"), "2");
}

}  // namespace
