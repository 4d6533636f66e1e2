// Kavel through the call interface: blocks with binds, REF CURSOR binds,
// server output read back in chunks, stored units and their errors,
// exceptions, functions in SQL, package state, and the SQL rules inside
// blocks.
#include <cstring>

#include "zdx_test_support.h"

using zdxtest::Connection;

namespace {

// Gives each test one open session of TESTER on db1. The tests run their statements through c, and
// column0 reports its failures through the error handle of c, so a statement handed to it should
// belong to that session.
class Kavel : public zdxtest::ZdxTest {
protected:
    // The base set-up comes first and the logon after it. A logon that fails is fatal here, so
    // GoogleTest skips the test body instead of running it on a session that is not there.
    void SetUp() override {
        ZdxTest::SetUp();
        ASSERT_EQ(c.logon("db1", "TESTER", enginetest::kTestPassword), ZDX_SUCCESS) << c.text();
    }
    Connection c;

    // Fetches every row of an executed statement handle (no execute).
    std::vector<std::string> column0(ZDXStmt* st) {
        std::vector<std::string> out;
        // Room for a value of 4000 bytes and the terminator, since the string built from it ends
        // at the first NUL.
        char buf[4001];
        int16_t ind = 0;
        uint32_t len = 0;
        ZDXDefine* df = nullptr;
        // One define serves all rows: each fetch writes over buf and ind, so the loop copies the
        // value out before it fetches again. The check is an EXPECT because ASSERT needs a
        // function that returns void.
        EXPECT_EQ(ZDXDefineByPos2(st, &df, c.err, 1, buf, sizeof buf, ZDX_EXT_STRING, &ind, &len, nullptr, 0),
                  ZDX_SUCCESS)
            << c.text();
        int32_t rc;
        // Anything but plain success ends the loop, a warning included. The check after it
        // therefore matters: only ZDX_NO_DATA means that the rows ran out, and any other code
        // would otherwise pass for a short result.
        while ((rc = ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0)) == ZDX_SUCCESS)
            out.push_back(ind == -1 ? "<null>" : std::string(buf));
        EXPECT_EQ(rc, ZDX_NO_DATA) << c.text();
        return out;
    }
};

// Binds C variables by address as both input and output. The block reads them when it is executed
// and writes its results back into the same memory, so they have to live and stay in place until
// the execute returns.
TEST_F(Kavel, InOutBindsOfEachScalarType) {
    const std::string sql =
        "BEGIN :i := :i + 1; :f := :f * 2; :s := :s || 'x'; :n := NVL(:n, 7); :v := UPPER(:v); END;";
    ZDXStmt* st = c.prepare(sql);
    int64_t i = 41;
    double f = 1.25;
    char s[16] = "ab";
    char v[8] = "q";
    int16_t vind = 0;
    int64_t n = 0;
    // The indicator -1 makes the input NULL whatever n holds. NVL(:n, 7) therefore yields 7; if
    // the 0 in n were read as a value, the result would be 0.
    int16_t nind = -1;
    ZDXBind* b = nullptr;
    // The name is passed with its colon and the length counts it, so \":i\" has length 2. This
    // holds for each bind by name in these tests.
    ASSERT_EQ(ZDXBindByName2(st, &b, c.err, ":i", 2, &i, sizeof i, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0, nullptr, 0), ZDX_SUCCESS);
    ASSERT_EQ(ZDXBindByName2(st, &b, c.err, ":f", 2, &f, sizeof f, ZDX_EXT_FLOAT, nullptr, nullptr, nullptr, 0, nullptr, 0), ZDX_SUCCESS);
    ASSERT_EQ(ZDXBindByName2(st, &b, c.err, ":s", 2, s, sizeof s, ZDX_EXT_STRING, nullptr, nullptr, nullptr, 0, nullptr, 0), ZDX_SUCCESS);
    ASSERT_EQ(ZDXBindByName2(st, &b, c.err, ":n", 2, &n, sizeof n, ZDX_EXT_INTEGER, &nind, nullptr, nullptr, 0, nullptr, 0), ZDX_SUCCESS);
    // The size is 2 although the array has 8 bytes: one character and its terminator, exactly what
    // \"Q\" needs. This tests a result that fills its buffer, where s has room to grow from \"ab\"
    // to \"abx\".
    ASSERT_EQ(ZDXBindByName2(st, &b, c.err, ":v", 2, v, 2, ZDX_EXT_STRING, &vind, nullptr, nullptr, 0, nullptr, 0), ZDX_SUCCESS);
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(i, 42);
    EXPECT_DOUBLE_EQ(f, 2.5);
    EXPECT_STREQ(s, "abx");
    EXPECT_EQ(n, 7);
    EXPECT_EQ(nind, 0) << "a NULL bind assigned a value is no longer NULL";
    EXPECT_STREQ(v, "Q");
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);

    // A bind the block reads but nobody bound.
    EXPECT_EQ(c.exec("BEGIN :nothing := 1; END;"), ZDX_ERROR);
    EXPECT_EQ(c.code(), 1008);
}

