// User-defined types in SQL: CREATE TYPE and its errors, constructors,
// attribute access, collections, object tables and REFs, XMLTYPE, the
// dictionary's views of types, and the rights another user needs (EXECUTE)
// to use a type or see it described.
#include "zdx_test_support.h"

namespace {

using zdxtest::Connection;
using zdxtest::TesterTest;

// Each test starts with an object type and a collection type already made in the tester's schema.
// Tests that count or list the user's types have to reckon with these two.
class ObjectsTest : public TesterTest {
protected:
    // A failed ASSERT leaves only this helper, not the test that called it. The test is marked as
    // failed but goes on, and the message carries the statement and the server's text.
    void run(const std::string& sql) { ASSERT_EQ(c.exec(sql), ZDX_SUCCESS) << sql << ": " << c.text(); }
    // The base class goes first because `run` needs the connection that it sets up.
    void SetUp() override {
        TesterTest::SetUp();
        // The three attributes differ on purpose: a number without limits, one that rounds to two
        // decimals within five digits, and a text of at most ten characters.
        run("CREATE TYPE point_t AS OBJECT (x NUMBER, y NUMBER(5,2), label VARCHAR2(10))");
        run("CREATE TYPE nums_t AS VARRAY(3) OF NUMBER");
    }
};

// Constructors store values held to the attributes' declarations; an
// attribute reads back through alias.column.attribute, in WHERE too.
TEST_F(ObjectsTest, ConstructorsAndAttributes) {
    // The two user-defined types stand beside a plain id, which the queries use to pick a row.
    // They all give the table the alias s, through which an attribute is reached.
    run("CREATE TABLE shapes (id NUMBER, pos point_t, ns nums_t)");
    // Two elements stay within the limit of three, 2.125 is to be rounded by the attribute's
    // declaration, and the doubled quote stands for a single one in the stored label.
    run("INSERT INTO shapes VALUES (1, point_t(1.5, 2.125, 'a''b'), nums_t(1, 2))");
    // The whole object is NULL here, which is not the same as an object whose attributes are NULL.
    run("INSERT INTO shapes VALUES (2, NULL, NULL)");
    EXPECT_EQ(c.scalar("SELECT s.pos.x FROM shapes s WHERE id = 1"), "1.5");
    EXPECT_EQ(c.scalar("SELECT s.pos.y FROM shapes s WHERE id = 1"), "2.13") << "NUMBER(5,2) rounds on write";
    EXPECT_EQ(c.scalar("SELECT s.pos.label FROM shapes s WHERE id = 1"), "a'b");
    // The second row's attribute is NULL, so its comparison is not true and only the first row
    // counts.
    EXPECT_EQ(c.scalar("SELECT count(*) FROM shapes s WHERE s.pos.x = 1.5"), "1");
    EXPECT_EQ(c.scalar("SELECT s.pos.x FROM shapes s WHERE id = 2"), "<null>") << "an attribute of a NULL object";
}

// What a value may not be: each statement and the server code it answers.
TEST_F(ObjectsTest, ValuesThatAreRefused) {
    // The table stays empty, since each insert below is refused. DROP TYPE must fail all the same,
    // because the column's declaration is enough to hold the type.
    run("CREATE TABLE shapes (id NUMBER, pos point_t, ns nums_t, doc XMLTYPE)");
    // The order of the cases matters: bag_t has to be created, with code 0, before the table that
    // uses it can be refused for its missing storage clause and not for an unknown type.
    struct Case {
        const char* sql;
        int32_t code;
    } cases[] = {
        {"INSERT INTO shapes (id, ns) VALUES (1, nums_t(1, 2, 3, 4))", 22909},       // past the VARRAY's limit
        {"INSERT INTO shapes (id, pos) VALUES (1, point_t(1, 2))", 2315},            // default constructor's count
        {"INSERT INTO shapes (id, pos) VALUES (1, nums_t(1))", 932},                 // another type
        {"INSERT INTO shapes (id, pos) VALUES (1, 5)", 932},                         // a scalar
        {"INSERT INTO shapes (id, pos) VALUES (1, point_t(1, 2, 'far too long'))", 12899},
        {"INSERT INTO shapes (id, doc) VALUES (1, XMLTYPE('<a><b></a>'))", 31011},   // not a document
        {"CREATE TABLE bad (p no_such_t)", 902},
        {"CREATE TYPE bag_t AS TABLE OF NUMBER", 0},
        {"CREATE TABLE bags (b bag_t)", 22913},                                      // no STORE AS
        {"DROP TYPE point_t", 2303},                                                 // SHAPES uses it
        {"GRANT EXECUTE ON shapes TO PUBLIC", 2224},
        {"GRANT SELECT ON point_t TO PUBLIC", 2305},
    };
    // EXPECT lets the loop run to the end, so one wrong code doesn't hide the answers of the later
    // statements.
    for (const Case& k : cases) EXPECT_EQ(failure(k.sql), k.code) << k.sql << ": " << c.text();
}

// An object table: its columns are the attributes; one object of its type
// fills them all; REF and DEREF reach its rows, VALUE gives the object.
TEST_F(ObjectsTest, ObjectTablesAndRefs) {
    run("CREATE TABLE spots OF point_t");
    // This row comes in as a single object and the next one as three separate values. Both must
    // end up spread over the same columns.
    run("INSERT INTO spots VALUES (point_t(1, 2, 'one'))");
    run("INSERT INTO spots VALUES (3, 4, 'three')");
    EXPECT_EQ(c.rows("SELECT x, y, label FROM spots ORDER BY x"),
              (std::vector<std::vector<std::string>>{{"1", "2", "one"}, {"3", "4", "three"}}));
    run("CREATE TABLE marks (id NUMBER, r REF point_t)");
    // The table alias goes into REF, giving a reference to each row. The ids are copied from x and
    // are therefore 1 and 3, which lets the join below check that each reference leads to its own
    // row.
    run("INSERT INTO marks SELECT x, REF(s) FROM spots s");
    EXPECT_EQ(c.scalar("SELECT m.id FROM marks m, spots s WHERE m.r = REF(s) AND s.label = 'three'"), "3");
    // Comparing ids as well as references would bring the count below 2 if the references had been
    // mixed up between the rows.
    EXPECT_EQ(c.scalar("SELECT count(*) FROM spots s, marks m WHERE m.r = REF(s) AND m.id = s.x"), "2");
    EXPECT_EQ(c.scalar("SELECT count(*) FROM marks m WHERE DEREF(m.r) IS NOT NULL"), "2");
    // Nothing holds the row back although a mark refers to it. The mark stays, its DEREF gives
    // NULL, and the other mark still reaches its object.
    run("DELETE FROM spots WHERE x = 3");
    EXPECT_EQ(c.scalar("SELECT count(*) FROM marks m WHERE DEREF(m.r) IS NULL"), "1") << "a dangling REF";
}

// The dictionary's views of the user's types, their attributes, methods
// and collection types.
TEST_F(ObjectsTest, DictionaryViews) {
    // This type adds what the fixture's types lack: methods of both kinds, and NOT FINAL, which
    // the view must show as NO in its final column.
    run("CREATE TYPE shape_t AS OBJECT (name VARCHAR2(20), MEMBER FUNCTION area RETURN NUMBER, "
        "STATIC PROCEDURE tidy(how IN NUMBER)) NOT FINAL");
    // The names come back in upper case because they were created without quotes. A collection has
    // no attributes of its own, so NUMS_T counts 0.
    EXPECT_EQ(c.rows("SELECT type_name, typecode, attributes, methods, final, instantiable, incomplete "
                     "FROM user_types ORDER BY type_name"),
              (std::vector<std::vector<std::string>>{{"NUMS_T", "COLLECTION", "0", "0", "YES", "YES", "NO"},
                                                     {"POINT_T", "OBJECT", "3", "0", "YES", "YES", "NO"},
                                                     {"SHAPE_T", "OBJECT", "1", "2", "NO", "YES", "NO"}}));
    // A number without declared limits has NULL for precision and scale, and length is filled only
    // for the text attribute.
    EXPECT_EQ(c.rows("SELECT attr_name, attr_type_name, length, precision, scale, attr_no FROM user_type_attrs "
                     "WHERE type_name = 'POINT_T' ORDER BY attr_no"),
              (std::vector<std::vector<std::string>>{{"X", "NUMBER", "<null>", "<null>", "<null>", "1"},
                                                     {"Y", "NUMBER", "<null>", "5", "2", "2"},
                                                     {"LABEL", "VARCHAR2", "10", "<null>", "<null>", "3"}}));
    // AREA declares no parameter but counts 1, because a member function receives SELF. TIDY is
    // static and gets no SELF, so its 1 is the declared `how`. Results tell the function, with 1,
    // from the procedure, with 0.
    EXPECT_EQ(c.rows("SELECT method_name, method_type, parameters, results FROM user_type_methods "
                     "WHERE type_name = 'SHAPE_T' ORDER BY method_no"),
              (std::vector<std::vector<std::string>>{{"AREA", "PUBLIC", "1", "1"}, {"TIDY", "PUBLIC", "1", "0"}}));
    EXPECT_EQ(c.rows("SELECT type_name, coll_type, upper_bound, elem_type_name FROM user_coll_types"),
              (std::vector<std::vector<std::string>>{{"NUMS_T", "VARYING ARRAY", "3", "NUMBER"}}));
}

// Another user uses, and sees, a type only with EXECUTE on it.
TEST_F(ObjectsTest, AnotherUserNeedsExecute) {
    // Three sessions take part: `admin` makes the user, `other` is that user, and the fixture's
    // `c` owns the types and so gives and takes back the right.
    Connection admin, other;
    ASSERT_EQ(admin.logon("db1", "system", enginetest::kTestPassword), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(admin.exec("CREATE USER reader IDENTIFIED BY rpw1"), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(admin.exec("GRANT CONNECT, RESOURCE TO reader"), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(other.logon("db1", "reader", "rpw1"), ZDX_SUCCESS) << other.text();
    // Answers with the kind of object found, or with the error code made negative. The sign keeps
    // the two apart, so one comparison checks both whether the describe worked and what it said.
    auto describes = [&](const char* name) {
        ZDXDescribe* ds = nullptr;
        ZDXHandleAlloc(other.env, reinterpret_cast<void**>(&ds), ZDX_HTYPE_DESCRIBE, 0, nullptr);
        int32_t rc = ZDXDescribeAny(other.svc, other.err, const_cast<char*>(name), static_cast<uint32_t>(strlen(name)),
                                    ZDX_OTYPE_NAME, 1, ZDX_PTYPE_UNK, ds);
        uint8_t kind = 0;
        void* object = nullptr;
        // The kind is reached in two steps: the describe handle gives the parameter of the object,
        // and that parameter gives its kind. Both are skipped after a failure, and the handle is
        // freed either way.
        if (rc == ZDX_SUCCESS) ZDXAttrGet(ds, ZDX_HTYPE_DESCRIBE, &object, nullptr, ZDX_ATTR_PARAM, other.err);
        if (object) ZDXAttrGet(object, ZDX_DTYPE_PARAM, &kind, nullptr, ZDX_ATTR_PTYPE, other.err);
        ZDXHandleFree(ds, ZDX_HTYPE_DESCRIBE);
        return rc == ZDX_SUCCESS ? static_cast<int32_t>(kind) : -other.code();
    };
    // The code is the same 902 that a type which doesn't exist gets, so the answer doesn't tell
    // the user that the type is there.
    EXPECT_EQ(other.exec("CREATE TABLE mine (p tester.point_t)"), ZDX_ERROR);
    EXPECT_EQ(other.code(), 902);
    EXPECT_EQ(describes("tester.point_t"), -4043);
    EXPECT_EQ(other.scalar("SELECT count(*) FROM all_types WHERE owner = 'TESTER'"), "0");
    // The owner grants the right while `other` stays logged on, so it has to take effect in a
    // session that was refused just before.
    run("GRANT EXECUTE ON point_t TO reader");
    EXPECT_EQ(describes("tester.point_t"), ZDX_PTYPE_TYPE);
    // A quoted name is taken as written, so it must be in upper case to match the stored name. The
    // unquoted form above reaches the same type.
    EXPECT_EQ(describes("TESTER.\"POINT_T\""), ZDX_PTYPE_TYPE);
    // The owner also has NUMS_T, but the view shows only the type that was granted.
    EXPECT_EQ(other.scalar("SELECT type_name FROM all_types WHERE owner = 'TESTER'"), "POINT_T");
    EXPECT_EQ(other.exec("CREATE TABLE mine (p tester.point_t)"), ZDX_SUCCESS) << other.text();
    EXPECT_EQ(other.exec("INSERT INTO mine VALUES (tester.point_t(1, 2, 'x'))"), ZDX_SUCCESS) << other.text();
    EXPECT_EQ(other.scalar("SELECT m.p.label FROM mine m"), "x");
    EXPECT_EQ(describes("tester.nums_t"), -4043) << "a grant on one type is not one on another";
    // The reader's table still uses the type, yet describing it is refused again as soon as the
    // right is gone.
    run("REVOKE EXECUTE ON point_t FROM reader");
    EXPECT_EQ(describes("tester.point_t"), -4043);
}

}  // namespace

namespace {

using zdxtest::TesterTest;

// Derives from the common fixture directly, so these tests start without the two types that
// ObjectsTest makes.
class MethodsTest : public TesterTest {
protected:
    void run(const std::string& sql) { ASSERT_EQ(c.exec(sql), ZDX_SUCCESS) << sql << ": " << c.text(); }
};

// Methods run in Kavel from the type body: a member function reads SELF's
// attributes, a static function builds an object, a user constructor sets
// them; SQL and a Kavel block call them alike.
TEST_F(MethodsTest, BodiesRunFromSqlAndKavel) {
    // The specification only declares the methods. The body that follows repeats each signature
    // and gives it its code.
    run("CREATE TYPE vec_t AS OBJECT (x NUMBER, y NUMBER, "
        "CONSTRUCTOR FUNCTION vec_t(both NUMBER) RETURN SELF AS RESULT, "
        "MEMBER FUNCTION len2 RETURN NUMBER, STATIC FUNCTION unit RETURN vec_t)");
    // The number of arguments picks the constructor: one value calls the user's own, which sets
    // both attributes, and two values call the default one, as `unit` does with vec_t(1, 0). The
    // member function names x and y without SELF.
    run("CREATE TYPE BODY vec_t AS "
        "CONSTRUCTOR FUNCTION vec_t(both NUMBER) RETURN SELF AS RESULT IS BEGIN SELF.x := both; SELF.y := both; "
        "RETURN; END; "
        "MEMBER FUNCTION len2 RETURN NUMBER IS BEGIN RETURN x * x + y * y; END; "
        "STATIC FUNCTION unit RETURN vec_t IS BEGIN RETURN vec_t(1, 0); END; END;");
    run("CREATE TABLE vecs (id NUMBER, v vec_t)");
    run("INSERT INTO vecs VALUES (1, vec_t(3, 4))");
    run("INSERT INTO vecs VALUES (2, vec_t(2))");
    // The first row gives 3 * 3 + 4 * 4 = 25. The second was built from the single value 2 and
    // gives 2 * 2 + 2 * 2 = 8, which shows that both attributes were set.
    EXPECT_EQ(c.rows("SELECT id, t.v.len2() FROM vecs t ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"1", "25"}, {"2", "8"}}));
    // A static function is called on the type's name, as there is no object yet for it to work on.
    run("INSERT INTO vecs VALUES (3, vec_t.unit())");
    EXPECT_EQ(c.scalar("SELECT t.v.x || ',' || t.v.y FROM vecs t WHERE id = 3"), "1,0");
    run("CREATE TABLE results (n NUMBER)");
    // The attribute is changed after construction and before the call. The result must be 1 + 25 =
    // 26; with the original y it would be 5.
    run("DECLARE v vec_t := vec_t(1, 2); BEGIN v.y := 5; INSERT INTO results VALUES (v.len2()); END;");
    EXPECT_EQ(c.scalar("SELECT n FROM results"), "26");
}

}  // namespace

namespace {

// A dropped user's types go with it: a user made again under the name
// starts with none, and may make them anew.
TEST_F(ObjectsTest, DroppedUsersTypesGoWithIt) {
    // `again` is declared here but logs on only after the user has been made a second time.
    Connection admin, again;
    ASSERT_EQ(admin.logon("db1", "system", enginetest::kTestPassword), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(admin.exec("CREATE USER passer IDENTIFIED BY ppw1"), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(admin.exec("GRANT CONNECT, RESOURCE TO passer"), ZDX_SUCCESS) << admin.text();
    {
        // This connection ends with its block, so the user has no session open here when it is
        // dropped.
        Connection first;
        ASSERT_EQ(first.logon("db1", "passer", "ppw1"), ZDX_SUCCESS) << first.text();
        ASSERT_EQ(first.exec("CREATE TYPE kept_t AS OBJECT (a NUMBER)"), ZDX_SUCCESS) << first.text();
        // An object table depends on the type, so the drop has to remove both of them.
        ASSERT_EQ(first.exec("CREATE TABLE kept_rows OF kept_t"), ZDX_SUCCESS) << first.text();
    }
    ASSERT_EQ(admin.exec("DROP USER passer CASCADE"), ZDX_SUCCESS) << admin.text();
    // The new password differs from the first, so the logon below can only succeed as the user
    // made anew.
    ASSERT_EQ(admin.exec("CREATE USER passer IDENTIFIED BY ppw2"), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(admin.exec("GRANT CONNECT, RESOURCE TO passer"), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(again.logon("db1", "passer", "ppw2"), ZDX_SUCCESS) << again.text();
    EXPECT_EQ(again.scalar("SELECT count(*) FROM user_types"), "0");
    // The type has its old name but a text attribute where the first had a number. If anything of
    // the old definition had survived, the insert of 'b' below would be held to NUMBER and fail.
    EXPECT_EQ(again.exec("CREATE TYPE kept_t AS OBJECT (b VARCHAR2(3))"), ZDX_SUCCESS) << again.text();
    EXPECT_EQ(again.exec("CREATE TABLE kept_rows OF kept_t"), ZDX_SUCCESS) << again.text();
    EXPECT_EQ(again.exec("INSERT INTO kept_rows VALUES ('b')"), ZDX_SUCCESS) << again.text();
}

}  // namespace

namespace {

// The type calls a client walks a column's type with: names, type codes,
// the attributes in order with their own types, a collection's kind,
// limit and element; another user's type only with EXECUTE.
TEST_F(ObjectsTest, TypeDescriptorsThroughTheCalls) {
    // The attributes cover three cases that a client must handle differently: an object, a
    // collection and XMLTYPE.
    run("CREATE TYPE holder_t AS OBJECT (p point_t, ns nums_t, doc XMLTYPE)");
    // Without a schema the length is given as 0 and the name is looked up for the session's own
    // user. The names are passed in upper case, the form in which they are stored.
    auto pin = [&](Connection& on, const char* schema, const char* name, ZDXType** t) {
        return ZDXTypeByName(on.env, on.err, on.svc, schema, schema ? static_cast<uint32_t>(strlen(schema)) : 0, name,
                             static_cast<uint32_t>(strlen(name)), nullptr, 0, 11, 0, t);
    };
    // A text call's answer with the length it gives back.
    uint32_t n = 0;
    // Reads `n` by reference when it is called. The ZDXType call in its argument has run by then
    // and set the length, so the string is built from that length and needs no terminator.
    auto text = [&n](const char* p) { return p ? std::string(p, n) : std::string("<null>"); };
    ZDXType* holder = nullptr;
    ASSERT_EQ(pin(c, nullptr, "HOLDER_T", &holder), ZDX_SUCCESS) << c.text();
    EXPECT_EQ(ZDXTypeTypeCode(c.env, c.err, holder), 108);
    EXPECT_EQ(text(ZDXTypeName(c.env, c.err, holder, &n)), "HOLDER_T");
    EXPECT_EQ(text(ZDXTypeSchema(c.env, c.err, holder, &n)), "TESTER");
    ASSERT_EQ(ZDXTypeAttrs(c.env, c.err, holder), 3u);
    // Each attribute states its code twice, once as the element reports it and once as its own
    // type descriptor does, because the two come from different calls and must agree.
    struct Want {
        const char* name;
        uint16_t code;
        const char* typeName;
        uint16_t typeCode;
    } wants[] = {{"P", 108, "POINT_T", 108}, {"NS", 122, "NUMS_T", 122}, {"DOC", 58, "XMLTYPE", 58}};
    ZDXTypeIter* it = nullptr;
    // The iterator keeps its place between calls, so the loop must ask for the attributes in the
    // order of their declaration.
    ASSERT_EQ(ZDXTypeIterNew(c.env, c.err, holder, &it), ZDX_SUCCESS);
    for (const Want& w : wants) {
        ZDXTypeElem* e = nullptr;
        ASSERT_EQ(ZDXTypeAttrNext(c.env, c.err, it, &e), ZDX_SUCCESS) << w.name;
        EXPECT_EQ(text(ZDXTypeElemName(c.env, c.err, e, &n)), w.name);
        EXPECT_EQ(ZDXTypeElemTypeCode(c.env, c.err, e), w.code) << w.name;
        ZDXType* inner = nullptr;
        // This gives a descriptor of its own for the attribute's type, which is unpinned at the
        // end of each round.
        ASSERT_EQ(ZDXTypeElemType(c.env, c.err, e, &inner), ZDX_SUCCESS) << w.name;
        EXPECT_EQ(text(ZDXTypeName(c.env, c.err, inner, &n)), w.typeName);
        EXPECT_EQ(ZDXTypeTypeCode(c.env, c.err, inner), w.typeCode) << w.name;
        // Kind, limit and element are asked only of the collection. The limit of 3 is the one from
        // the fixture's VARRAY(3).
        if (w.code == 122) {
            EXPECT_EQ(ZDXTypeCollTypeCode(c.env, c.err, inner), 247);
            EXPECT_EQ(ZDXTypeCollSize(c.env, c.err, inner), 3u);
            ZDXTypeElem* element = nullptr;
            ASSERT_EQ(ZDXTypeCollElem(c.env, c.err, inner, &element), ZDX_SUCCESS);
            EXPECT_EQ(ZDXTypeElemTypeCode(c.env, c.err, element), 2) << "NUMBER";
        }
        ZDXObjectUnpin(c.env, c.err, inner);
    }
    // After the three attributes the iterator must report that there are no more, which is how a
    // client without the count knows when to stop.
    ZDXTypeElem* past = nullptr;
    EXPECT_EQ(ZDXTypeAttrNext(c.env, c.err, it, &past), ZDX_NO_DATA);
    // The iterator was made from the holder's descriptor, so it is released before that descriptor
    // is unpinned.
    ZDXTypeIterFree(c.env, c.err, it);
    ZDXObjectUnpin(c.env, c.err, holder);

    Connection admin, other;
    ASSERT_EQ(admin.logon("db1", "system", enginetest::kTestPassword), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(admin.exec("CREATE USER reader IDENTIFIED BY rpw1"), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(admin.exec("GRANT CONNECT TO reader"), ZDX_SUCCESS) << admin.text();
    ASSERT_EQ(other.logon("db1", "reader", "rpw1"), ZDX_SUCCESS) << other.text();
    ZDXType* seen = nullptr;
    // The answer is 4043, the same as the describe call gives without the right, so both ways of
    // asking about a type agree.
    EXPECT_EQ(pin(other, "TESTER", "HOLDER_T", &seen), ZDX_ERROR);
    EXPECT_EQ(other.code(), 4043);
    // The grant is on holder_t alone. Pinning it must work although the reader has no right of its
    // own on point_t or nums_t.
    run("GRANT EXECUTE ON holder_t TO reader");
    ASSERT_EQ(pin(other, "TESTER", "HOLDER_T", &seen), ZDX_SUCCESS) << other.text();
    ZDXObjectUnpin(other.env, other.err, seen);
}

}  // namespace

namespace {

// A type replaced in one session is the new one in another session, whose
// kept translation of a statement over the old type goes with it.
TEST_F(ObjectsTest, AReplacedTypeIsSeenNewEverywhere) {
    // The second session belongs to the same user, so rights play no part and only the change of
    // the type can alter its answers.
    Connection second;
    ASSERT_EQ(second.logon("db1", "tester", enginetest::kTestPassword), ZDX_SUCCESS) << second.text();
    // The text is kept in a constant because the same statement must run before and after the
    // change: the first run lets the session keep a translation, and the second shows whether it
    // is still used.
    const std::string old = "SELECT count(*) FROM dual WHERE point_t(1, 2, 'a') IS NOT NULL";
    EXPECT_EQ(second.scalar(old), "1");
    // The new type has two attributes where the old had three, so the default constructor now
    // takes two arguments and the old call fails on the count.
    run("CREATE OR REPLACE TYPE point_t AS OBJECT (x NUMBER, y NUMBER)");
    EXPECT_EQ(second.exec(old), ZDX_ERROR);
    EXPECT_EQ(second.code(), 2315) << "the old constructor is gone";
    // The session stays usable after the error and finds the new constructor without logging on
    // again.
    EXPECT_EQ(second.scalar("SELECT count(*) FROM dual WHERE point_t(3, 4) IS NOT NULL"), "1") << second.text();
}

}  // namespace
