// Statements at sizes that once took the engine minutes: expressions nested
// hundreds or thousands deep.  Each must answer at once, with the right
// value or a clear error.
#include <string>
#include <vector>

#include "zdx_test_support.h"

namespace {

using zdxtest::Connection;
using enginetest::kTestPassword;

class ZdxScale : public zdxtest::ZdxTest {
protected:
    void SetUp() override {
        ZdxTest::SetUp();
        ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << c.text();
    }
    // The code of the error a query's execute gives, 0 when it runs.
    int32_t failure(const std::string& sql) {
        ZDXStmt* st = c.prepare(sql);
        int32_t rc = ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0);
        ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
        return rc == ZDX_ERROR ? c.code() : 0;
    }
    Connection c;
};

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
    // Deeper than SQLite's parser goes, and deeper than the engine looks.
    for (int levels : {150, 1000, 20000}) {
        for (const std::string& e : {nestedLeft(levels), nestedRight(levels)}) {
            EXPECT_EQ(failure("SELECT " + e + " FROM dual"), 3002) << levels << " levels: " << c.text();
            EXPECT_EQ(c.text().rfind("ZDL-03002: statement nested too deeply", 0), 0u) << c.text();
        }
    }
    EXPECT_EQ(failure("SELECT " + repeated("CASE WHEN 1 = 1 THEN ", 1001) + "1" + repeated(" END", 1001) + " FROM dual"),
              3002);
    EXPECT_NE(c.text().find("more than 1000 levels"), std::string::npos) << c.text();
}

}  // namespace
