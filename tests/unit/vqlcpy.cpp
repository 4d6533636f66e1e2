// The COPY command's own readers and rules: the token reader, the connect
// text and name readers, the logon split with its limits, the parser's
// messages, the table names a statement may take, and the passwords of a
// COPY line shown again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "admin/vqladm.h"
#include "copy/vqlcpy.h"
#include "exec/vqlcon.h"
#include "foundation/vqlmem.h"
#include "support_counting_os.h"
#include "vqlctx.h"
#include "quillet_embed.h"

namespace {

using testsupport::heap;

// Most tests call one reader or rule of COPY directly. run() sends a whole command through the
// parser, and hidden() shows a line as it would be displayed again.
class CopyCommand : public testsupport::InstanceTest {
protected:
    std::string run(const char *text)
    {
        heap().output.clear();
        // vqlcpy returns 0 here even for refused text, so the message is the only sign of which
        // rule was met.
        EXPECT_EQ(vqlcpy(ctx, text), 0) << text;
        return heap().output;
    }
    // continued is the state left by the previous line, and continues receives the state for the
    // next one; it may be null when only one line matters. The result is built from the returned
    // length.
    std::string hidden(const char *line, int continued = 0, int *continues = nullptr)
    {
        char out[512];
        uint32_t n = vqlcpyhid(ctx, line, static_cast<uint32_t>(std::strlen(line)), continued, out, sizeof out,
                               continues);
        return std::string(out, n);
    }
};

TEST_F(CopyCommand, TheTokenReaderKnowsItsWordsExactlyAndCutsLongWords)
{
    // Words come back in upper case and must match in full: appen and usingx are plain words.
    // Blanks before a token are skipped but those after it stay in the rest. Punctuation and the
    // end of the text give an empty word.
    struct Case {
        const char *text;
        CopyToken token;
        const char *word;
        const char *rest;
    } cases[] = {
        {"  from x", CopyToken::From, "FROM", " x"},
        {"Replace(", CopyToken::Replace, "REPLACE", "("},
        {"appen x", CopyToken::Word, "APPEN", " x"},
        {"(a", CopyToken::Open, "", "a"},
        {")", CopyToken::Close, "", ""},
        {",b", CopyToken::Comma, "", "b"},
        {"   ", CopyToken::End, "", ""},
        {"usingx", CopyToken::Word, "USINGX", ""},
    };
    for (const Case &c : cases) {
        CopyToken t;
        char word[129];
        const char *rest = vqlcpygtk(ctx, c.text, &t, word, sizeof word);
        EXPECT_EQ(t, c.token) << c.text;
        EXPECT_STREQ(word, c.word) << c.text;
        EXPECT_STREQ(rest, c.rest) << c.text;
    }
    std::string longWord(200, 'w');
    CopyToken t;
    char word[129];
    const char *rest = vqlcpygtk(ctx, longWord.c_str(), &t, word, sizeof word);
    EXPECT_EQ(std::strlen(word), 128u);
    // The buffer of 129 takes 128 letters and the closing zero. The remaining 72 are not skipped;
    // they stay in the rest and would be read as the next token.
    EXPECT_EQ(std::strlen(rest), 72u);
}

TEST_F(CopyCommand, ConnectTextsAndNamesAreReadAsTheCommandWritesThem)
{
    char buffer[64];
    // A text that opens with a quote ends at the closing quote, and the outer quotes are removed,
    // so @d is left unread. In the next text the quotes are inside: they are kept, and the blank
    // between them does not end the text.
    EXPECT_STREQ(vqlcpydbn(ctx, " \"a b/c\"@d rest", buffer, sizeof buffer), "@d rest");
    EXPECT_STREQ(buffer, "a b/c");
    EXPECT_STREQ(vqlcpydbn(ctx, "u/\"p w\"@db to", buffer, sizeof buffer), " to");
    EXPECT_STREQ(buffer, "u/\"p w\"@db");

    // A name that opens with a quote keeps its case even when upperCase is set, and keepQuotes
    // only decides whether its quotes are stored. A quoted part further in gives no such
    // protection: sch."t x" becomes SCH."T X".
    struct Case {
        const char *text;
        int keepQuotes, upperCase;
        const char *name;
        const char *rest;
    } cases[] = {
        {"emp using", 1, 1, "EMP", " using"},
        {"\"Mixed\"(a)", 1, 1, "\"Mixed\"", "(a)"},
        {"sch.\"t x\" using", 1, 1, "SCH.\"T X\"", " using"},
        {"\"low er\",b", 0, 1, "low er", ",b"},
        {"col)", 0, 1, "COL", ")"},
    };
    for (const Case &c : cases) {
        const char *rest = vqlcpypul(ctx, c.text, buffer, sizeof buffer, c.keepQuotes, c.upperCase);
        EXPECT_STREQ(buffer, c.name) << c.text;
        EXPECT_STREQ(rest, c.rest) << c.text;
    }
}

TEST_F(CopyCommand, TheLogonSplitKeepsToItsLimits)
{
    char user[COPY_USER_SIZE], identifier[COPY_IDENTIFIER_SIZE];
    // The lambda writes into the two buffers declared above, so each call overwrites the parts
    // found by the one before.
    auto split = [&](const std::string &text) {
        return vqlcpyors(ctx, text.c_str(), user, sizeof user, identifier, sizeof identifier, 2);
    };
    EXPECT_EQ(split("scott/tiger@db1"), 0);
    EXPECT_STREQ(user, "scott/tiger");
    EXPECT_STREQ(identifier, "db1");
    EXPECT_EQ(split("/@db1"), 0);
    EXPECT_STREQ(user, "/");
    // The return value tells the reasons apart: 1 for a privilege or /nolog, 2 for an unclosed
    // quote, 3 for a part that is too long.
    EXPECT_EQ(split("scott/tiger@db1 as sysdba"), 1);
    EXPECT_EQ(split("/nolog"), 1);
    EXPECT_EQ(split("scott/\"unclosed@db"), 2);
    // 257 bytes of user and password together fit; 258 do not.
    EXPECT_EQ(split(std::string(100, 'u') + "/" + std::string(156, 'p') + "@db"), 0);
    // The slash counts as well: 100 + 1 + 157 is 258, one more than fits.
    EXPECT_EQ(split(std::string(100, 'u') + "/" + std::string(157, 'p') + "@db"), 3);
    EXPECT_EQ(split("u/p@" + std::string(60, 'd')), 0);
    // The identifier has its own limit of 60 bytes, however short the user part is.
    EXPECT_EQ(split("u/p@" + std::string(61, 'd')), 3);
    // A refused logon leaves the user buffer empty, so the u/p of the call before does not linger.
    EXPECT_STREQ(user, "");
}

TEST_F(CopyCommand, TheParserReportsEachWrongForm)
{
    std::string usage = "Usage: COPY FROM logon TO logon mode table [(column, ...)] USING query\n";
    // Text that begins with none of FROM, TO or a mode word gets the usage text. Only its first
    // line is compared.
    EXPECT_EQ(run("").substr(0, usage.size()), usage);
    EXPECT_EQ(run("using select 1 from dual").substr(0, usage.size()), usage);
    EXPECT_EQ(run("(x").substr(0, usage.size()), usage);
    struct Case {
        const char *text;
        const char *output;
    } cases[] = {
        {"create t using select 1 from dual", "QU2-0495: FROM or TO must come before APPEND, CREATE, INSERT or REPLACE\n"},
        {"to $HOST1 from $HOST2", "QU2-0496: FROM must come before TO\n"},
        {"from $HOST1 to $HOST2 to $HOST0", "QU2-0497: TO is given twice\n"},
        {"from $HOST1 create t select", "QU2-0498: USING or a column list must follow the table name\n"},
        {"from $HOST1 create t (a b)", "QU2-0517: A comma or a closing parenthesis must follow a column name\n"},
        {"from $HOST1 create t (a) x", "QU2-0518: USING must follow the column list\n"},
        {"from $host1 create t using select 1 from dual", "A host connection is $HOST0, $HOST1 or $HOST2\n"},
        {"from $HOST3 create t using select 1 from dual", "A host connection is $HOST0, $HOST1 or $HOST2\n"},
        {"from u/p create t using select 1 from dual", "QU2-0519: The FROM logon needs a connect identifier\n"},
        {"to u/p create t using select 1 from dual", "QU2-0520: The TO logon needs a connect identifier\n"},
        {"from \"u/p@db as sysdba\" create t using x", "QU2-0754: The FROM logon cannot name a privilege\n"},
        {"to u/\"p@db create t using x", "QU2-0759: The TO logon text is not valid\n"},
        {"from $HOST1 create t;drop using select 1 from dual", "QU2-0516: The table name \"T;DROP\" is not valid\n"},
        {"from $HOST1 create a..b using select 1 from dual", "QU2-0516: The table name \"A..B\" is not valid\n"},
        {"from $HOST1 create \"a\"x using select 1 from dual",
         "QU2-0498: USING or a column list must follow the table name\n"},
        {"from $HOST1 create a\"b\" using select 1 from dual", "QU2-0516: The table name \"A\"B\"\" is not valid\n"},
        {"from $HOST1 create t (a\"b c\"d) using select 1 from dual",
         "QU2-0516: The column name \"A\"B C\"D\" is not valid\n"},
    };
    // The whole output is compared, so parsing must stop at the first error with one message.
    // $HOST1 is accepted only in capitals. A name that opens with a quote ends at the closing one,
    // which leaves the x of "a"x where USING is due; in a"b" the quotes stay inside the name, and
    // the name check refuses it.
    for (const Case &c : cases)
        EXPECT_EQ(run(c.text), c.output) << c.text;

    std::string logon = "from " + std::string(300, 'u') + "/p@db create t using select 1 from dual";
    // 300 letters and the five bytes of /p@db make 305. The user part alone is 302 bytes, over its
    // limit of 257. The 318 in the message is 257, the @ sign and 60 for the identifier.
    EXPECT_EQ(run(logon.c_str()), "QU2-0756: The FROM logon text (305 bytes) is too long: 318 bytes at most\n");
    std::string longColumn = "from $HOST1 create t (" + std::string(129, 'c') + ") using select 1 from dual";
    // 129 letters are too many for a column name. The first 26 bytes are the fixed part of the
    // message, before the name itself.
    EXPECT_EQ(run(longColumn.c_str()).substr(0, 26), "QU2-0516: The column name ");
    // A table name must leave room for the fixed statements around it.
    std::string longTable = "from $HOST1 create " + std::string(492, 't') + " using select 1 from dual";
    EXPECT_EQ(run(longTable.c_str()).substr(0, 25), "QU2-0516: The table name ");
    std::string columns = "from $HOST1 create t (c";
    // The list starts with one name and the loop adds 1000, which makes 1001, one over the limit.
    for (int i = 1; i < 1001; ++i)
        columns += ",c";
    columns += ") using select 1 from dual";
    EXPECT_EQ(run(columns.c_str()), "QU2-0515: A column list holds at most 1000 names\n");
}

// A restricted instance checks the connect identifier of each side before
// any logon: the web edition refuses a local protocol or a command, and an
// embedding program's list of identifiers refuses any other one.
TEST_F(CopyCommand, RestrictedInstancesCheckTheIdentifierOfEachSide)
{
    struct Case {
        uint8_t webEdition;
        bool listed;   // the instance allows only "db1"
        const char *text;
        const char *output;
    } cases[] = {
        {1, false, "from u/p@(protocol=beq) create t using select 1 from dual",
         "QU2-0931: This connect identifier is not allowed here\n"},
        {1, false, "from $HOST0 to u/p@x(CMD=sh) create t using select 1 from dual",
         "QU2-0931: This connect identifier is not allowed here\n"},
        {0, true, "from u/p@db2 create t using select 1 from dual",
         "QU2-0884: The connect identifier db2 is not allowed in this instance\n"},
        {0, true, "to u/p@db3 create t using select 1 from dual",
         "QU2-0884: The connect identifier db3 is not allowed in this instance\n"},
        {0, true, "from u/p@DB1 to u/p@other create t using select 1 from dual",
         "QU2-0884: The connect identifier other is not allowed in this instance\n"},
    };
    char allowed[] = "db1";
    // The list has a single item, so any identifier other than db1 must be refused while the
    // restriction is on.
    AllowedConnectNode only{allowed, nullptr};
    for (const Case &c : cases) {
        // All three settings are written for every case, so none carries over from the case
        // before.
        ctx->webEdition = c.webEdition;
        ctx->allowedConnectList = c.listed ? &only : nullptr;
        ctx->allowedConnectRestricted = c.listed ? 1 : 0;
        // The cases cover both sides: $HOST0 or a listed FROM passes, and the TO identifier is
        // then refused. DB1 matches the listed db1, so case does not count, and the web edition's
        // check finds both protocol= and CMD=.
        EXPECT_EQ(run(c.text), c.output) << c.text;
    }
    // A list with no usable item allows nothing, COPY's sides included.
    ctx->webEdition = 0;
    // This also takes the pointer to the local list item out of ctx before that item goes out of
    // scope.
    ctx->allowedConnectList = nullptr;
    // The restriction flag decides, not the presence of a list: with the flag set and no list,
    // even db1 is refused.
    ctx->allowedConnectRestricted = 1;
    EXPECT_EQ(run("from u/p@db1 create t using select 1 from dual"),
              "QU2-0884: The connect identifier db1 is not allowed in this instance\n");
    ctx->allowedConnectRestricted = 0;
}

TEST_F(CopyCommand, TableNamesGoIntoStatementsQuotedPartByPart)
{
    // An unquoted part is put in upper case and may hold only name characters, so ; and -- are
    // refused. Inside quotes they are allowed, because the part stays one quoted name. A quote
    // within a quoted name, an empty part and an unclosed quote are refused.
    struct Case {
        const char *name;
        const char *quoted;   // null: refused
    } cases[] = {
        {"EMP", "\"EMP\""},
        {"emp", "\"EMP\""},
        {"SCOTT.EMP", "\"SCOTT\".\"EMP\""},
        {"\"Mixed Case\"", "\"Mixed Case\""},
        {"S.\"t;drop table x\"", "\"S\".\"t;drop table x\""},
        {"T$1#_X", "\"T$1#_X\""},
        {"T;DROP", nullptr},
        {"T--", nullptr},
        {"1T", nullptr},
        {"\"\"", nullptr},
        {"\"A\"\"B\"", nullptr},
        {"A.", nullptr},
        {"", nullptr},
        {"\"open", nullptr},
    };
    for (const Case &c : cases) {
        char out[64];
        // The return value is the length written, and 0 means refused.
        uint32_t n = cpyqtn(c.name, out, sizeof out);
        if (c.quoted == nullptr) {
            EXPECT_EQ(n, 0u) << c.name;
        } else {
            EXPECT_EQ(std::string(out, n), c.quoted) << c.name;
        }
    }
    char small[8];
    // ABCDEF with its quotes is 8 bytes and leaves no room for the closing zero. ABCDE needs 7 and
    // the zero, which just fits.
    EXPECT_EQ(cpyqtn("ABCDEF", small, sizeof small), 0u);
    EXPECT_EQ(cpyqtn("ABCDE", small, sizeof small), 7u);
}

TEST_F(CopyCommand, APasswordOfACopyLineNeverShowsAgain)
{
    // Three stars stand for a password of any length. A quoted password is taken whole, so the @
    // inside it does not end it. After USING the text is the query, and 'a/b@c' stays as it is.
    EXPECT_EQ(hidden("copy from scott/tiger@db1 to ada/\"p w@x\"@db2 create t using select 'a/b@c' from dual"),
              "copy from scott/***@db1 to ada/***@db2 create t using select 'a/b@c' from dual");
    EXPECT_EQ(hidden("  COPY TO u/p create t using x"), "  COPY TO u/*** create t using x");
    // A logon without a slash holds no password, and the line comes back unchanged.
    EXPECT_EQ(hidden("copy from u@db to $HOST0 insert t using x"), "copy from u@db to $HOST0 insert t using x");
    EXPECT_EQ(hidden("copy from \"u/secret@db\" to v/w@d append t using x"),
              "copy from \"u/***@db\" to v/***@d append t using x");
    EXPECT_EQ(hidden("select 'copy from a/b@c' from dual"), "select 'copy from a/b@c' from dual");
    // COPY must be a whole word at the start of the line, so copying is another command.
    EXPECT_EQ(hidden("copying from a/b@c"), "copying from a/b@c");

    // A command continued over lines: each line knows where the last left off.
    int state = 0;
    EXPECT_EQ(hidden("copy from a/b@c -", 0, &state), "copy from a/***@c -");
    // State 1 means that the COPY goes on and the next line starts outside a logon.
    EXPECT_EQ(state, 1);
    EXPECT_EQ(hidden("to d/e@f -", state, &state), "to d/***@f -");
    EXPECT_EQ(hidden("create t using select 1 from dual", state, &state), "create t using select 1 from dual");
    // A line without a hyphen at its end closes the command and sets the state back to 0.
    EXPECT_EQ(state, 0);
    EXPECT_EQ(hidden("copy from -", 0, &state), "copy from -");
    // State 2 means that the line ended right after FROM. The next line then opens with the logon
    // itself, and nothing but this state shows that a/secret@c has a password to hide.
    EXPECT_EQ(state, 2);
    EXPECT_EQ(hidden("a/secret@c to x/y@z create t using q", state, &state),
              "a/***@c to x/***@z create t using q");
    EXPECT_EQ(hidden("-- copy from a/b@c -", 0, &state), "-- copy from a/b@c -");
    // A comment line starts no COPY, so its closing hyphen carries no state on.
    EXPECT_EQ(state, 0);
}

TEST_F(CopyCommand, ErrorLogTextMasksTheLogonsOfACopyLine)
{
    const char *line = "copy from scott/tiger@db1 create t using select 1 from dual";
    char *kept = nullptr;
    int logged = 0;
    // The masked copy comes back through kept with its length in n. The caller owns it and must
    // release it with vqlfre. The mask here is eight stars, not the three of vqlcpyhid.
    uint32_t n = vqlelgstmt(ctx, line, static_cast<uint32_t>(std::strlen(line)), &kept, &logged);
    EXPECT_EQ(logged, 1);
    // The null check matters because a std::string cannot be built from a null pointer; without a
    // copy the comparison simply fails.
    EXPECT_EQ(kept != nullptr ? std::string(kept, n) : std::string(),
              "copy from scott/********@db1 create t using select 1 from dual");
    vqlfre(ctx, kept);
    // Blanks before the word and the case of its letters do not matter, but copycat is not COPY.
    EXPECT_EQ(vqlcpyiscmd(ctx, "  Copy", 6), 1);
    EXPECT_EQ(vqlcpyiscmd(ctx, "copycat", 7), 0);
}

} // namespace
