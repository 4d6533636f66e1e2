// The authorizer's reading of SQLite's arguments: which of them names the
// table an action is on differs by action, and a definition may reach no
// protected table through any of them (triggers included, which no user
// statement reaches yet).
#include <gtest/gtest.h>

#include "engine/rules.h"
#include "engine/session.h"

namespace {

struct Case {
    int action;
    const char* a;
    const char* b;
    const char* dbName;
    int expected;
};

int ask(zeng::Session& s, const Case& c) { return zeng::authorizeSql(&s, c.action, c.a, c.b, c.dbName, nullptr); }

TEST(Rules, TheTableIsReadFromTheArgumentThatNamesIt) {
    zeng::Session s;
    s.logon.sessionUser = "TESTER";
    s.rules = zeng::SqlRules::definition;
    const Case cases[] = {
        {SQLITE_ALTER_TABLE, "SYS", "ZDL_USERS", nullptr, SQLITE_DENY},
        {SQLITE_ALTER_TABLE, "main", "DUAL", "Z", SQLITE_DENY},
        {SQLITE_ALTER_TABLE, "main", "T", "Z", SQLITE_OK},
        {SQLITE_CREATE_INDEX, "I", "ZDL_USERS", "SYS", SQLITE_DENY},
        {SQLITE_DROP_INDEX, "I", "ZDL_UNITS", "SYS", SQLITE_DENY},
        {SQLITE_CREATE_TRIGGER, "TR", "ZDL_USERS", "SYS", SQLITE_DENY},
        {SQLITE_DROP_TRIGGER, "TR", "DUAL", "main", SQLITE_DENY},
        {SQLITE_CREATE_TRIGGER, "TR", "T", "main", SQLITE_OK},
        {SQLITE_CREATE_INDEX, "ZDL_I", "T", "main", SQLITE_OK},
        {SQLITE_DROP_TABLE, "ZDL_USERS", nullptr, "SYS", SQLITE_DENY},
        {SQLITE_CREATE_TABLE, "ZDL_USERS", nullptr, "main", SQLITE_OK},   // a user's own schema
        {SQLITE_CREATE_TEMP_TRIGGER, "TR", "T", "temp", SQLITE_DENY},
        {SQLITE_CREATE_VIEW, "V", nullptr, "temp", SQLITE_DENY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.action << " " << (c.a ? c.a : "-") << " " << (c.b ? c.b : "-"));
        EXPECT_EQ(ask(s, c), c.expected);
    }
    // SYS's own schema is its main file.
    s.logon.sessionUser = "SYS";
    EXPECT_EQ(ask(s, {SQLITE_ALTER_TABLE, "main", "ZDL_USERS", nullptr, 0}), SQLITE_DENY);
    EXPECT_EQ(ask(s, {SQLITE_CREATE_INDEX, "I", "ZDL_USERS", "main", 0}), SQLITE_DENY);
    // A query or DML makes no definition; the engine's own SQL is unchecked.
    s.rules = zeng::SqlRules::user;
    EXPECT_EQ(ask(s, {SQLITE_CREATE_TABLE, "T", nullptr, "main", 0}), SQLITE_DENY);
    s.rules = zeng::SqlRules::engine;
    EXPECT_EQ(ask(s, {SQLITE_ALTER_TABLE, "main", "ZDL_USERS", nullptr, 0}), SQLITE_OK);
}

}  // namespace
