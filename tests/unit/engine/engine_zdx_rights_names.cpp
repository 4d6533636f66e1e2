// Rights over the names a statement uses: WITH names seen only in their own
// query blocks, every other name one schema object checked for its right,
// CHECK conditions that call no stored code, and the describe of a named
// object held to the same rights as a query.  Each session here is an
// ordinary user's.
#include <sqlite3.h>

#include "zdx_test_support.h"

namespace {

using zdxtest::Connection;
using enginetest::kTestPassword;

class ZdxRightsNames : public zdxtest::ZdxTest {
protected:
    void SetUp() override {
        ZdxTest::SetUp();
        ASSERT_EQ(admin.logon("db1", "system", kTestPassword), ZDX_SUCCESS) << admin.text();
        // PEEKER may only log on; GRANTEE also holds one grant of TESTER's.
        for (const char* u : {"peeker", "grantee"}) {
            ASSERT_EQ(admin.exec(std::string("CREATE USER ") + u + " IDENTIFIED BY pw1"), ZDX_SUCCESS) << admin.text();
            ASSERT_EQ(admin.exec(std::string("GRANT CREATE SESSION TO ") + u), ZDX_SUCCESS) << admin.text();
        }
        ASSERT_EQ(admin.exec("GRANT CREATE TABLE TO grantee"), ZDX_SUCCESS) << admin.text();
        ASSERT_EQ(owner.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << owner.text();
        for (const char* sql : {"CREATE TABLE items (id NUMBER, label VARCHAR2(10))",
                                "INSERT INTO items VALUES (1, 'one')", "INSERT INTO items VALUES (2, 'two')",
                                "INSERT INTO items VALUES (3, 'three')", "CREATE TABLE secret (word VARCHAR2(20))",
                                "INSERT INTO secret VALUES ('swordfish')", "CREATE TABLE notes (n NUMBER)",
                                "CREATE PROCEDURE hidden_proc IS BEGIN NULL; /* the unit's own text */ END;",
                                "GRANT SELECT ON notes TO grantee"})
            ASSERT_EQ(owner.exec(sql), ZDX_SUCCESS) << sql << ": " << owner.text();
        ASSERT_EQ(ZDXTransCommit(owner.svc, owner.err, 0), ZDX_SUCCESS);
        ASSERT_EQ(peeker.logon("db1", "peeker", "pw1"), ZDX_SUCCESS) << peeker.text();
        ASSERT_EQ(grantee.logon("db1", "grantee", "pw1"), ZDX_SUCCESS) << grantee.text();
        // The granted table brings TESTER's schema into the session.
        ASSERT_EQ(grantee.scalar("SELECT COUNT(*) FROM tester.notes"), "0");
    }

    // Runs a query to its end: the error code, 0 when it gave rows.
    static int32_t queryFails(Connection& c, const std::string& sql) {
        ZDXStmt* st = c.prepare(sql);
        if (!st) return -1;
        int32_t rc = ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0);
        while (rc == ZDX_SUCCESS) rc = ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0);
        ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
        return rc == ZDX_ERROR ? c.code() : 0;
    }

    Connection admin, owner, peeker, grantee;
};

// A WITH name that is a catalogue table's, or a dictionary view's, in one
// block makes neither the name nor the reads of another block trusted.
TEST_F(ZdxRightsNames, WithNamesInOtherBlocksOpenNoCatalogueTable) {
    struct Case {
        const char* view;       // the WITH name the reads hide behind
        const char* table;      // the catalogue table read
        const char* columns;
    };
    const Case cases[] = {
        {"all_users", "zdl_units", "owner, name, type, source"},
        {"all_users", "zdl_users", "user_name, account_status, privileges"},
        {"user_tables", "zdl_grants", "grantee, owner, object_name"},
        {"dictionary", "zdl_parameters", "name, value"},
    };
    for (const Case& k : cases) {
        std::string sql = std::string("select z.* from (with ") + k.view + " as (select " + k.columns + " from " +
                          k.table + ") select * from " + k.view + ") z, (with " + k.table +
                          " as (select 1 x from dual) select x from " + k.table + ") d";
        for (Connection* c : {&peeker, &grantee}) {
            EXPECT_EQ(queryFails(*c, sql), 942) << sql;
        }
    }
    // The same inside a stored function's query.
    std::string leak = "select password_hash from zdl_users where user_name = 'SYSTEM' and exists "
                       "(with zdl_users as (select 1 x from dual) select x from zdl_users)";
    EXPECT_EQ(queryFails(owner, leak), 942);
}

