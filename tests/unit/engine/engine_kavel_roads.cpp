// A block's expressions have two roads, the executor's own evaluation and
// a SELECT of the expression from DUAL: both must give the same value (its
// form too: an integer, a number key, text) and the same error.  Random
// scalar expressions from a fixed seed, and a table of the cases where the
// SQL road's rules are least obvious, are evaluated by each road over the
// same locals and binds, and compared value for value and record for
// record.
#include <cstring>
#include <random>
#include <sstream>

#include "engine/kavel/kvlint.h"
#include "engine/functions.h"
#include "engine/numeric.h"
#include "engine/statement.h"
#include "platform/zdx/zdx_internal.h"
#include "zdx_test_support.h"

namespace {

#ifdef ZENDAL_TEST_HOOKS

using zeng::Value;

Value intValue(int64_t i) {
    Value v;
    v.type = SQLITE_INTEGER;
    v.i = i;
    return v;
}
Value textValue(std::string t) {
    Value v;
    v.type = SQLITE_TEXT;
    v.bytes = std::move(t);
    return v;
}
Value keyValue(const char* text) {
    znum::Number n;
    EXPECT_EQ(znum::numFromText(text, n), znum::Status::ok);
    uint8_t key[zeng::kNumberKeyBytes];
    size_t len = zeng::numberKey(n, key);
    Value v;
    v.type = SQLITE_BLOB;
    v.bytes.assign(reinterpret_cast<const char*>(key), len);
    v.subtype = zeng::kSubtypeNumber;
    return v;
}
// A DATE as a date function gives it: its stored form, marked.
Value dateValue(const char* iso) {
    Value v = textValue(iso);
    v.subtype = zeng::kSubtypeDate;
    return v;
}
Value doubleValue(double d) {
    Value v;
    v.type = SQLITE_FLOAT;
    v.d = d;
    return v;
}

// The block's inputs, by bind name: the locals take theirs through their
// declarations, the placeholders P1..P4 are read as they are.
using Inputs = std::vector<std::pair<std::string, Value>>;

const char* const kDeclarations =
    "DECLARE n1 NUMBER := :N1; n2 NUMBER := :N2; i1 PLS_INTEGER := :I1; t1 VARCHAR2(100) := :T1; "
    "t2 VARCHAR2(100) := :T2; f1 BOOLEAN := :F1; d1 DATE := :D1; ";

std::vector<Inputs> inputSets() {
    return {
        {{"N1", intValue(7)}, {"N2", keyValue("2.5")}, {"I1", intValue(0)}, {"T1", textValue("abc")},
         {"T2", textValue("12")}, {"F1", intValue(1)}, {"D1", dateValue("2024-02-29 12:00:00")},
         {"P1", intValue(3)}, {"P2", keyValue("-0.125")},
         {"P3", textValue(" 7 ")}, {"P4", Value{}}},
        {{"N1", Value{}}, {"N2", intValue(-3)}, {"I1", intValue(5)}, {"T1", Value{}},
         {"T2", textValue("2024-01-02 03:04:05")}, {"F1", intValue(0)}, {"D1", Value{}}, {"P1", intValue(0)},
         {"P2", keyValue("12345678901234567890.123")}, {"P3", textValue("1e2")}, {"P4", doubleValue(0.5)}},
        {{"N1", keyValue("1E+30")}, {"N2", intValue(0)}, {"I1", intValue(-2)}, {"T1", textValue("ABC def")},
         {"T2", textValue("0")}, {"F1", Value{}}, {"D1", dateValue("0001-01-01 00:00:00")}, {"P1", intValue(-9)},
         {"P2", keyValue("3")},
         {"P3", textValue("x")}, {"P4", intValue(2147483648)}},
    };
}

struct Outcome {
    Value v;
    std::vector<zeng::DiagRecord> errors;
};

std::string describe(const Outcome& o) {
    std::ostringstream out;
    if (!o.errors.empty()) {
        for (const auto& r : o.errors) out << "error " << r.code << " " << r.text << "; ";
        return out.str();
    }
    const Value& v = o.v;
    out << "type " << v.type << " subtype " << v.subtype << " tag " << static_cast<int>(v.tag);
    if (v.type == SQLITE_INTEGER) out << " int " << v.i;
    if (v.type == SQLITE_FLOAT) out << " double " << v.d;
    if (v.type == SQLITE_TEXT && v.bytes.size() <= 80) out << " text '" << v.bytes << "'";
    if (v.type == SQLITE_TEXT && v.bytes.size() > 80)
        out << " text of " << v.bytes.size() << " bytes '" << v.bytes.substr(0, 40) << "...'";
    if (v.type == SQLITE_BLOB) {
        znum::Number n;
        out << " blob";
        if (zeng::numberFromKey(v.bytes.data(), v.bytes.size(), n)) out << " key " << znum::numToString(n);
        else out << " of " << v.bytes.size() << " bytes";
    }
    return out.str();
}

bool same(const Outcome& a, const Outcome& b) {
    if (a.errors.size() != b.errors.size()) return false;
    for (size_t k = 0; k < a.errors.size(); ++k)
        if (a.errors[k].code != b.errors[k].code || a.errors[k].text != b.errors[k].text) return false;
    if (!a.errors.empty()) return true;
    const Value &x = a.v, &y = b.v;
    return x.type == y.type && x.subtype == y.subtype && x.tag == y.tag && x.bytes == y.bytes &&
           (x.type != SQLITE_INTEGER || x.i == y.i) && (x.type != SQLITE_FLOAT || std::memcmp(&x.d, &y.d, sizeof x.d) == 0);
}

class KavelRoads : public zdxtest::TesterTest {
protected:
    void SetUp() override {
        TesterTest::SetUp();
        s = zdxi::sessionOf(c.svc, c.err);
        ASSERT_NE(s, nullptr);
    }

