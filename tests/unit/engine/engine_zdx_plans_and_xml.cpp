// EXPLAIN PLAN and the plan table, DBMS_XPLAN.DISPLAY, the sessions'
// statistics views, hierarchical queries and the XQuery of XMLTABLE and
// XMLQUERY, through the call interface.
#include <gtest/gtest.h>

#include <string>

#include "zdx_test_support.h"

namespace {

using zdxtest::Connection;
using zdxtest::TesterTest;

// Fixture with two small related tables. The tests' expected plans depend on its exact schema: the
// names of the constraint indexes, the EMP_DEPT index and the owner TESTER all appear in them, so
// a column, key or index added here can change several expected strings.
class Plans : public TesterTest {
protected:
    void SetUp() override {
        TesterTest::SetUp();
        // The order matters twice. emp refers to dept, so dept must exist first, and the unnamed
        // primary keys are numbered as they are made: dept's index is SYS_C000001 and emp's
        // SYS_C000002, names which the join plan below spells out.
        for (const char* sql : {"CREATE TABLE dept (deptno NUMBER(2) PRIMARY KEY, dname VARCHAR2(10))",
                                "CREATE TABLE emp (empno NUMBER(4) PRIMARY KEY, ename VARCHAR2(10), "
                                "deptno NUMBER(2) REFERENCES dept, mgr NUMBER(4))",
                                "CREATE INDEX emp_dept ON emp(deptno)"})
            ASSERT_EQ(outcome(sql), "") << sql;
    }
};

// The table can be queried without anyone having created it and starts empty, yet USER_TABLES
// shows just the fixture's two tables, whether it is asked for by name or listed in full.
TEST_F(Plans, EveryUserHasAPlanTableThatTheListingsLeaveOut) {
    EXPECT_EQ(outcome("SELECT COUNT(*) FROM plan_table"), "0");
    EXPECT_EQ(outcome("SELECT COUNT(*) FROM user_tables WHERE table_name = 'PLAN_TABLE'"), "0");
    EXPECT_EQ(outcome("SELECT table_name FROM user_tables ORDER BY 1"), "DEPT; EMP");
}

TEST_F(Plans, ExplainPlanWritesOneRowPerStepWithItsParentAndObject) {
    ASSERT_EQ(outcome("EXPLAIN PLAN SET STATEMENT_ID = 'J' FOR SELECT e.ename, d.dname FROM emp e JOIN dept d "
                      "ON d.deptno = e.deptno WHERE e.empno > 7000 ORDER BY 1"),
              "");
    // The result comes back as one string, with | between columns, a semicolon between rows and
    // <null> for nulls. Row 0 is the statement and has no parent. Steps 1 to 3 are its direct
    // children at depth 1, so position counts them 1, 2, 3. The condition empno > 7000 makes emp
    // the first table searched, and each of its rows then looks up dept by key. The literal 7000
    // is shown as a question mark, and the sort step, which belongs to no table, has nulls for its
    // object.
    EXPECT_EQ(outcome("SELECT id, parent_id, depth, position, operation, options, object_owner, object_name, "
                      "object_alias, object_type, access_predicates FROM plan_table WHERE statement_id = 'J' "
                      "ORDER BY id"),
              "0|<null>|0|1|SELECT STATEMENT|<null>|<null>|<null>|<null>|<null>|<null>; "
              "1|0|1|1|SEARCH|USING INDEX SYS_C000002|TESTER|EMP|E|TABLE|EMPNO>?; "
              "2|0|1|2|SEARCH|USING INDEX SYS_C000001|TESTER|DEPT|D|TABLE|DEPTNO=?; "
              "3|0|1|3|USE TEMP B-TREE|FOR ORDER BY|<null>|<null>|<null>|<null>|<null>");
    // A write's own step comes under the statement, what it reads under it.
    ASSERT_EQ(outcome("EXPLAIN PLAN SET STATEMENT_ID = 'U' FOR UPDATE emp SET ename = 'X' WHERE deptno = 10"), "");
    // The filter on statement_id is needed because the rows of plan J are still in the table. Here
    // the tree is three levels deep: the search has parent 1 and depth 2, where the steps of the
    // join all hung from row 0.
    EXPECT_EQ(outcome("SELECT id, parent_id, depth, operation, options, object_owner, object_name FROM plan_table "
                      "WHERE statement_id = 'U' ORDER BY id"),
              "0|<null>|0|UPDATE STATEMENT|<null>|<null>|<null>; 1|0|1|UPDATE|<null>|TESTER|EMP; "
              "2|1|2|SEARCH|USING INDEX EMP_DEPT|TESTER|EMP");
    // Each EXPLAIN is a plan of its own.
    EXPECT_EQ(outcome("SELECT COUNT(DISTINCT plan_id) FROM plan_table"), "2");
}

// The number after @ is a zero-based offset into the whole text, EXPLAIN prefix included. In the
// third case the words EXPLAIN PLAN FOR and their blanks take 17 characters and SELECT with its
// blank 7 more, so nosuch is reported at 24, not at the 7 it would have in the query alone.
TEST_F(Plans, ExplainPlanErrorsPointIntoItsOwnText) {
    struct Case {
        const char* sql;
        const char* outcome;
    } cases[] = {
        {"EXPLAIN SELECT 1 FROM DUAL", "ZDL-00905@8"},
        {"EXPLAIN PLAN SELECT 1 FROM DUAL", "ZDL-00905@13"},
        {"EXPLAIN PLAN FOR SELECT nosuch FROM DUAL", "ZDL-00904@24"},
        {"EXPLAIN PLAN FOR CREATE TABLE t (n NUMBER)", "ZDL-03001@17"},
        {"EXPLAIN PLAN INTO no_table FOR SELECT 1 FROM DUAL", "ZDL-00942@0"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.sql), c.outcome) << c.sql;
}

TEST_F(Plans, DisplayPrintsTheLatestPlanOfAStatement) {
    ASSERT_EQ(outcome("EXPLAIN PLAN SET STATEMENT_ID = 'S' FOR SELECT ename FROM emp WHERE deptno = 10"), "");
    // Each line of the listing is a row. An operation is indented by two blanks for its depth, and
    // a column is as wide as its longest entry, here the 29 characters of the indented search. The
    // empty line before the conditions is a row holding one blank, and each condition is led by
    // the Id of its step.
    EXPECT_EQ(outcome("SELECT plan_table_output FROM TABLE(DBMS_XPLAN.DISPLAY('PLAN_TABLE', 'S'))"),
              " Id  Operation                      Object; "
              "---  -----------------------------  ----------; "
              "  0  SELECT STATEMENT; "
              "  1    SEARCH USING INDEX EMP_DEPT  TESTER.EMP; "
              " ; "
              "Search conditions:; "
              "  1 - DEPTNO=?");
    // No statement: the latest plan; a bind for the statement as the client sends it.
    ASSERT_EQ(outcome("EXPLAIN PLAN FOR SELECT * FROM dept"), "");
    // The plan of statement S is still stored, so getting the scan of dept shows that the newest
    // plan was chosen. The widths follow this plan: 16 dashes for SELECT STATEMENT and 11 for
    // TESTER.DEPT. A full scan has no search condition, so that section is left out altogether.
    EXPECT_EQ(outcome("SELECT * FROM TABLE(DBMS_XPLAN.DISPLAY())"),
              " Id  Operation         Object; ---  ----------------  -----------; "
              "  0  SELECT STATEMENT;   1    SCAN            TESTER.DEPT");
    // An unknown statement is no error: the answer is a single row of text, with the identifier in
    // the case it was given.
    EXPECT_EQ(outcome("SELECT * FROM TABLE(DBMS_XPLAN.DISPLAY('PLAN_TABLE', 'nosuch', 'TYPICAL'))"),
              "No plan of statement nosuch in PLAN_TABLE.");
    // The first argument has to be a table name, so a string with a semicolon and a second word is
    // refused as an invalid one.
    EXPECT_EQ(outcome("SELECT * FROM TABLE(DBMS_XPLAN.DISPLAY('PLAN_TABLE; DROP', 'S'))"), "ZDL-00903@0");
    // Offset 14 is the word TABLE, right after SELECT * FROM and its blank: the table function as
    // a whole is what is not supported.
    EXPECT_EQ(outcome("SELECT * FROM TABLE(SYS.SOMETHING(1))"), "ZDL-03001@14");
}

TEST_F(Plans, HierarchicalQueriesFollowTheTreeInItsOrder) {
    // The tree is KING over JONES and BLAKE, with SCOTT under JONES and ALLEN under BLAKE. JONES
    // has the lower empno but the later name, so the expected orders can tell sorting by the PRIOR
    // column from sorting by name.
    for (const char* sql : {"INSERT INTO emp VALUES (7839, 'KING', NULL, NULL)",
                            "INSERT INTO emp VALUES (7566, 'JONES', NULL, 7839)",
                            "INSERT INTO emp VALUES (7698, 'BLAKE', NULL, 7839)",
                            "INSERT INTO emp VALUES (7788, 'SCOTT', NULL, 7566)",
                            "INSERT INTO emp VALUES (7499, 'ALLEN', NULL, 7698)"})
        ASSERT_EQ(outcome(sql), "") << sql;
    // In the first case the indent is 2 * (LEVEL - 1) blanks: none for KING at level 1, two for
    // JONES, four for SCOTT. The count of 11 without START WITH adds up the subtree of each row
    // taken as a root: 5 for KING, 2 each for JONES and BLAKE, 1 each for SCOTT and ALLEN. Offsets
    // in the refused queries mark the offending word, as 51 does for ORDER in ORDER SIBLINGS BY.
    struct Case {
        const char* sql;
        const char* outcome;
    } cases[] = {
        // Each row before its children, siblings in the order of the PRIOR column.
        {"SELECT LEVEL, LPAD(' ', 2 * (LEVEL - 1)) || ename FROM emp START WITH mgr IS NULL "
         "CONNECT BY PRIOR empno = mgr",
         "1|KING; 2|  JONES; 3|    SCOTT; 2|  BLAKE; 3|    ALLEN"},
        // WHERE filters the hierarchy's rows; ORDER BY orders them.
        {"SELECT ename, LEVEL FROM emp WHERE LEVEL > 1 START WITH empno = 7839 CONNECT BY mgr = PRIOR empno "
         "ORDER BY ename",
         "ALLEN|3; BLAKE|2; JONES|2; SCOTT|3"},
        // No START WITH: every row is a root.
        {"SELECT COUNT(*) FROM emp CONNECT BY PRIOR empno = mgr", "11"},
        {"SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 3", "1; 2; 3"},
        // LEVEL in CONNECT BY is the child's.
        {"SELECT ename FROM emp START WITH empno = 7839 CONNECT BY PRIOR empno = mgr AND LEVEL <= 2",
         "KING; JONES; BLAKE"},
        {"SELECT e.* FROM emp e START WITH e.empno = 7566 CONNECT BY PRIOR e.empno = e.mgr",
         "7566|JONES|<null>|7839; 7788|SCOTT|<null>|7566"},
        {"SELECT ename FROM emp WHERE empno IN (SELECT empno FROM emp START WITH empno = 7698 "
         "CONNECT BY PRIOR empno = mgr) ORDER BY 1",
         "ALLEN; BLAKE"},
        // What the dialect does not have, named.
        {"SELECT ename FROM emp e, dept d CONNECT BY PRIOR empno = mgr", "ZDL-03001@18"},
        {"SELECT SYS_CONNECT_BY_PATH(ename, '/') FROM emp CONNECT BY PRIOR empno = mgr", "ZDL-03001@7"},
        {"SELECT ename FROM emp CONNECT BY PRIOR (empno + 1) = mgr", "ZDL-03001@33"},
        {"SELECT ename FROM emp CONNECT BY PRIOR empno = mgr ORDER SIBLINGS BY ename", "ZDL-03001@51"},
        {"SELECT ename FROM emp START WITH PRIOR empno = 1 CONNECT BY PRIOR empno = mgr", "ZDL-03001@33"},
        {"SELECT ename FROM emp CONNECT BY PRIOR nosuch = mgr", "ZDL-00904@39"},
        // The engine's own functions stay the engine's.
        {"SELECT ZDL_HKEY(1) FROM emp CONNECT BY PRIOR empno = mgr", "ZDL-00904@7"},
    };
    // Inside this loop c is the test case and hides the fixture's connection of the same name;
    // after the loop c is the connection again.
    for (const Case& c : cases) EXPECT_EQ(outcome(c.sql), c.outcome) << c.sql;

    // A column keeps the name the query gives it.
    ZDXStmt* st = c.prepare("SELECT LEVEL, ename, LEVEL * 2 FROM emp CONNECT BY PRIOR empno = mgr");
    // Describing is enough here, since the column names are known without fetching a row.
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, ZDX_DESCRIBE_ONLY), ZDX_SUCCESS) << c.text();
    std::string names;
    // Select-list positions count from 1, so the loop runs from 1 to 3 and not from 0.
    for (uint32_t i = 1; i <= 3; ++i) {
        void* p = nullptr;
        ZDXParamGet(st, ZDX_HTYPE_STMT, c.err, &p, i);
        char* name = nullptr;
        uint32_t len = 0;
        // The name arrives as a pointer and a length, and the string is built from both rather
        // than by looking for a terminator. It is copied before the statement is released below.
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &name, &len, ZDX_ATTR_NAME, c.err);
        names += std::string(name, len) + ";";
    }
    ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
    // A plain column is named in upper case, and an expression without an alias is named by its
    // own text with the blanks taken out, so LEVEL * 2 becomes LEVEL*2.
    EXPECT_EQ(names, "LEVEL;ENAME;LEVEL*2;");
}

