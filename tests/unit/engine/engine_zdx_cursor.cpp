// CURSOR(subquery) select items through the call interface: described as
// cursors, each fetched row's result set opened with that row's outer
// values and turned into a statement that fetches the nested rows.
#include "zdx_test_support.h"

namespace {

using enginetest::kTestPassword;
using zdxtest::Connection;

// One session with a small parent and child data set. report runs the outer query and hands each
// fetched result set to nestedRows, which reads it to the end before the next outer row is
// fetched.
class ZdxCursor : public zdxtest::ZdxTest {
protected:
    void SetUp() override {
        ZdxTest::SetUp();
        ASSERT_EQ(c.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << c.text();
        // The children of parent 1 go in as a2, a1, so only a working ORDER BY gives a1 a2. Parent
        // 2 has none, to cover an empty nested result.
        for (const char* sql : {"CREATE TABLE parents (id NUMBER(3), name VARCHAR2(10))",
                                "CREATE TABLE children (parent_id NUMBER(3), label VARCHAR2(10))",
                                "INSERT INTO parents VALUES (1, 'alpha')", "INSERT INTO parents VALUES (2, 'beta')",
                                "INSERT INTO parents VALUES (3, 'gamma')", "INSERT INTO children VALUES (1, 'a2')",
                                "INSERT INTO children VALUES (1, 'a1')", "INSERT INTO children VALUES (3, 'c1')"})
            ASSERT_EQ(c.exec(sql), ZDX_SUCCESS) << sql << ": " << c.text();
    }

    // The nested rows of a fetched result set, its first column as text.
    std::vector<std::string> nestedRows(ZDXResultSet* rs) {
        std::vector<std::string> out;
        // Turns the descriptor itself into a statement: no new handle comes back, and the same
        // pointer is cast and used as one from here on.
        EXPECT_EQ(ZDXResultSetToStmt(rs, c.err), ZDX_SUCCESS) << c.text();
        auto* st = reinterpret_cast<ZDXStmt*>(rs);
        // Ten characters of VARCHAR2(10) and the closing null.
        char buf[11];
        int16_t ind = 0;
        uint32_t len = 0;
        ZDXDefine* df = nullptr;
        EXPECT_EQ(ZDXDefineByPos2(st, &df, c.err, 1, buf, sizeof buf, ZDX_EXT_STRING, &ind, &len, nullptr, 0),
                  ZDX_SUCCESS)
            << c.text();
        // Declared outside the loop so that the reason it ended can be checked: running out of
        // rows is right, an error is not. EXPECT is used throughout because ASSERT cannot stand in
        // a function that returns a value.
        int32_t rc;
        while ((rc = ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0)) == ZDX_SUCCESS) out.emplace_back(buf);
        EXPECT_EQ(rc, ZDX_NO_DATA) << c.text();
        return out;
    }

    // Runs `sql`, whose cursor item is column `cursorColumn` and whose
    // column 1 is the parent's name; returns "name: nested rows" per row.
    std::vector<std::string> report(const std::string& sql, uint32_t cursorColumn) {
        std::vector<std::string> out;
        ZDXStmt* st = c.prepare(sql);
        // The count of 0 runs the query without fetching a row. The defines are made afterwards,
        // and every row, the first included, arrives in the loop.
        EXPECT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
        void* p = nullptr;
        uint16_t type = 0;
        // Positions count from 1, for the describe here as for the defines below.
        EXPECT_EQ(ZDXParamGet(st, ZDX_HTYPE_STMT, c.err, &p, cursorColumn), ZDX_SUCCESS);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &type, nullptr, ZDX_ATTR_DATA_TYPE, c.err);
        EXPECT_EQ(type, ZDX_TYPE_CURSOR);
        ZDXResultSet* rs = nullptr;
        // The descriptor must exist before the define, which is given the address of the pointer
        // rs and the size of a pointer.
        EXPECT_EQ(ZDXDescriptorAlloc(c.env, reinterpret_cast<void**>(&rs), ZDX_DTYPE_RSET, 0, nullptr), ZDX_SUCCESS);
        char name[11];
        // rsInd starts at -1, so the 0 expected for the first row has to come from the fetch.
        int16_t nameInd = 0, rsInd = -1;
        uint32_t nameLen = 0;
        ZDXDefine *d1 = nullptr, *d2 = nullptr;
        ZDXDefineByPos2(st, &d1, c.err, 1, name, sizeof name, ZDX_EXT_STRING, &nameInd, &nameLen, nullptr, 0);
        EXPECT_EQ(ZDXDefineByPos2(st, &d2, c.err, cursorColumn, &rs, sizeof rs, ZDX_EXT_RSET, &rsInd, nullptr,
                                  nullptr, 0),
                  ZDX_SUCCESS);
        int32_t rc;
        while ((rc = ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0)) == ZDX_SUCCESS) {
            // Also 0 for a parent with no children: its result set is empty, not null.
            EXPECT_EQ(rsInd, 0);
            std::string line = std::string(name) + ":";
            // The nested rows are read now because the next outer fetch fills the same rs again.
            // With no rows the line stays "beta:", without a trailing blank.
            for (const auto& r : nestedRows(rs)) line += " " + r;
            out.push_back(line);
        }
        EXPECT_EQ(rc, ZDX_NO_DATA) << c.text();
        // Although rs has served as a statement, it is freed as the descriptor it was allocated
        // as, once for all the rows.
        EXPECT_EQ(ZDXDescriptorFree(rs, ZDX_DTYPE_RSET), ZDX_SUCCESS);
        ZDXStmtRelease(st, c.err, nullptr, 0, 0);
        return out;
    }

    Connection c;
};