    struct Run {
        const Inputs* inputs;
        const std::vector<std::string>* slots;
        Outcome* out;
    };

    // `expr` assigned to :R in a block over the inputs, by one road.
    Outcome evaluate(const std::string& expr, const Inputs& inputs, bool sqlRoad) {
        zeng::kavel::stateOf(*s).sqlRoadOnly = sqlRoad;
        Outcome o;
        std::string text = std::string(kDeclarations) + "BEGIN :R := " + expr + "; END;";
        std::unique_ptr<zeng::Statement> st;
        zeng::Diag d;
        EXPECT_EQ(zeng::prepareStatement(*s, text, st, d), zeng::kOk);
        EXPECT_EQ(zeng::statementPlaceholders(*st, d), zeng::kOk);
        Run run{&inputs, &st->tr.slotNames, &o};
        zeng::BindSource b;
        b.ctx = &run;
        b.get = [](void* ctx, size_t slot, uint32_t, Value& out, zeng::Diag&) -> int {
            auto* r = static_cast<Run*>(ctx);
            for (const auto& [name, v] : *r->inputs)
                if (name == (*r->slots)[slot]) {
                    out = v;
                    return zeng::kOk;
                }
            return zeng::kNoData;   // :R is written, never read
        };
        b.put = [](void* ctx, size_t, const Value& v, zeng::Diag&) -> int {
            static_cast<Run*>(ctx)->out->v = v;
            return zeng::kOk;
        };
        uint64_t before = zeng::kavel::stateOf(*s).nativeEvaluations;
        if (zeng::executeStatement(*st, b, 1, 0, d) != zeng::kOk) o.errors = d.records;
        // The declarations' placeholders are read natively too.
        if (!sqlRoad && zeng::kavel::stateOf(*s).nativeEvaluations - before > kDeclared) ++nativeRuns;
        zeng::kavel::stateOf(*s).sqlRoadOnly = false;
        return o;
    }

    // Both roads over every input set; a failure names the expression.
    void compareRoads(const std::string& expr) {
        for (const Inputs& in : sets) {
            Outcome native = evaluate(expr, in, false), sql = evaluate(expr, in, true);
            EXPECT_TRUE(same(native, sql)) << (expr.size() > 200 ? expr.substr(0, 200) + "..." : expr) << "\n native: "
                                           << describe(native) << "\n SQL:    " << describe(sql);
        }
    }

