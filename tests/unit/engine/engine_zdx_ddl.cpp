// Definitions through the call interface: named constraints and the errors
// that name them, defaults through the write checks, ALTER TABLE on tables
// with rows, TRUNCATE, views, indexes and the constraint dictionary views.
#include <regex>
#include <string>
#include <vector>

#include "zdx_test_support.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Fixture for the definition tests: setup() builds the tables, then failure() yields the error
// code (0 when the statement runs) and error() the full message, both on the connection c.
// googletest makes a new fixture object for each test. Several tests create dept, emp or t afresh
// and count whole dictionary views, so they rely on starting with an empty schema.
class ZdxDdl : public zdxtest::TesterTest {
protected:
    // Runs each statement; all must succeed.
    void setup(std::initializer_list<const char*> sqls) {
        // ASSERT_EQ returns from this helper only: the rest of the list is skipped, but the
        // calling test carries on. When a test fails in several places, read the first failure,
        // since the later ones may just follow from a missing table.
        for (const char* sql : sqls) ASSERT_EQ(c.exec(sql), ZDX_SUCCESS) << sql << ": " << c.text();
    }
    // The error text a statement gives ("" when it runs).
    std::string error(const std::string& sql) { return failure(sql) ? c.text() : std::string(); }
};

// Each case pairs a statement with its error code and the zero-based offset of the text blamed.
// "create table t (" takes offsets 0 to 15, so the column name sits at 16 and its type at 18. The
// blamed spot varies: a missing type points at the closing parenthesis (17), a second primary key
// at PRIMARY after the constraint's name (62), an unknown parent at REFERENCES (25) and not at the
// table name.
TEST_F(ZdxDdl, DefinitionsOutsideTheDialectAreRefusedWhereTheyGoWrong) {
    struct Case {
        const char* sql;
        int32_t code;
        size_t offset;
    } cases[] = {
        {"create table t (a varchar2)", 910, 18},
        {"create table t (a number(40))", 1727, 18},
        {"create table t (a blob(3))", 902, 18},
        {"create table t (a wibble)", 902, 18},
        {"create table t (a)", 902, 17},
        {"create table t (a number, a date)", 957, 26},
        {"create table t (a number default :x)", 1027, 33},
        {"create table t (a number primary key deferrable)", 3001, 37},
        {"create table t (a number references nosuch)", 942, 25},
        {"create table t (a number, primary key (b))", 904, 26},
        {"create table t (a number primary key, b number, constraint p2 primary key (b))", 2260, 62},
        {"create table t (a number check (a > ))", 936, 36},
        {"create table t (d date check (d < sysdate))", 2436, 34},
        {"create table t (u varchar2(9), check (u = user))", 2436, 42},
        {"alter table dual add (x number)", 1031, 0},
        {"alter table nosuch add (x number)", 942, 12},
        {"drop table nosuch", 942, 11},
    };
    // The statement is prepared and executed by hand here because the error offset is an attribute
    // of the statement handle, so it has to be read before the handle is released.
    for (const auto& k : cases) {
        ZDXStmt* st = c.prepare(k.sql);
        EXPECT_EQ(ZDXStmtExecute(c.svc, st, c.err, 1, 0, nullptr, nullptr, 0), ZDX_ERROR) << k.sql;
        EXPECT_EQ(c.code(), k.code) << k.sql << ": " << c.text();
        uint16_t offset = 0;
        ZDXAttrGet(st, ZDX_HTYPE_STMT, &offset, nullptr, ZDX_ATTR_PARSE_ERROR_OFFSET, c.err);
        EXPECT_EQ(offset, k.offset) << k.sql;
        ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
    }
    // Cut-off and malformed definitions are refused, never half done.
    setup({"create table t (a number)"});
    // Table t exists before this loop, so the ALTER and CREATE INDEX fragments fail on their
    // syntax and not on a missing table. Only failure is asserted, not a particular code.
    for (const char* sql :
         {"create table", "create table t2 (", "create table t2 (a number,", "create table t2 (a number(", "alter table t",
          "alter table", "alter table t add", "alter table t add (", "alter table t modify", "alter table t modify (b number)",
          "alter table t drop", "alter table t drop column", "alter table t rename column a", "alter table t rename to",
          "alter table t add constraint", "alter table t add constraint c check", "alter table t add foreign key (a)",
          "drop table", "create index i on", "create index i on t", "create index i on t (", "create view v as",
          "create view v", "truncate table", "truncate t", "drop index", "drop view", "create table t2 as",
          "create table t2 (a number check ())", "create table t2 (a number default)"}) {
        ZDXStmt* st = c.prepare(sql);
        EXPECT_EQ(ZDXStmtExecute(c.svc, st, c.err, 1, 0, nullptr, nullptr, 0), ZDX_ERROR) << sql;
        ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
    }
    // The one table is t. A t2 left by any of the cut-off CREATE TABLE statements would raise the
    // count.
    EXPECT_EQ(c.rows("SELECT COUNT(*) FROM user_tables"), (Rows{{"1"}}));
    // What the server keeps but this engine has no use for is accepted.
    setup({"create global temporary table g (a number) on commit preserve rows",
           "create table k (id integer primary key, c char, r long raw not null, f timestamp(3) with time zone)"});
    // Column id was declared only as a primary key, without NOT NULL, so 1400 shows that the key
    // itself brings the rule. The value for r is supplied because r is NOT NULL too and would
    // otherwise give the same code.
    EXPECT_EQ(failure("insert into k (id, r) values (null, '00')"), 1400) << "a key column is NOT NULL";
}

