// The copy engine over two real databases: the column checks, the CREATE
// TABLE text, the counts and commits of the transfer (with a statement made
// to fail part way), what a failed copy leaves at each kind of destination,
// and the errors a request carries back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "copy/cpytbl.h"
#include "exec/vqlstm.h"
#include "foundation/vqlpoe.h"
#include "support_connected.h"
#include "tests/unit/engine/zdx_test_support.h"
#include "vqlctx.h"

namespace {

using testsupport::heap;

// Shared by countCommit and the tests. SetUp sets it to zero, but a test that runs several copies
// and checks the number must reset it between them.
int commits = 0;
// Stands in for the commit callback of a copy. It ignores the request and returns 0, and the
// copies in these tests are expected to succeed with that answer.
int countCommit(CopyRequestRecord *)
{
    ++commits;
    return 0;
}

// Builds one descriptor by hand, so that the column check and the CREATE text can be tested
// without a query. The strings are copied with no length check, so they must fit the descriptor's
// arrays.
CopyColumnDescriptor column(const char *name, const char *type, int16_t width, int16_t scale = 0,
                            bool notNull = false)
{
    // The braces zero the fields that are not assigned below.
    CopyColumnDescriptor c{};
    std::strcpy(c.name, name);
    std::strcpy(c.typeName, type);
    c.width = width;
    c.scale = scale;
    std::strcpy(c.nullability, notNull ? "NOT NULL" : "NULL");
    return c;
}

// Fixture for copies from db1 to db2. The endpoint and request records are members, so after
// copy() returns a test can read the counts, flags and error, or pass the same records to cpytbl
// again.
class CopyEngine : public testsupport::ConnectedInstanceTest {
protected:
    void beforeInstance() override
    {
        ConnectedInstanceTest::beforeInstance();
        enginetest::createTestDatabase("db2");
    }
    // The base SetUp has to run first, because the engine is taken from ctx. The ASSERT leaves
    // SetUp early if there is no engine.
    void SetUp() override
    {
        ConnectedInstanceTest::SetUp();
        engine = ctx->copyEngine;
        ASSERT_NE(engine, nullptr);
        // User and password go in one string with a slash between them, and both ends of a copy
        // log on with it.
        logon = std::string("tester/") + enginetest::kTestPassword;
        commits = 0;
    }
    void TearDown() override
    {
#ifdef ZENDAL_TEST_HOOKS
        // Disarms a fault that a test left behind, for instance when an ASSERT ended it early, so
        // that it cannot strike a later test.
        zesql::esqlTestInjectFault(nullptr, 0, 0);
#endif
        // Checked before the base TearDown, while the engine can still be read. EXPECT rather than
        // ASSERT lets that TearDown run even if this fails.
        EXPECT_EQ(engine->buffers, nullptr) << "a tracked buffer outlived its copy";
        ConnectedInstanceTest::TearDown();
    }

