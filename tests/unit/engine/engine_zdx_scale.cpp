// Statements at sizes that once took the engine minutes: expressions nested
// hundreds or thousands deep, and thousands of binds by position and by
// name.  Each must answer at once, with the right value or a clear error.
#include <string>
#include <vector>

#include "zdx_test_support.h"

namespace {


class ZdxScale : public zdxtest::TesterTest {};

// ((('x' || 'a') || 'a') ...) with `levels` pairs of parentheses, or the
// same nested to the right: 'x' || ('a' || ('a' ...)).
std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}
std::string nestedLeft(int levels) { return std::string(levels, '(') + "'x'" + repeated(" || 'a')", levels); }
std::string nestedRight(int levels) {
    return "'x' || " + repeated("('a' || ", levels) + "'a'" + std::string(levels, ')');
}

TEST_F(ZdxScale, ConcatenationReadsNullAsEmptyAtAnyDepth) {
    struct Case {
        std::string expression;
        const char* value;
    } cases[] = {
        {"'a' || ('b' || NULL)", "ab"},
        {"'a' || UPPER('b' || NULL) || 'c'", "aBc"},
        {"('a' || NULL) || 'b'", "ab"},
        {"'a' || CASE WHEN 1 = 1 THEN NULL || 'b' END", "ab"},
        {"'a' || (SELECT NULL || 'b' FROM dual)", "ab"},
        {"(NULL || NULL) || (NULL || (NULL))", "<null>"},
        {"'<' || (1 + 2) || '>'", "<3>"},
    };
    for (const auto& k : cases) EXPECT_EQ(c.scalar("SELECT " + k.expression + " FROM dual"), k.value) << k.expression;
    // As deep as SQLite's parser goes (a chain nested to the right holds
    // more of it per level).
    EXPECT_EQ(c.scalar("SELECT " + nestedLeft(80) + " FROM dual"), "x" + std::string(80, 'a'));
    EXPECT_EQ(c.scalar("SELECT " + nestedRight(25) + " FROM dual"), "x" + std::string(26, 'a'));
}

TEST_F(ZdxScale, NestingPastWhatTheEngineTakesIsRefusedClearly) {
    // Parentheses around a chain add nothing to it: past SQLite's own
    // parser depth the chain still answers, up to what the engine looks at.
    for (int levels : {150, 999}) {
        EXPECT_EQ(c.scalar("SELECT " + nestedLeft(levels) + " FROM dual"), "x" + std::string(levels, 'a'));
        EXPECT_EQ(c.scalar("SELECT " + nestedRight(levels) + " FROM dual"), "x" + std::string(levels + 1, 'a'));
    }
    for (int levels : {1001, 20000}) {
        for (const std::string& e : {nestedLeft(levels), nestedRight(levels)}) {
            EXPECT_EQ(failure("SELECT " + e + " FROM dual", 0), 3002) << levels << " levels: " << c.text();
            EXPECT_EQ(c.text().rfind("ZDL-03002: statement nested too deeply", 0), 0u) << c.text();
        }
    }
    EXPECT_EQ(failure("SELECT " + repeated("CASE WHEN 1 = 1 THEN ", 1001) + "1" + repeated(" END", 1001) + " FROM dual", 0),
              3002);
    EXPECT_NE(c.text().find("more than 1000 levels"), std::string::npos) << c.text();
}

// How many of the numbers 1..n are among the bound values: each value
// missing from its own placeholder lowers the count.
std::string countAmong(size_t n, const std::vector<std::string>& placeholders) {
    std::string sql = "SELECT COUNT(*) FROM (WITH n(i) AS (SELECT 1 FROM dual UNION ALL SELECT i + 1 FROM n "
                      "WHERE i < " + std::to_string(n) + ") SELECT i FROM n) WHERE i IN (";
    for (size_t i = 0; i < placeholders.size(); ++i) sql += (i ? "," : "") + placeholders[i];
    return sql + ")";
}

TEST_F(ZdxScale, ThousandsOfBindsByPositionAndByName) {
    struct Case {
        size_t count;
        bool byName;
    } cases[] = {{16000, false}, {4000, true}};
    for (const auto& k : cases) {
        std::vector<std::string> names;
        for (size_t i = 1; i <= k.count; ++i) names.push_back(k.byName ? ":v" + std::to_string(i) : ":" + std::to_string(i));
        ZDXStmt* st = c.prepare(countAmong(k.count, names));
        std::vector<int32_t> values(k.count);
        for (size_t i = 0; i < k.count; ++i) {
            values[i] = static_cast<int32_t>(i + 1);
            ZDXBind* b = nullptr;
            int32_t rc = k.byName ? ZDXBindByName2(st, &b, c.err, names[i].c_str(), static_cast<int32_t>(names[i].size()),
                                                   &values[i], 4, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0, nullptr, 0)
                                  : ZDXBindByPos2(st, &b, c.err, static_cast<uint32_t>(i + 1), &values[i], 4,
                                                  ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0, nullptr, 0);
            ASSERT_EQ(rc, ZDX_SUCCESS) << names[i] << ": " << c.text();
        }
        // The last bind of a position or name is the one that counts.
        int32_t zero = 0;
        ZDXBind* again = nullptr;
        if (k.byName)
            ZDXBindByName2(st, &again, c.err, ":V7", 3, &zero, 4, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0, nullptr, 0);
        else
            ZDXBindByPos2(st, &again, c.err, 7, &zero, 4, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0, nullptr, 0);
        ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
        int32_t count = -1;
        ZDXDefine* d = nullptr;
        ZDXDefineByPos2(st, &d, c.err, 1, &count, 4, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0);
        ASSERT_EQ(ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0), ZDX_SUCCESS) << c.text();
        EXPECT_EQ(count, static_cast<int32_t>(k.count) - 1) << names[0];
        ZDXStmtRelease(st, c.err, nullptr, 0, 0);
    }
}

}  // namespace
