// BFILE columns: BFILENAME's values, their file locators and names, the
// describe of the type, and the statements a BFILE cannot take part in.
#include <cstring>
#include <string>

#include "zdx_test_support.h"

namespace {

using zdxtest::TesterTest;

// Fixture whose table f holds five rows that the tests pick by id: 1 and 2 name real directory and
// file pairs, while 3, 4 and 5 all read back as NULL. Tests that count rows or list ids depend on
// exactly this set, so a row added here changes their expected values.
class ZdxBfile : public TesterTest {
protected:
    // The base SetUp must run first, because the statements below already use the connection c. An
    // ASSERT that fails here also keeps the test body from running against a half-filled table.
    void SetUp() override {
        TesterTest::SetUp();
        ASSERT_EQ(c.exec("CREATE TABLE f (id NUMBER, doc BFILE)"), ZDX_SUCCESS) << c.text();
        ASSERT_EQ(c.exec("INSERT INTO f VALUES (1, BFILENAME('DOCS', 'a.txt'))"), ZDX_SUCCESS) << c.text();
        ASSERT_EQ(c.exec("INSERT INTO f VALUES (2, BFILENAME('Media dir', 'clip one.mp4'))"), ZDX_SUCCESS) << c.text();
        ASSERT_EQ(c.exec("INSERT INTO f VALUES (3, NULL)"), ZDX_SUCCESS) << c.text();
        // A NULL directory or a NULL file name makes the whole BFILENAME value NULL, so rows 4 and
        // 5 count among the NULLs together with row 3.
        ASSERT_EQ(c.exec("INSERT INTO f VALUES (4, BFILENAME(NULL, 'x'))"), ZDX_SUCCESS) << c.text();
        ASSERT_EQ(c.exec("INSERT INTO f VALUES (5, BFILENAME('D', NULL))"), ZDX_SUCCESS) << c.text();
    }

    // The rows of `sql`'s one BFILE column as "DIR/file", or "<null>" for a
    // locator left not initialised (indicator -1).
    std::string files(const std::string& sql) {
        // The statement executes with a count of 0, so no row is taken until the fetch loop asks
        // for one. Failures are recorded with EXPECT, since ASSERT cannot be used in a function
        // that returns a string.
        ZDXStmt* st = c.prepare(sql);
        EXPECT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
        ZDXLobLocator* loc = nullptr;
        EXPECT_EQ(ZDXDescriptorAlloc(c.env, reinterpret_cast<void**>(&loc), ZDX_DTYPE_FILE, 0, nullptr), ZDX_SUCCESS);
        int16_t ind = 0;
        uint32_t len = 0;
        ZDXDefine* df = nullptr;
        // The define takes the address of the locator pointer, so the descriptor has to be
        // allocated before this and stay alive until the last fetch.
        EXPECT_EQ(ZDXDefineByPos2(st, &df, c.err, 1, &loc, sizeof loc, ZDX_EXT_BFILE, &ind, &len, nullptr, 0),
                  ZDX_SUCCESS);
        std::string out;
        int32_t rc;
        // Each fetch brings one row into the same locator and indicator, so a row's names must be
        // copied into out before the next turn of the loop.
        while ((rc = ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0)) == ZDX_SUCCESS) {
            if (!out.empty()) out += "; ";
            int init = -1;
            EXPECT_EQ(ZDXLobLocatorIsInit(c.env, c.err, loc, &init), ZDX_SUCCESS);
            // NULL is reported in two ways, by the indicator and by the locator's state, and the
            // two must agree on every row.
            EXPECT_EQ(init == 0, ind == -1) << "a NULL leaves the locator not initialised";
            if (!init) {
                out += "<null>";
                continue;
            }
            char dir[64], file[64];
            // The lengths go in as buffer capacities and come back as the lengths of the names, so
            // they are set anew for each row. The strings below are built from these lengths and
            // need no terminator.
            uint16_t dirLen = sizeof dir, fileLen = sizeof file;
            EXPECT_EQ(ZDXLobFileGetName(c.env, c.err, loc, dir, &dirLen, file, &fileLen), ZDX_SUCCESS) << c.text();
            out += std::string(dir, dirLen) + "/" + std::string(file, fileLen);
        }
        // The loop ends on any result but success; only ZDX_NO_DATA means that all rows were read
        // and not that a fetch failed.
        EXPECT_EQ(rc, ZDX_NO_DATA) << c.text();
        ZDXStmtRelease(st, c.err, nullptr, 0, 0);
        ZDXDescriptorFree(loc, ZDX_DTYPE_FILE);
        return out;
    }
};

