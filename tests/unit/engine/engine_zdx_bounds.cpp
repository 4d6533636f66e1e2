// The engine's bounds as a user meets them: statements nested past the one
// depth limit (SQL, the generator's walks, Kavel blocks and calls), calls
// with the wrong number of arguments or of the engine's own functions,
// numbers in declarations past their ranges, and text results past the
// text limit.  Each answers the server's error, and the session goes on.
#include <pthread.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "engine/database.h"
#include "zdx_test_support.h"

namespace {

std::string repeated(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

class ZdxBounds : public zdxtest::TesterTest {
protected:
    // The code a statement answers (0 when it runs); a block or DML runs
    // once, a query is fetched to its end.
    int32_t answer(const std::string& sql) {
        ZDXStmt* st = c.prepare(sql);
        uint16_t type = 0;
        ZDXAttrGet(st, ZDX_HTYPE_STMT, &type, nullptr, ZDX_ATTR_STMT_TYPE, c.err);
        bool query = type == 1;   // a SELECT
        int32_t rc = ZDXStmtExecute(c.svc, st, c.err, query ? 0 : 1, 0, nullptr, nullptr, 0);
        while (rc == ZDX_SUCCESS && query) rc = ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0);
        ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
        return rc == ZDX_ERROR ? c.code() : 0;
    }
    // The session still answers after an error.
    void stillAnswers() { EXPECT_EQ(c.scalar("SELECT 'alive' FROM dual"), "alive"); }
};

// --- nesting --------------------------------------------------------------

TEST_F(ZdxBounds, DeepStatementsAnswerTooDeepAndTheSessionGoesOn) {
    struct Case {
        const char* shape;
        std::string sql;
    } cases[] = {
        {"500 lines of +1", "SELECT 1" + repeated("\n+1+1+1+1+1+1+1+1+1+1", 500) + " FROM dual"},
        {"unary minus signs", "SELECT " + repeated("- ", 5000) + "1 FROM dual"},
        {"signs in parentheses", "SELECT " + repeated("-(", 900) + "1" + repeated(")", 900) + " FROM dual"},
        {"AND", "SELECT 1 FROM dual WHERE 1 = 1" + repeated(" AND 1 = 1", 5000)},
        {"OR", "SELECT 1 FROM dual WHERE 1 = 0" + repeated(" OR 1 = 0", 5000)},
        {"NOT a = NOT b = ...", "SELECT 1 FROM dual WHERE " + repeated("NOT 1 = ", 5000) + "1"},
        {"calls", "SELECT " + repeated("ABS(", 900) + "1" + repeated(")", 900) + " FROM dual"},
        {"nested blocks", "BEGIN " + repeated("BEGIN ", 20000) + "NULL;" + repeated(" END;", 20000) + " END;"},
        {"nested IF", "BEGIN " + repeated("IF 1 = 1 THEN ", 20000) + "NULL;" + repeated(" END IF;", 20000) + " END;"},
        {"nested loops", "BEGIN " + repeated("LOOP ", 5000) + "EXIT;" + repeated(" END LOOP;", 5000) + " END;"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(answer(k.sql), 3002) << k.shape << ": " << c.text();
        EXPECT_EQ(c.text().rfind("ZDL-03002: statement nested too deeply", 0), 0u) << k.shape << ": " << c.text();
        stillAnswers();
    }
}

TEST_F(ZdxBounds, CallsNestOnlySoDeep) {
    ASSERT_EQ(c.exec("CREATE PROCEDURE down(n NUMBER) IS BEGIN NULL; END;"), ZDX_SUCCESS) << c.text();
    ASSERT_EQ(c.exec("CREATE OR REPLACE PROCEDURE down(n NUMBER) IS BEGIN IF n > 0 THEN down(n - 1); END IF; END;"),
              ZDX_SUCCESS)
        << c.text();
    ASSERT_EQ(c.exec("CREATE FUNCTION deep(n NUMBER) RETURN NUMBER IS BEGIN RETURN 0; END;"), ZDX_SUCCESS) << c.text();
    ASSERT_EQ(c.exec("CREATE OR REPLACE FUNCTION deep(n NUMBER) RETURN NUMBER IS v NUMBER; BEGIN "
                     "IF n > 0 THEN SELECT deep(n - 1) INTO v FROM dual; RETURN v + 1; END IF; RETURN 0; END;"),
              ZDX_SUCCESS)
        << c.text();
    // Through Kavel alone, and through SQL and back.
    EXPECT_EQ(answer("BEGIN down(100000); END;"), 3002) << c.text();
    stillAnswers();
    EXPECT_EQ(answer("SELECT deep(100000) FROM dual"), 3002) << c.text();
    stillAnswers();
    EXPECT_EQ(answer("BEGIN down(50); END;"), 0) << c.text();
    EXPECT_EQ(c.scalar("SELECT deep(50) FROM dual"), "50");
}

TEST_F(ZdxBounds, ModeratelyNestedStatementsStillRun) {
    EXPECT_EQ(answer("SELECT 1 FROM dual WHERE 1 = 1" + repeated(" AND 1 = 1", 500)), 0) << c.text();
    EXPECT_EQ(answer("SELECT 1 FROM dual WHERE 1 = 0" + repeated(" OR 1 = 0", 500) + " OR 1 = 1"), 0) << c.text();
    EXPECT_EQ(answer("BEGIN " + repeated("BEGIN ", 100) + "NULL;" + repeated(" END;", 100) + " END;"), 0) << c.text();
    EXPECT_EQ(answer("BEGIN " + repeated("IF 1 = 1 THEN ", 100) + "NULL;" + repeated(" END IF;", 100) + " END;"), 0)
        << c.text();
    EXPECT_EQ(c.scalar("SELECT " + repeated("- ", 20) + "7 FROM dual"), "7");
    EXPECT_EQ(c.scalar("SELECT " + repeated("ABS(", 20) + "-7" + repeated(")", 20) + " FROM dual"), "7");
}

TEST_F(ZdxBounds, SqliteOwnDepthLimitAnswersCleanly) {
    // Deep enough for SQLite's parser, not for the engine's limit: SQLite
    // refuses it, and its refusal is the same error.
    EXPECT_EQ(answer("SELECT " + repeated("ABS(", 200) + "1" + repeated(")", 200) + " FROM dual"), 3002) << c.text();
    EXPECT_EQ(c.text().find("more than"), std::string::npos) << "SQLite's refusal, not the engine's: " << c.text();
    stillAnswers();
}

// The deepest statements the limit lets through run in a thread whose stack
// is the default (8 MiB) under the sanitizers' larger frames, and a quarter
// of that in a build without them.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kThreadStack = size_t{8} << 20;
#else
constexpr size_t kThreadStack = size_t{2} << 20;
#endif

struct AtTheLimit {
    zdxtest::Connection* c;
    std::vector<std::string> sqls;
    std::vector<std::string> answers;
};

void* runAtTheLimit(void* arg) {
    auto* a = static_cast<AtTheLimit*>(arg);
    for (const std::string& sql : a->sqls) {
        int32_t rc = a->c->exec(sql);
        a->answers.push_back(rc == ZDX_ERROR ? a->c->text() : "ran");
    }
    return nullptr;
}

TEST_F(ZdxBounds, TheDeepestStatementsFitInAThreadStack) {
    AtTheLimit a{&c, {}, {}};
    // A tree of 1000 nodes, each shape as deep as the limit lets it be.
    a.sqls.push_back("SELECT " + repeated("- ", 997) + "1 FROM dual");
    a.sqls.push_back("SELECT " + repeated("ABS(", 498) + "1" + repeated(")", 498) + " FROM dual");
    a.sqls.push_back("SELECT " + repeated("-(", 332) + "1" + repeated(")", 332) + " FROM dual");
    a.sqls.push_back("SELECT 1 FROM dual WHERE 1 = 1" + repeated(" AND 1 = 1", 990));
    a.sqls.push_back("BEGIN " + repeated("BEGIN ", 998) + "NULL;" + repeated(" END;", 998) + " END;");
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kThreadStack);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, runAtTheLimit, &a), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(a.answers.size(), a.sqls.size());
    for (size_t i = 0; i < a.answers.size(); ++i) {
        // It ran, or SQLite's own limit answered: the engine's let it by.
        bool sqliteRefused = a.answers[i].rfind("ZDL-03002", 0) == 0 && a.answers[i].find("more than") == std::string::npos;
        EXPECT_TRUE(a.answers[i] == "ran" || sqliteRefused) << i << ": " << a.answers[i];
    }
}