TEST_F(ZdxDdl, KeyViolationsNameTheConstraintGivenOrGenerated) {
    setup({"CREATE TABLE dept (deptno NUMBER(2) CONSTRAINT pk_dept PRIMARY KEY, dname VARCHAR2(14) UNIQUE)",
           "CREATE TABLE pair (a NUMBER, b VARCHAR2(3), CONSTRAINT uq_pair UNIQUE (b, a))",
           "INSERT INTO dept VALUES (10, 'ACCOUNTING')", "INSERT INTO pair VALUES (1.5, 'x')"});
    // 10.0 equals the stored 10, and the other name keeps the UNIQUE on dname out of the way, so
    // the message has to name PK_DEPT.
    EXPECT_EQ(error("INSERT INTO dept VALUES (10.0, 'OTHER')"),
              "ZDL-00001: unique constraint (TESTER.PK_DEPT) violated");
    // The UNIQUE on dname was given no name, so the generated one is looked up by table and type.
    // Only its form is fixed, SYS_C and six digits; the digits themselves are not assumed.
    std::string generated = c.scalar(
        "SELECT constraint_name FROM user_constraints WHERE table_name = 'DEPT' AND constraint_type = 'U'");
    EXPECT_TRUE(std::regex_match(generated, std::regex("SYS_C[0-9]{6}"))) << generated;
    EXPECT_EQ(error("INSERT INTO dept VALUES (20, 'ACCOUNTING')"),
              "ZDL-00001: unique constraint (TESTER." + generated + ") violated");
    // Keys compare by value across scales, and a NULL key column is refused.
    EXPECT_EQ(failure("INSERT INTO pair VALUES (1.50, 'x')"), 1);
    // 1.51 differs from the stored 1.5 within the same 'x', so the pair is new. Equality of one
    // key column is not enough for a violation.
    EXPECT_EQ(failure("INSERT INTO pair VALUES (1.51, 'x')"), 0);
    EXPECT_EQ(failure("INSERT INTO dept (dname) VALUES ('NOKEY')"), 1400);
    // The statement that failed is undone; the rest of the transaction stays.
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM dept"), "1");
}

// The steps build on each other: the accepted UPDATE moves employee 7369 from department 10 to 20,
// which is what later blocks deleting 20 and permits deleting 10. Reordering them changes the
// expected codes.
TEST_F(ZdxDdl, ForeignKeysCheckBothWaysAndFollowTheDeleteRule) {
    // A REFERENCES clause without a column list, as in fk_dept, points at the parent's primary
    // key. Employee 7499 goes in with a NULL department, because a NULL foreign key needs no
    // parent.
    setup({"CREATE TABLE dept (deptno NUMBER(2) PRIMARY KEY, dname VARCHAR2(14))",
           "CREATE TABLE emp (empno NUMBER(4) PRIMARY KEY, deptno NUMBER(2) CONSTRAINT fk_dept REFERENCES dept)",
           "CREATE TABLE note (id INTEGER, empno NUMBER, txt VARCHAR2(9), "
           "CONSTRAINT fk_note FOREIGN KEY (empno) REFERENCES emp (empno) ON DELETE CASCADE)",
           "CREATE TABLE badge (id NUMBER, empno NUMBER(4) REFERENCES emp ON DELETE SET NULL)",
           "INSERT INTO dept VALUES (10, 'A')", "INSERT INTO dept VALUES (20, 'B')",
           "INSERT INTO emp VALUES (7369, 10)", "INSERT INTO emp VALUES (7499, NULL)",
           "INSERT INTO note VALUES (1, 7369, 'x')", "INSERT INTO badge VALUES (1, 7369)"});
    EXPECT_EQ(error("INSERT INTO emp VALUES (7521, 30)"),
              "ZDL-02291: integrity constraint (TESTER.FK_DEPT) violated - parent key not found");
    EXPECT_EQ(failure("UPDATE emp SET deptno = 30 WHERE empno = 7369"), 2291);
    // 20.0 finds the parent stored as 20, so foreign keys compare by value just as unique keys do.
    EXPECT_EQ(failure("UPDATE emp SET deptno = 20.0 WHERE empno = 7369"), 0);
    EXPECT_EQ(error("DELETE FROM dept WHERE deptno = 20"),
              "ZDL-02292: integrity constraint (TESTER.FK_DEPT) violated - child record found");
    // Changing a referenced key is refused like deleting it, while the next statement changes a
    // column outside the key of the same row and passes.
    EXPECT_EQ(failure("UPDATE dept SET deptno = 21 WHERE deptno = 20"), 2292);
    EXPECT_EQ(failure("UPDATE dept SET dname = 'C' WHERE deptno = 20"), 0);
    EXPECT_EQ(failure("DELETE FROM dept WHERE deptno = 10"), 0);
    // Deleting the employee takes its notes with it and clears its badge.
    ASSERT_EQ(failure("DELETE FROM emp WHERE empno = 7369"), 0) << c.text();
    // Both child tables held one row for 7369. ON DELETE CASCADE removes the note, while ON DELETE
    // SET NULL keeps the badge and empties only its empno.
    EXPECT_EQ(c.rows("SELECT COUNT(*) FROM note"), (Rows{{"0"}}));
    EXPECT_EQ(c.rows("SELECT id, empno FROM badge"), (Rows{{"1", "<null>"}}));
    // The references follow a parent that is renamed.
    ASSERT_EQ(failure("ALTER TABLE dept RENAME TO division"), 0) << c.text();
    // Department 20 is the only one left. 40 is refused and 20 accepted through the new table
    // name, and employee 7600 then becomes the child that blocks the DELETE below.
    EXPECT_EQ(failure("INSERT INTO emp VALUES (7600, 40)"), 2291);
    EXPECT_EQ(failure("INSERT INTO emp VALUES (7600, 20)"), 0);
    EXPECT_EQ(failure("DELETE FROM division WHERE deptno = 20"), 2292);
    // A table that refers to itself empties with TRUNCATE.
    setup({"CREATE TABLE node (id NUMBER PRIMARY KEY, up NUMBER REFERENCES node)", "INSERT INTO node VALUES (1, NULL)",
           "INSERT INTO node VALUES (2, 1)"});
    // Row 2 has up = 1, so row 1 cannot be deleted alone. TRUNCATE may still empty the table,
    // since the only reference to it comes from itself.
    EXPECT_EQ(failure("DELETE FROM node WHERE id = 1"), 2292);
    ASSERT_EQ(failure("TRUNCATE TABLE node"), 0) << c.text();
    // Parent 1 went with the TRUNCATE, so a new row pointing at it is refused. This shows that the
    // rows are really gone and that the constraint is still enforced.
    EXPECT_EQ(failure("INSERT INTO node VALUES (3, 1)"), 2291);
    // A key of another form (an INTEGER column) still finds its parent.
    EXPECT_EQ(failure("INSERT INTO note VALUES (2, 7499, 'y')"), 0);
    // Employee 7499 outlived the deletes above and serves as parent for the previous insert; 7500
    // was never inserted.
    EXPECT_EQ(failure("INSERT INTO note VALUES (3, 7500, 'z')"), 2291);
    // ... also when a key column changes its form later.
    setup({"CREATE TABLE kp (k NUMBER PRIMARY KEY)", "CREATE TABLE kc (k NUMBER REFERENCES kp)",
           "ALTER TABLE kc MODIFY k INTEGER", "INSERT INTO kp VALUES (12)"});
    EXPECT_EQ(failure("INSERT INTO kc VALUES (12)"), 0) << c.text();
    EXPECT_EQ(failure("INSERT INTO kc VALUES (13)"), 2291);
}