// The three rows form a ring: A (1) reports to C (3), B (2) to A and C to B. No row has a null
// mgr, so the walk needs an explicit starting row.
TEST_F(Plans, ARowThatIsItsOwnAncestorIsALoopUnlessNocycleLeavesItOut) {
    for (const char* sql : {"INSERT INTO emp VALUES (1, 'A', NULL, 3)", "INSERT INTO emp VALUES (2, 'B', NULL, 1)",
                            "INSERT INTO emp VALUES (3, 'C', NULL, 2)"})
        ASSERT_EQ(outcome(sql), "") << sql;
    // From A the walk reaches B, then C, whose child is A again. That makes A its own ancestor,
    // and the whole query fails instead of returning the rows found so far.
    EXPECT_EQ(outcome("SELECT ename FROM emp START WITH empno = 1 CONNECT BY PRIOR empno = mgr"), "ZDL-01436@0");
    // NOCYCLE drops the second visit to A and keeps the rest, so each row appears once, at levels
    // 1, 2 and 3.
    EXPECT_EQ(outcome("SELECT ename, LEVEL FROM emp START WITH empno = 1 CONNECT BY NOCYCLE PRIOR empno = mgr"),
              "A|1; B|2; C|3");
}

// The test opens its sessions itself, because it counts them exactly; another session of the same
// user would change the expected 2 and 3.
class Statistics : public zdxtest::ZdxTest {};