// --- function calls ------------------------------------------------------------

TEST_F(ZdxBounds, ArgumentCountsAreCheckedWhenTheStatementCompiles) {
    const char* calls[] = {"GREATEST()", "LEAST()", "DECODE(1, 2)", "NVL(1)", "SUBSTR('a')", "TO_CHAR()",
                           "ROUND(1, 2, 3)", "MONTHS_BETWEEN(SYSDATE)", "TO_DATE('1', '2', '3', '4')", "CHR()"};
    for (const char* call : calls) {
        EXPECT_EQ(answer(std::string("SELECT ") + call + " FROM dual"), 909) << call << ": " << c.text();
        stillAnswers();
    }
    // In a view or a default the definition is refused, so no reader meets it.
    EXPECT_EQ(answer("CREATE VIEW none_v AS SELECT GREATEST() x FROM dual"), 909) << c.text();
    EXPECT_EQ(answer("CREATE TABLE none_t (x NUMBER DEFAULT LEAST())"), 909) << c.text();
    EXPECT_EQ(answer("BEGIN :x := GREATEST(); END;"), 909) << c.text();
    EXPECT_EQ(c.scalar("SELECT GREATEST(3, 9, 4) || LEAST('b', 'a') || DECODE(1, 1, 'y') FROM dual"), "9ay");
}

