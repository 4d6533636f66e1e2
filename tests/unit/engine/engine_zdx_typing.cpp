// Every value of a statement typed: NUMBER values met by SQLite's own
// comparisons, sorts, text functions and CAST go through the engine's
// functions, so that a number key is never read as bytes; literals are
// read exactly; FLOAT columns, CAST, MOD and POWER.  Each case is a
// statement and its answer, in the order they run.
#include <string>
#include <vector>

#include "zdx_test_support.h"

namespace {

// Runs tables of statements and expected answers on one logged-on connection, where a later case
// may use the tables and rows an earlier one made. The answer helper turns the result of any
// statement into one string, and run compares it with the expected text. SetUp supplies two small
// tables, c holding 7 and nt holding 123, on which most tests build. Column descriptions take a
// separate path through described, which asks for the types without fetching rows.
class ZdxTyping : public zdxtest::TesterTest {
protected:
    // A query's rows as "a, b / c, d", another statement's "ok", or the
    // error's code as "ZDL-nnnnn".
    std::string answer(const std::string& sql) {
        ZDXStmt* st = c.prepare(sql);
        uint16_t type = 0;
        ZDXAttrGet(st, ZDX_HTYPE_STMT, &type, nullptr, ZDX_ATTR_STMT_TYPE, c.err);
        // Statement type 1 is a query. It is executed with 0 iterations so that its rows arrive
        // only through the fetch loop, while another statement needs 1 iteration to run at all.
        bool query = type == 1;
        int32_t rc = ZDXStmtExecute(c.svc, st, c.err, query ? 0 : 1, 0, nullptr, nullptr, 0);
        std::string out = query ? "" : "ok";
        if (rc == ZDX_SUCCESS && query) {
            uint32_t n = 0;
            ZDXAttrGet(st, ZDX_HTYPE_STMT, &n, nullptr, ZDX_ATTR_PARAM_COUNT, c.err);
            // The defines below hand out the addresses of these buffers and indicators, and each
            // fetch writes through them, so neither vector may be resized until the loop ends.
            std::vector<std::vector<char>> bufs(n, std::vector<char>(200));
            std::vector<int16_t> ind(n);
            for (uint32_t i = 0; i < n; ++i) {
                ZDXDefine* df = nullptr;
                ZDXDefineByPos2(st, &df, c.err, i + 1, bufs[i].data(), 200, ZDX_EXT_STRING, &ind[i], nullptr, nullptr,
                                0);
            }
            while ((rc = ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0)) == ZDX_SUCCESS) {
                if (!out.empty()) out += " / ";
                for (uint32_t i = 0; i < n; ++i)
                    out += (i ? ", " : "") + (ind[i] == -1 ? std::string("<null>") : std::string(bufs[i].data()));
            }
            // Running out of rows is the normal end of the loop. Any other status is kept, and the
            // error code then replaces the rows collected so far.
            if (rc == ZDX_NO_DATA) rc = ZDX_SUCCESS;
        }
        if (rc != ZDX_SUCCESS) {
            char code[16];
            // The code is padded to five digits, so 902 becomes ZDL-00902. It is read before the
            // statement is released.
            std::snprintf(code, sizeof code, "ZDL-%05d", c.code());
            out = code;
        }
        ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
        return out;
    }

    // Holds bare pointers, not copies. A text built with c_str() inside a run call stays valid
    // because such temporaries live until the whole call has returned.
    struct Case {
        const char* sql;
        const char* answer;
    };
    void run(const std::vector<Case>& cases) {
        // A mismatch does not stop the loop, so one wrong answer early in a table can make the
        // cases that depend on it fail as well.
        for (const Case& k : cases) EXPECT_EQ(answer(k.sql), k.answer) << k.sql;
    }

    // The rows are not committed, which is enough because the tests read them on the same
    // connection.
    void SetUp() override {
        TesterTest::SetUp();
        run({{"create table c (i integer)", "ok"},
             {"insert into c values (7)", "ok"},
             {"create table nt (c0 number)", "ok"},
             {"insert into nt values (123)", "ok"}});
    }
};