TEST_F(ZdxDdl, ChecksAndNotNullAreNamed) {
    setup({"CREATE TABLE acct (id NUMBER CONSTRAINT acct_id_nn NOT NULL, bal NUMBER(7,2) CHECK (bal >= 0), "
           "kind CHAR(1), CONSTRAINT ck_kind CHECK (kind IN ('A', 'B') OR bal > 100.5))"});
    // The condition is stored as written, so the unnamed check can be found by its text, 'bal >=
    // 0'. Changing the spacing in the CREATE TABLE means changing it here too.
    std::string generated = c.scalar(
        "SELECT constraint_name FROM user_constraints WHERE table_name = 'ACCT' AND search_condition = 'bal >= 0'");
    // Kind 'A' satisfies CK_KIND, so only the check on bal can fail and the name in the message is
    // certain.
    EXPECT_EQ(error("INSERT INTO acct VALUES (1, -0.01, 'A')"),
              "ZDL-02290: check constraint (TESTER." + generated + ") violated");
    // 100.5 is not greater than 100.5 and 'C' is not in the list, so both halves of CK_KIND are
    // false. With 100.51 the second half becomes true and the same kind is accepted.
    EXPECT_EQ(error("INSERT INTO acct VALUES (1, 100.5, 'C')"), "ZDL-02290: check constraint (TESTER.CK_KIND) violated");
    EXPECT_EQ(failure("INSERT INTO acct VALUES (1, 100.51, 'C')"), 0);
    EXPECT_EQ(failure("INSERT INTO acct VALUES (2, NULL, NULL)"), 0) << "a NULL condition passes";
    // Row 2 has a NULL kind, which leaves CK_KIND unknown and therefore passing. The 2290 comes
    // from bal >= 0.
    EXPECT_EQ(failure("UPDATE acct SET bal = -1 WHERE id = 2"), 2290);
    // A missing value is reported by schema, table and column, not by the constraint's name, even
    // though ACCT_ID_NN was given one.
    EXPECT_EQ(error("INSERT INTO acct (bal) VALUES (1)"), "ZDL-01400: cannot insert NULL into (\"TESTER\".\"ACCT\".\"ID\")");
    // A NOT NULL appears in the dictionary as a check (type C) with a condition generated from the
    // column name.
    EXPECT_EQ(c.rows("SELECT constraint_type, search_condition, status FROM user_constraints "
                     "WHERE constraint_name = 'ACCT_ID_NN'"),
              (Rows{{"C", "\"ID\" IS NOT NULL", "ENABLED"}}));
    // A check that reaches past the dialect is refused when it is defined.
    EXPECT_EQ(failure("CREATE TABLE x (a NUMBER CHECK (a IN (SELECT 1 FROM dual)))"), 2251);
    EXPECT_EQ(failure("CREATE TABLE x (a NUMBER CHECK (load_extension('x') = 1))"), 904);
}