TEST_F(ZdxBfile, FileLocatorsHoldTheNamesBfilenameGave) {
    EXPECT_EQ(files("SELECT doc FROM f ORDER BY id"),
              "DOCS/a.txt; Media dir/clip one.mp4; <null>; <null>; <null>");
    // Passed on by NVL, DECODE and CASE, a BFILE is still one.
    EXPECT_EQ(files("SELECT NVL(doc, BFILENAME('X', 'y')) FROM f WHERE id IN (1, 3) ORDER BY id"),
              "DOCS/a.txt; X/y");
    // Row 1 matches no search value and DECODE has no default, so it gives NULL; row 2 gives its
    // own file.
    EXPECT_EQ(files("SELECT DECODE(id, 2, doc) FROM f WHERE id < 3 ORDER BY id"), "<null>; Media dir/clip one.mp4");
    EXPECT_EQ(files("SELECT CASE WHEN id = 1 THEN doc END FROM f WHERE id < 3 ORDER BY id"), "DOCS/a.txt; <null>");
    // A table made from a query keeps the type.
    ASSERT_EQ(c.exec("CREATE TABLE g AS SELECT doc FROM f WHERE id = 2"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(files("SELECT doc FROM g"), "Media dir/clip one.mp4");
    // COUNT(doc) skips NULLs: five rows less ids 3, 4 and 5 leaves 2.
    EXPECT_EQ(outcome("SELECT COUNT(doc) FROM f"), "2");
    EXPECT_EQ(outcome("SELECT id FROM f WHERE doc IS NULL ORDER BY id"), "3; 4; 5");
}

// One locator and one indicator serve every statement here, so order matters: each block writes
// the state that the INSERT after it reads.
TEST_F(ZdxBfile, BindsCarryAFileLocatorInAndOut) {
    ZDXLobLocator* loc = nullptr;
    ASSERT_EQ(ZDXDescriptorAlloc(c.env, reinterpret_cast<void**>(&loc), ZDX_DTYPE_FILE, 0, nullptr), ZDX_SUCCESS);
    int16_t ind = 0;
    // Executes once with :1 bound to the shared locator, whether the statement reads or writes it.
    // The result code is saved before the release so that the caller gets the outcome of the
    // execute.
    auto run = [&](const char* sql) {
        ZDXStmt* st = c.prepare(sql);
        ZDXBind* b = nullptr;
        ZDXBindByPos2(st, &b, c.err, 1, &loc, sizeof loc, ZDX_EXT_BFILE, &ind, nullptr, nullptr, 0, nullptr, 0);
        int32_t rc = ZDXStmtExecute(c.svc, st, c.err, 1, 0, nullptr, nullptr, 0);
        ZDXStmtRelease(st, c.err, nullptr, 0, 0);
        return rc;
    };
    // A block fills the locator; an INSERT takes it back as a value.
    ASSERT_EQ(run("BEGIN :1 := BFILENAME('OUT', 'b.bin'); END;"), ZDX_SUCCESS) << c.text();
    int init = 0;
    ZDXLobLocatorIsInit(c.env, c.err, loc, &init);
    EXPECT_EQ(init, 1);
    EXPECT_EQ(ind, 0);
    ASSERT_EQ(run("INSERT INTO f VALUES (6, :1)"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(files("SELECT doc FROM f WHERE id = 6"), "OUT/b.bin");
    // NULL leaves the locator not initialised, and binds NULL.
    ASSERT_EQ(run("BEGIN :1 := NULL; END;"), ZDX_SUCCESS) << c.text();
    ZDXLobLocatorIsInit(c.env, c.err, loc, &init);
    EXPECT_EQ(init, 0);
    EXPECT_EQ(ind, -1);
    // The indicator is set back to 0 so that it no longer says NULL; the NULL stored in row 7 then
    // comes from the uninitialised locator alone.
    ind = 0;
    ASSERT_EQ(run("INSERT INTO f VALUES (7, :1)"), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(files("SELECT doc FROM f WHERE id = 7"), "<null>");
    // A value of another type is no BFILE.
    EXPECT_EQ(run("BEGIN :1 := 'a.txt'; END;"), ZDX_ERROR);
    EXPECT_EQ(c.code(), 932) << c.text();
    ZDXDescriptorFree(loc, ZDX_DTYPE_FILE);
}

TEST_F(ZdxBfile, LongNamesAreCutToTheLengthsAsked) {
    ZDXStmt* st = c.prepare("SELECT doc FROM f WHERE id = 2");
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    ZDXLobLocator* loc = nullptr;
    ASSERT_EQ(ZDXDescriptorAlloc(c.env, reinterpret_cast<void**>(&loc), ZDX_DTYPE_FILE, 0, nullptr), ZDX_SUCCESS);
    int16_t ind = 0;
    ZDXDefine* df = nullptr;
    ZDXDefineByPos2(st, &df, c.err, 1, &loc, sizeof loc, ZDX_EXT_BFILE, &ind, nullptr, nullptr, 0);
    ASSERT_EQ(ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0), ZDX_SUCCESS) << c.text();
    // Both buffers are shorter than row 2's names: "Media dir" is cut to 5 bytes and "clip
    // one.mp4" to 4. The call still succeeds, and the returned lengths fill the buffers with no
    // room for a terminator.
    char dir[5], file[4];
    uint16_t dirLen = sizeof dir, fileLen = sizeof file;
    ASSERT_EQ(ZDXLobFileGetName(c.env, c.err, loc, dir, &dirLen, file, &fileLen), ZDX_SUCCESS);
    EXPECT_EQ(std::string(dir, dirLen), "Media");
    EXPECT_EQ(std::string(file, fileLen), "clip");
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);
    ZDXDescriptorFree(loc, ZDX_DTYPE_FILE);
}

TEST_F(ZdxBfile, DescribedAsTheServerTypeBfile) {
    // The second column is an expression and not a table column, yet it must be described with the
    // same type and size.
    ZDXStmt* st = c.prepare("SELECT doc, BFILENAME('D', 'f') b FROM f");
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, ZDX_DESCRIBE_ONLY, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    for (uint32_t position : {1u, 2u}) {
        void* p = nullptr;
        ASSERT_EQ(ZDXParamGet(st, ZDX_HTYPE_STMT, c.err, &p, position), ZDX_SUCCESS) << c.text();
        uint16_t type = 0, size = 0;
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &type, nullptr, ZDX_ATTR_DATA_TYPE, c.err);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &size, nullptr, ZDX_ATTR_DATA_SIZE, c.err);
        EXPECT_EQ(type, ZDX_TYPE_BFILE) << position;
        EXPECT_EQ(size, 530) << position;
    }
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);
    EXPECT_EQ(outcome("SELECT data_type, data_length FROM user_tab_columns WHERE table_name = 'F' AND column_name = 'DOC'"),
              "BFILE|530");
    // BFILE takes no length in a declaration.
    EXPECT_EQ(failure("CREATE TABLE h (doc BFILE(10))"), 902);
}

