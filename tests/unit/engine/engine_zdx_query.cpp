// Queries through the call interface: array fetch into strided buffers in
// batches, NULLs, the final partial batch, describe of declared and
// computed select items, binds by position and name, and errors with their
// offsets.
#include <cstring>

#include "platform/number/number.h"
#include "zdx_test_support.h"

namespace {

using zdxtest::Connection;
using enginetest::kTestPassword;

// Each test gets its own fixture object, so each starts with a fresh connection logged on as
// tester. The tests create tables with the same short names, such as t, and so count on the base
// fixture for a clean start.
class ZdxQuery : public zdxtest::ZdxTest {
protected:
    // The base class sets up first because the logon needs what it provides. A failed assertion
    // here is fatal, and the test framework then skips the test body, so no test runs on a
    // connection that is not logged on.
    void SetUp() override {
        ZdxTest::SetUp();
        ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << c.text();
    }
    // Table T with 137 rows: ID 1..137, NAME 'row <id>' or NULL for every seventh row.
    void fill137() {
        ASSERT_EQ(c.exec("CREATE TABLE t (id NUMBER(5) NOT NULL, name VARCHAR2(20))"), ZDX_SUCCESS) << c.text();
        // The recursive WITH starts at 1 and adds one while i is below 137, so the last row it
        // makes is 137. MOD(i, 7) = 0 holds for 7, 14 and so on up to 133, which leaves 19 rows
        // with a NULL name.
        ASSERT_EQ(c.exec("INSERT INTO t WITH n(i) AS (SELECT 1 FROM dual UNION ALL SELECT i + 1 FROM n WHERE i < 137) "
                         "SELECT i, CASE WHEN MOD(i, 7) = 0 THEN NULL ELSE 'row ' || i END FROM n"),
                  ZDX_SUCCESS)
            << c.text();
    }
    // The tests pass its error handle c.err to their calls, and c.code() and c.text() report from
    // it. Read them straight after the call in question, before another call uses the same handle.
    Connection c;
};

TEST_F(ZdxQuery, ArrayFetchInBatchesWithNullsAndAFinalPartialBatch) {
    fill137();
    // The sizes cover different endings. 137 is a multiple of 1, so the end can come as a fetch
    // without rows. 15 gives nine full batches and 2 rows over, and 100 gives one full batch and
    // 37 over.
    for (uint32_t batch : {1u, 15u, 100u}) {
        ZDXStmt* st = c.prepare("SELECT id, name FROM t ORDER BY id");
        // Zero iterations run the query without fetching, so the output buffers can be defined
        // afterwards and the rows come through ZDXStmtFetch2.
        ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
        // One record per row: the id as an integer and the name as text, side by side.
        struct Row {
            int32_t id;
            // Twenty characters, the declared width of the column, plus the terminator that
            // ZDX_EXT_STRING adds.
            char name[21];
            int16_t idInd, nameInd;
            uint32_t idLen, nameLen;
        };
        // The defines below keep pointers into this vector, so it must not grow or be reassigned
        // until the last fetch is done. It holds exactly one batch, the most that one fetch may
        // write.
        std::vector<Row> rows(batch);
        ZDXDefine *d1 = nullptr, *d2 = nullptr;
        ASSERT_EQ(ZDXDefineByPos2(st, &d1, c.err, 1, &rows[0].id, 4, ZDX_EXT_INTEGER, &rows[0].idInd, &rows[0].idLen,
                                  nullptr, 0),
                  ZDX_SUCCESS);
        ASSERT_EQ(ZDXDefineByPos2(st, &d2, c.err, 2, rows[0].name, 21, ZDX_EXT_STRING, &rows[0].nameInd,
                                  &rows[0].nameLen, nullptr, 0),
                  ZDX_SUCCESS);
        // The strides are for the value, the indicator and the length. Each is a whole Row, so the
        // values of row r land in rows[r] and not right behind those of the row before. The last
        // stride is 0 because no return code array was given.
        ZDXDefineArrayOfStruct(d1, c.err, sizeof(Row), sizeof(Row), sizeof(Row), 0);
        ZDXDefineArrayOfStruct(d2, c.err, sizeof(Row), sizeof(Row), sizeof(Row), 0);
        uint64_t seen = 0;
        int32_t rc;
        do {
            rc = ZDXStmtFetch2(st, c.err, batch, ZDX_FETCH_NEXT, 0, 0);
            ASSERT_TRUE(rc == ZDX_SUCCESS || rc == ZDX_NO_DATA) << c.text();
            // The row count attribute is the running total of the statement, not the size of the
            // last batch, so the rows of this fetch are the difference. With batches of 15 the
            // last fetch gives 137 - 135 = 2.
            uint64_t total = 0;
            ASSERT_EQ(ZDXAttrGet(st, ZDX_HTYPE_STMT, &total, nullptr, ZDX_ATTR_UB8_ROW_COUNT, c.err), ZDX_SUCCESS);
            uint64_t got = total - seen;
            // Success promises a full batch. A short batch comes with ZDX_NO_DATA, which is why
            // the rows are checked below before the loop looks at rc. Stopping at ZDX_NO_DATA
            // first would miss the last 2 or 37 rows.
            if (rc == ZDX_SUCCESS) {
                EXPECT_EQ(got, batch);
            }
            for (uint64_t r = 0; r < got; ++r) {
                const Row& row = rows[r];
                // ORDER BY id makes the id follow from the position. In the second batch of 100, r
                // = 36 gives 100 + 36 + 1 = 137.
                uint64_t id = seen + r + 1;
                EXPECT_EQ(row.id, static_cast<int32_t>(id));
                // For a NULL the indicator is -1 and the length 0. The name buffer is not looked
                // at, since it may still hold the text of an earlier batch.
                if (id % 7 == 0) {
                    EXPECT_EQ(row.nameInd, -1);
                    EXPECT_EQ(row.nameLen, 0u);
                } else {
                    EXPECT_EQ(row.nameInd, 0);
                    EXPECT_EQ(std::string(row.name), "row " + std::to_string(id));
                    // The length leaves out the terminator: 'row 8' reports 5.
                    EXPECT_EQ(row.nameLen, std::string(row.name).size());
                }
            }
            seen = total;
        } while (rc == ZDX_SUCCESS);
        EXPECT_EQ(rc, ZDX_NO_DATA) << "batch " << batch;
        EXPECT_EQ(seen, 137u) << "batch " << batch;
        // Another fetch after the end: no data, no rows.
        EXPECT_EQ(ZDXStmtFetch2(st, c.err, batch, ZDX_FETCH_NEXT, 0, 0), ZDX_NO_DATA);
        ZDXStmtRelease(st, c.err, nullptr, 0, 0);
    }
}

TEST_F(ZdxQuery, CutValuesAndNullWithoutIndicator) {
    ASSERT_EQ(c.exec("CREATE TABLE w (s VARCHAR2(30), n NUMBER)"), ZDX_SUCCESS);
    ASSERT_EQ(c.exec("INSERT INTO w VALUES ('abcdefghij', NULL)"), ZDX_SUCCESS);
    // Column n is NULL and gets no define in this first part. The fetch must not complain about
    // it, so the result below is about s alone.
    ZDXStmt* st = c.prepare("SELECT s, n FROM w");
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS);
    // Room for four characters and the terminator, so the ten characters of the stored value have
    // to be cut to 'abcd'.
    char s[5];
    int16_t ind = 0;
    uint32_t len = 0;
    uint16_t rcode = 0;
    ZDXDefine* d = nullptr;
    ZDXDefineByPos2(st, &d, c.err, 1, s, sizeof s, ZDX_EXT_STRING, &ind, &len, &rcode, 0);
    // A cut value is a warning and not an error: the row is delivered, and code 1406 shows both in
    // the error handle and in the return code of the column.
    EXPECT_EQ(ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0), ZDX_SUCCESS_WITH_INFO);
    EXPECT_EQ(c.code(), 1406);
    EXPECT_EQ(std::string(s), "abcd");
    // For a cut value the indicator holds the full length before the cut, from which a caller can
    // tell how large a buffer it needs.
    EXPECT_EQ(ind, 10);
    EXPECT_EQ(rcode, 1406);
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);

    st = c.prepare("SELECT n FROM w");
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS);
    char nbuf[40];
    // The same NULL is now fetched with a length but without an indicator. The length cannot tell
    // a NULL from an empty text, so the fetch fails with 1405.
    ZDXDefineByPos2(st, &d, c.err, 1, nbuf, sizeof nbuf, ZDX_EXT_STRING, nullptr, &len, nullptr, 0);
    EXPECT_EQ(ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0), ZDX_ERROR);
    EXPECT_EQ(c.code(), 1405);
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);
}