    // A copy of `query` from db1 into `table` of db2 (own logons, or the
    // current session of db1 as the destination with `toCurrent`).
    int copy(uint8_t mode, const char *table, const char *query, uint16_t arraySize = 15, uint16_t copyCommit = 0,
             CopyColumnList *columns = nullptr, bool toCurrent = false)
    {
        std::strcpy(sourceUser, logon.c_str());
        std::strcpy(sourceId, "db1");
        std::strcpy(destUser, logon.c_str());
        std::strcpy(destId, "db2");
        source = CopyEndpointRecord{sourceUser, sourceId, 0, 0, 0};
        // The third field selects the current session. The db2 logon is filled in either way, yet
        // with the field at 1 the rows land in db1, as the test with table GOT shows.
        destination = toCurrent ? CopyEndpointRecord{destUser, destId, 1, 0, 0}
                                : CopyEndpointRecord{destUser, destId, 0, 0, 0};
        // Clears counts, flags and error of an earlier copy, so whatever a test reads afterwards
        // comes from this call.
        request = CopyRequestRecord{};
        request.mode = mode;
        request.arraySize = arraySize;
        request.copyCommit = copyCommit;
        request.commitCallback = countCommit;
        request.longSize = 80;
        // Without a column list the engine gets an empty one rather than a null pointer.
        request.columns = columns != nullptr ? columns : &noColumns;
        request.typeCheck = 1;
        HandleSet *h = ctx->handles;
        return cpytbl(engine, &source, &destination, table, query, &request, h->environment, h->serviceContext,
                      h->error);
    }
    // A statement in the instance's own session.
    int run(const char *text, uint32_t kind)
    {
        // Success is 1 here, as the callers assert, while cpytbl reports success with 0.
        return vqlsstu(ctx, text, static_cast<uint32_t>(std::strlen(text)), kind, nullptr, nullptr);
    }
    std::string errorText() const
    {
        // Takes the text by its stored length rather than up to a terminator, and gives an empty
        // string when there is no error text.
        return request.error.text != nullptr ? std::string(request.error.text, request.error.textLength) : "";
    }
    // A second session's view of a database.
    std::string count(const char *db, const char *sql)
    {
        // A fresh logon sees committed rows and not another session's open transaction, which is
        // how the tests tell the two apart.
        zdxtest::Connection c;
        // EXPECT is needed because ASSERT cannot be used in a function that returns a value. After
        // a failed logon the query is still tried.
        EXPECT_EQ(c.logon(db, "tester", enginetest::kTestPassword), ZDX_SUCCESS) << c.text();
        return c.scalar(sql);
    }
    // Makes the source tables in db1: nums with the rows (1, 'row 1'), (2, 'row 2') and so on, and
    // lobs, which stays empty. A failing ASSERT leaves just this helper, and the calling test goes
    // on.
    void fillSource(int rows)
    {
        zdxtest::Connection c;
        ASSERT_EQ(c.logon("db1", "tester", enginetest::kTestPassword), ZDX_SUCCESS);
        ASSERT_EQ(c.exec("create table nums (n number(6) not null, t varchar2(12))"), ZDX_SUCCESS) << c.text();
        // The block commits its own rows, so the separate logon of a copy can see them.
        std::string block = "begin for i in 1 .. " + std::to_string(rows) +
                            " loop insert into nums values (i, 'row ' || i); end loop; commit; end;";
        if (rows > 0) {
            ASSERT_EQ(c.exec(block), ZDX_SUCCESS) << c.text();
        }
        ASSERT_EQ(c.exec("create table lobs (n number, b blob)"), ZDX_SUCCESS) << c.text();
    }

