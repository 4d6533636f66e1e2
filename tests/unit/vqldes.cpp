// DESCRIBE's pure rules: the type text of every code of the type-name table
// for columns and for arguments, the BYTE and CHAR units against the
// session's semantics, the name grammar, and the column printer's layouts:
// INDENT and LINENUM prefixes of nested rows, an indentation given up for
// a name it leaves no room for, the role and hierarchy layouts, ENCRYPT,
// and the line of an object table's row object.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "describe/vqldes.h"
#include "support_counting_os.h"
#include "vqlctx.h"

namespace {

DescribeEntry entry(uint16_t type, uint16_t size = 0, uint8_t precision = 0, int8_t scale = 0)
{
    DescribeEntry e{};
    e.dataType = type;
    e.dataSize = size;
    e.precision = precision;
    e.scale = scale;
    e.nullable = 1;
    e.itemKind = DESCRIBE_COLUMN;
    return e;
}

void named(DescribeEntry &e, const char *typeName)
{
    e.typeName = const_cast<char *>(typeName);
    e.typeNameLength = static_cast<uint32_t>(std::strlen(typeName));
}

class DescribeTypes : public testsupport::InstanceTest {
protected:
    std::string column(const DescribeEntry &e)
    {
        char *text = vqldesctype(ctx, &e);
        std::string out = text != nullptr ? text : "<null>";
        vqlfre(ctx, text);
        return out;
    }
    std::string argument(const DescribeEntry &e, int hasSub = 0)
    {
        char text[513] = {};
        vqldesdtype(ctx, &e, text, sizeof text, nullptr, DESCRIBE_ARGUMENT, hasSub);
        return text;
    }
};

// Every code of the table as a column and as an argument; a code the table
// lacks is UNDEFINED.
TEST_F(DescribeTypes, EveryCodeOfTheTable)
{
    struct Case {
        uint16_t code;
        uint16_t size;
        uint8_t precision;
        int8_t scale;
        const char *asColumn;
        const char *asArgument;
    } cases[] = {
        {1, 10, 0, 0, "VARCHAR2(10)", "VARCHAR2(10)"},
        {9, 10, 0, 0, "VARCHAR2(10)", "VARCHAR2(10)"},
        {2, 22, 0, 0, "NUMBER", "NUMBER"},
        {7, 8, 0, 0, "DECIMAL(8)", "DECIMAL(8)"},
        {4, 0, 0, 0, "FLOAT", "FLOAT"},
        {3, 4, 0, 0, "BINARY_INTEGER", "BINARY_INTEGER"},
        {6, 0, 0, 0, "VARNUM", "VARNUM"},
        {8, 0, 0, 0, "LONG", "LONG"},
        {11, 0, 0, 0, "ROWID", "ROWID"},
        {12, 7, 0, 0, "DATE", "DATE"},
        {23, 16, 0, 0, "RAW(16)", "RAW(16)"},
        {95, 16, 0, 0, "RAW(16)", "RAW(16)"},
        {24, 0, 0, 0, "LONG RAW", "LONG RAW"},
        {96, 3, 0, 0, "CHAR(3)", "CHAR(3)"},
        {97, 5, 0, 0, "VARCHAR(5)", "VARCHAR(5)"},
        {102, 0, 0, 0, "REF CURSOR", "REF CURSOR"},
        {105, 0, 0, 0, "MLSLABEL", "MLSLABEL"},
        {106, 0, 0, 0, "RAW MLSLABEL", "RAW MLSLABEL"},
        {248, 0, 0, 0, "TABLE OF ", "TABLE OF "},
        {247, 0, 0, 0, "VARRAY OF ", "VARRAY OF "},
        {252, 0, 0, 0, "BOOLEAN", "BOOLEAN"},
        {250, 0, 0, 0, "RECORD", "(null)"},
        {251, 0, 0, 0, "TABLE OF ", "(null)"},
        {104, 0, 0, 0, "ROWID", "ROWID"},
        {112, 4000, 0, 0, "CLOB", "CLOB"},
        {113, 4000, 0, 0, "BLOB", "BLOB"},
        {22, 8, 0, 0, "DOUBLE PRECISION", "DOUBLE PRECISION"},
        {21, 4, 0, 0, "REAL", "REAL"},
        {100, 4, 0, 0, "BINARY_FLOAT", "BINARY_FLOAT"},
        {101, 8, 0, 0, "BINARY_DOUBLE", "BINARY_DOUBLE"},
        {246, 0, 0, 0, "SMALLINT", "SMALLINT"},
        {114, 0, 0, 0, "BINARY FILE LOB", "BINARY FILE LOB"},
        {115, 0, 0, 0, "CHARACTER FILE LOB", "CHARACTER FILE LOB"},
        {116, 0, 0, 0, "NESTED TABLE", "NESTED TABLE"},
        {266, 4, 0, 0, "KVL_INTEGER", "KVL_INTEGER"},
        {0, 0, 0, 0, "UNDEFINED", "UNDEFINED"},
        {999, 0, 0, 0, "UNDEFINED", "UNDEFINED"},
    };
    for (const Case &c : cases) {
        DescribeEntry e = entry(c.code, c.size, c.precision, c.scale);
        EXPECT_EQ(column(e), c.asColumn) << "code " << c.code;
        EXPECT_EQ(argument(e), c.asArgument) << "code " << c.code;
    }
    // A column of suffix kind 1 shows its size even when it is 0; an
    // argument then shows the bare name.
    EXPECT_EQ(column(entry(23, 0)), "RAW(0)");
    EXPECT_EQ(argument(entry(23, 0)), "RAW");
    EXPECT_EQ(argument(entry(250), 1), "RECORD");
    EXPECT_EQ(argument(entry(102)), "REF CURSOR");
}

// The datetime and interval precisions, the NUMBER and FLOAT forms (an
// argument's FLOAT is the generic rule's, with its size), named types, REF
// and the XMLType forms.
TEST_F(DescribeTypes, PrecisionsNumbersAndNamedTypes)
{
    struct Time {
        uint16_t code;
        uint8_t leading, fraction;
        const char *asColumn;
        const char *asArgument;
    } times[] = {
        {185, 0, 2, "TIME(2)", "TIME"},
        {186, 0, 2, "TIME(2) WITH TIME ZONE", "TIME WITH TIME ZONE"},
        {187, 0, 6, "TIMESTAMP(6)", "TIMESTAMP"},
        {188, 0, 3, "TIMESTAMP(3) WITH TIME ZONE", "TIMESTAMP WITH TIME ZONE"},
        {232, 0, 6, "TIMESTAMP(6) WITH LOCAL TIME ZONE", "TIMESTAMP WITH LOCAL TIME ZONE"},
        {189, 2, 0, "INTERVAL YEAR(2) TO MONTH", "INTERVAL YEAR TO MONTH"},
        {190, 2, 6, "INTERVAL DAY(2) TO SECOND(6)", "INTERVAL DAY TO SECOND"},
    };
    for (const Time &t : times) {
        DescribeEntry e = entry(t.code);
        e.leadingPrecision = t.leading;
        e.fractionalPrecision = t.fraction;
        EXPECT_EQ(column(e), t.asColumn);
        EXPECT_EQ(argument(e), t.asArgument);
    }
    struct Number {
        uint16_t code;
        uint8_t precision;
        int8_t scale;
        const char *asColumn;
        const char *asArgument;
    } numbers[] = {
        {2, 10, 0, "NUMBER(10)", "NUMBER(10)"},
        {2, 7, 2, "NUMBER(7,2)", "NUMBER(7,2)"},
        {2, 5, -2, "NUMBER(5,-2)", "NUMBER(5,-2)"},
        {2, 0, 2, "NUMBER(*,2)", "NUMBER"},
        {2, 126, -127, "FLOAT(126)", "NUMBER(126)"},
        {2, 0, -127, "FLOAT(*)", "NUMBER"},
        {4, 24, 0, "FLOAT(24)", "FLOAT(22)"},
        {4, 10, 2, "FLOAT(10,2)", "FLOAT(22)"},
    };
    for (const Number &n : numbers) {
        DescribeEntry e = entry(n.code, 22, n.precision, n.scale);
        EXPECT_EQ(column(e), n.asColumn);
        EXPECT_EQ(argument(e), n.asArgument);
    }
    DescribeEntry object = entry(108);
    named(object, "SCOTT.ADDRESS_T");
    EXPECT_EQ(column(object), "SCOTT.ADDRESS_T");
    EXPECT_EQ(argument(object), "SCOTT.ADDRESS_T");
    object.subName = const_cast<char *>("SUB");
    object.subNameLength = 3;
    EXPECT_EQ(argument(object), "SUB");
    DescribeEntry ref = entry(110);
    named(ref, "ADDRESS_T");
    EXPECT_EQ(column(ref), "REF OF ADDRESS_T");
    EXPECT_EQ(argument(ref), "REF OF ADDRESS_T");

    DescribeEntry xml = entry(108);
    named(xml, "XMLTYPE");
    xml.isXmlType = 1;
    xml.xmlSchema = const_cast<char *>("s.xsd");
    xml.xmlSchemaLength = 5;
    xml.xmlElement = const_cast<char *>("po");
    xml.xmlElementLength = 2;
    EXPECT_EQ(column(xml), "XMLTYPE(XMLSchema \"s.xsd\" Element \"po\")");
    xml.xmlBinary = 1;
    EXPECT_EQ(column(xml), "XMLTYPE(XMLSchema \"s.xsd\" Element \"po\") STORAGE BINARY");
    xml.xmlSqlType = const_cast<char *>("PO_T");
    xml.xmlSqlTypeLength = 4;
    EXPECT_EQ(column(xml), "XMLTYPE(XMLSchema \"s.xsd\" Element \"po\") STORAGE Object-relational TYPE \"PO_T\"");
    xml.xmlSqlTypeLength = 0;
    xml.xmlSchemaLength = 0;
    EXPECT_EQ(column(xml), "XMLTYPE STORAGE BINARY");
}

// BYTE or CHAR shows only where the item's semantics differ from the
// session's; national types, LOBs and items of other kinds never show it.
TEST_F(DescribeTypes, LengthSemanticsAgainstTheSession)
{
    DescribeEntry bytes = entry(1, 20);
    DescribeEntry chars = entry(1, 80);
    chars.charSemantics = 2;
    chars.charLength = 20;
    DescribeEntry national = entry(1, 40);
    national.charsetForm = 2;
    national.charSemantics = 2;
    national.charLength = 10;
    DescribeEntry nclob = entry(112, 4000);
    nclob.charsetForm = 2;
    DescribeEntry unknownKind = chars;
    unknownKind.itemKind = 0;
    ctx->lengthSemantics = 0;
    EXPECT_EQ(column(bytes), "VARCHAR2(20)");
    EXPECT_EQ(column(chars), "VARCHAR2(20 CHAR)");
    EXPECT_EQ(column(national), "NVARCHAR2(10)");
    EXPECT_EQ(column(nclob), "NCLOB");
    EXPECT_EQ(column(unknownKind), "VARCHAR2(20)");
    ctx->lengthSemantics = 2;
    EXPECT_EQ(column(bytes), "VARCHAR2(20 BYTE)");
    EXPECT_EQ(column(chars), "VARCHAR2(20)");
    EXPECT_EQ(column(national), "NVARCHAR2(10)");
    EXPECT_EQ(argument(bytes), "VARCHAR2(20 BYTE)");
    EXPECT_EQ(column(entry(96, 0)), "CHAR") << "no size, no parentheses";
}

class DescribeNames : public testsupport::InstanceTest {};

// What the grammar accepts and keeps, and what it refuses with which message.
TEST_F(DescribeNames, GrammarOfTheName)
{
    struct Case {
        const char *text;
        int result;
        const char *object;     // objectText on success
        const char *link;       // linkText, or null
        const char *message;    // the message on a refusal
    } cases[] = {
        {"emp", 0, "emp", nullptr, nullptr},
        {"  scott.emp  ", 0, "scott.emp", nullptr, nullptr},
        {"\"My Schema\".\"my table\"", 0, "\"My Schema\".\"my table\"", nullptr, nullptr},
        {"emp@far.away", 0, "emp@far.away", "far.away", nullptr},
        {"a.", 0, "a.", nullptr, nullptr},
        {"a.b.", 0, "a.b.", nullptr, nullptr},
        {"a.@x", 0, "a.@x", "x", nullptr},
        {"t$#_1", 0, "t$#_1", nullptr, nullptr},
        {"", 4, nullptr, nullptr, "Usage: DESCRIBE"},
        {"   ", 4, nullptr, nullptr, "Usage: DESCRIBE"},
        {"\"\"", 4, nullptr, nullptr, "Usage: DESCRIBE"},
        {"a.b.c", 4, nullptr, nullptr, "Usage: DESCRIBE"},
        {"emp extra", 4, nullptr, nullptr, "Usage: DESCRIBE"},
        {"emp@far extra", 4, nullptr, nullptr, "Usage: DESCRIBE"},
        {"bad-name", 4, nullptr, nullptr, "QU2-0565"},
        {"\"open", 4, nullptr, nullptr, "QU2-0312"},
    };
    for (const Case &c : cases) {
        testsupport::heap().output.clear();
        DescribeTarget target{};
        EXPECT_EQ(vqldesname(ctx, c.text, &target), c.result) << c.text;
        if (c.result == 0) {
            ASSERT_NE(target.objectText, nullptr) << c.text;
            EXPECT_STREQ(target.objectText, c.object);
            EXPECT_EQ(target.objectLength, std::strlen(c.object));
            if (c.link != nullptr) {
                ASSERT_NE(target.linkText, nullptr) << c.text;
                EXPECT_STREQ(target.linkText, c.link);
                EXPECT_EQ(target.linkLength, std::strlen(c.link));
            } else {
                EXPECT_EQ(target.linkText, nullptr) << c.text;
            }
        } else {
            EXPECT_NE(testsupport::heap().output.find(c.message), std::string::npos)
                << c.text << ": " << testsupport::heap().output;
        }
        vqlfre(ctx, target.objectText);
        vqlfre(ctx, target.linkText);
    }
}

// A loop in the visited list is reported with the first name.
TEST_F(DescribeNames, VisitedSynonymsEndALoop)
{
    DescribeTarget target{};
    EXPECT_EQ(vqldessynapplst(ctx, &target, "syn_a"), 1);
    EXPECT_EQ(vqldessynapplst(ctx, &target, "\"TESTER\".\"SYN_B\""), 1);
    EXPECT_EQ(vqldessynapplst(ctx, &target, "\"tester\".\"syn_b\""), 0) << "compared without regard to case";
    EXPECT_EQ(target.visitedSynonyms, nullptr) << "the list is freed";
    EXPECT_NE(testsupport::heap().output.find("QU2-0749: The synonyms of syn_a"), std::string::npos)
        << testsupport::heap().output;
}

// The name a nested describe of a column's type is given: a
// schema-qualified name is quoted part by part, never as a whole, with a
// quote inside a part doubled; a name without lower-case letters goes as
// it is.
TEST_F(DescribeNames, NestedTypeNamesAreQuotedPartByPart)
{
    struct Case {
        const char *schema;
        const char *typeName;
        const char *described;
    } cases[] = {
        {"SCOTT", "SCOTT.MyType", "\"SCOTT\".\"MyType\""},
        {"Mixed", "Mixed.POINT_T", "\"Mixed\".\"POINT_T\""},
        {"SCOTT", "SCOTT.My\"Type", "\"SCOTT\".\"My\"\"Type\""},
        {"", "MyType", "\"MyType\""},
        {"SCOTT", "SCOTT.ADDRESS_T", "SCOTT.ADDRESS_T"},
        {"", "ADDRESS_T", "ADDRESS_T"},
    };
    for (const Case &c : cases) {
        DescribeEntry e = entry(108);
        named(e, c.typeName);
        e.typeSchema = const_cast<char *>(c.schema);
        e.typeSchemaLength = static_cast<uint32_t>(std::strlen(c.schema));
        char *name = vqldesnestnm(ctx, &e);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, c.described) << c.typeName;
        vqlfre(ctx, name);
    }
}

