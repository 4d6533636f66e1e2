// A schema file's commit mark moves with every commit to the file, made by
// the watching connection or by any other, and with nothing else: an open
// transaction of another connection leaves it standing, and a file out of
// WAL mode never lets it stand.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "engine/commitmark.h"
#include "engine_test_support.h"

namespace {

struct Db {
    sqlite3* c = nullptr;
    explicit Db(const std::string& path) { sqlite3_open(path.c_str(), &c); }
    ~Db() { sqlite3_close(c); }
    void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(c, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
};

TEST(CommitMark, MovesWithEachCommitToTheFileAndNothingElse) {
    struct Case {
        const char* what;
        char by;             // 'w' the watching connection, 'o' the other, '-' nobody
        const char* sql;     // run after the mark is taken
        bool stands;         // the mark stands afterwards
    };
    const Case cases[] = {
        {"nothing done", '-', "", true},
        {"a read of the other connection", 'o', "SELECT count(*) FROM t", true},
        {"a commit of the other connection", 'o', "INSERT INTO t VALUES (1)", false},
        {"a commit of the watching connection", 'w', "UPDATE t SET a = a + 1", false},
        {"the other connection's open transaction", 'o', "BEGIN; INSERT INTO t VALUES (2)", true},
        {"that transaction committed", 'o', "COMMIT", false},
        {"a definition of the other connection", 'o', "CREATE TABLE u (b)", false},
    };
    enginetest::TempHome home;
    std::string path = home.dir() + "/watched.db";
    Db watch(path), other(path);
    watch.exec("PRAGMA journal_mode=WAL; CREATE TABLE t (a)");
    other.exec("SELECT count(*) FROM t");
    zeng::CommitMark mark;
    for (const auto& c : cases) {
        zeng::commitMarkTake(watch.c, mark);
        EXPECT_TRUE(zeng::commitMarkStands(mark)) << c.what << ": just taken";
        if (c.by == 'o') other.exec(c.sql);
        if (c.by == 'w') watch.exec(c.sql);
        EXPECT_EQ(zeng::commitMarkStands(mark), c.stands) << c.what;
    }
    zeng::commitMarkForget(mark);
    EXPECT_FALSE(zeng::commitMarkStands(mark)) << "forgotten";
}

TEST(CommitMark, AFileOutOfWalModeIsReadAfreshEveryTime) {
    enginetest::TempHome home;
    Db db(home.dir() + "/journal.db");
    db.exec("CREATE TABLE t (a); INSERT INTO t VALUES (1)");
    zeng::CommitMark mark;
    zeng::commitMarkTake(db.c, mark);
    EXPECT_FALSE(zeng::commitMarkStands(mark));
}

}  // namespace