// A WITH name beside a real name of another schema, or one that looks like
// a constraint's trigger, reaches no table the user holds no grant for.
TEST_F(ZdxRightsNames, WithNamesOpenNoTableOfAnotherSchema) {
    const char* shapes[] = {
        "select z.* from (with \"ZDL$X\" as (select * from secret) select * from \"ZDL$X\") z, "
        "(with secret as (select 1 x from dual) select x from secret) d",
        "select z.* from (select * from secret) z, (with secret as (select 1 x from dual) select x from secret) d",
        "select (select count(*) from secret) from (with secret as (select 1 x from dual) select x from secret)",
        "with \"ZDL$T$KI\" as (select word from secret) select * from \"ZDL$T$KI\"",
        "select word from secret where exists (with secret as (select 1 x from dual) select x from secret)",
        "select count(*) from (secret cross join dual)",
    };
    for (const char* sql : shapes) EXPECT_EQ(queryFails(grantee, sql), 942) << sql;
    // A CURSOR item's query runs alone, where the WITH query around it is
    // not: refused, not taken for the table of that name.
    EXPECT_EQ(queryFails(grantee, "with secret as (select 1 x from dual) select cursor(select count(*) from secret) "
                                  "from dual"),
              3001);
    // Qualified, it is refused as it always was.
    EXPECT_EQ(queryFails(grantee, "select word from tester.secret"), 942);
}

// What WITH names are for still works: nested blocks, later queries of the
// same WITH, recursion, and a WITH name that hides a table only in its scope.
TEST_F(ZdxRightsNames, WithNamesKeepTheirScope) {
    struct Case {
        const char* sql;
        const char* value;
    };
    const Case cases[] = {
        {"with w as (select 7 x from dual) select (select x from w) from dual", "7"},
        {"with w as (select 7 x from dual) select x from (select x from (select x from w))", "7"},
        {"with w as (select 2 x from dual) select count(*) from dual where exists (select 1 from w where x = 2)",
         "1"},
        {"with a as (select 1 x from dual), b as (select x + 1 y from a) select y from b", "2"},
        {"with r(n) as (select 1 from dual union all select n + 1 from r where n < 5) select count(*) from r", "5"},
        {"with r(n) as (select 1 from dual union all select n + 1 from r where n < 4) select max(n) from r", "4"},
        // A WITH name the same as a table: the query of the WITH inside
        // its scope, the table outside it.
        {"with items as (select 'cte' label from dual) select label from items", "cte"},
        {"select (select count(*) from items) from (with items as (select 1 x from dual) select x from items)", "3"},
        {"select label from items where id = 2 and exists (with items as (select 1 x from dual) select x from items)",
         "two"},
        {"select count(*) from (with items as (select 1 id from dual) select id from items) w, items i "
         "where i.id >= w.id",
         "3"},
        {"with items as (select id from items where id > 1) select count(*) from items", "2"},
        {"with user_tables as (select 'mine' table_name from dual) select table_name from user_tables", "mine"},
        {"with \"ZDL$X\" as (select label from items) select count(*) from \"ZDL$X\"", "3"},
        {"with w as (select label from items) select w.label from w where w.label = 'one'", "one"},
        {"with w as (select label from items) select v.label from w v where v.label = 'two'", "two"},
        {"with w as (select 1 id from dual) select count(*) from (items join w on items.id = w.id)", "1"},
        {"select count(*) from (items cross join dual)", "3"},
    };
    for (const Case& k : cases) EXPECT_EQ(owner.scalar(k.sql), k.value) << k.sql;
    EXPECT_EQ(queryFails(owner, "select cursor(with w as (select 1 x from dual) select x from w) from dual"), 0);
    EXPECT_EQ(owner.exec("INSERT INTO items WITH w AS (SELECT 4 id, 'four' label FROM dual) SELECT id, label FROM w"),
              ZDX_SUCCESS)
        << owner.text();
    EXPECT_EQ(owner.scalar("SELECT label FROM items WHERE id = 4"), "four");
    // A WITH query of an outer block is not one of the block's tables
    // outside the WITH: a later block names the table.
    EXPECT_EQ(queryFails(owner, "select x from (with w as (select 1 x from dual) select x from w), w"), 942);
}

