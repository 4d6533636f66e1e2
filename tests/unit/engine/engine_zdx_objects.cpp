// User-defined types in SQL: CREATE TYPE and its errors, constructors,
// attribute access, collections, object tables and REFs, rights and
// DROP TYPE with dependents.
#include "zdx_test_support.h"

namespace {

using zdxtest::TesterTest;

class ObjectsTest : public TesterTest {
protected:
    void run(const std::string& sql) { ASSERT_EQ(c.exec(sql), ZDX_SUCCESS) << sql << ": " << c.text(); }
};

TEST_F(ObjectsTest, Scratch) {
    run("CREATE TYPE point_t AS OBJECT (x NUMBER, y NUMBER(5,2), label VARCHAR2(10))");
    run("CREATE TABLE shapes (id NUMBER, pos point_t)");
    run("INSERT INTO shapes VALUES (1, point_t(1.5, 2.125, 'a''b'))");
    run("INSERT INTO shapes VALUES (2, NULL)");
    EXPECT_EQ(c.scalar("SELECT s.pos.x FROM shapes s WHERE id = 1"), "1.5");
    EXPECT_EQ(c.scalar("SELECT s.pos.y FROM shapes s WHERE id = 1"), "2.13");
    EXPECT_EQ(c.scalar("SELECT s.pos.label FROM shapes s WHERE id = 1"), "a'b");
    EXPECT_EQ(c.scalar("SELECT count(*) FROM shapes s WHERE s.pos.x = 1.5"), "1");
    EXPECT_EQ(c.scalar("SELECT s.pos.x FROM shapes s WHERE id = 2"), "<null>");
}

}  // namespace
