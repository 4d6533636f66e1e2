// Shared set-up of the engine tests: a temporary ZENDAL_HOME holding fresh
// databases, removed again when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/database.h"
#include "engine/privileges.h"

namespace enginetest {

// The fixed password of test users (test code only).
inline constexpr const char* kTestPassword = "t3st-pw";

class TempHome {
public:
    TempHome() {
        char pattern[] = "/tmp/zdl-test-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (made) dir_ = made;
        ::setenv("ZENDAL_HOME", dir_.c_str(), 1);
        ::unsetenv("TWO_TASK");
        ::unsetenv("ZENDAL_SID");
    }
    ~TempHome() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& dir() const { return dir_; }
    std::string dbDir(const std::string& name) const { return dir_ + "/dbs/" + name; }

private:
    std::string dir_;
};

// Creates database `name` with the administrator SYSTEM and the user TESTER.
inline void createTestDatabase(const std::string& name) {
    zeng::Diag d;
    std::unique_ptr<zeng::Database> db;
    ASSERT_EQ(zeng::createDatabase(name, {}, d), zeng::kOk) << (d.empty() ? "" : d.records[0].text);
    ASSERT_EQ(zeng::openDatabase(name, db, d), zeng::kOk);
    ASSERT_EQ(zeng::createUser(*db, "system", kTestPassword, zeng::priv::kFirstAdministrator, d), zeng::kOk);
    ASSERT_EQ(zeng::createUser(*db, "tester", kTestPassword, zeng::priv::kUsualUser, d), zeng::kOk);
}

}  // namespace enginetest
