// The dialect rewrite: what SQLite receives for a Zendal text, where the
// offsets of the result point back to, and the placeholders it finds.
#include <gtest/gtest.h>

#include "engine/codes.h"
#include "engine/translate.h"

namespace {

using namespace zeng;

// Folds both outcomes into one string, so a table row can expect either SQL or an error: a refused
// text comes back as "error CODE@OFFSET", such as "error 936@7", with the offset counted from 0 in
// the original text. The defaults describe a query, whose command type is 3, as the Classify test
// has it for SELECT.
std::string rewrite(const std::string& sql, uint16_t commandType = 3, StatementClass cls = StatementClass::query) {
    Translation t;
    Diag d;
    TranslateOptions o;
    // The schema rewrite depends on this name: tester.staff becomes MAIN.STAFF because TESTER is
    // the session user, while sys.dual keeps its qualifier.
    o.sessionUser = "TESTER";
    o.cls = cls;
    o.commandType = commandType;
    if (translate(sql, o, t, d) != kOk) return "error " + std::to_string(d.firstCode()) + "@" + std::to_string(d.errorOffset);
    return t.sql;
}

// Each pair is compared in full, spacing and case included. A select item that is not a plain
// column and has no alias gains one spelling out its original text, as 7/2 becomes ZDL_DIV(7, 2)
// AS "7/2"; otherwise the result column would show the name of the rewritten call. An alias
// already given is kept, and plain columns need none.
TEST(Translate, RewritesOfQueries) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"select sname from staff", "SELECT SNAME FROM STAFF"},
        {"select sysdate, user from dual", "SELECT ZDL_SYSDATE() AS \"SYSDATE\", ZDL_USER() AS \"USER\" FROM DUAL"},
        {"select x.user from t x", "SELECT X.USER FROM T X"},
        {"select 'sysdate -- not a comment' from dual",
         "SELECT 'sysdate -- not a comment' AS \"'SYSDATE -- NOT A COMMENT'\" FROM DUAL"},
        {"select a /* user */ from t -- sysdate", "SELECT A FROM T"},
        {"select * from t where s = ''", "SELECT * FROM T WHERE S = NULL"},
        {"select a from t minus select b from u", "SELECT A FROM T EXCEPT SELECT B FROM U"},
        {"select * from tester.staff, sys.dual", "SELECT * FROM MAIN.STAFF, SYS.DUAL"},
        {"select staff# from t", "SELECT \"STAFF#\" FROM T"},
        {"select q'{it's}' from dual", "SELECT 'it''s' AS \"Q'{IT'S}'\" FROM DUAL"},
        {"select n'abc' x from dual", "SELECT 'abc' X FROM DUAL"},
        {"select a from t where b ^= 1", "SELECT A FROM T WHERE B <> 1"},
        {"select 7/2 from dual", "SELECT ZDL_DIV(7, 2) AS \"7/2\" FROM DUAL"},
        {"select a from t where b = 1 and not c = 2 or d is not null",
         "SELECT A FROM T WHERE B = 1 AND NOT C = 2 OR D IS NOT NULL"},
        {"select a from t where b not between 1 and 2 and c not in (1, 2)",
         "SELECT A FROM T WHERE B NOT BETWEEN 1 AND 2 AND C NOT IN (1, 2)"},
        {"select a from t where (b = 1 or c = 2) and d < 3 * (4 - e)",
         "SELECT A FROM T WHERE (B = 1 OR C = 2) AND ZDL_KEY(D) < ZDL_MUL(3, (ZDL_SUB(4, E)))"},
        {"select unique a from t", "SELECT DISTINCT A FROM T"},
        {"select \"Mixed\" from t", "SELECT \"Mixed\" FROM T"},
        {"select sysdate d from dual", "SELECT ZDL_SYSDATE() D FROM DUAL"},
        {"select nvl(sysdate, null) as \"When\" from dual", "SELECT NVL(ZDL_SYSDATE(), NULL) AS \"When\" FROM DUAL"},
    };
    for (const auto& c : cases) EXPECT_EQ(rewrite(c.in), c.out) << c.in;
}