    static constexpr uint64_t kDeclared = 7;   // the locals of kDeclarations
    zeng::Session* s = nullptr;
    std::vector<Inputs> sets = inputSets();
    uint64_t nativeRuns = 0;   // runs whose expression the native road answered
};

// A random scalar expression of the forms the native road covers, with
// some it does not (which both roads then take through SQL).
class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    std::string expr(int depth) {
        if (depth <= 0 || pick(5) == 0) return leaf();
        switch (pick(14)) {
        case 0: return wrap(expr(depth - 1) + " " + one({"+", "-", "*", "/"}) + " " + expr(depth - 1));
        case 1: return wrap(expr(depth - 1) + " || " + expr(depth - 1));
        case 2: return wrap(expr(depth - 1) + " " + one({"=", "<>", "!=", "<", "<=", ">", ">="}) + " " + expr(depth - 1));
        case 3: return wrap(expr(depth - 1) + " " + one({"AND", "OR"}) + " " + expr(depth - 1));
        case 4: return wrap(one({"NOT ", "- ", "+ "}) + expr(depth - 1));
        case 5: return wrap(expr(depth - 1) + one({" IS NULL", " IS NOT NULL"}));
        case 6:
            return wrap(expr(depth - 1) + one({" BETWEEN ", " NOT BETWEEN "}) + expr(depth - 1) + " AND " +
                        expr(depth - 1));
        case 7: {
            std::string list;
            for (int k = 0, n = 1 + pick(4); k < n; ++k) list += (k ? ", " : "") + expr(depth - 1);
            return wrap(expr(depth - 1) + one({" IN (", " NOT IN ("}) + list + ")");
        }
        case 8: {
            bool simple = pick(2) == 0;
            std::string e = simple ? "CASE " + expr(depth - 1) : std::string("CASE");
            for (int k = 0, n = 1 + pick(2); k < n; ++k) e += " WHEN " + expr(depth - 1) + " THEN " + expr(depth - 1);
            if (pick(2)) e += " ELSE " + expr(depth - 1);
            return e + " END";
        }
        default: return call(depth - 1);
        }
    }

    // Expressions of one type each, as block code writes them: a number,
    // a text, a condition.
    std::string num(int depth) {
        if (depth <= 0 || pick(4) == 0)
            return one({"n1", "n2", "i1", ":P1", ":P2", "0", "1", "3", "7", "-2", "2.5", ".125", "1e3", "100000"});
        switch (pick(9)) {
        case 0:
        case 1: return wrap(num(depth - 1) + " " + one({"+", "-", "*", "/"}) + " " + num(depth - 1));
        case 2: return "- " + wrap(num(depth - 1));
        case 3:
            return std::string(one({"ABS(", "CEIL(", "FLOOR(", "SIGN(", "SQRT(", "ROUND(", "TRUNC("})) + num(depth - 1) + ")";
        case 4: return std::string(one({"MOD(", "ROUND(", "TRUNC(", "NVL(", "GREATEST(", "LEAST("})) + num(depth - 1) + ", " +
                       num(depth - 1) + ")";
        case 5: return "CASE WHEN " + cond(depth - 1) + " THEN " + num(depth - 1) + " ELSE " + num(depth - 1) + " END";
        case 6: return "LENGTH(" + text(depth - 1) + ")";
        case 7: return "TO_NUMBER(" + one({"t2", "'7'", "' 12 '", ":P3"}) + ")";
        default: return "COALESCE(" + num(depth - 1) + ", " + num(depth - 1) + ")";
        }
    }
    std::string text(int depth) {
        if (depth <= 0 || pick(4) == 0) return one({"t1", "t2", ":P3", "'abc'", "'x y'", "'7'", "NULL"});
        switch (pick(6)) {
        case 0:
        case 1: return wrap(text(depth - 1) + " || " + (pick(2) ? text(depth - 1) : num(depth - 1)));
        case 2: return std::string(one({"UPPER(", "LOWER("})) + text(depth - 1) + ")";
        case 3: return "SUBSTR(" + text(depth - 1) + ", " + num(depth - 1) + (pick(2) ? ", " + num(depth - 1) : "") + ")";
        case 4: return "NVL(" + text(depth - 1) + ", " + text(depth - 1) + ")";
        default: return "CASE " + num(depth - 1) + " WHEN " + num(depth - 1) + " THEN " + text(depth - 1) + " ELSE " +
                        text(depth - 1) + " END";
        }
    }
    std::string cond(int depth) {
        // The divisions fail where i1 or n2 is 0: beside AND and OR they
        // show whether the right operand runs.
        if (depth <= 0 || pick(5) == 0)
            return one({"f1", "TRUE", "FALSE", "n1 IS NULL", "t1 IS NOT NULL", "1 / i1 > 0", "n1 / n2 < 1"});
        switch (pick(8)) {
        case 0:
        case 1: return wrap(num(depth - 1) + " " + one({"=", "<>", "<", "<=", ">", ">="}) + " " + num(depth - 1));
        case 2: return wrap(text(depth - 1) + " " + one({"=", "<>", "<", ">"}) + " " + text(depth - 1));
        case 3: return wrap(cond(depth - 1) + " " + one({"AND", "OR"}) + " " + cond(depth - 1));
        case 7:   // a right operand that fails, which runs only when the left does not decide
            return wrap(cond(depth - 1) + " " + one({"AND", "OR"}) + " " + one({"1 / i1 > 0", "n1 / n2 < 1"}));
        case 4: return "NOT " + wrap(cond(depth - 1));
        case 5: return wrap(num(depth - 1) + " BETWEEN " + num(depth - 1) + " AND " + num(depth - 1));
        default: return wrap(num(depth - 1) + " IN (" + num(depth - 1) + ", " + num(depth - 1) + (pick(2) ? ", 7" : "") + ")");
        }
    }

private:
    std::mt19937 rng_;