TEST_F(Statistics, EachSessionHasItsNumberAndCountersThatItsUserReads) {
    Connection a, b, admin;
    ASSERT_EQ(a.logon("db1", "tester", enginetest::kTestPassword), ZDX_SUCCESS) << a.text();
    ASSERT_EQ(b.logon("db1", "tester", enginetest::kTestPassword), ZDX_SUCCESS) << b.text();
    ASSERT_EQ(admin.logon("db1", "system", enginetest::kTestPassword), ZDX_SUCCESS) << admin.text();
    // V$MYSTAT has one row for each statistic, all with the session's own SID, so DISTINCT folds
    // them into the single value that scalar reads.
    std::string sidA = a.scalar("SELECT DISTINCT SID FROM V$MYSTAT");
    std::string sidB = b.scalar("SELECT DISTINCT SID FROM V$MYSTAT");
    EXPECT_NE(sidA, sidB);
    EXPECT_EQ(a.scalar("SELECT USERENV('SESSIONID') FROM SYS.DUAL"), sidA);
    EXPECT_EQ(a.scalar("SELECT SYS_CONTEXT('USERENV', 'SID') FROM DUAL"), sidA);
    EXPECT_EQ(a.scalar("SELECT COUNT(*) FROM V$MYSTAT"), "10");
    EXPECT_EQ(a.scalar("SELECT COUNT(*) FROM SYS.V_$STATNAME"), "10");
    // Another user's sessions are not the user's to see; an administrator sees all.
    EXPECT_EQ(a.scalar("SELECT COUNT(DISTINCT SID) FROM SYS.V_$SESSTAT"), "2");
    EXPECT_EQ(admin.scalar("SELECT COUNT(DISTINCT SID) FROM SYS.V_$SESSTAT"), "3");

    // b reads a's counters while a waits between its calls.
    const std::string values = "SELECT PT.VALUE FROM SYS.V_$SESSTAT PT, SYS.V_$STATNAME N WHERE PT.SID = " + sidA +
                               " AND PT.STATISTIC# = N.STATISTIC# AND N.NAME = ";
    // The counters of a are read through b, so that the reading itself adds nothing to them.
    // Reading them on a would add round trips and blur the differences checked below.
    auto value = [&](const char* name) { return std::stol(b.scalar(values + "'" + name + "'")); };
    // These four values are the baseline and have to be taken before a runs its query.
    long trips = value("Wireline roundtrips to/from client"), sorts = value("sorts (memory)");
    long sent = value("bytes sent via Wireline to client"), gets = value("consistent gets");
    // This one query has to move all four counters: it reads the catalogue, sends rows to the
    // client and has an ORDER BY to cause a sort.
    EXPECT_EQ(a.rows("SELECT table_name FROM all_tables ORDER BY 1").empty(), false);
    EXPECT_GE(value("Wireline roundtrips to/from client"), trips + 2);   // the execute and the fetches
    EXPECT_GT(value("bytes sent via Wireline to client"), sent);
    EXPECT_GT(value("consistent gets"), gets);
    // Sorts can be checked exactly, one ORDER BY giving one more, while the other counters have
    // just a lower bound because their growth depends on how the rows are read and sent.
    EXPECT_EQ(value("sorts (memory)"), sorts + 1);
}

