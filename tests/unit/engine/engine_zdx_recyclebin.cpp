// The recycle bin through the call interface: DROP TABLE sets the table
// aside under a bin name with its rows, indexes, key and check constraints
// and grants; it is out of the user's objects and out of reach by its old
// name, whose names are free again; FLASHBACK TABLE brings it back, PURGE
// and DROP TABLE ... PURGE remove it for good; each user sees only its own.
#include <regex>

#include "zdx_test_support.h"

namespace {

using enginetest::kTestPassword;
using zdxtest::Connection;

using Rows = std::vector<std::vector<std::string>>;

class RecycleBin : public zdxtest::TesterTest {
protected:
    void SetUp() override {
        TesterTest::SetUp();
        setup({"CREATE TABLE staff (id NUMBER(4) CONSTRAINT staff_pk PRIMARY KEY, name VARCHAR2(20) NOT NULL, "
               "pay NUMBER CONSTRAINT pay_positive CHECK (pay > 0))",
               "CREATE INDEX staff_name ON staff (name)", "INSERT INTO staff VALUES (1, 'Ada', 10)",
               "INSERT INTO staff VALUES (2, 'Bo', 20)", "COMMIT"});
    }
    void setup(std::initializer_list<const char*> sqls) {
        for (const char* sql : sqls) ASSERT_EQ(c.exec(sql), ZDX_SUCCESS) << sql << ": " << c.text();
    }
    std::string binName(const std::string& original) {
        return c.scalar("SELECT OBJECT_NAME FROM USER_RECYCLEBIN WHERE ORIGINAL_NAME = '" + original +
                        "' AND TYPE = 'TABLE' ORDER BY DROPSCN DESC");
    }
};

TEST_F(RecycleBin, DropSetsTheTableAsideWithWhatBelongsToIt) {
    setup({"DROP TABLE staff"});
    EXPECT_EQ(failure("SELECT * FROM staff"), 942) << "not readable by its old name";
    std::string bin = binName("STAFF");
    EXPECT_TRUE(std::regex_match(bin, std::regex(R"(BIN\$[A-Za-z0-9+/]{22}==\$0)"))) << bin;
    EXPECT_EQ(c.rows("SELECT ORIGINAL_NAME, OPERATION, TYPE, CAN_UNDROP, CAN_PURGE FROM USER_RECYCLEBIN "
                     "ORDER BY TYPE DESC, ORIGINAL_NAME"),
              (Rows{{"STAFF", "DROP", "TABLE", "YES", "YES"},
                    {"STAFF_NAME", "DROP", "INDEX", "NO", "YES"},
                    {"STAFF_PK", "DROP", "INDEX", "NO", "YES"}}));
    EXPECT_TRUE(std::regex_match(c.scalar("SELECT DROPTIME FROM USER_RECYCLEBIN WHERE TYPE = 'TABLE'"),
                                 std::regex(R"(\d{4}-\d\d-\d\d:\d\d:\d\d:\d\d)")));
    // Out of the user's objects and constraints' way: the names are free.
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM USER_OBJECTS"), "0");
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'STAFF'"), "0");
    setup({"CREATE TABLE staff (id NUMBER CONSTRAINT staff_pk PRIMARY KEY)", "CREATE INDEX staff_name ON staff (id)",
           "INSERT INTO staff VALUES (1)"});
    // The rows are kept, readable by the bin name.
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM \"" + bin + "\""), "2");
    // No definition and no write reaches a table in the bin.
    for (std::string sql : {"DROP TABLE \"" + bin + "\"", "TRUNCATE TABLE \"" + bin + "\"",
                            "ALTER TABLE \"" + bin + "\" ADD (x NUMBER)",
                            "INSERT INTO \"" + bin + "\" (id, name, pay) VALUES (3, 'Cy', 5)",
                            "UPDATE \"" + bin + "\" SET pay = 1", "DELETE FROM \"" + bin + "\""}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(failure(sql), 38301) << c.text();
    }
    EXPECT_EQ(c.scalar("SELECT SUM(pay) FROM \"" + bin + "\""), "30") << "the rows are as they were";
}

