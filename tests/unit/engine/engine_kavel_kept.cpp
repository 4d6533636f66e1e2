// A unit's SQL statements are compiled once and kept with the unit; after a
// table they use changes (a column added, the table dropped and made again
// with other types, by this session or another), the next run gives the
// answer or the error a fresh compile gives, never the old statement's.
#include "zdx_test_support.h"

namespace {

struct Change {
    const char* name;
    const char* table;      // the table as the unit first meets it
    const char* unit;       // CREATE of the unit, or "" for an anonymous run
    const char* run;        // what is run before and after the change
    const char* change;     // DDL (and rows) between the two runs
    bool otherSession;      // the change made by another session
    const char* before;     // what `check` answers after each run (outcome(), an error by its code)
    const char* after;
    const char* check;
};

const Change kChanges[] = {
    {"a column added", "CREATE TABLE t (a NUMBER, b VARCHAR2(5))",
     "CREATE PROCEDURE put(v VARCHAR2) IS BEGIN INSERT INTO t VALUES (1, v); END;", "BEGIN put('x'); END;",
     "ALTER TABLE t ADD (c NUMBER)", false, "1", "ZDL-00947", "SELECT COUNT(*) FROM t"},
    {"a column added by another session", "CREATE TABLE t (a NUMBER, b VARCHAR2(5))",
     "CREATE PROCEDURE put(v VARCHAR2) IS BEGIN INSERT INTO t VALUES (1, v); END;", "BEGIN put('x'); END;",
     "ALTER TABLE t ADD (c NUMBER)", true, "1", "ZDL-00947", "SELECT COUNT(*) FROM t"},
    {"dropped and made again with a NUMBER(3) column", "CREATE TABLE t (a NUMBER, b VARCHAR2(5))",
     "CREATE PROCEDURE put(v VARCHAR2) IS BEGIN INSERT INTO t (a, b) VALUES (1, v); END;",
     "BEGIN put('12345'); END;", "DROP TABLE t; CREATE TABLE t (a NUMBER, b NUMBER(3))", false, "1",
     "ZDL-01438", "SELECT COUNT(*) FROM t"},
    {"dropped and made again: a query's types", "CREATE TABLE t (a NUMBER, b VARCHAR2(10))",
     "CREATE FUNCTION g(k NUMBER) RETURN VARCHAR2 IS r VARCHAR2(40); BEGIN SELECT b || '!' INTO r FROM t WHERE a = k; "
     "RETURN r; END;",
     "INSERT INTO t VALUES (1, '2.50')",
     "DROP TABLE t; CREATE TABLE t (a NUMBER, b NUMBER)", false, "2.50!", "2.5!",
     "SELECT g(1) FROM DUAL"},
    {"dropped and made again: a cursor FOR loop's query", "CREATE TABLE t (a NUMBER, b VARCHAR2(10))",
     "CREATE FUNCTION hc(k NUMBER) RETURN VARCHAR2 IS r VARCHAR2(40); BEGIN "
     "FOR x IN (SELECT b || '!' v FROM t WHERE a = k) LOOP r := x.v; END LOOP; RETURN r; END;",
     "INSERT INTO t VALUES (1, '2.50')", "DROP TABLE t; CREATE TABLE t (a NUMBER, b NUMBER)", false, "2.50!",
     "2.5!", "SELECT hc(1) FROM DUAL"},
    {"dropped and made again: an explicit cursor's query", "CREATE TABLE t (a NUMBER, b VARCHAR2(10))",
     "CREATE FUNCTION hd(k NUMBER) RETURN VARCHAR2 IS CURSOR c IS SELECT b || '!' FROM t WHERE a = k; "
     "r VARCHAR2(40); BEGIN OPEN c; FETCH c INTO r; CLOSE c; RETURN r; END;",
     "INSERT INTO t VALUES (1, '2.50')", "DROP TABLE t; CREATE TABLE t (a NUMBER, b NUMBER)", false, "2.50!",
     "2.5!", "SELECT hd(1) FROM DUAL"},
    {"altered inside the running block", "CREATE TABLE t (a NUMBER, b VARCHAR2(5))", "",
     "BEGIN FOR k IN 1 .. 2 LOOP BEGIN INSERT INTO t VALUES (k, 'x'); INSERT INTO lg VALUES (k, 0); "
     "EXCEPTION WHEN OTHERS THEN INSERT INTO lg VALUES (k, SQLCODE); END; "
     "IF k = 1 THEN EXECUTE IMMEDIATE 'ALTER TABLE t ADD (c NUMBER)'; END IF; END LOOP; END;",
     "", false, "1|0; 2|-947", "", "SELECT k, code FROM lg ORDER BY k"},
};

class KavelKept : public zdxtest::TesterTest {
protected:
    // The run's error by its code alone, else what `check` answers.
    std::string answer(const Change& c) {
        std::string got = outcome(c.run);
        outcome("COMMIT");
        if (got.empty()) return outcome(c.check);
        return got.substr(0, got.find('@'));
    }
};

TEST_F(KavelKept, ATableChangedUnderAUnitGivesTheFreshAnswer) {
    for (const Change& c : kChanges) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(outcome(c.table), "");
        ASSERT_EQ(outcome("CREATE TABLE lg (k NUMBER, code NUMBER)"), "");
        if (*c.unit) {
            ASSERT_EQ(outcome(c.unit), "");
        }
        // The unit's statements are compiled by this first run and kept.
        EXPECT_EQ(answer(c), c.before);
        if (*c.change) {
            zdxtest::Connection other;
            zdxtest::Connection& by = c.otherSession ? other : this->c;
            if (c.otherSession) {
                ASSERT_EQ(other.logon("db1", "tester", enginetest::kTestPassword), ZDX_SUCCESS);
            }
            std::string ddl = c.change;
            for (size_t at = 0; at < ddl.size();) {
                size_t end = ddl.find("; ", at);
                if (end == std::string::npos) end = ddl.size();
                EXPECT_EQ(by.exec(ddl.substr(at, end - at), ZDX_COMMIT_ON_SUCCESS), ZDX_SUCCESS) << by.text();
                at = end + 2;
            }
            EXPECT_EQ(answer(c), c.after);
        }
        for (const char* drop :
             {"DROP TABLE t", "DROP TABLE lg", "DROP PROCEDURE put", "DROP FUNCTION g", "DROP FUNCTION hc", "DROP FUNCTION hd"})
            outcome(drop);
    }
}

}  // namespace
