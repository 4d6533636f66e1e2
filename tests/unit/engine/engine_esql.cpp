// The embedded-SQL runtime: named connections and the default connection,
// PREPARE and DESCRIBE into descriptors (again when more columns are found
// than the descriptor holds), array FETCH and EXECUTE USING of the same
// buffers, the status area and the parse offset, and the ends of a unit of
// work.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/esql/esql.h"
#include "zdx_test_support.h"

namespace {

using zesql::Kind;

// Drives the embedded-SQL runtime the way a program with embedded statements does: a constant
// table describes the statements, and each call names one by its position. The fixture's helpers
// fill a Call and pass it to esqlExecute, whose result is 0, a positive code for no more rows, or
// the negated error number. The runtime keeps connections, statements and cursors between calls,
// and its status area describes the latest one, so tests read it before calling again. Descriptors
// and row buffers belong to the test, and describe, fetch and insert can share them.
enum Entry : uint16_t {
    kConnect, kPrepare, kDescribe, kOpen, kClose, kFetch, kInsertUsing, kExecute, kImmediate, kCommit,
    kCommitRelease, kRollbackRelease, kPrepare2, kExecute2, kAllocate, kFree,
};
// Indexed by Entry, so both lists must keep the same order: kPrepare2 is 12 and finds the second
// prepare. The number in each row ties together the entries that work on one prepared statement: 1
// is described, opened, fetched and closed, 2 is the insert. Entries that use no prepared
// statement have 0.
constexpr zesql::TableEntry kTable[] = {
    {Kind::connect, 0},         {Kind::prepare, 1},         {Kind::describeSelect, 1},
    {Kind::open, 1},            {Kind::close, 1},           {Kind::fetch, 1},
    {Kind::executeUsing, 2},    {Kind::execute, 1},         {Kind::executeImmediate, 0},
    {Kind::commit, 0},          {Kind::commitRelease, 0},   {Kind::rollbackRelease, 0},
    {Kind::prepare, 2},         {Kind::execute, 2},         {Kind::allocateRowid, 0},
    {Kind::freeRowid, 0},
};
constexpr zesql::Unit kUnit{"engine_esql"};

// A reference to the runtime's own area, not a copy. A later call changes it, so a value needed
// afterwards must be saved first.
const zesql::StatusArea& status() { return zesql::esqlStatus(); }

class Esql : public ::testing::Test {
protected:
    // Makes only db1; a test that needs a second database makes db2 itself.
    void SetUp() override {
        enginetest::createTestDatabase("db1");
        userText = std::string("tester/") + enginetest::kTestPassword;
    }
    // The runtime's connections are not members of the fixture and would outlast it. Names that a
    // test never opened give an error here, which is ignored.
    void TearDown() override {
        // Whatever a test left open goes, so that the next one starts clean.
        for (const char* name : {"H1", "H2", "REM1"}) run(kRollbackRelease, name);
        zesql::esqlFinish(nullptr, nullptr, nullptr);
#ifdef ZENDAL_TEST_HOOKS
        // Called with no kind, so that a fault chosen by one test is not met by the next.
        zesql::esqlTestInjectFault(nullptr, 0, 0);
#endif
    }

