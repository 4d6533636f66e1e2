// The fetch's short roads (a NUMBER key or a plain text read in place and
// written straight into the define) against the general road through the
// engine's cells: the same rows, once from the look-ahead buffer and once
// from SQLite, must fill the defines byte for byte alike, with the same
// indicators, lengths, return codes, statuses and errors.
#include <cstring>
#include <string>
#include <vector>

#include "platform/zdx/zdx_internal.h"
#include "zdx_test_support.h"

namespace {

using enginetest::kTestPassword;
using zdxtest::Connection;

// One value of each kind that the roads tell apart: numbers short and long,
// positive and negative, zero and NULL; texts ASCII and UTF-8 (cut inside a
// character by the small buffers), empty (NULL), short and long, one that
// just fits the small buffers; dates; a CLOB.
constexpr const char* kCases[] = {
    "1, 0, 'abc', DATE '2024-02-29', 'lob'",
    "2, 7, 'héllo wörld ✓', NULL, NULL",
    "3, -1, '', DATE '1999-12-31', ''",
    "4, 123456789012345678901234567890123456.78, 'x', NULL, 'a longer CLOB value'",
    "5, -0.000123, 'ääääääääääääää', NULL, NULL",
    "6, 200000, 'text 200000', NULL, NULL",
    "7, NULL, NULL, NULL, NULL",
    "8, 28571.4285714285714285714285714285714286, 'value 571', NULL, NULL",
    "9, -98765432109876543210987654321098765432, '12.5', NULL, NULL",
    "10, 1E-130, 'a text of more than thirty-two bytes', NULL, NULL",
};
constexpr size_t kCaseCount = sizeof kCases / sizeof kCases[0];
// Rows from the look-ahead buffer: the first ones, as many as it holds.
constexpr size_t kBuffered = zeng::kLookaheadRows;

// A define of every column: its external type and size, and which of the
// indicator, return-code and (4- or 2-byte) length arrays it has.
struct Config {
    uint16_t ext;
    int32_t cap;
    bool indicators = true, codes = true, lengths16 = false;
};

constexpr Config kConfigs[] = {
    {ZDX_EXT_NUMBER, 22},        {ZDX_EXT_NUMBER, 4},         {ZDX_EXT_STRING, 64},
    {ZDX_EXT_STRING, 6},         {ZDX_EXT_VARCHAR2, 5},       {ZDX_EXT_VARCHAR2, 64},
    {ZDX_EXT_CHAR, 12},          {ZDX_EXT_LONG, 64},          {ZDX_EXT_STRING, 64, false},
    {ZDX_EXT_NUMBER, 22, false}, {ZDX_EXT_VARCHAR2, 4},       {ZDX_EXT_STRING, 5},
    {ZDX_EXT_STRING, 4},         {ZDX_EXT_STRING, 64, true, false},
    {ZDX_EXT_NUMBER, 22, true, false}, {ZDX_EXT_STRING, 6, true, false},
    {ZDX_EXT_STRING, 64, true, true, true}, {ZDX_EXT_NUMBER, 22, true, false, true},
};

// What one fetch of one row left: its status and error, and every define.
struct Outcome {
    int32_t status = 0, code = 0;
    std::vector<std::string> values;
    std::vector<int16_t> ind;
    std::vector<uint32_t> len;
    std::vector<uint16_t> rcode;
    bool operator==(const Outcome& o) const {
        return status == o.status && code == o.code && values == o.values && ind == o.ind && len == o.len &&
               rcode == o.rcode;
    }
};

class ZdxFetch : public zdxtest::ZdxTest {
protected:
    void SetUp() override {
        ZdxTest::SetUp();
        ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << c.text();
        ASSERT_EQ(c.exec("CREATE TABLE t (id NUMBER, n NUMBER, s VARCHAR2(40), d DATE, c CLOB)"), ZDX_SUCCESS)
            << c.text();
        // The cases, the filler rows, the cases again: in id order, as a
        // scan of the table gives them.
        auto insertCases = [&](size_t firstId) {
            for (size_t k = 0; k < kCaseCount; ++k) {
                std::string row = kCases[k];
                row.replace(0, row.find(','), std::to_string(firstId + k));
                ASSERT_EQ(c.exec("INSERT INTO t VALUES (" + row + ")"), ZDX_SUCCESS) << row << ": " << c.text();
            }
        };
        insertCases(1);
        ASSERT_EQ(c.exec("INSERT INTO t (id) WITH f(i) AS (SELECT " + std::to_string(kCaseCount + 1) +
                         " FROM dual UNION ALL SELECT i + 1 FROM f WHERE i < " + std::to_string(kBuffered) + ") SELECT i FROM f"),
                  ZDX_SUCCESS)
            << c.text();
        insertCases(kBuffered + 1);
    }
    Connection c;
};

TEST_F(ZdxFetch, ShortRoadsFillDefinesAsTheGeneralRoadDoes) {
    // SUBSTR(s, 1) has no declared size, so the first rows are read ahead and
    // delivered from the buffer; n + 0, SUBSTR(s, 1) and the CASE (a date or
    // NULL, typed by its values) are expressions.
    const std::string sql = "SELECT n, s, d, c, SUBSTR(s, 1) x, n + 0 y, CASE WHEN n > 0 THEN d END z FROM t";
    constexpr uint32_t kColumns = 7;
    for (const Config& cfg : kConfigs) {
        SCOPED_TRACE("ext " + std::to_string(cfg.ext) + " cap " + std::to_string(cfg.cap) +
                     (cfg.indicators ? "" : " no indicators") + (cfg.codes ? "" : " no codes") +
                     (cfg.lengths16 ? " 2-byte lengths" : ""));
        ZDXStmt* st = c.prepare(sql);
        ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
        // Arrays for the filler rows, fetched in as few calls as they let;
        // a case row is fetched alone into row 0.
        constexpr size_t kFiller = kBuffered - kCaseCount;
        const auto cap = static_cast<size_t>(cfg.cap);
        std::vector<std::vector<char>> bufs(kColumns, std::vector<char>(kFiller * cap));
        std::vector<std::vector<int16_t>> ind(kColumns, std::vector<int16_t>(kFiller));
        std::vector<std::vector<uint32_t>> len(kColumns, std::vector<uint32_t>(kFiller));
        std::vector<std::vector<uint16_t>> len16(kColumns, std::vector<uint16_t>(kFiller));
        std::vector<std::vector<uint16_t>> rcode(kColumns, std::vector<uint16_t>(kFiller));
        for (uint32_t i = 0; i < kColumns; ++i) {
            ZDXDefine* df = nullptr;
            void* indp = cfg.indicators ? ind[i].data() : nullptr;
            uint16_t* codep = cfg.codes ? rcode[i].data() : nullptr;
            ASSERT_EQ(cfg.lengths16 ? ZDXDefineByPos(st, &df, c.err, i + 1, bufs[i].data(), cfg.cap, cfg.ext, indp,
                                                     len16[i].data(), codep, 0)
                                    : ZDXDefineByPos2(st, &df, c.err, i + 1, bufs[i].data(), cfg.cap, cfg.ext, indp,
                                                      len[i].data(), codep, 0),
                      ZDX_SUCCESS);
        }
        auto fetchCase = [&](bool& buffered) {
            for (uint32_t i = 0; i < kColumns; ++i) {
                std::memset(bufs[i].data(), 0xAB, cap);
                ind[i][0] = 77;
                len[i][0] = 77;
                len16[i][0] = 77;
                rcode[i][0] = 77;
            }
            Outcome o;
            o.status = ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0);
            o.code = o.status == ZDX_SUCCESS ? 0 : c.code();
            buffered = zeng::currentRowStatement(*st->st) == nullptr;
            for (uint32_t i = 0; i < kColumns; ++i) {
                o.values.emplace_back(bufs[i].data(), cap);
                o.ind.push_back(ind[i][0]);
                o.len.push_back(len[i][0]);
                o.len.push_back(len16[i][0]);
                o.rcode.push_back(rcode[i][0]);
            }
            return o;
        };
        std::vector<Outcome> general;
        for (size_t k = 0; k < kCaseCount; ++k) {
            bool buffered = false;
            general.push_back(fetchCase(buffered));
            ASSERT_NE(general.back().status, ZDX_NO_DATA);
            EXPECT_TRUE(buffered) << "case " << kCases[k];
        }
        uint64_t fetched = kCaseCount;
        while (fetched < kBuffered) {
            auto rows = static_cast<uint32_t>(kBuffered - fetched);
            ASSERT_NE(ZDXStmtFetch2(st, c.err, rows, ZDX_FETCH_NEXT, 0, 0), ZDX_NO_DATA);
            ASSERT_EQ(ZDXAttrGet(st, ZDX_HTYPE_STMT, &fetched, nullptr, ZDX_ATTR_UB8_ROW_COUNT, c.err), ZDX_SUCCESS);
        }
        ASSERT_EQ(fetched, kBuffered);
        size_t shortRoad = 0;
        for (size_t k = 0; k < kCaseCount; ++k) {
            bool buffered = true;
            Outcome o = fetchCase(buffered);
            EXPECT_FALSE(buffered) << "case " << kCases[k];
            EXPECT_TRUE(o == general[k]) << "case " << kCases[k];
            if (o.status != ZDX_ERROR) ++shortRoad;
        }
        // With indicators every configuration writes some rows, not only errors.
        if (cfg.indicators) {
            EXPECT_GT(shortRoad, 0u);
        }
        ZDXStmtRelease(st, c.err, nullptr, 0, 0);
    }
}