// SQLite's || yields NULL as soon as one operand is NULL, so each operand passes through COALESCE
// first. With A NULL and B 'x' the result is 'x'; with both NULL the joined text is '', which the
// outer call turns back into NULL.
TEST(Translate, ConcatenationTreatsNullAsEmpty) {
    // ZDL_CONCAT makes '' NULL and holds the text to the text limit.
    EXPECT_EQ(rewrite("select a || b from t"), "SELECT ZDL_CONCAT(COALESCE(A,'') || COALESCE(B,'')) AS \"A||B\" FROM T");
    // Literals are wrapped like columns, and a function call counts as one operand. The alias n
    // suppresses the generated one.
    EXPECT_EQ(rewrite("select x.a||'-'||nvl(b, c) n from t x"),
              "SELECT ZDL_CONCAT(COALESCE(X.A,'') || COALESCE('-','') || COALESCE(NVL(B, C),'')) N FROM T X");
    // A chain in parentheses as an operand joins the chain around it; a
    // chain inside a call is one of its own (and UPPER of '' is NULL).
    EXPECT_EQ(rewrite("select (a || b) || c z from t"),
              "SELECT ZDL_CONCAT(COALESCE(A,'') || COALESCE(B,'') || COALESCE(C,'')) Z FROM T");
    // Doubled parentheses on the right are dissolved too. Regrouping cannot change the value,
    // since every operand is already non-NULL when it is joined.
    EXPECT_EQ(rewrite("select 'a' || ((b || c)) z from t"),
              "SELECT ZDL_CONCAT(COALESCE('a','') || COALESCE(B,'') || COALESCE(C,'')) Z FROM T");
    // If B and C are both NULL, the inner chain gives NULL and UPPER passes it on, so the outer
    // COALESCE supplies '' and the result is A alone.
    EXPECT_EQ(rewrite("select a || upper(b || c) z from t"),
              "SELECT ZDL_CONCAT(COALESCE(A,'') || COALESCE(NULLIF(UPPER(ZDL_CONCAT(COALESCE(B,'') || COALESCE(C,''))), ''),'')) Z FROM T");
    // || binds looser than + and -, tighter than comparisons; a NUMBER
    // there is its text.
    EXPECT_EQ(rewrite("select 1 + 2 || 'x' z from dual"),
              "SELECT ZDL_CONCAT(COALESCE(ZDL_NUMTEXT(ZDL_ADD(1, 2)),'') || COALESCE('x','')) Z FROM DUAL");
    // Outside the select list the chain gets no alias, and the comparison applies to the whole
    // wrapped chain. With B and C both NULL it compares NULL with 'x', so the row is not selected.
    EXPECT_EQ(rewrite("select a from t where b || c = 'x'"),
              "SELECT A FROM T WHERE ZDL_CONCAT(COALESCE(B,'') || COALESCE(C,'')) = 'x'");
    // A bind may be a LOB, which the text limit does not hold.
    EXPECT_EQ(rewrite("select case when a = 1 then 'x' end || :p z from t"),
              "SELECT NULLIF(COALESCE(CASE WHEN A = 1 THEN 'x' END,'') || COALESCE(?,''), '') Z FROM T");
}