    // Takes the Call by value and sets the entry and name on its own copy, so a test can pass one
    // Call to a describe, a fetch and an insert in turn. A null database means the default
    // connection.
    int32_t run(Entry e, const char* database, zesql::Call call = {}) {
        call.entry = e;
        call.database = database;
        return zesql::esqlExecute(nullptr, &kUnit, &call, kTable);
    }
    // The Call only points at the characters of user, which is enough because the string lives
    // until esqlExecute returns.
    int32_t connect(const char* name, const char* db, const std::string& user) {
        zesql::Call c;
        c.user = user.c_str();
        c.identifier = db;
        return run(kConnect, name, c);
    }
    // Prepares statement 1 unless told otherwise. kPrepare2 prepares statement 2, so that an
    // insert can be ready while the cursor of statement 1 is still open.
    int32_t prepare(const char* database, const char* text, Entry e = kPrepare) {
        zesql::Call c;
        c.text = text;
        return run(e, database, c);
    }
    int32_t immediate(const char* database, const char* text) {
        zesql::Call c;
        c.text = text;
        return run(kImmediate, database, c);
    }
    // Built from the stored length, so it does not rely on a terminating zero. At most the short
    // form of a long message is here; fullText gives the rest.
    std::string text() const { return std::string(status().text, status().textLength); }
    // Asks the runtime for the whole message. If it has none, n is 0 and the result is empty.
    std::string fullText() const {
        char buffer[1024];
        size_t n = 0;
        zesql::esqlErrorMessage(nullptr, buffer, sizeof buffer, &n);
        return std::string(buffer, n);
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it is still there
    // while the connections are closed.
    enginetest::TempHome home;
    std::string userText;
};

// Row buffers for the entries of a described descriptor: `rows` rows of
// each entry's length, and one indicator per row.
struct Buffers {
    // One block for each column, with its rows laid end to end.
    std::vector<std::vector<char>> values;
    std::vector<std::vector<int16_t>> indicators;
    // Set capacity and every length before calling this, since they decide how much memory is
    // made. A column of 8 bytes and 3 rows gets 24. The descriptor keeps plain pointers into these
    // vectors, so this object must live as long as the descriptor is used, and a second attach
    // replaces the blocks.
    void attach(zesql::Descriptor* d, uint32_t rows) {
        values.assign(d->capacity, {});
        indicators.assign(d->capacity, {});
        for (uint32_t i = 0; i < d->capacity; ++i) {
            // Widened to size_t first, so that the product is not worked out in 32 bits.
            values[i].assign(size_t{d->lengths[i]} * rows, '\0');
            indicators[i].assign(rows, 0);
            d->values[i] = values[i].data();
            d->indicators[i] = indicators[i].data();
        }
    }
    // Right only while the lengths are those attach saw: row 2 of a 12-byte column starts at byte
    // 24.
    const char* at(const zesql::Descriptor* d, uint32_t column, uint32_t row) const {
        return values[column].data() + size_t{d->lengths[column]} * row;
    }
};

TEST_F(Esql, NamedConnectionsReachTheirOwnDatabasesAndAnUnopenedNameAnswersNotLoggedOn) {
    enginetest::createTestDatabase("db2");
    ASSERT_EQ(connect("H1", "db1", userText), 0) << text();
    ASSERT_EQ(connect("H2", "db2", userText), 0) << text();
    // The table exists in db1 alone, so the failure of the insert through H2 shows that the two
    // names lead to different databases.
    ASSERT_EQ(immediate("H1", "create table t (n number)"), 0) << text();
    EXPECT_EQ(immediate("H2", "insert into t values (1)"), -942);
    EXPECT_EQ(text(), "ZDL-00942: table or view does not exist");
    // A second CONNECT at a name in use is refused; REM1 was never opened.
    EXPECT_LT(connect("H1", "db2", userText), 0);
    EXPECT_EQ(prepare("REM1", "select 1 from dual"), -1012);
    EXPECT_EQ(text(), "ZDL-01012: not logged on");
    // A wrong password: the server's answer, nothing opened.
    EXPECT_EQ(connect("REM1", "db1", "tester/wrong"), -1017);
    // A refused logon must leave the name as unopened as before, hence the same answer again.
    EXPECT_EQ(prepare("REM1", "select 1 from dual"), -1012);
}

// Row 1 is ended with a rollback and row 2 with a commit, so the row that is left tells which
// release did what. The table itself survives the rollback, because a definition commits on its
// own.
TEST_F(Esql, ReleaseCommitsOrRollsBackAndClosesTheConnection) {
    ASSERT_EQ(connect("H1", "db1", userText), 0) << text();
    ASSERT_EQ(immediate("H1", "create table t (n number)"), 0) << text();
    ASSERT_EQ(immediate("H1", "insert into t values (1)"), 0) << text();
    ASSERT_EQ(run(kRollbackRelease, "H1"), 0) << text();
    EXPECT_EQ(immediate("H1", "select 1 from dual"), -1012);
    // After a release the name is free, so the same name can be connected again.
    ASSERT_EQ(connect("H1", "db1", userText), 0) << text();
    ASSERT_EQ(immediate("H1", "insert into t values (2)"), 0) << text();
    ASSERT_EQ(run(kCommitRelease, "H1"), 0) << text();

    // Another session sees only committed rows, so it is the one to ask.
    zdxtest::Connection c;
    ASSERT_EQ(c.logon("db1", "tester", enginetest::kTestPassword), ZDX_SUCCESS);
    EXPECT_EQ(c.scalar("select count(*) from t"), "1");
    EXPECT_EQ(c.scalar("select n from t"), "2");
}

TEST_F(Esql, DescribeFindsTheSelectListAndAsksForMoreRoomAbove12Columns) {
    ASSERT_EQ(connect("H1", "db1", userText), 0) << text();
    ASSERT_EQ(immediate("H1", "create table w (a number(7,2) not null, b varchar2(9), c char(3), d date, e long, "
                              "f number, g float(10), h number(5,-2))"),
              0)
        << text();
    ASSERT_EQ(prepare("H1", "select * from w"), 0) << text();
    // Room for 12 columns, more than the 8 of w, so the first describe fits at once.
    zesql::Descriptor* d = zesql::esqlAllocDescriptor(nullptr, 12, 128, 0);
    zesql::Call call;
    call.descriptor = d;
    ASSERT_EQ(run(kDescribe, "H1", call), 0) << text();
    // A positive count means that all columns fitted. The loop below reads 8 entries, so a smaller
    // count must stop the test here.
    ASSERT_EQ(d->found, 8);
    // Numbers are compared by precision and scale and the rest by length, so the 0 in a number's
    // length is never looked at.
    struct Want {
        const char* name;
        uint16_t type;
        bool nulls;
        int32_t precision, scale;
        uint32_t length;
    } want[] = {
        {"A", 2, false, 7, 2, 0}, {"B", 1, true, 0, 0, 9}, {"C", 96, true, 0, 0, 3},   {"D", 12, true, 0, 0, 7},
        {"E", 8, true, 0, 0, 0},  {"F", 2, true, 0, -127, 0}, {"G", 2, true, 10, -127, 0}, {"H", 2, true, 5, -2, 0},
    };
    // A described type also carries whether the column may be null, so esqlNullCheck must separate
    // the two before the type is compared.
    for (uint32_t i = 0; i < 8; ++i) {
        uint16_t type = 0;
        int nulls = 0;
        zesql::esqlNullCheck(nullptr, d->types[i], &type, &nulls);
        EXPECT_EQ(std::string(d->names[i], d->nameLengths[i]), want[i].name);
        EXPECT_EQ(type, want[i].type) << want[i].name;
        EXPECT_EQ(nulls != 0, want[i].nulls) << want[i].name;
        // For a number the length field holds precision and scale packed together, so it cannot be
        // compared as a length. A plain NUMBER gives 0 and -127; FLOAT(10) gives 10 and -127.
        if (type == 2) {
            int32_t p = 0, s = 0;
            zesql::esqlPrecScale(nullptr, d->lengths[i], &p, &s);
            EXPECT_EQ(p, want[i].precision) << want[i].name;
            EXPECT_EQ(s, want[i].scale) << want[i].name;
        } else {
            EXPECT_EQ(d->lengths[i], want[i].length) << want[i].name;
        }
    }
    zesql::esqlFreeDescriptor(nullptr, d);

    // Thirteen columns: the first describe says how many, the second (no new
    // PREPARE) fills a descriptor of that size.
    ASSERT_EQ(prepare("H1", "select 1 c1, 2 c2, 3 c3, 4 c4, 5 c5, 6 c6, 7 c7, 8 c8, 9 c9, 10 c10, 11 c11, 12 c12, "
                            "13 c13 from dual"),
              0);
    d = zesql::esqlAllocDescriptor(nullptr, 12, 128, 0);
    call.descriptor = d;
    ASSERT_EQ(run(kDescribe, "H1", call), 0) << text();
    // Negative means that the columns did not fit, and its size is the room needed: 13.
    EXPECT_EQ(d->found, -13);
    zesql::esqlFreeDescriptor(nullptr, d);
    d = zesql::esqlAllocDescriptor(nullptr, 13, 128, 0);
    call.descriptor = d;
    ASSERT_EQ(run(kDescribe, "H1", call), 0) << text();
    EXPECT_EQ(d->found, 13);
    // Index 12 is the thirteenth entry, the one that had no room before.
    EXPECT_EQ(std::string(d->names[12], d->nameLengths[12]), "C13");
    zesql::esqlFreeDescriptor(nullptr, d);
}

TEST_F(Esql, AParseErrorGivesItsOffsetAndTheFullTextOutlivesLaterSuccesses) {
    ASSERT_EQ(connect("H1", "db1", userText), 0) << text();
    // The PREPARE succeeds although the column is unknown; the error comes only with the describe.
    ASSERT_EQ(prepare("H1", "select nosuch from dual"), 0) << text();
    zesql::Descriptor* d = zesql::esqlAllocDescriptor(nullptr, 12, 128, 0);
    zesql::Call call;
    call.descriptor = d;
    EXPECT_EQ(run(kDescribe, "H1", call), -904);
    // The offset counts from 0: "select " takes 7 characters, so nosuch starts at 7.
    EXPECT_EQ(status().parseOffset, 7);
    // Text that is no statement fails its PREPARE, at its first word.
    EXPECT_EQ(prepare("H1", "selec 1 from dual"), -900);
    EXPECT_EQ(status().parseOffset, 0);
    zesql::esqlFreeDescriptor(nullptr, d);

    // A long error text: the status area holds 70 bytes of it, the full
    // text stays for the caller until another statement fails.
    std::string longName(120, 'x');
    // The name is long enough to make a message of more than 70 bytes, as it is quoted in the
    // text.
    std::string query = "select " + longName + " from dual";
    ASSERT_EQ(prepare("H1", query.c_str()), 0);
    d = zesql::esqlAllocDescriptor(nullptr, 12, 128, 0);
    call.descriptor = d;
    EXPECT_LT(run(kDescribe, "H1", call), 0);
    zesql::esqlFreeDescriptor(nullptr, d);
    // Copied before the commit, to show afterwards that a success clears the code but leaves this
    // text alone.
    std::string full = fullText();
    EXPECT_GT(full.size(), 70u);
    EXPECT_EQ(status().textLength, 70);
    EXPECT_EQ(full.substr(0, 70), text());
    EXPECT_EQ(run(kCommit, "H1"), 0);
    EXPECT_EQ(status().code, 0);
    EXPECT_EQ(fullText(), full);
    // Registering the default connection anew starts a fresh unit of work.
    zdxtest::Connection c;
    ASSERT_EQ(c.logon("db1", "tester", enginetest::kTestPassword), ZDX_SUCCESS);
    // With 1 as the last argument the saved text is kept; with 0, two lines on, it is emptied.
    EXPECT_EQ(zesql::esqlSetDefaultConnection(c.env, c.svc, c.err, 1), 0);
    EXPECT_EQ(fullText(), full);
    EXPECT_EQ(zesql::esqlSetDefaultConnection(c.env, c.svc, c.err, 0), 0);
    EXPECT_EQ(fullText(), "");
    // Without handles the call is refused with -1.
    EXPECT_EQ(zesql::esqlSetDefaultConnection(nullptr, nullptr, nullptr, 0), -1);
}

// Rows move between two databases ARRAYSIZE at a time through one set of
// buffers: the last partial batch ends with 1403 and the count of rows
// fetched tells its size; NULLs of every kind stay NULL.
TEST_F(Esql, ArrayFetchAndInsertMoveRowsBetweenDatabasesThroughTheSameBuffers) {
    enginetest::createTestDatabase("db2");
    zdxtest::Connection src;
    ASSERT_EQ(src.logon("db1", "tester", enginetest::kTestPassword), ZDX_SUCCESS);
    ASSERT_EQ(src.exec("create table s (n number(6), v varchar2(10), d date, l long, r raw(4))"), ZDX_SUCCESS)
        << src.text();
    // Row i is dated i days after 1 January 2020, so row 1 has 2 January and row 7 has 8 January.
    ASSERT_EQ(src.exec("begin for i in 1 .. 7 loop insert into s values (i, 'v' || i, date '2020-01-01' + i, "
                       "'long ' || i, null); end loop; end;"),
              ZDX_SUCCESS)
        << src.text();
    // The eighth row. Fetched three at a time, eight rows make batches of 3, 3 and 2, so the last
    // one is partial.
    ASSERT_EQ(src.exec("insert into s values (null, null, null, null, null)"), ZDX_SUCCESS);
    // H1 is another session and would not see these rows before the commit.
    ASSERT_EQ(src.exec("commit"), ZDX_SUCCESS);

    ASSERT_EQ(connect("H1", "db1", userText), 0) << text();
    ASSERT_EQ(connect("H2", "db2", userText), 0) << text();
    ASSERT_EQ(immediate("H2", "create table s (n number(6), v varchar2(10), d date, l long, r raw(4))"), 0) << text();
    ASSERT_EQ(prepare("H1", "select * from s order by n"), 0);
    ASSERT_EQ(run(kOpen, "H1"), 0) << text();
    zesql::Descriptor* d = zesql::esqlAllocDescriptor(nullptr, 12, 128, 0);
    zesql::Call call;
    call.descriptor = d;
    ASSERT_EQ(run(kDescribe, "H1", call), 0) << text();
    // Cut from 12 to the 5 columns found, because attach makes buffers for every entry up to
    // capacity and the insert has 5 placeholders.
    d->capacity = static_cast<uint32_t>(d->found);
    ASSERT_EQ(d->capacity, 5u);
    const uint16_t types[] = {zesql::kExtVarnum, zesql::kExtVarchar, zesql::kExtDate, zesql::kExtLongVarchar,
                              zesql::kExtVarraw};
    // The variable types lead with their own byte count, which the width must include: v takes 2 +
    // 10 = 12 and r takes 2 + 4 = 6. A date has a fixed 7 bytes and no count.
    const uint32_t lengths[] = {100, 12, 7, 8, 6};   // LONG: 4 bytes of data a row
    for (uint32_t i = 0; i < 5; ++i) {
        d->types[i] = types[i];
        d->lengths[i] = lengths[i];
    }
    constexpr uint32_t kRows = 3;
    Buffers b;
    // Must follow the loop above, since the buffers are sized from the lengths it sets.
    b.attach(d, kRows);
    // Prepared once and then run for each batch.
    ASSERT_EQ(prepare("H2", "insert into s values (:1, :2, :3, :4, :5)", kPrepare2), 0);

    std::vector<uint32_t> batches;
    // The fetch counts rows since the cursor was opened: 3, 6, then 8. The insert puts its own
    // count in the same field, so the fetch's total has to be saved before it runs.
    uint64_t before = 0;
    call.rows = kRows;
    int32_t code;
    // The partial batch comes back with the code for no more rows, not 0, so the loop ends with
    // rows still in the buffers and they are inserted after it.
    while ((code = run(kFetch, "H1", call)) == 0) {
        EXPECT_EQ(status().rowsProcessed, before + kRows);
        before = status().rowsProcessed;
        batches.push_back(kRows);
        // The same Call and descriptor serve both sides: the fetch fills the values and
        // indicators, and the insert reads them as they lie.
        ASSERT_EQ(run(kInsertUsing, "H2", call), 0) << text();
        EXPECT_EQ(status().rowsProcessed, kRows);
    }
    ASSERT_EQ(code, zesql::kNoMoreRows) << text();
    // 8 in total less the 6 of the full batches leaves 2.
    uint32_t last = static_cast<uint32_t>(status().rowsProcessed - before);
    EXPECT_EQ(last, 2u);
    // A LONG cut to its 4 bytes: the row is whole otherwise.
    EXPECT_EQ(std::string(b.at(d, 3, 0) + 4, 4), "long");
    zesql::Call tail = call;
    // With 3 here the insert would also send the third slot, which the last fetch did not fill.
    tail.rows = last;
    ASSERT_EQ(run(kInsertUsing, "H2", tail), 0) << text();
    EXPECT_EQ(batches.size(), 2u);
    ASSERT_EQ(run(kCommit, "H2"), 0);
    ASSERT_EQ(run(kClose, "H1"), 0);
    // A closed cursor fetches no more.
    EXPECT_LT(run(kFetch, "H1", call), 0);
    zesql::esqlFreeDescriptor(nullptr, d);

    zdxtest::Connection dst;
    ASSERT_EQ(dst.logon("db2", "tester", enginetest::kTestPassword), ZDX_SUCCESS);
    // The CASE tests r as well, which is not selected by itself, so a null RAW is covered too.
    auto rows = dst.rows("select n, v, to_char(d, 'YYYY-MM-DD HH24:MI:SS'), l, "
                         "case when n is null and v is null and d is null and l is null and r is null "
                         "then 'all null' end from s order by n");
    // Rows 0, 6 and 7 are read below, so a short result must stop the test first.
    ASSERT_EQ(rows.size(), 8u);
    // NULLs sort after every value.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "v1", "2020-01-02 00:00:00", "long", "<null>"}));
    // The source held 'long 7'; only the 4 bytes that fitted the buffer arrived.
    EXPECT_EQ(rows[6], (std::vector<std::string>{"7", "v7", "2020-01-08 00:00:00", "long", "<null>"}));
    EXPECT_EQ(rows[7], (std::vector<std::string>{"<null>", "<null>", "<null>", "<null>", "all null"}));
}

TEST_F(Esql, TheDefaultConnectionIsTheProgramsSessionUntilTheUnitOfWorkEnds) {
    zdxtest::Connection c;
    ASSERT_EQ(c.logon("db1", "tester", enginetest::kTestPassword), ZDX_SUCCESS);
    ASSERT_EQ(zesql::esqlSetDefaultConnection(c.env, c.svc, c.err, 0), 0);
    // The name DEFAULT and a null name both lead to the registered session.
    ASSERT_EQ(immediate("DEFAULT", "create table t (n number)"), 0) << text();
    ASSERT_EQ(immediate(nullptr, "insert into t values (5)"), 0) << text();
    // The program's own session sees its uncommitted row: it is the same one.
    EXPECT_EQ(c.scalar("select count(*) from t"), "1");
    ASSERT_EQ(prepare("DEFAULT", "select n from t"), 0);
    ASSERT_EQ(run(kOpen, "DEFAULT"), 0);
    // The cursor is still open at this point, so ending the unit of work has to cope with one.
    zesql::esqlFinish(nullptr, nullptr, nullptr);
    EXPECT_EQ(prepare("DEFAULT", "select n from t"), -1012);
    // Only the runtime has let go of the session. The program still holds it, logged on, and can
    // roll back.
    EXPECT_EQ(c.exec("rollback"), ZDX_SUCCESS);
}

TEST_F(Esql, DescriptorHelpersAndRowidDescriptors) {
    int32_t p = -1, s = -1;
    // Precision is in the high byte and scale in the low one.
    zesql::esqlPrecScale(nullptr, (7u << 8) | 0x02, &p, &s);
    EXPECT_EQ(p, 7);
    EXPECT_EQ(s, 2);
    // The scale is a signed byte, so 0xFE is -2 and not 254.
    zesql::esqlPrecScale(nullptr, (5u << 8) | 0xFE, &p, &s);
    EXPECT_EQ(s, -2);
    uint16_t type = 0;
    int nulls = -1;
    // The top bit says that nulls are allowed and the rest is the type: 0x8001 is type 1 with
    // nulls.
    zesql::esqlNullCheck(nullptr, 0x8001, &type, &nulls);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(nulls, 1);
    zesql::esqlNullCheck(nullptr, 2, &type, &nulls);
    EXPECT_EQ(nulls, 0);

    zesql::Rowid* rowid = nullptr;
    zesql::Call call;
    // The runtime is given the address of the pointer, so that it can set it on allocation and
    // make it null again on freeing. Neither call needs a connection, as none is open here.
    call.rowid = &rowid;
    EXPECT_EQ(run(kAllocate, nullptr, call), 0);
    EXPECT_NE(rowid, nullptr);
    EXPECT_EQ(run(kFree, nullptr, call), 0);
    EXPECT_EQ(rowid, nullptr);
    // A descriptor with no entries can still be allocated and freed.
    zesql::esqlFreeDescriptor(nullptr, zesql::esqlAllocDescriptor(nullptr, 0, 128, 0));
}

#ifdef ZENDAL_TEST_HOOKS
TEST_F(Esql, AnInjectedFaultFailsTheChosenCallOfItsKind) {
    ASSERT_EQ(connect("H1", "db1", userText), 0) << text();
    // Lets one call of this kind through and fails the next with 1013.
    zesql::esqlTestInjectFault("execute-immediate", 1, 1013);
    EXPECT_EQ(immediate("H1", "create table f1 (n number)"), 0);
    EXPECT_EQ(immediate("H1", "create table f2 (n number)"), -1013);
    EXPECT_EQ(text(), "ZDL-01013: user requested cancel of current operation");
    // The fault strikes once. This also shows that the failed call created nothing, or the name f2
    // would be taken.
    EXPECT_EQ(immediate("H1", "create table f2 (n number)"), 0) << text();
}
#endif

}  // namespace
