// Sessions that stay open while the catalogue changes under them: a revoked
// or granted system privilege counts at the session's next statement, a
// dropped user's session is killed and never becomes a re-created user of
// the same name, and a cached statement or a held cursor meets a revoke at
// its next execute or fetch.
#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "engine/statement.h"
#include "zdx_test_support.h"

namespace {

using enginetest::kTestPassword;
using zdxtest::Connection;

using Rows = std::vector<std::vector<std::string>>;

// The code of the error a statement gives, 0 when it runs.
int32_t failure(Connection& c, const std::string& sql) { return c.exec(sql) == ZDX_SUCCESS ? 0 : c.code(); }

class ZdxSessions : public zdxtest::ZdxTest {
protected:
    void SetUp() override {
        ZdxTest::SetUp();
        ASSERT_EQ(admin.logon("db1", "system", kTestPassword), ZDX_SUCCESS) << admin.text();
    }
    // Makes `name` with the privileges listed and logs `c` on as it.
    void makeUser(Connection& c, const std::string& name, const std::string& privileges) {
        ASSERT_EQ(admin.exec("CREATE USER " + name + " IDENTIFIED BY pw4" + name), ZDX_SUCCESS) << admin.text();
        ASSERT_EQ(admin.exec("GRANT " + privileges + " TO " + name), ZDX_SUCCESS) << admin.text();
        ASSERT_EQ(c.logon("db1", name, "pw4" + name), ZDX_SUCCESS) << c.text();
    }
    Connection admin;
};

TEST_F(ZdxSessions, ARevokedDbaStopsAtItsNextStatementAndAGrantCountsAsSoon) {
    Connection owner, mallory;
    ASSERT_EQ(owner.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << owner.text();
    ASSERT_EQ(owner.exec("CREATE TABLE secret (s VARCHAR2(8))"), ZDX_SUCCESS) << owner.text();
    ASSERT_EQ(owner.exec("INSERT INTO secret VALUES ('hidden')", ZDX_COMMIT_ON_SUCCESS), ZDX_SUCCESS) << owner.text();
    makeUser(mallory, "mallory", "DBA");
    EXPECT_EQ(failure(mallory, "CREATE USER u1 IDENTIFIED BY pw4u1"), 0) << mallory.text();
    EXPECT_EQ(mallory.scalar("SELECT s FROM tester.secret"), "hidden");

    ASSERT_EQ(admin.exec("REVOKE DBA FROM mallory"), ZDX_SUCCESS) << admin.text();
    // The open session is not what it was at its logon.
    EXPECT_EQ(failure(mallory, "CREATE USER u2 IDENTIFIED BY pw4u2"), 1031);
    EXPECT_EQ(failure(mallory, "GRANT DBA TO mallory"), 1031);
    EXPECT_EQ(failure(mallory, "DROP USER u1"), 1031);
    EXPECT_EQ(failure(mallory, "SELECT s FROM tester.secret"), 942);
    // Nor through the password call, for another user.
    const std::string other = "tester", next = "n3w-pw";
    EXPECT_EQ(ZDXPasswordChange(mallory.svc, mallory.err, other.data(), static_cast<uint32_t>(other.size()), "", 0,
                                next.data(), static_cast<uint32_t>(next.size()), 0),
              ZDX_ERROR);
    EXPECT_EQ(mallory.code(), 1031);
    Connection stillOld;
    EXPECT_EQ(stillOld.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << stillOld.text();

    // A grant counts at the next statement just as well.
    ASSERT_EQ(admin.exec("GRANT DBA TO mallory"), ZDX_SUCCESS) << admin.text();
    EXPECT_EQ(failure(mallory, "CREATE USER u3 IDENTIFIED BY pw4u3"), 0) << mallory.text();
    EXPECT_EQ(mallory.scalar("SELECT s FROM tester.secret"), "hidden");
}

TEST_F(ZdxSessions, ADroppedUsersSessionIsKilledAndNeverBecomesTheNextUserOfThatName) {
    const std::string privileges = "CREATE SESSION, CREATE TABLE, CREATE SEQUENCE, CREATE PROCEDURE";
    Connection old, owner;
    makeUser(old, "victim", privileges);
    ASSERT_EQ(owner.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << owner.text();
    ASSERT_EQ(owner.exec("CREATE TABLE ledger (n NUMBER)"), ZDX_SUCCESS) << owner.text();
    ASSERT_EQ(owner.exec("INSERT INTO ledger VALUES (42)", ZDX_COMMIT_ON_SUCCESS), ZDX_SUCCESS) << owner.text();
    ASSERT_EQ(old.exec("CREATE TABLE before_drop (x NUMBER)"), ZDX_SUCCESS) << old.text();

    ASSERT_EQ(admin.exec("DROP USER victim CASCADE"), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(admin.exec("CREATE USER victim IDENTIFIED BY pw4victim"), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(admin.exec("GRANT " + privileges + " TO victim"), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(owner.exec("GRANT SELECT ON ledger TO victim"), ZDX_SUCCESS) << owner.text();

    // Whatever the old session tries, it is the killed session's answer.
    const char* attempts[] = {
        "CREATE TABLE planted (x NUMBER)",
        "CREATE SEQUENCE planted_seq",
        "CREATE PROCEDURE planted_proc AS BEGIN NULL; END;",
        "SELECT n FROM tester.ledger",
        "SELECT COUNT(*) FROM USER_OBJECTS",
        "BEGIN NULL; END;",
        "COMMIT",
    };
    for (const char* sql : attempts) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(failure(old, sql), 28);
        EXPECT_NE(old.text().find("ZDL-00028: your session has been killed"), std::string::npos) << old.text();
    }
    // The new user's schema holds nothing the old session made.
    Connection fresh;
    ASSERT_EQ(fresh.logon("db1", "victim", "pw4victim"), ZDX_SUCCESS) << fresh.text();
    EXPECT_EQ(fresh.rows("SELECT OBJECT_NAME FROM USER_OBJECTS"), Rows{});
    EXPECT_EQ(fresh.scalar("SELECT n FROM tester.ledger"), "42");
    // Nor does the old session see the new user's objects, or change its password.
    ASSERT_EQ(fresh.exec("CREATE TABLE fresh_t (secret VARCHAR2(9))"), ZDX_SUCCESS) << fresh.text();
    ZDXDescribe* ds = nullptr;
    ZDXHandleAlloc(old.env, reinterpret_cast<void**>(&ds), ZDX_HTYPE_DESCRIBE, 0, nullptr);
    EXPECT_EQ(ZDXDescribeAny(old.svc, old.err, const_cast<char*>("fresh_t"), 7, ZDX_OTYPE_NAME, 1, 0, ds), ZDX_ERROR);
    EXPECT_EQ(old.code(), 28);
    const std::string pw = "pw4victim", next = "taken-over";
    EXPECT_EQ(ZDXPasswordChange(old.svc, old.err, "", 0, pw.data(), static_cast<uint32_t>(pw.size()), next.data(),
                                static_cast<uint32_t>(next.size()), 0),
              ZDX_ERROR);
    EXPECT_EQ(old.code(), 28);
    // Logging off still works.
    EXPECT_EQ(ZDXSessionEnd(old.svc, old.err, old.ses, 0), ZDX_SUCCESS) << old.text();
    Connection again;
    EXPECT_EQ(again.logon("db1", "victim", "pw4victim"), ZDX_SUCCESS) << again.text();
}

TEST_F(ZdxSessions, ACachedStatementMeetsARevokeAsAFreshCompileWould) {
    Connection owner, clerk;
    ASSERT_EQ(owner.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << owner.text();
    ASSERT_EQ(owner.exec("CREATE TABLE prices (p NUMBER)"), ZDX_SUCCESS) << owner.text();
    ASSERT_EQ(owner.exec("INSERT INTO prices VALUES (5)", ZDX_COMMIT_ON_SUCCESS), ZDX_SUCCESS) << owner.text();
    makeUser(clerk, "clerk", "CREATE SESSION");
    uint32_t size = 4;
    ASSERT_EQ(ZDXAttrSet(clerk.svc, ZDX_HTYPE_SVCCTX, &size, 0, ZDX_ATTR_STMTCACHESIZE, clerk.err), ZDX_SUCCESS);
    const std::string sql = "SELECT p FROM tester.prices";
    struct Case {
        const char* revoke;
        int32_t code;   // a fresh compile's answer after it
    } cases[] = {
        {"REVOKE SELECT ON prices FROM clerk", 1031},           // INSERT still held
        {"REVOKE SELECT, INSERT ON prices FROM clerk", 942},    // nothing left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revoke);
        ASSERT_EQ(owner.exec("GRANT SELECT, INSERT ON prices TO clerk"), ZDX_SUCCESS) << owner.text();
        ZDXStmt* first = clerk.prepare(sql);
        EXPECT_EQ(clerk.rowsOf(first), Rows{{"5"}});
        ZDXStmtRelease(first, clerk.err, nullptr, 0, 0);
        ZDXStmt* cached = clerk.prepare(sql);
        EXPECT_EQ(cached, first);
        EXPECT_EQ(clerk.rowsOf(cached), Rows{{"5"}});
        ZDXStmtRelease(cached, clerk.err, nullptr, 0, 0);

        ASSERT_EQ(owner.exec(c.revoke), ZDX_SUCCESS) << owner.text();
        ZDXStmt* again = clerk.prepare(sql);
        EXPECT_EQ(again, first);
        EXPECT_EQ(ZDXStmtExecute(clerk.svc, again, clerk.err, 0, 0, nullptr, nullptr, 0), ZDX_ERROR);
        EXPECT_EQ(clerk.code(), c.code) << clerk.text();
        // A handle kept and executed again is held to the same.
        EXPECT_EQ(ZDXStmtExecute(clerk.svc, again, clerk.err, 0, 0, nullptr, nullptr, 0), ZDX_ERROR);
        EXPECT_EQ(clerk.code(), c.code) << clerk.text();
        ZDXStmtRelease(again, clerk.err, nullptr, 0, 0);
    }
    // A grant given again lets the same text run again.
    ASSERT_EQ(owner.exec("GRANT SELECT ON prices TO clerk"), ZDX_SUCCESS) << owner.text();
    EXPECT_EQ(clerk.rows(sql), Rows{{"5"}});
}

// A cursor fetched in pieces: a fetch after a grant change checks the
// rights of what the cursor reads again, at the latest once the bound on a
// held cursor's staleness has passed.
TEST_F(ZdxSessions, AHeldCursorMeetsARevokeAtItsNextFetch) {
    Connection owner, clerk;
    ASSERT_EQ(owner.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << owner.text();
    ASSERT_EQ(owner.exec("CREATE TABLE parts (id NUMBER)"), ZDX_SUCCESS) << owner.text();
    for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(owner.exec("INSERT INTO parts VALUES (" + std::to_string(i) + ")"), ZDX_SUCCESS) << owner.text();
    ASSERT_EQ(ZDXTransCommit(owner.svc, owner.err, 0), ZDX_SUCCESS);
    makeUser(clerk, "clerk", "CREATE SESSION");
    ASSERT_EQ(owner.exec("GRANT SELECT ON parts TO clerk"), ZDX_SUCCESS) << owner.text();

    char value[32] = "";
    int16_t ind = 0;
    // The first column of `st` goes to `value`.
    auto define = [&](ZDXStmt* st) {
        ZDXDefine* df = nullptr;
        EXPECT_EQ(ZDXDefineByPos2(st, &df, clerk.err, 1, value, sizeof value, ZDX_EXT_STRING, &ind, nullptr, nullptr, 0),
                  ZDX_SUCCESS);
    };
    auto fetchOne = [&](ZDXStmt* st) { return ZDXStmtFetch2(st, clerk.err, 1, ZDX_FETCH_NEXT, 0, 0); };
    struct Held {
        const char* what;
        bool refCursor;
    } kinds[] = {{"a query's own cursor", false}, {"a cursor a block opened", true}};
    for (const Held& k : kinds) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(owner.exec("GRANT SELECT ON parts TO clerk"), ZDX_SUCCESS) << owner.text();
        ZDXStmt* block = nullptr;
        ZDXStmt* cursor = nullptr;
        ZDXResultSet* rs = nullptr;
        if (k.refCursor) {
            ASSERT_EQ(ZDXDescriptorAlloc(clerk.env, reinterpret_cast<void**>(&rs), ZDX_DTYPE_RSET, 0, nullptr),
                      ZDX_SUCCESS);
            block = clerk.prepare("BEGIN OPEN :rc FOR SELECT id FROM tester.parts ORDER BY id; END;");
            ZDXBind* b = nullptr;
            ASSERT_EQ(ZDXBindByName2(block, &b, clerk.err, ":rc", 3, &rs, 0, ZDX_EXT_RSET, nullptr, nullptr, nullptr, 0,
                                     nullptr, 0),
                      ZDX_SUCCESS);
            ASSERT_EQ(ZDXStmtExecute(clerk.svc, block, clerk.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS)
                << clerk.text();
            ASSERT_EQ(ZDXResultSetToStmt(rs, clerk.err), ZDX_SUCCESS) << clerk.text();
            cursor = reinterpret_cast<ZDXStmt*>(rs);
        } else {
            cursor = clerk.prepare("SELECT id FROM tester.parts ORDER BY id");
            ASSERT_EQ(ZDXStmtExecute(clerk.svc, cursor, clerk.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS)
                << clerk.text();
        }
        define(cursor);
        ASSERT_EQ(fetchOne(cursor), ZDX_SUCCESS) << clerk.text();
        EXPECT_STREQ(value, "1");
        ASSERT_EQ(fetchOne(cursor), ZDX_SUCCESS) << clerk.text();
        EXPECT_STREQ(value, "2");

        ASSERT_EQ(owner.exec("REVOKE SELECT ON parts FROM clerk"), ZDX_SUCCESS) << owner.text();
        // Another session's revoke reaches the cursor within the bound.
        std::this_thread::sleep_for(std::chrono::milliseconds(zeng::kHeldCursorRecheckMs + 1));
        EXPECT_EQ(fetchOne(cursor), ZDX_ERROR);
        EXPECT_EQ(clerk.code(), 942) << clerk.text();
        // The cursor is closed by the refusal.
        EXPECT_EQ(fetchOne(cursor), ZDX_ERROR);
        EXPECT_EQ(clerk.code(), 1002) << clerk.text();
        ZDXStmtRelease(cursor, clerk.err, nullptr, 0, 0);
        if (block) ZDXStmtRelease(block, clerk.err, nullptr, 0, 0);
    }

    // A grant change that leaves the cursor's rights alone leaves it open.
    ASSERT_EQ(owner.exec("GRANT SELECT ON parts TO clerk"), ZDX_SUCCESS) << owner.text();
    ZDXStmt* st = clerk.prepare("SELECT id FROM tester.parts ORDER BY id");
    ASSERT_EQ(ZDXStmtExecute(clerk.svc, st, clerk.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << clerk.text();
    define(st);
    ASSERT_EQ(fetchOne(st), ZDX_SUCCESS) << clerk.text();
    ASSERT_EQ(admin.exec("GRANT CREATE TABLE TO clerk"), ZDX_SUCCESS) << admin.text();
    std::this_thread::sleep_for(std::chrono::milliseconds(zeng::kHeldCursorRecheckMs + 1));
    EXPECT_EQ(fetchOne(st), ZDX_SUCCESS) << clerk.text();
    EXPECT_STREQ(value, "2");
    // A statement of the session itself brings the revoke to the cursor at
    // once.
    ASSERT_EQ(owner.exec("REVOKE SELECT ON parts FROM clerk"), ZDX_SUCCESS) << owner.text();
    EXPECT_EQ(clerk.scalar("SELECT COUNT(*) FROM DUAL"), "1");
    EXPECT_EQ(fetchOne(st), ZDX_ERROR);
    EXPECT_EQ(clerk.code(), 942) << clerk.text();
    ZDXStmtRelease(st, clerk.err, nullptr, 0, 0);
}

// A database made before users had identities: each user keeps the number
// the dictionary showed it, and a user made again under a dropped name is
// another user, even where the storage would hand out the same row again.
TEST(ZdxSessionsUpgrade, ADatabaseMadeBeforeGainsIdentitiesThatAreNeverReused) {
    enginetest::TempHome home;
    enginetest::createTestDatabase("db1");
    const std::string ids = "SELECT USERNAME, USER_ID FROM ALL_USERS WHERE USERNAME IN ('SYSTEM', 'TESTER') ORDER BY 1";
    Rows before;
    {
        Connection c;
        ASSERT_EQ(c.logon("db1", "system", kTestPassword), ZDX_SUCCESS) << c.text();
        before = c.rows(ids);
    }
    ASSERT_EQ(before.size(), 2u);
    {
        sqlite3* sys = nullptr;
        ASSERT_EQ(sqlite3_open((home.dbDir("db1") + "/SYS.zdb").c_str(), &sys), SQLITE_OK);
        const char* older =
            "DROP TRIGGER ZDL_USERS_MADE; DROP TRIGGER ZDL_USERS_DROPPED; DROP TRIGGER ZDL_USERS_ALTERED;"
            "DROP TRIGGER ZDL_GRANTS_MADE; DROP TRIGGER ZDL_GRANTS_REVOKED; DROP TRIGGER ZDL_GRANTS_ALTERED;"
            "DROP INDEX ZDL_USERS_ID; ALTER TABLE ZDL_USERS DROP COLUMN USER_ID; DROP TABLE ZDL_COUNTERS;"
            "DELETE FROM ZDL_PARAMETERS WHERE NAME = 'user_identity';";
        EXPECT_EQ(sqlite3_exec(sys, older, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(sys);
        sqlite3_close(sys);
    }
    Connection admin, old;
    ASSERT_EQ(admin.logon("db1", "system", kTestPassword), ZDX_SUCCESS) << admin.text();
    EXPECT_EQ(admin.rows(ids), before);
    ASSERT_EQ(old.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << old.text();
    ASSERT_EQ(admin.exec("DROP USER tester CASCADE"), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(admin.exec("CREATE USER tester IDENTIFIED BY pw4tester"), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(admin.exec("GRANT CREATE SESSION TO tester"), ZDX_SUCCESS) << admin.text();
    EXPECT_EQ(failure(old, "SELECT 1 FROM DUAL"), 28);
    Connection fresh;
    ASSERT_EQ(fresh.logon("db1", "tester", "pw4tester"), ZDX_SUCCESS) << fresh.text();
    std::string id = fresh.scalar("SELECT USER_ID FROM USER_USERS");
    EXPECT_NE(id, before[1][1]);
    EXPECT_GT(std::stol(id), std::stol(before[1][1]));
}

}  // namespace