TEST_F(ZdxBounds, EngineFunctionsAreNotTheUsersToCall) {
    const char* calls[] = {"zdl_store('a', 96, 999999999999, 0, 0, 0, 'C')", "ZDL_ADD(1, 2)", "\"zdl_add\"(1, 2)",
                           "Zdl_Key(1)", "ZDL_CONCAT('a')", "ZDL_SYSDATE()", "ZDL_KVL_SEES_ALL()",
                           "ZDL_DICT_SEES_ALL()", "ZDL_NEXTVAL('TESTER', 'S')", "zdl_default(1, '1')"};
    for (const char* call : calls) {
        EXPECT_EQ(answer(std::string("SELECT ") + call + " FROM dual"), 904) << call << ": " << c.text();
        EXPECT_NE(c.text().find("invalid identifier"), std::string::npos) << c.text();
        stillAnswers();
    }
    EXPECT_EQ(answer("CREATE VIEW inner_v AS SELECT zdl_user() u FROM dual"), 904) << c.text();
    EXPECT_EQ(answer("CREATE TABLE inner_t (x VARCHAR2(10) DEFAULT zdl_user())"), 904) << c.text();
    EXPECT_EQ(answer("DECLARE v NUMBER; BEGIN v := zdl_add(1, 1); END;"), 904) << c.text();
    // The engine's own text still calls them.
    EXPECT_EQ(c.scalar("SELECT 1 + 2 || USER FROM dual"), "3TESTER");
}