TEST(Translate, PlaceholdersAndOffsets) {
    Translation t;
    Diag d;
    TranslateOptions o;
    o.sessionUser = "TESTER";
    // Five occurrences but four distinct names: :a comes twice, the quoted name must keep its
    // lower case, and :1 is a name like the others, not a position.
    std::string sql = "select :a, :B,  :\"c\", :a from dual where sysdate > :1";
    ASSERT_EQ(translate(sql, o, t, d), kOk);
    // Must stop the test on failure, because the checks below index into the vector.
    ASSERT_EQ(t.placeholders.size(), 5u);
    EXPECT_EQ(t.slotNames, (std::vector<std::string>{"A", "B", "c", "1"}));
    EXPECT_TRUE(t.placeholders[3].duplicate);
    // Slots count from 0 and SQLite's parameters from 1, so slot 0 appears as ?1 in the rewritten
    // text. The final bare ? becomes parameter 4, one above the highest used so far, which matches
    // "1" at index 3 of slotNames.
    EXPECT_EQ(t.placeholders[3].slot, 0u);
    EXPECT_EQ(t.placeholders[1].offset, sql.find(":B"));
    // An offset in the rewritten text leads back to the same word.
    size_t out = t.sql.find("DUAL");
    EXPECT_EQ(t.originalOffset(out), sql.find("dual"));
    // First occurrences take the next number, repeats name theirs.
    EXPECT_EQ(t.sql, "SELECT ? AS \":A\", ? AS \":B\", ? AS \":\"\"c\"\"\", ?1 AS \":A\" FROM DUAL WHERE ZDL_SYSDATE() > ?");
    // The search starts at 10 to pass the first :a at offset 7 and find the repeat at 22.
    EXPECT_EQ(t.originalOffset(t.sql.find("?1")), sql.find(":a", 10));
    // Adding 2 steps over "> " to the question mark itself.
    EXPECT_EQ(t.originalOffset(t.sql.rfind("> ?") + 2), sql.find(":1"));
}