// Takes a cursor opened inside a block out to the client: allocate a descriptor, bind it, execute
// the block, turn the descriptor into a statement, then fetch. The order matters, because the
// conversion fails on a descriptor that has no open cursor.
TEST_F(Kavel, RefCursorBoundAndFetched) {
    ASSERT_EQ(c.exec("CREATE TABLE items (id NUMBER, label VARCHAR2(10))"), ZDX_SUCCESS);
    ASSERT_EQ(c.exec("INSERT INTO items VALUES (2, 'two')"), ZDX_SUCCESS);
    ASSERT_EQ(c.exec("INSERT INTO items VALUES (1, 'one')"), ZDX_SUCCESS);
    ASSERT_EQ(c.exec("INSERT INTO items VALUES (3, 'three')"), ZDX_SUCCESS);
    ZDXResultSet* rs = nullptr;
    ASSERT_EQ(ZDXDescriptorAlloc(c.env, reinterpret_cast<void**>(&rs), ZDX_DTYPE_RSET, 0, nullptr), ZDX_SUCCESS);
    ZDXStmt* st = c.prepare("DECLARE low NUMBER := 1; BEGIN OPEN :rc FOR SELECT label FROM items WHERE id > low ORDER BY id; END;");
    ZDXBind* b = nullptr;
    // What is bound is the address of the descriptor pointer, with size 0, so rs must stay valid
    // until the block has run.
    ASSERT_EQ(ZDXBindByName2(st, &b, c.err, ":rc", 3, &rs, 0, ZDX_EXT_RSET, nullptr, nullptr, nullptr, 0, nullptr, 0), ZDX_SUCCESS);
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    // The conversion works in place: the same pointer is a statement handle afterwards, which is
    // why the next line only casts it. The cursor is already open, so it is described and fetched
    // without an execute.
    ASSERT_EQ(ZDXResultSetToStmt(rs, c.err), ZDX_SUCCESS) << c.text();
    auto* cursor = reinterpret_cast<ZDXStmt*>(rs);
    uint32_t cols = 0;
    ZDXAttrGet(cursor, ZDX_HTYPE_STMT, &cols, nullptr, ZDX_ATTR_PARAM_COUNT, c.err);
    EXPECT_EQ(cols, 1u);
    // low is 1, so the row with id 1 drops out. The rows went in as 2, 1, 3, so \"two\" before
    // \"three\" also needs the ORDER BY of the cursor's query.
    EXPECT_EQ(column0(cursor), (std::vector<std::string>{"two", "three"}));
    // The cursor is a statement of its own and is released separately from the block that opened
    // it.
    EXPECT_EQ(ZDXStmtRelease(cursor, c.err, nullptr, 0, 0), ZDX_SUCCESS);
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);

    // A descriptor no block opened has nothing to turn into a statement.
    ZDXResultSet* unused = nullptr;
    ZDXDescriptorAlloc(c.env, reinterpret_cast<void**>(&unused), ZDX_DTYPE_RSET, 0, nullptr);
    EXPECT_EQ(ZDXResultSetToStmt(unused, c.err), ZDX_ERROR);
}