// A view stored before calls were checked (written to the schema file
// directly here) meets the functions' own checks when it is read.
TEST_F(ZdxBounds, ViewsStoredBeforeTheChecksAnswerErrors) {
    std::unique_ptr<zeng::Database> db;
    zeng::Diag d;
    ASSERT_EQ(zeng::openDatabase("db1", db, d), zeng::kOk);
    sqlite3* file = nullptr;
    ASSERT_EQ(sqlite3_open(zeng::schemaPath(*db, "TESTER").c_str(), &file), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(file,
                           "CREATE VIEW OLD_GREATEST AS SELECT GREATEST() X;"
                           "CREATE VIEW OLD_STORE AS SELECT ZDL_STORE('a', 96, 999999999999, 0, 0, 0, 'C') X;"
                           "CREATE VIEW OLD_SCALE AS SELECT ZDL_STORE(1, 2, 0, 0, 2147483647, -2147483647, 'C') X;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(file);
    EXPECT_EQ(answer("SELECT x FROM old_greatest"), 909) << c.text();
    stillAnswers();
    EXPECT_EQ(answer("SELECT x FROM old_store"), 21560) << c.text();
    stillAnswers();
    EXPECT_EQ(answer("SELECT x FROM old_scale"), 21560) << c.text();
    stillAnswers();
}

TEST_F(ZdxBounds, IntegerArgumentsAtTheirLimits) {
    // Counts and places past 32 or 64 bits take the nearest end, without
    // overflow on the way.
    EXPECT_EQ(c.scalar("SELECT SUBSTR('abc', 2, 9223372036854775807) FROM dual"), "bc");
    EXPECT_EQ(c.scalar("SELECT SUBSTR('abc', -9223372036854775807, 2) FROM dual"), "<null>");
    EXPECT_EQ(c.scalar("SELECT INSTR('abcabc', 'c', -9223372036854775807) FROM dual"), "0");
    EXPECT_EQ(c.scalar("SELECT TRUNC(1.55, 4294967297) FROM dual"), "1.55");
    EXPECT_EQ(c.scalar("SELECT TRUNC(155, -4294967297) FROM dual"), "0");
    EXPECT_EQ(c.scalar("SELECT LENGTH(RPAD('a', 99999999999999999999)) FROM dual"), "32767");
}

// --- declarations ------------------------------------------------------------

TEST_F(ZdxBounds, DeclarationNumbersOutOfRangeAreCompilationErrors) {
    struct Case {
        const char* block;
        const char* says;
    } cases[] = {
        {"DECLARE e EXCEPTION; PRAGMA EXCEPTION_INIT(e, -.20001); BEGIN NULL; END;", "illegal error number"},
        {"DECLARE e EXCEPTION; PRAGMA EXCEPTION_INIT(e, -99999999999999999999); BEGIN NULL; END;", "illegal error number"},
        {"DECLARE v NUMBER(99999999999999999999); BEGIN NULL; END;", "precision"},
        {"DECLARE v NUMBER(39); BEGIN NULL; END;", "precision"},
        {"DECLARE v VARCHAR2(.5); BEGIN NULL; END;", "length"},
        {"DECLARE v VARCHAR2(32768); BEGIN NULL; END;", "length"},
        {"DECLARE v NUMBER(5, 99999999999999999999); BEGIN NULL; END;", "scale"},
        {"DECLARE v NUMBER(5, -85); BEGIN NULL; END;", "scale"},
        {"CREATE PROCEDURE p(a NUMBER) IS v CHAR(1e3); BEGIN NULL; END;", "length"},
    };
    for (const auto& k : cases) {
        int32_t rc = c.exec(k.block);
        if (std::string(k.block).rfind("CREATE", 0) == 0) {
            EXPECT_EQ(rc, ZDX_SUCCESS_WITH_INFO) << k.block << ": " << c.text();
            EXPECT_NE(c.scalar("SELECT text FROM user_errors WHERE name = 'P'").find(k.says), std::string::npos);
        } else {
            EXPECT_EQ(rc, ZDX_ERROR) << k.block;
            EXPECT_EQ(c.code(), 6550) << k.block << ": " << c.text();
            EXPECT_NE(c.text().find(k.says), std::string::npos) << k.block << ": " << c.text();
        }
        stillAnswers();
    }
    EXPECT_EQ(c.exec("DECLARE e EXCEPTION; PRAGMA EXCEPTION_INIT(e, -20001); v NUMBER(38, -84); w VARCHAR2(32767); "
                     "t TIMESTAMP(9); BEGIN RAISE_APPLICATION_ERROR(-20001, 'x'); EXCEPTION WHEN e THEN NULL; END;"),
              ZDX_SUCCESS)
        << c.text();
}

// --- text limit ----------------------------------------------------------------

TEST_F(ZdxBounds, TextResultsStopAtTheTextLimit) {
    const std::string full = "RPAD('a', 32767, 'a')";
    struct Case {
        std::string sql;
    } refused[] = {
        {"SELECT REPLACE(" + full + ", 'a', RPAD('b', 30000, 'b')) FROM dual"},
        {"SELECT REPLACE(RPAD('ab', 30000, 'ab'), 'a', 'aa') FROM dual"},
        {"SELECT CONCAT(" + full + ", 'b') FROM dual"},
        {"SELECT " + full + " || 'b' FROM dual"},
        {"SELECT 'b' || (" + full + " || 'c') FROM dual"},
        // Doubled by a recursive query, row after row.
        {"WITH r (n, s) AS (SELECT 1, RPAD('a', 1000, 'a') FROM dual UNION ALL "
         "SELECT n + 1, s || s FROM r WHERE n < 40) SELECT MAX(LENGTH(s)) FROM r"},
    };
    for (const auto& k : refused) {
        EXPECT_EQ(answer(k.sql), 1489) << k.sql.substr(0, 60) << ": " << c.text();
        stillAnswers();
    }
    EXPECT_EQ(c.scalar("SELECT LENGTH(REPLACE(" + full + ", 'a', 'b')) FROM dual"), "32767");
    EXPECT_EQ(c.scalar("SELECT LENGTH(CONCAT(RPAD('a', 32766, 'a'), 'b')) FROM dual"), "32767");
    // LPAD and RPAD cut at the limit, as at the width, on a whole character.
    EXPECT_EQ(c.scalar("SELECT LENGTH(RPAD('x', 32767, RPAD('yz', 30000, 'yz'))) FROM dual"), "32767");
    EXPECT_EQ(c.scalar("SELECT LENGTH(RPAD('x', 32767, '\xC3\xA9')) FROM dual"), "16384");
    EXPECT_EQ(c.scalar("SELECT SUBSTR(LPAD('x', 32767, '\xC3\xA9'), -2) FROM dual"), "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(c.scalar("SELECT LENGTH(LPAD('x', 40000)) FROM dual"), "32767");
}

TEST_F(ZdxBounds, LobTextIsNotHeldToTheTextLimit) {
    // A LOB variable is a bind to the statements of its block: its text
    // may grow past the limit, and pass through REPLACE that does not grow it.
    EXPECT_EQ(c.exec("DECLARE t CLOB; BEGIN t := RPAD('a', 30000, 'a'); t := t || t; t := REPLACE(t, 'a', 'b'); "
                     "IF LENGTH(t) <> 60000 OR SUBSTR(t, 59999) <> 'bb' THEN RAISE_APPLICATION_ERROR(-20001, 'lost'); "
                     "END IF; END;"),
              ZDX_SUCCESS)
        << c.text();
    EXPECT_EQ(answer("DECLARE t CLOB; BEGIN t := RPAD('a', 30000, 'a'); t := t || t; t := REPLACE(t, 'a', 'aa'); END;"),
              1489)
        << c.text();
}

}  // namespace