// In the second query the name is column 1 and p.* gives columns 2 and 3, so the cursor is
// described and defined at 4. Its bare id is no column of CHILDREN and so means the parent's.
TEST_F(ZdxCursor, EachRowOpensItsNestedQueryWithTheRowsValues) {
    const std::vector<std::string> expected{"alpha: a1 a2", "beta:", "gamma: c1"};
    // A qualified outer reference.
    EXPECT_EQ(report("SELECT p.name, CURSOR(SELECT c.label FROM children c WHERE c.parent_id = p.id "
                     "ORDER BY c.label) kids FROM parents p ORDER BY p.id",
                     2),
              expected);
    // Unqualified, after a * (the cursor is the third column), and with an
    // item after it.
    EXPECT_EQ(report("SELECT p.name, p.*, CURSOR(SELECT label FROM children WHERE parent_id = id ORDER BY 1), "
                     "p.id + 1 FROM parents p ORDER BY p.id",
                     4),
              expected);
}

// Three places where a cursor item is refused with the same code: in the select list of an EXISTS
// subquery, with a bind inside the nested query, and in a branch of a UNION.
TEST_F(ZdxCursor, RefusedWhereNoRowCanOpenIt) {
    struct Case {
        const char* sql;
        int32_t code;
    } cases[] = {
        {"SELECT id FROM parents WHERE EXISTS (SELECT CURSOR(SELECT 1 FROM children) FROM children)", 3001},
        {"SELECT CURSOR(SELECT label FROM children WHERE parent_id = :x) FROM parents", 3001},
        {"SELECT CURSOR(SELECT 1 FROM children) FROM parents UNION SELECT NULL FROM parents", 3001},
    };
    for (const Case& k : cases) {
        ZDXStmt* st = c.prepare(k.sql);
        EXPECT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_ERROR) << k.sql;
        // Read from the error handle before the release below, which is given the same handle.
        int32_t code = 0;
        char buf[512];
        ZDXErrorGet(c.err, 1, nullptr, &code, buf, sizeof buf, ZDX_HTYPE_ERROR);
        EXPECT_EQ(code, k.code) << k.sql << ": " << buf;
        ZDXStmtRelease(st, c.err, nullptr, 0, 0);
    }
    // A result set no row has opened has no rows to give.
    ZDXResultSet* rs = nullptr;
    // A fresh descriptor that no fetch has filled. Turning it into a statement fails, and it is
    // still freed as a descriptor.
    ASSERT_EQ(ZDXDescriptorAlloc(c.env, reinterpret_cast<void**>(&rs), ZDX_DTYPE_RSET, 0, nullptr), ZDX_SUCCESS);
    EXPECT_EQ(ZDXResultSetToStmt(rs, c.err), ZDX_ERROR);
    EXPECT_EQ(ZDXDescriptorFree(rs, ZDX_DTYPE_RSET), ZDX_SUCCESS);
}

}  // namespace