// One third as the engine prints it, without a zero before the point.
constexpr const char* kThird = ".33333333333333333333333333333333333333";

// The second row gets x = 5 + 1.5 = 6.5, and b stays NULL until the update sets it to 13. FLOAT(2)
// keeps one digit, so 13 is stored as 10 and 123 as 100. The range test at the end excludes x = 5
// and counts only 6.5.
TEST_F(ZdxTyping, FloatColumnsTakeEveryValue) {
    run({
        {"create table f (x float, r real, d double precision, b float(2))", "ok"},
        {"insert into f values (5, 5, 5, 123)", "ok"},
        {"insert into f (x, r, d) select x + 1.5, 1/3, 1/3 from f", "ok"},
        {"update f set b = x * 2 where x = 6.5", "ok"},
        // REAL keeps 19 digits, FLOAT and DOUBLE PRECISION 38, FLOAT(2) one.
        {"select x, r, d, b from f order by x desc",
         "6.5, .3333333333333333333, .33333333333333333333333333333333333333, 10 / 5, 5, 5, 100"},
        {"select count(*) from f where x > 5 and x < 7", "1"},
    });
}

// Halves round away from zero: 2.5 gives 3, -2.5 gives -3 and 12.345 gives 12.35 at scale 2. Text
// is cut or padded to the length, so 'abcdef' becomes abc and 123 as char(5) gains two blanks. A
// number with too many digits is not cut but refused: 12345 does not fit number(3).
TEST_F(ZdxTyping, CastConvertsToItsTypeWithPrecisionScaleAndLength) {
    run({
        {"select cast(i as integer), cast(i as real) from c", "7, 7"},
        {"select count(*) from c where cast(i as integer) = 7", "1"},
        {"select cast(i as varchar(10)) || '|', cast(c0 as char(5)) || '|' from c, nt", "7|, 123  |"},
        {"select cast(5.55 as number(5,1)), cast(2.5 as integer), cast('abcdef' as varchar2(3)) from dual",
         "5.6, 3, abc"},
        {"select cast(-2.5 as number(3)), cast('12.345' as number(5,2)) + 0, cast(' 7 ' as number) from dual",
         "-3, 12.35, 7"},
        {"select cast(12345 as number(3)) from dual", "ZDL-01438"},
        {"select cast('x' as number) from dual", "ZDL-01722"},
        {"select cast(1 as wide) from dual", "ZDL-00902"},
    });
}

// Each case sets a stored 7 against a literal 7, so both must reach the comparison in the same
// form. The NOT IN case guards the other direction: if the two never matched, it would wrongly
// count 1. In the row comparison 1 must also equal 1.0.
TEST_F(ZdxTyping, LiteralsMeetNumberColumnsInSubqueriesAndSimpleCase) {
    run({
        {"select count(*) from dual where 7 in (select i from c)", "1"},
        {"select count(*) from dual where 7 not in (select i from c)", "0"},
        {"select count(*) from dual where (select max(i) from c) in (7)", "1"},
        {"select count(*) from dual where 7 = (select max(i) from c)", "1"},
        {"select count(*) from c where i in (select 7 from dual)", "1"},
        {"select count(*) from c where (i, 1) in (select 7, 1.0 from dual)", "1"},
        {"select case i when 7 then 'yes' else 'no' end from c", "yes"},
        {"select count(*) from c where nullif(i, 7) is null", "1"},
    });
}

