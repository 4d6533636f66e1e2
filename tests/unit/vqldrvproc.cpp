// The executable as a process: the logon word of the command line is blanked
// in the argument vector, so a password given there cannot be read by other
// processes from /proc; a user interrupt abandons the statement being typed
// and returns to command level without ending the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct Child {
    pid_t pid = 0;
    int in = -1;   // the child's standard input
    int out = -1;  // the child's standard output
};

Child spawnQuillet(std::vector<std::string> args)
{
    std::string exe = std::string(QUILLET_TEST_BUILD_DIR) + "/quillet";
    int in[2], out[2];
    Child c;
    if (pipe(in) != 0 || pipe(out) != 0)
        return c;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    args.insert(args.begin(), exe);
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&c.pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        c.pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    c.in = in[1];
    c.out = out[0];
    return c;
}

int finish(Child &c)
{
    close(c.in);
    int status = 0;
    waitpid(c.pid, &status, 0);
    close(c.out);
    return status;
}

std::string readAvailable(int fd, const std::string &until, int timeoutMs)
{
    std::string got;
    char buf[4096];
    while (got.find(until) == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            break;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

TEST(DriverProcess, ThePasswordLeavesTheProcessArguments)
{
    Child c = spawnQuillet({"-X", "ada/s3cr3tpw@db"});
    ASSERT_NE(c.pid, 0);
    // The first logon attempt fails (no database); the second one prompts
    // and waits: by then the driver has long rewritten its arguments.
    std::string seen = readAvailable(c.out, "user-name", 20000);
    std::ifstream cmdline("/proc/" + std::to_string(c.pid) + "/cmdline");
    std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    EXPECT_NE(seen.find("user-name"), std::string::npos) << seen;
    EXPECT_EQ(args.find("s3cr3tpw"), std::string::npos);
    EXPECT_EQ(args.find("ada"), std::string::npos);
    int status = finish(c); // end of input at the prompt ends the program
    EXPECT_TRUE(WIFEXITED(status));
}

TEST(DriverProcess, AnInterruptReturnsToCommandLevel)
{
    Child c = spawnQuillet({"/nolog"});
    ASSERT_NE(c.pid, 0);
    const std::string first = "select 1\nfrom dual\n";
    ASSERT_EQ(write(c.in, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    // The prompt for line 3 shows that both lines are collected and the
    // program waits for more: the interrupt comes while it reads.
    std::string out = readAvailable(c.out, "  3  ", 20000);
    ASSERT_NE(out.find("  3  "), std::string::npos) << out;
    kill(c.pid, SIGINT);
    // Whether the interrupt is seen during the read (the blank line it brings
    // is abandoned with the statement) or before it (the blank line does
    // nothing at command level), the next statement starts afresh.
    const std::string rest = "\nselect 2 from dual;\nlist\n";
    ASSERT_EQ(write(c.in, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    close(c.in);
    c.in = -1;
    out += readAvailable(c.out, "\x01", 20000);
    int status = 0;
    waitpid(c.pid, &status, 0);
    close(c.out);
    ASSERT_TRUE(WIFEXITED(status)) << "the program must not die of the interrupt";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Without a session the statement is refused; LIST shows what it was.
    const std::string tail = "SQL> QU2-0640: Not connected\n"
                             "SQL>   1* select 2 from dual\nSQL> ";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
    EXPECT_NE(out.find("  3  \nSQL> "), std::string::npos) << "a line feed after the interrupt, then command level";
    EXPECT_EQ(out.find("select 1"), std::string::npos) << "the interrupted statement does not run";
}

} // namespace
