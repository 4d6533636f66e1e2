// SHOW ERRORS' memory of the last unit and the error log's statement text:
// the remembered text is the kind words and the name as typed and nothing
// more of the statement; an error-log entry never keeps what follows
// IDENTIFIED, even inside a block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "admin/vqladm.h"
#include "foundation/vqlmem.h"
#include "support_counting_os.h"
#include "vqlctx.h"

namespace {

// Checks what two functions keep of a statement's text. LastObject runs vqlserparse and reads the
// text left in the context's lastObject, which each later parse replaces or empties; ErrorLogText
// calls vqlelgstmt, which hands back a separate piece of text and its length. In both, the cases
// with a password show that the kept text stops before it.
class LastObject : public testsupport::InstanceTest {
protected:
    std::string remembered(const char *statement, int expected)
    {
        EXPECT_EQ(vqlserparse(ctx, statement), expected) << statement;
        // No object at all and an object with empty text both come back as an empty string.
        if (ctx->lastObject == nullptr)
            return "";
        return std::string(ctx->lastObject->text);
    }
};

TEST_F(LastObject, KeepsTheKindWordsAndTheNameAsTyped)
{
    // Words between CREATE and the kind, such as noforce editionable, are dropped. For ALTER, a
    // BODY after COMPILE moves in front of the name in capitals; with DEBUG between them it still
    // counts for a type but not for a package.
    struct Case {
        const char *statement;
        const char *text;
    } cases[] = {
        {"create or replace procedure p as begin x; end;", "procedure p"},
        {"CREATE FUNCTION s.f(a NUMBER) RETURN NUMBER IS BEGIN RETURN a; END;", "FUNCTION s.f"},
        {"create or replace noforce editionable view v as select 1 from dual", "view v"},
        {"create package body \"Pk\".body_of as end;", "package body \"Pk\".body_of"},
        {"create package \"BODY\" as end;", "package \"BODY\""},
        {"-- note\ncreate /* c */ trigger t before insert on x begin null; end;", "trigger t"},
        {"alter package pk compile body", "package BODY pk"},
        {"alter package pk compile debug body", "package pk"},
        {"alter type t compile debug body", "type BODY t"},
        {"create attribute dimension d using x", "attribute dimension d"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(remembered(c.statement, 1), c.text) << c.statement;
}

TEST_F(LastObject, OtherStatementsLeaveNothingAndAPasswordIsNeverCopied)
{
    // Leaves a text behind first, so the empty results below show that a statement of another kind
    // clears it.
    EXPECT_EQ(remembered("create or replace procedure p as begin x; end;", 1), "procedure p");
    for (const char *statement : {"create user u identified by secret", "alter user u identified by secret",
                                  "create or replace java resource r", "create or fast procedure p",
                                  "select 1 from dual"})
        EXPECT_EQ(remembered(statement, 0), "") << statement;
    std::string text = remembered(
        "create procedure p is begin execute immediate 'alter user u identified by secret'; end;", 1);
    EXPECT_EQ(text, "procedure p");
    // Clearing empties the text but keeps the object, which the next line reads without a null
    // check.
    vqlserclear(ctx);
    EXPECT_STREQ(ctx->lastObject->text, "");
}

TEST_F(LastObject, ALongNameGrowsTheText)
{
    // The remembered text comes to 910 characters, ten for the kind and its blank and 900 for the
    // name, and it is compared whole.
    std::string name(900, 'n');
    std::string statement = "create procedure " + name + " as begin null; end;";
    EXPECT_EQ(remembered(statement.c_str(), 1), "procedure " + name);
}

class ErrorLogText : public testsupport::InstanceTest {};

TEST_F(ErrorLogText, CutsBeforeIdentifiedWhereverItStands)
{
    // IDENTIFIED is found in any case and inside a quoted string, but only as a word:
    // unidentified_col is kept whole. The cut falls right before the word, so the blank ahead of
    // it stays. A CONNECT keeps nothing.
    struct Case {
        const char *statement;
        const char *kept;
    } cases[] = {
        {"create user u identified by secret", "create user u "},
        {"begin execute immediate 'alter user u IDENTIFIED BY secret'; end;",
         "begin execute immediate 'alter user u "},
        {"select unidentified_col from t", "select unidentified_col from t"},
        {"connect u/secret", ""},
    };
    for (const Case &c : cases) {
        // Starts as null so that a call that hands back no text compares as empty; otherwise kept
        // gives the length.
        char *out = nullptr;
        int logged = 0;
        uint32_t kept = vqlelgstmt(ctx, c.statement, static_cast<uint32_t>(std::strlen(c.statement)), &out, &logged);
        EXPECT_EQ(out != nullptr ? std::string(out, kept) : std::string(), c.kept) << c.statement;
        vqlfre(ctx, out);
    }
}

} // namespace
