// The admin tool as a user runs it: a password only from a descriptor, a
// file or the terminal (never the command line, never echoed), the test
// road, a clear message for every failure, and nothing left behind by a
// command that fails; the help texts it stores with every database.  Also the password rules the engine keeps on its own
// roads.
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "engine/catalogue.h"
#include "engine/codes.h"
#include "engine/helptext.h"
#include "engine/logon.h"
#include "engine/password.h"
#include "engine_test_support.h"
#include "zdx_test_support.h"

namespace {

namespace fs = std::filesystem;

std::string tool() {
    const char* dir = std::getenv("QUILLET_BUILD_DIR");
    return std::string(dir ? dir : ".") + "/tools/zdladmin";
}

struct Result {
    int status = -1;
    std::string out;
};

// Runs the tool through the shell (so `args` may carry redirections) in
// $ZENDAL_HOME with `input`, any bytes, on its standard input; stderr joins
// stdout.  `prefix` runs before it in the same shell.
Result run(const std::string& args, const std::string& input, const std::string& prefix = "") {
    const char* env = std::getenv("ZENDAL_HOME");
    std::string home = env ? env : "/tmp";
    std::string in = home + "/stdin";
    std::ofstream(in, std::ios::binary) << input;
    std::string cmd = "cd '" + home + "' && " + prefix + tool() + " " + args + " < '" + in + "' 2>&1";
    Result r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 512> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    fs::remove(in);
    return r;
}

bool canLogOn(const std::string& db, const std::string& user, const std::string& password) {
    zeng::Diag d;
    std::unique_ptr<zeng::Database> database;
    if (zeng::openDatabase(db, database, d) != zeng::kOk) return false;
    zeng::LogonRequest r;
    r.user = user;
    r.password = password;
    zeng::LogonOutcome out;
    return zeng::authenticate(*database, r, out, d) == zeng::kOk;
}

class ZdlAdmin : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(tool().c_str(), X_OK) != 0) GTEST_SKIP() << "zdladmin is not built";
    }
    std::string file(const std::string& name, const std::string& content) {
        std::string path = home.dir() + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    enginetest::TempHome home;
};

