// The admin tool as a user runs it: a password only from a descriptor, a
// file or the terminal (never the command line), the test road, and clear
// messages for bad input.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "engine/logon.h"
#include "engine_test_support.h"

namespace {

std::string tool() {
    const char* dir = std::getenv("QUILLET_BUILD_DIR");
    return std::string(dir ? dir : ".") + "/tools/zdladmin";
}

struct Result {
    int status = -1;
    std::string out;
};

// Runs the tool with `input` on its standard input; stderr joins stdout.
Result run(const std::string& args, const std::string& input) {
    const char* home = std::getenv("ZENDAL_HOME");
    std::string cmd = "cd '" + std::string(home ? home : "/tmp") + "' && printf '%s' '" + input + "' | " + tool() + " " +
                      args + " 2>&1";
    Result r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 512> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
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
    enginetest::TempHome home;
};

TEST_F(ZdlAdmin, CreatesDatabasesWithPasswordsFromADescriptorOrAFile) {
    Result r = run("create-test t1 --password-fd 0", "fd-pw\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(canLogOn("t1", "tester", "fd-pw"));
    EXPECT_TRUE(canLogOn("t1", "system", "fd-pw"));

    std::string file = home.dir() + "/pw.txt";
    std::ofstream(file) << "file-pw\n";
    r = run("create t2 --admin boss --password-file " + file, "");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(canLogOn("t2", "boss", "file-pw"));
    EXPECT_FALSE(canLogOn("t2", "boss", "file-pw\n"));

    r = run("add-user t2 clerk --password-fd 0", "c1-pw\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(canLogOn("t2", "clerk", "c1-pw"));
    r = run("set-status t2 clerk locked", "");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(canLogOn("t2", "clerk", "c1-pw"));
}

TEST_F(ZdlAdmin, BadInputGivesClearMessagesAndNothingElse) {
    struct Case {
        const char* args;
        const char* input;
        int status;
        const char* says;
    } cases[] = {
        {"create-test x --password secret", "", 2, "unknown option --password"},
        {"create-test .hidden --password-fd 0", "pw\n", 1, "ZDL-12154"},
        {"create-test 'bad name' --password-fd 0", "pw\n", 1, "malformed connect identifier"},
        {"create-test x --password-fd 0", "", 1, "ZDL-00988"},
        {"set-status nowhere u open", "", 1, "does not exist"},
        {"frobnicate", "", 2, "unknown command"},
    };
    for (const auto& c : cases) {
        Result r = run(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    }
    EXPECT_FALSE(std::filesystem::exists(home.dir() + "/dbs/.hidden"));
    ASSERT_EQ(run("create-test again --password-fd 0", "pw\n").status, 0);
    Result twice = run("create-test again --password-fd 0", "pw\n");
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.out.find("already exists"), std::string::npos) << twice.out;
}

}  // namespace
