// ROWNUM, MERGE, the single-row functions and the describe of a bind in a
// select list, through the call interface.
#include <string>
#include <vector>

#include "zdx_test_support.h"

namespace {

class ZdxDml : public zdxtest::TesterTest {
protected:
    // Rows of a query as "a,b;c,d".
    std::string flat(const std::string& sql) {
        std::string out;
        for (const auto& row : c.rows(sql)) {
            if (!out.empty()) out += ";";
            for (size_t i = 0; i < row.size(); ++i) out += (i ? "," : "") + row[i];
        }
        return out;
    }
    void scores() {
        ASSERT_EQ(c.exec("CREATE TABLE scores (name VARCHAR2(10), pts NUMBER(5,1))"), ZDX_SUCCESS) << c.text();
        for (const char* v : {"('ann', 30)", "('bob', 10)", "('cy', 50)", "('dee', 20)", "('eve', 40)"})
            ASSERT_EQ(c.exec(std::string("INSERT INTO scores VALUES ") + v), ZDX_SUCCESS) << c.text();
    }
};

TEST_F(ZdxDml, RownumNumbersRowsBeforeTheBlocksOrder) {
    scores();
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
        {"SELECT COUNT(*) FROM (SELECT ROWNUM r, pts FROM scores WHERE ROWNUM <= 3 ORDER BY pts DESC)", "3"},
        {"SELECT ROWNUM * 10 FROM scores WHERE name = 'cy'", "10"},
        {"SELECT rn, name FROM (SELECT ROWNUM rn, name FROM (SELECT name FROM scores ORDER BY name)) WHERE rn > 3",
         "4,dee;5,eve"},
        {"SELECT ROWNUM FROM dual", "1"},
    };
    for (const auto& k : cases) EXPECT_EQ(flat(k.sql), k.rows) << k.sql << ": " << c.text();
    // A limit taken from a bind, and a ROWNUM that is a column of a table.
    ZDXStmt* st = c.prepare("SELECT name FROM (SELECT name FROM scores ORDER BY pts) WHERE ROWNUM <= :n");
    int32_t n = 2;
    ZDXBind* b = nullptr;
    ASSERT_EQ(ZDXBindByName(st, &b, c.err, ":n", 2, &n, sizeof n, ZDX_EXT_INTEGER, nullptr,
                            nullptr, nullptr, 0, nullptr, 0),
              ZDX_SUCCESS)
        << c.text();
    EXPECT_EQ(c.rowsOf(st).size(), 2u);
    ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
}

TEST_F(ZdxDml, RownumWhereItCannotBeNumbered) {
    scores();
    struct Case {
        const char* sql;
        int32_t code;
    } cases[] = {
        {"SELECT name FROM scores WHERE ROWNUM <= 2 OR pts > 10", 3001},
        {"SELECT name FROM scores a, scores b WHERE ROWNUM <= 2 ORDER BY 1", 3001},
        {"SELECT COUNT(*) FROM scores a, scores b WHERE ROWNUM <= 7", 3001},
        {"SELECT name FROM scores WHERE ROWNUM <= 1 UNION SELECT name FROM scores", 3001},
        {"DELETE FROM scores WHERE ROWNUM <= 1", 3001},
        {"SELECT name FROM scores WHERE ROWNUM <= 'x'", 1722},
    };
    for (const auto& k : cases) EXPECT_EQ(failure(k.sql), k.code) << k.sql << ": " << c.text();
}

}  // namespace