// A default is not measured against its column when it is defined: the CREATE TABLE accepts 'abc'
// for VARCHAR2(2), and the error comes with the first insert that uses it.
TEST_F(ZdxDdl, DefaultsGoThroughTheWriteChecks) {
    setup({"CREATE TABLE d (id NUMBER, amt NUMBER(5,2) DEFAULT 1.235, big NUMBER DEFAULT 12345678901234567890123456789, "
           "code VARCHAR2(2) DEFAULT 'abc', pad CHAR(3) DEFAULT 'x', who VARCHAR2(30) DEFAULT USER)"});
    EXPECT_EQ(failure("INSERT INTO d (id) VALUES (1)"), 12899) << "the default is too long for its column";
    ASSERT_EQ(failure("INSERT INTO d (id, code) VALUES (1, 'ab')"), 0) << c.text();
    // The default 1.235 is rounded to the column's two decimals, giving 1.24, and the WHERE clause
    // proves that this is the stored value and not just its display. The 29-digit number must come
    // back digit for digit, which a double could not do. CHAR(3) pads 'x' with two blanks.
    EXPECT_EQ(c.rows("SELECT amt, big, pad || '|', who FROM d WHERE amt = 1.24 AND big > 1E28"),
              (Rows{{"1.24", "12345678901234567890123456789", "x  |", "TESTER"}}));
    // Text into a DATE reads through the session's date format.
    setup({"ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD'",
           "CREATE TABLE dd (id NUMBER, day DATE DEFAULT '2024-02-29', bad DATE)"});
    ASSERT_EQ(failure("INSERT INTO dd (id) VALUES (1)"), 0) << c.text();
    EXPECT_EQ(c.scalar("SELECT TO_CHAR(day, 'DD.MM.YYYY') FROM dd"), "29.02.2024");
    // 2023 has no 29 February, yet the ALTER accepts the text as a default. It is read as a date
    // only when an insert leaves the column out.
    ASSERT_EQ(failure("ALTER TABLE dd MODIFY bad DEFAULT '2023-02-29'"), 0) << c.text();
    EXPECT_NE(failure("INSERT INTO dd (id) VALUES (2)"), 0);
    EXPECT_EQ(failure("CREATE TABLE e (id NUMBER, n NUMBER(2) DEFAULT 100)"), 0);
    // NUMBER(2) holds at most 99, so the default 100 overflows on insert although the CREATE TABLE
    // took it.
    EXPECT_EQ(failure("INSERT INTO e (id) VALUES (1)"), 1438);
}

TEST_F(ZdxDdl, AlterTableOnATableWithRows) {
    setup({"CREATE TABLE t (id NUMBER PRIMARY KEY, name VARCHAR2(10), amt NUMBER(6,2))",
           "INSERT INTO t VALUES (1, 'alpha', 1.5)", "INSERT INTO t VALUES (2, NULL, NULL)", "COMMIT"});
    // ADD: the existing rows take the default.
    ASSERT_EQ(failure("ALTER TABLE t ADD (flag CHAR(1) DEFAULT 'Y' NOT NULL, qty NUMBER(3) DEFAULT 7)"), 0) << c.text();
    // Both rows were there before the columns. Filling them with 'Y' is also what lets the NOT
    // NULL on flag hold from the start.
    EXPECT_EQ(c.rows("SELECT id, flag, qty FROM t ORDER BY id"), (Rows{{"1", "Y", "7"}, {"2", "Y", "7"}}));
    // Without a default the two existing rows would have no value for the new column, so a
    // mandatory column is refused.
    EXPECT_EQ(failure("ALTER TABLE t ADD must NUMBER NOT NULL"), 1758);
    EXPECT_EQ(failure("ALTER TABLE t ADD name VARCHAR2(3)"), 1430);
    // MODIFY meets the rows.
    EXPECT_EQ(failure("ALTER TABLE t MODIFY name VARCHAR2(4)"), 1441);
    EXPECT_EQ(failure("ALTER TABLE t MODIFY amt VARCHAR2(10)"), 1439);
    // The stored 1.5 would fit one decimal, but reducing the scale is refused all the same because
    // the column holds a value.
    EXPECT_EQ(failure("ALTER TABLE t MODIFY amt NUMBER(6,1)"), 1440);
    // Row 2 still has a NULL name at this point.
    EXPECT_EQ(error("ALTER TABLE t MODIFY name CONSTRAINT name_nn NOT NULL"),
              "ZDL-02296: cannot enable (TESTER.NAME_NN) - null values found");
    ASSERT_EQ(failure("ALTER TABLE t MODIFY (name VARCHAR2(20) DEFAULT 'none', amt NUMBER(8,2))"), 0) << c.text();
    // A default set by MODIFY serves later inserts and does not fill existing rows, so the NULL in
    // row 2 has to be replaced before NOT NULL can be set.
    ASSERT_EQ(failure("UPDATE t SET name = 'beta' WHERE id = 2"), 0);
    ASSERT_EQ(failure("ALTER TABLE t MODIFY name NOT NULL"), 0) << c.text();
    // The default 'none' stands in only for a column that is left out. An explicit NULL stays NULL
    // and meets the constraint.
    EXPECT_EQ(failure("INSERT INTO t (id, name) VALUES (3, NULL)"), 1400);
    // 123456.78 needs the widened NUMBER(8,2), as NUMBER(6,2) ends at 9999.99. The name is left
    // out, so this row takes 'none'.
    ASSERT_EQ(failure("INSERT INTO t (id, amt) VALUES (3, 123456.78)"), 0) << c.text();
    EXPECT_EQ(failure("INSERT INTO t (id) VALUES (3)"), 1) << "the key survives the rebuild";
    EXPECT_EQ(c.rows("SELECT id, name, amt FROM t ORDER BY id"),
              (Rows{{"1", "alpha", "1.5"}, {"2", "beta", "<null>"}, {"3", "none", "123456.78"}}));
    ASSERT_EQ(failure("ALTER TABLE t MODIFY name NULL"), 0) << c.text();
    EXPECT_EQ(failure("INSERT INTO t (id, name) VALUES (4, NULL)"), 0);
    // DROP and RENAME COLUMN, RENAME TO.
    ASSERT_EQ(failure("ALTER TABLE t DROP COLUMN qty"), 0) << c.text();
    EXPECT_EQ(failure("SELECT qty FROM t"), 904);
    ASSERT_EQ(failure("ALTER TABLE t RENAME COLUMN amt TO amount"), 0) << c.text();
    ASSERT_EQ(failure("ALTER TABLE t RENAME TO t2"), 0) << c.text();
    // 1.5 + 123456.78 = 123458.28. Rows 2 and 4 have no amount and SUM skips them, so the total
    // shows that the values came through the rebuilds and both renames.
    EXPECT_EQ(c.scalar("SELECT SUM(amount) FROM t2"), "123458.28");
    // The NOT NULL on name was lifted by MODIFY name NULL, so it no longer counts.
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM user_constraints WHERE table_name = 'T2'"), "2") << "the key and FLAG's NOT NULL";
    // These four are all the columns left after qty was dropped, and a table must keep at least
    // one.
    EXPECT_EQ(failure("ALTER TABLE t2 DROP (id, name, amount, flag)"), 12983);
}