// Counts matches by moving one character past each hit, so overlapping ones count as well.
size_t occurrences(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

TEST(Translate, DeepNestingIsRewrittenOnceOrRefused) {
    // A thousand levels either way: one chain, one COALESCE per operand.
    std::string left = std::string(1000, '(') + "'x'", right = "'x'";
    // Builds (('x' || 'a') || 'a') leftwards and 'x' || ('a' || ('a')) rightwards. The left form
    // closes its parentheses as it goes; the right form needs all 1000 closed afterwards.
    for (int i = 0; i < 1000; ++i) {
        left += " || 'a')";
        right += " || ('a'";
    }
    right += std::string(1000, ')');
    for (const std::string& e : {left, right}) {
        std::string out = rewrite("select " + e + " z from dual");
        EXPECT_EQ(occurrences(out, "ZDL_CONCAT("), 1u);
        // One 'x' and a thousand 'a' make 1001 operands. A higher count would mean that inner
        // chains were wrapped again at outer levels.
        EXPECT_EQ(occurrences(out, "COALESCE("), 1001u);
    }
    // One level more, in parentheses or CASE, is refused where it starts.
    EXPECT_EQ(rewrite("select " + std::string(20000, '(') + "1" + std::string(20000, ')') + " from dual"), "error 3002@1007");
    std::string cases;
    // No CASE gets its END: the depth limit has to stop the rewrite before the missing END is
    // noticed. Each piece is 21 characters long and the first starts at offset 8, so the refused
    // one starts at 8 + 999 * 21 = 20987.
    for (int i = 0; i < 1001; ++i) cases += "case when 1 = 1 then ";
    // The parenthesis is the first level, so the thousandth CASE goes too deep.
    EXPECT_EQ(rewrite("select (" + cases + "1) from dual"), "error 3002@" + std::to_string(8 + 999 * 21));
}

// The offset marks the word or character that could not be accepted, not the one before it: in
// "select a, from t" it is 10, where from starts. When the text ends too early it is the text's
// length, 26 for "where b = ". The last row is valid and shows that all three spellings of an
// empty literal become NULL.
TEST(Translate, MalformedTexts) {
    struct Case {
        const char* sql;
        const char* result;
    } cases[] = {
        {"select a from t /* open", "error 1742@16"},
        {"select from t", "error 936@7"},
        {"select a, from t", "error 936@10"},
        {"select a from t where b = ", "error 936@26"},
        {"select 1 +  from dual", "error 936@12"},
        {"select `a` from t", "error 911@7"},
        {"select [a] from t", "error 911@7"},
        {"select a from t where b = @x", "error 911@26"},
        {"select a from t where b = $x", "error 911@26"},
        {"select a from t limit 1", "error 3001@16"},
        {"select a from t where b glob 'x*'", "error 3001@24"},
        {"select a from t, u where t.a = u.b(+)", "error 3001@34"},
        {"select n'', q'[]', '' from dual", "SELECT NULL AS \"N''\", NULL AS \"Q'[]'\", NULL AS \"''\" FROM DUAL"},
    };
    for (const auto& c : cases) EXPECT_EQ(rewrite(c.sql), c.result) << c.sql;
    // An unclosed quote is reported where it opens, not at the end of the text; single and double
    // quotes have different codes.
    EXPECT_EQ(rewrite("select 'open from t"), "error 1756@7");
    EXPECT_EQ(rewrite("select \"open from t"), "error 1740@7");
    EXPECT_EQ(rewrite("select 1 from dual;"), "error 911@18");
    // A blank text has no word to point at, so the offset is -1.
    EXPECT_EQ(rewrite("   "), "error 900@-1");
}

// Blanks outside quotes vanish and letters become upper case. Single-quoted text keeps its blanks
// but is still raised to upper case; a double-quoted name stays as written. The generated aliases
// in the rewrites above follow the same form.
TEST(Translate, ServerColumnNames) {
    EXPECT_EQ(serverColumnName("count(*)"), "COUNT(*)");
    EXPECT_EQ(serverColumnName("a +  b"), "A+B");
    EXPECT_EQ(serverColumnName("'a b'"), "'A B'");
    EXPECT_EQ(serverColumnName("\"Mixed\" || x"), "\"Mixed\"||X");
}

// Leading comments and parentheses are skipped before the first word is read. Text without a
// usable word, such as "(((", is unknown rather than empty. A recognised command can still be
// unsupported and keep its type, as "purge x" does with 197.
TEST(Classify, StatementClassesAndCommandTypes) {
    struct Case {
        const char* sql;
        StatementClass cls;
        uint16_t type;
    } cases[] = {
        {"-- leading comment\n select 1 from dual", StatementClass::query, 3},
        {"/* x */ ((with a as (select 1 from dual) select * from a))", StatementClass::query, 3},
        {"insert into t values (1)", StatementClass::dml, 2},
        {"create unique index i on t(a)", StatementClass::ddl, 9},
        {"create or replace force view v as select 1 a from dual", StatementClass::ddl, 21},
        {"create global temporary table g (a number)", StatementClass::ddl, 1},
        {"create or replace package body p as end;", StatementClass::block, 97},
        {"alter session set nls_date_format = 'YYYY'", StatementClass::alterSession, 42},
        {"create user u identified by p", StatementClass::userAdmin, 51},
        {"grant sysdba to u", StatementClass::userAdmin, 17},
        {"savepoint s", StatementClass::transaction, 46},
        {"", StatementClass::empty, 0},
        {"frobnicate", StatementClass::unknown, 0},
        // Words past the first two, read only when the rules ask for them.
        {"create or replace editionable package body p as end;", StatementClass::block, 97},
        {"create public synonym s for t", StatementClass::objectDdl, 19},
        {"drop type body t", StatementClass::block, 83},
        {"create type t as object (a number)", StatementClass::block, 77},
        {"purge recyclebin", StatementClass::ddl, 197},
        {"purge x", StatementClass::unsupported, 197},
        {"\"quoted\" x", StatementClass::unknown, 0},
        {"create or replace \"x\" y", StatementClass::unknown, 0},
        {"create", StatementClass::unknown, 0},
        {"(((", StatementClass::unknown, 0},
    };
    for (const auto& c : cases) {
        Classification k = classify(c.sql);
        EXPECT_EQ(k.cls, c.cls) << c.sql;
        EXPECT_EQ(k.commandType, c.type) << c.sql;
    }
    // The client's map and back.
    for (uint16_t code = 0; code < 57; ++code) EXPECT_EQ(functionCode(commandTypeOfCode(code)), code);
    // These two lie above the range of the loop and must come through unchanged.
    EXPECT_EQ(functionCode(85), 85);
    EXPECT_EQ(functionCode(189), 189);
}

}  // namespace