    int pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
    std::string one(std::initializer_list<const char*> options) {
        auto it = options.begin();
        std::advance(it, pick(static_cast<int>(options.size())));
        return *it;
    }
    std::string wrap(const std::string& e) { return pick(2) ? "(" + e + ")" : e; }

    std::string leaf() {
        static const char* const kLeaves[] = {
            "n1", "n2", "i1", "t1", "t2", "f1", "d1", ":P1", ":P2", ":P3", ":P4", "0", "1", "2", "7", "00", "2147483648",
            "1.5", ".25", "1e3", "0.0", "'abc'", "'7'", "' 12 '", "''", "NULL", "TRUE", "FALSE", "'2024-01-02 03:04:05'",
            "SQLCODE", "9223372036854775807"};
        return kLeaves[pick(static_cast<int>(std::size(kLeaves)))];
    }

    std::string call(int depth) {
        static const struct {
            const char* name;
            int min, max;
        } kCalls[] = {{"NVL", 2, 2},   {"NVL2", 3, 3},   {"COALESCE", 2, 3}, {"ABS", 1, 1},    {"ROUND", 1, 2},
                      {"TRUNC", 1, 2}, {"MOD", 2, 2},    {"CEIL", 1, 1},     {"FLOOR", 1, 1},  {"SIGN", 1, 1},
                      {"SQRT", 1, 1},  {"TO_NUMBER", 1, 1}, {"GREATEST", 1, 3}, {"LEAST", 1, 3}, {"LENGTH", 1, 1},
                      {"UPPER", 1, 1}, {"LOWER", 1, 1},  {"CONCAT", 2, 2},   {"SUBSTR", 2, 3}, {"INSTR", 2, 2},
                      {"LIKE_NOT", 0, 0}};
        const auto& c = kCalls[pick(static_cast<int>(std::size(kCalls)))];
        if (c.max == 0) return wrap(expr(depth) + " LIKE " + expr(depth));   // a form the native road leaves
        std::string e = std::string(c.name) + "(";
        for (int k = 0, n = c.min + pick(c.max - c.min + 1); k < n; ++k) e += (k ? ", " : "") + expr(depth);
        return e + ")";
    }
};

TEST_F(KavelRoads, RandomExpressionsAgree) {
    Generator g(20240611);
    constexpr int kExpressions = 200;
    for (int k = 0; k < kExpressions; ++k) {
        switch (k % 5) {
        case 0:
        case 1: compareRoads(g.num(3)); break;
        case 2: compareRoads(g.text(3)); break;
        case 3: compareRoads(g.cond(3)); break;
        default: compareRoads(g.expr(3)); break;   // anything goes: conversions, errors, the SQL road's share
        }
    }
    // Most of them must have been the native road's to answer.
    EXPECT_GT(nativeRuns, kExpressions * sets.size() / 2) << nativeRuns;
}