TEST_F(RecycleBin, FlashbackBringsTheTableBack) {
    Connection admin, reader;
    ASSERT_EQ(admin.logon("db1", "system", kTestPassword), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(admin.exec("CREATE USER reader IDENTIFIED BY rpw1"), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(admin.exec("GRANT CREATE SESSION TO reader"), ZDX_SUCCESS) << admin.text();
    setup({"GRANT SELECT ON staff TO reader", "DROP TABLE staff", "CREATE TABLE staff (other NUMBER)",
           "GRANT SELECT ON staff TO PUBLIC"});
    ASSERT_EQ(reader.logon("db1", "reader", "rpw1"), ZDX_SUCCESS) << reader.text();
    EXPECT_EQ(reader.scalar("SELECT COUNT(*) FROM tester.staff"), "0") << "the new table, through PUBLIC";
    // The original name is taken: only a new one will do.
    EXPECT_EQ(failure("FLASHBACK TABLE staff TO BEFORE DROP"), 38312);
    EXPECT_EQ(failure("FLASHBACK TABLE staff TO BEFORE DROP RENAME TO staff"), 955);
    EXPECT_EQ(failure("FLASHBACK TABLE nosuch TO BEFORE DROP"), 38305);
    setup({"FLASHBACK TABLE staff TO BEFORE DROP RENAME TO old_staff"});
    EXPECT_EQ(c.rows("SELECT id, name FROM old_staff ORDER BY id"), (Rows{{"1", "Ada"}, {"2", "Bo"}}));
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM USER_RECYCLEBIN"), "0");
    // Its constraints came back with it (under their bin names) and hold.
    EXPECT_EQ(failure("INSERT INTO old_staff VALUES (1, 'Cy', 5)"), 1);
    EXPECT_EQ(failure("INSERT INTO old_staff VALUES (3, NULL, 5)"), 1400);
    EXPECT_EQ(failure("INSERT INTO old_staff VALUES (3, 'Cy', -5)"), 2290);
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'OLD_STAFF'"), "3");
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM USER_INDEXES WHERE TABLE_NAME = 'OLD_STAFF'"), "2");
    // Its grant followed it.
    EXPECT_EQ(reader.scalar("SELECT COUNT(*) FROM tester.old_staff"), "2");
    // A second drop of the same name: FLASHBACK takes the newest.
    setup({"DROP TABLE staff", "ALTER TABLE old_staff RENAME TO staff", "DROP TABLE staff",
           "FLASHBACK TABLE staff TO BEFORE DROP"});
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM staff"), "2");
}

TEST_F(RecycleBin, PurgeRemovesForGood) {
    setup({"GRANT SELECT ON staff TO PUBLIC", "DROP TABLE staff"});
    std::string bin = binName("STAFF");
    EXPECT_EQ(failure("PURGE TABLE nosuch"), 38307);
    setup({"PURGE TABLE staff"});
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM USER_RECYCLEBIN"), "0");
    EXPECT_EQ(failure("SELECT * FROM \"" + bin + "\""), 942);
    // The grant went with it: a new table of the name starts without one.
    Connection admin;
    ASSERT_EQ(admin.logon("db1", "system", kTestPassword), ZDX_SUCCESS) << admin.text();
    EXPECT_EQ(admin.scalar("SELECT COUNT(*) FROM DBA_TAB_PRIVS WHERE OWNER = 'TESTER'"), "0");

    // PURGE RECYCLEBIN empties the user's bin, and DROP ... PURGE never fills it.
    setup({"CREATE TABLE a (x NUMBER)", "CREATE TABLE b (x NUMBER)", "CREATE TABLE k (x NUMBER)", "DROP TABLE a",
           "DROP TABLE b", "DROP TABLE k PURGE"});
    EXPECT_EQ(c.rows("SELECT ORIGINAL_NAME FROM USER_RECYCLEBIN ORDER BY 1"), (Rows{{"A"}, {"B"}}));
    setup({"PURGE RECYCLEBIN"});
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM USER_RECYCLEBIN"), "0");
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM USER_OBJECTS"), "0");
    EXPECT_EQ(failure("PURGE TABLESPACE users"), 3001);
}

TEST_F(RecycleBin, EachUserSeesOnlyItsOwnBin) {
    Connection admin;
    ASSERT_EQ(admin.logon("db1", "system", kTestPassword), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(admin.exec("CREATE TABLE mine (x NUMBER)"), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(admin.exec("DROP TABLE mine"), ZDX_SUCCESS) << admin.text();
    setup({"DROP TABLE staff"});
    EXPECT_EQ(c.rows("SELECT ORIGINAL_NAME FROM USER_RECYCLEBIN WHERE TYPE = 'TABLE'"), (Rows{{"STAFF"}}));
    EXPECT_EQ(c.rows("SELECT ORIGINAL_NAME FROM RECYCLEBIN WHERE TYPE = 'TABLE'"), (Rows{{"STAFF"}}));
    EXPECT_EQ(admin.rows("SELECT ORIGINAL_NAME FROM USER_RECYCLEBIN"), (Rows{{"MINE"}}));
    EXPECT_EQ(failure("SELECT * FROM DBA_RECYCLEBIN"), 942);
    EXPECT_EQ(admin.rows("SELECT OWNER, ORIGINAL_NAME FROM DBA_RECYCLEBIN WHERE TYPE = 'TABLE' ORDER BY 1"),
              (Rows{{"SYSTEM", "MINE"}, {"TESTER", "STAFF"}}));
    // PURGE RECYCLEBIN empties the session user's bin alone.
    setup({"PURGE RECYCLEBIN"});
    EXPECT_EQ(admin.rows("SELECT ORIGINAL_NAME FROM USER_RECYCLEBIN"), (Rows{{"MINE"}}));
    // A dropped user's bin goes with it.
    ASSERT_EQ(admin.exec("CREATE USER leaver IDENTIFIED BY lpw1"), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(admin.exec("CREATE TABLE leaver.t (x NUMBER)"), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(admin.exec("DROP TABLE leaver.t"), ZDX_SUCCESS) << admin.text();
    EXPECT_EQ(admin.scalar("SELECT COUNT(*) FROM DBA_RECYCLEBIN WHERE OWNER = 'LEAVER'"), "1");
    ASSERT_EQ(admin.exec("DROP USER leaver CASCADE"), ZDX_SUCCESS) << admin.text();
    EXPECT_EQ(admin.scalar("SELECT COUNT(*) FROM DBA_RECYCLEBIN WHERE OWNER = 'LEAVER'"), "0");
}

}  // namespace
