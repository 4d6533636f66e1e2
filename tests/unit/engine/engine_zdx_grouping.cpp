// Grouped queries as the dialect has them: GROUP BY a whole number is a
// constant, and a column that is neither grouped nor aggregated is refused
// where it stands (select list, HAVING, ORDER BY, the subqueries of a
// grouped block, views and CREATE TABLE AS), not read from an arbitrary row.
#include <string>

#include "zdx_test_support.h"

namespace {

class ZdxGrouping : public zdxtest::TesterTest {
protected:
    void SetUp() override {
        TesterTest::SetUp();
        for (const char* sql : {"CREATE TABLE g (n NUMBER, m NUMBER, s VARCHAR2(10))",
                                "INSERT INTO g VALUES (1, 10, 'a')", "INSERT INTO g VALUES (1, 20, 'b')",
                                "INSERT INTO g VALUES (2, 20, 'c')"})
            ASSERT_EQ(c.exec(sql), ZDX_SUCCESS) << sql << ": " << c.text();
    }
};

struct Case {
    const char* sql;
    const char* answer;
};

TEST_F(ZdxGrouping, AWholeNumberInGroupByIsAConstant) {
    Case cases[] = {
        {"select count(*) from g group by 1", "3"},
        {"select count(*) from g group by -1", "3"},
        {"select count(*) from g group by (2)", "3"},
        {"select 1, count(*) from g group by 1", "1|3"},
        {"select count(*) from g group by 1, n order by 1", "1; 2"},
        {"select count(*) from g group by 'x'", "3"},
        {"select count(*) from g where n > 5 group by 1", ""},
        {"select n, count(*) from g group by 1", "ZDL-00979@7"},
        // ORDER BY keeps its positions.
        {"select n, count(*) from g group by n order by 2, 1", "2|1; 1|2"},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome(k.sql), k.answer) << k.sql;
}

TEST_F(ZdxGrouping, EveryValueOfAGroupedBlockIsGroupedAggregatedOrConstant) {
    Case cases[] = {
        {"select n, count(*) from g group by m", "ZDL-00979@7"},
        {"select n, count(*) from g", "ZDL-00937@7"},
        {"select n, m, count(*) from g group by n, m + 1", "ZDL-00979@10"},
        {"select m, count(*) from g group by n + m", "ZDL-00979@7"},
        {"select s, count(*) from g group by upper(s)", "ZDL-00979@7"},
        {"select * from g group by n", "ZDL-00979@7"},
        {"select n from g group by n having m > 10", "ZDL-00979@34"},
        {"select n from g having n > 0", "ZDL-00979@7"},
        {"select n from g group by n order by m", "ZDL-00979@36"},
        {"select n, max(m) from g group by n order by s", "ZDL-00979@44"},
        {"select count(*) from g group by count(*)", "ZDL-00934@32"},
        // Grouped expressions match as expressions, inside others too.
        {"select n + m, count(*) from g group by n + m order by 1", "11|1; 21|1; 22|1"},
        {"select (n + m) * 2 x from g group by n + m order by x", "22; 42; 44"},
        {"select n * 2 + 1, count(*) from g group by n order by 1", "3|2; 5|1"},
        {"select upper(s) from g group by upper(s) order by upper(s)", "A; B; C"},
        {"select g.n, count(*) from g group by n order by n", "1|2; 2|1"},
        {"select cast(s as varchar2(5)), trim(leading 'a' from s) from g group by s order by s", "a|<null>; b|b; c|c"},
        // Aggregates, constants and the pseudo-columns.
        {"select count(*) from g", "3"},
        {"select count(distinct n), max(s) from g", "2|c"},
        {"select user, 'x' || 'y', count(*) from g", "TESTER|xy|3"},
        {"select max(n) from g having max(n) > 1", "2"},
        {"select n from g group by n having count(*) > 1", "1"},
        {"select distinct n from g group by n, m order by n", "1; 2"},
        // ORDER BY names a select-list alias or position, before a column.
        {"select n x, count(*) from g group by n order by x desc", "2|1; 1|2"},
        {"select m n, count(*) from g group by m order by n", "10|1; 20|2"},
        {"select n, count(*) from g group by n order by count(*) desc", "1|2; 2|1"},
        // GROUP BY a select-list alias that no column has groups by its item.
        {"select n + 1 k, count(*) from g group by k order by k", "2|2; 3|1"},
        {"select n + 1 k, m from g group by k", "ZDL-00979@16"},
        // A compound's ORDER BY orders its rows, no block's.
        {"select n, count(*) from g group by n union all select m, 0 from g order by 1, 2", "1|2; 2|1; 10|0; 20|0; 20|0"},
        // A block that does not group keeps its rows.
        {"select n, s from g where m = 20 order by s", "1|b; 2|c"},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome(k.sql), k.answer) << k.sql;
}

TEST_F(ZdxGrouping, SubqueriesAndWindowsSeeTheGroups) {
    Case cases[] = {
        // A column of the grouped block is a value of the group in its subqueries.
        {"select n, (select count(*) from g h where h.n = g.n) from g group by n order by n", "1|2; 2|1"},
        {"select n, (select count(*) from g h where h.m = g.m) from g group by n", "ZDL-00979@48"},
        {"select n, count(*) from g group by n having count(*) > (select count(*) from g h where h.m = g.m)",
         "ZDL-00979@93"},
        // ... and an aggregate over its columns alone is its own.
        {"select n, (select count(*) from dual where max(g.m) > 15) from g group by n order by n", "1|1; 2|1"},
        // An inner block's columns are checked there, the outer ones are constants in it.
        {"select count(*) from g where m > (select min(h.m) from g h where h.n = g.n)", "1"},
        {"select n, (select count(*) from g h group by h.n having h.n = g.n) c from g order by n, m", "1|2; 1|2; 2|1"},
        // A FROM subquery's columns are the block's.
        {"select n, count(*) from (select n, m from g) group by n order by n", "1|2; 2|1"},
        {"select n, count(*) from (select n, m from g) group by m", "ZDL-00979@7"},
        // Window functions over a grouped block see the grouped values.
        {"select n, sum(count(*)) over (order by n) from g group by n order by n", "1|2; 2|3"},
        {"select n, rank() over (order by m) from g group by n", "ZDL-00979@32"},
        {"select n, sum(m) over () from g group by n", "ZDL-00979@14"},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome(k.sql), k.answer) << k.sql;
}

TEST_F(ZdxGrouping, DefinitionsAndWritesKeepTheSameRule) {
    Case cases[] = {
        {"create table ga as select n, count(*) c from g group by m", "ZDL-00979@26"},
        {"create view gv as select n, count(*) c from g", "ZDL-00937@25"},
        {"insert into g (n) select m from g group by n", "ZDL-00979@25"},
        {"create table gb as select n, count(*) c from g group by n", ""},
        {"select n, c from gb order by n", "1|2; 2|1"},
        {"create view gw as select count(*) c from g group by 1", ""},
        {"select c from gw", "3"},
        {"insert into g (n) select max(n) + 1 from g group by 1", ""},
        {"select max(n) from g", "3"},
        {"update g set m = (select max(h.m) from g h where h.n = g.n) where n = 1", ""},
        {"select m from g where n = 1", "20; 20"},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome(k.sql), k.answer) << k.sql;
}

TEST_F(ZdxGrouping, GroupingExtensionsAreRefusedByName) {
    Case cases[] = {
        {"select n, count(*) from g group by rollup(n)", "ZDL-03001@35"},
        {"select n, count(*) from g group by cube(n)", "ZDL-03001@35"},
        {"select n, count(*) from g group by grouping sets ((n), ())", "ZDL-03001@35"},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome(k.sql), k.answer) << k.sql;
    EXPECT_EQ(failure("select n, count(*) from g group by rollup(n)"), 3001);
    EXPECT_NE(c.text().find("GROUP BY ROLLUP"), std::string::npos) << c.text();
}

}  // namespace