// A number must stay one when it passes through an alias, DECODE, a subquery or a table made from
// a query. In ct, the columns m, n and d have no precision, while p keeps 4 and 1 and v its length
// of 6. The final sum is 7 + 5 + 7 + 1.5 = 20.5.
TEST_F(ZdxTyping, AliasesAndTablesMadeFromQueriesKeepNumbers) {
    run({
        {"select max(i) as m from c", "7"},
        {"select max(i) m from c", "7"},
        {"select case when 1=0 then null else i end as x from c", "7"},
        {"select decode(i, 7, i) as d from c", "7"},
        {"select min(i) as x, decode(max(i), 7, max(i)) as d from c", "7, 7"},
        {"select x from (select max(i) as x from c) where x = 7", "7"},
        {"with w (a) as (select max(i) from c) select a from w where a = 7", "7"},
        {"select * from (select max(i) as x from c)", "7"},
        {"create table ct as select max(i) as m, cast(5 as number) n, decode(max(i), 7, max(i)) as d, "
         "cast(1.5 as number(4,1)) p, cast('ab' as varchar2(6)) v from c",
         "ok"},
        {"select column_name, data_type, data_precision, data_scale, data_length from user_tab_columns "
         "where table_name = 'CT' order by column_id",
         "M, NUMBER, <null>, <null>, 22 / N, NUMBER, <null>, <null>, 22 / D, NUMBER, <null>, <null>, 22 / "
         "P, NUMBER, 4, 1, 22 / V, VARCHAR2, <null>, <null>, 6"},
        {"select m + n + d + p, v from ct", "20.5, ab"},
    });
}

// Values computed from literals must compare and sort as numbers too: .1, then one third, then 5.
// The upper bound 1/3 + 1 is about 1.33, so 0.5 lies in the range. A union of a number with text
// is refused with 1790.
TEST_F(ZdxTyping, NegationAndComparisonOfLiteralExpressions) {
    std::string third = kThird, minus = std::string("-") + kThird;
    run({
        {"select -(1/3), -nvl(1/3, 0), 0-(1/3), -(-5), -7 from dual",
         (minus + ", " + minus + ", " + minus + ", 5, -7").c_str()},
        {"select count(*) from dual where 1/3 < 5", "1"},
        {"select count(*) from dual where 1/3 > 5", "0"},
        {"select count(*) from dual where 0.5 between 0 and 1/3 + 1", "1"},
        {"select x from (select 1/3 x from dual union select 5 from dual union select 0.1 from dual) order by x",
         (".1 / " + third + " / 5").c_str()},
        {"select max(x), min(x) from (select 1/3 x from dual union select 5 from dual union select 0.1 from dual)",
         "5, .1"},
        {"select 1/4 || '|', 0.5 || '|' from dual", ".25|, .5|"},
        {"select 1 from dual union select 'a' from dual", "ZDL-01790"},
    });
}

// The stored 123 must behave as the text '123': instr finds '23' at position 2 and lpad to 5 gives
// **123. The same holds inside a check constraint, where 1 and 12 pass because they start with 1,
// and 21 fails. Assigning to a text column converts as well: 123 / 4 is stored as 30.75.
TEST_F(ZdxTyping, TextFunctionsReadANumberAsItsText) {
    run({
        {"select count(*) from nt where substr(c0, 1, 2) = '12'", "1"},
        {"select substr(c0, 1, 2), instr(c0, '2'), lpad(c0, 5, '*'), replace(c0, '2', 'x'), upper(c0), trim(c0), "
         "concat(c0, 'a'), c0 || 'b', length(c0), to_char(c0) from nt",
         "12, 2, **123, 1x3, 123, 123, 123a, 123b, 3, 123"},
        {"select count(*) from nt where instr(c0, '23') = 2 and lpad(c0, 4, '0') = '0123' and upper(c0) = '123' "
         "and trim(c0) = '123' and concat(c0, '') = '123' and rtrim(c0, '3') = '12'",
         "1"},
        {"create table nk (c0 number check (substr(c0, 1, 1) = '1'))", "ok"},
        {"insert into nk values (1)", "ok"},
        {"insert into nk values (12)", "ok"},
        {"insert into nk values (21)", "ZDL-02290"},
        {"create table tx (v varchar2(10))", "ok"},
        {"insert into tx select c0 / 4 from nt", "ok"},
        {"select v from tx", "30.75"},
    });
}

// The check must survive renames of another table, of its own column and of its own table. The
// count of 2 is one row inserted before the renames and one after; the refused 'b' left nothing.
TEST_F(ZdxTyping, ACheckWithCastWorksOrIsRefused) {
    run({
        {"create table kx (c1 varchar2(20) check (cast(c1 as varchar2(10)) = 'a'))", "ok"},
        {"insert into kx values ('a')", "ok"},
        {"insert into kx values ('b')", "ZDL-02290"},
        {"alter table nt rename to nt2", "ok"},
        {"alter table kx rename column c1 to c2", "ok"},
        {"alter table kx rename to ky", "ok"},
        {"insert into ky values ('a')", "ok"},
        {"select count(*) from ky", "2"},
    });
}

