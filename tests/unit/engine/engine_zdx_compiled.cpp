// The session's kept translations and catalogue facts are invisible: a text
// run again after the catalogue changed (by the session itself or by
// another) answers as a fresh translation would, and INSERTs that differ
// only in their literals store and refuse exactly what each text says.  The
// language description the call interface keeps follows the settings.
#include <cstring>

#include "platform/nls/nls.h"
#include "zdx_test_support.h"

namespace {

using zdxtest::Connection;
using enginetest::kTestPassword;

using zdxtest::outcomeOn;

class ZdxCompiled : public zdxtest::ZdxTest {
protected:
    void SetUp() override {
        ZdxTest::SetUp();
        ASSERT_EQ(admin.logon("db1", "system", kTestPassword), ZDX_SUCCESS) << admin.text();
        ASSERT_EQ(admin.exec("CREATE USER reader IDENTIFIED BY rpw1"), ZDX_SUCCESS) << admin.text();
        ASSERT_EQ(admin.exec("GRANT CREATE SESSION, CREATE TABLE, CREATE SYNONYM TO reader"), ZDX_SUCCESS)
            << admin.text();
        ASSERT_EQ(owner.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << owner.text();
        ASSERT_EQ(owner2.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << owner2.text();
        ASSERT_EQ(reader.logon("db1", "reader", "rpw1"), ZDX_SUCCESS) << reader.text();
    }
    Connection* who(char c) {
        switch (c) {
        case 'a': return &admin;
        case 'o': return &owner;
        case 'p': return &owner2;
        default: return &reader;
        }
    }
    // Runs each statement of a list ("o:..." on the owner, "p:" its second
    // session, "r:" the reader, "a:" the administrator), each expected to run.
    void run(const std::vector<std::string>& steps) {
        for (const auto& s : steps) {
            Connection* c = who(s[0]);
            ASSERT_EQ(outcomeOn(*c, s.substr(2)), "") << s << ": " << c->text();
            ASSERT_EQ(ZDXTransCommit(c->svc, c->err, 0), ZDX_SUCCESS) << s;
        }
    }
    Connection admin, owner, owner2, reader;
};

TEST_F(ZdxCompiled, ATextRunAgainAfterTheCatalogueChangedAnswersAfresh) {
    struct Case {
        const char* what;
        std::vector<std::string> setup;
        char runner;
        const char* text;
        const char* before;
        std::vector<std::string> change;
        const char* after;
    };
    const Case cases[] = {
        {"a column added by the session itself",
         {"o:CREATE TABLE c1 (a NUMBER)", "o:INSERT INTO c1 VALUES (1)"},
         'o', "SELECT * FROM c1", "1",
         {"o:ALTER TABLE c1 ADD (b VARCHAR2(5) DEFAULT 'x')"}, "1|x"},
        {"a column added by another session of the owner",
         {"o:CREATE TABLE c2 (a NUMBER)", "o:INSERT INTO c2 VALUES (2)"},
         'o', "SELECT * FROM c2", "2",
         {"p:ALTER TABLE c2 ADD (b NUMBER DEFAULT 7)"}, "2|7"},
        {"a grantee's text after the owner adds a column",
         {"o:CREATE TABLE c3 (a NUMBER)", "o:INSERT INTO c3 VALUES (3)", "o:GRANT SELECT ON c3 TO reader"},
         'r', "SELECT * FROM tester.c3", "3",
         {"o:ALTER TABLE c3 ADD (b VARCHAR2(3) DEFAULT 'y')"}, "3|y"},
        {"a table dropped and made again with other types (the stored value's rule)",
         {"o:CREATE TABLE c4 (a NUMBER(2))"},
         'o', "INSERT INTO c4 VALUES (123)", "ZDL-01438@0",
         {"o:DROP TABLE c4 PURGE", "o:CREATE TABLE c4 (a VARCHAR2(2))"}, "ZDL-12899@0"},
        {"a table made again with other types, by another session",
         {"o:CREATE TABLE c5 (a NUMBER)", "o:INSERT INTO c5 VALUES (10)"},
         'o', "SELECT a || '' FROM c5 WHERE a = 10", "10",
         {"p:DROP TABLE c5 PURGE", "p:CREATE TABLE c5 (a VARCHAR2(5))", "p:INSERT INTO c5 VALUES ('10')"}, "10"},
        {"a table dropped by another session",
         {"o:CREATE TABLE c6 (a NUMBER)"},
         'o', "SELECT COUNT(*) FROM c6", "0",
         {"p:DROP TABLE c6 PURGE"}, "ZDL-00942@21"},
        {"a table replaced by a view of its name, by another session (the view's columns typed)",
         {"o:CREATE TABLE k1 (a NUMBER)", "o:INSERT INTO k1 VALUES (1)", "o:CREATE TABLE k1d (d DATE)",
          "o:INSERT INTO k1d VALUES (DATE '2024-01-02')"},
         'o', "SELECT * FROM k1", "1",
         {"p:DROP TABLE k1 PURGE", "p:CREATE VIEW k1 AS SELECT d + 1 AS a FROM k1d"}, "03-JAN-24"},
        {"a view replaced by a table of its name, by another session",
         {"o:CREATE TABLE k2d (d DATE)", "o:INSERT INTO k2d VALUES (DATE '2024-01-02')",
          "o:CREATE VIEW k2 AS SELECT d + 1 AS a FROM k2d"},
         'o', "SELECT * FROM k2", "03-JAN-24",
         {"p:DROP VIEW k2", "p:CREATE TABLE k2 (a VARCHAR2(3))", "p:INSERT INTO k2 VALUES ('new')"}, "new"},
        {"a grant revoked",
         {"o:CREATE TABLE c7 (a NUMBER)", "o:INSERT INTO c7 VALUES (7)", "o:GRANT SELECT ON c7 TO reader"},
         'r', "SELECT * FROM tester.c7", "7",
         {"o:REVOKE SELECT ON c7 FROM reader"}, "ZDL-00942@14"},
        {"a write grant revoked, the read one kept",
         {"o:CREATE TABLE c8 (a NUMBER)", "o:GRANT SELECT, INSERT ON c8 TO reader"},
         'r', "INSERT INTO tester.c8 VALUES (8)", "",
         {"o:REVOKE INSERT ON c8 FROM reader"}, "ZDL-01031@12"},
        {"a synonym of the session re-pointed",
         {"o:CREATE TABLE s1 (a NUMBER)", "o:CREATE TABLE s2 (a VARCHAR2(3), b NUMBER)", "o:INSERT INTO s1 VALUES (1)",
          "o:INSERT INTO s2 VALUES ('two', 2)", "o:GRANT SELECT ON s1 TO reader", "o:GRANT SELECT ON s2 TO reader",
          "r:CREATE SYNONYM s FOR tester.s1"},
         'r', "SELECT * FROM s", "1",
         {"r:CREATE OR REPLACE SYNONYM s FOR tester.s2"}, "two|2"},
        {"a public synonym re-pointed by another session",
         {"o:CREATE TABLE p1 (a NUMBER)", "o:CREATE TABLE p2 (a NUMBER)", "o:INSERT INTO p1 VALUES (1)",
          "o:INSERT INTO p2 VALUES (2)", "o:GRANT SELECT ON p1 TO reader", "o:GRANT SELECT ON p2 TO reader",
          "a:CREATE PUBLIC SYNONYM pub FOR tester.p1"},
         'r', "SELECT a FROM pub", "1",
         {"a:CREATE OR REPLACE PUBLIC SYNONYM pub FOR tester.p2"}, "2"},
        {"a table of the user's own made over a public synonym's name",
         {"o:CREATE TABLE q1 (a NUMBER)", "o:INSERT INTO q1 VALUES (1)", "o:GRANT SELECT ON q1 TO reader",
          "a:CREATE PUBLIC SYNONYM q FOR tester.q1"},
         'r', "SELECT a FROM q", "1",
         {"r:CREATE TABLE q (a VARCHAR2(3))", "r:INSERT INTO q VALUES ('own')"}, "own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(c.setup);
        Connection& r = *who(c.runner);
        // Twice: the second run takes what the first one kept.
        EXPECT_EQ(outcomeOn(r, c.text), c.before);
        EXPECT_EQ(outcomeOn(r, c.text), c.before);
        ASSERT_EQ(ZDXTransRollback(r.svc, r.err, 0), ZDX_SUCCESS);
        run(c.change);
        EXPECT_EQ(outcomeOn(r, c.text), c.after);
        EXPECT_EQ(outcomeOn(r, c.text), c.after);
        ASSERT_EQ(ZDXTransRollback(r.svc, r.err, 0), ZDX_SUCCESS);
    }
}

TEST_F(ZdxCompiled, InsertsThatDifferInTheirLiteralsKeepEachOnesValueAndError) {
    run({"o:CREATE TABLE lit (n NUMBER(5,2), v VARCHAR2(4), c CHAR(3), d DATE, i NUMBER)"});
    // Each text after the first shares its shape with one before it; what
    // it stores, or the error and offset it answers, is its own.
    struct Case {
        const char* text;
        const char* answer;
    };
    const Case cases[] = {
        {"INSERT INTO lit VALUES (1.25, 'ab', 'x', '01-JAN-20', 1)", ""},
        {"INSERT INTO lit VALUES (2.5, 'cd', 'yz', '02-FEB-21', 2)", ""},
        {"INSERT INTO lit VALUES (3.456, 'efgh', 'w', '03-MAR-22', 3)", ""},          // rounds to the scale
        {"INSERT INTO lit VALUES (1234.5, 'ij', 'v', '04-APR-23', 4)", "ZDL-01438@0"},   // too large
        {"INSERT INTO lit VALUES (4.5, 'klmno', 'u', '05-MAY-24', 5)", "ZDL-12899@0"},   // too long
        {"INSERT INTO lit VALUES (5.5, 'pq', 't', '31-FEB-24', 6)", "ZDL-01847@0"},      // no such day
        {"INSERT INTO lit VALUES (6.5, 'it''s', 's', '06-JUN-24', 12345678901234567890123)", ""},
        {"INSERT INTO lit VALUES (7, 'rs', 'r', '07-JUL-24', 9223372036854775807)", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(outcomeOn(owner, c.text), c.answer) << c.text;
    EXPECT_EQ(outcomeOn(owner, "SELECT n, v, '[' || c || ']', TO_CHAR(d, 'YYYY-MM-DD'), i FROM lit ORDER BY i"),
              "1.25|ab|[x  ]|2020-01-01|1; 2.5|cd|[yz ]|2021-02-02|2; 3.46|efgh|[w  ]|2022-03-03|3; "
              "7|rs|[r  ]|2024-07-07|9223372036854775807; 6.5|it's|[s  ]|2024-06-06|12345678901234567890123");
    ASSERT_EQ(ZDXTransCommit(owner.svc, owner.err, 0), ZDX_SUCCESS);
    // A fresh session, which has kept nothing, answers each error alike.
    Connection fresh;
    ASSERT_EQ(fresh.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << fresh.text();
    for (const Case& c : cases) {
        if (!*c.answer) continue;
        EXPECT_EQ(outcomeOn(fresh, c.text), c.answer) << c.text;
    }
}

// An INSERT that takes a form kept from another text of its shape answers
// as its own fresh translation does: the same rows and the same errors at
// the same offsets, for literals of every kind.  Each text runs on the
// owner's session right after a text of its shape (other values, other
// lengths), and alone on a session that has just dropped what it kept.
TEST_F(ZdxCompiled, AKeptShapeAnswersAsAFreshTranslationForEveryKindOfLiteral) {
    run({"o:CREATE TABLE ra (id NUMBER, n NUMBER(7,2), v VARCHAR2(6), d DATE, ts TIMESTAMP, c CHAR(3))",
         "o:CREATE TABLE rb (id NUMBER, n NUMBER(7,2), v VARCHAR2(6), d DATE, ts TIMESTAMP, c CHAR(3))"});
    struct Case {
        const char* before;   // a text of the same shape, run first (its id past 1000)
        const char* text;
        const char* code;     // "" when it runs, else the error's code
    };
    // {t} is the table; the values go into (id, n, v, d, ts, c).
    const Case cases[] = {
        {"INSERT INTO {t} VALUES (1001, 22.5, 'ab', NULL, NULL, 'x')",
         "INSERT INTO {t} VALUES (1, 3.25, 'abcdef', NULL, NULL, 'yz')", ""},
        {"INSERT INTO {t} VALUES (1002, 2.5E2, 'e', NULL, NULL, NULL)",
         "INSERT INTO {t} VALUES (2, 1.25e-1, 'ex', NULL, NULL, NULL)", ""},
        {"INSERT INTO {t} VALUES (1003, -1, +'s', NULL, NULL, NULL)",
         "INSERT INTO {t} VALUES (3, -12.5, +'7', NULL, NULL, NULL)", ""},
        {"INSERT INTO {t} VALUES (1004, 01.50, '0', NULL, NULL, 01)",
         "INSERT INTO {t} VALUES (0004, 007.125, '007', NULL, NULL, 007)", ""},
        {"INSERT INTO {t} VALUES (1005, .5, 'a''b', NULL, NULL, '''')",
         "INSERT INTO {t} VALUES (5, 0.5, 'it''s', NULL, NULL, 'q''')", ""},
        {"INSERT INTO {t} VALUES (1006, 1, q'[a]', NULL, NULL, N'n')",
         "INSERT INTO {t} VALUES (6, 2, q'[it's]', NULL, NULL, N'é')", ""},
        {"INSERT INTO {t} VALUES (1007, 1, 'd', DATE '2023-01-01', TIMESTAMP '2023-01-01 00:00:00', 'x')",
         "INSERT INTO {t} VALUES (7, 2, 'dt', DATE '2024-02-29', TIMESTAMP '2024-01-02 03:04:05.678', 'y')", ""},
        {"INSERT INTO {t} VALUES (1008, NULL, '', '01-JAN-20', NULL, '')",
         "INSERT INTO {t} VALUES (8, NULL, '', '29-FEB-24', NULL, '')", ""},
        {"INSERT INTO {t} VALUES (/* a */ 1009, -- b\n 1, 'c', NULL, NULL, 'x')",
         "INSERT INTO {t} VALUES (/* a */ 9, -- b\n 12345.67, 'cm', NULL, NULL, 'yy')", ""},
        {"INSERT /*+ APPEND */ INTO {t} (id, v) VALUES (1010, 'h')",
         "INSERT /*+ APPEND */ INTO {t} (id, v) VALUES (10, 'hint')", ""},
        {"INSERT INTO {t} VALUES (1011, '5', 'n', NULL, NULL, 5)",
         "INSERT INTO {t} VALUES (11, '6.5', 'nt', NULL, NULL, 12)", ""},
        {"INSERT INTO {t} VALUES (1012, 1, 'w', NULL, NULL, 'x')",
         "INSERT INTO {t} VALUES (12, 123456.7, 'w', NULL, NULL, 'x')", "ZDL-01438"},
        {"INSERT INTO {t} VALUES (1013, 1, 'w', NULL, NULL, 'x')",
         "INSERT INTO {t} VALUES (13, 99999999999999999999, 'w', NULL, NULL, 'x')", "ZDL-01438"},
        {"INSERT INTO {t} VALUES (1014, 1, 'w', NULL, NULL, 'x')",
         "INSERT INTO {t} VALUES (14, 1, 'toolong', NULL, NULL, 'x')", "ZDL-12899"},
        {"INSERT INTO {t} VALUES (1015, 1, 'w', NULL, NULL, 'x')",
         "INSERT INTO {t} VALUES (15, 1, 'w', NULL, NULL, 'four')", "ZDL-12899"},
        {"INSERT INTO {t} VALUES (1016, '1', 'w', NULL, NULL, 'x')",
         "INSERT INTO {t} VALUES (16, 'abc', 'w', NULL, NULL, 'x')", "ZDL-01722"},
        {"INSERT INTO {t} VALUES (1017, 1, 'w', '01-JAN-20', NULL, 'x')",
         "INSERT INTO {t} VALUES (17, 1, 'w', '31-FEB-24', NULL, 'x')", "ZDL-01847"},
        {"INSERT INTO {t} VALUES (1018, 1, 'w', NULL, NULL, 'x')",
         "INSERT INTO {t} VALUES (18, 1, 'w', NULL, NULL, 'x', 'extra')", "ZDL-00913"},
    };
    auto on = [](const char* text, const char* table) {
        std::string out = text;
        out.replace(out.find("{t}"), 3, table);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(outcomeOn(owner, on(c.before, "ra")), "");
        std::string kept = outcomeOn(owner, on(c.text, "ra"));
        ASSERT_EQ(ZDXTransCommit(owner.svc, owner.err, 0), ZDX_SUCCESS);
        // The second session drops what it kept (a definition does), so
        // that the text is translated afresh there.
        ASSERT_EQ(outcomeOn(owner2, "COMMENT ON TABLE rb IS 'fresh'"), "");
        std::string fresh = outcomeOn(owner2, on(c.text, "rb"));
        ASSERT_EQ(ZDXTransCommit(owner2.svc, owner2.err, 0), ZDX_SUCCESS);
        EXPECT_EQ(kept, fresh);
        EXPECT_EQ(kept.substr(0, std::strlen(c.code)), c.code);
        if (!*c.code) {
            EXPECT_EQ(kept, "");
        }
    }
    const char* rows = "SELECT id, n, v, TO_CHAR(d, 'YYYY-MM-DD'), TO_CHAR(ts, 'YYYY-MM-DD HH24:MI:SS.FF3'), "
                       "'[' || c || ']' FROM {t} WHERE id < 1000 ORDER BY id";
    std::string stored = outcomeOn(owner, on(rows, "ra"));
    EXPECT_EQ(stored, outcomeOn(owner2, on(rows, "rb")));
    EXPECT_EQ(stored,
              "1|3.25|abcdef|<null>|<null>|[yz ]; 2|.13|ex|<null>|<null>|[]; "
              "3|-12.5|7|<null>|<null>|[]; 4|7.13|007|<null>|<null>|[7  ]; "
              "5|.5|it's|<null>|<null>|[q' ]; 6|2|it's|<null>|<null>|[é ]; "
              "7|2|dt|2024-02-29|2024-01-02 03:04:05.678|[y  ]; 8|<null>|<null>|2024-02-29|<null>|[]; "
              "9|12345.67|cm|<null>|<null>|[yy ]; 10|<null>|hint|<null>|<null>|[]; "
              "11|6.5|nt|<null>|<null>|[12 ]");
}

// The session's language description, read after every statement, is
// built again only when a setting it shows changed: each change shows at
// the next read, and so does the way back.
TEST_F(ZdxCompiled, TheLanguageDescriptionFollowsEachSettingAndBack) {
    auto describe = [&]() -> std::string {
        const znls::Language* l = nullptr;
        uint32_t size = 0;
        if (ZDXAttrGet(owner.ses, ZDX_HTYPE_SESSION, &l, &size, ZDX_ATTR_LANGUAGE, owner.err) != ZDX_SUCCESS || !l)
            return "failed";
        return std::string(l->language) + "|" + l->dateFormat + "|" + l->decimalChar + l->groupChar + "|" +
               l->lengthSemantics;
    };
    struct Step {
        const char* statement;
        const char* after;
    };
    const Step steps[] = {
        {"ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD'", "AMERICAN|YYYY-MM-DD|.,|BYTE"},
        {"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.'", "AMERICAN|YYYY-MM-DD|,.|BYTE"},
        {"ALTER SESSION SET NLS_LENGTH_SEMANTICS = CHAR", "AMERICAN|YYYY-MM-DD|,.|CHAR"},
        {"ALTER SESSION SET NLS_DATE_FORMAT = 'DD-MON-YY' NLS_NUMERIC_CHARACTERS = '.,' NLS_LENGTH_SEMANTICS = BYTE",
         "AMERICAN|DD-MON-YY|.,|BYTE"},
    };
    EXPECT_EQ(describe(), "AMERICAN|DD-MON-YY|.,|BYTE");
    EXPECT_EQ(describe(), "AMERICAN|DD-MON-YY|.,|BYTE");
    for (const Step& st : steps) {
        ASSERT_EQ(owner.exec(st.statement), ZDX_SUCCESS) << st.statement << ": " << owner.text();
        EXPECT_EQ(describe(), st.after) << st.statement;
        EXPECT_EQ(describe(), st.after) << st.statement;
    }
}

// TO_DATE and TO_TIMESTAMP keep the model of the last format text they
// read: each text still reads through its own model, in one statement, one
// after another and after a model that does not compile, and answers as a
// session that has kept nothing.
TEST_F(ZdxCompiled, DateModelsReadEachTextThroughItsOwnFormat) {
    struct Case {
        const char* text;
        const char* answer;
    };
    const Case cases[] = {
        {"SELECT TO_CHAR(TO_DATE('2024-01-31', 'YYYY-MM-DD'), 'YYYYMMDD') FROM dual", "20240131"},
        {"SELECT TO_CHAR(TO_DATE('31/01/2024', 'DD/MM/YYYY'), 'YYYYMMDD'), "
         "TO_CHAR(TO_DATE('2023-12-30', 'YYYY-MM-DD'), 'YYYYMMDD') FROM dual",
         "20240131|20231230"},
        {"SELECT TO_CHAR(TO_DATE('2024-01-31', 'YYYY-DD-MM'), 'YYYYMMDD') FROM dual", nullptr},   // no 31st month
        {"SELECT TO_CHAR(TO_DATE('2024-01-31', 'YYYY-QQ-ZZ'), 'YYYYMMDD') FROM dual", nullptr},   // no such model
        {"SELECT TO_CHAR(TO_DATE('2024-01-31', 'YYYY-MM-DD'), 'YYYYMMDD') FROM dual", "20240131"},
        {"SELECT TO_CHAR(TO_TIMESTAMP('2024-01-31 10:11', 'YYYY-MM-DD HH24:MI'), 'HH24MI') FROM dual", "1011"},
        {"SELECT TO_CHAR(TO_DATE('31.01.2024', 'DD.MM.YYYY'), 'YYYYMMDD') FROM dual", "20240131"},
    };
    for (const Case& c : cases) {
        std::string got = outcomeOn(owner, c.text);
        if (c.answer) EXPECT_EQ(got, c.answer) << c.text;
        else EXPECT_EQ(got.rfind("ZDL-", 0), 0u) << c.text << ": " << got;
        // A session of its own for each text: nothing kept from the others.
        Connection alone;
        ASSERT_EQ(alone.logon("db1", "tester", kTestPassword), ZDX_SUCCESS) << alone.text();
        EXPECT_EQ(outcomeOn(alone, c.text), got) << c.text;
    }
}

}  // namespace
