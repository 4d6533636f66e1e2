// ZDXDescribeAny over the engine: what the descriptors of a table, a
// synonym, a sequence, a procedure, a function and a package answer, in
// the widths the describe's readers use, and which names a session is
// told of.
#include <cstring>

#include "zdx_test_support.h"

namespace {

using zdxtest::Connection;
using enginetest::kTestPassword;

// One describe of a name; the handle lives until the next or the end.
struct Described {
    // Takes the describe handle from the environment of c and keeps c by reference, so the
    // Connection has to be declared before this object and outlive it. The later reads report
    // their errors through the same c.err.
    explicit Described(Connection& c) : c(c) {
        ZDXHandleAlloc(c.env, reinterpret_cast<void**>(&ds), ZDX_HTYPE_DESCRIBE, 0, nullptr);
    }
    ~Described() { ZDXHandleFree(ds, ZDX_HTYPE_DESCRIBE); }
    // The error code of the describe, 0 when it found the object.
    int32_t of(const std::string& name, uint8_t objectType = 0) {
        // The name goes over as pointer and length; the const_cast is there because the call wants
        // a char pointer that is not const. An objectType of 0 leaves the kind open, while a
        // ZDX_PTYPE value restricts the search to that kind.
        int32_t rc = ZDXDescribeAny(c.svc, c.err, const_cast<char*>(name.data()), static_cast<uint32_t>(name.size()),
                                    ZDX_OTYPE_NAME, 1, objectType, ds);
        // On failure top keeps the descriptor of an earlier describe, or null if there was none,
        // so tests read top only after of() has returned 0.
        if (rc != ZDX_SUCCESS) return c.code();
        // The describe handle itself has no attributes to test; its top parameter is the root from
        // which num, text and list start. It is fetched again after each successful describe.
        ZDXAttrGet(ds, ZDX_HTYPE_DESCRIBE, &top, nullptr, ZDX_ATTR_PARAM, c.err);
        return 0;
    }
    // T decides how many bytes there are for the call to write into, so it must match the
    // attribute's width: uint8_t for precision, int8_t for scale, uint16_t for a data type. A
    // wrong T would overrun v or leave part of it zero.
    template <class T>
    T num(void* p, uint32_t attr) {
        T v{};
        EXPECT_EQ(ZDXAttrGet(p, ZDX_DTYPE_PARAM, &v, nullptr, attr, c.err), ZDX_SUCCESS) << attr << ": " << c.text();
        return v;
    }
    // The call hands back a pointer and a length, and the string is built from both. A null
    // pointer becomes an empty string, which is how a missing link or the nameless result of a
    // function compares equal to "".
    std::string text(void* p, uint32_t attr) {
        const char* t = nullptr;
        uint32_t n = 0;
        EXPECT_EQ(ZDXAttrGet(p, ZDX_DTYPE_PARAM, &t, &n, attr, c.err), ZDX_SUCCESS) << attr << ": " << c.text();
        return t ? std::string(t, n) : std::string();
    }
    // Null is a valid answer here and not a failure: a scalar argument has the list attribute but
    // no list behind it. Callers that go on to use the list check for null where that matters.
    void* list(void* p, uint32_t attr) {
        void* l = nullptr;
        EXPECT_EQ(ZDXAttrGet(p, ZDX_DTYPE_PARAM, &l, nullptr, attr, c.err), ZDX_SUCCESS) << c.text();
        return l;
    }
    // The first valid position depends on the list: 1 for columns, for a procedure's arguments and
    // for a record's fields, 0 for a package's subprograms and for a function's result.
    void* item(void* l, uint32_t position) {
        void* p = nullptr;
        EXPECT_EQ(ZDXParamGet(l, ZDX_DTYPE_PARAM, c.err, &p, position), ZDX_SUCCESS) << position << ": " << c.text();
        return p;
    }
    // An argument as one line: name, type code, mode, default, level.
    std::string argument(void* a) {
        // The name comes first, so a function's result, which has none, gives a line that starts
        // with a blank. For example, an IN OUT VARCHAR2 called note without a default gives "NOTE
        // 1 2 0 0".
        return text(a, ZDX_ATTR_NAME) + " " + std::to_string(num<uint16_t>(a, ZDX_ATTR_DATA_TYPE)) + " " +
               std::to_string(num<uint32_t>(a, ZDX_ATTR_IOMODE)) + " " +
               std::to_string(num<uint8_t>(a, ZDX_ATTR_HAS_DEFAULT)) + " " +
               std::to_string(num<uint16_t>(a, ZDX_ATTR_LEVEL));
    }
    Connection& c;
    ZDXDescribe* ds = nullptr;
    void* top = nullptr;
};

// The tests use the inherited connection c, whose unqualified objects belong to the schema TESTER.
class ZdxDescribe : public zdxtest::TesterTest {};

// The describe answers precision in one byte and a column's "encrypted"
// flag in one: a reader's field of that width is not overrun.
TEST_F(ZdxDescribe, TableColumnsInTheWidthsOfTheReaders) {
    // Each column is there for one attribute: n for a negative scale and NOT NULL, f for a binary
    // precision, v for length in characters, ts for fractional seconds and w for the national
    // character set.
    ASSERT_EQ(c.exec("CREATE TABLE t (n NUMBER(5,-2) NOT NULL, f FLOAT(126), v VARCHAR2(20 CHAR), "
                     "ts TIMESTAMP(3), w NVARCHAR2(10))"),
              ZDX_SUCCESS)
        << c.text();
    Described d(c);
    ASSERT_EQ(d.of("t"), 0) << c.text();
    EXPECT_EQ(d.num<uint8_t>(d.top, ZDX_ATTR_PTYPE), ZDX_PTYPE_TABLE);
    EXPECT_EQ(d.num<uint16_t>(d.top, ZDX_ATTR_NUM_COLS), 5);
    void* cols = d.list(d.top, ZDX_ATTR_LIST_COLUMNS);
    void* n = d.item(cols, 1);
    // The 0xAA filler shows how far a call writes. Precision goes to bytes[0] with bytes[1] as its
    // guard, the encrypted flag to bytes[2] with bytes[3] as its guard; a two-byte write would
    // change a guard.
    uint8_t bytes[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    ASSERT_EQ(ZDXAttrGet(n, ZDX_DTYPE_PARAM, bytes, nullptr, ZDX_ATTR_PRECISION, c.err), ZDX_SUCCESS);
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(bytes[1], 0xAA) << "precision is one byte";
    ASSERT_EQ(ZDXAttrGet(n, ZDX_DTYPE_PARAM, bytes + 2, nullptr, ZDX_ATTR_ENCRYPTED, c.err), ZDX_SUCCESS);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 0xAA) << "a column's encrypted flag is one byte";
    // Scale is signed and must be read as int8_t: as an unsigned byte, -2 would come out as 254.
    EXPECT_EQ(d.num<int8_t>(n, ZDX_ATTR_SCALE), -2);
    EXPECT_EQ(d.num<uint8_t>(n, ZDX_ATTR_IS_NULL), 0);
    void* f = d.item(cols, 2);
    // FLOAT(126) counts its precision in binary digits, and the scale of -127 is what tells a
    // FLOAT from a NUMBER with a declared scale.
    EXPECT_EQ(d.num<uint8_t>(f, ZDX_ATTR_PRECISION), 126);
    EXPECT_EQ(d.num<int8_t>(f, ZDX_ATTR_SCALE), -127);
    void* v = d.item(cols, 3);
    // With CHAR semantics the declared 20 is found in the character size, and the flag says that
    // the length counts characters and not bytes.
    EXPECT_EQ(d.num<uint8_t>(v, ZDX_ATTR_CHAR_USED), 1);
    EXPECT_EQ(d.num<uint16_t>(v, ZDX_ATTR_CHAR_SIZE), 20);
    EXPECT_EQ(d.num<uint8_t>(d.item(cols, 4), ZDX_ATTR_FSPRECISION), 3);
    EXPECT_EQ(d.num<uint8_t>(d.item(cols, 5), ZDX_ATTR_CHARSET_FORM), 2);
    // Five columns take positions 1 to 5, so 6 lies just past the end and 0 just before the start;
    // both must fail.
    void* none = nullptr;
    EXPECT_EQ(ZDXParamGet(cols, ZDX_DTYPE_PARAM, c.err, &none, 6), ZDX_ERROR);
    EXPECT_EQ(ZDXParamGet(cols, ZDX_DTYPE_PARAM, c.err, &none, 0), ZDX_ERROR);
}

// A synonym is reported as one, with the schema and name it stands for;
// the describe does not follow it.  A sequence is a kind of its own.
TEST_F(ZdxDescribe, SynonymsAndSequencesAreTheirOwnKinds) {
    for (const char* sql : {"CREATE TABLE base (x NUMBER)", "CREATE SYNONYM alias FOR base",
                            "CREATE SEQUENCE counter"})
        ASSERT_EQ(c.exec(sql), ZDX_SUCCESS) << sql << ": " << c.text();
    Described d(c);
    // An unquoted name is folded to upper case, so alias finds ALIAS. The quoted form further down
    // has to be spelled as it is stored.
    ASSERT_EQ(d.of("alias"), 0) << c.text();
    EXPECT_EQ(d.num<uint8_t>(d.top, ZDX_ATTR_PTYPE), ZDX_PTYPE_SYN);
    EXPECT_EQ(d.text(d.top, ZDX_ATTR_SCHEMA_NAME), "TESTER");
    // Schema and name are those of the table behind the synonym: BASE, where ALIAS was asked for.
    // The empty link says that the target is local.
    EXPECT_EQ(d.text(d.top, ZDX_ATTR_NAME), "BASE");
    EXPECT_EQ(d.text(d.top, ZDX_ATTR_LINK), "");
    ASSERT_EQ(d.of("\"TESTER\".\"ALIAS\""), 0) << c.text();
    EXPECT_EQ(d.num<uint8_t>(d.top, ZDX_ATTR_PTYPE), ZDX_PTYPE_SYN);
    ASSERT_EQ(d.of("tester.counter"), 0) << c.text();
    EXPECT_EQ(d.num<uint8_t>(d.top, ZDX_ATTR_PTYPE), ZDX_PTYPE_SEQ);
    // The sequence exists, as the describe just above shows, so this 4043 comes from the requested
    // kind alone.
    EXPECT_EQ(d.of("counter", ZDX_PTYPE_TABLE), 4043) << "a describe for a table finds no sequence";
    EXPECT_EQ(d.of("base@far"), 2019) << "the engine has no database links";
    EXPECT_EQ(d.of("nothing"), 4043);
}

// A procedure's arguments are at positions 1 on; a function's result is
// at position 0; a package's subprograms are numbered from 0 and listed by
// name, each with its own argument list.
TEST_F(ZdxDescribe, ArgumentsOfProceduresFunctionsAndPackages) {
    for (const char* sql :
         {"CREATE TABLE emp (empno NUMBER(4) NOT NULL, ename VARCHAR2(10))",
          "CREATE PROCEDURE raise_pay(who IN NUMBER, pct OUT NUMBER, note IN OUT VARCHAR2, "
          "by_how NUMBER DEFAULT 10) IS BEGIN NULL; END;",
          "CREATE FUNCTION name_of(who emp.empno%TYPE) RETURN VARCHAR2 IS BEGIN RETURN NULL; END;",
          "CREATE PACKAGE tools AS PROCEDURE zap(r emp%ROWTYPE); FUNCTION count_of RETURN PLS_INTEGER; END;"})
        ASSERT_EQ(c.exec(sql), ZDX_SUCCESS) << sql << ": " << c.text();
    Described d(c);
    ASSERT_EQ(d.of("raise_pay"), 0) << c.text();
    EXPECT_EQ(d.num<uint8_t>(d.top, ZDX_ATTR_PTYPE), ZDX_PTYPE_PROC);
    void* args = d.list(d.top, ZDX_ATTR_LIST_ARGUMENTS);
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(d.num<uint16_t>(args, ZDX_ATTR_NUM_PARAMS), 4);
    // In these lines type 2 is NUMBER and 1 is VARCHAR2; mode 0 is IN, 1 is OUT and 2 is IN OUT.
    // BY_HOW names no mode and so counts as IN, and its DEFAULT sets the fourth value to 1.
    EXPECT_EQ(d.argument(d.item(args, 1)), "WHO 2 0 0 0");
    EXPECT_EQ(d.argument(d.item(args, 2)), "PCT 2 1 0 0");
    EXPECT_EQ(d.argument(d.item(args, 3)), "NOTE 1 2 0 0");
    EXPECT_EQ(d.argument(d.item(args, 4)), "BY_HOW 2 0 1 0");
    EXPECT_EQ(d.num<uint8_t>(d.item(args, 1), ZDX_ATTR_PTYPE), ZDX_PTYPE_ARG);
    EXPECT_EQ(d.list(d.item(args, 1), ZDX_ATTR_LIST_ARGUMENTS), nullptr);

    ASSERT_EQ(d.of("name_of"), 0) << c.text();
    EXPECT_EQ(d.num<uint8_t>(d.top, ZDX_ATTR_PTYPE), ZDX_PTYPE_FUNC);
    args = d.list(d.top, ZDX_ATTR_LIST_ARGUMENTS);
    // The count includes the result, so a function with one argument answers 2, and the valid
    // positions are 0 and 1.
    EXPECT_EQ(d.num<uint16_t>(args, ZDX_ATTR_NUM_PARAMS), 2);
    EXPECT_EQ(d.argument(d.item(args, 0)), " 1 1 0 0") << "the result: no name, OUT";
    void* who = d.item(args, 1);
    EXPECT_EQ(d.argument(who), "WHO 2 0 0 0");
    EXPECT_EQ(d.num<uint8_t>(who, ZDX_ATTR_PRECISION), 4) << "%TYPE takes the column's type";

    ASSERT_EQ(d.of("tools"), 0) << c.text();
    EXPECT_EQ(d.num<uint8_t>(d.top, ZDX_ATTR_PTYPE), ZDX_PTYPE_PKG);
    void* subs = d.list(d.top, ZDX_ATTR_LIST_SUBPROGRAMS);
    EXPECT_EQ(d.num<uint16_t>(subs, ZDX_ATTR_NUM_PARAMS), 2);
    // COUNT_OF comes first although the package declares it after ZAP, because the list is sorted
    // by name.
    void* first = d.item(subs, 0);
    EXPECT_EQ(d.text(first, ZDX_ATTR_NAME), "COUNT_OF");
    EXPECT_EQ(d.num<uint8_t>(first, ZDX_ATTR_PTYPE), ZDX_PTYPE_FUNC);
    // COUNT_OF takes no arguments, yet its list has the result at position 0; type 266 is
    // PLS_INTEGER.
    EXPECT_EQ(d.num<uint16_t>(d.item(d.list(first, ZDX_ATTR_LIST_ARGUMENTS), 0), ZDX_ATTR_DATA_TYPE), 266);
    void* zap = d.item(subs, 1);
    EXPECT_EQ(d.text(zap, ZDX_ATTR_NAME), "ZAP");
    // ZAP is a procedure without a result, so its first argument is at position 1. Type 250 marks
    // a record, whose fields hang below it as a further list at level 1.
    void* r = d.item(d.list(zap, ZDX_ATTR_LIST_ARGUMENTS), 1);
    EXPECT_EQ(d.argument(r), "R 250 0 0 0");
    void* fields = d.list(r, ZDX_ATTR_LIST_ARGUMENTS);
    ASSERT_NE(fields, nullptr) << "a %ROWTYPE argument lists its table's columns";
    EXPECT_EQ(d.num<uint16_t>(fields, ZDX_ATTR_NUM_PARAMS), 2);
    EXPECT_EQ(d.argument(d.item(fields, 1)), "EMPNO 2 0 0 1");
    EXPECT_EQ(d.argument(d.item(fields, 2)), "ENAME 1 0 0 1");
    void* none = nullptr;
    EXPECT_EQ(ZDXParamGet(subs, ZDX_DTYPE_PARAM, c.err, &none, 2), ZDX_ERROR);
}

// A unit kept because it did not compile cannot be described.
TEST_F(ZdxDescribe, AUnitThatDoesNotCompileIsNoObjectToDescribe) {
    // The CREATE answers success with info: the unit is stored although x is not declared. The
    // describe then fails with 24372, which differs from the 4043 of a name that does not exist.
    ASSERT_EQ(c.exec("CREATE PROCEDURE broken IS BEGIN x := 1; END;"), ZDX_SUCCESS_WITH_INFO) << c.text();
    Described d(c);
    EXPECT_EQ(d.of("broken"), 24372);
}

// Another user's table needs a grant, its stored units and private
// synonyms are its own (and an administrator's); public synonyms are
// everyone's.
TEST_F(ZdxDescribe, AnotherUsersObjectsAsTheDictionaryShowsThem) {
    // Three sessions take part: admin creates the user and the public synonym, c owns the objects,
    // and other looks at them. The user must exist before c can grant it anything.
    Connection admin;
    ASSERT_EQ(admin.logon("db1", "system", kTestPassword), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(admin.exec("CREATE USER other IDENTIFIED BY pw1"), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(admin.exec("GRANT CREATE SESSION TO other"), ZDX_SUCCESS) << admin.text();
    for (const char* sql : {"CREATE TABLE open_t (x NUMBER)", "CREATE TABLE shut_t (x NUMBER)",
                            "GRANT SELECT ON open_t TO other", "CREATE PROCEDURE own_p IS BEGIN NULL; END;",
                            "CREATE SYNONYM own_s FOR open_t", "CREATE SEQUENCE own_q"})
        ASSERT_EQ(c.exec(sql), ZDX_SUCCESS) << sql << ": " << c.text();
    ASSERT_EQ(admin.exec("CREATE PUBLIC SYNONYM everyone_s FOR tester.open_t"), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(ZDXTransCommit(c.svc, c.err, 0), ZDX_SUCCESS);
    Connection other;
    ASSERT_EQ(other.logon("db1", "other", "pw1"), ZDX_SUCCESS) << other.text();
    Described d(other);
    EXPECT_EQ(d.of("tester.open_t"), 0) << other.text();
    // A table without a grant answers the same 4043 as a name that does not exist, so the session
    // does not learn that it is there.
    EXPECT_EQ(d.of("tester.shut_t"), 4043);
    EXPECT_EQ(d.of("tester.own_p"), 4043);
    EXPECT_EQ(d.of("tester.own_s"), 4043);
    EXPECT_EQ(d.of("tester.own_q"), 4043);
    EXPECT_EQ(d.of("open_t"), 4043) << "an unqualified name is never another schema's";
    ASSERT_EQ(d.of("everyone_s"), 0) << other.text();
    EXPECT_EQ(d.num<uint8_t>(d.top, ZDX_ATTR_PTYPE), ZDX_PTYPE_SYN);
    EXPECT_EQ(d.text(d.top, ZDX_ATTR_SCHEMA_NAME), "TESTER");
    // The same names seen by the administrator. Finding own_p and shut_t here proves that they
    // exist, so the refusals above came from missing rights.
    Described a(admin);
    EXPECT_EQ(a.of("tester.own_p"), 0) << admin.text();
    EXPECT_EQ(a.of("tester.shut_t"), 0) << admin.text();
}

}  // namespace