// The SQL road's rules where they are least obvious, each of which the
// native road must follow.
TEST_F(KavelRoads, TheSqlRoadsRulesHold) {
    const char* const kCases[] = {
        // A numeric local is a NUMBER, whole or not; a placeholder has no
        // type, and SQLite compares it with text apart from numbers.
        "n1 = '7'", "n2 = '2.5'", "n1 < 'abc'", "t1 > 4", "t2 = 12", "i1 = 0.0", ":P1 = '3'",
        // CASE is lazy, COALESCE too; NVL evaluates both sides; AND and OR
        // stop at the operand that decides, a literal one included.
        "CASE WHEN i1 = 0 THEN 0 ELSE 1 / i1 END", "COALESCE(5, 1 / i1)", "NVL(5, 1 / i1)",
        "i1 = 0 OR 1 / i1 > 1", "FALSE AND 1 / i1 = 1", "(0) AND 1 / i1 = 1", "0 = 1 AND 1 / i1 = 1",
        // In a CASE's condition too, NOT and BETWEEN around them included.
        "CASE WHEN i1 = 0 OR 1 / i1 > 1 THEN 'a' END", "CASE WHEN i1 <> 0 AND 1 / i1 > 1 THEN 'a' END",
        "CASE WHEN TRUE OR 1 / i1 > 1 THEN 'a' END", "CASE WHEN NOT (i1 = 0 OR 1 / i1 > 1) THEN 'a' END",
        "CASE WHEN i1 BETWEEN 1 AND 1 / i1 THEN 'a' ELSE 'b' END",
        // An IN of up to two items stops at the first equal one; more are
        // read before the operand.
        "i1 IN (0, 1 / i1)", "i1 IN (0, 1, 1 / i1)", "1 / i1 IN ('x' + 1, 2, 3)",
        // Numbers as text: a key's canonical text, SQLite's own for an integer.
        "'a' || n2 || .5 || 5 || (n1 + 1) || 1e3", "LENGTH(n2)", "UPPER(n2 * 2)", "SUBSTR(n2 / 4, 2)",
        // Errors and their order: arguments before the operation.
        "t1 + 1 / 0", "1 / 0 + t1", "NVL(t1 + 1, 1 / 0)", "SQRT(-n1)", "MOD(t1, 2)", "ROUND(n2, 'x')",
        "GREATEST(n1, t1)", "GREATEST(t1, 'b', 'a')",
        // Text and NULL rules, the text limit of a chain of literals.
        "t1 || NULL || ''", "CONCAT(NULL, NULL)", "SUBSTR(t1, -2)", "NVL2(t1, 'set', 'unset')",
        "CASE t2 WHEN 12 THEN 'twelve' WHEN '12' THEN 'text' END", "-(-i1)", "- :P4", "+ :P3",
        // The first type that is not unknown is a CASE's or an NVL's.
        "NVL(NVL(t1, 'a'), 5)", "NVL(NVL(:P4, 'a'), 5)", "CASE WHEN f1 = 1 THEN t1 ELSE 'a' END || 5.5",
        // A date binds as its text: arithmetic reads it as a date, a
        // comparison as text, and the result keeps its mark where SQLite
        // passes a value on (NVL, CASE, ZDL_NUMTEXT).
        "d1 + 1", "d1 - 0.5", "1 + d1", "d1 - d1", "(d1 + 1) - d1", "d1 * 2", "1 - d1", "d1 + d1", "d1 + 't'",
        "t2 + 1", "t2 - d1", "d1 - 1000000", "d1 > t2", "(d1 + 1) > d1", "'x' || (d1 + 1)",
        "NVL(SUBSTR('a', 5), d1 + 1)", "CASE WHEN 1 = 0 THEN 'a' ELSE d1 + 1 END", "NVL(t1, d1 + 1)",
        "GREATEST(d1 + 1, d1)", "LENGTH(d1 + 1)",
    };
    for (const char* expr : kCases) compareRoads(expr);
    // A chain is held to the text limit unless a part is a placeholder; a
    // key is one inside TO_NUMBER, which is none.
    std::string literal = "'" + std::string(10000, 'a') + "'";
    for (const char* first : {"n2", "i1", "'b'"}) {
        std::string chain = first;
        for (int k = 0; k < 4; ++k) chain += " || " + literal;
        compareRoads(chain);
    }
}