// What one select item reports about itself. ZDXAttrGet writes through an untyped pointer, so the
// width of each field has to match its attribute; a field of another width would be filled in part
// or overrun.
struct DescribedItem {
    std::string name;
    uint16_t type, size;
    int16_t precision;
    int8_t scale;
    uint8_t nullable, charUsed;
    // The length in characters, whereas size is in bytes.
    uint16_t charSize;
};

// Runs the statement in the given mode and reads its select items through the parameter handles,
// which count from 1. It checks with EXPECT because the fatal ASSERT macros need a function that
// returns void. Callers therefore assert the number of items before they index the result.
std::vector<DescribedItem> describe(Connection& c, const std::string& sql, uint32_t mode = 0) {
    std::vector<DescribedItem> out;
    ZDXStmt* st = c.prepare(sql);
    EXPECT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, mode), ZDX_SUCCESS) << c.text();
    uint32_t n = 0;
    ZDXAttrGet(st, ZDX_HTYPE_STMT, &n, nullptr, ZDX_ATTR_PARAM_COUNT, c.err);
    for (uint32_t i = 1; i <= n; ++i) {
        void* p = nullptr;
        EXPECT_EQ(ZDXParamGet(st, ZDX_HTYPE_STMT, c.err, &p, i), ZDX_SUCCESS);
        DescribedItem d{};
        const char* name = nullptr;
        uint32_t len = 0;
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &name, &len, ZDX_ATTR_NAME, c.err);
        // The name comes as a pointer and a length, so it is not taken to be terminated. It is
        // copied here, before the statement it was read from is released.
        d.name.assign(name, len);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &d.type, nullptr, ZDX_ATTR_DATA_TYPE, c.err);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &d.size, nullptr, ZDX_ATTR_DATA_SIZE, c.err);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &d.precision, nullptr, ZDX_ATTR_PRECISION, c.err);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &d.scale, nullptr, ZDX_ATTR_SCALE, c.err);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &d.nullable, nullptr, ZDX_ATTR_IS_NULL, c.err);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &d.charUsed, nullptr, ZDX_ATTR_CHAR_USED, c.err);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &d.charSize, nullptr, ZDX_ATTR_CHAR_SIZE, c.err);
        out.push_back(d);
    }
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);
    return out;
}

