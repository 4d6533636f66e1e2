// Statements over a real session: every row of a result reaches the report
// exactly once whatever the rows per fetch, the callback runner hands the
// rows of a final partial batch to its row callback, refuses kinds it does
// not run and reports a failure quietly by its code, and the function-code
// map and the first-word routing.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "exec/vqlcon.h"
#include "exec/vqlexec.h"
#include "exec/vqlstm.h"
#include "support_connected.h"
#include "support_counting_os.h"
#include "tests/unit/engine/engine_test_support.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

using testsupport::heap;

// Each test starts with whatever ConnectedInstanceTest::SetUp leaves in ctx; run() sends a
// statement through it, and the tests read what was printed from heap().output.
class StatementTest : public testsupport::ConnectedInstanceTest {
protected:
    void SetUp() override
    {
        ConnectedInstanceTest::SetUp();
        ctx->set.numWidth = 5;
    }
    // Passes back the result of vqlsstu, where nonzero means success; the gateway statuses checked
    // in defineOne work the other way round.
    int run(const std::string &text, uint32_t kind)
    {
        return vqlsstu(ctx, text.c_str(), static_cast<uint32_t>(text.size()), kind, nullptr, nullptr);
    }
};

TEST_F(StatementTest, EveryRowArrivesOnceForEveryArraySize)
{
    ASSERT_NE(run("create table t (id number)", STATEMENT_INTERNAL), 0) << heap().output;
    // The recursion starts at 1 and adds 1 while i < 1000, so the ids are 1 to 1000 without a gap
    // and "id <= rows" selects exactly that many rows.
    ASSERT_NE(run("insert into t with n(i) as (select 1 from dual union all select i + 1 from n where i < 1000) "
                  "select i from n",
                  STATEMENT_INTERNAL),
              0)
        << heap().output;
    ctx->set.pageSize = 0; /* rows only: no headings, no pages */
    // With 15 rows a fetch, 14 is one partial batch, 15 one full batch, 16 a full batch and one
    // row, and 1000 is 66 full batches and 10 rows.
    for (uint32_t arraySize : {1u, 15u, 100u}) {
        for (uint32_t rows : {0u, 1u, 14u, 15u, 16u, 1000u}) {
            ctx->set.arraySize = arraySize;
            heap().output.clear();
            std::string query = "select id from t where id <= " + std::to_string(rows) + " order by id";
            ASSERT_NE(run(query, STATEMENT_INTERNAL_QUERY), 0) << heap().output;
            std::istringstream lines(heap().output);
            std::vector<uint32_t> seen;
            // std::stoul skips the padding before a number and throws on a line without one, so a
            // stray heading or message fails the test as well.
            for (std::string line; std::getline(lines, line);)
                seen.push_back(static_cast<uint32_t>(std::stoul(line)));
            ASSERT_EQ(seen.size(), rows) << "ARRAYSIZE " << arraySize;
            // The count alone would miss a lost row made up for by a repeated one; the values in
            // order show both.
            for (uint32_t i = 0; i < rows; ++i)
                ASSERT_EQ(seen[i], i + 1) << "ARRAYSIZE " << arraySize << ", " << rows << " rows";
        }
    }
}

// State shared by defineOne and collectRows through their void pointer. The two arrays receive one
// batch, so their 15 elements must be no fewer than the array size handed to vqlssti.
struct Collected {
    int32_t value[15];
    int16_t indicator[15];
    // The value of rowsFetched at the last callback; what it has grown by since is the size of the
    // current batch.
    uint64_t seen;
    std::vector<int32_t> rows;
    int defines;
};

int defineOne(ClientContext *ctx, StatementContext *statement, void *argument)
{
    auto *c = static_cast<Collected *>(argument);
    ++c->defines;
    ZDXDefine *define = nullptr;
    CallRequest r{};
    r.opcode = ZOP_DEFINE_BY_POS2;
    // The size given is that of one element, 4 bytes, not of the whole array: collectRows expects
    // each row of a batch in the next element.
    r.args.defineByPos2 = {static_cast<ZDXStmt *>(statement->statementHandle),
                           &define,
                           static_cast<ZDXError *>(ctx->handles->error),
                           1,
                           c->value,
                           sizeof c->value[0],
                           ZDX_EXT_INTEGER,
                           c->indicator,
                           nullptr,
                           nullptr,
                           0};
    return vqlzdx(ctx, &r) == ZDX_SUCCESS ? 1 : 0;
}