TEST_F(ZdxDdl, ConstraintsAddedLaterValidateTheRows) {
    setup({"CREATE TABLE p (k NUMBER, v NUMBER)", "INSERT INTO p VALUES (1, 5)", "INSERT INTO p VALUES (1, -5)",
           "CREATE TABLE c (k NUMBER)", "INSERT INTO c VALUES (2)"});
    // Both rows of p have k = 1.
    EXPECT_EQ(error("ALTER TABLE p ADD CONSTRAINT p_pk PRIMARY KEY (k)"),
              "ZDL-02299: cannot validate (TESTER.P_PK) - duplicate keys found");
    EXPECT_EQ(error("ALTER TABLE p ADD CONSTRAINT v_pos CHECK (v > 0)"),
              "ZDL-02293: cannot validate (TESTER.V_POS) - check constraint violated");
    // This changes only the row (1, -5) to (2, 6). It clears the duplicate key and the negative
    // value, and also gives the row already in c, k = 2, the parent it needs when c_fk is added.
    ASSERT_EQ(failure("UPDATE p SET k = 2, v = 6 WHERE v < 0"), 0);
    ASSERT_EQ(failure("ALTER TABLE p ADD (CONSTRAINT p_pk PRIMARY KEY (k), CONSTRAINT v_pos CHECK (v > 0))"), 0)
        << c.text();
    // Column v has no primary or unique key on it, so it cannot be referenced, even though its
    // values 5 and 6 happen to differ.
    EXPECT_EQ(failure("ALTER TABLE c ADD CONSTRAINT c_fk FOREIGN KEY (k) REFERENCES p (v)"), 2270);
    ASSERT_EQ(failure("ALTER TABLE c ADD CONSTRAINT c_fk FOREIGN KEY (k) REFERENCES p"), 0) << c.text();
    EXPECT_EQ(failure("INSERT INTO c VALUES (3)"), 2291);
    // DISABLE lets rows through; ENABLE meets them again.
    ASSERT_EQ(failure("ALTER TABLE c DISABLE CONSTRAINT c_fk"), 0) << c.text();
    ASSERT_EQ(failure("INSERT INTO c VALUES (3)"), 0);
    EXPECT_EQ(c.scalar("SELECT status FROM user_constraints WHERE constraint_name = 'C_FK'"), "DISABLED");
    // The 3 inserted while the constraint was disabled has no parent in p. Enabling checks the
    // existing rows again, so that row has to go before the next attempt.
    EXPECT_EQ(error("ALTER TABLE c ENABLE CONSTRAINT c_fk"),
              "ZDL-02298: cannot validate (TESTER.C_FK) - parent keys not found");
    ASSERT_EQ(failure("DELETE FROM c WHERE k = 3"), 0);
    ASSERT_EQ(failure("ALTER TABLE c MODIFY CONSTRAINT c_fk ENABLE"), 0) << c.text();
    EXPECT_EQ(failure("INSERT INTO c VALUES (3)"), 2291);
    // A referenced key and its table stay while the reference does.
    EXPECT_EQ(failure("ALTER TABLE p DROP PRIMARY KEY"), 2273);
    // The index behind the primary key bears the constraint's name and cannot be dropped on its
    // own.
    EXPECT_EQ(failure("DROP INDEX p_pk"), 2429);
    EXPECT_EQ(failure("TRUNCATE TABLE p"), 2266);
    EXPECT_EQ(failure("DROP TABLE p"), 2449);
    // CASCADE CONSTRAINTS removes c_fk from the child table together with p. Hence the parentless
    // 3 goes in, the dictionary is empty, and dropping c_fk by name finds nothing.
    ASSERT_EQ(failure("DROP TABLE p CASCADE CONSTRAINTS PURGE"), 0) << c.text();
    EXPECT_EQ(failure("INSERT INTO c VALUES (3)"), 0);
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM user_constraints"), "0");
    EXPECT_EQ(failure("ALTER TABLE c DROP CONSTRAINT c_fk"), 2443);
}