    // Borrowed from ctx in SetUp; the fixture does not free it.
    CopyEngineRecord *engine = nullptr;
    std::string logon;
    char sourceUser[COPY_USER_SIZE], sourceId[COPY_IDENTIFIER_SIZE];
    char destUser[COPY_USER_SIZE], destId[COPY_IDENTIFIER_SIZE];
    CopyEndpointRecord source{}, destination{};
    CopyRequestRecord request{};
    CopyColumnList noColumns{0, nullptr};
};

TEST_F(CopyEngine, ColumnsMatchByNameAndTypeWithTextTypesInterchangeable)
{
    CopyColumnDescriptor a = column("A", "NUMBER", 5), b = column("B", "VARCHAR2", 10), c = column("C", "CHAR", 3);
    CopyColumnDescriptor bChar = column("B", "CHAR", 10), cText = column("C", "VARCHAR2", 3);
    CopyColumnDescriptor aText = column("A", "VARCHAR2", 5), x = column("X", "NUMBER", 5);
    // With equal counts a missing name gives 4 and a differing type 5. A source column too many
    // gives 6, a destination column too many gives 7. The order of the columns does not matter,
    // and with typeCheck at 0 the NUMBER to VARCHAR2 pair passes.
    struct Case {
        std::vector<CopyColumnDescriptor *> source, destination;
        uint32_t typeCheck;
        int32_t number;   // 0: passes
    } cases[] = {
        {{&a, &b, &c}, {&c, &a, &b}, 1, 0},
        {{&b, &c}, {&cText, &bChar}, 1, 0},
        {{&a, &b}, {&a, &b, &c}, 1, 7},
        {{&a, &b, &c}, {&a, &b}, 1, 6},
        {{&a, &x}, {&a, &b}, 1, 4},
        {{&a}, {&aText}, 1, 5},
        {{&a}, {&aText}, 0, 0},
        {{}, {}, 1, 0},
    };
    for (const Case &k : cases) {
        // Seeded with -1, 0 and null, so an expected number from 4 to 7 can only have been written
        // by cpyval.
        CopyErrorRecord e{-1, 0, nullptr, -1, -1};
        // The vectors are const through k, so the cast is needed to match the parameter type. In
        // the last case both counts are 0, and the data pointers may then be null.
        int rc = cpyval(engine, const_cast<CopyColumnDescriptor **>(k.source.data()),
                        static_cast<uint32_t>(k.source.size()), const_cast<CopyColumnDescriptor **>(k.destination.data()),
                        static_cast<uint32_t>(k.destination.size()), &e, k.typeCheck);
        EXPECT_EQ(rc, k.number == 0 ? 0 : -1);
        if (k.number != 0) {
            EXPECT_EQ(e.kind, static_cast<int32_t>(COPY_ERROR_CPY));
            EXPECT_EQ(e.number, k.number);
            EXPECT_NE(e.textLength, 0u);
        }
    }
}

TEST_F(CopyEngine, TheCreateTextKeepsEveryNumberAndQuotesEveryName)
{
    // For NUMBER, scale 0 is left out and a negative scale is kept. Scale -127 marks a floating
    // number: with width 10 it becomes FLOAT(10), and with width 0 it becomes NUMBER, or FLOAT if
    // toFloat is set. A quote inside a name is doubled.
    struct Case {
        CopyColumnDescriptor c;
        uint32_t toFloat;
        const char *declared;
    } cases[] = {
        {column("ENAME", "VARCHAR2", 10, 0, true), 0, "\"ENAME\" VARCHAR2(10) NOT NULL"},
        {column("SAL", "NUMBER", 7, 2), 0, "\"SAL\" DECIMAL(7,2)"},
        {column("N", "NUMBER", 5), 0, "\"N\" DECIMAL(5)"},
        {column("H", "NUMBER", 5, -2), 0, "\"H\" DECIMAL(5,-2)"},
        {column("F", "NUMBER", 0, -127), 0, "\"F\" NUMBER"},
        {column("F", "NUMBER", 0, -127), 1, "\"F\" FLOAT"},
        {column("G", "NUMBER", 10, -127), 0, "\"G\" FLOAT(10)"},
        {column("D", "DATE", 7), 0, "\"D\" DATE"},
        {column("L", "LONG", 0), 0, "\"L\" LONG"},
        {column("LR", "LONG RAW", 0), 0, "\"LR\" LONG RAW"},
        {column("C", "CHAR", 3), 0, "\"C\" CHAR(3)"},
        {column("R", "RAW", 4), 0, "\"R\" RAW(4)"},
        {column("low er", "VARCHAR2", 1), 0, "\"low er\" VARCHAR2(1)"},
        {column("q\"x", "VARCHAR2", 2), 0, "\"q\"\"x\" VARCHAR2(2)"},
    };
    for (const Case &k : cases) {
        CopyColumnDescriptor c = k.c;
        CopyColumnDescriptor *set[] = {&c};
        // An engine setting and not an argument of cpygcr, so it lasts beyond the call and has to
        // be set for each case.
        engine->numberToFloat = k.toFloat;
        ASSERT_EQ(cpygcr(engine, "T", set, 1), 0);
        EXPECT_EQ(std::string(engine->statementText), std::string("CREATE TABLE \"T\"(") + k.declared + ")");
        // cpygcr leaves its text in the engine, so each pass releases it before the next is built.
        // The size handed back is the capacity plus one.
        cpysqxfre(engine, engine->statementText, engine->statementTextCapacity + 1);
    }
    engine->numberToFloat = 0;
    CopyColumnDescriptor e = column("ENAME", "VARCHAR2", 10, 0, true), s = column("SAL", "NUMBER", 7, 2);
    CopyColumnDescriptor *two[] = {&e, &s};
    // The owner and the table are quoted separately, and a part that already has quotes keeps its
    // case without gaining a second pair.
    ASSERT_EQ(cpygcr(engine, "SCOTT.\"Emp\"", two, 2), 0);
    EXPECT_STREQ(engine->statementText,
                 "CREATE TABLE \"SCOTT\".\"Emp\"(\"ENAME\" VARCHAR2(10) NOT NULL,\"SAL\" DECIMAL(7,2))");
    cpysqxfre(engine, engine->statementText, engine->statementTextCapacity + 1);
    // A name that is not a plain or quoted identifier is refused with -2, unlike the -1 that
    // cpyval gives.
    EXPECT_EQ(cpygcr(engine, "T;X", two, 2), -2);
    // A text longer than one block grows as far as it must.
    std::vector<CopyColumnDescriptor> many(40, column("A_RATHER_LONG_COLUMN_NAME", "VARCHAR2", 4000));
    std::vector<CopyColumnDescriptor *> pointers;
    // The pointers are taken once the vector has its final size, since growing it could move the
    // elements.
    for (auto &m : many)
        pointers.push_back(&m);
    ASSERT_EQ(cpygcr(engine, "T", pointers.data(), static_cast<uint32_t>(pointers.size())), 0);
    // The opening CREATE TABLE "T"( is 17 characters. A column is 27 for the quoted name, 1 space,
    // 14 for VARCHAR2(4000) and 1 comma, so 43. The last column has no comma (-1) and the closing
    // bracket adds 1, which makes 1737.
    EXPECT_EQ(std::strlen(engine->statementText), 17 + 40 * 43 - 1 + 1);
    // TearDown checks that engine->buffers is empty after this.
    cpysqxtfr(engine);
}

TEST_F(CopyEngine, ANullLongOrLengthPrefixedValueStaysNullForTheInsert)
{
    zesql::Descriptor *d = zesql::esqlAllocDescriptor(nullptr, 3, 128, 0);
    // One line per column, three rows each. -1 marks a null, and a positive value is the kind of
    // indicator a fetch gives for a truncated value.
    int16_t ind[3][3] = {{-1, 7, 0}, {-1, 90, 0}, {-1, 7, 0}};
    d->types[0] = zesql::kExtVarchar;
    d->types[1] = zesql::kExtLongVarchar;
    d->types[2] = zesql::kExtString;
    for (int i = 0; i < 3; ++i)
        d->indicators[i] = ind[i];
    // The descriptor points at the local arrays, so the changes show up in ind. For the first two
    // types a positive indicator becomes 0 while -1 stays; the kExtString column keeps its 7.
    cpyind(d, 3);
    EXPECT_EQ(std::vector<int16_t>(ind[0], ind[0] + 3), (std::vector<int16_t>{-1, 0, 0}));
    EXPECT_EQ(std::vector<int16_t>(ind[1], ind[1] + 3), (std::vector<int16_t>{-1, 0, 0}));
    EXPECT_EQ(std::vector<int16_t>(ind[2], ind[2] + 3), (std::vector<int16_t>{-1, 7, 0}));
    zesql::esqlFreeDescriptor(nullptr, d);
}

// ARRAYSIZE 15 and COPYCOMMIT 2 over 100 rows: six full batches with
// commits after the second, fourth and sixth, and a last batch of 10.
TEST_F(CopyEngine, BatchesCommitEveryCopyCommitAndTheCountsAddUp)
{
    fillSource(100);
    ASSERT_EQ(copy(COPY_CREATE, "T100", "select * from nums", 15, 2), 0) << errorText();
    EXPECT_EQ(request.rowsSelected, 100u);
    EXPECT_EQ(request.rowsInserted, 100u);
    EXPECT_EQ(request.rowsCommitted, 100u);
    // Flag value 1 is a table that was created, 3 one that was replaced, and 0 one that was
    // already there and kept.
    EXPECT_EQ(request.flags, 1u);
    // Three commits come from COPYCOMMIT, after 30, 60 and 90 rows, and the fourth closes the last
    // batch of 10.
    EXPECT_EQ(commits, 4);
    // The maximum is "row 99" and not "row 100" because t is compared as text.
    EXPECT_EQ(count("db2", "select count(*) || ':' || sum(n) || ':' || max(t) from t100"), "100:5050:row 99");

    // An exact multiple of ARRAYSIZE runs no empty last insert (the seventh
    // insert would fail).
    commits = 0;
#ifdef ZENDAL_TEST_HOOKS
    // The count is the number of executions let through before the error: six pass, enough for 90
    // rows in batches of 15.
    zesql::esqlTestInjectFault("execute-using", 6, 1013);
#endif
    ASSERT_EQ(copy(COPY_REPLACE, "T100", "select * from nums where n <= 90", 15, 2), 0) << errorText();
    EXPECT_EQ(request.rowsCommitted, 90u);
    EXPECT_EQ(request.flags, 3u);
    // The commits after 30, 60 and 90 rows, plus the closing one, which happens even though no
    // rows are left over.
    EXPECT_EQ(commits, 4);
#ifdef ZENDAL_TEST_HOOKS
    // The copy never reached the fault, so it is still armed and must be cleared before the next
    // one.
    zesql::esqlTestInjectFault(nullptr, 0, 0);
#endif

    // No rows: the destination is still committed, the callback runs once.
    commits = 0;
    ASSERT_EQ(copy(COPY_APPEND, "T100", "select * from nums where n < 0", 15, 2), 0) << errorText();
    EXPECT_EQ(request.rowsSelected + request.rowsInserted + request.rowsCommitted, 0u);
    EXPECT_EQ(request.flags, 0u);
    EXPECT_EQ(commits, 1);
}

#ifdef ZENDAL_TEST_HOOKS
// The fifth insert fails: the batches committed by COPYCOMMIT stay, the
// rest is rolled back with the engine's own logon.
TEST_F(CopyEngine, AFailurePartWayKeepsTheCommittedBatches)
{
    fillSource(100);
    // The query selects nothing, so this just makes the empty table that INSERT needs. It runs
    // before the fault is armed, so it uses up none of the count.
    ASSERT_EQ(copy(COPY_CREATE, "T100", "select * from nums where n < 0"), 0) << errorText();
    zesql::esqlTestInjectFault("execute-using", 4, 1013);
    ASSERT_EQ(copy(COPY_INSERT, "T100", "select * from nums", 15, 2), -1);
    EXPECT_EQ(request.error.kind, static_cast<int32_t>(COPY_ERROR_DATABASE));
    EXPECT_EQ(request.error.number, -1013);
    EXPECT_EQ(request.error.position, -1);
    EXPECT_EQ(errorText(), "ZDL-01013: user requested cancel of current operation");
    // The fifth batch was fetched before its insert failed, so 5 x 15 rows are selected but 4 x 15
    // inserted. The commit after the fourth batch covers all 60.
    EXPECT_EQ(request.rowsSelected, 75u);
    EXPECT_EQ(request.rowsInserted, 60u);
    EXPECT_EQ(request.rowsCommitted, 60u);
    EXPECT_EQ(count("db2", "select count(*) from t100"), "60");
}

// With the current session as the destination, the rows inserted after the
// last commit stay in its open transaction.
TEST_F(CopyEngine, AFailedCopyIntoTheCurrentSessionLeavesItsRowsUncommitted)
{
    fillSource(40);
    ASSERT_EQ(run("create table got (n number(6), t varchar2(12))", STATEMENT_INTERNAL), 1) << heap().output;
    // One insert passes and the second fails, and with COPYCOMMIT at 0 nothing is committed in
    // between.
    zesql::esqlTestInjectFault("execute-using", 1, 1013);
    ASSERT_EQ(copy(COPY_INSERT, "GOT", "select * from nums", 15, 0, nullptr, true), -1);
    EXPECT_EQ(request.rowsInserted, 15u);
    EXPECT_EQ(count("db1", "select count(*) from got"), "0");
    // Emptied so that the 15 looked for below can only come from the next query.
    heap().output.clear();
    // The same session sees its own uncommitted rows, while the separate logon above counted 0.
    ASSERT_EQ(run("select count(*) from got", STATEMENT_INTERNAL_QUERY), 1);
    EXPECT_NE(heap().output.find("15"), std::string::npos) << heap().output;
    // Ends the transaction that the failed copy left open in the instance's session.
    ASSERT_EQ(run("rollback", STATEMENT_INTERNAL), 1);
}
#endif

TEST_F(CopyEngine, TheRequestCarriesEachErrorBack)
{
    fillSource(3);
    // The query does not parse: the position points into it, nothing made.
    ASSERT_EQ(copy(COPY_CREATE, "T", "select nosuch from nums"), -1);
    EXPECT_EQ(request.error.number, -904);
    // The position counts from 0: "select " is seven characters, so 7 is the start of nosuch.
    EXPECT_EQ(request.error.position, 7);
    EXPECT_EQ(request.flags, 0u);
    // INSERT into a missing table: the server's error, no position.
    ASSERT_EQ(copy(COPY_INSERT, "MISSING", "select * from nums"), -1);
    EXPECT_EQ(request.error.number, -942);
    EXPECT_EQ(request.error.position, -1);
    // REPLACE of a missing table only creates it; APPEND creates one too.
    ASSERT_EQ(copy(COPY_REPLACE, "R1", "select * from nums"), 0) << errorText();
    EXPECT_EQ(request.flags, 1u);
    ASSERT_EQ(copy(COPY_APPEND, "A1", "select * from nums"), 0) << errorText();
    EXPECT_EQ(request.flags, 1u);
    // A column of a type no copy moves, before any table is made.
    ASSERT_EQ(copy(COPY_CREATE, "B1", "select * from lobs"), -1);
    EXPECT_EQ(request.error.kind, static_cast<int32_t>(COPY_ERROR_CPY));
    EXPECT_EQ(request.error.number, 12);
    // The name was given without quotes in capitals, which is how the dictionary view lists it.
    EXPECT_EQ(count("db2", "select count(*) from user_tables where table_name = 'B1'"), "0");
    // A column list of another length than the select list.
    char a[] = "A", b[] = "B", c[] = "C";
    char *names[] = {a, b, c};
    // nums has two columns, so a list of three names is too long (8) and a list of one is too
    // short (9).
    CopyColumnList three{3, names}, one{1, names};
    ASSERT_EQ(copy(COPY_CREATE, "L1", "select * from nums", 15, 0, &three), -1);
    EXPECT_EQ(request.error.number, 8);
    ASSERT_EQ(copy(COPY_CREATE, "L1", "select * from nums", 15, 0, &one), -1);
    EXPECT_EQ(request.error.number, 9);
    // A mode out of range.
    ASSERT_EQ(copy(0, "T", "select * from nums"), -1);
    EXPECT_EQ(request.error.number, 2);
    EXPECT_STREQ(request.error.text, "The copy mode is not APPEND, CREATE, INSERT or REPLACE");
}

// The current session could not be registered: the copy between its own
// logons goes on, and the instance's output callback hears of it.
TEST_F(CopyEngine, AFailedRegistrationIsToldThroughTheOutputChannel)
{
    fillSource(1);
    ASSERT_EQ(copy(COPY_CREATE, "T", "select * from nums"), 0) << errorText();
    heap().output.clear();
    // T exists after the first copy, so the second one has to replace it. The other request fields
    // and both endpoints are used again as copy() left them.
    request.mode = COPY_REPLACE;
    // Null handles take the place of the current session's, which brings on the message. The copy
    // still returns 0, since both ends have their own logons.
    ASSERT_EQ(cpytbl(engine, &source, &destination, "T", "select * from nums", &request, nullptr, nullptr, nullptr), 0)
        << errorText();
    EXPECT_EQ(heap().output, "The copy engine could not use the current session (-1)\n");
    char text[64];
    heap().output.clear();
    // Called directly with the same null handles and after the output was cleared, which shows
    // that the message comes from this step.
    cpyyerr(engine, text, sizeof text, nullptr, nullptr, nullptr);
    EXPECT_EQ(heap().output, "The copy engine could not use the current session (-1)\n");
}

TEST_F(CopyEngine, ColumnListsRenameAndWideQueriesAreDescribedAgain)
{
    fillSource(2);
    char lower[] = "low er", other[] = "OTHER";
    char *names[] = {lower, other};
    CopyColumnList list{2, names};
    // The quotes inside the string keep the table name in mixed case, so the query below has to
    // quote it too.
    ASSERT_EQ(copy(COPY_CREATE, "\"Renamed\"", "select * from nums", 15, 0, &list), 0) << errorText();
    // Just the second row matches, so the sum is 2, and joined to its text it reads "2row 2".
    EXPECT_EQ(count("db2", "select sum(\"low er\") || other from \"Renamed\" where other = 'row 2' group by other"),
              "2row 2");
    // Thirteen columns: more than one descriptor of 12 holds.
    std::string wide = "select n c1, n c2, n c3, n c4, n c5, n c6, n c7, n c8, n c9, n c10, n c11, n c12, t c13 "
                       "from nums";
    ASSERT_EQ(copy(COPY_CREATE, "WIDE", wide.c_str()), 0) << errorText();
    // The engine keeps the column count after the copy, so it shows that the second describe took
    // in all thirteen.
    EXPECT_EQ(engine->descriptorColumns, 13u);
    EXPECT_EQ(count("db2", "select max(c12) || max(c13) from wide"), "2row 2");
}

} // namespace
