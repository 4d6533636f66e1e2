// The logon word of the command line is blanked in the argument vector, so a
// password given there cannot be read by other processes from /proc.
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

extern char **environ;

namespace {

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

TEST(DriverArgv, ThePasswordLeavesTheProcessArguments)
{
    std::string exe = std::string(QUILLET_TEST_BUILD_DIR) + "/quillet";
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string arg0 = exe, arg1 = "-X", arg2 = "scott/s3cr3tpw@db";
    char *argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);

    // The first logon attempt fails (no database); the second one prompts
    // and waits: by then the driver has long rewritten its arguments.
    std::string seen = readAvailable(out[0], "user-name", 20000);
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    EXPECT_NE(seen.find("user-name"), std::string::npos) << seen;
    EXPECT_EQ(args.find("s3cr3tpw"), std::string::npos);
    EXPECT_EQ(args.find("scott"), std::string::npos);

    close(in[1]); // end of input at the prompt ends the program
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    EXPECT_TRUE(WIFEXITED(status));
}

} // namespace