#ifdef ZENDAL_TEST_HOOKS
// This test has no fixture, so it makes its own home and database, the home first because the
// database is created in it.
TEST(StatisticsSession, ThePingTellsAnEndedSessionFromAMissingOne) {
    enginetest::TempHome home;
    enginetest::createTestDatabase("db1");
    Connection a;
    ASSERT_EQ(a.logon("db1", "tester", enginetest::kTestPassword), ZDX_SUCCESS) << a.text();
    EXPECT_EQ(ZDXPing(a.svc, a.err, 0), ZDX_SUCCESS);
    // The session is ended behind the client's back, so the client handle still refers to it and
    // the next ping reports 28. Once the client has ended the session too, the handle has none,
    // and the same ping reports 1012.
    ASSERT_EQ(ZDXTestEndSession(a.svc), ZDX_SUCCESS);
    EXPECT_EQ(ZDXPing(a.svc, a.err, 0), ZDX_ERROR);
    EXPECT_EQ(a.code(), 28);
    ZDXSessionEnd(a.svc, a.err, a.ses, 0);
    EXPECT_EQ(ZDXPing(a.svc, a.err, 0), ZDX_ERROR);
    EXPECT_EQ(a.code(), 1012);
}
#endif

class Xml : public TesterTest {};

TEST_F(Xml, XmlTableAndXmlQueryRunTheSubset) {
    // Each item of a result becomes a row of XMLTABLE, while XMLQUERY joins them into one value:
    // neighbouring plain values get a blank between them and a node gets none, hence 1 x<e/>. In
    // the base-uri case SQL halves the doubled single quotes first and XQuery then the doubled
    // double quotes. The namespace case matches by URI, since p and q differ as prefixes. Errors
    // found in the XQuery text are reported at 0, errors of the SQL around it at their offset,
    // such as 52 for the comma before a second passed document.
    struct Case {
        const char* sql;
        const char* outcome;
    } cases[] = {
        {"SELECT column_value FROM XMLTABLE('for $i in (1,2,3) return $i * 2')", "2; 4; 6"},
        {"SELECT column_value FROM XMLTABLE('//b' PASSING XMLQUERY('<a><b>1</b><b>it''s</b></a>' "
         "RETURNING CONTENT))",
         "<b>1</b>; <b>it's</b>"},
        {"SELECT XMLQUERY('count(//b)' PASSING '<a><b/><b/></a>' RETURNING CONTENT) FROM DUAL", "2"},
        {"SELECT XMLQUERY('(1, \"x\", <e/>)' RETURNING CONTENT) FROM DUAL", "1 x<e/>"},
        // The function's name is read again after its arguments, while the
        // statement's tree grew beneath it (past the room made for it).
        {"SELECT (((XMLQUERY(S", "ZDL-00921@20"},
        {"SELECT column_value FROM XMLTABLE(' declare base-uri \"a\"\"b''c\"; declare ordering ordered; "
         " declare node byvalue; static-base-uri()')",
         "a\"b'c"},
        {"SELECT column_value FROM XMLTABLE('declare namespace p = \"urn:x\"; //p:v/text()' "
         "PASSING '<r xmlns:q=\"urn:x\"><q:v>n</q:v></r>')",
         "n"},
        {"SELECT column_value FROM XMLTABLE('()')", ""},
        {"SELECT column_value FROM XMLTABLE('string(.)' PASSING 'plain text')", "plain text"},
        {"SELECT x.column_value FROM XMLTABLE('//i' PASSING '<l><i>1</i><i>2</i></l>') x WHERE ROWNUM = 1",
         "<i>1</i>"},
        // Outside the subset, or wrong: the part is named.
        {"SELECT column_value FROM XMLTABLE('fn:upper-case(\"a\")')", "ZDL-19114@0"},
        {"SELECT column_value FROM XMLTABLE('for $i in (1,2) return <a>{$i}</a>')", "ZDL-19114@0"},
        {"SELECT column_value FROM XMLTABLE('declare function local:f() { 1 }; 1')", "ZDL-19114@0"},
        {"SELECT column_value FROM XMLTABLE('$undeclared')", "ZDL-19112@0"},
        {"SELECT column_value FROM XMLTABLE('//x' PASSING '<a>')", "ZDL-31011@0"},
        {"SELECT column_value FROM XMLTABLE('1' COLUMNS n NUMBER PATH '.')", "ZDL-03001@38"},
        {"SELECT column_value FROM XMLTABLE('1' PASSING '<a/>', '<b/>')", "ZDL-03001@52"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.sql), c.outcome) << c.sql;
}