TEST_F(ZdxQuery, DescribeReportsDeclaredTypesAndNamesComputedItems) {
    ASSERT_EQ(c.exec("CREATE TABLE staff (sname VARCHAR2(10 CHAR) NOT NULL, code CHAR(3), sal NUMBER(7,2), "
                     "hired DATE, notes CLOB, pic BLOB, r RAW(16), f BINARY_DOUBLE, txt LONG, \"Mixed\" NUMBER)"),
              ZDX_SUCCESS)
        << c.text();
    auto items = describe(c, "SELECT * FROM staff");
    ASSERT_EQ(items.size(), 10u);
    // The expected columns in the order of the CREATE TABLE, since SELECT * keeps that order. A
    // bare NUMBER is told apart by precision 0 and scale -127, while NUMBER(7,2) reports 7 and 2.
    // The quoted name keeps its mixed case, and the others come back in upper case.
    struct Want {
        const char* name;
        uint16_t type, size;
        int16_t precision;
        int8_t scale;
        uint8_t nullable;
    } want[] = {
        {"SNAME", 1, 40, 0, 0, 0}, {"CODE", 96, 3, 0, 0, 1},   {"SAL", 2, 22, 7, 2, 1},
        {"HIRED", 12, 7, 0, 0, 1}, {"NOTES", 112, 4000, 0, 0, 1}, {"PIC", 113, 4000, 0, 0, 1},
        {"R", 23, 16, 0, 0, 1},    {"F", 101, 8, 0, 0, 1},    {"TXT", 8, 0, 0, 0, 1},
        {"Mixed", 2, 22, 0, -127, 1},
    };
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].name, want[i].name);
        EXPECT_EQ(items[i].type, want[i].type) << want[i].name;
        EXPECT_EQ(items[i].size, want[i].size) << want[i].name;
        EXPECT_EQ(items[i].precision, want[i].precision) << want[i].name;
        EXPECT_EQ(items[i].scale, want[i].scale) << want[i].name;
        EXPECT_EQ(items[i].nullable, want[i].nullable) << want[i].name;
    }
    // SNAME is declared as 10 CHAR, so it reports 10 characters here, while its size above is 40
    // bytes: four bytes for each character in UTF-8.
    EXPECT_EQ(items[0].charUsed, 1);
    EXPECT_EQ(items[0].charSize, 10);

    // An item with an alias takes the alias in upper case. One without takes its own text in upper
    // case with the blanks removed: '1 + 2' becomes 1+2, and even the literal in nvl(null, 'xy')
    // turns into 'XY'.
    auto computed = describe(c, "select sysdate, 'abc' lit, 1 + 2, user, nvl(null, 'xy'), count(*) from dual");
    ASSERT_EQ(computed.size(), 6u);
    EXPECT_EQ(computed[0].name, "SYSDATE");
    EXPECT_EQ(computed[0].type, 12);
    EXPECT_EQ(computed[1].name, "LIT");
    EXPECT_EQ(computed[1].type, 1);
    EXPECT_EQ(computed[1].size, 3);
    EXPECT_EQ(computed[2].name, "1+2");
    EXPECT_EQ(computed[2].type, 2);
    EXPECT_EQ(computed[3].name, "USER");
    // Six is the length of TESTER, the user logged on in SetUp.
    EXPECT_EQ(computed[3].size, 6);
    EXPECT_EQ(computed[4].name, "NVL(NULL,'XY')");
    EXPECT_EQ(computed[5].name, "COUNT(*)");

    // A text expression is as wide as the widest value its form can give,
    // not as the first row happens to be.
    struct Width {
        const char* sql;
        uint16_t size;
    } widths[] = {
        {"select decode(1, 1, 'boolean', 2, 'string', 'big integer') from dual", 11},
        {"select decode(2, 1, 'ab', 2, 'c') from dual", 2},
        {"select case when 1 = 1 then 'x' else 'yyyy' end from dual", 4},
        {"select nvl('a', 'bcd') from dual", 3},
        {"select 'x' || decode(1, 1, 'ab') || sname from staff", 43},
        {"select 'a' from dual union select 'bbbbb' from dual", 5},
        {"select t from (select case 1 when 1 then 'ab' else 'abcdef' end t from dual)", 6},
    };
    // The first query returns 'boolean' with 7 characters but must report the 11 of 'big integer'.
    // The one over staff adds 1 for 'x', 2 for 'ab' and the 40 bytes of sname to get 43; staff has
    // no rows, so the width can come from nothing but the declarations.
    for (const auto& w : widths) {
        auto d = describe(c, w.sql);
        ASSERT_EQ(d.size(), 1u) << w.sql;
        EXPECT_EQ(d[0].type, 1) << w.sql;
        EXPECT_EQ(d[0].size, w.size) << w.sql;
    }

    // Describe only: the select list without running the query.
    auto only = describe(c, "SELECT sname, sal FROM staff", ZDX_DESCRIBE_ONLY);
    ASSERT_EQ(only.size(), 2u);
    EXPECT_EQ(only[1].precision, 7);
}