TEST_F(Kavel, ServerOutputReadBackInChunks) {
    ASSERT_EQ(c.exec("BEGIN DBMS_OUTPUT.ENABLE(NULL); END;"), ZDX_SUCCESS) << c.text();
    ASSERT_EQ(c.exec("BEGIN FOR k IN 1..7 LOOP DBMS_OUTPUT.PUT('line '); DBMS_OUTPUT.PUT_LINE(k); END LOOP; END;"),
              ZDX_SUCCESS)
        << c.text();
    // The client's array method: 3 elements of 255 bytes per call.
    ZDXStmt* st = c.prepare("BEGIN DBMS_OUTPUT.GET_LINES(:LINES, :NUMLINES); END;");
    char lines[3][255];
    int16_t ind[3];
    uint32_t len[3];
    uint32_t count = 0;
    int64_t numlines = 0;
    ZDXBind* b = nullptr;
    // An array bind: 255 is the size of one element, 3 the most elements, and count receives how
    // many the call filled. ind and len run parallel to lines, one entry per element.
    ASSERT_EQ(ZDXBindByPos2(st, &b, c.err, 1, lines, 255, ZDX_EXT_VARCHAR2, ind, len, nullptr, 3, &count, 0), ZDX_SUCCESS);
    ASSERT_EQ(ZDXBindByPos2(st, &b, c.err, 2, &numlines, sizeof numlines, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0, nullptr, 0), ZDX_SUCCESS);
    std::vector<std::string> got;
    std::vector<int64_t> batches;
    for (int call = 0; call < 5; ++call) {
        // numlines goes in as the number of lines wanted and comes back as the number delivered.
        // It has to be set again before each execute, or a call would ask for only as many as the
        // last one returned.
        numlines = 3;
        ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
        batches.push_back(numlines);
        // These elements are taken by their returned length, not up to a terminator, because they
        // are bound as VARCHAR2 and not as a string.
        for (int64_t k = 0; k < numlines; ++k) got.emplace_back(lines[k], len[k]);
        // A short batch means the buffer is empty. Seven lines come as 3, 3 and 1, so the third
        // call ends the loop; the bound of 5 keeps a fault from looping forever.
        if (numlines < 3) break;
    }
    EXPECT_EQ(batches, (std::vector<int64_t>{3, 3, 1}));
    // count belongs to the last execute alone, which filled one element.
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[0], "line 1");
    EXPECT_EQ(got[6], "line 7");
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);

    // Disabled output keeps nothing; GET_LINE then says there is no line.
    ASSERT_EQ(c.exec("BEGIN DBMS_OUTPUT.DISABLE; END;"), ZDX_SUCCESS);
    ASSERT_EQ(c.exec("BEGIN DBMS_OUTPUT.PUT_LINE('lost'); END;"), ZDX_SUCCESS);
    ZDXStmt* one = c.prepare("BEGIN DBMS_OUTPUT.GET_LINE(:LINE, :STATUS); END;");
    char line[100] = "";
    // Starts at -1, a value the check below does not accept, so the 1 must have been written by
    // the block.
    int64_t status = -1;
    ZDXBindByPos2(one, &b, c.err, 1, line, sizeof line, ZDX_EXT_STRING, nullptr, nullptr, nullptr, 0, nullptr, 0);
    ZDXBindByPos2(one, &b, c.err, 2, &status, sizeof status, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0, nullptr, 0);
    ASSERT_EQ(ZDXStmtExecute(c.svc, one, c.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(status, 1);
    ZDXStmtRelease(one, c.err, nullptr, 0, 0);

    // A limited buffer overflows with an application error.
    ASSERT_EQ(c.exec("BEGIN DBMS_OUTPUT.ENABLE(2000); END;"), ZDX_SUCCESS);
    // 100 lines of 50 characters make 5000, well over the limit of 2000, so the block fails before
    // its loop is done.
    EXPECT_EQ(c.exec("BEGIN FOR k IN 1..100 LOOP DBMS_OUTPUT.PUT_LINE(RPAD('x', 50, 'x')); END LOOP; END;"), ZDX_ERROR);
    EXPECT_EQ(c.code(), 20000);
}

// Follows one procedure from a failed compilation through its correction to its drop, and checks
// after each step what the dictionary views show of it.
TEST_F(Kavel, ProcedureWithCompilationErrorGivesErrorRows) {
    ZDXStmt* st = c.prepare("CREATE OR REPLACE PROCEDURE broken AS\nBEGIN\n  x;\nEND;");
    // A unit with errors is still stored, so the statement succeeds with a warning. The function
    // code can be read from the handle all the same.
    EXPECT_EQ(ZDXStmtExecute(c.svc, st, c.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS_WITH_INFO);
    EXPECT_EQ(c.code(), 24344);
    uint16_t fn = 0;
    ZDXAttrGet(st, ZDX_HTYPE_STMT, &fn, nullptr, ZDX_ATTR_SQLFNCODE, c.err);
    EXPECT_EQ(fn, 24);
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);
    // The query SHOW ERRORS sends.
    auto rows = c.rows(
        "SELECT TO_CHAR(LINE)||'/'||TO_CHAR(POSITION) \"LINE/COL\", TEXT \"ERROR\" FROM ALL_ERRORS A WHERE A.NAME = "
        "'BROKEN' AND A.TYPE = 'PROCEDURE' AND A.OWNER = (SELECT (SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA')) FROM "
        "SYS.DUAL) ORDER BY ATTRIBUTE, LINE, POSITION");
    ASSERT_EQ(rows.size(), 1u);
    // Line and column count from 1 in the source as sent: the x stands on the third line behind
    // two blanks, hence 3/3. The same text has four lines, which is the count expected of
    // user_source.
    EXPECT_EQ(rows[0][0], "3/3");
    EXPECT_EQ(rows[0][1], "KVL-00201: X is not declared");
    EXPECT_EQ(c.scalar("SELECT status FROM user_objects WHERE object_name = 'BROKEN'"), "INVALID");
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM user_source WHERE name = 'BROKEN'"), "4");
    // Calling it names the invalid unit; the corrected one runs and its errors are gone.
    EXPECT_EQ(c.exec("BEGIN broken; END;"), ZDX_ERROR);
    EXPECT_EQ(c.code(), 6550);
    EXPECT_NE(c.text().find("BROKEN is invalid"), std::string::npos) << c.text();
    ASSERT_EQ(c.exec("CREATE OR REPLACE PROCEDURE broken(n IN OUT NUMBER, step NUMBER DEFAULT 5) AS BEGIN n := n + step; END;"),
              ZDX_SUCCESS)
        << c.text();
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM user_errors"), "0");
    EXPECT_EQ(c.scalar("SELECT status FROM user_objects WHERE object_name = 'BROKEN'"), "VALID");
    EXPECT_EQ(c.scalar("SELECT in_out || ' ' || defaulted FROM user_arguments WHERE argument_name = 'N'"), "IN/OUT N");
    int64_t n = 1;
    // Both calls use the one bind n, as input and output. The first adds the default step, 1 + 5 =
    // 6, and the second adds the named one, 6 + 2 = 8.
    ZDXStmt* call = c.prepare("BEGIN broken(:n); broken(step => 2, n => :n); END;");
    ZDXBind* b = nullptr;
    ZDXBindByName2(call, &b, c.err, ":n", 2, &n, sizeof n, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0, nullptr, 0);
    ASSERT_EQ(ZDXStmtExecute(c.svc, call, c.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(n, 8);
    ZDXStmtRelease(call, c.err, nullptr, 0, 0);
    ASSERT_EQ(c.exec("DROP PROCEDURE broken"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM user_objects"), "0");
    EXPECT_EQ(c.exec("DROP PROCEDURE broken"), ZDX_ERROR);
    EXPECT_EQ(c.code(), 4043);
}

TEST_F(Kavel, ExceptionsAndNestedHandlers) {
    ASSERT_EQ(c.exec("CREATE TABLE log_rows (msg VARCHAR2(100))"), ZDX_SUCCESS);
    // Three inner blocks, each with its own handler. The first two handle their exception and the
    // outer block goes on; the third has no handler for oops, so it passes outwards to the handler
    // at the end.
    const char* block =
        "DECLARE\n"
        "  v NUMBER;\n"
        "  oops EXCEPTION;\n"
        "BEGIN\n"
        "  BEGIN\n"
        "    SELECT 1 INTO v FROM dual WHERE 1 = 0;\n"
        "  EXCEPTION WHEN NO_DATA_FOUND THEN INSERT INTO log_rows VALUES ('inner ' || SQLCODE);\n"
        "  END;\n"
        "  BEGIN\n"
        "    v := 1 / 0;\n"
        "  EXCEPTION WHEN ZERO_DIVIDE THEN INSERT INTO log_rows VALUES (SQLERRM);\n"
        "  END;\n"
        "  BEGIN\n"
        "    RAISE oops;\n"
        "  EXCEPTION WHEN VALUE_ERROR THEN NULL;\n"
        "  END;\n"
        "EXCEPTION\n"
        "  WHEN oops THEN INSERT INTO log_rows VALUES ('outer ' || SQLCODE);\n"
        "END;";
    ASSERT_EQ(c.exec(block), ZDX_SUCCESS) << c.text();
    // Sorted by text, not by order of insertion: the capital Z of the ZDL message comes before the
    // small letters of \"inner\" and \"outer\".
    auto rows = c.rows("SELECT msg FROM log_rows ORDER BY msg");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "ZDL-01476: divisor is equal to zero");
    // Inside a block SQLCODE is negative for an engine error, while code() on the client gives
    // positive numbers. An exception the block declares itself has SQLCODE 1, as the next row
    // shows.
    EXPECT_EQ(rows[1][0], "inner -1403");
    EXPECT_EQ(rows[2][0], "outer 1");

    // Unhandled: the application error's code and text, with the line it came from.
    EXPECT_EQ(c.exec("BEGIN\n  NULL;\n  RAISE_APPLICATION_ERROR(-20042, 'quota ' || 7 || ' reached');\nEND;"), ZDX_ERROR);
    EXPECT_EQ(c.code(), 20042);
    // The raise stands on the third line of the block text, so moving the line breaks in that text
    // changes the expected number.
    EXPECT_EQ(c.text(), "ZDL-20042: quota 7 reached\nZDL-06512: at line 3");
    // The failed block's changes are undone.
    EXPECT_EQ(c.exec("BEGIN INSERT INTO log_rows VALUES ('gone'); RAISE_APPLICATION_ERROR(-20001, 'x'); END;"), ZDX_ERROR);
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM log_rows WHERE msg = 'gone'"), "0");
    // The application's numbers used here lie around -20000; -1 is not accepted as one, and the
    // call fails with an error of its own instead of raising it.
    EXPECT_EQ(c.exec("BEGIN RAISE_APPLICATION_ERROR(-1, 'x'); END;"), ZDX_ERROR);
    EXPECT_EQ(c.code(), 21560);
    EXPECT_EQ(c.exec("DECLARE s VARCHAR2(3); BEGIN s := 'toolong'; END;"), ZDX_ERROR);
    EXPECT_EQ(c.code(), 6502);
    EXPECT_EQ(c.exec("DECLARE v NUMBER; BEGIN SELECT 1 INTO v FROM (SELECT 1 FROM dual UNION ALL SELECT 2 FROM dual); END;"),
              ZDX_ERROR);
    EXPECT_EQ(c.code(), 1422);
}

TEST_F(Kavel, ControlFlowCursorsAndDynamicSql) {
    ASSERT_EQ(c.exec("CREATE TABLE nums (n NUMBER)"), ZDX_SUCCESS);
    // One block runs through loops, cursors, dynamic SQL and both kinds of branch, and reports
    // through output binds. Later results build on earlier steps: after the update the table holds
    // 1, 2, 3, 40 and 50, and the cursor, the sum and the dynamic count all read that.
    const char* block =
        "DECLARE\n"
        "  CURSOR big(limit_n NUMBER) IS SELECT n FROM nums WHERE n > limit_n ORDER BY n;\n"
        "  total NUMBER := 0;\n"
        "  k PLS_INTEGER := 0;\n"
        "  v nums.n%TYPE;\n"
        "  cnt NUMBER;\n"
        "BEGIN\n"
        "  FOR i IN REVERSE 1..5 LOOP INSERT INTO nums VALUES (i); END LOOP;\n"
        "  :inserted := SQL%ROWCOUNT;\n"
        "  UPDATE nums SET n = n * 10 WHERE n > 3;\n"
        "  :updated := SQL%ROWCOUNT;\n"
        "  FOR r IN (SELECT n FROM nums) LOOP total := total + r.n; END LOOP;\n"
        "  OPEN big(5);\n"
        "  LOOP FETCH big INTO v; EXIT WHEN big%NOTFOUND; k := k + 1; END LOOP;\n"
        "  :fetched := big%ROWCOUNT;\n"
        "  CLOSE big;\n"
        "  WHILE k < 10 LOOP k := k + 3; END LOOP;\n"
        "  EXECUTE IMMEDIATE 'SELECT COUNT(*) FROM nums WHERE n < :1' INTO cnt USING 4;\n"
        "  CASE WHEN cnt = 3 THEN :verdict := 'three'; ELSE :verdict := 'other'; END CASE;\n"
        "  IF total > 90 THEN :total := total; ELSIF total > 0 THEN :total := -1; END IF;\n"
        "  :k := k;\n"
        "END;";
    ZDXStmt* st = c.prepare(block);
    int64_t inserted = 0, updated = 0, fetched = 0, total = 0, k = 0;
    char verdict[10] = "";
    ZDXBind* b = nullptr;
    ZDXBindByName2(st, &b, c.err, ":inserted", 9, &inserted, 8, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0, nullptr, 0);
    ZDXBindByName2(st, &b, c.err, ":updated", 8, &updated, 8, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0, nullptr, 0);
    ZDXBindByName2(st, &b, c.err, ":fetched", 8, &fetched, 8, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0, nullptr, 0);
    ZDXBindByName2(st, &b, c.err, ":total", 6, &total, 8, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0, nullptr, 0);
    ZDXBindByName2(st, &b, c.err, ":k", 2, &k, 8, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0, nullptr, 0);
    ZDXBindByName2(st, &b, c.err, ":verdict", 8, verdict, sizeof verdict, ZDX_EXT_STRING, nullptr, nullptr, nullptr, 0, nullptr, 0);
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    // SQL%ROWCOUNT speaks of the last statement only: one row for the last INSERT of the loop, not
    // five. The UPDATE then touches 4 and 5, which gives 2.
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(updated, 2);
    // The sum is 96, above 90, so the first branch of the IF passes it on; a smaller positive sum
    // would come back as -1.
    EXPECT_EQ(total, 1 + 2 + 3 + 40 + 50);
    // Only 40 and 50 lie above the cursor's argument 5. The last fetch, which finds nothing, is
    // not counted, and the count is read before the cursor is closed.
    EXPECT_EQ(fetched, 2);
    // The fetch loop leaves k at 2, and the WHILE loop adds 3 until k is no longer below 10: 5, 8,
    // 11.
    EXPECT_EQ(k, 11);
    EXPECT_STREQ(verdict, "three");
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);
}

TEST_F(Kavel, FunctionsInSqlAndImplicitResults) {
    ASSERT_EQ(c.exec("CREATE FUNCTION twice(x NUMBER) RETURN NUMBER IS BEGIN RETURN x * 2; END;"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(c.scalar("SELECT twice(21) FROM dual"), "42");
    EXPECT_EQ(c.scalar("SELECT twice(twice(1)) + 1 FROM dual"), "5");
    ASSERT_EQ(c.exec("CREATE OR REPLACE FUNCTION fails RETURN NUMBER IS BEGIN RAISE_APPLICATION_ERROR(-20005, 'no'); END;"),
              ZDX_SUCCESS);
    c.rows("SELECT 1 FROM dual");
    ZDXStmt* q = c.prepare("SELECT fails() FROM dual");
    // A query is executed with 0 iterations, so no rows are asked for yet. The error raised in the
    // function already shows here, not at a first fetch.
    EXPECT_EQ(ZDXStmtExecute(c.svc, q, c.err, 0, 0, nullptr, nullptr, 0), ZDX_ERROR);
    EXPECT_EQ(c.code(), 20005);
    ZDXStmtRelease(q, c.err, nullptr, 0, 0);
    // A stored function never stands in for a built-in one.
    ASSERT_EQ(c.exec("CREATE FUNCTION upper(x VARCHAR2) RETURN VARCHAR2 IS BEGIN RETURN 'mine'; END;"), ZDX_SUCCESS);
    EXPECT_EQ(c.scalar("SELECT upper('a') FROM dual"), "A");

    // The same variable is opened twice. Each RETURN_RESULT hands its cursor to the client, so
    // opening rc again must not disturb the first result, which is fetched only after the whole
    // block has run.
    ZDXStmt* st = c.prepare(
        "DECLARE rc SYS_REFCURSOR; BEGIN OPEN rc FOR SELECT 'first' FROM dual; DBMS_SQL.RETURN_RESULT(rc); "
        "OPEN rc FOR SELECT twice(5) FROM dual; DBMS_SQL.RETURN_RESULT(rc); END;");
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    void* result = nullptr;
    uint32_t type = 0;
    // Results come in the order in which the block returned them, and ZDX_NO_DATA follows the
    // last. The block's statement is kept until all have been read.
    ASSERT_EQ(ZDXStmtGetNextResult(st, c.err, &result, &type, 0), ZDX_SUCCESS);
    EXPECT_EQ(type, ZDX_RESULT_TYPE_SELECT);
    EXPECT_EQ(column0(static_cast<ZDXStmt*>(result)), (std::vector<std::string>{"first"}));
    ASSERT_EQ(ZDXStmtGetNextResult(st, c.err, &result, &type, 0), ZDX_SUCCESS);
    EXPECT_EQ(column0(static_cast<ZDXStmt*>(result)), (std::vector<std::string>{"10"}));
    EXPECT_EQ(ZDXStmtGetNextResult(st, c.err, &result, &type, 0), ZDX_NO_DATA);
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);
}

TEST_F(Kavel, PackageStateIsPerSession) {
    // hits is declared in the specification, so callers can reach it as counter.hits, and the
    // block further down changes it directly. Its 0 is the starting value in each session.
    ASSERT_EQ(c.exec("CREATE OR REPLACE PACKAGE counter AS\n  hits NUMBER := 0;\n  FUNCTION next_value RETURN NUMBER;\n"
                     "  PROCEDURE reset_to(n NUMBER);\nEND counter;"),
              ZDX_SUCCESS)
        << c.text();
    ASSERT_EQ(c.exec("CREATE OR REPLACE PACKAGE BODY counter AS\n  FUNCTION next_value RETURN NUMBER IS\n  BEGIN\n"
                     "    hits := hits + 1;\n    RETURN hits;\n  END next_value;\n  PROCEDURE reset_to(n NUMBER) IS\n"
                     "  BEGIN hits := n; END;\nEND counter;"),
              ZDX_SUCCESS)
        << c.text();
    // Works on the handles of the connection it is given, so the same call can be made in either
    // session. It returns a value and can therefore only use EXPECT; if the call fails, the result
    // is normally the 0 that v started with.
    auto next = [](Connection& on) {
        int64_t v = 0;
        ZDXStmt* st = on.prepare("BEGIN :v := counter.next_value; END;");
        ZDXBind* b = nullptr;
        ZDXBindByName2(st, &b, on.err, ":v", 2, &v, 8, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0, nullptr, 0);
        EXPECT_EQ(ZDXStmtExecute(on.svc, st, on.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << on.text();
        ZDXStmtRelease(st, on.err, nullptr, 0, 0);
        return v;
    };
    EXPECT_EQ(next(c), 1);
    EXPECT_EQ(next(c), 2);
    Connection other;
    ASSERT_EQ(other.logon("db1", "TESTER", enginetest::kTestPassword), ZDX_SUCCESS) << other.text();
    EXPECT_EQ(next(other), 1) << "another session has its own package state";
    ASSERT_EQ(c.exec("BEGIN counter.reset_to(40); counter.hits := counter.hits + 1; END;"), ZDX_SUCCESS) << c.text();
    // reset_to puts 40, the direct assignment makes it 41 and next_value returns 42. The other
    // session still counts from its own 1 and gets 2.
    EXPECT_EQ(next(c), 42);
    EXPECT_EQ(next(other), 2);
}

TEST_F(Kavel, ModuleNamesAndSessionView) {
    ZDXStmt* st = c.prepare("BEGIN DBMS_APPLICATION_INFO.SET_MODULE(:1,NULL); END;");
    char name[] = "01@ report.sql";
    ZDXBind* b = nullptr;
    // The length leaves out the terminator: a VARCHAR2 bind goes by its length, and with the full
    // sizeof the NUL would become part of the module name.
    ZDXBindByPos2(st, &b, c.err, 1, name, sizeof name - 1, ZDX_EXT_VARCHAR2, nullptr, nullptr, nullptr, 0, nullptr, 0);
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);
    EXPECT_EQ(c.scalar("SELECT module FROM v$session"), "01@ report.sql");
    EXPECT_EQ(c.scalar("SELECT SYS_CONTEXT('USERENV', 'MODULE') FROM dual"), "01@ report.sql");
    ASSERT_EQ(c.exec("BEGIN DBMS_APPLICATION_INFO.SET_ACTION('loading'); END;"), ZDX_SUCCESS);
    // Setting the action leaves the module as it was.
    EXPECT_EQ(c.scalar("SELECT module || '/' || action FROM v$session"), "01@ report.sql/loading");
}

TEST_F(Kavel, BlocksKeepTheUsersRulesAndTheSubset) {
    EXPECT_EQ(c.exec("BEGIN INSERT INTO dual VALUES ('Y'); END;"), ZDX_ERROR);
    EXPECT_EQ(c.code(), 1031);
    // The same refusal must hold for SQL that is only known when the block runs, so dynamic SQL
    // gives no way round the user's privileges.
    EXPECT_EQ(c.exec("BEGIN EXECUTE IMMEDIATE 'UPDATE SYS.ZDL_USERS SET PRIVILEGES = 0'; END;"), ZDX_ERROR);
    EXPECT_EQ(c.code(), 1031);
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM dual"), "1");
    // Each block uses a construct outside the supported subset, and construct is the text its
    // error must contain. For the table type that is REF CURSOR, not the word TABLE from the
    // block.
    struct Case {
        const char* block;
        const char* construct;
    } cases[] = {
        {"BEGIN GOTO done; END;", "GOTO"},
        {"DECLARE TYPE t IS TABLE OF NUMBER; BEGIN NULL; END;", "REF CURSOR"},
        {"DECLARE PROCEDURE p IS BEGIN NULL; END; BEGIN NULL; END;", "nested PROCEDURE"},
        {"BEGIN FORALL i IN 1..2 DELETE FROM dual; END;", "FORALL"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(c.exec(k.block), ZDX_ERROR) << k.block;
        // The code is the same for each case, and also for a call of an invalid unit, so only the
        // message text tells which construct was refused.
        EXPECT_EQ(c.code(), 6550) << k.block;
        EXPECT_NE(c.text().find(k.construct), std::string::npos) << c.text();
    }
}

}  // namespace
