// Object grants across schemas, synonyms and sequences, seen from a second
// user through the call interface.
#include "zdx_test_support.h"

namespace {

using zdxtest::Connection;
using enginetest::kTestPassword;

// Each test starts with three live sessions on db1 and a table tester.items holding the committed
// row (1, 'one'). The second user may log on and create tables, views and synonyms of its own, but
// holds no right on any object of tester, so each test adds exactly the grants it is about.
class ZdxGrants : public zdxtest::ZdxTest {
protected:
    // The order matters: the administrator must create reader and grant CREATE SESSION before
    // reader can log on. A failed ASSERT here is fatal in GoogleTest, so the test body does not
    // run on a half-built fixture.
    void SetUp() override {
        ZdxTest::SetUp();
        ASSERT_EQ(admin.logon("db1", "system", kTestPassword), ZDX_SUCCESS) << admin.text();
        ASSERT_EQ(admin.exec("CREATE USER reader IDENTIFIED BY rpw1"), ZDX_SUCCESS) << admin.text();
        ASSERT_EQ(admin.exec("GRANT CREATE SESSION, CREATE TABLE, CREATE VIEW, CREATE SYNONYM TO reader"), ZDX_SUCCESS)
            << admin.text();
        ASSERT_EQ(owner.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << owner.text();
        ASSERT_EQ(owner.exec("CREATE TABLE items (id NUMBER, label VARCHAR2(10))"), ZDX_SUCCESS) << owner.text();
        ASSERT_EQ(owner.exec("INSERT INTO items VALUES (1, 'one')"), ZDX_SUCCESS);
        // The row has to be committed because the tests read it from another session.
        ASSERT_EQ(ZDXTransCommit(owner.svc, owner.err, 0), ZDX_SUCCESS);
        ASSERT_EQ(other.logon("db1", "reader", "rpw1"), ZDX_SUCCESS) << other.text();
    }
    // admin is logged on as system, owner as tester and other as reader.
    Connection admin, owner, other;
};

TEST_F(ZdxGrants, ObjectPrivilegesAreNeededAcrossSchemas) {
    EXPECT_EQ(other.exec("SELECT * FROM tester.items"), ZDX_ERROR);
    EXPECT_EQ(other.code(), 942) << "without a grant the table is not there";
    ASSERT_EQ(owner.exec("GRANT SELECT ON items TO reader"), ZDX_SUCCESS) << owner.text();
    EXPECT_EQ(other.scalar("SELECT label FROM tester.items WHERE id = 1"), "one");
    // The code has moved from 942 to 1031: once reader holds some right on items, the table is
    // known to it and a refusal is about the missing privilege.
    EXPECT_EQ(other.exec("DELETE FROM tester.items"), ZDX_ERROR);
    EXPECT_EQ(other.code(), 1031) << "SELECT does not let it delete";
    EXPECT_EQ(other.exec("CREATE TABLE tester.planted (x NUMBER)"), ZDX_ERROR);
    EXPECT_EQ(other.code(), 1031) << "a grant never lets it define objects there";
    // Only the owner (or an administrator) grants.
    EXPECT_EQ(other.exec("GRANT DELETE ON tester.items TO reader"), ZDX_ERROR);
    EXPECT_EQ(other.code(), 1031);
    ASSERT_EQ(owner.exec("GRANT INSERT, DELETE ON items TO PUBLIC"), ZDX_SUCCESS) << owner.text();
    EXPECT_EQ(other.exec("INSERT INTO tester.items VALUES (2, 'two')"), ZDX_SUCCESS) << other.text();
    ASSERT_EQ(ZDXTransCommit(other.svc, other.err, 0), ZDX_SUCCESS);
    // Two rows are the fixture's and the one reader has just committed; without that commit the
    // owner's session would still count 1.
    EXPECT_EQ(owner.scalar("SELECT COUNT(*) FROM items"), "2");
    ASSERT_EQ(owner.exec("REVOKE SELECT ON items FROM reader"), ZDX_SUCCESS) << owner.text();
    // The refusal is now 1031 and not 942 as at the start of the test, because reader still holds
    // INSERT and DELETE through PUBLIC and so still knows the table.
    EXPECT_EQ(other.exec("SELECT * FROM tester.items"), ZDX_ERROR);
    EXPECT_EQ(other.code(), 1031);
    // Revoking a right that is no longer held is an error (1927), not a silent success.
    EXPECT_EQ(owner.exec("REVOKE SELECT ON items FROM reader"), ZDX_ERROR);
    EXPECT_EQ(owner.code(), 1927);
    EXPECT_EQ(owner.exec("GRANT SELECT ON items TO nobody_here"), ZDX_ERROR);
    EXPECT_EQ(owner.code(), 1918);
}

// The first statement that names another schema attaches it; its columns
// must be typed in that very statement (a DATE compared with text), not
// only from the second one on.
TEST_F(ZdxGrants, FirstStatementOnAnotherSchemaTypesItsColumns) {
    ASSERT_EQ(owner.exec("CREATE TABLE visits (seen DATE)"), ZDX_SUCCESS) << owner.text();
    ASSERT_EQ(owner.exec("INSERT INTO visits VALUES (DATE '2021-03-04')"), ZDX_SUCCESS);
    ASSERT_EQ(owner.exec("INSERT INTO visits VALUES (DATE '2019-03-04')"), ZDX_SUCCESS);
    ASSERT_EQ(ZDXTransCommit(owner.svc, owner.err, 0), ZDX_SUCCESS);
    ASSERT_EQ(owner.exec("GRANT SELECT ON visits TO reader"), ZDX_SUCCESS) << owner.text();
    // A new session has named no schema but its own, so the query below is certain to be the one
    // that attaches tester's.
    Connection fresh;
    ASSERT_EQ(fresh.logon("db1", "reader", "rpw1"), ZDX_SUCCESS) << fresh.text();
    // The two dates lie on either side of 1 January 2020, so only the 2021 row counts. A
    // comparison that kept both rows or neither would answer 2 or 0.
    EXPECT_EQ(fresh.scalar("SELECT COUNT(*) FROM tester.visits WHERE seen > '01-JAN-20'"), "1");
}

TEST_F(ZdxGrants, ViewGrantReadsThroughTheView) {
    ASSERT_EQ(owner.exec("CREATE VIEW item_labels AS SELECT label FROM items"), ZDX_SUCCESS) << owner.text();
    ASSERT_EQ(owner.exec("GRANT SELECT ON item_labels TO reader"), ZDX_SUCCESS) << owner.text();
    // The right on the view is enough although the view reads items, on which reader has no grant;
    // the next check confirms that the view opens no direct way to the table.
    EXPECT_EQ(other.scalar("SELECT label FROM tester.item_labels"), "one");
    EXPECT_EQ(other.exec("SELECT * FROM tester.items"), ZDX_ERROR) << "the table itself stays out of reach";
}

TEST_F(ZdxGrants, SynonymsPrivateBeforePublic) {
    ASSERT_EQ(owner.exec("CREATE TABLE others (label VARCHAR2(10))"), ZDX_SUCCESS);
    ASSERT_EQ(owner.exec("INSERT INTO others VALUES ('private')"), ZDX_SUCCESS);
    ASSERT_EQ(ZDXTransCommit(owner.svc, owner.err, 0), ZDX_SUCCESS);
    // A synonym carries no right of its own, so both target tables are granted first. From here on
    // the answers depend only on which table the name things leads to: 'one' means items,
    // 'private' means others.
    ASSERT_EQ(owner.exec("GRANT SELECT ON items TO PUBLIC"), ZDX_SUCCESS);
    ASSERT_EQ(owner.exec("GRANT SELECT ON others TO reader"), ZDX_SUCCESS);
    EXPECT_EQ(owner.exec("CREATE PUBLIC SYNONYM things FOR tester.items"), ZDX_ERROR);
    EXPECT_EQ(owner.code(), 1031) << "public synonyms are an administrator's";
    ASSERT_EQ(admin.exec("CREATE PUBLIC SYNONYM things FOR tester.items"), ZDX_SUCCESS) << admin.text();
    EXPECT_EQ(other.scalar("SELECT things.label FROM things"), "one");
    EXPECT_EQ(owner.scalar("SELECT t.label FROM things t"), "one") << "the owner reaches its own table too";
    // A private synonym may take the name of an existing public one, and from then on it wins for
    // its owner. A second private one of that name is refused with 955 unless OR REPLACE is given.
    ASSERT_EQ(other.exec("CREATE SYNONYM things FOR tester.others"), ZDX_SUCCESS) << other.text();
    EXPECT_EQ(other.scalar("SELECT label FROM things"), "private");
    EXPECT_EQ(other.exec("CREATE SYNONYM things FOR tester.items"), ZDX_ERROR);
    EXPECT_EQ(other.code(), 955);
    ASSERT_EQ(other.exec("CREATE OR REPLACE SYNONYM things FOR tester.items"), ZDX_SUCCESS);
    EXPECT_EQ(other.scalar("SELECT label FROM things"), "one");
    ASSERT_EQ(other.exec("DROP SYNONYM things"), ZDX_SUCCESS);
    // The first DROP removed only the private synonym. The public one of the same name still
    // exists, yet DROP SYNONYM without PUBLIC does not touch it and reports 1434.
    EXPECT_EQ(other.exec("DROP SYNONYM things"), ZDX_ERROR);
    EXPECT_EQ(other.code(), 1434);
    ASSERT_EQ(admin.exec("DROP PUBLIC SYNONYM things"), ZDX_SUCCESS);
    EXPECT_EQ(other.exec("SELECT label FROM things"), ZDX_ERROR);
    EXPECT_EQ(other.code(), 942);
}

// The values of ids run through the whole test in order: 10 to the owner, 15 to the second
// session, 20 to the INSERT, 25 to the owner, and then 30 would pass MAXVALUE 25. Adding or moving
// a NEXTVAL shifts every later expectation.
TEST_F(ZdxGrants, SequencesAcrossSessions) {
    ASSERT_EQ(owner.exec("CREATE SEQUENCE ids START WITH 10 INCREMENT BY 5 MAXVALUE 25"), ZDX_SUCCESS) << owner.text();
    // CURRVAL has no value in a session until that session has called NEXTVAL, even though the
    // sequence exists.
    EXPECT_EQ(owner.exec("SELECT ids.CURRVAL FROM DUAL"), ZDX_ERROR);
    EXPECT_EQ(owner.code(), 8002);
    EXPECT_EQ(owner.scalar("SELECT ids.NEXTVAL FROM DUAL"), "10");
    Connection second;
    ASSERT_EQ(second.logon("db1", "tester", kTestPassword), ZDX_SUCCESS);
    EXPECT_EQ(second.scalar("SELECT tester.ids.NEXTVAL FROM DUAL"), "15") << "one series for every session";
    EXPECT_EQ(owner.scalar("SELECT ids.CURRVAL FROM DUAL"), "10") << "CURRVAL is per session";
    ASSERT_EQ(owner.exec("INSERT INTO items VALUES (ids.NEXTVAL, 'seq')"), ZDX_SUCCESS) << owner.text();
    EXPECT_EQ(owner.scalar("SELECT id FROM items WHERE label = 'seq'"), "20");
    EXPECT_EQ(owner.scalar("SELECT ids.NEXTVAL FROM DUAL"), "25");
    EXPECT_EQ(owner.exec("SELECT ids.NEXTVAL FROM DUAL"), ZDX_ERROR);
    EXPECT_EQ(owner.code(), 8004) << "past MAXVALUE without CYCLE";
    // Without a grant the answer is 2289, the same code a missing sequence gives, so reader cannot
    // tell the two apart. It also comes ahead of the 8004 that the used-up sequence gives its
    // owner.
    EXPECT_EQ(other.exec("SELECT tester.ids.NEXTVAL FROM DUAL"), ZDX_ERROR);
    EXPECT_EQ(other.code(), 2289) << "another user needs a grant";
    ASSERT_EQ(owner.exec("CREATE SEQUENCE ring MINVALUE 1 MAXVALUE 2 CYCLE NOCACHE"), ZDX_SUCCESS) << owner.text();
    // Each reference takes its own step: the left one gets 1 and the right one gets 2, which the
    // multiplication cancels, so the sum is 1 + 2 * 0 = 1. Both values of the ring are then used,
    // and the next call has to wrap.
    EXPECT_EQ(owner.scalar("SELECT ring.NEXTVAL + ring.NEXTVAL * 0 FROM DUAL"), "1");
    EXPECT_EQ(owner.scalar("SELECT ring.NEXTVAL FROM DUAL"), "1") << "CYCLE starts again at MINVALUE";
    // Bounds anywhere in the 64-bit range are read whole; one past it is refused.
    ASSERT_EQ(owner.exec("CREATE SEQUENCE big START WITH 9223372036854775806"), ZDX_SUCCESS) << owner.text();
    EXPECT_EQ(owner.scalar("SELECT big.NEXTVAL FROM DUAL"), "9223372036854775806");
    // The next step would be 9223372036854775807, which still fits a signed 64-bit integer, so
    // this refusal comes from the default MAXVALUE and not from overflow.
    EXPECT_EQ(owner.exec("SELECT big.NEXTVAL FROM DUAL"), ZDX_ERROR);
    EXPECT_EQ(owner.code(), 8004) << "the default MAXVALUE is the last value";
    // The lowest 64-bit value must be read together with its sign, since 9223372036854775808 on
    // its own does not fit; the last case of the table below shows that positive number refused
    // with 1722.
    ASSERT_EQ(owner.exec("CREATE SEQUENCE low INCREMENT BY -1 MINVALUE -9223372036854775808 MAXVALUE 0"), ZDX_SUCCESS)
        << owner.text();
    struct Bad {
        const char* sql;
        int32_t code;
    };
    // MINVALUE equal to MAXVALUE is refused as well, so the bounds must differ, and START WITH 0
    // falls below the default minimum of an ascending sequence. The 955 case needs ids to exist
    // still, so this loop has to run before the DROP below. The name bad can be reused because no
    // refused statement leaves a sequence behind.
    for (const Bad& b : {Bad{"CREATE SEQUENCE bad INCREMENT BY 0", 4002}, Bad{"CREATE SEQUENCE bad MINVALUE 5 MAXVALUE 5", 4004},
                         Bad{"CREATE SEQUENCE bad START WITH 0", 4006}, Bad{"CREATE SEQUENCE ids", 955},
                         Bad{"DROP SEQUENCE missing_one", 2289},
                         Bad{"CREATE SEQUENCE bad START WITH 9223372036854775808", 1722}}) {
        EXPECT_EQ(owner.exec(b.sql), ZDX_ERROR) << b.sql;
        EXPECT_EQ(owner.code(), b.code) << b.sql;
    }
    ASSERT_EQ(owner.exec("DROP SEQUENCE ids"), ZDX_SUCCESS);
    EXPECT_EQ(owner.exec("SELECT ids.NEXTVAL FROM DUAL"), ZDX_ERROR);
    EXPECT_EQ(owner.code(), 2289);
}

// Every table or view a statement names is checked for the right before
// SQLite compiles anything: COUNT(*) reads no column, so the authorizer
// alone let row counts of reachable tables out.
TEST_F(ZdxGrants, ReadsOfNoColumnNeedTheRightToo) {
    // No right on this table is granted by name in the test, so it stays at 942 through its public
    // synonym too, until SELECT ANY TABLE is granted near the end.
    ASSERT_EQ(owner.exec("CREATE TABLE hidden (id NUMBER)"), ZDX_SUCCESS) << owner.text();
    ASSERT_EQ(admin.exec("CREATE PUBLIC SYNONYM hidden_things FOR tester.hidden"), ZDX_SUCCESS) << admin.text();
    // Creating the synonym succeeds without any right on items; the right is checked when a
    // statement uses the name.
    ASSERT_EQ(other.exec("CREATE SYNONYM my_items FOR tester.items"), ZDX_SUCCESS) << other.text();
    struct Case {
        const char* sql;
        int32_t code;   // 0: runs
    };
    // Runs each statement as reader and reduces the result to one number, the error code or 0 for
    // success, so refused and permitted statements share a table.
    auto check = [&](std::initializer_list<Case> cases) {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.sql);
            int32_t rc = other.exec(k.sql);
            EXPECT_EQ(rc == ZDX_ERROR ? other.code() : 0, k.code) << other.text();
        }
    };
    check({{"SELECT COUNT(*) FROM tester.items", 942},
           {"SELECT COUNT(*) FROM my_items", 942},
           {"SELECT 1 FROM dual WHERE EXISTS (SELECT 1 FROM tester.items)", 942}});
    // INSERT alone makes items known to reader without making it readable, so the same reads now
    // give 1031 where they gave 942.
    ASSERT_EQ(owner.exec("GRANT INSERT ON items TO reader"), ZDX_SUCCESS) << owner.text();
    // The read is found wherever it is nested: EXISTS, a FROM subquery, WITH, the source of an
    // INSERT or a cursor loop in a block. The unknown column gives 1031, so the right is checked
    // before columns are resolved. Names that only look like tables must pass: a subquery aliased
    // items and the recursive r run, while a bare items is refused with 942. The one INSERT that
    // runs adds a second row to items.
    check({{"SELECT COUNT(*) FROM tester.items", 1031},
           {"SELECT COUNT(*) FROM my_items", 1031},
           {"SELECT COUNT(*) FROM tester.items WHERE no_such_column = 1", 1031},
           {"SELECT 1 FROM dual WHERE EXISTS (SELECT 1 FROM tester.items)", 1031},
           {"SELECT COUNT(*) FROM (SELECT 1 FROM tester.items) x", 1031},
           {"WITH x AS (SELECT 1 one FROM tester.items) SELECT COUNT(*) FROM x", 1031},
           {"INSERT INTO tester.items SELECT * FROM tester.items", 1031},
           {"UPDATE tester.items SET label = 'x'", 1031},
           {"BEGIN FOR r IN (SELECT COUNT(*) n FROM tester.items) LOOP NULL; END LOOP; END;", 1031},
           {"INSERT INTO my_items (id) VALUES (2)", 0},
           // The schema is attached now; an unqualified name still means the user's own.
           {"SELECT COUNT(*) FROM items", 942},
           {"SELECT COUNT(*) FROM tester.hidden", 942},
           {"SELECT COUNT(*) FROM hidden", 942},
           {"SELECT COUNT(*) FROM hidden_things", 942},
           // The catalogue is read through the dictionary views only.
           {"SELECT COUNT(*) FROM zdl_users", 942},
           {"SELECT COUNT(*) FROM sys.zdl_users", 942},
           {"SELECT COUNT(*) FROM \"zdl_grants\"", 942},
           {"SELECT COUNT(*) FROM all_users", 0},
           {"SELECT COUNT(*) FROM sys.dual", 0},
           {"SELECT COUNT(*) FROM (SELECT 1 one FROM dual) items WHERE items.one = 1", 0},
           {"WITH r(i) AS (SELECT 1 FROM dual UNION ALL SELECT i + 1 FROM r WHERE i < 3) "
            "SELECT COUNT(*) FROM r", 0}});
    EXPECT_EQ(admin.exec("SELECT COUNT(*) FROM sys.zdl_users"), ZDX_ERROR);
    EXPECT_EQ(admin.code(), 942) << "administrators too";
    ASSERT_EQ(owner.exec("GRANT SELECT ON items TO reader"), ZDX_SUCCESS) << owner.text();
    // The fixture's row and the one inserted through my_items above make 2; the same session reads
    // its own insert, so no commit is needed.
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM tester.items"), "2");
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM my_items"), "2");
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM dual WHERE EXISTS (SELECT 1 FROM tester.items)"), "1");
    ASSERT_EQ(admin.exec("GRANT SELECT ANY TABLE TO reader"), ZDX_SUCCESS) << admin.text();
    // The table is empty, so 0 is the real count and shows that the statement ran. The system
    // privilege opens hidden, but the catalogue table below still answers 942.
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM hidden_things"), "0");
    EXPECT_EQ(other.exec("SELECT COUNT(*) FROM sys.zdl_users"), ZDX_ERROR);
    EXPECT_EQ(other.code(), 942);
}

}  // namespace