// An unqualified name is the user's own object and stays so: once that
// object is gone, a compiled statement does not find a granted table of the
// same name in another schema.
TEST_F(ZdxRightsNames, AnUnqualifiedNameNeverReachesAnotherSchema) {
    ASSERT_EQ(grantee.exec("CREATE TABLE notes (n NUMBER)"), ZDX_SUCCESS) << grantee.text();
    ASSERT_EQ(grantee.exec("INSERT INTO notes VALUES (5)"), ZDX_SUCCESS);
    ASSERT_EQ(owner.exec("INSERT INTO notes VALUES (9)"), ZDX_SUCCESS);
    ASSERT_EQ(ZDXTransCommit(owner.svc, owner.err, 0), ZDX_SUCCESS);
    ZDXStmt* st = grantee.prepare("SELECT n FROM notes");
    auto rows = grantee.rowsOf(st);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "5");
    ASSERT_EQ(ZDXTransCommit(grantee.svc, grantee.err, 0), ZDX_SUCCESS);
    ASSERT_EQ(grantee.exec("DROP TABLE notes"), ZDX_SUCCESS) << grantee.text();
    int32_t rc = ZDXStmtExecute(grantee.svc, st, grantee.err, 0, 0, nullptr, nullptr, 0);
    while (rc == ZDX_SUCCESS) {
        rc = ZDXStmtFetch2(st, grantee.err, 1, ZDX_FETCH_NEXT, 0, 0);
        EXPECT_NE(rc, ZDX_SUCCESS) << "a row of TESTER.NOTES";
    }
    EXPECT_EQ(rc, ZDX_ERROR);
    ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
    // The query of a definition is held to the same.
    for (const char* sql : {"create table counted as select count(*) n from secret",
                            "create table counted as with w as (select count(*) n from secret) select n from w",
                            "create table counted as select count(*) n from (select 1 x from secret)"}) {
        EXPECT_EQ(grantee.exec(sql), ZDX_ERROR) << sql;
        EXPECT_EQ(grantee.code(), 942) << sql << ": " << grantee.text();
    }
    EXPECT_EQ(grantee.exec("create table copied as select n from tester.notes"), ZDX_SUCCESS) << grantee.text();
    EXPECT_EQ(grantee.scalar("select count(*) from copied"), "1");
    EXPECT_EQ(grantee.exec("create table made as with w as (select 1 x from dual) select x from w"), ZDX_SUCCESS)
        << grantee.text();
}

// A CHECK condition calls no stored function, on any road a condition
// takes into a table; so no user code runs while rows are validated.
TEST_F(ZdxRightsNames, CheckConditionsCallNoStoredFunction) {
    for (const char* sql :
         {"create table h (x number)", "insert into h values (1)",
          "create function leak(p number) return number is v varchar2(200); begin select password_hash into v "
          "from zdl_users where user_name = 'SYSTEM' and exists (with zdl_users as (select 1 x from dual) "
          "select x from zdl_users); raise_application_error(-20001, v); return 1; end;",
          "create function plain(p number) return number is begin return p; end;"})
        ASSERT_EQ(owner.exec(sql), ZDX_SUCCESS) << sql << ": " << owner.text();
    const char* roads[] = {
        "alter table h add constraint c1 check (leak(x) = 1)",
        "alter table h add constraint c2 check (plain(x) = 1)",
        "alter table h add constraint c3 check (x > 0 and nvl(plain(x), 0) = 1) disable",
        "alter table h add (y number check (plain(y) > 0))",
        "alter table h add (z number constraint c4 check (leak(z) > 0))",
        "alter table h modify (x check (leak(x) = 1))",
        "create table h2 (x number check (plain(x) = 1))",
        "create table h3 (x number, constraint c6 check (leak(x) = 1))",
    };
    for (const char* sql : roads) {
        EXPECT_EQ(owner.exec(sql), ZDX_ERROR) << sql;
        EXPECT_EQ(owner.code(), 904) << sql << ": " << owner.text();
        EXPECT_EQ(owner.text().find("$y$"), std::string::npos) << "a password hash: " << owner.text();
    }
    EXPECT_EQ(owner.scalar("select count(*) from user_constraints where table_name like 'H%'"), "0");
    EXPECT_EQ(owner.scalar("select count(*) from user_tables where table_name like 'H%'"), "1");
    // A condition of the engine's own functions still validates the rows.
    EXPECT_EQ(owner.exec("alter table h add constraint c7 check (nvl(x, 0) > 1)"), ZDX_ERROR);
    EXPECT_EQ(owner.code(), 2293);
    EXPECT_EQ(owner.exec("alter table h add constraint c7 check (nvl(x, 0) >= 1)"), ZDX_SUCCESS) << owner.text();
    EXPECT_EQ(owner.exec("insert into h values (0)"), ZDX_ERROR);
    EXPECT_EQ(owner.code(), 2290);
}