TEST_F(Xml, ResultsAreDescribedAsClobsAndTakeXmltypeColumns) {
    ASSERT_EQ(failure("CREATE TABLE docs (doc XMLTYPE)"), 0) << c.text();
    ASSERT_EQ(failure("INSERT INTO docs VALUES (XMLTYPE('<r><b>1</b><b>2</b></r>'))"), 0) << c.text();
    // The two forms read the column differently: the first calls a function for each row of docs,
    // the second is a table whose input depends on the row of d beside it.
    for (const char* sql : {"SELECT XMLQUERY('count(/r/b)' PASSING doc RETURNING CONTENT) FROM docs",
                            "SELECT x.column_value FROM docs d, XMLTABLE('/r/b' PASSING d.doc) x"}) {
        ZDXStmt* st = c.prepare(sql);
        ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, ZDX_DESCRIBE_ONLY), ZDX_SUCCESS)
            << c.text();
        void* p = nullptr;
        uint16_t type = 0;
        ASSERT_EQ(ZDXParamGet(st, ZDX_HTYPE_STMT, c.err, &p, 1), ZDX_SUCCESS) << sql;
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &type, nullptr, ZDX_ATTR_DATA_TYPE, c.err);
        // The type is the same for both, even where the query yields a number: count(/r/b) is
        // described as a CLOB although its value is 2.
        EXPECT_EQ(type, ZDX_TYPE_CLOB) << sql;
        ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
    }
    // The same two queries are now run in full. The single document has two b elements, which
    // gives one row holding 2 and then two rows, one for each element.
    EXPECT_EQ(outcome("SELECT XMLQUERY('count(/r/b)' PASSING doc RETURNING CONTENT) FROM docs"), "2");
    EXPECT_EQ(outcome("SELECT x.column_value FROM docs d, XMLTABLE('/r/b' PASSING d.doc) x"), "<b>1</b>; <b>2</b>");
}

TEST_F(Xml, NoDocumentIsReadFromOutside) {
    // No entity or DTD is loaded: an external entity stays unresolved text.
    std::string doc = "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>";
    // The document uses double quotes throughout, so it can be placed between the single quotes of
    // an SQL literal without escaping.
    std::string out = outcome("SELECT XMLQUERY('string(/a)' PASSING '" + doc + "' RETURNING CONTENT) FROM DUAL");
    // A password file on a Unix system normally has an entry for root, so finding that word would
    // show that the entity had been read. The exact result is left open.
    EXPECT_EQ(out.find("root"), std::string::npos) << out;
    // The other way to a file, the XQuery function doc, is refused as outside the subset.
    EXPECT_EQ(outcome("SELECT column_value FROM XMLTABLE('doc(\"/etc/passwd\")')"), "ZDL-19114@0");
}

}  // namespace
