// The instance's views through the call interface: V$PARAMETER with the
// values in effect (the database's kept parameters as it read them, the
// session's language settings as ALTER SESSION left them), V$SPPARAMETER
// with what the database keeps, V$PDBS and SYS_CONTEXT's container keys
// answering alike (and the edition every session works in), and all three
// views for administrators only.
#include "engine/database.h"
#include "zdx_test_support.h"

namespace {

using enginetest::kTestPassword;
using zdxtest::Connection;

using Rows = std::vector<std::vector<std::string>>;

class InstanceViews : public zdxtest::ZdxTest {
protected:
    void SetUp() override {
        ZdxTest::SetUp();
        ASSERT_EQ(admin.logon("db1", "system", kTestPassword), ZDX_SUCCESS) << admin.text();
        ASSERT_EQ(user.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << user.text();
    }
    Connection admin, user;
};

TEST_F(InstanceViews, ParametersShowTheValuesInEffect) {
    EXPECT_EQ(admin.rows("SELECT NAME, TYPE, VALUE, ISDEFAULT, ISSES_MODIFIABLE, ISMODIFIED FROM V$PARAMETER "
                         "WHERE NAME IN ('lock_wait_ms', 'nls_date_format', 'db_name', 'release') ORDER BY NAME"),
              (Rows{{"db_name", "2", "db1", "TRUE", "FALSE", "FALSE"},
                    {"lock_wait_ms", "3", "5000", "TRUE", "FALSE", "FALSE"},
                    {"nls_date_format", "2", "DD-MON-YY", "TRUE", "TRUE", "FALSE"},
                    // Made with the database, so kept by it, at its default.
                    {"release", "2", zeng::kDefaultRelease, "FALSE", "FALSE", "FALSE"}}));
    // The session's own settings follow ALTER SESSION; another session's stay.
    ASSERT_EQ(admin.exec("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD'"), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(admin.exec("ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.'"), ZDX_SUCCESS) << admin.text();
    EXPECT_EQ(admin.rows("SELECT NAME, VALUE, ISMODIFIED FROM V$PARAMETER WHERE NAME LIKE 'nls_%' "
                         "AND (NAME LIKE '%date_format' OR NAME LIKE '%numeric%') ORDER BY 1"),
              (Rows{{"nls_date_format", "YYYY-MM-DD", "MODIFIED"}, {"nls_numeric_characters", ",.", "MODIFIED"}}));
    Connection second;
    ASSERT_EQ(second.logon("db1", "system", kTestPassword), ZDX_SUCCESS) << second.text();
    EXPECT_EQ(second.scalar("SELECT VALUE FROM V$PARAMETER WHERE NAME = 'nls_date_format'"), "DD-MON-YY");
    // What zdladmin set-parameter changes shows in the sessions begun after.
    {
        zeng::Diag d;
        std::unique_ptr<zeng::Database> db;
        ASSERT_EQ(zeng::openDatabase("db1", db, d), zeng::kOk);
        ASSERT_EQ(zeng::setDatabaseParameter(*db, "lock_wait_ms", "250", d), zeng::kOk);
    }
    Connection later;
    ASSERT_EQ(later.logon("db1", "system", kTestPassword), ZDX_SUCCESS) << later.text();
    EXPECT_EQ(later.rows("SELECT VALUE, DEFAULT_VALUE, ISDEFAULT FROM V$PARAMETER WHERE NAME = 'lock_wait_ms'"),
              (Rows{{"250", "5000", "FALSE"}}));
    EXPECT_EQ(later.rows("SELECT SID, TYPE, VALUE, ISSPECIFIED FROM V$SPPARAMETER WHERE NAME = 'lock_wait_ms'"),
              (Rows{{"*", "integer", "250", "TRUE"}}));
    // A session setting is never in the database's keeping.
    EXPECT_EQ(later.rows("SELECT TYPE, VALUE, ISSPECIFIED FROM V$SPPARAMETER WHERE NAME = 'nls_date_format'"),
              (Rows{{"string", "<null>", "FALSE"}}));
    // Every name appears once, numbered in name order.
    EXPECT_EQ(later.scalar("SELECT COUNT(*) - COUNT(DISTINCT NAME) FROM V$PARAMETER"), "0");
    EXPECT_EQ(later.scalar("SELECT COUNT(*) FROM V$PARAMETER a, V$PARAMETER b WHERE a.NUM < b.NUM AND a.NAME > b.NAME"),
              "0");
}

// The text SHOW PARAMETERS sends, with the name bound as it binds it.
TEST_F(InstanceViews, TheShowParametersTextRuns) {
    const std::string text =
        "SELECT NAME NAME_COL_QUILLET_SHOW_PARAM,DECODE(TYPE,1,'boolean',2,'string',3,'integer',4,'file',5,'number',"
        "        6,'big integer', 'unknown') TYPE,DISPLAY_VALUE VALUE_COL_QUILLET_SHOW_PARAM FROM V$PARAMETER WHERE "
        "UPPER(NAME) LIKE UPPER('%LOCK%') ORDER BY NAME_COL_QUILLET_SHOW_PARAM,ROWNUM";
    EXPECT_EQ(admin.rows(text), (Rows{{"lock_wait_ms", "integer", "5000"}}));
}

TEST_F(InstanceViews, TheDatabaseIsOneContainer) {
    EXPECT_EQ(admin.rows("SELECT CON_ID, NAME, OPEN_MODE, RESTRICTED FROM V$PDBS"),
              (Rows{{"0", "db1", "READ WRITE", "NO"}}));
    for (Connection* c : {&admin, &user}) {
        EXPECT_EQ(c->rows("SELECT SYS_CONTEXT('USERENV', 'CON_ID'), SYS_CONTEXT('USERENV', 'CON_NAME'), "
                          "SYS_CONTEXT('USERENV', 'DB_NAME'), SYS_CONTEXT('USERENV', 'CURRENT_EDITION_NAME') FROM DUAL"),
                  (Rows{{"0", "db1", "db1", "ZDL$BASE"}}));
    }
    EXPECT_EQ(admin.scalar("SELECT COUNT(*) FROM V$PDBS p WHERE p.CON_ID = SYS_CONTEXT('USERENV', 'CON_ID')"), "1");
}

TEST_F(InstanceViews, OnlyAdministratorsReadThem) {
    for (const char* view : {"V$PARAMETER", "V$SPPARAMETER", "V$PDBS"}) {
        SCOPED_TRACE(view);
        EXPECT_EQ(user.exec(std::string("SELECT COUNT(*) FROM ") + view), ZDX_ERROR);
        EXPECT_EQ(user.code(), 942);
        EXPECT_EQ(user.exec(std::string("SELECT NAME FROM ") + view), ZDX_ERROR);
        EXPECT_EQ(user.code(), 942);
        EXPECT_NE(admin.scalar(std::string("SELECT COUNT(*) FROM ") + view), "0");
    }
    // Nor does the function behind the values serve user SQL.
    EXPECT_EQ(user.exec("SELECT ZDL_DICT_PARAMETER('release') FROM DUAL"), ZDX_ERROR);
    EXPECT_EQ(user.code(), 904);
}

}  // namespace