TEST_F(ZdxDdl, ConstraintDictionaryViews) {
    setup({"CREATE TABLE dept (deptno NUMBER(2) CONSTRAINT pk_dept PRIMARY KEY)",
           "CREATE TABLE emp (empno NUMBER(4), deptno NUMBER(2), CONSTRAINT pk_emp PRIMARY KEY (empno, deptno), "
           "CONSTRAINT fk_emp FOREIGN KEY (deptno) REFERENCES dept ON DELETE CASCADE)"});
    // Only the foreign key row has a referenced key and a delete rule. The primary keys add no
    // separate NOT NULL rows for their columns, which is why there are exactly three.
    EXPECT_EQ(c.rows("SELECT owner, constraint_name, constraint_type, table_name, r_owner, r_constraint_name, "
                     "delete_rule, status FROM user_constraints ORDER BY constraint_name"),
              (Rows{{"TESTER", "FK_EMP", "R", "EMP", "TESTER", "PK_DEPT", "CASCADE", "ENABLED"},
                    {"TESTER", "PK_DEPT", "P", "DEPT", "<null>", "<null>", "<null>", "ENABLED"},
                    {"TESTER", "PK_EMP", "P", "EMP", "<null>", "<null>", "<null>", "ENABLED"}}));
    // Positions follow the column order in the constraint, so in PK_EMP empno is 1 and deptno 2.
    EXPECT_EQ(c.rows("SELECT constraint_name, table_name, column_name, position FROM user_cons_columns "
                     "ORDER BY constraint_name, position"),
              (Rows{{"FK_EMP", "EMP", "DEPTNO", "1"},
                    {"PK_DEPT", "DEPT", "DEPTNO", "1"},
                    {"PK_EMP", "EMP", "EMPNO", "1"},
                    {"PK_EMP", "EMP", "DEPTNO", "2"}}));
    // Another user sees those of the tables granted to it; an administrator all.
    zdxtest::Connection sys;
    ASSERT_EQ(sys.logon("db1", "system", enginetest::kTestPassword), ZDX_SUCCESS) << sys.text();
    // The USER_ view shows what the logged-on user owns, even to an administrator; the DBA_ view
    // covers all owners.
    EXPECT_EQ(sys.scalar("SELECT COUNT(*) FROM user_constraints"), "0");
    EXPECT_EQ(sys.scalar("SELECT COUNT(*) FROM dba_constraints WHERE owner = 'TESTER'"), "3");
    ASSERT_EQ(sys.exec("CREATE USER reader IDENTIFIED BY rpw1"), ZDX_SUCCESS) << sys.text();
    ASSERT_EQ(sys.exec("GRANT CREATE SESSION TO reader"), ZDX_SUCCESS) << sys.text();
    {
        zdxtest::Connection reader;
        ASSERT_EQ(reader.logon("db1", "reader", "rpw1"), ZDX_SUCCESS) << reader.text();
        EXPECT_EQ(reader.scalar("SELECT COUNT(*) FROM all_constraints"), "0");
        setup({"GRANT SELECT ON dept TO reader"});
        // FK_EMP refers to dept but belongs to emp, which is not granted yet, so it stays hidden.
        EXPECT_EQ(reader.rows("SELECT owner, constraint_name FROM all_constraints"), (Rows{{"TESTER", "PK_DEPT"}}));
        EXPECT_EQ(reader.rows("SELECT column_name FROM all_cons_columns"), (Rows{{"DEPTNO"}}));
        // The constraints check and cascade on the owner's behalf: a grant
        // on the table written is enough.
        setup({"INSERT INTO dept VALUES (10)", "COMMIT", "GRANT INSERT, DELETE ON emp TO reader",
               "GRANT DELETE ON dept TO reader"});
        EXPECT_EQ(reader.exec("INSERT INTO tester.emp VALUES (1, 20)"), ZDX_ERROR);
        EXPECT_EQ(reader.code(), 2291) << reader.text();
        ASSERT_EQ(reader.exec("INSERT INTO tester.emp VALUES (1, 10)"), ZDX_SUCCESS) << reader.text();
        ASSERT_EQ(reader.exec("DELETE FROM tester.dept"), ZDX_SUCCESS) << reader.text();
        EXPECT_EQ(reader.exec("SELECT * FROM tester.emp"), ZDX_ERROR) << "reading stays the grant's";
        // Without this commit the deletes would stay private to the reader's transaction, and the
        // count of emp on the owner's connection could not show the cascade.
        ASSERT_EQ(ZDXTransCommit(reader.svc, reader.err, 0), ZDX_SUCCESS);
    }
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM emp"), "0") << "the delete of the parent cascaded";
    EXPECT_EQ(failure("CREATE VIEW zdl$x AS SELECT 1 a FROM dual"), 3001);
    // Defaults show as written; a view's computed column has its type.
    setup({"CREATE TABLE dflt (a NUMBER DEFAULT 1.5 + 1, s VARCHAR2(5) DEFAULT 'it''s')",
           "CREATE VIEW dv AS SELECT a * 2 twice, s FROM dflt"});
    // The dictionary keeps the source text of a default: the expression is not worked out to 2.5
    // and the doubled quote stays doubled.
    EXPECT_EQ(c.rows("SELECT column_name, data_default FROM user_tab_columns WHERE table_name = 'DFLT' ORDER BY 1"),
              (Rows{{"A", "1.5 + 1"}, {"S", "'it''s'"}}));
    EXPECT_EQ(c.rows("SELECT column_name, data_type FROM user_tab_columns WHERE table_name = 'DV' ORDER BY column_id"),
              (Rows{{"TWICE", "NUMBER"}, {"S", "VARCHAR2"}}));
    EXPECT_EQ(c.scalar("SELECT status FROM user_objects WHERE object_name = 'DV'"), "VALID");
    // An administrator's definition in the user's schema belongs to the user.
    ASSERT_EQ(sys.exec("CREATE TABLE tester.extra (a NUMBER CONSTRAINT extra_pk PRIMARY KEY, "
                       "b NUMBER CONSTRAINT extra_fk REFERENCES tester.dept)"),
              ZDX_SUCCESS)
        << sys.text();
    ASSERT_EQ(sys.exec("INSERT INTO tester.extra VALUES (1, NULL)"), ZDX_SUCCESS) << sys.text();
    EXPECT_EQ(sys.exec("INSERT INTO tester.extra VALUES (1, NULL)"), ZDX_ERROR);
    // The message carries the schema that owns the table, TESTER, and not the user who ran the
    // statement.
    EXPECT_EQ(sys.text(), "ZDL-00001: unique constraint (TESTER.EXTRA_PK) violated");
    EXPECT_EQ(sys.exec("INSERT INTO tester.extra VALUES (2, 99)"), ZDX_ERROR);
    EXPECT_EQ(sys.text(), "ZDL-02291: integrity constraint (TESTER.EXTRA_FK) violated - parent key not found");
    // Committed so that the owner's session sees row 1 and its own insert of the same key fails as
    // a duplicate.
    ASSERT_EQ(ZDXTransCommit(sys.svc, sys.err, 0), ZDX_SUCCESS);
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM user_constraints WHERE table_name = 'EXTRA'"), "2");
    EXPECT_EQ(failure("INSERT INTO extra VALUES (1, NULL)"), 1);
    EXPECT_EQ(sys.exec("CREATE VIEW sv AS SELECT * FROM tester.dept"), ZDX_ERROR);
    EXPECT_EQ(sys.code(), 3001) << sys.text();
}

