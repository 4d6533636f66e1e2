// START's rule for the user profile: which owner, permission bits and file
// kind let a login.sql run for the user, and the message of each refusal.
#include <gtest/gtest.h>

#include "driver/vqlsta.h"

namespace {

TEST(UserProfile, RunsOnlyAsTheUsersOwnFileThatNobodyElseMayWrite)
{
    constexpr uint32_t kUser = 1000, kOther = 1001;
    const struct {
        const char *what;
        bool regular;
        uint32_t owner;
        uint32_t permissions;
        uint32_t why;
    } cases[] = {
        {"own, owner-only", true, kUser, 0600, 0},
        {"own, readable by all", true, kUser, 0644, 0},
        {"own, read-only", true, kUser, 0400, 0},
        {"own, set-user-id bits do not matter", true, kUser, 04755, 0},
        {"own, group-writable", true, kUser, 0664, 429},
        {"own, writable by anyone", true, kUser, 0646, 429},
        {"own, mode 666", true, kUser, 0666, 429},
        {"another user's", true, kOther, 0600, 428},
        {"root's, for a user", true, 0, 0644, 428},
        {"another user's and writable by all", true, kOther, 0666, 428},
        {"not a regular file (FIFO, device)", false, kUser, 0600, 430},
        {"not regular and another user's", false, kOther, 0666, 430},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vqlstaownwhy(c.regular, c.owner, c.permissions, kUser), c.why) << c.what;
    EXPECT_EQ(vqlstaownwhy(true, 0, 0644, 0), 0u) << "root's own file, for root";
}

} // namespace