// A column typed as text by its first values may later carry date-marked
// values (an expression): those leave the text road and show in the
// session's date format.
TEST_F(ZdxFetch, DateMarkedValuesInATextColumnShowAsDates) {
    auto rows = c.rows("SELECT NVL(CASE WHEN id <= " + std::to_string(kBuffered) +
                       " THEN 'plain' END, TO_DATE('2024-02-29', 'YYYY-MM-DD')) FROM t");
    ASSERT_EQ(rows.size(), kBuffered + kCaseCount);
    EXPECT_EQ(rows[0][0], "plain");
    EXPECT_EQ(rows[kBuffered][0], "29-FEB-24");
}

// A row that fails in the step ends the fetch with its error, and the
// query with it, on the road that steps without a call as on the others.
TEST_F(ZdxFetch, AStepThatFailsEndsTheQuery) {
    // The fifth row after the buffered ones divides by zero.
    ZDXStmt* st = c.prepare("SELECT id, 1 / (id - " + std::to_string(kBuffered + 5) + ") FROM t");
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    char id[32];
    int16_t ind = 0;
    uint32_t len = 0;
    ZDXDefine* df = nullptr;
    ASSERT_EQ(ZDXDefineByPos2(st, &df, c.err, 1, id, sizeof id, ZDX_EXT_STRING, &ind, &len, nullptr, 0), ZDX_SUCCESS);
    int32_t rc = ZDX_SUCCESS;
    size_t fetched = 0;
    while ((rc = ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0)) == ZDX_SUCCESS) ++fetched;
    EXPECT_EQ(rc, ZDX_ERROR);
    EXPECT_EQ(c.code(), 1476) << c.text();
    EXPECT_EQ(fetched, kBuffered + 4);
    EXPECT_EQ(std::string(id), std::to_string(kBuffered + 4));
    EXPECT_EQ(ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0), ZDX_NO_DATA);
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);
}

}  // namespace
