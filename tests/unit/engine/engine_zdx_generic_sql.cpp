// Generic SQL of the dialect that SQLite writes otherwise: quantified
// comparisons (ANY, SOME, ALL) with their three-valued answers over NUMBER
// values, NULLs and empty subqueries; a FROM list that goes on after a
// join; OFFSET and FETCH FIRST; a WITH inside INSERT; the order of NULLs
// under ORDER BY; and SQLite's own forms (a SELECT without FROM, WITH
// RECURSIVE, INSERT OR ...) answered with the dialect's errors.
#include <string>

#include "zdx_test_support.h"

namespace {

// Most tests below read these small tables, and their answers hold only for the exact rows: q has
// 1, 2, 3; e is empty; nn has 1 and NULL; dd has 2 twice; an has only NULL; w has 'a' and 'c'. One
// more row in q would already change counts such as the 9 of a join with a cross product.
class ZdxGenericSql : public zdxtest::TesterTest {
protected:
    void SetUp() override {
        TesterTest::SetUp();
        // The statements run in list order, since a table must exist before its inserts. ASSERT_EQ
        // leaves at the first one that fails, and the test body is then not run on half-filled
        // tables.
        for (const char* sql :
             {"CREATE TABLE q (v NUMBER)", "INSERT INTO q VALUES (1)", "INSERT INTO q VALUES (2)",
              "INSERT INTO q VALUES (3)", "CREATE TABLE e (v NUMBER)", "CREATE TABLE nn (v NUMBER)",
              "INSERT INTO nn VALUES (1)", "INSERT INTO nn VALUES (NULL)", "CREATE TABLE dd (v NUMBER)",
              "INSERT INTO dd VALUES (2)", "INSERT INTO dd VALUES (2)", "CREATE TABLE an (v NUMBER)",
              "INSERT INTO an VALUES (NULL)", "CREATE TABLE w (s VARCHAR2(5))", "INSERT INTO w VALUES ('a')",
              "INSERT INTO w VALUES ('c')"})
            ASSERT_EQ(c.exec(sql), ZDX_SUCCESS) << sql << ": " << c.text();
    }
    // T, F or N: the condition's three-valued answer.
    std::string truth(const std::string& condition) {
        // The condition goes into the statement twice, bare and under NOT, because a WHERE alone
        // could not tell false from NULL. For 2 = any over 1 and NULL the comparison is NULL, so
        // is its negation, neither WHEN is taken and ELSE gives N. The brackets make NOT cover the
        // whole condition.
        return outcome("select case when " + condition + " then 'T' when not (" + condition +
                       ") then 'F' else 'N' end from dual");
    }
};

struct Case {
    // Either a bare condition, for truth(), or a complete statement, for outcome(); the loop of
    // each test decides which.
    const char* sql;
    // What the helper must return as text: a letter T, F or N, or the rows with "; " between them,
    // "|" between columns and <null> for NULL. An empty string stands for no rows, and an error is
    // written as its code, "@" and an offset into the statement.
    const char* answer;
};

// ALL behaves as an AND over the single comparisons and ANY as an OR, which is why no values give
// true and false. 2 = all over 1, 2, 3 is false because the 1 already fails, while 6 <> all (1, 5,
// null) is true, true and NULL, hence N.
TEST_F(ZdxGenericSql, QuantifiedComparisonsAnswerInThreeValues) {
    // The two long decimals differ from 3 far beyond the digits a double keeps; compared as
    // doubles both would equal 3, and both answers would turn round. So they hold the comparison
    // to exact NUMBER values.
    Case cases[] = {
        // No values: ALL is true and ANY false, whatever x is.
        {"5 > all (select v from e)", "T"},
        {"5 > any (select v from e)", "F"},
        {"null > all (select v from e)", "T"},
        {"null = any (select v from e)", "F"},
        {"null <> all (select v from e)", "T"},
        {"5 = all (select v from e)", "T"},
        {"5 <> any (select v from e)", "F"},
        // 1, 2, 3
        {"3 >= all (select v from q)", "T"},
        {"2 >= all (select v from q)", "F"},
        {"4 > all (select v from q)", "T"},
        {"3 > all (select v from q)", "F"},
        {"0 < all (select v from q)", "T"},
        {"1 < all (select v from q)", "F"},
        {"1 <= all (select v from q)", "T"},
        {"2 = all (select v from q)", "F"},
        {"2 <> all (select v from q)", "F"},
        {"5 <> all (select v from q)", "T"},
        {"2 = any (select v from q)", "T"},
        {"5 = some (select v from q)", "F"},
        {"2 <> any (select v from q)", "T"},
        {"2 != any (select v from q)", "T"},
        {"3 > any (select v from q)", "T"},
        {"1 > any (select v from q)", "F"},
        {"3 < any (select v from q)", "F"},
        {"1 < any (select v from q)", "T"},
        {"0 >= any (select v from q)", "F"},
        {"1 >= any (select v from q)", "T"},
        {"3 <= any (select v from q)", "T"},
        {"4 <= some (select v from q)", "F"},
        {"null > all (select v from q)", "N"},
        {"null = any (select v from q)", "N"},
        {"2.5 > any (select v from q)", "T"},
        {"0.5 >= all (select v from q)", "F"},
        {"3.0000000000000000000000000000000000001 > all (select v from q)", "T"},
        {"2.9999999999999999999999999999999999999 >= all (select v from q)", "F"},
        {"not (3 > all (select v from q))", "T"},
        // 1, NULL: the NULL answers where the 1 does not decide.
        {"2 > all (select v from nn)", "N"},
        {"0 > all (select v from nn)", "F"},
        {"2 > any (select v from nn)", "T"},
        {"0 > any (select v from nn)", "N"},
        {"1 = any (select v from nn)", "T"},
        {"2 = any (select v from nn)", "N"},
        {"2 <> all (select v from nn)", "N"},
        {"1 <> all (select v from nn)", "F"},
        {"1 = all (select v from nn)", "N"},
        {"2 = all (select v from nn)", "F"},
        {"1 <> any (select v from nn)", "N"},
        {"2 <> any (select v from nn)", "T"},
        // 2, 2 and NULL alone
        {"2 = all (select v from dd)", "T"},
        {"3 = all (select v from dd)", "F"},
        {"2 <> any (select v from dd)", "F"},
        {"3 <> any (select v from dd)", "T"},
        {"1 = all (select v from an)", "N"},
        {"1 <> any (select v from an)", "N"},
        {"1 > any (select v from an)", "N"},
        {"1 < all (select v from an)", "N"},
        // Lists
        {"5 = any (1, 5, null)", "T"},
        {"6 = any (1, 5, null)", "N"},
        {"6 <> all (1, 5, null)", "N"},
        {"6 <> all (1, 5)", "T"},
        {"6 > all (1, 5, null)", "N"},
        {"0 > all (1, 5, null)", "F"},
        {"6 > any (1, null)", "T"},
        {"0 > any (1, null)", "N"},
        {"1 = some (1, 2)", "T"},
        {"2 = all (2, 2)", "T"},
        {"2 = all (2, 3)", "F"},
        {"3 <> any (3, 3)", "F"},
        {"3 <> any (3, null)", "N"},
        {"3 <> any (3, 4)", "T"},
        // Text
        {"'b' > any (select s from w)", "T"},
        {"'b' > all (select s from w)", "F"},
        {"'d' > all (select s from w)", "T"},
    };
    // EXPECT_EQ carries on after a mismatch and prints the condition, so one run shows every case
    // that is wrong.
    for (const auto& k : cases) EXPECT_EQ(truth(k.sql), k.answer) << k.sql;
}

// Here the left side changes from row to row, and a row is kept only when the comparison is true,
// so false and NULL look alike. Against nn, v <> all is false for 1 and NULL for 2 and 3, which
// leaves no rows.
TEST_F(ZdxGenericSql, QuantifiedComparisonsOverNumberColumns) {
    // In the correlated cases the subquery is worked out anew for each outer row. With i.v < o.v
    // the outer 1 meets an empty set, so > any is false and the answer is 2; 3. In the HAVING
    // cases the count is 3, so >= all keeps the single group and > all drops it.
    Case cases[] = {
        {"select v from q where v >= all (select v from q)", "3"},
        {"select v from q where v > any (select v from q) order by v", "2; 3"},
        {"select v from q where v >= all (select 2 from dual) order by v", "2; 3"},
        {"select v from q where v > all (1.5, 2.5)", "3"},
        {"select v from q where v = any (1, 3) order by v", "1; 3"},
        {"select v from q where v <> all (select v from nn)", ""},
        {"select v from q where v < all (select v from dd) order by v", "1"},
        {"select count(*) from q where v < all (select v from e)", "3"},
        {"select o.v from q o where o.v >= all (select i.v from q i where i.v <= o.v) order by 1", "1; 2; 3"},
        {"select o.v from q o where o.v > any (select i.v from q i where i.v < o.v) order by 1", "2; 3"},
        {"select count(*) c from q having count(*) >= all (select v from q)", "3"},
        {"select count(*) c from q having count(*) > all (select v from q)", ""},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome(k.sql), k.answer) << k.sql;
}

TEST_F(ZdxGenericSql, OffsetAndFetchFirst) {
    // The limit applies after the sort and after a UNION: 1, 2, 3, 11, 12, 13 in descending order
    // start with 13; 12. Inside a subquery it picks the rows before the outer query sorts again,
    // so the top two, 3 and 2, come out as 2; 3. In the last case rownum first keeps 1 and 2, and
    // the limit then takes the 2.
    Case cases[] = {
        {"select v from q order by v fetch first 2 rows only", "1; 2"},
        {"select v from q order by v desc fetch next 1 row only", "3"},
        {"select v from q order by v fetch first row only", "1"},
        {"select v from q order by v offset 1 rows", "2; 3"},
        {"select v from q order by v offset 1 row fetch next 1 rows only", "2"},
        {"select v from q order by v offset 5 rows", ""},
        {"select v from q order by v offset -1 rows fetch first 1 rows only", "1"},
        {"select v from q order by v fetch first 0 rows only", ""},
        {"select v from q order by v fetch first -2 rows only", ""},
        {"select v from q order by v fetch first 1.9 rows only", "1"},
        {"select v from q order by v fetch first null rows only", ""},
        {"select v from q order by v offset null rows", ""},
        {"select v from q order by v fetch first 10 rows only", "1; 2; 3"},
        {"select v from q order by v fetch first 1 + 1 rows only", "1; 2"},
        {"select count(*) from (select v from q order by v desc fetch first 2 rows only)", "2"},
        {"select v from (select v from q order by v desc fetch first 2 rows only) order by v", "2; 3"},
        {"select v from q union select v + 10 from q order by 1 desc fetch first 2 rows only", "13; 12"},
        {"select v from q where v in (select v from q order by v desc fetch first 1 rows only)", "3"},
        {"select v from (select v from q order by v) where rownum <= 2 order by v desc fetch first 1 rows only", "2"},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome(k.sql), k.answer) << k.sql;
}

// NULLs sort after every value in ascending order and before them in
// descending order, wherever an ORDER BY stands, unless it says otherwise.
TEST_F(ZdxGenericSql, NullsSortLastAscendingAndFirstDescending) {
    // With this row nn was filled in the order 1, NULL, 0, which matches none of the orders
    // expected below, so a sort that is left out cannot pass by chance.
    ASSERT_EQ(c.exec("INSERT INTO nn VALUES (0)"), ZDX_SUCCESS) << c.text();
    // The placement of NULLs must also hold where the order decides which rows survive or what
    // number they get: descending, FETCH FIRST 1 returns the NULL and rank() gives it 1, while
    // rownum <= 2 over the ascending subquery leaves it out.
    Case cases[] = {
        {"select v from nn order by v", "0; 1; <null>"},
        {"select v from nn order by v asc", "0; 1; <null>"},
        {"select v from nn order by v desc", "<null>; 1; 0"},
        {"select v from nn order by v nulls first", "<null>; 0; 1"},
        {"select v from nn order by v desc nulls last", "1; 0; <null>"},
        {"select v from nn order by 1", "0; 1; <null>"},
        {"select v, s from nn, w order by v desc, s", "<null>|a; <null>|c; 1|a; 1|c; 0|a; 0|c"},
        {"select v from nn union select 5 from dual order by 1", "0; 1; 5; <null>"},
        {"select v from nn order by v fetch first 2 rows only", "0; 1"},
        {"select v from nn order by v desc fetch first 1 rows only", "<null>"},
        {"select v, row_number() over (order by v) r from nn order by r", "0|1; 1|2; <null>|3"},
        {"select v, rank() over (order by v desc) r from nn order by r", "<null>|1; 1|2; 0|3"},
        {"select v from (select v from nn order by v) where rownum <= 2", "0; 1"},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome(k.sql), k.answer) << k.sql;
}

// The rewrites put a quantified comparison's values, and an OFFSET, before
// what the text has ahead of them: binds by position still follow the text.
TEST_F(ZdxGenericSql, BindsByPositionFollowTheTextThroughTheRewrites) {
    // Hides the file's own Case, as each statement here needs two values. The first and last cases
    // would show a swap. With 3 and 1 the subquery gives 2 and 3, 3 > 3 fails and the count is 0;
    // swapped, the subquery would be empty, ALL true and the count 3. Offset 2 with one row gives
    // 3, whereas offset 1 with two rows would give two rows.
    struct Case {
        const char* sql;
        int32_t first, second;
        const char* answer;
    } cases[] = {
        {"select count(*) from q where :a > all (select v from q where v > :b)", 3, 1, "0"},
        {"select count(*) from q where :a > all (select v from q where v > :b)", 4, 1, "3"},
        {"select v from q order by v offset :a rows fetch next :b rows only", 2, 1, "3"},
    };
    for (const auto& k : cases) {
        ZDXStmt* st = c.prepare(k.sql);
        // Each bind gets the address of its own element, and the array stays in scope until the
        // rows are read and the statement is released.
        int32_t values[2] = {k.first, k.second};
        for (uint32_t i = 0; i < 2; ++i) {
            ZDXBind* b = nullptr;
            // Positions count from 1, so values[0] belongs to the first placeholder in the text,
            // :a, and values[1] to :b. The size 4 is that of an int32_t.
            ASSERT_EQ(ZDXBindByPos2(st, &b, c.err, i + 1, &values[i], 4, ZDX_EXT_INTEGER, nullptr, nullptr, nullptr, 0,
                                    nullptr, 0),
                      ZDX_SUCCESS)
                << c.text();
        }
        auto rows = c.rowsOf(st, k.sql);
        // Released before the checks, so that a wrong row count, which leaves the test at once,
        // does not leave the statement behind.
        ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
        // Must be an ASSERT, because the next line reads rows[0].
        ASSERT_EQ(rows.size(), 1u) << k.sql;
        EXPECT_EQ(rows[0][0], k.answer) << k.sql;
    }
}

TEST_F(ZdxGenericSql, AFromListGoesOnAfterAJoin) {
    // The self-join on v gives 3 pairs, and the table after the comma multiplies them by its 3
    // rows, hence 9. The left join keeps the 3 of a without a partner, so c.v = 1 still leaves 3
    // rows. In the last case the list goes on with a second join, whose ON refers to c and d.
    Case cases[] = {
        {"select count(*) from q a join q b on a.v = b.v, q c", "9"},
        {"select count(*) from q a join q b on a.v = b.v, (select v from q) c where c.v > a.v", "3"},
        {"select a.v, c.v from q a join q b on a.v = b.v, q c where c.v = a.v + 1 order by 1", "1|2; 2|3"},
        {"select count(*) from q a left join q b on b.v = a.v + 1, q c where c.v = 1", "3"},
        {"select count(*) from q a join q b on a.v = b.v, q c join q d on c.v = d.v", "9"},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome(k.sql), k.answer) << k.sql;
}

TEST_F(ZdxGenericSql, WithQueriesInsideInsertAndWithoutRecursive) {
    ASSERT_EQ(c.exec("CREATE TABLE ins (k NUMBER)"), ZDX_SUCCESS) << c.text();
    // The order of the cases matters: the first insert adds 1, the second adds 2, 3 and 4 (its
    // recursion stops once n < 4 fails), and the SELECT after them reads all four. An insert that
    // succeeds answers with an empty string.
    Case cases[] = {
        {"insert into ins with c(n) as (select 1 from dual) select n from c", ""},
        {"insert into ins (k) with c(n) as (select 2 from dual union all select n + 1 from c where n < 4) "
         "select n from c",
         ""},
        {"select k from ins order by k", "1; 2; 3; 4"},
        {"with r(i) as (select 1 from dual union all select i + 1 from r where i < 3) select i from r", "1; 2; 3"},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome(k.sql), k.answer) << k.sql;
}

TEST_F(ZdxGenericSql, FormsOutsideTheDialectAnswerItsErrors) {
    // Offsets count from 0 and point at the word that is refused, or at the end of the text when
    // something is still expected: in "insert or replace" the "or" starts at 7, and "select 1"
    // ends at 8. The first case is a valid statement for contrast. Rownum with FETCH FIRST is
    // refused here without an ORDER BY; the case in OffsetAndFetchFirst that combines them has
    // one.
    Case cases[] = {
        {"select 1 from dual", "1"},
        {"select 1", "ZDL-00923@8"},
        {"select 1 x", "ZDL-00923@10"},
        {"select (select 1) from dual", "ZDL-00923@16"},
        {"select 1 union select 2 from dual", "ZDL-00923@9"},
        {"with recursive r(i) as (select 1 from dual union all select i + 1 from r where i < 3) select i from r",
         "ZDL-03001@5"},
        {"insert or replace into q values (1)", "ZDL-00925@7"},
        {"insert or ignore into q values (1)", "ZDL-00925@7"},
        {"insert q values (1)", "ZDL-00925@7"},
        {"select v from q order by v fetch first 50 percent rows only", "ZDL-03001@42"},
        {"select v from q order by v fetch first 1 rows with ties", "ZDL-03001@46"},
        {"select v from q order by v fetch first 1 only", "ZDL-00905@41"},
        {"select v from q order by v fetch first 1 rows", "ZDL-00905@45"},
        {"select v from q order by v fetch 1 rows only", "ZDL-00905@33"},
        {"select v from q order by v offset 1 fetch first 1 rows only", "ZDL-00905@36"},
        {"select v from q order by v offset rows", "ZDL-00936@34"},
        {"select v from q order by v fetch first 1 rows only offset 1 rows", "ZDL-00933@51"},
        {"select v from q where rownum < 3 fetch first 1 rows only", "ZDL-03001@33"},
        {"select v from q where v > any ()", "ZDL-00936@31"},
        {"select v from q where v = any ()", "ZDL-00936@31"},
        {"select v from q where v > all (select v, v from q)", "ZDL-00913@41"},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome(k.sql), k.answer) << k.sql;
    // The rows written before stay as they were.
    EXPECT_EQ(outcome("select count(*) from q"), "3");
    // The table above compares only code and offset. These checks also look for the name of the
    // refused form in the message, which has to be read before another statement runs on the
    // connection.
    EXPECT_EQ(failure("with recursive r(i) as (select 1 from dual) select i from r"), 3001);
    EXPECT_NE(c.text().find("RECURSIVE"), std::string::npos) << c.text();
    EXPECT_EQ(failure("select v from q order by v fetch first 1 rows with ties"), 3001);
    EXPECT_NE(c.text().find("WITH TIES"), std::string::npos) << c.text();
}

}  // namespace