class DescribeRows : public testsupport::InstanceTest {
protected:
    void SetUp() override
    {
        InstanceTest::SetUp();
        ctx->set.tab = 0;
        ctx->set.trimOut = 0;   /* the rows exactly as printed */
    }
    std::string print(DescribeEntry e, uint32_t position, uint16_t &counter, uint16_t parent, uint16_t level)
    {
        testsupport::heap().output.clear();
        vqldespde(ctx, &e, position, &counter, parent, level);
        return testsupport::heap().output;
    }
    static DescribeEntry column(const char *name, const char *type, uint16_t code = 108)
    {
        DescribeEntry e = entry(code);
        e.name = const_cast<char *>(name);
        e.nameLength = static_cast<uint32_t>(std::strlen(name));
        named(e, type);
        return e;
    }
};

// Rows of a type described at level 2: INDENT shifts them four columns;
// LINENUM gives each its number and its parent's; an indentation that
// leaves no room for the name is given up for that row.
TEST_F(DescribeRows, IndentAndLineNumbersOfNestedRows)
{
    ctx->set.lineSize = 80;
    ctx->set.describe.indent = 1;
    ctx->set.describe.lineNumbers = 0;
    uint16_t counter = 3;
    const std::string blanks(41 - 4 - 6, ' ');
    EXPECT_EQ(print(column("STREET", "STREET_T"), 1, counter, 2, 2), "     STREET" + blanks + "          STREET_T\n");
    EXPECT_EQ(counter, 4) << "no heading: the counter was past its first row";

    ctx->set.describe.lineNumbers = 1;
    counter = 6;
    // "   7    3" padded to 10 + 2 x 1, then the name; the row is the name
    // cell of 41, NULL of 8 and the type.
    EXPECT_EQ(print(column("CITY", "VARCHAR2"), 1, counter, 3, 1),
              "    7    3   CITY" + std::string(41 - 12 - 4, ' ') + "          VARCHAR2\n");
    ctx->set.describe.indent = 0;
    EXPECT_EQ(print(column("ZIP", "CHAR"), 2, counter, 0, 1), "    8      ZIP" + std::string(41 - 10 - 3, ' ') +
                                                                "          CHAR\n");

    // At level 20 INDENT wants 10 + 40 columns: the name keeps only the
    // row number's ten.
    ctx->set.describe.indent = 1;
    counter = 9;
    EXPECT_EQ(print(column("DEEP", "T"), 1, counter, 9, 20), "   10    9 DEEP" + std::string(41 - 10 - 4, ' ') +
                                                                 "          T\n");
}