// A check kept in the catalogue from before calls to stored functions were
// refused is refused when it is enabled again, before any row is read; and
// the rows are read under the user's rules, whatever the check's SQL holds.
TEST_F(ZdxRightsNames, EnablingAKeptCheckRunsNoStoredCodeForTheEngine) {
    for (const char* sql :
         {"create table h (x number)", "insert into h values (1)",
          "create function leak(p number) return number is v varchar2(200); begin select password_hash into v "
          "from zdl_users where user_name = 'SYSTEM' and exists (with zdl_users as (select 1 x from dual) "
          "select x from zdl_users); raise_application_error(-20001, v); return 1; end;",
          "create function poke(p number) return number is begin insert into dual values ('Y'); return 1; end;",
          "alter table h add constraint c1 check (x = 1) disable",
          "alter table h add constraint c2 check (x = 1) disable"})
        ASSERT_EQ(owner.exec(sql), ZDX_SUCCESS) << sql << ": " << owner.text();
    ASSERT_EQ(ZDXTransCommit(owner.svc, owner.err, 0), ZDX_SUCCESS);
    {
        // C1 as an older engine kept it; C2's SQL calls what its text does not.
        sqlite3* sys = nullptr;
        ASSERT_EQ(sqlite3_open((home.dbDir("db1") + "/SYS.zdb").c_str(), &sys), SQLITE_OK);
        sqlite3_busy_timeout(sys, 5000);
        for (const char* sql : {"UPDATE ZDL_CONSTRAINTS SET SEARCH_CONDITION = 'leak(x) = 1', "
                                "CONDITION_SQL = 'LEAK(X) = 1' WHERE CONSTRAINT_NAME = 'C1'",
                                "UPDATE ZDL_CONSTRAINTS SET CONDITION_SQL = 'POKE(X) = 1' WHERE CONSTRAINT_NAME = 'C2'"}) {
            EXPECT_EQ(sqlite3_exec(sys, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(sys);
            EXPECT_EQ(sqlite3_changes(sys), 1);
        }
        sqlite3_close(sys);
    }
    for (const char* sql : {"alter table h enable constraint c1", "alter table h modify constraint c1 enable"}) {
        EXPECT_EQ(owner.exec(sql), ZDX_ERROR) << sql;
        EXPECT_EQ(owner.code(), 904) << sql << ": " << owner.text();
        EXPECT_EQ(owner.text().find("$y$"), std::string::npos) << "a password hash: " << owner.text();
    }
    EXPECT_EQ(owner.exec("alter table h enable constraint c2"), ZDX_ERROR);
    EXPECT_EQ(owner.code(), 1031) << "a write to DUAL, refused as the user's: " << owner.text();
    EXPECT_EQ(owner.scalar("select count(*) from dual"), "1");
    EXPECT_EQ(owner.scalar("select count(*) from user_constraints where status = 'DISABLED'"), "2");
}

// Describe answers for another schema's table only with some right on it,
// as a query would.
TEST_F(ZdxRightsNames, DescribeOfAnotherSchemaNeedsAGrant) {
    ZDXDescribe* ds = nullptr;
    auto describe = [&](Connection& c, const std::string& name) {
        if (!ds) ZDXHandleAlloc(c.env, reinterpret_cast<void**>(&ds), ZDX_HTYPE_DESCRIBE, 0, nullptr);
        int32_t rc = ZDXDescribeAny(c.svc, c.err, const_cast<char*>(name.c_str()), static_cast<uint32_t>(name.size()),
                                    ZDX_OTYPE_NAME, 1, 0, ds);
        int32_t code = rc == ZDX_SUCCESS ? 0 : c.code();
        ZDXHandleFree(ds, ZDX_HTYPE_DESCRIBE);
        ds = nullptr;
        return code;
    };
    EXPECT_EQ(describe(peeker, "tester.secret"), 4043);
    EXPECT_EQ(describe(peeker, "tester.items"), 4043);
    EXPECT_EQ(describe(grantee, "tester.secret"), 4043);
    EXPECT_EQ(describe(grantee, "tester.notes"), 0) << grantee.text();
    ASSERT_EQ(owner.exec("GRANT INSERT ON items TO peeker"), ZDX_SUCCESS) << owner.text();
    EXPECT_EQ(describe(peeker, "tester.items"), 0) << "any privilege on it lets it be described";
    ASSERT_EQ(owner.exec("CREATE VIEW item_labels AS SELECT label FROM items"), ZDX_SUCCESS) << owner.text();
    EXPECT_EQ(describe(peeker, "tester.item_labels"), 4043);
    ASSERT_EQ(owner.exec("GRANT SELECT ON item_labels TO peeker"), ZDX_SUCCESS) << owner.text();
    EXPECT_EQ(describe(peeker, "tester.item_labels"), 0) << peeker.text();
    EXPECT_EQ(describe(owner, "secret"), 0) << owner.text();
    EXPECT_EQ(describe(owner, "tester.secret"), 0) << owner.text();
    EXPECT_EQ(describe(peeker, "all_users"), 0) << peeker.text();
    EXPECT_EQ(describe(peeker, "dual"), 0) << peeker.text();
    EXPECT_EQ(describe(admin, "tester.secret"), 0) << admin.text();
    EXPECT_EQ(describe(peeker, "sys.zdl_users"), 4043);
    EXPECT_EQ(describe(peeker, "dba_users"), 4043) << "an administrator's view";
    EXPECT_EQ(describe(admin, "dba_users"), 0) << admin.text();
}

}  // namespace