// AND and OR stop at the operand that decides, left to right, with the
// NULL rules of three-valued logic; a numeric local meets text as a
// number, whole or not.  Each road on its own must give these answers.
TEST_F(KavelRoads, AndOrStopEarlyAndNumbersMeetTextAsNumbers) {
    // i1 is 0, f1 NULL, n1 the whole 7 and n2 the key 7.5.
    const Inputs in = {{"N1", intValue(7)}, {"N2", keyValue("7.5")}, {"I1", intValue(0)},
                       {"T1", textValue("abc")}, {"T2", textValue("7")}, {"F1", Value{}},
                       {"D1", Value{}}, {"P1", intValue(7)}, {"P2", Value{}},
                       {"P3", Value{}}, {"P4", Value{}}};
    constexpr int kNull = -1, kFails = -2;
    static const struct {
        const char* expr;
        int value;       // 0, 1, kNull, or kFails with `error`
        int32_t error;
    } kCases[] = {
        // The right operand runs only when the left does not decide.
        {"i1 = 0 OR 1 / i1 > 1", 1, 0},
        {"i1 <> 0 AND 1 / i1 > 1", 0, 0},
        {"NOT (i1 = 0 OR 1 / i1 > 1)", 0, 0},
        {"i1 = 1 OR i1 = 0 OR 1 / i1 > 1", 1, 0},
        {"(i1 <> 0 AND 1 / i1 > 1) OR i1 = 0", 1, 0},
        {"i1 = 0 OR (i1 <> 0 AND 1 / i1 > 1)", 1, 0},
        {"CASE WHEN i1 <> 0 AND 1 / i1 > 1 THEN 1 ELSE 0 END", 0, 0},
        {"(i1 = 0 OR 1 / i1 > 1) = TRUE", 1, 0},
        {"FALSE AND 1 / i1 > 1", 0, 0},
        {"1 / i1 > 1 OR TRUE", kFails, 1476},   // the left runs first
        {"i1 = 1 OR 1 / i1 > 1", kFails, 1476},  // a FALSE left decides no OR
        // NULL decides nothing: the right runs, and sets the result.
        {"TRUE OR f1", 1, 0},
        {"f1 OR TRUE", 1, 0},
        {"FALSE AND f1", 0, 0},
        {"f1 AND FALSE", 0, 0},
        {"f1 AND TRUE", kNull, 0},
        {"f1 OR FALSE", kNull, 0},
        {"f1 AND f1", kNull, 0},
        {"f1 AND 1 / i1 > 1", kFails, 1476},
        // A numeric local is a number beside text: the text converts.
        {"n1 = '7'", 1, 0},
        {"n1 = '7.0'", 1, 0},
        {"'7.00' = n1", 1, 0},
        {"n2 = '7.5'", 1, 0},
        {"n2 = '7.50'", 1, 0},
        {"i1 = '0.0'", 1, 0},
        {"n1 = t2", 1, 0},
        {"n1 BETWEEN '6.5' AND '10'", 1, 0},
        {"n1 > '10'", 0, 0},
        {"n1 IN ('7.0', '8')", 1, 0},
        {"CASE n1 WHEN '7.0' THEN 1 ELSE 0 END", 1, 0},
        {"n1 = 'abc'", kFails, 1722},
        {"n1 = t1", kFails, 1722},
    };
    for (const auto& c : kCases)
        for (bool sqlRoad : {false, true}) {
            uint64_t before = nativeRuns;
            Outcome o = evaluate(c.expr, in, sqlRoad);
            std::string road = sqlRoad ? "SQL" : "native";
            if (!sqlRoad) {
                EXPECT_EQ(nativeRuns, before + 1) << c.expr << " was left to the SQL road";
            }
            if (c.value == kFails) {
                ASSERT_FALSE(o.errors.empty()) << c.expr << " on the " << road << " road: " << describe(o);
                EXPECT_EQ(o.errors[0].code, c.error) << c.expr << " on the " << road << " road: " << describe(o);
                continue;
            }
            EXPECT_TRUE(o.errors.empty()) << c.expr << " on the " << road << " road: " << describe(o);
            if (c.value == kNull) {
                EXPECT_EQ(o.v.type, SQLITE_NULL) << c.expr << " on the " << road << " road: " << describe(o);
            } else {
                EXPECT_EQ(o.v.type, SQLITE_INTEGER) << c.expr << " on the " << road << " road: " << describe(o);
                EXPECT_EQ(o.v.i, c.value) << c.expr << " on the " << road << " road: " << describe(o);
            }
        }
}

#endif   // ZENDAL_TEST_HOOKS

}  // namespace