TEST_F(ZdxQuery, DatesShowInTheSessionFormat) {
    ASSERT_EQ(c.exec("CREATE TABLE d (x DATE)"), ZDX_SUCCESS);
    ASSERT_EQ(c.exec("INSERT INTO d VALUES (TO_DATE('2024-03-05 14:30:00', 'YYYY-MM-DD HH24:MI:SS'))"), ZDX_SUCCESS)
        << c.text();
    // No format has been set yet, so this is the default of the session, which shows neither the
    // century nor the time. The next line proves that the time was stored all the same.
    EXPECT_EQ(c.scalar("SELECT x FROM d"), "05-MAR-24");
    EXPECT_EQ(c.scalar("SELECT TO_CHAR(x, 'DD.MM.YYYY HH24:MI') FROM d"), "05.03.2024 14:30");
    ASSERT_EQ(c.exec("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD'"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(c.scalar("SELECT x FROM d"), "2024-03-05");
    EXPECT_EQ(c.scalar("SELECT TRUNC(x) FROM d"), "2024-03-05");
    EXPECT_EQ(c.scalar("SELECT ADD_MONTHS(x, 11) FROM d"), "2025-02-05");
    // A model that cannot be read is refused by the ALTER SESSION itself and not by the next query
    // that shows a date.
    EXPECT_EQ(c.exec("ALTER SESSION SET NLS_DATE_FORMAT = 'NOT A MODEL QQ'"), ZDX_ERROR);
    EXPECT_EQ(c.code(), 1821);
    EXPECT_EQ(c.scalar("SELECT x FROM d"), "2024-03-05") << "a refused model leaves the format as it was";
    ASSERT_EQ(c.exec("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/RR'"), ZDX_SUCCESS) << c.text();
    // This statement text has already run under two other formats, so a text form of the date kept
    // from an earlier run would show up here.
    EXPECT_EQ(c.scalar("SELECT x FROM d"), "05/03/24") << "the same date again, in the new format";
}

TEST_F(ZdxQuery, DialectFunctionsAndEmptyStringIsNull) {
    struct Case {
        const char* sql;
        // The text that c.scalar gives for the first column of the first row. It writes a NULL as
        // <null>, which keeps it apart from an empty text.
        const char* want;
    } cases[] = {
        {"SELECT DUMMY FROM DUAL", "X"},
        {"SELECT 1 FROM SYS.DUAL", "1"},
        {"SELECT DECODE(2, 1, 'one', 2, 'two', 'many') FROM DUAL", "two"},
        {"SELECT DECODE(NULL, NULL, 'null matches', 'no') FROM DUAL", "null matches"},
        {"SELECT DECODE(5, 1, 'one') FROM DUAL", "<null>"},
        {"SELECT NVL(NULL, 'dflt') FROM DUAL", "dflt"},
        {"SELECT NVL('', 'empty is null') FROM DUAL", "empty is null"},
        {"SELECT LPAD('7', 3, '0') || RPAD('a', 3, '.') FROM DUAL", "007a.."},
        {"SELECT SUBSTR('abcdef', 2, 3) || SUBSTR('abcdef', -2) || SUBSTR('abc', 0, 1) FROM DUAL", "bcdefa"},
        {"SELECT INSTR('banana', 'an', 1, 2) FROM DUAL", "4"},
        {"SELECT UPPER('mixed') || LOWER('CASE') FROM DUAL", "MIXEDcase"},
        {"SELECT TO_NUMBER('12.50') * 2 FROM DUAL", "25"},
        {"SELECT TO_CHAR(1234.5, '9,999.99') FROM DUAL", " 1,234.50"},
        {"SELECT TO_CHAR(.5) FROM DUAL", ".5"},
        {"SELECT 7 / 2 FROM DUAL", "3.5"},
        {"SELECT SYS_CONTEXT('USERENV', 'SESSION_USER') FROM DUAL", "TESTER"},
        {"SELECT USERENV('LANGUAGE') FROM DUAL", "AMERICAN_AMERICA.AL32UTF8"},
        {"SELECT q'[it's]' FROM DUAL", "it's"},
        {"SELECT LENGTH('') FROM DUAL", "<null>"},
        {"SELECT CONCAT('a', NULL) FROM DUAL", "a"},
        {"SELECT 'a' || NULL || 'b' FROM DUAL", "ab"},
        {"SELECT COUNT(*) FROM DUAL WHERE NULL || NULL IS NULL", "1"},
        {"SELECT MOD(7, 0) FROM DUAL", "7"},
        {"SELECT COUNT(*) FROM DUAL WHERE '' IS NULL", "1"},
        {"SELECT 1 FROM DUAL MINUS SELECT 2 FROM DUAL", "1"},
    };
    // Some results need a second look. The three SUBSTR calls give 'bcd', 'ef' counted from the
    // end, and 'a' because position 0 is taken as 1. INSTR finds the second 'an' of 'banana' at 4.
    // The blank before 1,234.50 is the place of the sign, and MOD by zero returns its first
    // argument.
    for (const auto& k : cases) EXPECT_EQ(c.scalar(k.sql), k.want) << k.sql;

    ASSERT_EQ(c.exec("CREATE TABLE e (s VARCHAR2(5))"), ZDX_SUCCESS);
    // The literal queries above show the rule inside expressions; this shows that a stored empty
    // text is NULL as well.
    ASSERT_EQ(c.exec("INSERT INTO e VALUES ('')"), ZDX_SUCCESS);
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM e WHERE s IS NULL"), "1");
    // Numbers keep their text and exactness through the text columns.
    ASSERT_EQ(c.exec("CREATE TABLE k (code VARCHAR2(5))"), ZDX_SUCCESS);
    // A detour through a number would lose the leading zeros and give 12.
    ASSERT_EQ(c.exec("INSERT INTO k VALUES ('0012')"), ZDX_SUCCESS);
    EXPECT_EQ(c.scalar("SELECT code FROM k"), "0012");
}

TEST_F(ZdxQuery, NumbersInTheServerFormat) {
    ASSERT_EQ(c.exec("CREATE TABLE n (v NUMBER)"), ZDX_SUCCESS);
    ASSERT_EQ(c.exec("INSERT INTO n VALUES (-12.5)"), ZDX_SUCCESS);
    ZDXStmt* st = c.prepare("SELECT v FROM n");
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS);
    ZDXNumber num{};
    int16_t ind = 0;
    uint32_t len = 0;
    ZDXDefine* d = nullptr;
    ZDXDefineByPos2(st, &d, c.err, 1, &num, sizeof num, ZDX_EXT_NUMBER, &ind, &len, nullptr, 0);
    ASSERT_EQ(ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0), ZDX_SUCCESS) << c.text();
    znum::Number parsed;
    // The image has a variable length, so the parser gets the length reported by the fetch and not
    // the size of the struct.
    ASSERT_EQ(znum::numFromImage(num.bytes, len, parsed), znum::Status::ok);
    EXPECT_EQ(znum::numToString(parsed), "-12.5");
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);

    // A number bound in the same form goes in unchanged.
    st = c.prepare("SELECT :v * 2 FROM DUAL");
    ZDXBind* b = nullptr;
    // A copy of the length, because the define further down writes its own result into len. The
    // bind gets the capacity as sizeof num and the bytes in use through blen.
    uint32_t blen = len;
    ASSERT_EQ(ZDXBindByPos2(st, &b, c.err, 1, &num, sizeof num, ZDX_EXT_NUMBER, nullptr, &blen, nullptr, 0, nullptr, 0),
              ZDX_SUCCESS);
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    char text[40];
    ZDXDefineByPos2(st, &d, c.err, 1, text, sizeof text, ZDX_EXT_STRING, &ind, &len, nullptr, 0);
    ASSERT_EQ(ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0), ZDX_SUCCESS);
    // -12.5 times 2, fetched as text this time, so the value has gone out and back in as an image
    // and has then been computed with.
    EXPECT_EQ(std::string(text), "-25");
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);
}

