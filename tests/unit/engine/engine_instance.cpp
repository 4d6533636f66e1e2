// The instance through the call interface: which statement each state
// takes (and the code it answers otherwise), what a closed or read-only
// database lets a session do, sessions that find their instance stopped
// under them, the legacy start with a parameter file, and the log: which
// logs media recovery takes, in which order, and what a CANCEL keeps.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/archive.h"
#include "engine/database.h"
#include "engine/privileges.h"
#include "platform/legacy/legacy.h"
#include "zdx_test_support.h"

namespace {

using enginetest::kTestPassword;
using zdxtest::Connection;
using Rows = std::vector<std::vector<std::string>>;

class Instance : public zdxtest::ZdxTest {
protected:
    void SetUp() override {
        ZdxTest::SetUp();
        ASSERT_EQ(dba.logon("db1", "system", kTestPassword, zeng::priv::kSysdba), ZDX_SUCCESS) << dba.text();
        ASSERT_EQ(legacyAreaOpen(dba.svc, &area), 0);
    }
    void TearDown() override { legacyAreaClose(area); }
    // The code a statement of the administrator answers, 0 when it runs.
    int32_t run(Connection& c, const std::string& sql) { return c.exec(sql) == ZDX_SUCCESS ? 0 : c.code(); }
    std::string state() { return dba.scalar("SELECT STATUS FROM V$INSTANCE"); }
    Connection dba;
    LegacyHostArea* area = nullptr;
};

TEST_F(Instance, EachStatementTakesItsState) {
    struct Step {
        const char* sql;
        int32_t code;   // 0: it runs
    };
    const Step steps[] = {
        // Open.
        {"ALTER DATABASE MOUNT", 1100},
        {"ALTER DATABASE OPEN", 1531},
        {"ALTER DATABASE DISMOUNT", 1106},
        {"ALTER DATABASE ARCHIVELOG", 1126},
        {"ALTER DATABASE RECOVER DATABASE", 1124},
        {"ALTER PLUGGABLE DATABASE p1 OPEN", 65090},
        {"ALTER SYSTEM SWITCH LOGFILE", 0},
        {"ALTER DATABASE CLOSE NORMAL", 0},
        // Mounted: the fixed views only.
        {"SELECT COUNT(*) FROM TESTER.T", 1109},
        {"SELECT COUNT(*) FROM T", 1109},
        {"CREATE TABLE T2 (N NUMBER)", 1109},
        {"ALTER DATABASE CLOSE", 1109},
        {"ALTER DATABASE MOUNT", 1100},
        {"ALTER SYSTEM SWITCH LOGFILE", 1109},
        {"ALTER DATABASE RECOVER DATABASE", 264},
        {"ALTER DATABASE RECOVER CONTINUE DEFAULT", 1112},
        {"ALTER DATABASE NOARCHIVELOG", 0},
        {"ALTER DATABASE DISMOUNT", 0},
        // Started.
        {"ALTER DATABASE OPEN", 1507},
        {"ALTER DATABASE CLOSE", 1507},
        {"ALTER DATABASE DISMOUNT", 1507},
        {"ALTER DATABASE other MOUNT", 1103},
        {"ALTER DATABASE \"db1\" MOUNT", 0},
        {"ALTER DATABASE OPEN READ ONLY", 0},
        // Open read only.
        {"INSERT INTO TESTER.T VALUES (2)", 16000},
        {"CREATE TABLE T3 (N NUMBER)", 16000},
        {"SELECT COUNT(*) FROM TESTER.T", 0},
        {"ALTER DATABASE SET TIME_ZONE = 'UTC'", 3001},
    };
    Connection owner;
    ASSERT_EQ(owner.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << owner.text();
    ASSERT_EQ(owner.exec("CREATE TABLE T (N NUMBER)"), ZDX_SUCCESS) << owner.text();
    for (const Step& s : steps) EXPECT_EQ(run(dba, s.sql), s.code) << s.sql << ": " << dba.text();
    EXPECT_EQ(state(), "OPEN");
    EXPECT_EQ(dba.scalar("SELECT OPEN_MODE FROM V$DATABASE"), "READ ONLY");
    // The session of before the close found its database gone.
    EXPECT_EQ(run(owner, "SELECT COUNT(*) FROM T"), 1089);
    EXPECT_EQ(run(owner, "SELECT COUNT(*) FROM DUAL"), 1089);
    // An ordinary user changes nothing of the instance.
    Connection later;
    ASSERT_EQ(later.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << later.text();
    EXPECT_EQ(run(later, "ALTER DATABASE CLOSE"), 1031);
    EXPECT_EQ(run(later, "ALTER SYSTEM SWITCH LOGFILE"), 1031);
}

TEST_F(Instance, TheStopAndTheStartGoThroughTheLegacyCalls) {
    Connection owner;
    ASSERT_EQ(owner.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << owner.text();
    ASSERT_EQ(owner.exec("CREATE TABLE T (N NUMBER)"), ZDX_SUCCESS) << owner.text();
    // Inside a transaction the stop is refused; the instance stays.
    Connection admin;
    ASSERT_EQ(admin.logon("db1", "system", kTestPassword, zeng::priv::kSysdba), ZDX_SUCCESS);
    ASSERT_EQ(admin.exec("INSERT INTO TESTER.T VALUES (2)"), ZDX_SUCCESS) << admin.text();
    LegacyHostArea* busy = nullptr;
    ASSERT_EQ(legacyAreaOpen(admin.svc, &busy), 0);
    EXPECT_EQ(legacyShutdown(busy, 2), 1097);
    legacyAreaClose(busy);
    ASSERT_EQ(admin.exec("ROLLBACK"), ZDX_SUCCESS);
    ASSERT_EQ(owner.exec("INSERT INTO T VALUES (1)"), ZDX_SUCCESS);
    EXPECT_EQ(legacyStartup(area, "", 0, nullptr, nullptr), 1081);
    // ABORT ends it at once: the other session's next call finds it gone,
    // and nothing of its transaction stays.
    EXPECT_EQ(legacyShutdown(area, 64), 0);
    EXPECT_EQ(run(owner, "COMMIT"), 1089);
    Connection idle;
    EXPECT_EQ(idle.logon("db1", "tester", kTestPassword), ZDX_ERROR);
    EXPECT_EQ(idle.code(), 1034);
    // A parameter file is read whole before anything of it counts.
    std::string bad = home.dir() + "/bad.ora", good = home.dir() + "/good.ora";
    std::ofstream(bad) << "lock_wait_ms = 250\nno_such_thing = 1\n";
    std::ofstream(good) << "# the waits of this start\nlock_wait_ms = 250\n";
    Connection prelim;
    ASSERT_EQ(prelim.logon("db1", "system", kTestPassword, zeng::priv::kSysdba | zeng::priv::kPreliminary),
              ZDX_SUCCESS);
    LegacyHostArea* p = nullptr;
    ASSERT_EQ(legacyAreaOpen(prelim.svc, &p), 0);
    EXPECT_EQ(legacyStartup(p, bad.c_str(), 0, nullptr, nullptr), 1078);
    char message[256];
    legacyErrorMessage(p, message, sizeof message);
    EXPECT_NE(std::string(message).find("no_such_thing"), std::string::npos) << message;
    EXPECT_EQ(legacyStartup(p, (home.dir() + "/missing.ora").c_str(), 0, nullptr, nullptr), 1078);
    std::vector<std::string> lines;
    auto collect = [](void* arg, const char* text) { static_cast<std::vector<std::string>*>(arg)->push_back(text); };
    EXPECT_EQ(legacyStartup(p, good.c_str(), LEGACY_START_RESTRICT, collect, &lines), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"Parameters read from " + good}));
    legacyAreaClose(p);
    Connection started;
    ASSERT_EQ(started.logon("db1", "system", kTestPassword, zeng::priv::kSysdba), ZDX_SUCCESS) << started.text();
    EXPECT_EQ(started.rows("SELECT STATUS, LOGINS FROM V$INSTANCE"), (Rows{{"STARTED", "RESTRICTED"}}));
    EXPECT_EQ(run(started, "ALTER DATABASE MOUNT"), 0);
    EXPECT_EQ(run(started, "ALTER DATABASE OPEN"), 0);
    EXPECT_EQ(started.scalar("SELECT VALUE FROM V$PARAMETER WHERE NAME = 'lock_wait_ms'"), "250");
    EXPECT_EQ(started.scalar("SELECT COUNT(*) FROM TESTER.T"), "0");
    Connection restricted;
    EXPECT_EQ(restricted.logon("db1", "tester", kTestPassword), ZDX_ERROR);
    EXPECT_EQ(restricted.code(), 1035);
}

// The log of the test: a table of the tester, a backup, then one change
// per log.
class Recovery : public Instance {
protected:
    void SetUp() override {
        Instance::SetUp();
        ASSERT_EQ(owner.logon("db1", "tester", kTestPassword), ZDX_SUCCESS);
        ASSERT_EQ(owner.exec("CREATE TABLE T (N NUMBER)"), ZDX_SUCCESS);
        close();
        ASSERT_EQ(run(dba, "ALTER DATABASE ARCHIVELOG"), 0) << dba.text();
        ASSERT_EQ(run(dba, "ALTER DATABASE OPEN"), 0) << dba.text();
        zeng::Diag d;
        ASSERT_EQ(zeng::backupDatabase("db1", home.dir() + "/bk", d), zeng::kOk) << d.records[0].text;
        Connection writer;
        ASSERT_EQ(writer.logon("db1", "tester", kTestPassword), ZDX_SUCCESS);
        for (int n = 1; n <= 3; ++n) {
            ASSERT_EQ(writer.exec("INSERT INTO T VALUES (" + std::to_string(n) + ")", ZDX_COMMIT_ON_SUCCESS),
                      ZDX_SUCCESS);
            ASSERT_EQ(run(dba, "ALTER SYSTEM SWITCH LOGFILE"), 0) << dba.text();
        }
        close();
        ASSERT_EQ(zeng::restoreDatabase("db1", home.dir() + "/bk", d), zeng::kOk) << d.records[0].text;
    }
    void close() { ASSERT_EQ(run(dba, "ALTER DATABASE CLOSE"), 0) << dba.text(); }
    std::string log(uint32_t sequence) {
        return home.dbDir("db1") + "/archive/" + zeng::logFileName(home.dbDir("db1"), sequence);
    }
    Connection owner;
};

TEST_F(Recovery, LogsAreTakenInOrderAndCancelKeepsWhatWasApplied) {
    EXPECT_EQ(run(dba, "ALTER DATABASE OPEN"), 1113);
    // The first log after the backup is asked for, with where it is.
    EXPECT_EQ(run(dba, "ALTER DATABASE RECOVER DATABASE"), 279);
    char second[512] = "";
    int32_t code = 0;
    ASSERT_EQ(ZDXErrorGet(dba.err, 2, nullptr, &code, second, sizeof second, ZDX_HTYPE_ERROR), ZDX_SUCCESS);
    EXPECT_EQ(code, 289);
    std::string suggested = second;
    size_t at = suggested.find(home.dbDir("db1") + "/archive/");
    ASSERT_NE(at, std::string::npos) << suggested;
    std::string first = suggested.substr(at);
    // A log out of its turn, or another file, changes nothing.
    std::filesystem::copy_file(log(4), home.dir() + "/copy.zal");
    EXPECT_EQ(run(dba, "ALTER DATABASE RECOVER LOGFILE '" + home.dir() + "/copy.zal'"), 310);
    EXPECT_EQ(run(dba, "ALTER DATABASE RECOVER LOGFILE '" + home.dir() + "/nothing.zal'"), 308);
    std::ofstream(home.dir() + "/junk.zal") << "not a log\n";
    EXPECT_EQ(run(dba, "ALTER DATABASE RECOVER LOGFILE '" + home.dir() + "/junk.zal'"), 308);
    // The one asked for applies, and the next is asked for.
    EXPECT_EQ(run(dba, "ALTER DATABASE RECOVER LOGFILE '" + first + "'"), 279);
    EXPECT_EQ(run(dba, "ALTER DATABASE RECOVER CANCEL"), 0) << dba.text();
    EXPECT_EQ(run(dba, "ALTER DATABASE OPEN"), 0) << dba.text();
    Connection reader;
    ASSERT_EQ(reader.logon("db1", "tester", kTestPassword), ZDX_SUCCESS);
    EXPECT_EQ(reader.rows("SELECT N FROM T ORDER BY N"), (Rows{{"1"}}));
    // The logs after the cancel are set aside; the log goes on from there.
    EXPECT_TRUE(std::filesystem::exists(log(4) + ".superseded"));
    EXPECT_FALSE(std::filesystem::exists(log(4)));
    uint32_t value1 = 0, current = 0, oldest = 0, automatic = 0, mode = 0;
    char dest[512];
    uint16_t length = 0;
    ASSERT_EQ(legacyArchiveLog(area, 6, 0, nullptr, 0, dest, sizeof dest, &length, &value1, &current, &oldest,
                               &automatic, &mode),
              0);
    EXPECT_EQ(current, 3u);
    EXPECT_EQ(mode, 1u);
}

TEST_F(Recovery, AutomaticRecoveryAppliesEveryLog) {
    EXPECT_EQ(run(dba, "ALTER DATABASE RECOVER AUTOMATIC DATABASE"), 0) << dba.text();
    EXPECT_EQ(run(dba, "ALTER DATABASE RECOVER DATABASE"), 264);
    EXPECT_EQ(run(dba, "ALTER DATABASE OPEN"), 0) << dba.text();
    Connection reader;
    ASSERT_EQ(reader.logon("db1", "tester", kTestPassword), ZDX_SUCCESS);
    EXPECT_EQ(reader.rows("SELECT N FROM T ORDER BY N"), (Rows{{"1"}, {"2"}, {"3"}}));
}

TEST_F(Instance, BackupsAndRestoresRefuseWhatCannotWork) {
    zeng::Diag d;
    // An open database in NOARCHIVELOG mode keeps no logs to follow a backup.
    EXPECT_EQ(zeng::backupDatabase("db1", home.dir() + "/bk", d), zeng::kError);
    EXPECT_EQ(d.firstCode(), 1123);
    EXPECT_FALSE(std::filesystem::exists(home.dir() + "/bk"));
    ASSERT_EQ(run(dba, "ALTER DATABASE CLOSE"), 0);
    d.clear();
    ASSERT_EQ(zeng::backupDatabase("db1", home.dir() + "/bk", d), zeng::kOk);
    d.clear();
    EXPECT_EQ(zeng::backupDatabase("db1", home.dir() + "/bk", d), zeng::kError);
    EXPECT_EQ(d.firstCode(), 955);
    ASSERT_EQ(run(dba, "ALTER DATABASE OPEN"), 0);
    d.clear();
    EXPECT_EQ(zeng::restoreDatabase("db1", home.dir() + "/bk", d), zeng::kError);
    EXPECT_EQ(d.firstCode(), 1126);
    // A backup of another database, or a damaged image, is refused whole.
    enginetest::createTestDatabase("db2");
    d.clear();
    EXPECT_EQ(zeng::restoreDatabase("db2", home.dir() + "/bk", d), zeng::kError);
    EXPECT_EQ(d.firstCode(), 1103);
    std::ofstream(home.dir() + "/bk/TESTER.zdb", std::ios::app) << "x";
    ASSERT_EQ(run(dba, "ALTER DATABASE CLOSE"), 0);
    d.clear();
    EXPECT_EQ(zeng::restoreDatabase("db1", home.dir() + "/bk", d), zeng::kError);
    EXPECT_NE(d.records.at(0).text.find("damaged"), std::string::npos);
    EXPECT_EQ(run(dba, "ALTER DATABASE OPEN"), 0) << dba.text();
}

// Another process's change of the record shows at the next refresh of a
// database that has it read already, whichever road wrote it: the record
// is not looked at again while its change count stands.
TEST(InstanceRecord, ARecordWrittenElsewhereShowsAtTheNextRefresh) {
    enginetest::TempHome home;
    enginetest::createTestDatabase("db1");
    zeng::Diag d;
    std::unique_ptr<zeng::Database> watcher, writer;
    ASSERT_EQ(zeng::openDatabase("db1", watcher, d), zeng::kOk);
    ASSERT_EQ(zeng::openDatabase("db1", writer, d), zeng::kOk);
    const std::string dir = home.dbDir("db1");
    struct Change {
        const char* what;
        void (*write)(zeng::Database& writer, const std::string& dir);
        zeng::InstanceState state;
    };
    const Change changes[] = {
        {"through another open of the database",
         [](zeng::Database& w, const std::string&) {
             zeng::Diag dd;
             ASSERT_EQ(zeng::setInstanceOpenMode(w, false, dd), zeng::kOk);
         },
         zeng::InstanceState::mounted},
        {"by a process of its own",
         [](zeng::Database&, const std::string&) {
             pid_t pid = ::fork();
             if (pid == 0) {
                 zeng::Diag dd;
                 std::unique_ptr<zeng::Database> db;
                 bool ok = zeng::openDatabase("db1", db, dd) == zeng::kOk &&
                           zeng::setInstanceOpenMode(*db, true, dd) == zeng::kOk;
                 ::_exit(ok ? 0 : 1);
             }
             int status = -1;
             ASSERT_EQ(::waitpid(pid, &status, 0), pid);
             ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
         },
         zeng::InstanceState::open},
        {"written whole, as the admin tool writes a new one",
         [](zeng::Database&, const std::string& at) {
             zeng::InstanceRecord r;
             r.state = zeng::InstanceState::idle;
             zeng::Diag dd;
             ASSERT_EQ(zeng::writeInstanceFile(at, r, dd), zeng::kOk);
         },
         zeng::InstanceState::idle},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Twice before: the second refresh keeps what the first read.
        ASSERT_EQ(zeng::refreshInstance(*watcher, d), zeng::kOk);
        ASSERT_EQ(zeng::refreshInstance(*watcher, d), zeng::kOk);
        EXPECT_NE(watcher->instance.state, c.state);
        c.write(*writer, dir);
        ASSERT_EQ(zeng::refreshInstance(*watcher, d), zeng::kOk);
        EXPECT_EQ(watcher->instance.state, c.state);
    }
}

}  // namespace
