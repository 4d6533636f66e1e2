// ROWNUM, MERGE, the single-row functions and the describe of a bind in a
// select list, through the call interface.
#include <string>
#include <vector>

#include "zdx_test_support.h"

namespace {

// Adds two helpers to the tester's connection: scores fills a small table, and flat turns a result
// into one string, so that a table of cases can hold its expected rows as plain text.
class ZdxDml : public zdxtest::TesterTest {
protected:
    // Rows of a query as "a,b;c,d".
    std::string flat(const std::string& sql) {
        // A query without rows gives an empty string. Columns are joined with commas and rows with
        // semicolons, in the order in which they were fetched.
        std::string out;
        for (const auto& row : c.rows(sql)) {
            if (!out.empty()) out += ";";
            for (size_t i = 0; i < row.size(); ++i) out += (i ? "," : "") + row[i];
        }
        return out;
    }
    // The insertion order ann, bob, cy, dee, eve differs from the order by pts, which is bob, dee,
    // ann, eve, cy. The ROWNUM tests depend on this: without an inner ORDER BY the numbers follow
    // the insertion order.
    void scores() {
        ASSERT_EQ(c.exec("CREATE TABLE scores (name VARCHAR2(10), pts NUMBER(5,1))"), ZDX_SUCCESS) << c.text();
        for (const char* v : {"('ann', 30)", "('bob', 10)", "('cy', 50)", "('dee', 20)", "('eve', 40)"})
            ASSERT_EQ(c.exec(std::string("INSERT INTO scores VALUES ") + v), ZDX_SUCCESS) << c.text();
    }
};

TEST_F(ZdxDml, RownumNumbersRowsBeforeTheBlocksOrder) {
    scores();
    // A number is given to a row that passes the rest of the WHERE, and moves on only when the row
    // is kept. So ROWNUM > 1 finds nothing, as the first candidate stays number 1, and ROWNUM <> 3
    // keeps two rows and then sticks at 3. For the same reason cy, filtered by name, has ROWNUM 1
    // and gives 10. An inner alias such as rn is an ordinary column by then, so rn > 3 works.
    struct Case {
        const char* sql;
        const char* rows;
    } cases[] = {
        {"SELECT name FROM (SELECT name FROM scores ORDER BY pts DESC) WHERE ROWNUM <= 3", "cy;eve;ann"},
        {"SELECT ROWNUM, name FROM (SELECT name FROM scores ORDER BY pts) WHERE ROWNUM < 3", "1,bob;2,dee"},
        {"SELECT name FROM (SELECT name FROM scores ORDER BY name) WHERE ROWNUM = 1", "ann"},
        {"SELECT name FROM scores WHERE ROWNUM > 1", ""},
        {"SELECT name FROM scores WHERE ROWNUM = 2", ""},
        {"SELECT name FROM scores WHERE ROWNUM >= 1 AND pts > 100", ""},
        {"SELECT COUNT(*) FROM scores WHERE ROWNUM <= 2", "2"},
        {"SELECT COUNT(*) FROM scores WHERE pts >= 30 AND 10 > ROWNUM", "3"},
        {"SELECT COUNT(*) FROM scores WHERE ROWNUM BETWEEN 1 AND 4", "4"},
        {"SELECT COUNT(*) FROM scores WHERE ROWNUM <> 3", "2"},
        {"SELECT COUNT(*) FROM scores s WHERE (ROWNUM <= 2) AND s.pts > 0", "2"},
        {"SELECT a.name FROM scores a, scores b WHERE ROWNUM <= 7 AND a.pts = 10", "bob;bob;bob;bob;bob"},
        // Three rows are numbered as they come, then sorted: each keeps its number.
        {"SELECT ROWNUM, name FROM scores WHERE ROWNUM <= 3 ORDER BY name DESC", "3,cy;2,bob;1,ann"},
        {"SELECT s.name FROM scores s WHERE s.pts > 10 AND ROWNUM <= 2 ORDER BY s.name DESC", "cy;ann"},
        {"SELECT ROWNUM, name FROM scores ORDER BY pts", "2,bob;4,dee;1,ann;5,eve;3,cy"},
        {"SELECT * FROM (SELECT name FROM scores WHERE ROWNUM <= 2) ORDER BY name DESC", "bob;ann"},
        {"SELECT COUNT(*) FROM (SELECT ROWNUM r, pts FROM scores WHERE ROWNUM <= 3 ORDER BY pts DESC)", "3"},
        {"SELECT ROWNUM * 10 FROM scores WHERE name = 'cy'", "10"},
        {"SELECT rn, name FROM (SELECT ROWNUM rn, name FROM (SELECT name FROM scores ORDER BY name)) WHERE rn > 3",
         "4,dee;5,eve"},
        {"SELECT ROWNUM FROM dual", "1"},
    };
    for (const auto& k : cases) EXPECT_EQ(flat(k.sql), k.rows) << k.sql << ": " << c.text();
    // A limit taken from a bind, and a ROWNUM that is a column of a table.
    ZDXStmt* st = c.prepare("SELECT name FROM (SELECT name FROM scores ORDER BY pts) WHERE ROWNUM <= :n");
    // The limit of 2 reaches the statement through the address of n, so it is known only at
    // execution and not when the text is prepared.
    int32_t n = 2;
    ZDXBind* b = nullptr;
    ASSERT_EQ(ZDXBindByName(st, &b, c.err, ":n", 2, &n, sizeof n, ZDX_EXT_INTEGER, nullptr,
                            nullptr, nullptr, 0, nullptr, 0),
              ZDX_SUCCESS)
        << c.text();
    EXPECT_EQ(c.rowsOf(st).size(), 2u);
    ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
    // ROWNUM is a NUMBER, with rows or without.
    for (const char* sql : {"SELECT ROWNUM FROM scores", "SELECT ROWNUM FROM scores WHERE ROWNUM > 1"}) {
        // Executing a query with zero iterations fetches no row but leaves the select list
        // described. The type can therefore be read even for ROWNUM > 1, which has no rows.
        ZDXStmt* q = c.prepare(sql);
        ASSERT_EQ(ZDXStmtExecute(c.svc, q, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
        void* p = nullptr;
        uint16_t type = 0;
        ASSERT_EQ(ZDXParamGet(q, ZDX_HTYPE_STMT, c.err, &p, 1), ZDX_SUCCESS);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &type, nullptr, ZDX_ATTR_DATA_TYPE, c.err);
        EXPECT_EQ(type, 2) << sql;
        ZDXStmtRelease(q, nullptr, nullptr, 0, 0);
    }
}

TEST_F(ZdxDml, RownumWhereItCannotBeNumbered) {
    // Code 3001 marks forms the engine refuses instead of numbering them wrongly: ROWNUM under an
    // OR, with a join that is sorted or aggregated, or in a branch of a UNION. The two cases with
    // code 0 do change the table, and the checks after the loop count on that.
    scores();
    struct Case {
        const char* sql;
        int32_t code;
    } cases[] = {
        {"SELECT name FROM scores WHERE ROWNUM <= 2 OR pts > 10", 3001},
        {"SELECT name FROM scores a, scores b WHERE ROWNUM <= 2 ORDER BY 1", 3001},
        {"SELECT COUNT(*) FROM scores a, scores b WHERE ROWNUM <= 7", 3001},
        {"SELECT name FROM scores WHERE ROWNUM <= 1 UNION SELECT name FROM scores", 3001},
        {"SELECT name FROM scores WHERE ROWNUM <= 'x'", 1722},
        {"UPDATE scores SET pts = (SELECT MAX(pts) FROM scores WHERE ROWNUM <= 2) WHERE name = 'dee'", 0},
        {"INSERT INTO scores SELECT name, pts FROM scores WHERE ROWNUM < 2", 0},
        {"UPDATE scores SET pts = 1 WHERE ROWNUM <= 1 OR pts > 0", 3001},
    };
    for (const auto& k : cases) EXPECT_EQ(failure(k.sql), k.code) << k.sql << ": " << c.text();
    // The subquery saw the first two rows, ann with 30 and bob with 10, so dee got 30. The refused
    // UPDATE after it would have set 1.
    EXPECT_EQ(flat("SELECT pts FROM scores WHERE name = 'dee'"), "30");
    // Five rows plus the single one that ROWNUM < 2 let through.
    EXPECT_EQ(flat("SELECT COUNT(*) FROM scores"), "6");
}

// UPDATE and DELETE with ROWNUM take their first rows; the rest of the
// WHERE chooses among them first.
TEST_F(ZdxDml, RownumInUpdateAndDelete) {
    scores();
    // ann, cy and eve have at least 30 points; the first two of them in insertion order are ann
    // and cy, so eve keeps her lower case. If ROWNUM were applied first, ann and bob would be the
    // candidates and cy would stay unchanged.
    ASSERT_EQ(failure("UPDATE scores s SET s.name = UPPER(s.name) WHERE s.pts >= 30 AND ROWNUM <= 2"), 0) << c.text();
    EXPECT_EQ(flat("SELECT name FROM scores ORDER BY pts"), "bob;dee;ANN;eve;CY");
    // Removes the first three rows as inserted, ANN, bob and CY, whatever their points.
    ASSERT_EQ(failure("DELETE FROM scores WHERE ROWNUM < 4"), 0) << c.text();
    EXPECT_EQ(flat("SELECT name FROM scores ORDER BY pts"), "dee;eve");
    // As in a query, no row ever gets past number 1, so the DELETE succeeds and removes nothing.
    ASSERT_EQ(failure("DELETE FROM scores WHERE ROWNUM > 1"), 0) << c.text();
    EXPECT_EQ(flat("SELECT COUNT(*) FROM scores"), "2");
}

// A qualified name inside a subquery over a subquery belongs to the block
// around it: a NUMBER column meets the subquery's plain number as a number.
TEST_F(ZdxDml, CorrelatedNumberThroughASubqueryOfASubquery) {
    scores();
    // The inner block yields the number 10, and bob is the one row whose pts equals it. The query
    // below compares the other way round, finds cy through 50, and takes the renamed row through
    // the OR.
    EXPECT_EQ(failure("UPDATE scores s SET name = 'ten' WHERE EXISTS "
                      "(SELECT 1 FROM (SELECT 10 AS p FROM dual) d WHERE s.pts = d.p)"),
              0)
        << c.text();
    EXPECT_EQ(flat("SELECT name FROM scores s WHERE EXISTS (SELECT 1 FROM (SELECT 50 AS p FROM dual) d "
                   "WHERE d.p = s.pts) OR name = 'ten' ORDER BY 1"),
              "cy;ten");
}

// Gives each MERGE test a target and a source that overlap in part: ids 2 and 3 are in both
// tables, 1 is only in stock and 4 only in delivery, so matched and unmatched rows both occur.
class ZdxMerge : public ZdxDml {
protected:
    void SetUp() override {
        ZdxDml::SetUp();
        // The target is stricter than the source: item is NOT NULL and holds 6 bytes where
        // delivery allows 10, and qty keeps one decimal. Values that are valid in delivery can
        // therefore be rounded or refused on the way in.
        ASSERT_EQ(c.exec("CREATE TABLE stock (id NUMBER(4) PRIMARY KEY, item VARCHAR2(6) NOT NULL, qty NUMBER(5,1))"),
                  ZDX_SUCCESS)
            << c.text();
        // There is no key on id here, so a test can add the same id twice to have one target row
        // matched by several source rows.
        ASSERT_EQ(c.exec("CREATE TABLE delivery (id NUMBER(4), item VARCHAR2(10), qty NUMBER)"), ZDX_SUCCESS) << c.text();
        for (const char* v : {"(1, 'nut', 10)", "(2, 'bolt', 5)", "(3, 'gear', 1)"})
            ASSERT_EQ(c.exec(std::string("INSERT INTO stock VALUES ") + v), ZDX_SUCCESS) << c.text();
        for (const char* v : {"(2, 'bolt', 4)", "(3, 'gear', -1)", "(4, 'cog', 7.25)"})
            ASSERT_EQ(c.exec(std::string("INSERT INTO delivery VALUES ") + v), ZDX_SUCCESS) << c.text();
    }
    // Runs a MERGE; its row count, or -code when it fails.
    int64_t merge(const std::string& sql) {
        // Uses its own statement handle instead of c.exec, because the row count and the function
        // code are attributes of the statement and must be read before it is released.
        ZDXStmt* st = c.prepare(sql);
        int32_t rc = ZDXStmtExecute(c.svc, st, c.err, 1, 0, nullptr, nullptr, 0);
        // The code is taken before the attribute reads, since these use the same error handle.
        int32_t code = rc == ZDX_SUCCESS ? 0 : c.code();
        uint64_t rows = 0;
        uint16_t fn = 0;
        ZDXAttrGet(st, ZDX_HTYPE_STMT, &rows, nullptr, ZDX_ATTR_UB8_ROW_COUNT, c.err);
        ZDXAttrGet(st, ZDX_HTYPE_STMT, &fn, nullptr, ZDX_ATTR_SQLFNCODE, c.err);
        ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
        // A failure comes back as a negative number, so 1400 gives -1400 and cannot be confused
        // with a row count. The function code 189 of a MERGE is checked only after a success.
        if (rc != ZDX_SUCCESS) return -code;
        EXPECT_EQ(fn, 189) << sql;
        return rows;
    }
    std::string stock() { return flat("SELECT id, item, qty FROM stock ORDER BY id"); }
};

TEST_F(ZdxMerge, BranchesCountsAndTheRowsTheyLeave) {
    // The count adds updated and inserted rows. In the first case bolt becomes 5 + 4 = 9, gear 1 -
    // 1 = 0, and cog is inserted with 7.25 rounded to 7.3, so the count is 3. A row that a WHERE
    // leaves out is not counted, and in the last case gear, updated and then deleted, counts once,
    // which with the insert makes 2.
    struct Case {
        const char* sql;
        int64_t count;
        const char* stock;
    } cases[] = {
        {"MERGE INTO stock s USING delivery d ON (s.id = d.id) "
         "WHEN MATCHED THEN UPDATE SET s.qty = s.qty + d.qty "
         "WHEN NOT MATCHED THEN INSERT (id, item, qty) VALUES (d.id, d.item, d.qty)",
         3, "1,nut,10;2,bolt,9;3,gear,0;4,cog,7.3"},
        {"MERGE INTO stock USING (SELECT id, qty * 2 AS q FROM delivery WHERE qty > 0) src ON (stock.id = src.id) "
         "WHEN NOT MATCHED THEN INSERT VALUES (src.id, 'new', src.q) "
         "WHEN MATCHED THEN UPDATE SET qty = src.q",
         2, "1,nut,10;2,bolt,8;3,gear,1;4,new,14.5"},
        {"MERGE INTO stock s USING delivery d ON (s.id = d.id) WHEN MATCHED THEN UPDATE SET item = "
         "CASE WHEN d.qty > 0 THEN UPPER(d.item) ELSE 'none' END WHERE d.qty > 0",
         1, "1,nut,10;2,BOLT,5;3,gear,1"},
        {"MERGE INTO stock s USING delivery d ON (s.id = d.id) WHEN NOT MATCHED THEN INSERT (id, item) "
         "VALUES (d.id, d.item) WHERE d.qty > 100",
         0, "1,nut,10;2,bolt,5;3,gear,1"},
        // DELETE WHERE sees the updated values and takes only updated rows:
        // the inserted row 4 has qty 0 too and stays.
        {"MERGE INTO stock s USING (SELECT id, item, 0 AS qty FROM delivery) d ON (s.id = d.id) "
         "WHEN MATCHED THEN UPDATE SET s.qty = s.qty + d.qty - 1 WHERE s.id > 2 DELETE WHERE s.qty = 0 "
         "WHEN NOT MATCHED THEN INSERT (id, item, qty) VALUES (d.id, d.item, d.qty)",
         2, "1,nut,10;2,bolt,5;4,cog,0"},
    };
    for (const auto& k : cases) {
        // Each case starts from the rows of SetUp, because the rollback at the end of the loop
        // takes back what the MERGE did. Without it the expected stock of a case would depend on
        // those before it.
        ASSERT_EQ(c.exec("SAVEPOINT before_case"), ZDX_SUCCESS) << c.text();
        EXPECT_EQ(merge(k.sql), k.count) << k.sql << ": " << c.text();
        EXPECT_EQ(stock(), k.stock) << k.sql;
        ASSERT_EQ(c.exec("ROLLBACK TO SAVEPOINT before_case"), ZDX_SUCCESS) << c.text();
    }
}

TEST_F(ZdxMerge, RefusalsUndoTheWholeStatement) {
    // Two source rows now match stock row 1, which makes the first case fail with 30926. Cases
    // that are to fail for another reason leave these rows out with id > 1 or id = 4.
    ASSERT_EQ(c.exec("INSERT INTO delivery VALUES (1, 'nut', 1)"), ZDX_SUCCESS) << c.text();
    ASSERT_EQ(c.exec("INSERT INTO delivery VALUES (1, 'nut', 2)"), ZDX_SUCCESS) << c.text();
    // The run-time refusals come from the limits of stock: 'sprocket' has 8 characters for 6, a
    // missing item violates NOT NULL, and 99999 exceeds NUMBER(5,1), which ends at 9999.9. The
    // last three are syntax errors: ON without parentheses, no WHEN branch, and SET without an
    // equals sign.
    struct Case {
        const char* sql;
        int32_t code;
    } cases[] = {
        {"MERGE INTO stock s USING delivery d ON (s.id = d.id) WHEN MATCHED THEN UPDATE SET qty = d.qty", 30926},
        {"MERGE INTO stock s USING delivery d ON (s.id = d.id) WHEN MATCHED THEN UPDATE SET s.id = d.id + 10", 38104},
        // The inserts come after the update: the update is undone with them.
        {"MERGE INTO stock s USING (SELECT * FROM delivery WHERE id > 1) d ON (s.id = d.id) "
         "WHEN MATCHED THEN UPDATE SET qty = 0 WHEN NOT MATCHED THEN INSERT VALUES (d.id, 'sprocket', 1)",
         12899},
        {"MERGE INTO stock s USING (SELECT * FROM delivery WHERE id > 1) d ON (s.id = d.id) "
         "WHEN NOT MATCHED THEN INSERT (id, qty) VALUES (d.id, 1)",
         1400},
        {"MERGE INTO stock s USING (SELECT * FROM delivery WHERE id = 4) d ON (s.id = d.id) "
         "WHEN NOT MATCHED THEN INSERT VALUES (d.id, 'x', 99999)",
         1438},
        {"MERGE INTO stock s USING (SELECT * FROM delivery WHERE id > 1) d ON (s.id = d.id) "
         "WHEN MATCHED THEN UPDATE SET nosuch = 1",
         904},
        {"MERGE INTO stock s USING delivery d ON s.id = d.id WHEN MATCHED THEN UPDATE SET qty = 1", 906},
        {"MERGE INTO stock s USING delivery d ON (s.id = d.id)", 905},
        {"MERGE INTO stock s USING delivery d ON (s.id = d.id) WHEN MATCHED THEN UPDATE SET qty 1", 927},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(merge(k.sql), -k.code) << k.sql << ": " << c.text();
        // No savepoint is needed in this loop: a failed MERGE must leave the table as SetUp filled
        // it, and comparing after each case shows which one did not.
        EXPECT_EQ(stock(), "1,nut,10;2,bolt,5;3,gear,1") << k.sql;
    }
    EXPECT_EQ(failure("MERGE INTO stock s USING delivery d ON (s.id = d.id) WHEN MATCHED THEN UPDATE SET s.id = 1"),
              38104);
    // The message names the column by the alias used in the statement, S, and not by the table's
    // name.
    EXPECT_NE(c.text().find("\"S\".\"ID\""), std::string::npos) << c.text();
    // The error points into the MERGE's own text.
    const std::string bad = "MERGE INTO stock s USING (SELECT * FROM delivery WHERE id > 1) d ON (s.id = d.id) "
                            "WHEN MATCHED THEN UPDATE SET qty = nosuch";
    EXPECT_EQ(failure(bad), 904);
    uint16_t offset = 0;
    // failure gives back only the code, so the statement is run once more on a handle of its own,
    // from which the error position can be read. The result of the execution is ignored because
    // the failure has just been checked.
    ZDXStmt* st = c.prepare(bad);
    ZDXStmtExecute(c.svc, st, c.err, 1, 0, nullptr, nullptr, 0);
    ZDXAttrGet(st, ZDX_HTYPE_STMT, &offset, nullptr, ZDX_ATTR_PARSE_ERROR_OFFSET, c.err);
    ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
    // The position counts from 0, like std::string::find, so the two compare directly.
    EXPECT_EQ(offset, bad.find("nosuch"));
}

TEST_F(ZdxMerge, BindsByNameReachEveryPiece) {
    // :q stands in both the UPDATE and the INSERT but is bound once; a bind by name serves all its
    // places. :id sits in the source query, so the binds reach all three parts of the statement.
    ZDXStmt* st = c.prepare("MERGE INTO stock s USING (SELECT :id AS id FROM dual) d ON (s.id = d.id) "
                            "WHEN MATCHED THEN UPDATE SET qty = :q WHEN NOT MATCHED THEN INSERT VALUES (d.id, :item, :q)");
    // One array element per iteration. The size passed with each bind is that of a single element,
    // which is also the step from one iteration's value to the next: 4 bytes for the numbers and 8
    // for each text.
    int32_t ids[2] = {3, 9}, qty[2] = {42, 42};
    char item[2][8] = {"pin", "pin"};
    ZDXBind* b = nullptr;
    ASSERT_EQ(ZDXBindByName(st, &b, c.err, ":id", 3, ids, sizeof ids[0], ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0,
                            nullptr, 0),
              ZDX_SUCCESS);
    // Bind names ignore case: :Q binds the :q of the statement. The length given counts the colon.
    ASSERT_EQ(ZDXBindByName(st, &b, c.err, ":Q", 2, qty, sizeof qty[0], ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0,
                            nullptr, 0),
              ZDX_SUCCESS);
    ASSERT_EQ(ZDXBindByName(st, &b, c.err, ":item", 5, item, sizeof item[0], ZDX_EXT_STRING, nullptr, nullptr, nullptr, 0,
                            nullptr, 0),
              ZDX_SUCCESS);
    // Two iterations: the first updates row 3, the second inserts row 9.
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 2, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    // The count is the sum over both iterations, one row updated and one inserted.
    uint64_t rows = 0;
    ZDXAttrGet(st, ZDX_HTYPE_STMT, &rows, nullptr, ZDX_ATTR_UB8_ROW_COUNT, c.err);
    EXPECT_EQ(rows, 2u);
    ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
    EXPECT_EQ(stock(), "1,nut,10;2,bolt,5;3,gear,42;9,pin,42");
}

TEST_F(ZdxMerge, InAKavelBlockWithLocalsAndBinds) {
    // SQL%ROWCOUNT exists only inside the block, so the block stores it in this table, where the
    // test can read it afterwards.
    ASSERT_EQ(c.exec("CREATE TABLE merged (n NUMBER)"), ZDX_SUCCESS) << c.text();
    // The local variable extra is used in both branches: bolt becomes 4 + 100 = 104, gear -1 + 100
    // = 99, and cog is inserted with 100 itself. Two updates and one insert make the row count 3.
    ASSERT_EQ(c.exec("DECLARE extra NUMBER := 100; BEGIN "
                     "MERGE INTO stock s USING delivery d ON (s.id = d.id) "
                     "WHEN MATCHED THEN UPDATE SET qty = d.qty + extra "
                     "WHEN NOT MATCHED THEN INSERT (id, item, qty) VALUES (d.id, d.item, extra); "
                     "INSERT INTO merged VALUES (SQL%ROWCOUNT); END;"),
              ZDX_SUCCESS)
        << c.text();
    EXPECT_EQ(c.scalar("SELECT n FROM merged"), "3");
    EXPECT_EQ(stock(), "1,nut,10;2,bolt,104;3,gear,99;4,cog,100");
}

// Numbers are decimal and keep far more digits than a double could: the 23 digits in NVL and the
// 38 in ABS come back unchanged. Text functions count characters, so LENGTH('héllo') is 5 and LPAD
// pads 'é' with two stars to reach 3. ASCII and CHR work on the encoded bytes instead: 'é' is 195
// and 169, and 195 * 256 + 169 = 50089.
TEST_F(ZdxDml, SingleRowFunctionsAsTheServerHasThem) {
    // Some less obvious rules: DECODE takes NULL as equal to NULL. The first argument of LEAST and
    // GREATEST sets the type, so LEAST('10', 9) compares text and gives 10. ROUND moves halves
    // away from zero, and MOD takes the sign of the dividend and returns it unchanged for a
    // divisor of 0. SUBSTR treats position 0 as 1 and counts negative ones from the end. INSTR
    // with a negative start searches backwards but still reports the position from the front.
    struct Case {
        const char* expression;
        const char* value;
    } cases[] = {
        {"NVL(NULL, 'a')", "a"},
        {"NVL(12345678901234567890123, 1)", "12345678901234567890123"},
        {"NVL2(NULL, 'x', 'y')", "y"},
        {"NVL2(0, 'x', 'y')", "x"},
        {"COALESCE(NULL, '', 3)", "3"},
        {"DECODE(2, 1, 'one', 2, 'two', 'other')", "two"},
        {"DECODE(NULL, NULL, 'null', 'x')", "null"},
        {"DECODE(5, 1, 'a')", "<null>"},
        {"CASE 2 WHEN 1 THEN 'a' WHEN 2 THEN 'b' END", "b"},
        {"CASE 3 WHEN 1 THEN 'a' END", "<null>"},
        {"CASE WHEN 1 = 0 THEN 'a' ELSE 'z' END", "z"},
        {"GREATEST(3, 10, 2.5)", "10"},
        {"GREATEST('apple', 'pear')", "pear"},
        {"GREATEST(1, NULL)", "<null>"},
        {"LEAST(3, 10, 2.5)", "2.5"},
        {"LEAST('10', 9)", "10"},
        {"GREATEST(10, '9')", "10"},
        {"ROUND(2.5)", "3"},
        {"ROUND(-2.5)", "-3"},
        {"ROUND(1234.5678, 2)", "1234.57"},
        {"ROUND(1234.5678, -2)", "1200"},
        {"ROUND(12345678901234567890.123456789, 5)", "12345678901234567890.12346"},
        {"TRUNC(1234.5678, 2)", "1234.56"},
        {"TRUNC(-1.9)", "-1"},
        {"TRUNC(1299, -2)", "1200"},
        {"MOD(11, 4)", "3"},
        {"MOD(-11, 4)", "-3"},
        {"MOD(11, -4)", "3"},
        {"MOD(5, 0)", "5"},
        {"MOD(7.5, 2)", "1.5"},
        {"MOD(12345678901234567890123, 10)", "3"},
        {"ABS(-12.5)", "12.5"},
        {"ABS(-99999999999999999999999999999999999999)", "99999999999999999999999999999999999999"},
        {"SIGN(-3)", "-1"},
        {"SIGN(0)", "0"},
        {"SIGN(-0.000000000000000000001)", "-1"},
        {"CEIL(1.2)", "2"},
        {"CEIL(-1.2)", "-1"},
        {"CEIL(12345678901234567890.1)", "12345678901234567891"},
        {"FLOOR(-1.2)", "-2"},
        {"FLOOR(1.8)", "1"},
        {"POWER(2, 10)", "1024"},
        {"POWER(10, 20)", "100000000000000000000"},
        {"POWER(2, -1)", ".5"},
        {"SQRT(16)", "4"},
        {"ROUND(SQRT(2), 20)", "1.4142135623730950488"},
        {"UPPER('abc')", "ABC"},
        {"LOWER('ÄBC')", "äbc"},
        {"UPPER('äbc')", "ÄBC"},
        {"INITCAP('hello wORLD')", "Hello World"},
        {"INITCAP('o''neil-smith')", "O'Neil-Smith"},
        {"LENGTH('héllo')", "5"},
        {"LENGTH('')", "<null>"},
        {"SUBSTR('abcdef', -3, 2)", "de"},
        {"SUBSTR('abcdef', 0, 2)", "ab"},
        {"SUBSTR('abc', 5)", "<null>"},
        {"SUBSTR('abcdef', 2, -1)", "<null>"},
        {"SUBSTR('héllo', 2, 3)", "éll"},
        {"INSTR('banana', 'an')", "2"},
        {"INSTR('banana', 'an', 1, 2)", "4"},
        {"INSTR('banana', 'an', -1)", "4"},
        {"INSTR('banana', 'an', -1, 2)", "2"},
        {"INSTR('banana', 'x')", "0"},
        {"INSTR('héllo', 'l')", "3"},
        {"INSTR('abc', 'b', 0)", "0"},
        {"REPLACE('banana', 'an', 'X')", "bXXa"},
        {"REPLACE('banana', 'a')", "bnn"},
        {"REPLACE('abc', 'b', NULL)", "ac"},
        {"REPLACE('aaa', 'a')", "<null>"},
        {"TRIM('  x  ')", "x"},
        {"TRIM(LEADING '0' FROM '00120')", "120"},
        {"TRIM(TRAILING '0' FROM '1200')", "12"},
        {"TRIM(BOTH 'x' FROM 'xxaxx')", "a"},
        {"TRIM('x' FROM 'xax')", "a"},
        {"TRIM(LEADING FROM '  a ')", "a "},
        {"LTRIM('xxyabc', 'xy')", "abc"},
        {"RTRIM('abcxyx', 'xy')", "abc"},
        {"LTRIM('  a')", "a"},
        {"RTRIM('xx', 'x')", "<null>"},
        {"LPAD('7', 3, '0')", "007"},
        {"LPAD('abcdef', 3)", "abc"},
        {"RPAD('ab', 5, 'xy')", "abxyx"},
        {"LPAD('é', 3, '*')", "**é"},
        {"RPAD('x', 0)", "<null>"},
        {"CHR(65)", "A"},
        {"ASCII('A')", "65"},
        {"ASCII('é')", "50089"},
        {"CHR(50089)", "é"},
        {"TO_NUMBER('12.50')", "12.5"},
        {"TO_NUMBER('1,234.5', '9,999.9')", "1234.5"},
        {"TO_NUMBER('123456789012345678901234567890.5')", "123456789012345678901234567890.5"},
        {"CONCAT('a', NULL)", "a"},
        {"CONCAT(NULL, NULL)", "<null>"},
        {"CONCAT('a', 1)", "a1"},
        {"XS_SYS_CONTEXT('XS$SESSION', 'username')", "XS$NULL"},
        {"XS_SYS_CONTEXT('XS$SESSION', 'SESSION_ID')", "<null>"},
    };
    // Values are compared as the text the server makes of them, so the expected form has no
    // trailing zeros and no zero before the point: TO_NUMBER('12.50') is 12.5 and POWER(2, -1) is
    // .5.
    for (const auto& k : cases)
        EXPECT_EQ(c.scalar(std::string("SELECT ") + k.expression + " FROM dual"), k.value) << k.expression << ": " << c.text();
    // Three kinds of refusal are kept apart: 1428 for a number outside a function's range, such as
    // occurrence 0 in INSTR, 1722 for text that is no number, and 909 for too few arguments.
    struct Failure {
        const char* expression;
        int32_t code;
    } failures[] = {
        {"SQRT(-1)", 1428},
        {"INSTR('abc', 'b', 1, 0)", 1428},
        {"TO_NUMBER('abc')", 1722},
        {"MOD('x', 2)", 1722},
        {"SUBSTR('abc')", 909},
        {"NVL(1)", 909},
    };
    for (const auto& k : failures)
        EXPECT_EQ(failure(std::string("SELECT ") + k.expression + " FROM dual"), k.code) << k.expression << ": " << c.text();
}

TEST_F(ZdxDml, ABindInTheSelectListIsDescribedAsItsBindDeclaresIt) {
    // A 20-byte VARCHAR2 holding 2 bytes, a 12-character one, a number, and
    // the same bind inside an expression (measured from its value).
    char text[20] = "ab";
    // The lengths give what the buffers hold at present, 2 and 1 bytes. The describe must report
    // the declared sizes of 20 and 48 instead, which is why buffer size and content differ so
    // clearly.
    uint16_t textLength = 2, charsLength = 1;
    char chars[48] = "x";
    int32_t n = 7;
    ZDXStmt* st = c.prepare("SELECT :v, :w label, :n, :v || 'x' FROM dual");
    ZDXBind* b = nullptr;
    ASSERT_EQ(ZDXBindByName(st, &b, c.err, ":v", 2, text, sizeof text, ZDX_EXT_VARCHAR2, nullptr, &textLength,
                            nullptr, 0, nullptr, 0),
              ZDX_SUCCESS);
    ASSERT_EQ(ZDXBindByName(st, &b, c.err, ":w", 2, chars, sizeof chars, ZDX_EXT_VARCHAR2, nullptr, &charsLength,
                            nullptr, 0, nullptr, 0),
              ZDX_SUCCESS);
    uint32_t maxChars = 12;
    // Has to come before the next bind: b is used again for each one, and here it still refers to
    // :w. The limit of 12 characters is what makes that column described in characters.
    ASSERT_EQ(ZDXAttrSet(b, ZDX_HTYPE_BIND, &maxChars, sizeof maxChars, ZDX_ATTR_MAXCHAR_SIZE, c.err), ZDX_SUCCESS);
    ASSERT_EQ(ZDXBindByName(st, &b, c.err, ":n", 2, &n, sizeof n, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0,
                            nullptr, 0),
              ZDX_SUCCESS);
    // With ZDX_DESCRIBE_ONLY the statement is described and not run for rows, yet the binds must
    // be in place already, since the column types and sizes come from them.
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, ZDX_DESCRIBE_ONLY), ZDX_SUCCESS) << c.text();
    // One entry for each select item: :v with its 20 bytes, :w with 48 bytes and 12 characters, :n
    // as a NUMBER of 22 bytes, and the expression, for which the size is left at 0 and not
    // compared.
    struct Want {
        uint16_t type, size, charSize;
        uint8_t charUsed;
    } want[] = {{1, 20, 0, 0}, {1, 48, 12, 1}, {2, 22, 0, 0}, {1, 0, 0, 0}};
    for (uint32_t i = 1; i <= 4; ++i) {
        void* p = nullptr;
        ASSERT_EQ(ZDXParamGet(st, ZDX_HTYPE_STMT, c.err, &p, i), ZDX_SUCCESS);
        // The variables have the widths the attributes are written in, and start at 0 so that
        // nothing is left over from the column before.
        uint16_t type = 0, size = 0, charSize = 0;
        uint8_t charUsed = 0;
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &type, nullptr, ZDX_ATTR_DATA_TYPE, c.err);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &size, nullptr, ZDX_ATTR_DATA_SIZE, c.err);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &charSize, nullptr, ZDX_ATTR_CHAR_SIZE, c.err);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &charUsed, nullptr, ZDX_ATTR_CHAR_USED, c.err);
        const Want& w = want[i - 1];
        EXPECT_EQ(type, w.type) << i;
        // The size of the fourth column depends on the current value of :v, so only its type and
        // its character flag are checked.
        if (i < 4) {
            EXPECT_EQ(size, w.size) << i;
        }
        EXPECT_EQ(charUsed, w.charUsed) << i;
        // The character size is compared only where the length is declared in characters, which
        // here is the second column.
        if (w.charUsed) {
            EXPECT_EQ(charSize, w.charSize) << i;
        }
    }
    ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
}

}  // namespace