TEST_F(ZdxQuery, BinaryFloatAndDoubleTravelAsMachineValues) {
    ASSERT_EQ(c.exec("CREATE TABLE fp (f BINARY_FLOAT, d BINARY_DOUBLE)"), ZDX_SUCCESS) << c.text();
    ZDXStmt* ins = c.prepare("INSERT INTO fp VALUES (:f, :d)");
    float f = 1.5f;
    double dv = -2.25e-3;
    ZDXBind *b1 = nullptr, *b2 = nullptr;
    ZDXBindByPos2(ins, &b1, c.err, 1, &f, 4, ZDX_EXT_BINARY_FLOAT, nullptr, nullptr, nullptr, 0, nullptr, 0);
    ZDXBindByPos2(ins, &b2, c.err, 2, &dv, 8, ZDX_EXT_BINARY_DOUBLE, nullptr, nullptr, nullptr, 0, nullptr, 0);
    // An INSERT needs an iteration count of 1 to run once, unlike the queries, which pass 0.
    ASSERT_EQ(ZDXStmtExecute(c.svc, ins, c.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    ZDXStmtRelease(ins, c.err, nullptr, 0, 0);
    auto items = describe(c, "SELECT f, d FROM fp");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].type, 100);
    EXPECT_EQ(items[1].type, 101);
    ZDXStmt* st = c.prepare("SELECT f, d FROM fp");
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS);
    float gf = 0;
    double gd = 0;
    int16_t i1, i2;
    uint32_t l1, l2;
    ZDXDefine* d = nullptr;
    ZDXDefineByPos2(st, &d, c.err, 1, &gf, 4, ZDX_EXT_BINARY_FLOAT, &i1, &l1, nullptr, 0);
    ZDXDefineByPos2(st, &d, c.err, 2, &gd, 8, ZDX_EXT_BINARY_DOUBLE, &i2, &l2, nullptr, 0);
    ASSERT_EQ(ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(gf, 1.5f);
    // Comparing for equality is right here: -2.25e-3 has no exact binary form, but a double that
    // travels unconverted keeps each bit. A trip through decimal text could round it.
    EXPECT_EQ(gd, -2.25e-3);
    EXPECT_EQ(l1, 4u);
    EXPECT_EQ(l2, 8u);
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);
}

