// The legacy call interface over a real session: cursors that parse,
// bind, define, fetch and describe, and the describe of a procedure's
// arguments into arrays with the errors its callers tell apart.
#include <cstring>

#include "platform/legacy/legacy.h"
#include "zdx_test_support.h"

namespace {

// Drives the legacy calls against a live session, while tables and procedures are made through the
// ordinary c.exec path. SetUp opens a host area on the session's service handle and one cursor in
// it; the query tests parse one statement after another into that cursor. The calls return 0 or an
// error number directly, and the message text stays with the area until lastError reads it. A
// procedure describe fills the parallel arrays of Entries, which line() flattens into one string
// per argument for comparison.
class Legacy : public zdxtest::TesterTest {
protected:
    void SetUp() override {
        TesterTest::SetUp();
        ASSERT_EQ(legacyAreaOpen(c.svc, &area), 0);
        ASSERT_EQ(legacyOpenCursor(area, &cursor, -1), 0);
    }
    // The cursor goes first because closing it still needs the open area.
    void TearDown() override {
        legacyCloseCursor(area, cursor);
        legacyAreaClose(area);
    }
    // Used as `<< lastError()` it runs only when the assertion has failed, so the area is asked
    // for its message right after the failing call.
    std::string lastError() {
        char text[2048];
        legacyErrorMessage(area, text, sizeof text);
        return text;
    }

    // The arrays of one procedure describe.
    struct Entries {
        // Index i means the same argument in each of these arrays, which hold at most eight
        // entries.
        uint16_t overload[8], position[8], level[8], nameLength[8], type[8], precision[8], scale[8];
        char names[8][LEGACY_ARGUMENT_NAME_SIZE];
        uint8_t hasDefault[8], mode[8], radix[8];
        uint32_t size[8], spare[8];
        // In and out: the room in the arrays before the call, the number of entries filled after
        // it.
        uint32_t count = 8;
        // Entry i as "overload/position/level name type mode default".
        std::string line(uint32_t i) const {
            // For example "0/4/0 D 2 0 1" is a fourth argument D, not overloaded, at the top
            // level, a NUMBER passed IN with a default. The scale is not part of the line and is
            // checked separately.
            return std::to_string(overload[i]) + "/" + std::to_string(position[i]) + "/" + std::to_string(level[i]) +
                   " " + names[i] + " " + std::to_string(type[i]) + " " + std::to_string(mode[i]) + " " +
                   std::to_string(hasDefault[i]);
        }
    };
    int32_t describe(const std::string& name, Entries& e) {
        // The previous describe has overwritten the count: after a function that left 1, a
        // describe with five entries would be offered room for one.
        e.count = 8;
        return legacyDescribeProcedure(area, name.data(), static_cast<uint32_t>(name.size()), 0, 0, 0, 0, e.overload,
                                       e.position, e.level, &e.names[0][0], e.nameLength, e.type, e.hasDefault,
                                       e.mode, e.size, e.precision, e.scale, e.radix, e.spare, &e.count);
    }