// Literals must not pass through binary floating point, where 0.1 + 0.2 is not exactly 0.3. The
// value 9223372036854775808 is one more than a signed 64-bit integer can hold, yet subtracting 1
// must give the exact neighbour. 1e200 is beyond the range of a number and gives 1426.
TEST_F(ZdxTyping, LiteralsAreReadExactly) {
    run({
        {"select 0.0000000000000000000000000003167033 from dual", ".0000000000000000000000000003167033"},
        {"create table n11 (n number)", "ok"},
        {"insert into n11 values (0.0000000000000000000000000003167033)", "ok"},
        {"select count(*) from n11 where n = 3167033/1e34", "1"},
        {"select 9223372036854775808 - 1, 0.1 + 0.2 from dual", "9223372036854775807, .3"},
        {"select 1e200 from dual", "ZDL-01426"},
    });
}

// The sign of MOD follows the first argument: -11 and 4 give -3, while 11 and -4 give 3. A zero
// divisor returns the first argument instead of an error. A negative exponent works as well, so 2
// to the power -2 is .25.
TEST_F(ZdxTyping, ModAndPowerAreExactToTheLastDigit) {
    run({
        {"select mod(477829915.98924, 271/99999999999999999999999999999999999999) from dual",
         ".00000000000000000000000000000000000179"},
        {"select mod(-11, 4), mod(11, -4), mod(5, 0) from dual", "-3, 3, 5"},
        {"select power(76679204911508307589.99, 5) from dual", "2.6508674050262776149462490889556320849E+99"},
        {"select power(2, -2), power(-2, 3) from dual", ".25, -8"},
    });
}

// The data type and size a describe gives each column of a query.
std::vector<std::pair<uint16_t, uint16_t>> described(zdxtest::Connection& c, const std::string& sql) {
    std::vector<std::pair<uint16_t, uint16_t>> out;
    ZDXStmt* st = c.prepare(sql);
    // Describe-only yields the column list without running the query, so no defines or fetches are
    // needed here.
    EXPECT_EQ(ZDXStmtExecute(c.svc, st, c.err, 0, 0, nullptr, nullptr, ZDX_DESCRIBE_ONLY), ZDX_SUCCESS) << c.text();
    uint32_t n = 0;
    ZDXAttrGet(st, ZDX_HTYPE_STMT, &n, nullptr, ZDX_ATTR_PARAM_COUNT, c.err);
    // Parameters are numbered from 1, so the loop includes n itself.
    for (uint32_t i = 1; i <= n; ++i) {
        void* p = nullptr;
        ZDXParamGet(st, ZDX_HTYPE_STMT, c.err, &p, i);
        uint16_t type = 0, size = 0;
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &type, nullptr, ZDX_ATTR_DATA_TYPE, c.err);
        ZDXAttrGet(p, ZDX_DTYPE_PARAM, &size, nullptr, ZDX_ATTR_DATA_SIZE, c.err);
        out.emplace_back(type, size);
    }
    ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
    return out;
}

TEST_F(ZdxTyping, CastItemsAreDescribedWithTheirTypesSize) {
    auto items = described(c, "select cast(null as varchar2(30)), cast(null as char(4)), cast(null as number(5,2)), "
                              "cast(c0 as varchar2(10)), c0 + 0 as m from nt");
    // Each pair is a type code and a size in bytes. The first three casts are of NULL, so the size
    // can come only from the type named in the cast. A NUMBER is described with 22 whatever its
    // precision, and c0 + 0 gets the same.
    std::vector<std::pair<uint16_t, uint16_t>> want{{1, 30}, {96, 4}, {2, 22}, {1, 10}, {2, 22}};
    EXPECT_EQ(items, want);
}

}  // namespace