TEST_F(ZdxQuery, BindsByPositionAndByNameAndBindInfo) {
    ASSERT_EQ(c.exec("CREATE TABLE p (id NUMBER, name VARCHAR2(20))"), ZDX_SUCCESS);
    // Array insert: three iterations over strided arrays.
    ZDXStmt* st = c.prepare("INSERT INTO p VALUES (:id, :name)");
    int32_t ids[3] = {1, 2, 3};
    // Each name has a slot of 8 bytes, the value size given to the bind, and that is also the step
    // from one element to the next. The third is NULL because its indicator is -1.
    char names[3][8] = {"one", "two", ""};
    uint32_t lens[3] = {3, 3, 0};
    int16_t inds[3] = {0, 0, -1};
    ZDXBind *b1 = nullptr, *b2 = nullptr;
    ASSERT_EQ(ZDXBindByPos2(st, &b1, c.err, 1, ids, 4, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0, nullptr, 0),
              ZDX_SUCCESS);
    // The name may carry its colon, which counts in the length of 5, and its case does not matter:
    // :Name finds :name. Further down a bare b works too.
    ASSERT_EQ(ZDXBindByName2(st, &b2, c.err, ":Name", 5, names, 8, ZDX_EXT_VARCHAR2, inds, lens, nullptr, 0, nullptr, 0),
              ZDX_SUCCESS)
        << c.text();
    // The iteration count of 3 makes one row from each array element.
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 3, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    uint64_t count = 0;
    ZDXAttrGet(st, ZDX_HTYPE_STMT, &count, nullptr, ZDX_ATTR_UB8_ROW_COUNT, c.err);
    EXPECT_EQ(count, 3u);
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);
    // COUNT(name) leaves out the NULL and COUNT(*) does not, hence 2/3.
    EXPECT_EQ(c.scalar("SELECT COUNT(name) || '/' || COUNT(*) FROM p"), "2/3");

    // Bind information: occurrences, duplicates and names in upper case.
    st = c.prepare("SELECT :a + :b + :A FROM dual WHERE :\"quoted\" IS NULL");
    char* bn[8];
    uint8_t bl[8], dup[8], il[8];
    char* in[8];
    ZDXBind* bh[8];
    int32_t found = 0;
    // The list starts at position 1 and has one entry for each occurrence: A, B, A and quoted. The
    // second A is marked as a duplicate, and the quoted name loses its quotes but keeps its case.
    // The names are read with their lengths.
    ASSERT_EQ(ZDXStmtGetBindInfo(st, c.err, 8, 1, &found, bn, bl, in, il, dup, bh), ZDX_SUCCESS);
    ASSERT_EQ(found, 4);
    EXPECT_EQ(std::string(bn[0], bl[0]), "A");
    EXPECT_EQ(std::string(bn[2], bl[2]), "A");
    EXPECT_EQ(std::string(bn[3], bl[3]), "quoted");
    EXPECT_EQ(dup[0], 0);
    EXPECT_EQ(dup[2], 1);
    ASSERT_EQ(ZDXStmtGetBindInfo(st, c.err, 2, 1, &found, bn, bl, in, il, dup, bh), ZDX_SUCCESS);
    // The sign tells the caller that the list was cut short, and the amount is the full count, so
    // it can make room for 4 and ask again.
    EXPECT_EQ(found, -4) << "more placeholders than the arrays hold";
    // There are four placeholders, so a start at position 5 is past the end.
    EXPECT_EQ(ZDXStmtGetBindInfo(st, c.err, 8, 5, &found, bn, bl, in, il, dup, bh), ZDX_NO_DATA);
    int32_t one = 1, two = 2;
    // Binding position 1 also serves the other occurrence of the same name, so :A needs no bind of
    // its own.
    ASSERT_EQ(ZDXBindByPos2(st, &b1, c.err, 1, &one, 4, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0, nullptr, 0), 0);
    ASSERT_EQ(ZDXBindByName2(st, &b2, c.err, "b", 1, &two, 4, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_ERROR);
    // An unbound placeholder is noticed at execute, not at prepare or while the others are bound.
    // The statement stays usable: the missing bind is added and the same handle runs again.
    EXPECT_EQ(c.code(), 1008) << "the quoted placeholder is not bound";
    ZDXBind* b3 = nullptr;
    int16_t nullInd = -1;
    // A quoted placeholder is named with its quotes, so the length is 6 + 2 = 8. The indicator of
    // -1 makes the value NULL, hence no buffer is needed, and the IS NULL condition lets the row
    // through.
    ASSERT_EQ(ZDXBindByName2(st, &b3, c.err, "\"quoted\"", 8, nullptr, 0, ZDX_EXT_STRING, &nullInd, nullptr, nullptr, 0,
                             nullptr, 0),
              0);
    ASSERT_EQ(ZDXStmtGetBindInfo(st, c.err, 8, 1, &found, bn, bl, in, il, dup, bh), ZDX_SUCCESS);
    // After binding, the list also gives the bind handles, and the first one is the handle made by
    // position.
    EXPECT_EQ(bh[0], b1);
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    char out[20];
    int16_t ind;
    uint32_t len;
    ZDXDefine* d = nullptr;
    ZDXDefineByPos2(st, &d, c.err, 1, out, sizeof out, ZDX_EXT_STRING, &ind, &len, nullptr, 0);
    ASSERT_EQ(ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0), ZDX_SUCCESS);
    // 1 + 2 + 1.
    EXPECT_EQ(std::string(out), "4") << "both :a occurrences take the one value";
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);

    st = c.prepare("SELECT 1 FROM DUAL");
    EXPECT_EQ(ZDXStmtGetBindInfo(st, c.err, 8, 1, &found, bn, bl, in, il, dup, bh), ZDX_NO_DATA);
    // A name that is not in the statement is refused by the bind call itself, without waiting for
    // execute.
    EXPECT_EQ(ZDXBindByName2(st, &b1, c.err, "nosuch", 6, &one, 4, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0, nullptr, 0),
              ZDX_ERROR);
    EXPECT_EQ(c.code(), 1036);
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);
}

