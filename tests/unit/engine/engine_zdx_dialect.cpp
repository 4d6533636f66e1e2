// The dialect as a user meets it through the call interface: operator
// precedence, what is NULL, names, arithmetic errors and what lies outside
// the dialect.
#include <string>

#include "zdx_test_support.h"

namespace {


// Tests run single statements on c. scalar gives the one value as text, with NULL shown as <null>,
// and failure gives the error code, or 0 when the statement succeeds.
class ZdxDialect : public zdxtest::TesterTest {};

// Arithmetic binds tighter than ||: 'x' || 1 + 2 adds first and gives x3. Division keeps its
// fraction, and an empty string is NULL, also when trimming produced it.
TEST_F(ZdxDialect, ValuesOfExpressions) {
    struct Case {
        const char* expression;
        const char* value;
    } cases[] = {
        {"1 + 2 || 'x'", "3x"},
        {"'x' || 1 + 2", "x3"},
        {"2 * 3 + 4 || '!'", "10!"},
        {"7 / 2", "3.5"},
        {"N''", "<null>"},
        {"q'[]'", "<null>"},
        {"TRIM('  ')", "<null>"},
        {"NVL(LTRIM('  '), 'gone')", "gone"},
        {"CASE WHEN 1 = 1 AND NOT 2 = 3 THEN 'yes' END", "yes"},
    };
    for (const auto& k : cases) EXPECT_EQ(c.scalar(std::string("SELECT ") + k.expression + " FROM dual"), k.value) << k.expression;
}

TEST_F(ZdxDialect, ErrorsInsteadOfSilentValues) {
    // The unquoted label is stored as LABEL, while the quoted x keeps its lower case. So "LABEL"
    // is found, but "label" and the unquoted X, which folds to upper case, are not. The table
    // stays empty, so the 904s don't depend on reading a row.
    ASSERT_EQ(c.exec("CREATE TABLE items (label VARCHAR2(10), \"x\" NUMBER)"), ZDX_SUCCESS) << c.text();
    struct Case {
        const char* sql;
        int32_t code;
    } cases[] = {
        {"SELECT 1/0 FROM dual", 1476},
        {"SELECT 'abc' + 1 FROM dual", 1722},
        {"SELECT \"LABEL\", \"x\" FROM items", 0},
        {"SELECT \"label\" FROM items", 904},
        {"SELECT X FROM items", 904},
        {"SELECT nosuch FROM items i WHERE i.label = 'a'", 904},
        {"SELECT label FROM items /* never closed", 1742},
        {"SELECT label FROM items WHERE label = ", 936},
        {"SELECT `label` FROM items", 911},
        {"SELECT label FROM items WHERE label = @p", 911},
        {"SELECT label FROM items WHERE label = $p", 911},
        {"SELECT label FROM items LIMIT 1", 3001},
        {"SELECT label FROM items WHERE label GLOB 'a*'", 3001},
    };
    for (const auto& k : cases) EXPECT_EQ(failure(k.sql), k.code) << k.sql << ": " << c.text();
}

}  // namespace

namespace {

TEST_F(ZdxDialect, WritesKeepToTheDeclaredTypes) {
    ASSERT_EQ(c.exec("CREATE TABLE stock (code CHAR(4), label VARCHAR2(3 CHAR), tag VARCHAR2(3), "
                     "price NUMBER(5,2), round_to NUMBER(4,-2), qty NUMBER NOT NULL)"),
              ZDX_SUCCESS)
        << c.text();
    // The writes run in order, and the updates need the row with qty 1 from the first. Values are
    // rounded before the range check: 999.995 becomes 1000.00, too large for NUMBER(5,2), while
    // -999.994 becomes -999.99 and fits. Scale -2 rounds to hundreds, 1249 to 1200. In three bytes
    // 'äö' does not fit, as it takes four; in three characters 'äöü' does.
    struct Case {
        const char* sql;
        int32_t code;
    } writes[] = {
        {"INSERT INTO stock VALUES ('ab', 'äöü', 'xyz', 123.456, 1249, 1)", 0},
        {"INSERT INTO stock (qty, price, round_to) VALUES (2, -999.994, 99949)", 0},
        {"INSERT INTO stock (qty, label) VALUES (3, 'abcd')", 12899},
        {"INSERT INTO stock (qty, tag) VALUES (3, 'äö')", 12899},
        {"INSERT INTO stock (qty, price) VALUES (3, 999.995)", 1438},
        {"INSERT INTO stock (qty, price) VALUES (3, 'cheap')", 1722},
        {"INSERT INTO stock (qty, round_to) VALUES (3, 999950)", 1438},
        {"INSERT INTO stock (price) VALUES (1)", 1400},
        {"UPDATE stock SET price = 1000 WHERE qty = 1", 1438},
        {"UPDATE stock SET tag = 'wxyz' WHERE qty = 1", 12899},
    };
    for (const auto& w : writes) EXPECT_EQ(failure(w.sql), w.code) << w.sql << ": " << c.text();
    // Runs the statement again because the later cases of the loop have replaced its error text.
    EXPECT_EQ(failure("INSERT INTO stock (qty, label) VALUES (3, 'abcd')"), 12899);
    EXPECT_NE(c.text().find("\"TESTER\".\"STOCK\".\"LABEL\" (actual: 4, maximum: 3)"), std::string::npos) << c.text();
    // Two rows are left, since the refused writes stored nothing. The bar makes the blank padding
    // of CHAR(4) visible, and a NULL code adds nothing to it.
    EXPECT_EQ(c.rows("SELECT code || '|', label, price, round_to FROM stock ORDER BY qty"),
              (std::vector<std::vector<std::string>>{{"ab  |", "äöü", "123.46", "1200"},
                                                     {"|", "<null>", "-999.99", "99900"}}));
}

}  // namespace