// rowsFetched is a running total. For 16 rows the first call sees 15 - 0 and copies 15 values; the
// next sees 16 - 15 and copies value[0] alone.
int collectRows(ClientContext *, StatementContext *statement, void *argument)
{
    auto *c = static_cast<Collected *>(argument);
    for (uint64_t i = 0; i < statement->rowsFetched - c->seen; ++i)
        c->rows.push_back(c->value[i]);
    // Moves only after the copy, since the loop bound is computed from the old value.
    c->seen = statement->rowsFetched;
    return 1;
}

TEST_F(StatementTest, CallbackRunnerHandsOverTheFinalPartialBatch)
{
    ASSERT_NE(run("create table p (id number)", STATEMENT_INTERNAL), 0);
    // Sixteen rows are one more than a batch of 15, so the last batch holds a single row.
    ASSERT_NE(run("insert into p with n(i) as (select 1 from dual union all select i + 1 from n where i < 16) "
                  "select i from n",
                  STATEMENT_INTERNAL),
              0);
    // The second pass selects nothing, as the highest id is 16.
    for (std::string where : {"", " where id > 16"}) {
        // A new object for each pass: a seen of 16 left from the first would make the unsigned
        // difference in collectRows wrap round.
        Collected c{};
        std::string text = "select id from p" + where + " order by id";
        int32_t code = -1;
        ASSERT_EQ(vqlssti(ctx, text.c_str(), static_cast<uint32_t>(text.size()), STATEMENT_INTERNAL_QUERY, nullptr,
                          nullptr, defineOne, &c, collectRows, &c, 1, &code, 15),
                  1)
            << heap().output;
        EXPECT_EQ(code, 0);
        // One define serves both batches, and it is made even when the query returns no rows.
        EXPECT_EQ(c.defines, 1);
        size_t want = where.empty() ? 16 : 0;
        ASSERT_EQ(c.rows.size(), want);
        for (size_t i = 0; i < want; ++i)
            EXPECT_EQ(c.rows[i], static_cast<int32_t>(i + 1));
    }
}

TEST_F(StatementTest, CallbackRunnerRefusesOtherKindsAndFailsQuietly)
{
    heap().output.clear();
    int32_t code = -1;
    const char *text = "select 1 from dual";
    // A refused kind returns 0 yet sets code to 0, so the code alone does not tell it from
    // success; the printed 2420 does. The 18 is the length of the text.
    EXPECT_EQ(vqlssti(ctx, text, 18, STATEMENT_OPEN_CURSOR, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                      &code, 1),
              0);
    EXPECT_EQ(code, 0);
    EXPECT_NE(heap().output.find("2420"), std::string::npos) << heap().output;

    heap().output.clear();
    const char *bad = "select * from no_such_table";
    EXPECT_EQ(vqlssti(ctx, bad, 27, STATEMENT_INTERNAL_QUERY, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1,
                      &code, 1),
              0);
    // The database error reaches the caller twice, through the code argument and through
    // ctx->sqlcode, while nothing is printed.
    EXPECT_EQ(code, 942);
    EXPECT_EQ(ctx->sqlcode, 942);
    EXPECT_EQ(heap().output, "");
}

// Nothing is executed here, so the plain instance is enough and no session is opened.
class StatementRouting : public testsupport::InstanceTest {};

TEST_F(StatementRouting, FirstWordsAndFunctionCodes)
{
    // Leading blanks and opening parentheses are skipped and case is ignored, but the word must
    // match whole: "within" and "selectx" are not queries, and neither is an empty text.
    struct Case {
        const char *text;
        int query;
    } cases[] = {
        {"select 1 from dual", 1}, {"  (( (  SELECT 1 from dual))", 1}, {"With x as (select 1 from dual) select", 1},
        {"within", 0},             {"insert into t values (1)", 0},     {"selectx", 0},
        {"", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vqlxeqisqry(ctx, c.text, static_cast<uint32_t>(std::strlen(c.text))), c.query) << c.text;
    EXPECT_EQ(vqlsucmap(ctx, 3), 2);
    EXPECT_EQ(vqlsucmap(ctx, 4), 3);
    EXPECT_EQ(vqlsucmap(ctx, 5), 6);
    EXPECT_EQ(vqlsucmap(ctx, 9), 7);
    EXPECT_EQ(vqlsucmap(ctx, 34), 47);
    EXPECT_EQ(vqlsucmap(ctx, 52), 42);
    // A code may also come back unchanged, as 189 does.
    EXPECT_EQ(vqlsucmap(ctx, 189), 189);
}

} // namespace