// Runs a query that must fail and returns its error offset, with the code and the text in the last
// two arguments. The text has to start as a query, because the function code is checked to be 4.
int32_t offsetAfterFailure(Connection& c, const std::string& sql, int32_t& code, std::string& text) {
    ZDXStmt* st = c.prepare(sql);   // a bad text still prepares
    EXPECT_NE(st, nullptr);
    EXPECT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_ERROR) << sql;
    code = c.code();
    text = c.text();
    // Starts at a value that no case expects, so an offset that was not written cannot pass for a
    // real one.
    uint16_t off = 0xffff;
    // The offset belongs to the statement, not to the error handle that saw the failure. Asking
    // through a second error handle shows this and leaves c.err alone.
    ZDXError* err2 = nullptr;
    ZDXHandleAlloc(c.env, reinterpret_cast<void**>(&err2), ZDX_HTYPE_ERROR, 0, nullptr);
    EXPECT_EQ(ZDXAttrGet(st, ZDX_HTYPE_STMT, &off, nullptr, ZDX_ATTR_PARSE_ERROR_OFFSET, err2), ZDX_SUCCESS);
    uint16_t fn = 0;
    EXPECT_EQ(ZDXAttrGet(st, ZDX_HTYPE_STMT, &fn, nullptr, ZDX_ATTR_SQLFNCODE, err2), ZDX_SUCCESS);
    EXPECT_EQ(fn, 4) << "a failed query still has the query's function code";
    ZDXHandleFree(err2, ZDX_HTYPE_ERROR);
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);
    return off;
}

TEST_F(ZdxQuery, ErrorsComeAtExecuteWithTheirOffset) {
    ASSERT_EQ(c.exec("CREATE TABLE t (a NUMBER)"), ZDX_SUCCESS);
    struct Case {
        const char* sql;
        int32_t code;
        // Counted from 0 to the start of the offending word or sign. In 'SELECT * FRM t' the F is
        // at 9. A line break counts as one character, which puts missing_table at 14. An open
        // literal is reported at its quote, and in 't x y' the x passes as an alias, so y at 18 is
        // at fault.
        int32_t offset;
    } cases[] = {
        {"SELECT * FRM t", 923, 9},
        {"SELECT a FROM t WHERE nosuch = 1", 904, 22},
        {"SELECT a\nFROM missing_table", 942, 14},
        {"SELECT 'open FROM t", 1756, 7},
        {"SELECT a FROM t x y", 933, 18},
        {"SELECT a FROM t;", 911, 15},
    };
    for (const auto& k : cases) {
        int32_t code = 0;
        std::string text;
        EXPECT_EQ(offsetAfterFailure(c, k.sql, code, text), k.offset) << k.sql;
        EXPECT_EQ(code, k.code) << k.sql << ": " << text;
        // The prefix for 923 is 'ZDL-00923: ', 11 characters and a terminator, so 16 bytes are
        // enough for five digits.
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "ZDL-%05d: ", k.code);
        // Searching backwards from position 0 can match at the start alone, so this tests that the
        // text begins with the prefix.
        EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
    }
}

TEST_F(ZdxQuery, FunctionCodesOfStatementKinds) {
    struct Case {
        const char* sql;
        uint16_t code;
    } cases[] = {
        {"select 1 from dual", 4},
        {"  ( ( WITH x AS (SELECT 1 a FROM dual) SELECT a FROM x ) )", 4},
        {"INSERT INTO t VALUES (1)", 3},
        {"update t set a = 1", 5},
        {"DELETE FROM t", 9},
        {"CREATE TABLE z (a NUMBER)", 1},
        {"DROP TABLE z", 8},
        {"CREATE OR REPLACE VIEW v AS SELECT 1 a FROM dual", 10},
        {"CREATE INDEX i ON t(a)", 20},
        {"ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY'", 52},
        {"COMMIT", 54},
        {"ROLLBACK", 55},
        {"BEGIN NULL; END;", 34},
        {"DECLARE x NUMBER; BEGIN NULL; END;", 34},
        {"CREATE OR REPLACE PROCEDURE p AS BEGIN NULL; END;", 24},
        {"TRUNCATE TABLE t", 85},
        {"MERGE INTO t USING dual ON (1=1) WHEN MATCHED THEN UPDATE SET a = 1", 189},
        {"garbage words", 0},
    };
    for (const auto& k : cases) {
        // The statements are prepared and not executed, so the tables they name need not exist.
        // The code comes from the kind of statement, even behind opening brackets as in the WITH
        // case, and words of no known kind give 0.
        ZDXStmt* st = c.prepare(k.sql);
        // Starts at 0xffff so that the 0 expected for unknown words has to be written by the call.
        uint16_t fn = 0xffff;
        EXPECT_EQ(ZDXAttrGet(st, ZDX_HTYPE_STMT, &fn, nullptr, ZDX_ATTR_SQLFNCODE, c.err), ZDX_SUCCESS);
        EXPECT_EQ(fn, k.code) << k.sql;
        ZDXStmtRelease(st, c.err, nullptr, 0, 0);
    }
}

