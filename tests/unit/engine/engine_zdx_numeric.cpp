// Exact NUMBER through the call interface: what a column keeps, how values
// of different scales order and compare, exact aggregates, and type-2
// delivery and binds; NUMBER(38) and INTEGER columns, and the INTEGER
// columns of a database made before they held number keys.
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/number/number.h"
#include "zdx_test_support.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The fixture adds nothing of its own. Its tests use the inherited connection `c` and the
// `failure` helper, whose result is compared with 0 where a statement should succeed and with the
// server's code where it should not.
class ZdxNumeric : public zdxtest::TesterTest {};

// Column p, NUMBER(10,2), leaves eight digits before the point, so the nine of 123456789 are
// refused. Column h, NUMBER(5,-2), rounds to hundreds before its five digits are counted: 12349
// becomes 12300, while 9999950 becomes 10000000, which is 100000 hundreds and one digit too many.
TEST_F(ZdxNumeric, ColumnsKeepEveryDigitAndRoundToTheirScale) {
    ASSERT_EQ(c.exec("CREATE TABLE n (k NUMBER, v NUMBER, p NUMBER(10,2), h NUMBER(5,-2))"), ZDX_SUCCESS) << c.text();
    // A row whose `stored` is nullptr expects only the error code. The others expect code 0 and
    // this exact text, so a value that is right but written in another form fails too.
    struct Case {
        const char* value;     // written into v, p and h where given
        const char* column;
        const char* stored;    // canonical text read back, or nullptr for the error
        int32_t code;
    } cases[] = {
        {"12345678901234567890123456789012345678", "v", "12345678901234567890123456789012345678", 0},
        {"-1.234567890123456789012345678901234567", "v", "-1.234567890123456789012345678901234567", 0},
        {"1E-130", "v", "1E-130", 0},
        {"123456789012345678901234567890123456789", "v", "123456789012345678901234567890123456790", 0},
        {"12345678.125", "p", "12345678.13", 0},
        {"-12345678.125", "p", "-12345678.13", 0},
        {"123456789", "p", nullptr, 1438},
        {"12349", "h", "12300", 0},
        {"9999950", "h", nullptr, 1438},
    };
    // k goes up for refused statements as well, so it is the position of the case in the table and
    // a SELECT by k can't meet the row of another case.
    int k = 0;
    for (const auto& cs : cases) {
        ++k;
        std::string sql = "INSERT INTO n (k, " + std::string(cs.column) + ") VALUES (" + std::to_string(k) + ", " +
                          cs.value + ")";
        ASSERT_EQ(failure(sql), cs.code) << sql << ": " << c.text();
        if (!cs.stored) continue;
        EXPECT_EQ(c.scalar("SELECT " + std::string(cs.column) + " FROM n WHERE k = " + std::to_string(k)), cs.stored)
            << sql;
    }
    // A bind of type 2 keeps 38 digits on the way in and out.
    znum::Number big;
    // Twenty digits before the point and eighteen after make 38, with a negative sign, so both a
    // lost digit and a wrongly coded sign would show in the bytes.
    ASSERT_EQ(znum::numFromText("-98765432109876543210.987654321098765432", big), znum::Status::ok);
    uint8_t image[22];
    size_t size = 0;
    znum::numToImage(big, image, sizeof image, &size);
    ZDXStmt* st = c.prepare("INSERT INTO n (k, v) VALUES (100, :1)");
    ZDXBind* b = nullptr;
    // The bind's length is the `size` that numToImage gave back, not the 22 bytes of the buffer,
    // since the bytes past it were never set.
    ASSERT_EQ(ZDXBindByPos2(st, &b, c.err, 1, image, static_cast<int64_t>(size), ZDX_EXT_NUMBER, nullptr, nullptr,
                            nullptr, 0, nullptr, 0),
              ZDX_SUCCESS);
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
    // The same image now serves as a search value, so the stored value must equal the bound one in
    // full for the fetch to find a row.
    st = c.prepare("SELECT v FROM n WHERE v = :1");
    ASSERT_EQ(ZDXBindByPos2(st, &b, c.err, 1, image, static_cast<int64_t>(size), ZDX_EXT_NUMBER, nullptr, nullptr,
                            nullptr, 0, nullptr, 0),
              ZDX_SUCCESS);
    // The SELECT executes with 0 iterations: no row is fetched yet, which leaves time to define
    // the output buffer before ZDXStmtFetch2.
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    uint8_t got[22] = {};
    ZDXDefine* d = nullptr;
    ZDXDefineByPos2(st, &d, c.err, 1, got, sizeof got, ZDX_EXT_NUMBER, nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(std::memcmp(got, image, size), 0);
    ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
}

// The values go in out of order and with widely different exponents and signs, so neither
// insertion order nor a comparison as text could give the expected sequence. As text, for example,
// 100 would come before 1E+100 but -1 before -100.
TEST_F(ZdxNumeric, OrderAndEqualityAcrossScales) {
    ASSERT_EQ(c.exec("CREATE TABLE o (v NUMBER, w NUMBER(6,3))"), ZDX_SUCCESS) << c.text();
    for (const char* v : {"1E100", "-0.1", "0.1", "-100", "1", "0", "-1.5", "-1", "100"})
        ASSERT_EQ(c.exec(std::string("INSERT INTO o (v) VALUES (") + v + ")"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(c.rows("SELECT v FROM o ORDER BY v"),
              (Rows{{"-100"}, {"-1.5"}, {"-1"}, {"-.1"}, {"0"}, {".1"}, {"1"}, {"100"}, {"1E+100"}}));
    EXPECT_EQ(c.rows("SELECT MIN(v), MAX(v), COUNT(DISTINCT v) FROM o"), (Rows{{"-100", "1E+100", "9"}}));
    // The row was inserted as 1 and is looked up as 1.0, and w is written as 1.000. Trailing zeros
    // must not count in the match, and both columns read back as plain 1.
    ASSERT_EQ(c.exec("UPDATE o SET w = 1.000 WHERE v = 1.0"), ZDX_SUCCESS) << c.text();
    // One row has to pass each kind of comparison at once: column with literal, column with column
    // of another scale, BETWEEN and IN. The other rows have a NULL w and drop out at the first
    // test.
    EXPECT_EQ(c.rows("SELECT v, w FROM o WHERE w = 1 AND v = w AND v BETWEEN 0.5 AND 1.00 AND v IN (1.0, 7)"),
              (Rows{{"1", "1"}}));
    // The five are -1, -0.1, 0, 0.1 and 1. -1.5 lies below the lower bound, and 100 is left out
    // because 100.0 is the same value and the comparison is strict.
    EXPECT_EQ(c.rows("SELECT COUNT(*) FROM o WHERE v > -1.25 AND v < 100.0"), (Rows{{"5"}}));
    // Concatenation shows the canonical text without a leading zero, and the sum shows exact
    // decimal arithmetic: -0.1 + 0.01 is -.09 with no binary remainder.
    EXPECT_EQ(c.rows("SELECT v || '|', -v, v + 0.01 FROM o WHERE v = -0.1"), (Rows{{"-.1|", ".1", "-.09"}}));
}

// The whole numbers 1 to 100000 add up to 5000050000, so in cents the sum is 50000500. Divided by
// 100000 rows it gives 500.005, one decimal more than the column holds, so the average must not be
// rounded to the column's scale.
TEST_F(ZdxNumeric, SumAndAverageAreExactToTheCent) {
    ASSERT_EQ(c.exec("CREATE TABLE m (amount NUMBER(10,2))"), ZDX_SUCCESS) << c.text();
    // 100,000 values .01, .02, ... 1000.00: a sum in doubles drifts in the cents.
    ASSERT_EQ(c.exec("INSERT INTO m WITH r(i) AS (SELECT 1 FROM dual UNION ALL SELECT i + 1 FROM r WHERE i < 100000) "
                     "SELECT i * 0.01 FROM r"),
              ZDX_SUCCESS)
        << c.text();
    EXPECT_EQ(c.rows("SELECT SUM(amount), AVG(amount), SUM(amount) / COUNT(*) FROM m WHERE amount > 0"),
              (Rows{{"50000500", "500.005", "500.005"}}));
}

// 38 digits, and values that SQLite's doubles cannot tell apart.
constexpr const char* kBig = "12345678901234567890123456789012345678";
// These two differ by one in the last of 38 digits. A double keeps about 17 digits, so any step
// that passes through one makes them equal and fails the tests that use them.
constexpr const char* kOnes1 = "11111111111111111111111111111111111111";
constexpr const char* kOnes2 = "11111111111111111111111111111111111112";

// Turns text into the type-2 bytes of its number. The string carries its own length, so zero bytes
// in it do no harm and callers can bind data() with size(). The check is an EXPECT because a gtest
// ASSERT can't be used in a function that returns a value.
std::string image(const std::string& text) {
    znum::Number n;
    EXPECT_EQ(znum::numFromText(text, n), znum::Status::ok) << text;
    uint8_t buf[22];
    size_t size = 0;
    znum::numToImage(n, buf, sizeof buf, &size);
    return std::string(reinterpret_cast<char*>(buf), size);
}

// The four spellings of an integer column share one range here: SMALLINT takes twenty digits and
// INT twenty-nine. Halves round away from zero (2.5 to 3, -2.5 to -3), and the digits are counted
// after rounding, so 38 nines and .5 become 1E38, with 39 digits, and are refused.
TEST_F(ZdxNumeric, IntegerColumnsKeepThirtyEightDigitsAndRoundToWholeNumbers) {
    ASSERT_EQ(c.exec("CREATE TABLE w (k NUMBER, a NUMBER(38), b INTEGER, s SMALLINT, i INT)"), ZDX_SUCCESS) << c.text();
    // Column and value are pasted into the statement as SQL text. The quotes inside a value
    // therefore make it a string literal, which the column has to convert: the quoted digits
    // succeed and 'x' answers 1722.
    struct Case {
        const char* column;
        const char* value;
        const char* stored;   // nullptr: refused with `code`
        int32_t code;
    } cases[] = {
        {"a", kBig, kBig, 0},
        {"b", "-99999999999999999999999999999999999999", "-99999999999999999999999999999999999999", 0},
        {"s", "98765432109876543210", "98765432109876543210", 0},
        {"i", "'12345678901234567890123456789'", "12345678901234567890123456789", 0},
        {"a", "2.5", "3", 0},
        {"b", "-2.5", "-3", 0},
        {"s", "0.49", "0", 0},
        {"i", "1234567890123456789012345678901234567.5", "1234567890123456789012345678901234568", 0},
        {"a", "123456789012345678901234567890123456789", nullptr, 1438},
        {"b", "99999999999999999999999999999999999999.5", nullptr, 1438},
        {"s", "1E38", nullptr, 1438},
        {"i", "'x'", nullptr, 1722},
    };
    int k = 0;
    for (const auto& cs : cases) {
        ++k;
        std::string sql = "INSERT INTO w (k, " + std::string(cs.column) + ") VALUES (" + std::to_string(k) + ", " +
                          cs.value + ")";
        ASSERT_EQ(failure(sql), cs.code) << sql << ": " << c.text();
        if (!cs.stored) continue;
        // The condition is kept apart because two queries use it, one for the text of the stored
        // value and one for its equality with a literal.
        std::string where = " FROM w WHERE k = " + std::to_string(k);
        EXPECT_EQ(c.scalar("SELECT " + std::string(cs.column) + where), cs.stored) << sql;
        // The stored value compares equal with the literal that reads as it.
        EXPECT_EQ(c.scalar("SELECT COUNT(*)" + where + " AND " + cs.column + " = " + cs.stored), "1") << sql;
    }
    // UPDATE: exact arithmetic, rounded and held to the column like an INSERT.
    ASSERT_EQ(c.exec("UPDATE w SET a = a + 1, b = b / 2 WHERE k IN (1, 2)"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(c.rows("SELECT a, b FROM w WHERE k IN (1, 2) ORDER BY k"),
              (Rows{{"12345678901234567890123456789012345679", "<null>"},
                    {"<null>", "-50000000000000000000000000000000000000"}}));
    // Ten times the 38-digit value needs 39 digits, so the result of the expression is held to the
    // column's precision too.
    EXPECT_EQ(failure("UPDATE w SET a = a * 10 WHERE k = 1"), 1438);
}

TEST_F(ZdxNumeric, IntegerKeysCompareOrderAndAggregateExactly) {
    // c is the exact key, g splits the rows into two groups, and v is a plain NUMBER that later
    // comparisons and the MERGE read.
    ASSERT_EQ(c.exec("CREATE TABLE p (c NUMBER(38) PRIMARY KEY, g INTEGER, v NUMBER)"), ZDX_SUCCESS) << c.text();
    // kOnes2 with .5 has 39 digits, so v rounds it to 38 and keeps a number ending in 113. That is
    // why v differs from c in this row, and the MERGE below relies on it.
    for (std::string row : {std::string(kOnes1) + ", 1, " + kOnes1, std::string(kOnes2) + ", 1, " + kOnes2 + ".5",
                            std::string("-5, 2, 1"), std::string("0, 2, NULL")})
        ASSERT_EQ(c.exec("INSERT INTO p VALUES (" + row + ")"), ZDX_SUCCESS) << row << ": " << c.text();
    // The key tells values apart that differ in the 38th digit only.
    EXPECT_EQ(failure("INSERT INTO p (c) VALUES (" + std::string(kOnes2) + ")"), 1);
    EXPECT_EQ(c.rows("SELECT c FROM p WHERE c = " + std::string(kOnes2)), (Rows{{kOnes2}}));
    EXPECT_EQ(c.rows("SELECT c FROM p WHERE c > " + std::string(kOnes1)), (Rows{{kOnes2}}));
    // Only the first row matches. In the second v was rounded up by one, in the third it is 1
    // against -5, and in the last it is NULL.
    EXPECT_EQ(c.rows("SELECT c FROM p WHERE c = v"), (Rows{{kOnes1}}));
    EXPECT_EQ(c.rows("SELECT c FROM p ORDER BY c DESC"), (Rows{{kOnes2}, {kOnes1}, {"0"}, {"-5"}}));
    // (AVG of the first group has 39 digits: it rounds to 38.)
    EXPECT_EQ(c.rows("SELECT g, SUM(c), MIN(c), MAX(c), COUNT(DISTINCT c), AVG(c) FROM p GROUP BY g ORDER BY g"),
              (Rows{{"1", "22222222222222222222222222222222222223", kOnes1, kOnes2, "2", kOnes2},
                    {"2", "-5", "-5", "0", "2", "-2.5"}}));
    // A foreign key from a NUMBER column to the NUMBER(38) key, and back.
    ASSERT_EQ(c.exec("CREATE TABLE ch (r NUMBER REFERENCES p (c))"), ZDX_SUCCESS) << c.text();
    // The child column has no declared precision while its parent is NUMBER(38). The key is found
    // only if both columns store the same number in the same form.
    EXPECT_EQ(failure("INSERT INTO ch VALUES (" + std::string(kOnes2) + ")"), 0) << c.text();
    EXPECT_EQ(failure("INSERT INTO ch VALUES (11111111111111111111111111111111111113)"), 2291);
    // The child row inserted above still points at this key, so the delete is refused with 2292
    // and the later queries still find the row.
    EXPECT_EQ(failure("DELETE FROM p WHERE c = " + std::string(kOnes2)), 2292);
    ASSERT_EQ(c.exec("CREATE TABLE par (k NUMBER PRIMARY KEY)"), ZDX_SUCCESS) << c.text();
    ASSERT_EQ(c.exec("INSERT INTO par VALUES (" + std::string(kBig) + ")"), ZDX_SUCCESS) << c.text();
    // The reference names no column and so goes to par's primary key. The types are now the other
    // way round, an INTEGER child and a NUMBER parent.
    ASSERT_EQ(c.exec("CREATE TABLE ch2 (r INTEGER REFERENCES par)"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(failure("INSERT INTO ch2 VALUES (" + std::string(kBig) + ")"), 0) << c.text();
    EXPECT_EQ(failure("INSERT INTO ch2 VALUES (12345678901234567890123456789012345679)"), 2291);
    // DEFAULT, a sequence's value, CREATE TABLE AS SELECT, INSERT ... SELECT
    // and MERGE write the same keys.
    ASSERT_EQ(c.exec("CREATE SEQUENCE sq START WITH 9007199254740993"), ZDX_SUCCESS) << c.text();
    ASSERT_EQ(c.exec("CREATE TABLE d (k NUMBER(38) DEFAULT 98765432109876543210987654321.5, n INTEGER)"), ZDX_SUCCESS)
        << c.text();
    // k is not named, so it takes its DEFAULT, whose .5 rounds the last digit from 1 to 2 as in an
    // ordinary insert.
    ASSERT_EQ(c.exec("INSERT INTO d (n) VALUES (sq.NEXTVAL)"), ZDX_SUCCESS) << c.text();
    ASSERT_EQ(c.exec("INSERT INTO d (k, n) SELECT c, g FROM p WHERE g = 1"), ZDX_SUCCESS) << c.text();
    // The filter leaves out the copied kOnes2 row, whose n is 1. The order is by number: the
    // 29-digit default comes before the 38-digit key although its first digit is larger.
    EXPECT_EQ(c.rows("SELECT k, n FROM d WHERE n > 1 OR k = " + std::string(kOnes1) + " ORDER BY k"),
              (Rows{{"98765432109876543210987654322", "9007199254740993"}, {kOnes1, "1"}}));
    ASSERT_EQ(c.exec("CREATE TABLE cp AS SELECT c, g FROM p"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(c.rows("SELECT g FROM cp WHERE c = " + std::string(kOnes2)), (Rows{{"1"}}));
    // cp was copied from p, so each source row finds its match and takes the UPDATE branch. g then
    // holds v: the row of -5 gets 1 and the row of 0 gets NULL, and g > 2 in the check below
    // leaves out both.
    ASSERT_EQ(c.exec("MERGE INTO cp t USING (SELECT c, v FROM p) s ON (t.c = s.c) WHEN MATCHED THEN UPDATE SET "
                     "t.g = s.v WHEN NOT MATCHED THEN INSERT (c) VALUES (s.c)"),
              ZDX_SUCCESS)
        << c.text();
    EXPECT_EQ(c.rows("SELECT c, g FROM cp WHERE g > 2 ORDER BY c"),
              (Rows{{kOnes1, kOnes1}, {kOnes2, "11111111111111111111111111111111111113"}}));
    // MODIFY from NUMBER(38) to NUMBER keeps the values.
    ASSERT_EQ(c.exec("ALTER TABLE cp MODIFY (c NUMBER, g NUMBER)"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(c.rows("SELECT g FROM cp WHERE c = " + std::string(kOnes2)),
              (Rows{{"11111111111111111111111111111111111113"}}));
}

TEST_F(ZdxNumeric, IntegerColumnsTakeEveryBindAndDeliverTypeTwoAndText) {
    ASSERT_EQ(c.exec("CREATE TABLE b (a NUMBER(38), n INTEGER)"), ZDX_SUCCESS) << c.text();
    std::string big = image(kBig);
    // The smallest 64-bit integer has no positive counterpart, so a conversion that negates first
    // and then adds the sign would go wrong on it.
    int64_t whole = INT64_MIN;
    const char* text = "-98765432109876543210987654321098765432";
    ZDXStmt* st = c.prepare("INSERT INTO b VALUES (:1, :2)");
    ZDXBind* b = nullptr;
    ASSERT_EQ(ZDXBindByPos2(st, &b, c.err, 1, big.data(), static_cast<int64_t>(big.size()), ZDX_EXT_NUMBER, nullptr,
                            nullptr, nullptr, 0, nullptr, 0),
              ZDX_SUCCESS);
    // The length counts the closing zero byte, as the string is bound with its terminator.
    ASSERT_EQ(ZDXBindByPos2(st, &b, c.err, 2, const_cast<char*>(text), static_cast<int64_t>(std::strlen(text) + 1),
                            ZDX_EXT_STRING, nullptr, nullptr, nullptr, 0, nullptr, 0),
              ZDX_SUCCESS);
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    // Only position 1 is bound anew, now as a native integer. Position 2 keeps its text bind, so
    // both rows end up with the same n, which the last query of this test depends on.
    ASSERT_EQ(ZDXBindByPos2(st, &b, c.err, 1, &whole, sizeof whole, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0,
                            nullptr, 0),
              ZDX_SUCCESS);
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    ZDXStmtRelease(st, nullptr, nullptr, 0, 0);

    // A type-2 bind finds the row; the value comes back as type 2 and text.
    st = c.prepare("SELECT a, a, n FROM b WHERE a = :1");
    ASSERT_EQ(ZDXBindByPos2(st, &b, c.err, 1, big.data(), static_cast<int64_t>(big.size()), ZDX_EXT_NUMBER, nullptr,
                            nullptr, nullptr, 0, nullptr, 0),
              ZDX_SUCCESS);
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    for (uint32_t i = 1; i <= 3; ++i) {
        void* p = nullptr;
        ASSERT_EQ(ZDXParamGet(st, ZDX_HTYPE_STMT, c.err, &p, i), ZDX_SUCCESS);
        uint16_t type = 0;
        int16_t precision = 0;
        // Scale starts at -1 because 0 is the expected answer: an attribute that was never written
        // would otherwise pass unseen.
        int8_t scale = -1;
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &type, nullptr, ZDX_ATTR_DATA_TYPE, c.err);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &precision, nullptr, ZDX_ATTR_PRECISION, c.err);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &scale, nullptr, ZDX_ATTR_SCALE, c.err);
        // The expectations are the same for all three positions, so the INTEGER column n must
        // describe itself just like NUMBER(38).
        EXPECT_EQ(type, 2) << i;
        EXPECT_EQ(precision, 38) << i;
        EXPECT_EQ(scale, 0) << i;
    }
    uint8_t got[22] = {};
    char asText[64] = "", nText[64] = "";
    ZDXDefine* d = nullptr;
    ZDXDefineByPos2(st, &d, c.err, 1, got, sizeof got, ZDX_EXT_NUMBER, nullptr, nullptr, nullptr, 0);
    ZDXDefineByPos2(st, &d, c.err, 2, asText, sizeof asText, ZDX_EXT_STRING, nullptr, nullptr, nullptr, 0);
    ZDXDefineByPos2(st, &d, c.err, 3, nText, sizeof nText, ZDX_EXT_STRING, nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got), big.size()), big);
    EXPECT_STREQ(asText, kBig);
    EXPECT_STREQ(nText, text);
    ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
    // This finds the second row, the one written from the native integer, through a decimal
    // literal of the same value.
    EXPECT_EQ(c.rows("SELECT n FROM b WHERE a = -9223372036854775808"), (Rows{{text}}));
}

// A database made before NUMBER(38) and INTEGER columns held keys: its
// INTEGER columns keep SQLite integers, are read and compared as before,
// refuse what an integer cannot hold exactly, and MODIFY turns them to keys.
TEST(ZdxNumericUpgrade, AnIntegerColumnMadeBeforeKeepsWorking) {
    // The home is declared first and so destroyed last, after the connections that work on the
    // database in it.
    enginetest::TempHome home;
    enginetest::createTestDatabase("db1");
    {
        // The inner scope ends this connection before SQLite opens the same database file
        // directly.
        zdxtest::Connection c;
        ASSERT_EQ(c.logon("db1", "tester", enginetest::kTestPassword), ZDX_SUCCESS) << c.text();
        // Creating the table through the engine first makes it known there. The block below then
        // replaces only the SQLite table under it with the older layout.
        ASSERT_EQ(c.exec("CREATE TABLE old (n NUMBER(38), k NUMBER)"), ZDX_SUCCESS) << c.text();
    }
    {
        sqlite3* db = nullptr;
        // sqlite3_open makes an empty database when the file isn't there. A wrong path would still
        // be noticed, since the DROP TABLE below has no IF EXISTS and would fail.
        ASSERT_EQ(sqlite3_open((home.dbDir("db1") + "/TESTER.zdb").c_str(), &db), SQLITE_OK);
        const char* older = "DROP TABLE OLD; CREATE TABLE OLD(\"N\" INTEGER, \"K\" NUMBER);"
                            "INSERT INTO OLD(N) VALUES (42), (9223372036854775807), (-7);";
        // An EXPECT lets the function go on after a failure, so the handle is still closed.
        EXPECT_EQ(sqlite3_exec(db, older, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    zdxtest::Connection c;
    ASSERT_EQ(c.logon("db1", "tester", enginetest::kTestPassword), ZDX_SUCCESS) << c.text();
    auto failure = [&](const std::string& sql) { return c.exec(sql) == ZDX_SUCCESS ? 0 : c.code(); };
    EXPECT_EQ(c.rows("SELECT n FROM old WHERE n > 0 ORDER BY n"), (Rows{{"42"}, {"9223372036854775807"}}));
    // 42 + 9223372036854775807 - 7 is 35 past the largest 64-bit integer, so the total can't be
    // formed in SQLite's integers although each stored value is one.
    EXPECT_EQ(c.scalar("SELECT SUM(n) FROM old"), "9223372036854775842");
    EXPECT_EQ(failure("INSERT INTO old (n) VALUES (2.5)"), 0) << c.text();
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM old WHERE n = 3"), "1");
    // This is one more than the largest 64-bit integer. The declaration NUMBER(38) would allow it,
    // but the older column can't hold it, so the insert must fail and not store an approximation.
    EXPECT_EQ(failure("INSERT INTO old (n) VALUES (9223372036854775808)"), 1438);
    // A copy, and the column once modified, hold keys.
    ASSERT_EQ(c.exec("CREATE TABLE cp AS SELECT n FROM old"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(failure("INSERT INTO cp VALUES (" + std::string(kBig) + ")"), 0) << c.text();
    ASSERT_EQ(c.exec("ALTER TABLE old MODIFY (n NUMBER(38))"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(failure("INSERT INTO old (n) VALUES (" + std::string(kBig) + ")"), 0) << c.text();
    // Both tables hold 42, -7, 3, the largest 64-bit integer and kBig. The strict comparison
    // leaves out that integer itself, so a kBig that had been cut down to it would be missed here.
    for (const char* table : {"cp", "old"})
        EXPECT_EQ(c.rows(std::string("SELECT n FROM ") + table + " WHERE n = 42 OR n > 9223372036854775807 ORDER BY n"),
                  (Rows{{"42"}, {kBig}}))
            << table;
}

// A stored NUMBER fetched as type 2 is the image of its exact value, the
// negative ones too (whose keys carry an end mark the image has not), and
// a buffer too short for the image is reported cut.
TEST_F(ZdxNumeric, StoredKeysArriveAsTheirImages) {
    const char* values[] = {"0", "1", "-1", "100", "-100", ".5", "-.05", "1E125", "-1E-130",
                            "-98765432109876543210.987654321098765432", "12345678901234567890123456789012345678"};
    ASSERT_EQ(c.exec("CREATE TABLE i (k NUMBER, v NUMBER)"), ZDX_SUCCESS) << c.text();
    int k = 0;
    // The rows are numbered from 1 in the order of the array, and k starts again at 0 before the
    // second loop, so the same count leads each value back to its row.
    for (const char* v : values)
        ASSERT_EQ(c.exec("INSERT INTO i VALUES (" + std::to_string(++k) + ", " + v + ")"), ZDX_SUCCESS) << c.text();
    k = 0;
    for (const char* v : values) {
        znum::Number n;
        ASSERT_EQ(znum::numFromText(v, n), znum::Status::ok) << v;
        // Both `want` and `got` start as zeros and are compared over all 22 bytes. A stray byte
        // written after the image, such as a key's end mark, therefore fails the test even if the
        // reported length is right.
        uint8_t want[22] = {};
        size_t size = 0;
        ASSERT_EQ(znum::numToImage(n, want, sizeof want, &size), znum::Status::ok);
        ZDXStmt* st = c.prepare("SELECT v, v FROM i WHERE k = " + std::to_string(++k));
        ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
        uint8_t got[22] = {}, cut[2] = {};
        uint32_t gotLength = 0, cutLength = 0;
        uint16_t cutCode = 0;
        ZDXDefine* d = nullptr;
        ZDXDefine* e = nullptr;
        // The two defines read the same value into a buffer that is large enough and into one of
        // two bytes, so one fetch shows the full delivery and the cut one side by side.
        ZDXDefineByPos2(st, &d, c.err, 1, got, sizeof got, ZDX_EXT_NUMBER, nullptr, &gotLength, nullptr, 0);
        ZDXDefineByPos2(st, &e, c.err, 2, cut, sizeof cut, ZDX_EXT_NUMBER, nullptr, &cutLength, &cutCode, 0);
        int32_t rc = ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0);
        EXPECT_EQ(gotLength, size) << v;
        EXPECT_EQ(std::memcmp(got, want, sizeof want), 0) << v;
        // Short images still fit in two bytes and must arrive without a warning. For longer ones
        // the fetch as a whole reports success with info, although the first column was delivered
        // complete, and the column's own code says 1406.
        if (size > sizeof cut) {
            EXPECT_EQ(rc, ZDX_SUCCESS_WITH_INFO) << v;
            EXPECT_EQ(cutCode, 1406) << v;
        } else {
            EXPECT_EQ(rc, ZDX_SUCCESS) << v;
        }
        ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
    }
}

}  // namespace
