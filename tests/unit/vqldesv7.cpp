// The catalogue-query DESCRIBE, called directly (no command row reaches
// it), on a real session: a table listed from the describe of a SELECT, a
// procedure, a function and a package's subprograms from the legacy
// procedure describe, the kinds found through the dictionary with bound
// names, a synonym chain followed and a loop in it ended, the errors each
// name gives, and a name too long for the statement area refused.
#include <gtest/gtest.h>

#include <string>

#include "describe/vqldesv7.h"
#include "exec/vqlexec.h"
#include "exec/vqlstm.h"
#include "support_connected.h"

namespace {

using testsupport::heap;

class CatalogueDescribe : public testsupport::ConnectedInstanceTest {
protected:
    void SetUp() override
    {
        ConnectedInstanceTest::SetUp();
        ctx->set.trimOut = 0;
    }
    void run(const std::string &text)
    {
        ASSERT_NE(vqlsstu(ctx, text.c_str(), static_cast<uint32_t>(text.size()), STATEMENT_INTERNAL, nullptr, nullptr),
                  0)
            << text << ": " << heap().output;
    }
    std::string describe(const char *name, int expected)
    {
        heap().output.clear();
        EXPECT_EQ(vqldesv7w(ctx, name), expected) << name << ": " << heap().output;
        return heap().output;
    }
    // A table listing's row: the name in 31 columns, NOT NULL in 8, the type.
    static std::string row(const std::string &name, bool notNull, const std::string &type)
    {
        std::string padded = name;
        padded.resize(31, ' ');
        return " " + padded + " " + std::string(notNull ? "NOT NULL" : "        ") + " " + type + "\n";
    }
    // An argument row: the name in 30 columns after 2 x level blanks.
    static std::string argument(const std::string &name, const std::string &type, const std::string &mode,
                                bool withDefault = false)
    {
        std::string padded = name, typed = type, moded = mode;
        padded.resize(30, ' ');
        typed.resize(23, ' ');
        moded.resize(6, ' ');
        return " " + padded + " " + typed + " " + moded + (withDefault ? " DEFAULT" : "") + "\n";
    }
    const std::string tableHeading = " Name                            Null?    Type\n"
                                     " ------------------------------- -------- ----\n";
    const std::string argumentHeading = " Argument Name                  Type                    In/Out Default?\n"
                                        " ------------------------------ ----------------------- ------ --------\n";
};

TEST_F(CatalogueDescribe, ATableItsColumnWordSchemaAndSynonym)
{
    run("create table cat_t (id number(4) not null, amount number(7,2), neg number(5,-2), f float(126), "
        "whole number, label varchar2(30), born date, picture blob, stamp timestamp)");
    run("create synonym cat_s for cat_t");
    const std::string listing = tableHeading + row("ID", true, "NUMBER(4)") + row("AMOUNT", false, "NUMBER(7,2)") +
                                row("NEG", false, "NUMBER(5,-2)") + row("F", false, "FLOAT(126)") +
                                row("WHOLE", false, "NUMBER") + row("LABEL", false, "VARCHAR2(30)") +
                                row("BORN", false, "DATE") + row("PICTURE", false, "BLOB") +
                                row("STAMP", false, "UNDEFINED") + "\n";
    EXPECT_EQ(describe("cat_t", 1), listing);
    EXPECT_EQ(describe("tester.cat_t", 1), listing);
    EXPECT_EQ(describe("cat_s", 1), listing) << "a synonym is followed through ALL_SYNONYMS";
    EXPECT_EQ(describe("cat_t label", 1), tableHeading + row("LABEL", false, "VARCHAR2(30)") + "\n");
    EXPECT_EQ(describe("nothing_here", 0), "QU2-0561: Object does not exist.\n");
    EXPECT_EQ(describe("", 0), "Usage: DESCRIBE [schema.]object[.subobject|@db_link] [column]\n");
    EXPECT_EQ(describe("a.b.c.d", 0), "Usage: DESCRIBE [schema.]object[.subobject|@db_link] [column]\n");
    EXPECT_EQ(describe("cat_t one two", 0), "Usage: DESCRIBE [schema.]object[.subobject|@db_link] [column]\n");
    EXPECT_EQ(describe("cat-t", 0), "QU2-0565: The name is not a valid identifier.\n");
    EXPECT_EQ(describe("cat_t@a;b", 0), "QU2-0565: The name is not a valid identifier.\n")
        << "a link goes into the queries' text: it must be an identifier";
    EXPECT_EQ(describe("\"cat_t", 0), "QU2-0312: The closing quote \" is missing\n");
}

// The queries bind the names: a quoted name that would rewrite a query
// pasted into a literal finds nothing (here it would find the procedure
// and refuse the column word).
TEST_F(CatalogueDescribe, NamesAreBoundNeverPastedIntoTheQueries)
{
    run("create procedure only_p is begin null; end;");
    const std::string out = describe("\"ZZZ') OR OBJECT_NAME LIKE ('%\" label", 0);
    EXPECT_EQ(out.find("QU2-0567"), std::string::npos) << out;
}

// A synonym chain that comes back ends with QU2-0749 naming what was asked.
TEST_F(CatalogueDescribe, ASynonymLoopEnds)
{
    run("create synonym ring_a for ring_b");
    run("create synonym ring_b for ring_a");
    EXPECT_EQ(describe("ring_a", 0),
              "QU2-0749: The synonyms of ring_a lead back to one already followed: the chain is a loop.\n");
}

// A name longer than the statement area holds is refused, never written
// past it.
TEST_F(CatalogueDescribe, ANameTooLongForTheStatementArea)
{
    const std::string part(128, 'A');
    const std::string name = "\"" + part + "\".\"" + part + "\".\"" + part + "\"";
    EXPECT_EQ(describe(name.c_str(), 0), "QU2-0565: The name is not a valid identifier.\n");
}

TEST_F(CatalogueDescribe, ProceduresFunctionsAndPackages)
{
    run("create procedure cp(a in number, b out varchar2, c in out date, d number(5,-2) default 1, "
        "e float default 2) is begin null; end;");
    run("create function cf(x number) return varchar2 is begin return null; end;");
    run("create procedure quiet is begin null; end;");
    run("create package pk as procedure one(n number); procedure one(s varchar2); function two return date; end;");
    // A negative scale and FLOAT's -127 print with their sign.
    EXPECT_EQ(describe("cp", 1), "PROCEDURE cp\n" + argumentHeading + argument("A", "NUMBER", "IN") +
                                     argument("B", "VARCHAR2", "OUT") + argument("C", "DATE", "IN/OUT") +
                                     argument("D", "NUMBER(5,-2)", "IN", true) +
                                     argument("E", "NUMBER(126,-127)", "IN", true));
    EXPECT_EQ(describe("tester.cf", 1),
              "FUNCTION tester.cf RETURNS VARCHAR2\n" + argumentHeading + argument("X", "NUMBER", "IN"));
    EXPECT_EQ(describe("quiet", 1), "PROCEDURE quiet\n");
    EXPECT_EQ(describe("pk.one", 1), "PROCEDURE pk.one\n" + argumentHeading + argument("N", "NUMBER", "IN") +
                                         "\nPROCEDURE pk.one\n" + argumentHeading + argument("S", "VARCHAR2", "IN"));
    EXPECT_EQ(describe("pk.two", 1), "FUNCTION pk.two RETURNS DATE\n");
    EXPECT_EQ(describe("pk", 0), "QU2-0581: pk is a package: describe one of its subprograms.\n");
    EXPECT_EQ(describe("pk.three", 0), "QU2-0562: The package has no subprogram of that name.\n");
    EXPECT_EQ(describe("cp extra", 0), "QU2-0567: A column can be named only after a table or view.\n");
    EXPECT_EQ(describe("cp.x", 0), "QU2-0566: The first part of the name is neither a schema nor a package.\n");
}

} // namespace