TEST_F(ZdxQuery, BlocksRunAndAnUnknownTypeIsNotThere) {
    EXPECT_EQ(c.exec("BEGIN NULL; END;"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(c.exec("BEGIN DBMS_OUTPUT.ENABLE(NULL); END;"), ZDX_SUCCESS) << "the client's own blocks run";
    ZDXType* type = nullptr;
    EXPECT_EQ(ZDXTypeByName(c.env, c.err, c.svc, nullptr, 0, "T", 1, nullptr, 0, 10, 0, &type), ZDX_ERROR);
    EXPECT_EQ(c.code(), 4043);
    // The failed lookup must leave the caller's pointer null, so it cannot be taken for a type.
    EXPECT_EQ(type, nullptr);
    void* result = nullptr;
    uint32_t rtype = 0;
    ZDXStmt* st = c.prepare("SELECT 1 FROM DUAL");
    // A plain query has no further result sets to hand over, and that is reported as no data, not
    // as an error.
    EXPECT_EQ(ZDXStmtGetNextResult(st, c.err, &result, &rtype, 0), ZDX_NO_DATA);
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);
}

TEST_F(ZdxQuery, DescribeOfNamedTables) {
    ASSERT_EQ(c.exec("CREATE TABLE dept (deptno NUMBER(2) PRIMARY KEY, dname VARCHAR2(14))"), ZDX_SUCCESS);
    ZDXDescribe* ds = nullptr;
    ZDXHandleAlloc(c.env, reinterpret_cast<void**>(&ds), ZDX_HTYPE_DESCRIBE, 0, nullptr);
    // The lower case name finds the table DEPT, as an unquoted name does in SQL. The const_cast is
    // there because the call takes a pointer to non-const text.
    ASSERT_EQ(ZDXDescribeAny(c.svc, c.err, const_cast<char*>("dept"), 4, ZDX_OTYPE_NAME, 1, 0, ds), ZDX_SUCCESS)
        << c.text();
    void* obj = nullptr;
    // From here the handles are followed step by step: the describe handle gives the object, the
    // object its column list, and the list its first column, again counted from 1.
    ASSERT_EQ(ZDXAttrGet(ds, ZDX_HTYPE_DESCRIBE, &obj, nullptr, ZDX_ATTR_PARAM, c.err), ZDX_SUCCESS);
    uint8_t ptype = 0;
    ZDXAttrGet(obj, ZDX_DTYPE_PARAM, &ptype, nullptr, ZDX_ATTR_PTYPE, c.err);
    EXPECT_EQ(ptype, ZDX_PTYPE_TABLE);
    uint16_t ncols = 0;
    ZDXAttrGet(obj, ZDX_DTYPE_PARAM, &ncols, nullptr, ZDX_ATTR_NUM_COLS, c.err);
    ASSERT_EQ(ncols, 2);
    void* list = nullptr;
    ZDXAttrGet(obj, ZDX_DTYPE_PARAM, &list, nullptr, ZDX_ATTR_LIST_COLUMNS, c.err);
    void* col = nullptr;
    ASSERT_EQ(ZDXParamGet(list, ZDX_DTYPE_PARAM, c.err, &col, 1), ZDX_SUCCESS);
    // Starts at 9 because the expected answer is 0. The column is not nullable through its PRIMARY
    // KEY, without a NOT NULL in the declaration.
    uint8_t nullable = 9;
    int16_t precision = 0;
    ZDXAttrGet(col, ZDX_DTYPE_PARAM, &nullable, nullptr, ZDX_ATTR_IS_NULL, c.err);
    ZDXAttrGet(col, ZDX_DTYPE_PARAM, &precision, nullptr, ZDX_ATTR_PRECISION, c.err);
    EXPECT_EQ(nullable, 0);
    EXPECT_EQ(precision, 2);
    // A missing table, a name in another schema, an open quote, a name of three parts and a text
    // like a path all end in the same 4043, so a malformed name gets no error of its own.
    for (const char* bad : {"nosuch", "sys.zdl_users", "\"dept", "a.b.c", "../x"}) {
        EXPECT_EQ(ZDXDescribeAny(c.svc, c.err, const_cast<char*>(bad), static_cast<uint32_t>(std::strlen(bad)),
                                 ZDX_OTYPE_NAME, 1, 0, ds),
                  ZDX_ERROR)
            << bad;
        EXPECT_EQ(c.code(), 4043) << bad;
    }
    // The object, list and column handles were reached through ds and are not freed one by one.
    ZDXHandleFree(ds, ZDX_HTYPE_DESCRIBE);
}

}  // namespace
