// Error logging: what of a failing statement an entry keeps (never a
// password), SET ERRORLOGGING and its options against a session, the
// entries written, and the texts built at the size the stored names need.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "admin/vqladm.h"
#include "exec/vqlstm.h"
#include "foundation/vqlmem.h"
#include "state/vqlset.h"
#include "support_connected.h"
#include "vqlctx.h"

namespace {

class ErrorLogStatement : public testsupport::InstanceTest {
protected:
    // What an entry keeps of the statement; "<none>" when it is not logged.
    std::string kept(const std::string &statement)
    {
        // The kept text comes back in memory that the caller must release with vqlfre, so it is
        // copied into a string first. The copy goes by the returned length, and only when the
        // statement is to be logged.
        char *out = nullptr;
        int logged = 0;
        uint32_t n = vqlelgstmt(ctx, statement.c_str(), static_cast<uint32_t>(statement.size()), &out, &logged);
        std::string result = logged ? std::string(out, n) : std::string("<none>");
        vqlfre(ctx, out);
        return result;
    }
};

TEST_F(ErrorLogStatement, NoPasswordIsKept)
{
    // Three treatments appear here. A connect command is not logged at all, also when comments
    // precede it. IDENTIFIED BY cuts the text just before it, even inside a PL/SQL string, but
    // only as a word of its own: unidentified_col stays. COPY keeps its text with each password
    // replaced by eight asterisks whatever its length, so the one-letter x and the ten-letter
    // verysecret look alike; the 'a/b' in its query is untouched.
    struct Case {
        const char *statement;
        const char *kept;
        const char *password;   // must not be in what is kept
    } cases[] = {
        {"connect scott/tiger@db1", "<none>", "tiger"},
        {"  /* a note */ CONN scott/tiger", "<none>", "tiger"},
        {"-- first a comment\nconnect scott/tiger", "<none>", "tiger"},
        {"create user u identified by secret", "create user u ", "secret"},
        {"/* why */ alter user u identified by secret", "/* why */ alter user u ", "secret"},
        {"begin execute immediate 'alter user u IDENTIFIED BY secret'; end;",
         "begin execute immediate 'alter user u ", "secret"},
        {"create database link l connect to u identified by secret using 'x'", "create database link l connect to u ",
         "secret"},
        {"select unidentified_col from t", "select unidentified_col from t", nullptr},
        {"copy from scott/tiger@db1 to ada/\"pass word\"@db2 create t using select 'a/b' from dual",
         "copy from scott/********@db1 to ada/********@db2 create t using select 'a/b' from dual", "tiger"},
        {"COPY TO ada/x create t using select * from s", "COPY TO ada/******** create t using select * from s",
         "ada/x"},
        {"copy from scott@db1 insert t using select * from s", "copy from scott@db1 insert t using select * from s",
         nullptr},
        {"/**/copy from a/verysecret@d replace t using select 1 from dual",
         "/**/copy from a/********@d replace t using select 1 from dual", "verysecret"},
    };
    for (const Case &c : cases) {
        std::string k = kept(c.statement);
        EXPECT_EQ(k, c.kept) << c.statement;
        // Rows without a password carry a null pointer, which std::string::find must not be given.
        if (c.password != nullptr) {
            EXPECT_EQ(k.find(c.password), std::string::npos) << c.statement;
        }
    }
    // The words masked as a quoted password in the COPY above are kept here: their place in the
    // statement decides, not the words.
    EXPECT_EQ(kept("pass word"), "pass word");
}

TEST_F(ErrorLogStatement, WithoutAConnectionLoggingStaysOff)
{
    // The command returns 1 even though logging could not start, so a caller has to look at
    // errorLogState to know whether it is on.
    EXPECT_EQ(vqlset(ctx, "errorlogging on"), 1);
    EXPECT_EQ(ctx->errorLogState, 0u);
    EXPECT_NE(testsupport::heap().output.find("QU2-0640"), std::string::npos);
}

class ErrorLog : public testsupport::ConnectedInstanceTest {
protected:
    // Returns what vqlsstu returns: 0 for a statement that failed, nonzero for one that ran.
    int run(const std::string &text, uint32_t kind = STATEMENT_INTERNAL)
    {
        return vqlsstu(ctx, text.c_str(), static_cast<uint32_t>(text.size()), kind, nullptr, nullptr);
    }
    // A statement as the SQL buffer runs it, the buffer holding its line.
    int runTyped(const std::string &text)
    {
        // The line count and the end pointer are put back together, so that the buffer describes
        // just this statement and nothing of the one before.
        ctx->lineCount = 0;
        ctx->bufferEnd = ctx->bufferText;
        testsupport::fillBuffer(ctx, {text});
        return run(text, STATEMENT_BUFFER);
    }
    // The rows of a query as the report prints them.
    std::string report(const std::string &query)
    {
        // Clearing first leaves only this query's rows in the result, but it also drops earlier
        // messages; a test that needs those must read them before calling this.
        testsupport::heap().output.clear();
        run(query, STATEMENT_INTERNAL_QUERY);
        return testsupport::heap().output;
    }
    std::string output() const { return testsupport::heap().output; }
};

TEST_F(ErrorLog, EachErrorIsARowOfTheDefaultTable)
{
    ASSERT_EQ(vqlset(ctx, "errorlogging on"), 1) << output();
    ASSERT_EQ(ctx->errorLogState, 1u);
    // As the user's statements run: the failing statement goes to the log.
    EXPECT_EQ(runTyped("select * from no_such_table"), 0);
    // This statement has to fail to be logged. Its entry is cut before IDENTIFIED BY, which is why
    // other1 must not turn up in the rows.
    EXPECT_EQ(runTyped("alter user tester identified by other1 replace x"), 0);
    // An entry that cannot be written switches logging off, so a state still at 1 shows that both
    // were stored.
    ASSERT_EQ(ctx->errorLogState, 1u) << output();
    // The columns are joined into one string so that a whole entry can be matched at once. Script
    // and identifier are empty here, which leaves three bars in a row between TESTER and the
    // message.
    std::string rows = report("select username || '|' || script || '|' || identifier || '|' || message || '|' || "
                              "statement from querrorlog order by timestamp");
    EXPECT_NE(rows.find("TESTER|||ZDL-00942: table or view does not exist|select * from no_such_table"),
              std::string::npos)
        << rows;
    EXPECT_NE(rows.find("|alter user tester\n"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("other1"), std::string::npos) << rows;

    // TRUNCATE empties the table; the identifier tags what follows.
    ASSERT_EQ(vqlset(ctx, "errorlogging on identifier 'run 5' truncate"), 1) << output();
    EXPECT_STREQ(ctx->errorLogIdentifier, "run 5");
    run("select * from no_such_table");
    // A count of 1 proves the truncation, since the two entries checked above would otherwise make
    // it 3.
    rows = report("select count(*) || ':' || max(identifier) from querrorlog");
    EXPECT_NE(rows.find("1:run 5"), std::string::npos) << rows;

    // The table gone, the next error switches logging off.
    ASSERT_EQ(vqlset(ctx, "errorlogging off"), 1);
    run("drop table querrorlog");
    // Plain ON creates the default table when it is missing. It was dropped just before, and the
    // next command names it, which for a missing table would end in QU2-1507.
    ASSERT_EQ(vqlset(ctx, "errorlogging on"), 1);
    ASSERT_EQ(vqlset(ctx, "errorlogging on table querrorlog"), 1) << output();
    run("drop table querrorlog");
    testsupport::heap().output.clear();
    run("select * from no_such_table");
    EXPECT_NE(output().find("QU2-1518"), std::string::npos) << output();
    EXPECT_EQ(ctx->errorLogState, 0u);
    EXPECT_STREQ(ctx->errorLogTable, "QUERRORLOG");
}

TEST_F(ErrorLog, TableNamesKeepTheirQuotesAndBadOptionsResetEverything)
{
    // The date column is called ts here and timestamp in the default table, yet the entry is
    // stored all the same.
    ASSERT_NE(run("create table \"Errors\" (username varchar2(256), ts date, script clob, identifier varchar2(256), "
                  "message clob, statement clob)"),
              0);
    ASSERT_EQ(vqlset(ctx, "errorlogging on table tester.\"Errors\""), 1) << output();
    // The name is split at the dot and each part is kept as typed. The table part needs its quotes
    // in the statements built from it, because the server would fold a bare Errors to upper case.
    EXPECT_STREQ(ctx->errorLogSchema, "tester");
    EXPECT_STREQ(ctx->errorLogTable, "\"Errors\"");
    run("select * from no_such_table");
    // The blank and the line feed around the digit keep a count such as 11 from matching.
    EXPECT_NE(report("select count(*) from \"Errors\"").find(" 1\n"), std::string::npos);

    struct Case {
        const char *set;
        const char *message;
    } cases[] = {
        {"errorlogging on table a.b.c", "QU2-1509"},
        {"errorlogging on table \"Errors\"x", "QU2-1509"},
        {"errorlogging on table no_such_log", "QU2-1507"},
        {"errorlogging on identifier 'x'y", "QU2-1516"},
        {"errorlogging on colour red", "QU2-1509"},
        {"errorlogging off table x", "QU2-1508"},
    };
    for (const Case &c : cases) {
        // Each round starts with logging on and with a schema, table and identifier that differ
        // from the defaults, because the case before has reset them. Without this the checks below
        // would pass on values that were never changed.
        ASSERT_EQ(vqlset(ctx, "errorlogging on table tester.\"Errors\" identifier keep"), 1);
        testsupport::heap().output.clear();
        EXPECT_EQ(vqlset(ctx, c.set), 0) << c.set;
        EXPECT_NE(output().find(c.message), std::string::npos) << c.set << ": " << output();
        EXPECT_EQ(ctx->errorLogState, 0u) << c.set;
        EXPECT_STREQ(ctx->errorLogTable, "QUERRORLOG") << c.set;
        EXPECT_STREQ(ctx->errorLogSchema, "") << c.set;
        EXPECT_STREQ(ctx->errorLogIdentifier, "") << c.set;
    }
    // FILE is no option: logging is off and the command succeeds.
    testsupport::heap().output.clear();
    EXPECT_EQ(vqlset(ctx, "errorlogging on file x"), 1);
    EXPECT_NE(output().find("QU2-1510"), std::string::npos);
    EXPECT_EQ(ctx->errorLogState, 0u);
}

TEST_F(ErrorLog, NamesAsLongAsThePropertiesHoldFitTheStatements)
{
    // Names of 4999 bytes, the most a property keeps: the INSERT and the
    // DELETE are built whole, the server refuses them, and logging ends.
    std::string schema(4999, 's'), table(4999, 't');
    ASSERT_EQ(vqlset(ctx, "errorlogging on"), 1);
    // The setter stores a name without asking the server for the table, so names that SET would
    // refuse can be put in place while logging is on. Together they take 9998 bytes before any
    // other word of the statement.
    ASSERT_EQ(vqlelgSetVarListParamenetrs(ctx, schema.c_str(), 4999, ELG_SCHEMA), 1);
    ASSERT_EQ(vqlelgSetVarListParamenetrs(ctx, table.c_str(), 4999, ELG_TABLE), 1);
    // One byte more than the limit is refused, and so is ELG_FILE as a property, whatever its
    // length.
    EXPECT_EQ(vqlelgSetVarListParamenetrs(ctx, table.c_str(), 5000, ELG_TABLE), 0);
    EXPECT_EQ(vqlelgSetVarListParamenetrs(ctx, "x", 1, ELG_FILE), 0);
    EXPECT_EQ(vqlelgClearErrorLoggingTable(ctx), 0);
    testsupport::heap().output.clear();
    // The lengths passed are those of the two texts without their terminators, 11 and 8.
    EXPECT_EQ(vqlelgTraceError(ctx, "QU2-0001: m", 11, "select 1", 8), 0);
    EXPECT_NE(output().find("QU2-15"), std::string::npos) << output();
    EXPECT_EQ(ctx->errorLogState, 0u);
    EXPECT_STREQ(ctx->errorLogTable, "QUERRORLOG");
}

} // namespace