TEST_F(ZdlAdmin, CreatesDatabasesWithPasswordsFromADescriptorOrAFile) {
    Result r = run("create-test t1 --password-fd 0", "fd-pw\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(canLogOn("t1", "tester", "fd-pw"));
    EXPECT_TRUE(canLogOn("t1", "system", "fd-pw"));

    r = run("create t2 --admin boss --password-file " + file("pw.txt", "file-pw\n"), "");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(canLogOn("t2", "boss", "file-pw"));
    EXPECT_FALSE(canLogOn("t2", "boss", "file-pw\n"));

    r = run("add-user t2 clerk --password-fd 0", "c1-pw\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(canLogOn("t2", "clerk", "c1-pw"));
    r = run("set-status t2 clerk locked", "");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(canLogOn("t2", "clerk", "c1-pw"));

    // The longest password libcrypt takes, with a CRLF line end.
    std::string longest(zeng::kMaxPasswordLength, 'x');
    r = run("set-password t2 boss --password-fd 0", longest + "\r\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(canLogOn("t2", "boss", longest));
}

// Every bad password source or password: exit 1, the reason, and nothing
// made; the same creation then succeeds.
TEST_F(ZdlAdmin, BadPasswordsSayWhyAndCreateNothing) {
    std::string empty = file("empty", "");
    struct Case {
        std::string source;
        std::string input;
        const char* says;
    } cases[] = {
        {"--password-file " + empty, "", "the password is empty"},
        {"--password-fd 0", "", "the password is empty"},
        {"--password-fd 0", "\n", "the password is empty"},
        {"--password-fd 0", std::string("ab\0c\n", 5), "the password contains a NUL byte"},
        {"--password-fd 0", std::string("\0\n", 2), "the password contains a NUL byte"},
        {"--password-fd 0", " \t  \n", "the password is only blanks"},
        {"--password-fd 0", std::string(512, 'x') + "\n", "longer than 511 bytes"},
        {"--password-file " + file("long", std::string(5000, 'x')), "", "longer than 511 bytes"},
        {"--password-fd 250", "pw\n", "descriptor 250 is not open"},
        {"--password-fd 3 3>/dev/null", "pw\n", "descriptor 3 is not open for reading"},
        {"--password-file " + home.dir(), "", "Is a directory"},
        {"--password-file " + home.dir() + "/missing", "", "cannot open"},
    };
    for (const auto& c : cases) {
        Result r = run("create x " + c.source, c.input);
        EXPECT_EQ(r.status, 1) << c.source << ": " << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.source << ": " << r.out;
        EXPECT_FALSE(fs::exists(home.dir() + "/dbs")) << c.source;
    }
    Result r = run("create x --password-fd 0", "pw\n");
    EXPECT_EQ(r.status, 0) << r.out;
}

// The users' commands refuse the same passwords and change nothing.
TEST_F(ZdlAdmin, BadPasswordsLeaveUsersAsTheyWere) {
    ASSERT_EQ(run("create-test t --password-fd 0", "old-pw\n").status, 0);
    for (const std::string& input : {std::string(""), std::string("   \n"), std::string("a\0b\n", 4)}) {
        Result r = run("add-user t clerk --password-fd 0", input);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("zdladmin: the password "), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(home.dbDir("t") + "/CLERK.zdb"));
        r = run("set-password t tester --password-fd 0", input);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("zdladmin: the password "), std::string::npos) << r.out;
    }
    EXPECT_TRUE(canLogOn("t", "tester", "old-pw"));
    EXPECT_EQ(run("add-user t clerk --password-fd 0", "c-pw\n").status, 0);
    EXPECT_TRUE(canLogOn("t", "clerk", "c-pw"));
}

// A creation that fails while writing (here: at a file size limit) removes
// what it made, the dbs directory included, so it can simply be run again.
TEST_F(ZdlAdmin, FailedCreationIsRemovedAgain) {
    Result r = run("create-test x --password-fd 0", "pw\n", "ulimit -f 4; trap '' XFSZ; ");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("ZDL-01115"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(home.dir() + "/dbs"));
    r = run("create-test x --password-fd 0", "pw\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(canLogOn("x", "tester", "pw"));
}

// The client's help texts: stored with a new database, readable by every
// user; added to a database made without them (or with other texts) the
// next time the tool opens it; absent where there is no user SYSTEM.
TEST_F(ZdlAdmin, HelpTextsAreStoredWithTheDatabase) {
    auto topics = [](const std::string& db, const std::string& user, const std::string& password) {
        zdxtest::Connection c;
        if (c.logon(db, user, password) != ZDX_SUCCESS) return std::string("no logon: ") + c.text();
        if (c.exec("SELECT COUNT(*) FROM SYSTEM.HELP") != ZDX_SUCCESS) return c.text();
        return c.scalar("SELECT INFO FROM SYSTEM.HELP WHERE TOPIC = 'INDEX' AND SEQ = 2") + "/" +
               c.scalar("SELECT COUNT(DISTINCT TOPIC) FROM SYSTEM.HELP");
    };
    const std::string count = std::to_string(zeng::helpTopics().size() + 1);
    ASSERT_EQ(run("create-test h1 --password-fd 0", "pw\n").status, 0);
    EXPECT_EQ(topics("h1", "tester", "pw"), " Topics of HELP/" + count);

    // A database made without them gains them at the tool's next command.
    enginetest::createTestDatabase("old");
    EXPECT_EQ(topics("old", "tester", enginetest::kTestPassword), "ZDL-00942: table or view does not exist");
    Result r = run("set-parameter old lock_wait_ms 100", "");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(topics("old", "tester", enginetest::kTestPassword), " Topics of HELP/" + count);
    // Texts of another making are replaced.
    {
        zeng::Diag d;
        std::unique_ptr<zeng::Database> db;
        ASSERT_EQ(zeng::openDatabase("old", db, d), zeng::kOk);
        ASSERT_EQ(zeng::setParameter(db->sys.get(), "help_texts", "older", d), zeng::kOk);
    }
    {
        zdxtest::Connection system;
        ASSERT_EQ(system.logon("old", "system", enginetest::kTestPassword), ZDX_SUCCESS) << system.text();
        ASSERT_EQ(system.exec("DELETE FROM help WHERE topic <> 'SET'", ZDX_COMMIT_ON_SUCCESS), ZDX_SUCCESS)
            << system.text();
    }
    ASSERT_EQ(run("set-status old tester open", "").status, 0);
    EXPECT_EQ(topics("old", "tester", enginetest::kTestPassword), " Topics of HELP/" + count);

    r = run("create h2 --admin boss --password-fd 0", "pw\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "database h2 created\n");
}

TEST_F(ZdlAdmin, MissingHomeIsMadeOwnerOnly) {
    std::string deep = home.dir() + "/new/home";
    Result r = run("create-test x --password-fd 0", "pw\n", "ZENDAL_HOME='" + deep + "' ");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const std::string& dir : {deep.substr(0, deep.rfind('/')), deep, deep + "/dbs", deep + "/dbs/x"}) {
        struct stat st{};
        ASSERT_EQ(::stat(dir.c_str(), &st), 0) << dir;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
    }
}

TEST_F(ZdlAdmin, BadInputGivesClearMessagesAndChangesNothing) {
    ASSERT_EQ(run("create-test t --password-fd 0", "pw\n").status, 0);
    struct Case {
        const char* args;
        const char* input;
        int status;
        const char* says;
    } cases[] = {
        {"create-test x --password secret", "", 2, "unknown option --password"},
        {"create-test .hidden --password-fd 0", "pw\n", 1, "ZDL-12154"},
        {"create-test 'bad name' --password-fd 0", "pw\n", 1, "malformed connect identifier"},
        {"create x --admin sys --password-fd 0", "pw\n", 1, "ZDL-01920"},
        {"create x --admin 'a b' --password-fd 0", "pw\n", 1, "ZDL-00904"},
        {"create x --release 23.x --password-fd 0", "pw\n", 2, "--release takes"},
        {"create x --password-fd 0 --password-file pw", "pw\n", 2, "give one password source"},
        {"create-test x --admin boss --password-fd 0", "pw\n", 2, "create-test takes no --admin option"},
        {"create-test t --password-fd 0", "pw\n", 1, "already exists"},
        {"set-status nowhere u open", "", 1, "does not exist"},
        {"set-status t tester gracefoo", "", 2, "grace:DAYS takes"},
        {"set-status t tester grace:5x", "", 2, "grace:DAYS takes"},
        {"set-status t tester locked --password-fd 0", "", 2, "set-status takes no --password-fd option"},
        {"set-status t nobody locked", "", 1, "ZDL-01918"},
        {"add-user t tester --password-fd 0", "pw\n", 1, "ZDL-01920"},
        {"set-password t nobody --password-fd 0", "pw\n", 1, "ZDL-01918"},
        {"set-parameter t failed_login_attempts many", "", 2, "failed_login_attempts takes"},
        {"set-parameter t open_mode opne", "", 2, "open_mode takes OPEN or MOUNTED"},
        {"set-parameter t release '1.2\n3'", "", 2, "release takes"},
        {"frobnicate", "", 2, "unknown command"},
    };
    for (const auto& c : cases) {
        Result r = run(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    }
    EXPECT_FALSE(fs::exists(home.dbDir(".hidden")));
    EXPECT_FALSE(fs::exists(home.dbDir("x")));
    EXPECT_TRUE(canLogOn("t", "tester", "pw"));
    EXPECT_TRUE(canLogOn("t", "system", "pw"));

    // Valid values are stored in the engine's form and take effect.
    ASSERT_EQ(run("set-parameter t open_mode mounted", "").status, 0);
    EXPECT_FALSE(canLogOn("t", "tester", "pw"));
    ASSERT_EQ(run("set-parameter t open_mode OPEN", "").status, 0);
    EXPECT_TRUE(canLogOn("t", "tester", "pw"));
}

// A schema file that cannot be removed keeps the user: dropping it anyway
// would hand its tables to the next user of that name.
TEST_F(ZdlAdmin, DropUserThatCannotRemoveTheSchemaSaysSoAndKeepsTheUser) {
    ASSERT_EQ(run("create-test t --password-fd 0", "pw\n").status, 0);
    std::string schema = home.dbDir("t") + "/TESTER.zdb";
    fs::remove(schema);
    fs::create_directory(schema);
    Result r = run("drop-user t tester", "");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("TESTER.zdb"), std::string::npos) << r.out;
    EXPECT_TRUE(run("add-user t tester --password-fd 0", "pw\n").out.find("ZDL-01920") != std::string::npos);
}

// On a terminal the password is read with its echo off behind a prompt,
// from the descriptor given or from /dev/tty; the rest of a line that is
// too long is not left for the shell.
TEST_F(ZdlAdmin, PasswordsTypedOnATerminalAreNotEchoed) {
    const std::string secret = "tty-s3cret";
    const std::string tooLong(600, 'y');
    struct Step {
        std::string waitFor;
        std::string send;
    };
    struct Case {
        std::string command;   // run by sh in the terminal
        std::vector<Step> steps;
        const char* db;        // made, with SYSTEM's password the secret
        std::string shows;     // in what the terminal shows
        std::string hidden;    // never shown
    } cases[] = {
        {"exec " + tool() + " create-test p1 --password-fd 0", {{"Password for the test users: ", secret + "\n"}},
         "p1", "database p1 created", secret},
        {"exec " + tool() + " create p2", {{"Password for SYSTEM: ", secret + "\n"}, {"Repeat the password: ", secret + "\n"}},
         "p2", "database p2 created", secret},
        {tool() + " create p3 --password-fd 0; IFS= read -r rest; echo \"left:$rest.\"",
         {{"Password for SYSTEM: ", tooLong + "\n"}, {"longer than 511 bytes", "next\n"}}, nullptr, "left:next.",
         tooLong.substr(0, 40)},
    };
    for (const auto& c : cases) {
        int master = -1;
        pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::execl("/bin/sh", "sh", "-c", c.command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::string seen;
        size_t step = 0, from = 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 200) > 0) {
                char buf[256];
                ssize_t n = ::read(master, buf, sizeof buf);
                if (n <= 0) break;   // the child has closed the terminal
                seen.append(buf, static_cast<size_t>(n));
            }
            // Each answer waits for its prompt: before it, the echo is on.
            if (step < c.steps.size()) {
                size_t at = seen.find(c.steps[step].waitFor, from);
                if (at == std::string::npos) continue;
                from = at + c.steps[step].waitFor.size();
                const std::string& line = c.steps[step++].send;
                ASSERT_EQ(::write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
            }
        }
        int st = 0;
        if (::waitpid(pid, &st, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &st, 0);
        }
        ::close(master);
        EXPECT_EQ(step, c.steps.size()) << seen;
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << seen;
        EXPECT_NE(seen.find(c.shows), std::string::npos) << seen;
        EXPECT_EQ(seen.find(c.hidden), std::string::npos) << seen;
        if (c.db) {
            EXPECT_TRUE(canLogOn(c.db, "system", secret)) << seen;
        }
    }
}

// The engine's own roads (CREATE USER, ALTER USER, a password change) keep
// the rules the tool checks first.
TEST(EnginePasswords, EmptyNulLongAndBlankPasswordsAreNotStored) {
    enginetest::TempHome home;
    enginetest::createTestDatabase("db");
    zeng::Diag d;
    std::unique_ptr<zeng::Database> db;
    ASSERT_EQ(zeng::openDatabase("db", db, d), zeng::kOk);
    for (const std::string& pw : {std::string(""), std::string("  \t "), std::string("a\0b", 3),
                                  std::string(zeng::kMaxPasswordLength + 1, 'x')}) {
        zeng::Diag cd;
        EXPECT_EQ(zeng::createUser(*db, "clerk", pw, zeng::priv::kCreateSession, cd), zeng::kError);
        EXPECT_EQ(cd.firstCode(), zeng::code::kMissingPassword);
        EXPECT_EQ(zeng::setUserPassword(*db, "tester", pw, cd), zeng::kError);
        zeng::LogonOutcome out;
        EXPECT_EQ(zeng::changePassword(*db, "tester", enginetest::kTestPassword, pw, true, 0, nullptr, out, cd),
                  zeng::kError);
        EXPECT_NE(zeng::passwordFault(pw), nullptr);
    }
    EXPECT_FALSE(fs::exists(home.dbDir("db") + "/CLERK.zdb"));
    EXPECT_TRUE(canLogOn("db", "tester", enginetest::kTestPassword));
}

}  // namespace
