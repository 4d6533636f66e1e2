// Exact NUMBER through the call interface: what a column keeps, how values
// of different scales order and compare, exact aggregates, and type-2
// delivery and binds.
#include <cstring>
#include <string>
#include <vector>

#include "platform/number/number.h"
#include "zdx_test_support.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class ZdxNumeric : public zdxtest::TesterTest {};

TEST_F(ZdxNumeric, ColumnsKeepEveryDigitAndRoundToTheirScale) {
    ASSERT_EQ(c.exec("CREATE TABLE n (k NUMBER, v NUMBER, p NUMBER(10,2), h NUMBER(5,-2))"), ZDX_SUCCESS) << c.text();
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
    ASSERT_EQ(znum::numFromText("-98765432109876543210.987654321098765432", big), znum::Status::ok);
    uint8_t image[22];
    size_t size = 0;
    znum::numToImage(big, image, sizeof image, &size);
    ZDXStmt* st = c.prepare("INSERT INTO n (k, v) VALUES (100, :1)");
    ZDXBind* b = nullptr;
    ASSERT_EQ(ZDXBindByPos2(st, &b, c.err, 1, image, static_cast<int64_t>(size), ZDX_EXT_NUMBER, nullptr, nullptr,
                            nullptr, 0, nullptr, 0),
              ZDX_SUCCESS);
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 1, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
    st = c.prepare("SELECT v FROM n WHERE v = :1");
    ASSERT_EQ(ZDXBindByPos2(st, &b, c.err, 1, image, static_cast<int64_t>(size), ZDX_EXT_NUMBER, nullptr, nullptr,
                            nullptr, 0, nullptr, 0),
              ZDX_SUCCESS);
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    uint8_t got[22] = {};
    ZDXDefine* d = nullptr;
    ZDXDefineByPos2(st, &d, c.err, 1, got, sizeof got, ZDX_EXT_NUMBER, nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(std::memcmp(got, image, size), 0);
    ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
}

TEST_F(ZdxNumeric, OrderAndEqualityAcrossScales) {
    ASSERT_EQ(c.exec("CREATE TABLE o (v NUMBER, w NUMBER(6,3))"), ZDX_SUCCESS) << c.text();
    for (const char* v : {"1E100", "-0.1", "0.1", "-100", "1", "0", "-1.5", "-1", "100"})
        ASSERT_EQ(c.exec(std::string("INSERT INTO o (v) VALUES (") + v + ")"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(c.rows("SELECT v FROM o ORDER BY v"),
              (Rows{{"-100"}, {"-1.5"}, {"-1"}, {"-.1"}, {"0"}, {".1"}, {"1"}, {"100"}, {"1E+100"}}));
    EXPECT_EQ(c.rows("SELECT MIN(v), MAX(v), COUNT(DISTINCT v) FROM o"), (Rows{{"-100", "1E+100", "9"}}));
    ASSERT_EQ(c.exec("UPDATE o SET w = 1.000 WHERE v = 1.0"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(c.rows("SELECT v, w FROM o WHERE w = 1 AND v = w AND v BETWEEN 0.5 AND 1.00 AND v IN (1.0, 7)"),
              (Rows{{"1", "1"}}));
    EXPECT_EQ(c.rows("SELECT COUNT(*) FROM o WHERE v > -1.25 AND v < 100.0"), (Rows{{"5"}}));
    EXPECT_EQ(c.rows("SELECT v || '|', -v, v + 0.01 FROM o WHERE v = -0.1"), (Rows{{"-.1|", ".1", "-.09"}}));
}

TEST_F(ZdxNumeric, SumAndAverageAreExactToTheCent) {
    ASSERT_EQ(c.exec("CREATE TABLE m (amount NUMBER(10,2))"), ZDX_SUCCESS) << c.text();
    // 100,000 values .01, .02, ... 1000.00: a sum in doubles drifts in the cents.
    ASSERT_EQ(c.exec("INSERT INTO m WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 100000) "
                     "SELECT i * 0.01 FROM r"),
              ZDX_SUCCESS)
        << c.text();
    EXPECT_EQ(c.rows("SELECT SUM(amount), AVG(amount), SUM(amount) / COUNT(*) FROM m WHERE amount > 0"),
              (Rows{{"50000500", "500.005", "500.005"}}));
}

}  // namespace