// The first round creates a table and key as ada, drops the user and creates it again under the
// same name. The second round must then find no constraints and be able to reuse both names.
TEST_F(ZdxDdl, ADroppedUserLeavesNoConstraintsBehind) {
    zdxtest::Connection admin;
    ASSERT_EQ(admin.logon("db1", "system", enginetest::kTestPassword), ZDX_SUCCESS) << admin.text();
    for (int round = 0; round < 2; ++round) {
        if (round == 0) {
            ASSERT_EQ(admin.exec("CREATE USER ada IDENTIFIED BY pw4ada1"), ZDX_SUCCESS) << admin.text();
            ASSERT_EQ(admin.exec("GRANT CREATE SESSION, CREATE TABLE TO ada"), ZDX_SUCCESS) << admin.text();
        }
        zdxtest::Connection ada;
        ASSERT_EQ(ada.logon("db1", "ada", "pw4ada1"), ZDX_SUCCESS) << ada.text();
        EXPECT_EQ(ada.scalar("SELECT COUNT(*) FROM user_constraints"), "0");
        ASSERT_EQ(ada.exec("CREATE TABLE t (a NUMBER CONSTRAINT pk_a PRIMARY KEY)"), ZDX_SUCCESS) << ada.text();
        EXPECT_EQ(ada.scalar("SELECT COUNT(*) FROM user_constraints"), "1");
        // The session ends before the administrator drops the user, so DROP USER does not meet a
        // live login.
        ZDXSessionEnd(ada.svc, ada.err, ada.ses, 0);
        if (round == 0) {
            ASSERT_EQ(admin.exec("DROP USER ada CASCADE"), ZDX_SUCCESS) << admin.text();
            ASSERT_EQ(admin.exec("CREATE USER ada IDENTIFIED BY pw4ada1"), ZDX_SUCCESS) << admin.text();
            ASSERT_EQ(admin.exec("GRANT CREATE SESSION, CREATE TABLE TO ada"), ZDX_SUCCESS) << admin.text();
        }
    }
}