// The first row of the command brings the heading; ENCRYPT follows an
// encrypted column's type; an object table's row object is one line.
TEST_F(DescribeRows, HeadingEncryptedAndRowObject)
{
    ctx->set.lineSize = 40;
    ctx->set.describe.lineNumbers = 0;
    ctx->set.describe.indent = 1;
    uint16_t counter = 0;
    DescribeEntry secret = column("PIN", "", 1);
    secret.dataSize = 40;
    secret.nullable = 0;
    secret.encrypted = 1;
    EXPECT_EQ(print(secret, 1, counter, 0, 0), " Name              Null?    Type\n"
                                                " ----------------- -------- ------------\n"
                                                " PIN               NOT NULL VARCHAR2(40)\n"
                                                "                             ENCRYPT\n");
    counter = 0;
    DescribeEntry row = column("SYS_NC_ROWINFO$", "PERSON_T");
    row.typedTable = 1;
    row.objectKind = DESCRIBE_TABLE;
    EXPECT_EQ(print(row, 2, counter, 0, 0), " TABLE of PERSON_T \n");
}

// The role layout of a hierarchy's column and the hierarchy layout of an
// analytic view's measure.
TEST_F(DescribeRows, RoleAndHierarchyLayouts)
{
    ctx->set.lineSize = 80;
    ctx->set.describe.lineNumbers = 0;
    uint16_t counter = 0;
    DescribeEntry keyed = column("MEMBER_NAME", "", 1);
    keyed.dataSize = 10;
    keyed.role = "KEY";
    keyed.roleLength = 3;
    // N 41, role 4, type T - 4 = 24.
    std::string expected = " Name";
    expected.append(37, ' ').append(" Role Type\n ").append(41, '-').append(" ----").append(" ").append(80 - 48, '-');
    expected.append("\n MEMBER_NAME").append(30, ' ').append(" KEY  VARCHAR2(10)\n");
    EXPECT_EQ(print(keyed, 1, counter, 0, 0), expected);
    counter = 5;
    DescribeEntry measure = column("SALES", "", 2);
    measure.role = "BASE";
    measure.roleLength = 4;
    // P 80: N = (72 x 80) / 100 - 2 = 55, divided by 3 is 18; no dimension
    // or hierarchy name: 2N + 2 blanks stand for their cells.
    expected = " ";
    expected.append(38, ' ').append(" SALES").append(13, ' ').append(" BASE NUMBER\n");
    EXPECT_EQ(print(measure, 1, counter, 0, 0), expected);
}

} // namespace