    LegacyHostArea* area = nullptr;
    int32_t cursor = 0;
};

// A bound query fetched once into a number and a length-prefixed text;
// no row is 1403; a name that is no table fails at the parse.
TEST_F(Legacy, ParseBindDefineFetch) {
    ASSERT_EQ(c.exec("CREATE TABLE t (id NUMBER(4) NOT NULL, label VARCHAR2(20), amount NUMBER(5,-2))"), ZDX_SUCCESS);
    ASSERT_EQ(c.exec("INSERT INTO t VALUES (7, 'seven', 700)"), ZDX_SUCCESS);
    // One bind has to serve both uses of :1. UPPER turns "seven" into "SEVEN", which does not
    // match, so the row is found only through the second use.
    const char* q = "SELECT id, label FROM t WHERE label = UPPER(:1) OR label = :1";
    ASSERT_EQ(legacyParse(area, cursor, q, -1, 1, 1), 0) << lastError();
    ASSERT_EQ(legacyBindByPosition(area, cursor, 1, "seven", 5), 0);
    ZDXNumber number{};
    int16_t numberIndicator = 0, textIndicator = 0;
    char text[32];
    ASSERT_EQ(legacyDefineColumn(area, cursor, 1, &number, sizeof number, LEGACY_EXT_NUMBER, &numberIndicator, nullptr,
                                 nullptr, nullptr, nullptr, -1),
              0);
    // This external type writes a two-byte length and then the characters, so 32 bytes leave room
    // for 30 characters.
    ASSERT_EQ(legacyDefineColumn(area, cursor, 2, text, sizeof text, LEGACY_EXT_VARCHAR, &textIndicator, nullptr,
                                 nullptr, nullptr, nullptr, -1),
              0);
    ASSERT_EQ(legacyExecuteFetch(area, cursor, 1, 0, 0), 0) << lastError();
    int32_t id = 0;
    ASSERT_EQ(ZDXNumberToInt(c.err, &number, sizeof id, 2, &id), ZDX_SUCCESS);
    EXPECT_EQ(id, 7);
    uint16_t length = 0;
    // Copied out because a char buffer need not be aligned for a uint16_t. Here the length is 5
    // and the characters start at text + 2.
    std::memcpy(&length, text, sizeof length);
    EXPECT_EQ(std::string(text + 2, length), "seven");

    // Only the value changes: the parsed statement and both defines stay in force for the second
    // execution.
    ASSERT_EQ(legacyBindByPosition(area, cursor, 1, "none", 4), 0);
    EXPECT_EQ(legacyExecuteFetch(area, cursor, 1, 0, 0), 1403);

    EXPECT_EQ(legacyParse(area, cursor, "SELECT * FROM missing", -1, 1, 0), 942);
    EXPECT_NE(lastError().find("ZDL-00942"), std::string::npos) << lastError();
    // SetUp opened a single cursor, so this number belongs to none.
    EXPECT_EQ(legacyParse(area, cursor + 5, "SELECT 1 FROM DUAL", -1, 1, 0), 1001);
}

// The select list is described item by item until 1007, with the scale
// signed and FLOAT's -127 as they are.
TEST_F(Legacy, DescribeColumnUntilTheEnd) {
    ASSERT_EQ(c.exec("CREATE TABLE t (id NUMBER(4) NOT NULL, amount NUMBER(5,-2), f FLOAT(126))"), ZDX_SUCCESS);
    ASSERT_EQ(legacyParse(area, cursor, "SELECT * FROM t", -1, 1, 0), 0) << lastError();
    std::string seen;
    for (uint32_t pos = 1;; ++pos) {
        int16_t size = 0;
        // nameLength carries the buffer's room in and the name's length out; declaring it inside
        // the loop restores the room for each column.
        uint16_t shown = 0, nameLength = 99, ignored = 0;
        uint8_t type = 0, precision = 0, nullable = 0;
        int8_t scale = 0;
        char name[100];
        int32_t rc = legacyDescribeColumn(area, cursor, pos, &size, nullptr, &shown, &type, name, &nameLength, &ignored,
                                          &precision, &scale, &nullable);
        // Checked before the assertion, since 1007 is the normal end, reached at position 4 here.
        // Any other error ends the test, so the loop cannot run on.
        if (rc == 1007) break;
        ASSERT_EQ(rc, 0) << lastError();
        // A trailing "!" marks a column that refuses nulls.
        seen += std::string(name, nameLength) + ":" + std::to_string(type) + "(" + std::to_string(precision) + "," +
                std::to_string(scale) + ")" + (nullable ? "" : "!") + " ";
    }
    EXPECT_EQ(seen, "ID:2(4,0)! AMOUNT:2(5,-2) F:2(126,-127) ");
}

// Arguments in order, a function's result first at position 0, a
// package's overloads numbered, a record's fields after it; the errors
// each name gives.
TEST_F(Legacy, DescribeProcedureEntriesAndErrors) {
    // The order matters for emp, whose row type the package uses. Results are not asserted here:
    // `bad` assigns to an undeclared y and so has to end up invalid for the 20003 case below.
    for (const char* sql :
         {"CREATE TABLE emp (empno NUMBER(4), ename VARCHAR2(10))",
          "CREATE PROCEDURE p(a IN NUMBER, b OUT VARCHAR2, c IN OUT DATE, d NUMBER(5,-2) DEFAULT 1) IS "
          "BEGIN NULL; END;",
          "CREATE FUNCTION f RETURN NUMBER IS BEGIN RETURN 1; END;",
          "CREATE PACKAGE pk AS PROCEDURE x(n NUMBER); PROCEDURE x(s VARCHAR2, r emp%ROWTYPE); END;",
          "CREATE SYNONYM ps FOR p", "CREATE SYNONYM loop1 FOR loop2", "CREATE SYNONYM loop2 FOR loop1",
          "CREATE PROCEDURE bad IS BEGIN y := 2; END;"})
        c.exec(sql);
    Entries e;
    ASSERT_EQ(describe("p", e), 0) << lastError();
    ASSERT_EQ(e.count, 4u);
    EXPECT_EQ(e.line(0), "0/1/0 A 2 0 0");
    EXPECT_EQ(e.line(1), "0/2/0 B 1 1 0");
    EXPECT_EQ(e.line(2), "0/3/0 C 12 2 0");
    EXPECT_EQ(e.line(3), "0/4/0 D 2 0 1");
    // The array is unsigned, so -2 arrives as 65534 until the cast.
    EXPECT_EQ(static_cast<int16_t>(e.scale[3]), -2) << "a negative scale keeps its sign";
    ASSERT_EQ(describe("tester.ps", e), 0) << lastError();
    EXPECT_EQ(e.count, 4u) << "a synonym is followed";
    ASSERT_EQ(describe("f", e), 0) << lastError();
    ASSERT_EQ(e.count, 1u);
    // The result has no name, which leaves two spaces in the line, and it counts as OUT, mode 1.
    EXPECT_EQ(e.line(0), "0/0/0  2 1 0");
    ASSERT_EQ(describe("pk.x", e), 0) << lastError();
    ASSERT_EQ(e.count, 5u);
    EXPECT_EQ(e.line(0), "1/1/0 N 2 0 0");
    EXPECT_EQ(e.line(1), "2/1/0 S 1 0 0");
    // The record itself is type 250 at level 0; its fields follow at level 1 with positions
    // starting again from 1.
    EXPECT_EQ(e.line(2), "2/2/0 R 250 0 0");
    EXPECT_EQ(e.line(3), "2/1/1 EMPNO 2 0 0");
    EXPECT_EQ(e.line(4), "2/2/1 ENAME 1 0 0");
    EXPECT_EQ(describe("tester.pk.x", e), 0) << lastError();
    // In turn: a package without a member, a member it lacks, a remote name, an invalid procedure
    // and a malformed name. A table gives the same 6564 as a name that does not exist.
    EXPECT_EQ(describe("pk", e), 20000);
    EXPECT_EQ(describe("pk.y", e), 20001);
    EXPECT_EQ(describe("p@far", e), 20002);
    EXPECT_EQ(describe("bad", e), 20003);
    EXPECT_EQ(describe("a..b", e), 20004);
    EXPECT_EQ(describe("nothing", e), 6564);
    EXPECT_EQ(describe("emp", e), 6564);
    EXPECT_EQ(describe("loop1", e), 1775);
    EXPECT_NE(lastError().find("ZDL-01775"), std::string::npos) << lastError();
}

}  // namespace