TEST_F(ZdxDdl, TruncateViewsAndIndexes) {
    setup({"CREATE TABLE dept (deptno NUMBER(2), dname VARCHAR2(14))",
           "CREATE TABLE emp (ename VARCHAR2(10), sal NUMBER(7,2), deptno NUMBER(2))",
           "INSERT INTO dept VALUES (10, 'ACCOUNTING')", "INSERT INTO dept VALUES (20, 'RESEARCH')",
           "INSERT INTO emp VALUES ('KING', 5000, 10)", "INSERT INTO emp VALUES ('SMITH', 800.5, 20)",
           "INSERT INTO emp VALUES ('FORD', 3000, 20)",
           "CREATE VIEW staff (who, pay, dept) AS SELECT e.ename, e.sal * 2, d.dname FROM emp e JOIN dept d "
           "ON d.deptno = e.deptno"});
    // Pay is twice the salary, so SMITH comes to exactly 1601 and the strict comparison leaves him
    // out.
    EXPECT_EQ(c.rows("SELECT who, pay, dept FROM staff WHERE pay > 1601 ORDER BY pay"),
              (Rows{{"FORD", "6000", "RESEARCH"}, {"KING", "10000", "ACCOUNTING"}}));
    EXPECT_EQ(c.rows("SELECT who || ':' || pay FROM staff WHERE dept = 'RESEARCH' ORDER BY 1"),
              (Rows{{"FORD:6000"}, {"SMITH:1601"}}));
    EXPECT_EQ(failure("CREATE VIEW staff AS SELECT 1 x FROM dual"), 955);
    EXPECT_EQ(failure("CREATE VIEW nope AS SELECT nosuch FROM emp"), 904);
    EXPECT_EQ(failure("CREATE VIEW nope (a, b) AS SELECT ename FROM emp"), 1730);
    // Run through the handle because the exact status matters: FORCE creates the view although its
    // table does not exist, and says so with a warning. The first DROP VIEW below succeeds only
    // because the view was really created.
    ZDXStmt* st = c.prepare("CREATE FORCE VIEW later AS SELECT * FROM not_yet");
    EXPECT_EQ(ZDXStmtExecute(c.svc, st, c.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS_WITH_INFO);
    ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
    ASSERT_EQ(failure("DROP VIEW later"), 0) << c.text();
    EXPECT_EQ(failure("DROP VIEW later"), 942);
    // A unique index names itself in the violation.
    ASSERT_EQ(failure("CREATE UNIQUE INDEX emp_name_ux ON emp (ename, deptno DESC)"), 0) << c.text();
    EXPECT_EQ(error("INSERT INTO emp VALUES ('KING', 1, 10)"), "ZDL-00001: unique constraint (TESTER.EMP_NAME_UX) violated");
    ASSERT_EQ(failure("CREATE INDEX emp_sal_ix ON emp (sal)"), 0) << c.text();
    ASSERT_EQ(failure("CREATE UNIQUE INDEX emp_up_ux ON emp (UPPER(ename) || deptno)"), 0) << c.text();
    // UPPER turns 'smith' into SMITH and gives the key SMITH20, which SMITH in department 20
    // already has. EMP_NAME_UX does not object, since it compares the name as typed.
    EXPECT_EQ(error("INSERT INTO emp VALUES ('smith', 1, 20)"), "ZDL-00001: unique constraint (TESTER.EMP_UP_UX) violated");
    // Dropped here because its key KING10 would otherwise refuse the second KING inserted below,
    // once EMP_NAME_UX is gone.
    ASSERT_EQ(failure("DROP INDEX emp_up_ux"), 0) << c.text();
    EXPECT_EQ(failure("CREATE INDEX emp_sal_ix ON emp (deptno)"), 955);
    // SMITH and FORD are both in department 20, so a unique index on deptno alone cannot be built.
    EXPECT_EQ(failure("CREATE UNIQUE INDEX emp_dept_ux ON emp (deptno)"), 1452);
    ASSERT_EQ(failure("DROP INDEX emp_name_ux"), 0) << c.text();
    EXPECT_EQ(failure("INSERT INTO emp VALUES ('KING', 1, 10)"), 0);
    EXPECT_EQ(failure("DROP INDEX emp_name_ux"), 1418);
    // TRUNCATE empties the table and counts no rows.
    ZDXStmt* tr = c.prepare("TRUNCATE TABLE emp");
    ASSERT_EQ(ZDXStmtExecute(c.svc, tr, c.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    // Starts at 99 so that a 0 afterwards must have been written by the attribute call.
    uint64_t rows = 99;
    ZDXAttrGet(tr, ZDX_HTYPE_STMT, &rows, nullptr, ZDX_ATTR_UB8_ROW_COUNT, c.err);
    EXPECT_EQ(rows, 0u);
    ZDXStmtRelease(tr, nullptr, nullptr, 0, 0);
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM emp"), "0");
    EXPECT_EQ(failure("TRUNCATE TABLE staff"), 942);
}

TEST_F(ZdxDdl, CreateTableAsSelectKeepsTypesAndValues) {
    setup({"CREATE TABLE src (n NUMBER(10,2), s VARCHAR2(5), d DATE)",
           "INSERT INTO src VALUES (12345678.91, 'ab', SYSDATE)", "INSERT INTO src VALUES (0.5, NULL, NULL)"});
    // The window count covers both source rows, so cnt is 2 in each copied row and stays 2 when a
    // later query filters cp. The product is kept exactly: 12345678.91 * 3 = 37037036.73.
    ASSERT_EQ(failure("CREATE TABLE cp AS SELECT n, s, d, n * 3 triple, COUNT(*) OVER () cnt FROM src"), 0)
        << c.text();
    EXPECT_EQ(c.rows("SELECT n, s, triple, cnt FROM cp WHERE triple > 2 ORDER BY n"),
              (Rows{{"12345678.91", "ab", "37037036.73", "2"}}));
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM cp WHERE n = 0.50 AND cnt = 2"), "1");
    // The copy took over NUMBER(10,2) from src, so 1.234 is stored as 1.23, which the next query
    // checks.
    EXPECT_EQ(failure("INSERT INTO cp (n) VALUES (1.234)"), 0);
    EXPECT_EQ(c.scalar("SELECT n FROM cp WHERE n < 1.3 AND n > 1"), "1.23");
    // The false condition copies only the shape of the query: the table has no rows, and its
    // columns take the listed names a and b.
    ASSERT_EQ(failure("CREATE TABLE cp2 (a, b) AS SELECT n, s FROM src WHERE 1 = 0"), 0) << c.text();
    EXPECT_EQ(failure("SELECT a, b FROM cp2"), 0);
    EXPECT_EQ(failure("CREATE TABLE cp3 (a) AS SELECT n, s FROM src"), 1730);
    // A definition may draw sequence values.
    setup({"CREATE SEQUENCE sq", "CREATE TABLE cp4 AS SELECT sq.NEXTVAL id, s FROM src",
           "ALTER TABLE cp4 ADD (k NUMBER DEFAULT 7)"});
    EXPECT_EQ(c.rows("SELECT id, k FROM cp4 ORDER BY id"), (Rows{{"1", "7"}, {"2", "7"}}));
    // The two source rows drew 1 and 2, so 3 must come next. A definition that ran its query
    // twice, or an ALTER that drew again, would leave a gap here.
    EXPECT_EQ(c.scalar("SELECT sq.NEXTVAL FROM dual"), "3");
}

}  // namespace