// A BFILE is not compared, computed with or read as text, and a column
// takes a value of its own type only: ZDL-00932 where the value stands.
TEST_F(ZdxBfile, OperationsOnABfileAreInconsistentTypes) {
    // outcome is the error code and the zero-based offset of the operand at fault: in the first
    // case "SELECT id FROM f WHERE " is 23 characters, so doc stands at 23. detail is a part of
    // the message.
    struct Case {
        const char* sql;
        const char* outcome;
        const char* detail;
    } cases[] = {
        {"SELECT id FROM f WHERE doc = doc", "ZDL-00932@23", "expected - got BFILE"},
        {"SELECT id FROM f WHERE doc BETWEEN doc AND doc", "ZDL-00932@23", "expected - got BFILE"},
        {"SELECT id FROM f WHERE doc IN (SELECT doc FROM f)", "ZDL-00932@23", "expected - got BFILE"},
        {"SELECT id FROM f WHERE doc LIKE 'a%'", "ZDL-00932@23", "expected CHAR got BFILE"},
        {"SELECT 'x' || doc FROM f", "ZDL-00932@14", "expected CHAR got BFILE"},
        {"SELECT TO_CHAR(doc) FROM f", "ZDL-00932@15", "expected CHAR got BFILE"},
        {"SELECT UPPER(doc) FROM f", "ZDL-00932@13", "expected CHAR got BFILE"},
        {"SELECT doc + 1 FROM f", "ZDL-00932@7", "expected NUMBER got BFILE"},
        {"SELECT DECODE(doc, NULL, 1) FROM f", "ZDL-00932@14", "expected - got BFILE"},
        {"SELECT BFILENAME(doc, 'x') FROM f", "ZDL-00932@17", "expected CHAR got BFILE"},
        {"SELECT NVL(doc, 'x.txt') FROM f", "ZDL-00932@16", "expected BFILE got CHAR"},
        {"SELECT CASE WHEN id = 1 THEN doc ELSE 'x' END FROM f", "ZDL-00932@38", "expected BFILE got CHAR"},
        {"INSERT INTO f VALUES (9, 'a.txt')", "ZDL-00932@", "expected BFILE got CHAR"},
        {"INSERT INTO f (id) VALUES (BFILENAME('D', 'f'))", "ZDL-00932@27", "expected NUMBER got BFILE"},
        {"INSERT INTO f (id) SELECT doc FROM f", "ZDL-00932@26", "expected NUMBER got BFILE"},
        {"UPDATE f SET id = doc", "ZDL-00932@18", "expected NUMBER got BFILE"},
    };
    for (const Case& k : cases) {
        std::string got = outcome(k.sql);
        // Only the expected prefix is compared, which lets the case ending in "@" leave its offset
        // open.
        EXPECT_EQ(got.substr(0, std::strlen(k.outcome)), k.outcome) << k.sql;
        ZDXStmt* st = c.prepare(k.sql);
        // The statement runs a second time to leave its message in c.text(). A query executes with
        // 0 and DML with 1, and no fetch follows, so the refusal must come from the execute
        // itself.
        ZDXStmtExecute(c.svc, st, c.err, std::strncmp(k.sql, "SELECT", 6) == 0 ? 0 : 1, 0, nullptr, nullptr, 0);
        EXPECT_NE(c.text().find(k.detail), std::string::npos) << k.sql << ": " << c.text();
        ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
    }
    // Nothing was written by the refused statements.
    EXPECT_EQ(outcome("SELECT COUNT(*) FROM f"), "5");
}

TEST_F(ZdxBfile, ABfileIntoATextDefineIsInconsistentTypes) {
    // outcomeOn defines every column as text.
    EXPECT_EQ(outcome("SELECT doc FROM f WHERE id = 1"), "ZDL-00932@0");
    ZDXStmt* st = c.prepare("SELECT doc FROM f WHERE id = 1");
    // The query is valid on its own and executes; the mismatch appears only at the fetch, when the
    // value would have to be converted for the text buffer.
    ASSERT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, 0), ZDX_SUCCESS) << c.text();
    char text[100];
    int16_t ind = 0;
    ZDXDefine* df = nullptr;
    ZDXDefineByPos2(st, &df, c.err, 1, text, sizeof text, ZDX_EXT_STRING, &ind, nullptr, nullptr, 0);
    EXPECT_EQ(ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0), ZDX_ERROR);
    EXPECT_NE(c.text().find("expected CHAR got BFILE"), std::string::npos) << c.text();
    ZDXStmtRelease(st, c.err, nullptr, 0, 0);
    // A NULL has no value to convert.
    EXPECT_EQ(outcome("SELECT doc FROM f WHERE id = 3"), "<null>");
}

}  // namespace
