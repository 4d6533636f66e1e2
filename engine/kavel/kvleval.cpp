// The native road of a block's expressions; see kvleval.h.
//
// An expression of the SQL road is `SELECT expr FROM DUAL` with each name
// of the block a placeholder: a number key, and a numeric variable's
// integer, goes in as TO_NUMBER(:n), so that the generator types it a
// NUMBER, and every other value as a bare placeholder of a type it cannot
// tell.  Each AND and OR goes in as a CASE over NOT of its left operand
// (kvlexec.cpp's expression road), so that the right one runs only when
// the left does not decide.  What that statement answers follows from
// three things, and this file follows each:
//   - the value each name binds (bindValue: a date loses its mark, '' is
//     NULL; TO_NUMBER makes an integer a key), and so the type the
//     generator gives each node (sqlgen.cpp: typeNode, compareAsNumbers,
//     unify, the text arguments of calls);
//   - the conversions it writes around operands: ZDL_KEY where numbers
//     meet what SQLite would compare apart from them, ZDL_NUMTEXT where a
//     number is wanted as text;
//   - what runs them: the engine's functions for arithmetic and the
//     functions of the dialect (functions.cpp, numeric.cpp), and SQLite's
//     own comparisons, ||, NOT, CASE, IN, COALESCE and LENGTH, with
//     SQLite's order of evaluation: a CASE's conditions are jumps, an IN
//     of more than two items reads its items before its operand.
// A value or construct this does not follow (a double where SQLite would
// write its text, a date, text that is not ASCII where case is changed)
// sends the expression back to the SQL road, which evaluates it whole.
#include "engine/kavel/kvleval.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/codes.h"
#include "engine/datefn.h"
#include "engine/functions.h"
#include "engine/kavel/kavel.h"
#include "engine/kavel/kvlcode.h"
#include "engine/kavel/kvlexec.h"
#include "engine/nesting.h"
#include "engine/numeric.h"
#include "engine/sqltree.h"
#include "engine/types.h"
#include "engine/utf8.h"
#include "platform/date/date.h"
#include "platform/number/number.h"

namespace zeng::kavel {
namespace {

// How deep and how large an expression the native road takes; past either
// the SQL road has it.
constexpr size_t kMaxDepth = 64;
constexpr size_t kMaxNodes = 512;

// A value as SQLite holds it inside the statement.  `number` is a number
// key (numeric.h), held decoded.
struct Val {
    enum Kind : uint8_t { null, integer, real, text, number };
    Kind kind = null;
    unsigned subtype = 0;   // a date's mark (functions.h), on text a date function made
    int64_t i = 0;
    double d = 0;
    znum::Number n;
    std::string s;
};

enum class Op : uint8_t {
    intLit, numLit, textLit, nullLit, leaf, paren, plus, neg, add, sub, mul, div, concat, cmp, isNull, isNotNull,
    between, notBetween, in, notIn, notOp, andOp, orOp, caseWhen, caseSimple, call
};

enum class Cmp : uint8_t { eq, ne, lt, le, gt, ge };

enum class Fn : uint8_t {
    nvl, nvl2, coalesce, abs, round, trunc, mod, ceil, floor, sign, sqrt, toNumber, greatest, least, length, upper,
    lower, concat, substr
};

struct FnInfo {
    const char* name;
    Fn fn;
    uint8_t minArgs, maxArgs;   // maxArgs 0: any number
};

constexpr FnInfo kFunctions[] = {
    {"NVL", Fn::nvl, 2, 2},           {"NVL2", Fn::nvl2, 3, 3},         {"COALESCE", Fn::coalesce, 2, 0},
    {"ABS", Fn::abs, 1, 1},           {"ROUND", Fn::round, 1, 2},       {"TRUNC", Fn::trunc, 1, 2},
    {"MOD", Fn::mod, 2, 2},           {"CEIL", Fn::ceil, 1, 1},         {"FLOOR", Fn::floor, 1, 1},
    {"SIGN", Fn::sign, 1, 1},         {"SQRT", Fn::sqrt, 1, 1},         {"TO_NUMBER", Fn::toNumber, 1, 1},
    {"GREATEST", Fn::greatest, 1, 0}, {"LEAST", Fn::least, 1, 0},       {"LENGTH", Fn::length, 1, 1},
    {"UPPER", Fn::upper, 1, 1},       {"LOWER", Fn::lower, 1, 1},       {"CONCAT", Fn::concat, 2, 2},
    {"SUBSTR", Fn::substr, 2, 3},
};

struct ENode {
    Op op = Op::nullLit;
    uint8_t sub = 0;              // a Cmp or an Fn
    bool hasElse = false;         // CASE
    // SQLite reads the node as an integer literal of 32 bits, not zero or
    // zero (its EP_IsTrue and EP_IsFalse): a condition it jumps on that it
    // need not evaluate.
    bool sqlTrue = false, sqlFalse = false;
    std::vector<uint32_t> kids;
    uint32_t leaf = 0;
    int64_t i = 0;
    znum::Number n;
    std::string text;
    SqlType litType = SqlType::unknown;   // a literal's type ('' is text, NULL none)
};

enum Conv : uint8_t { convNone, convKey, convText };

}  // namespace

struct NativeExpr {
    std::vector<ENode> nodes;
    std::vector<Leaf> leaves;
    uint32_t root = 0;
    size_t depth = 0;
    // Each evaluation's: the leaves as bound, and each node's type and the
    // conversion written around it.
    std::vector<Val> bound;
    std::vector<SqlType> types;
    std::vector<uint8_t> convs;
    // The types depend only on which leaves hold keys: per leaf at the last
    // typing, 1 for a key, else 0 (2 before the first; one entry more than
    // the leaves, so that an expression without any is typed once).
    std::vector<uint8_t> typedFor;
    // An AND or OR beside a cursor's attribute, whose read may fail where
    // the operand that reads it would not run: the executor evaluates such
    // an expression operand by operand.
    bool attributeBesideAndOr = false;
};

void FreeExpr::operator()(NativeExpr* e) const { delete e; }

namespace {

// --- compile -------------------------------------------------------------------

// Reads the token range as the dialect's parser reads an expression (the
// same precedence, the same chains), into nodes; false for what the native
// road does not take.
class Compiler {
public:
    Compiler(const Source& src, Range r, NativeExpr& e) : src_(src), r_(r), p_(r.b), e_(e) {}

    bool run() {
        uint32_t root = 0;
        if (!expr(0, root) || p_ != r_.e) return false;
        e_.root = root;
        bool andOr = std::any_of(e_.nodes.begin(), e_.nodes.end(),
                                 [](const ENode& n) { return n.op == Op::andOp || n.op == Op::orOp; });
        bool attribute = std::any_of(e_.leaves.begin(), e_.leaves.end(),
                                     [](const Leaf& l) { return l.kind == LeafKind::attribute; });
        e_.attributeBesideAndOr = andOr && attribute;
        e_.bound.resize(e_.leaves.size());
        e_.typedFor.assign(e_.leaves.size() + 1, 2);
        e_.types.resize(e_.nodes.size());
        e_.convs.resize(e_.nodes.size());
        return true;
    }

private:
    const Source& src_;
    Range r_;
    size_t p_;
    NativeExpr& e_;
    size_t depth_ = 0;

    bool at(size_t k) const { return k < r_.e; }
    std::string word(size_t k) const { return at(k) ? src_.word(k) : std::string(); }
    bool isOp(size_t k, std::string_view op) const { return at(k) && src_.isOp(k, op); }
    TokenKind kind(size_t k) const { return at(k) ? src_.kind(k) : TokenKind::space; }

    bool add(ENode n, uint32_t& out) {
        if (e_.nodes.size() >= kMaxNodes) return false;
        out = static_cast<uint32_t>(e_.nodes.size());
        e_.nodes.push_back(std::move(n));
        return true;
    }
    bool node(Op op, std::vector<uint32_t> kids, uint32_t& out, uint8_t sub = 0) {
        ENode n;
        n.op = op;
        n.sub = sub;
        n.kids = std::move(kids);
        return add(std::move(n), out);
    }

    // Through the parentheses SQLite does not keep.
    uint32_t bare(uint32_t k) const {
        while (e_.nodes[k].op == Op::paren) k = e_.nodes[k].kids[0];
        return k;
    }

    static int precedence(const std::string& w, std::string_view op) {
        if (w == "OR") return 1;
        if (w == "AND") return 2;
        if (w == "NOT" || w == "IN" || w == "LIKE" || w == "BETWEEN" || w == "IS") return 4;
        if (op == "=" || op == "<>" || op == "!=" || op == "^=" || op == "<" || op == ">" || op == "<=" || op == ">=")
            return 4;
        if (op == "||") return 5;
        if (op == "+" || op == "-") return 6;
        if (op == "*" || op == "/") return 7;
        return 0;
    }

    bool expr(int minPrec, uint32_t& out) {
        if (++depth_ > kMaxDepth) return false;
        e_.depth = std::max(e_.depth, depth_);
        uint32_t left = 0;
        if (!prefix(left)) return false;
        for (;;) {
            if (!at(p_)) break;
            int rc = infix(minPrec, left);
            if (rc == 1) break;
            if (rc != 0) return false;
        }
        --depth_;
        out = left;
        return true;
    }

    // 0: an operator taken; 1: none here; -1: one the native road does not take.
    int infix(int minPrec, uint32_t& left) {
        std::string w = word(p_);
        std::string op = kind(p_) == TokenKind::op ? src_.raw(p_) : std::string();
        int prec = precedence(w, op);
        if (prec == 0 || prec < minPrec) return 1;
        if (prec == 4 && minPrec > 4) return 1;
        if (w == "IS") {
            ++p_;
            bool negated = word(p_) == "NOT";
            if (negated) ++p_;
            if (word(p_) != "NULL") return -1;
            ++p_;
            return node(negated ? Op::isNotNull : Op::isNull, {left}, left) ? 0 : -1;
        }
        bool negated = false;
        if (w == "NOT") {
            std::string next = word(p_ + 1);
            if (next != "IN" && next != "LIKE" && next != "BETWEEN") return 1;
            negated = true;
            ++p_;
            w = next;
        }
        if (w == "LIKE") return -1;
        if (w == "IN") {
            ++p_;
            if (!isOp(p_, "(") || word(p_ + 1) == "SELECT" || word(p_ + 1) == "WITH") return -1;
            ++p_;
            std::vector<uint32_t> kids{left};
            for (;;) {
                uint32_t item = 0;
                if (!expr(0, item)) return -1;
                kids.push_back(item);
                if (isOp(p_, ",")) {
                    ++p_;
                    continue;
                }
                if (!isOp(p_, ")")) return -1;
                ++p_;
                break;
            }
            return node(negated ? Op::notIn : Op::in, std::move(kids), left) ? 0 : -1;
        }
        if (w == "BETWEEN") {
            ++p_;
            uint32_t lo = 0, hi = 0;
            if (!expr(5, lo) || word(p_) != "AND") return -1;
            ++p_;
            if (!expr(5, hi)) return -1;
            return node(negated ? Op::notBetween : Op::between, {left, lo, hi}, left) ? 0 : -1;
        }
        std::string quantifier = word(p_ + 1);
        if (!op.empty() && (quantifier == "ANY" || quantifier == "SOME" || quantifier == "ALL")) return -1;
        ++p_;
        uint32_t right = 0;
        if (!expr(prec + 1, right)) return -1;
        if (op == "||") {
            // Chains join as the parser joins them, parentheses and all.
            uint32_t chain = chainIn(left);
            if (chain == kNoChain) {
                if (!node(Op::concat, {left}, chain)) return -1;
            }
            if (uint32_t more = chainIn(right); more != kNoChain) {
                std::vector<uint32_t> parts = e_.nodes[more].kids;
                e_.nodes[chain].kids.insert(e_.nodes[chain].kids.end(), parts.begin(), parts.end());
            } else {
                e_.nodes[chain].kids.push_back(right);
            }
            left = chain;
            return 0;
        }
        if (w == "AND" || w == "OR") return node(w == "AND" ? Op::andOp : Op::orOp, {left, right}, left) ? 0 : -1;
        static constexpr struct {
            const char* op;
            Op node;
            Cmp cmp;
        } kOps[] = {{"+", Op::add, Cmp::eq},  {"-", Op::sub, Cmp::eq},  {"*", Op::mul, Cmp::eq},
                    {"/", Op::div, Cmp::eq},  {"=", Op::cmp, Cmp::eq},  {"<>", Op::cmp, Cmp::ne},
                    {"!=", Op::cmp, Cmp::ne}, {"^=", Op::cmp, Cmp::ne}, {"<", Op::cmp, Cmp::lt},
                    {"<=", Op::cmp, Cmp::le}, {">", Op::cmp, Cmp::gt},  {">=", Op::cmp, Cmp::ge}};
        for (const auto& o : kOps)
            if (op == o.op) return node(o.node, {left, right}, left, static_cast<uint8_t>(o.cmp)) ? 0 : -1;
        return -1;
    }

    static constexpr uint32_t kNoChain = UINT32_MAX;
    uint32_t chainIn(uint32_t x) const {
        x = bare(x);
        return e_.nodes[x].op == Op::concat ? x : kNoChain;
    }

    bool prefix(uint32_t& out) {
        size_t nots = 0;
        while (word(p_) == "NOT") {
            ++nots;
            ++p_;
        }
        if (nots) {
            uint32_t kid = 0;
            if (!expr(4, kid)) return false;
            for (size_t k = 0; k < nots; ++k)
                if (!node(Op::notOp, {kid}, kid)) return false;
            out = kid;
            return true;
        }
        std::vector<bool> minus;
        while (isOp(p_, "-") || isOp(p_, "+")) {
            minus.push_back(isOp(p_, "-"));
            ++p_;
        }
        if (!minus.empty() && word(p_) == "NOT") return false;
        uint32_t kid = 0;
        if (!primary(kid)) return false;
        for (size_t k = minus.size(); k-- > 0;)
            if (!node(minus[k] ? Op::neg : Op::plus, {kid}, kid)) return false;
        out = kid;
        return true;
    }

    bool literalNumber(uint32_t& out) {
        std::string text = src_.raw(p_);
        ENode n;
        if (znum::numFromText(text, n.n) != znum::Status::ok) return false;
        int64_t whole = 0;
        if (text.find_first_of(".eE") == std::string::npos && znum::numToInt(n.n, whole) == znum::Status::ok) {
            n.op = Op::intLit;
            n.i = whole;
            n.litType = SqlType::native;
            // What SQLite's own reading of the literal flags.
            if (whole >= INT32_MIN && whole <= INT32_MAX) (whole ? n.sqlTrue : n.sqlFalse) = true;
        } else {
            n.op = Op::numLit;
            n.litType = SqlType::number;
        }
        ++p_;
        return add(std::move(n), out);
    }

    bool leaf(LeafKind k, std::string name, std::string member, uint32_t& out) {
        Leaf l;
        l.kind = k;
        l.tok = p_;
        l.name = std::move(name);
        l.member = std::move(member);
        ENode n;
        n.op = Op::leaf;
        n.leaf = static_cast<uint32_t>(e_.leaves.size());
        e_.leaves.push_back(std::move(l));
        return add(std::move(n), out);
    }

    // Words the parser reads as something other than a name there.
    static bool special(const std::string& w) {
        static constexpr const char* kWords[] = {
            "PRIOR", "EXISTS", "INTERVAL", "DATE", "TIMESTAMP", "SELECT", "WITH", "FROM", "WHERE", "GROUP", "ORDER",
            "HAVING", "UNION", "INTERSECT", "MINUS", "EXCEPT", "CONNECT", "START", "AND", "OR", "NOT", "IN", "LIKE",
            "BETWEEN", "IS", "WHEN", "THEN", "ELSE", "END", "ALL", "ANY", "SOME", "DISTINCT", "UNIQUE", "AS", "ON",
            "JOIN", "BY", "INTO", "VALUES", "SET", "FETCH", "OFFSET", "CURSOR", "MULTISET", "CAST", "EXTRACT"};
        for (const char* k : kWords)
            if (w == k) return true;
        return false;
    }

    bool primary(uint32_t& out) {
        if (!at(p_)) return false;
        if (isOp(p_, "(")) {
            ++p_;
            uint32_t inner = 0;
            if (!expr(0, inner) || !isOp(p_, ")")) return false;
            ++p_;
            return node(Op::paren, {inner}, out);
        }
        switch (kind(p_)) {
        case TokenKind::number: return literalNumber(out);
        case TokenKind::string: {
            ENode n;
            n.text = stringValue(src_.text, src_.toks[p_]);
            n.op = n.text.empty() ? Op::nullLit : Op::textLit;
            n.litType = SqlType::text;
            ++p_;
            return add(std::move(n), out);
        }
        case TokenKind::placeholder: {
            bool ok = leaf(LeafKind::placeholder, {}, {}, out);
            ++p_;
            return ok;
        }
        case TokenKind::word: break;
        default: return false;
        }
        std::string w = word(p_);
        if (w == "NULL") {
            ENode n;
            n.op = Op::nullLit;
            ++p_;
            return add(std::move(n), out);
        }
        if (w == "TRUE" || w == "FALSE") {
            // The SQL road writes them as the literals 1 and 0.
            ENode n;
            n.op = Op::intLit;
            n.i = w == "TRUE";
            n.litType = SqlType::native;
            (n.i ? n.sqlTrue : n.sqlFalse) = true;
            ++p_;
            return add(std::move(n), out);
        }
        if (w == "CASE") return caseExpr(out);
        if (w == "SQLCODE" || w == "SQLERRM") {
            bool ok = leaf(w == "SQLCODE" ? LeafKind::sqlcode : LeafKind::sqlerrm, w, {}, out);
            ++p_;
            return ok;
        }
        if (special(w)) return false;
        // X'..': a RAW literal.
        if (w == "X" && kind(p_ + 1) == TokenKind::string) return false;
        if (isOp(p_ + 1, "(")) return call(w, out);
        if (isOp(p_ + 1, ".") || isOp(p_ + 1, "%")) {
            bool field = isOp(p_ + 1, ".");
            if (kind(p_ + 2) != TokenKind::word || isOp(p_ + 3, "(") || isOp(p_ + 3, ".") || isOp(p_ + 3, "%"))
                return false;
            bool ok = leaf(field ? LeafKind::field : LeafKind::attribute, w, word(p_ + 2), out);
            p_ += 3;
            return ok;
        }
        bool ok = leaf(LeafKind::name, w, {}, out);
        ++p_;
        return ok;
    }

    bool call(const std::string& name, uint32_t& out) {
        const FnInfo* f = nullptr;
        for (const auto& x : kFunctions)
            if (name == x.name) f = &x;
        if (!f) return false;
        p_ += 2;   // name (
        std::vector<uint32_t> args;
        if (!isOp(p_, ")")) {
            for (;;) {
                uint32_t a = 0;
                if (!expr(0, a)) return false;
                args.push_back(a);
                if (isOp(p_, ",")) {
                    ++p_;
                    continue;
                }
                break;
            }
        }
        if (!isOp(p_, ")")) return false;
        ++p_;
        if (args.size() < f->minArgs || (f->maxArgs && args.size() > f->maxArgs)) return false;
        return node(Op::call, std::move(args), out, static_cast<uint8_t>(f->fn));
    }

    // CASE [x] WHEN a THEN b ... [ELSE c] END.
    bool caseExpr(uint32_t& out) {
        ++p_;
        std::vector<uint32_t> kids;
        bool simple = word(p_) != "WHEN";
        if (simple) {
            uint32_t x = 0;
            if (!expr(0, x)) return false;
            kids.push_back(x);
        }
        bool any = false, hasElse = false;
        while (word(p_) == "WHEN") {
            ++p_;
            uint32_t w = 0, t = 0;
            if (!expr(0, w) || word(p_) != "THEN") return false;
            ++p_;
            if (!expr(0, t)) return false;
            kids.push_back(w);
            kids.push_back(t);
            any = true;
        }
        if (!any) return false;
        if (word(p_) == "ELSE") {
            ++p_;
            uint32_t x = 0;
            if (!expr(0, x)) return false;
            kids.push_back(x);
            hasElse = true;
        }
        if (word(p_) != "END") return false;
        ++p_;
        if (!node(simple ? Op::caseSimple : Op::caseWhen, std::move(kids), out)) return false;
        e_.nodes[out].hasElse = hasElse;
        return true;
    }
};


// --- values --------------------------------------------------------------------

bool isNullVal(const Val& v) { return v.kind == Val::null || (v.kind == Val::text && v.s.empty()); }

// numberOfValue (numeric.h) over a value held here.
bool numberOf(const Val& v, znum::Number& out) {
    switch (v.kind) {
    case Val::integer: return znum::numFromInt(v.i, out) == znum::Status::ok;
    case Val::real: return znum::numFromDouble(v.d, out) == znum::Status::ok;
    case Val::text: return znum::numFromText(v.s, out) == znum::Status::ok;
    case Val::number: out = v.n; return true;
    default: return false;
    }
}

// isDateValue (datefn.h): a date's mark, or text in the stored form of a
// date or timestamp.
bool isDateVal(const Val& v) {
    bool zone = false;
    bool marked = v.subtype == kSubtypeDate || v.subtype == kSubtypeTimestamp || v.subtype == kSubtypeTimestampTz;
    return v.kind == Val::text && (marked || isStoredDateText(v.s) || isStoredTimestampText(v.s, zone));
}

void setNumber(Val& v, const znum::Number& n) {
    v.kind = Val::number;
    v.subtype = 0;
    v.n = n;
}
void setInt(Val& v, int64_t i) {
    v.kind = Val::integer;
    v.subtype = 0;
    v.i = i;
}
void setNull(Val& v) {
    v.kind = Val::null;
    v.subtype = 0;
}
// A text result of the engine's functions: '' is NULL.
void setText(Val& v, std::string_view t, unsigned subtype = 0) {
    if (t.empty()) return setNull(v);
    v.kind = Val::text;
    v.subtype = subtype;
    v.s.assign(t);
}

// The text SQLite makes of a value where it wants text (||, its own text
// functions, the engine's textOf): false for a double, whose text this
// does not make.  A key is its bytes.
bool sqliteText(const Val& v, std::string_view& out, std::string& scratch) {
    switch (v.kind) {
    case Val::null: out = {}; return true;
    case Val::integer: scratch = std::to_string(v.i); out = scratch; return true;
    case Val::text: out = v.s; return true;
    case Val::number: {
        uint8_t key[kNumberKeyBytes];
        size_t len = numberKey(v.n, key);
        scratch.assign(reinterpret_cast<const char*>(key), len);
        out = scratch;
        return true;
    }
    default: return false;
    }
}

// SQLite's comparison of two values that are not NULL, with no affinity and
// the binary collation: numbers below text below BLOBs (keys), text and
// BLOBs by their bytes.  False when a double is among them.
bool sqliteCompare(const Val& a, const Val& b, int& r) {
    if (a.kind == Val::real || b.kind == Val::real) return false;
    bool an = a.kind == Val::integer, bn = b.kind == Val::integer;
    if (an && bn) {
        r = a.i < b.i ? -1 : a.i > b.i;
    } else if (an || bn) {
        r = an ? -1 : 1;
    } else if (a.kind == Val::text && b.kind == Val::text) {
        r = a.s.compare(b.s);
        r = r < 0 ? -1 : r > 0;
    } else if (a.kind == Val::text || b.kind == Val::text) {
        r = a.kind == Val::text ? -1 : 1;
    } else {
        // Keys order as their numbers (numeric.h).
        znum::numCompare(a.n, b.n, r);
    }
    return true;
}

bool compareHolds(Cmp c, int r) {
    switch (c) {
    case Cmp::eq: return r == 0;
    case Cmp::ne: return r != 0;
    case Cmp::lt: return r < 0;
    case Cmp::le: return r <= 0;
    case Cmp::gt: return r > 0;
    default: return r >= 0;
    }
}

// Three-valued truth: 0, 1, or 2 for NULL.
constexpr int kUnknown = 2;

// SQLite's truth of a value where it needs one (AND, OR, NOT, a jump):
// false when the value is one whose truth this does not read.
bool truthOf(const Val& v, int& t) {
    switch (v.kind) {
    case Val::null: t = kUnknown; return true;
    case Val::integer: t = v.i != 0; return true;
    case Val::real: t = v.d != 0; return true;
    default: return false;
    }
}

void setTruth(Val& v, int t) {
    if (t == kUnknown) setNull(v);
    else setInt(v, t);
}

int and3(int a, int b) { return a == 0 || b == 0 ? 0 : a == kUnknown || b == kUnknown ? kUnknown : 1; }
int or3(int a, int b) { return a == 1 || b == 1 ? 1 : a == kUnknown || b == kUnknown ? kUnknown : 0; }
int not3(int a) { return a == kUnknown ? kUnknown : !a; }

// The value a name binds as: a key, and a numeric variable's integer, goes
// in as TO_NUMBER(:n), a NUMBER; anything else as bindValue binds it (a
// date loses its mark, '' is NULL).  False for a RAW or LOB value.
bool bindLeaf(const Value& v, bool numeric, Val& out) {
    switch (v.type) {
    case SQLITE_INTEGER:
        if (numeric) {
            znum::Number n;
            if (znum::numFromInt(v.i, n) != znum::Status::ok) return false;
            setNumber(out, n);
            return true;
        }
        setInt(out, v.i);
        return true;
    case SQLITE_FLOAT:
        out.kind = Val::real;
        out.subtype = 0;
        out.d = v.d;
        return true;
    case SQLITE_TEXT: setText(out, v.bytes); return true;
    case SQLITE_BLOB:
        if (isNumberKey(v)) {
            znum::Number n;
            if (!numberFromKey(v.bytes.data(), v.bytes.size(), n)) return false;
            setNumber(out, n);
            return true;
        }
        if (v.bytes.empty() && v.tag == ValueTag::none) {
            setNull(out);
            return true;
        }
        return false;
    default: setNull(out); return true;
    }
}

// The block's value of a result, as the SQL road reads its column: a key
// is the block's number, an integer when int64 holds it.
Value blockValue(const Val& v) {
    switch (v.kind) {
    case Val::integer: return intValue(v.i);
    case Val::real: {
        Value out;
        out.type = SQLITE_FLOAT;
        out.d = v.d;
        return out;
    }
    case Val::text: {
        Value out = textValue(v.s);
        out.subtype = v.subtype;
        return out;
    }
    case Val::number: return kavelNumber(v.n);
    default: return Value{};
    }
}

// --- evaluation ----------------------------------------------------------------

class Evaluator {
public:
    Evaluator(NativeExpr& e, Diag& d) : e_(e), d_(d) {}

    // The generator's types of every node and the conversions it writes,
    // for this evaluation's leaves.
    void typeAll() {
        std::fill(e_.convs.begin(), e_.convs.end(), convNone);
        typeNode(e_.root);
    }

    int value(uint32_t i, Val& out) {
        int rc = raw(i, out);
        if (rc != kOk) return rc;
        return convert(i, out);
    }

private:
    NativeExpr& e_;
    Diag& d_;
    std::string scratchA_, scratchB_;

    const ENode& node(uint32_t i) const { return e_.nodes[i]; }
    SqlType type(uint32_t i) const { return e_.types[i]; }
    bool nullKind(uint32_t i) const { return node(i).op == Op::nullLit; }
    uint32_t bare(uint32_t k) const {
        while (node(k).op == Op::paren && e_.convs[k] == convNone) k = node(k).kids[0];
        return k;
    }

    // --- types (sqlgen.cpp's rules) --------------------------------------

    static bool numeric(SqlType t) { return t == SqlType::number || t == SqlType::native; }
    bool foreign(uint32_t k) const {
        if (nullKind(k)) return false;
        SqlType t = type(k);
        return t == SqlType::text || t == SqlType::lob || t == SqlType::unknown;
    }
    void asKey(uint32_t k) {
        SqlType t = type(k);
        if (nullKind(k) || t == SqlType::number || t == SqlType::date || t == SqlType::timestamp ||
            t == SqlType::boolean || t == SqlType::raw)
            return;
        e_.convs[k] = convKey;
    }
    void numberAsText(uint32_t k) {
        if (type(k) == SqlType::number) e_.convs[k] = convText;
    }
    template <class Items>
    void compareAsNumbers(const Items& items) {
        bool key = false, plain = false, far = false;
        for (uint32_t k : items) {
            key = key || type(k) == SqlType::number;
            plain = plain || type(k) == SqlType::native;
            far = far || foreign(k);
        }
        if (!(key || (plain && far))) return;
        for (uint32_t k : items) asKey(k);
    }
    template <class Items>
    SqlType unify(const Items& items) {
        // The first type that is not unknown gives the type.
        SqlType first = SqlType::unknown;
        bool anyNumber = false, allPlain = true;
        for (uint32_t k : items) {
            if (nullKind(k)) continue;
            SqlType t = type(k);
            if (first == SqlType::unknown) first = t;
            anyNumber = anyNumber || numeric(t);
            allPlain = allPlain && t == SqlType::native;
        }
        if (numeric(first) || (first == SqlType::unknown && anyNumber)) {
            if (allPlain) return SqlType::native;
            for (uint32_t k : items) asKey(k);
            return SqlType::number;
        }
        if (first == SqlType::text || first == SqlType::lob)
            for (uint32_t k : items) numberAsText(k);
        return first;
    }

    // The results of a CASE (and its ELSE), and the operand and WHEN values
    // of a simple one.
    void caseParts(const ENode& n, std::vector<uint32_t>& results, std::vector<uint32_t>& whens) const {
        size_t first = caseFirst(n);
        if (first) whens.push_back(n.kids[0]);
        for (size_t k = 0; k < casePairs(n); ++k) {
            if (first) whens.push_back(n.kids[first + 2 * k]);
            results.push_back(n.kids[first + 2 * k + 1]);
        }
        if (n.hasElse) results.push_back(n.kids.back());
    }
    // Where a CASE's WHEN ... THEN pairs start, and how many it has.
    static size_t caseFirst(const ENode& n) { return n.op == Op::caseSimple ? 1 : 0; }
    static size_t casePairs(const ENode& n) { return (n.kids.size() - caseFirst(n) - (n.hasElse ? 1 : 0)) / 2; }

    void typeNode(uint32_t i) {
        const ENode& n = node(i);
        for (uint32_t k : n.kids) typeNode(k);
        SqlType& t = e_.types[i];
        switch (n.op) {
        case Op::intLit:
        case Op::numLit:
        case Op::textLit:
        case Op::nullLit: t = n.litType; return;
        case Op::leaf: t = e_.bound[n.leaf].kind == Val::number ? SqlType::number : SqlType::unknown; return;
        case Op::paren:
        case Op::plus: t = type(n.kids[0]); return;
        case Op::neg: t = type(n.kids[0]) == SqlType::native ? SqlType::native : SqlType::number; return;
        case Op::add:
        case Op::sub:
        case Op::mul:
        case Op::div: t = SqlType::number; return;
        case Op::concat:
            t = SqlType::text;
            for (uint32_t k : n.kids) numberAsText(k);
            return;
        case Op::cmp:
        case Op::between:
        case Op::notBetween:
        case Op::in:
        case Op::notIn:
            t = SqlType::boolean;
            compareAsNumbers(n.kids);
            return;
        case Op::isNull:
        case Op::isNotNull:
        case Op::notOp:
        case Op::andOp:
        case Op::orOp: t = SqlType::boolean; return;
        case Op::caseWhen:
        case Op::caseSimple: {
            std::vector<uint32_t> results, whens;
            caseParts(n, results, whens);
            if (n.op == Op::caseSimple) compareAsNumbers(whens);
            t = unify(results);
            return;
        }
        case Op::call: t = callType(n); return;
        }
    }

    SqlType callType(const ENode& n) {
        const auto& a = n.kids;
        switch (static_cast<Fn>(n.sub)) {
        case Fn::nvl:
        case Fn::coalesce: return unify(a);
        case Fn::nvl2: {
            uint32_t pair[] = {a[1], a[2]};
            return unify(pair);
        }
        case Fn::greatest:
        case Fn::least: return numeric(type(a[0])) ? SqlType::number : type(a[0]);
        case Fn::length:
            for (uint32_t k : a) numberAsText(k);
            return SqlType::native;
        case Fn::concat:
            for (uint32_t k : a) numberAsText(k);
            return SqlType::text;
        case Fn::upper:
        case Fn::lower:
        case Fn::substr: numberAsText(a[0]); return SqlType::text;
        default: return SqlType::number;
        }
    }

    // --- conversions ---------------------------------------------------------

    // ZDL_KEY and ZDL_NUMTEXT (numeric.cpp) around node i.
    int convert(uint32_t i, Val& v) {
        switch (e_.convs[i]) {
        case convKey: {
            if (isNullVal(v)) {
                setNull(v);
                return kOk;
            }
            znum::Number n;
            if (!numberOf(v, n)) return raise(d_, code::kInvalidNumber);
            setNumber(v, n);
            return kOk;
        }
        case convText: {
            znum::Number n;
            bool number = v.kind == Val::integer || v.kind == Val::real || v.kind == Val::number;
            if (!number || !numberOf(v, n)) return kOk;
            char text[200];
            size_t len = 0;
            znum::numToTextCanonical(n, text, sizeof text, &len);
            setText(v, std::string_view(text, len));
            return kOk;
        }
        default: return kOk;
        }
    }

    // --- operators -----------------------------------------------------------

    // The engine's decimal arithmetic (ZDL_ADD and its kin).
    int arithmetic(Op op, const Val& a, const Val& b, Val& out) {
        if (isNullVal(a) || isNullVal(b)) {
            setNull(out);
            return kOk;
        }
        if (isDateVal(a) || isDateVal(b)) return dateArithmetic(op, a, b, out);
        znum::Number x, y, r;
        if (!numberOf(a, x) || !numberOf(b, y)) return raise(d_, code::kInvalidNumber);
        znum::Status st = op == Op::add   ? znum::numAdd(x, y, r)
                          : op == Op::sub ? znum::numSubtract(x, y, r)
                          : op == Op::mul ? znum::numMultiply(x, y, r)
                                          : znum::numDivide(x, y, r);
        if (st == znum::Status::divideByZero) return raise(d_, code::kDivisorZero);
        if (st != znum::Status::ok) return raise(d_, code::kNumericOverflow);
        setNumber(out, r);
        return kOk;
    }

    // The arithmetic where a value is a date (datefn.cpp's dateArithmetic):
    // date + days, days + date, date - days and date - date; anything else
    // a date meets is no number.
    int dateArithmetic(Op op, const Val& a, const Val& b, Val& out) {
        bool da = isDateVal(a), db = isDateVal(b);
        if (op == Op::add && da && db) return raise(d_, code::kDatePlusDate);
        if (op == Op::sub && da && db) {
            znum::Number days;
            if (daysBetweenDates(a.s, b.s, days, d_) != kOk) return kError;
            setNumber(out, days);
            return kOk;
        }
        if (op == Op::add || (op == Op::sub && da)) {
            const Val& date = da ? a : b;
            const Val& other = da ? b : a;
            // The date is read first, then the days.
            zdate::DateTime dt;
            if (zdate::dateFromIso(date.s, dt) != zdate::Status::ok) return raise(d_, code::kDateNotValid);
            znum::Number days;
            if (!numberOf(other, days)) return raise(d_, code::kInvalidNumber);
            std::string iso;
            if (addDaysToDate(date.s, days, op == Op::sub, iso, d_) != kOk) return kError;
            setText(out, iso, kSubtypeDate);
            return kOk;
        }
        return raise(d_, code::kInconsistentTypes, "expected NUMBER got DATE");
    }

    int truth(uint32_t i, int& t) {
        Val v;
        int rc = value(i, v);
        if (rc != kOk) return rc;
        return truthOf(v, t) ? kOk : kNoData;
    }

    // A comparison of two evaluated values: 0, 1 or kUnknown.
    int compare(Cmp c, const Val& a, const Val& b, int& t) {
        if (isNullVal(a) || isNullVal(b)) {
            t = kUnknown;
            return kOk;
        }
        int r = 0;
        if (!sqliteCompare(a, b, r)) return kNoData;
        t = compareHolds(c, r);
        return kOk;
    }

    int compareNodes(Cmp c, uint32_t l, uint32_t r, int& t) {
        Val a, b;
        int rc = value(l, a);
        if (rc == kOk) rc = value(r, b);
        if (rc != kOk) return rc;
        return compare(c, a, b, t);
    }

    // x BETWEEN lo AND hi as SQLite writes it, (x >= lo) AND (x <= hi)
    // with x read once, both sides evaluated where it gives a value.
    int between(const ENode& n, int& t) {
        Val x, lo, hi;
        int a = 0, b = 0;
        int rc = value(n.kids[0], x);
        if (rc == kOk) rc = value(n.kids[1], lo);
        if (rc == kOk) rc = compare(Cmp::ge, x, lo, a);
        if (rc == kOk) rc = value(n.kids[2], hi);
        if (rc == kOk) rc = compare(Cmp::le, x, hi, b);
        if (rc != kOk) return rc;
        t = and3(a, b);
        return kOk;
    }

    // x IN (items): SQLite compares with up to two items one by one,
    // stopping at the first equal one; more it reads into a table first,
    // before x.
    int in(const ENode& n, int& t) {
        size_t items = n.kids.size() - 1;
        Val x, v;
        bool sawNull = false;
        if (items <= 2) {
            int rc = value(n.kids[0], x);
            if (rc != kOk) return rc;
            for (size_t k = 1; k < n.kids.size(); ++k) {
                if ((rc = value(n.kids[k], v)) != kOk) return rc;
                int c = 0;
                if ((rc = compare(Cmp::eq, x, v, c)) != kOk) return rc;
                if (c == 1) {
                    t = 1;
                    return kOk;
                }
                sawNull = sawNull || c == kUnknown;
            }
            t = sawNull ? kUnknown : 0;
            return kOk;
        }
        std::vector<Val> list(items);
        for (size_t k = 0; k < items; ++k)
            if (int rc = value(n.kids[k + 1], list[k]); rc != kOk) return rc;
        if (int rc = value(n.kids[0], x); rc != kOk) return rc;
        if (isNullVal(x)) {
            t = kUnknown;
            return kOk;
        }
        for (const Val& item : list) {
            int c = 0;
            if (int rc = compare(Cmp::eq, x, item, c); rc != kOk) return rc;
            if (c == 1) {
                t = 1;
                return kOk;
            }
            sawNull = sawNull || c == kUnknown;
        }
        t = sawNull ? kUnknown : 0;
        return kOk;
    }

    int concat(const ENode& n, Val& out) {
        std::string joined;
        bool bounded = true;
        Val part;
        for (uint32_t k : n.kids) {
            // A part that is a name binds as a placeholder, whose value may
            // be a LOB's: the chain is then not held to the text limit.  A
            // key goes in as TO_NUMBER(placeholder), which is no placeholder.
            uint32_t inner = k;
            while (node(inner).op == Op::paren) inner = node(inner).kids[0];
            if (node(inner).op == Op::leaf && e_.bound[node(inner).leaf].kind != Val::number) bounded = false;
            int rc = value(k, part);
            if (rc != kOk) return rc;
            std::string_view t;
            if (!sqliteText(part, t, scratchA_)) return kNoData;
            joined.append(t);
        }
        if (joined.empty()) {
            setNull(out);
            return kOk;
        }
        if (bounded && joined.size() > kMaxVarchar2) return raise(d_, code::kConcatTooLong);
        out.kind = Val::text;
        out.subtype = 0;
        out.s = std::move(joined);
        return kOk;
    }

    int caseWhen(const ENode& n, Val& out) {
        for (size_t k = 0; k < casePairs(n); ++k) {
            bool jump = false;
            int rc = ifFalse(n.kids[2 * k], true, jump);
            if (rc != kOk) return rc;
            if (!jump) return value(n.kids[2 * k + 1], out);
        }
        if (n.hasElse) return value(n.kids.back(), out);
        setNull(out);
        return kOk;
    }

    int caseSimple(const ENode& n, Val& out) {
        Val x, w;
        int rc = value(n.kids[0], x);
        if (rc != kOk) return rc;
        for (size_t k = 0; k < casePairs(n); ++k) {
            if ((rc = value(n.kids[1 + 2 * k], w)) != kOk) return rc;
            int t = 0;
            if ((rc = compare(Cmp::eq, x, w, t)) != kOk) return rc;
            if (t == 1) return value(n.kids[2 + 2 * k], out);
        }
        if (n.hasElse) return value(n.kids.back(), out);
        setNull(out);
        return kOk;
    }

    // --- jumps (a CASE's conditions: sqlite3ExprIfFalse and IfTrue) ----------

    bool alwaysTrue(uint32_t i) const { return node(bare(i)).sqlTrue; }
    bool alwaysFalse(uint32_t i) const { return node(bare(i)).sqlFalse; }

    // Whether the jump "if node i is false" is taken (`sense` false), or
    // "if it is true" (`sense` true); `jumpIfNull` takes it for NULL too.
    // An AND or OR is a CASE to SQLite: its value is jumped on.
    int jumps(uint32_t i, bool sense, bool jumpIfNull, bool& jump) {
        i = bare(i);
        const ENode& n = node(i);
        bool plain = e_.convs[i] == convNone;
        if (plain && n.op == Op::notOp) return jumps(n.kids[0], !sense, jumpIfNull, jump);
        int t = 0;
        int rc = kOk;
        if (plain && (n.op == Op::notBetween || n.op == Op::notIn)) {
            // SQLite's NOT around the BETWEEN or IN.
            ENode inner = n;
            inner.op = n.op == Op::notBetween ? Op::between : Op::in;
            if (inner.op == Op::in) {
                rc = in(inner, t);
                if (rc != kOk) return rc;
                t = not3(t);
                jump = sense ? (t == 1 || (t == kUnknown && jumpIfNull)) : (t == 0 || (t == kUnknown && jumpIfNull));
                return kOk;
            }
            return betweenJump(inner, !sense, jumpIfNull, jump);
        }
        if (plain && n.op == Op::between) return betweenJump(n, sense, jumpIfNull, jump);
        if (plain && n.op == Op::cmp) {
            rc = compareNodes(static_cast<Cmp>(n.sub), n.kids[0], n.kids[1], t);
        } else if (plain && (n.op == Op::isNull || n.op == Op::isNotNull)) {
            Val v;
            rc = value(n.kids[0], v);
            if (rc != kOk) return rc;
            jump = (isNullVal(v) == (n.op == Op::isNull)) == sense;
            return kOk;
        } else if (plain && n.op == Op::in) {
            rc = in(n, t);
        } else {
            if (alwaysFalse(i) || alwaysTrue(i)) {
                jump = alwaysTrue(i) == sense;
                return kOk;
            }
            rc = truth(i, t);
        }
        if (rc != kOk) return rc;
        if (t == kUnknown) jump = jumpIfNull;
        else jump = (t == 1) == sense;
        return kOk;
    }

    // BETWEEN in a jump: the AND of its two comparisons, jumped on as an
    // AND is, x read first.
    int betweenJump(const ENode& n, bool sense, bool jumpIfNull, bool& jump) {
        Val x, lo, hi;
        int rc = value(n.kids[0], x);
        if (rc != kOk) return rc;
        auto side = [&](uint32_t k, Val& v, Cmp c, bool s, bool jn, bool& j) {
            int r = value(k, v);
            if (r != kOk) return r;
            int t = 0;
            if ((r = compare(c, x, v, t)) != kOk) return r;
            j = t == kUnknown ? jn : (t == 1) == s;
            return kOk;
        };
        if (!sense) {   // IfFalse(AND): either side jumps
            rc = side(n.kids[1], lo, Cmp::ge, false, jumpIfNull, jump);
            if (rc != kOk || jump) return rc;
            return side(n.kids[2], hi, Cmp::le, false, jumpIfNull, jump);
        }
        bool past = false;   // IfTrue(AND): a false left side jumps past
        rc = side(n.kids[1], lo, Cmp::ge, false, !jumpIfNull, past);
        if (rc != kOk) return rc;
        if (past) {
            jump = false;
            return kOk;
        }
        return side(n.kids[2], hi, Cmp::le, true, jumpIfNull, jump);
    }

    int ifFalse(uint32_t i, bool jumpIfNull, bool& jump) { return jumps(i, false, jumpIfNull, jump); }

    // --- nodes ---------------------------------------------------------------

    int raw(uint32_t i, Val& out) {
        const ENode& n = node(i);
        switch (n.op) {
        case Op::intLit: setInt(out, n.i); return kOk;
        case Op::numLit: setNumber(out, n.n); return kOk;
        case Op::textLit: setText(out, n.text); return kOk;
        case Op::nullLit: setNull(out); return kOk;
        case Op::leaf: out = e_.bound[n.leaf]; return kOk;
        case Op::paren:
        case Op::plus: return value(n.kids[0], out);
        case Op::neg: {
            if (type(n.kids[0]) != SqlType::native) {
                // ZDL_SUB(0, x).
                Val zero, x;
                setInt(zero, 0);
                int rc = value(n.kids[0], x);
                if (rc != kOk) return rc;
                return arithmetic(Op::sub, zero, x, out);
            }
            // SQLite negates its own numbers.
            int rc = value(n.kids[0], out);
            if (rc != kOk) return rc;
            if (out.kind == Val::null) return kOk;
            if (out.kind != Val::integer || out.i == INT64_MIN) return kNoData;
            out.i = -out.i;
            return kOk;
        }
        case Op::add:
        case Op::sub:
        case Op::mul:
        case Op::div: {
            Val a, b;
            int rc = value(n.kids[0], a);
            if (rc == kOk) rc = value(n.kids[1], b);
            if (rc != kOk) return rc;
            return arithmetic(n.op, a, b, out);
        }
        case Op::concat: return concat(n, out);
        case Op::cmp: {
            int t = 0;
            int rc = compareNodes(static_cast<Cmp>(n.sub), n.kids[0], n.kids[1], t);
            if (rc != kOk) return rc;
            setTruth(out, t);
            return kOk;
        }
        case Op::isNull:
        case Op::isNotNull: {
            int rc = value(n.kids[0], out);
            if (rc != kOk) return rc;
            setInt(out, isNullVal(out) == (n.op == Op::isNull));
            return kOk;
        }
        case Op::between:
        case Op::notBetween:
        case Op::in:
        case Op::notIn: {
            int t = 0;
            int rc = n.op == Op::between || n.op == Op::notBetween ? between(n, t) : in(n, t);
            if (rc != kOk) return rc;
            setTruth(out, n.op == Op::notBetween || n.op == Op::notIn ? not3(t) : t);
            return kOk;
        }
        case Op::notOp: {
            int t = 0;
            int rc = truth(n.kids[0], t);
            if (rc != kOk) return rc;
            setTruth(out, not3(t));
            return kOk;
        }
        case Op::andOp:
        case Op::orOp: {
            // The left operand decides when it is FALSE for AND, TRUE for
            // OR; NULL decides neither.
            bool isAnd = n.op == Op::andOp;
            int a = 0, b = 0;
            int rc = truth(n.kids[0], a);
            if (rc != kOk) return rc;
            if (a == (isAnd ? 0 : 1)) {
                setTruth(out, a);
                return kOk;
            }
            if ((rc = truth(n.kids[1], b)) != kOk) return rc;
            setTruth(out, isAnd ? and3(a, b) : or3(a, b));
            return kOk;
        }
        case Op::caseWhen: return caseWhen(n, out);
        case Op::caseSimple: return caseSimple(n, out);
        case Op::call: return call(n, out);
        }
        return kNoData;
    }

    // --- functions -----------------------------------------------------------

    // intArg (functions.cpp): an integer argument; false for text or a
    // double, which SQLite would convert its own way.
    static bool intArg(const Val& v, int64_t& out) {
        switch (v.kind) {
        case Val::null: out = 0; return true;
        case Val::integer: out = v.i; return true;
        case Val::number:
            if (znum::numToInt(v.n, out) != znum::Status::ok) out = znum::numIsNegative(v.n) ? INT64_MIN : INT64_MAX;
            return true;
        default: return false;
        }
    }

    int args(const ENode& n, std::vector<Val>& v) {
        v.resize(n.kids.size());
        for (size_t k = 0; k < n.kids.size(); ++k)
            if (int rc = value(n.kids[k], v[k]); rc != kOk) return rc;
        return kOk;
    }

    int oneNumber(const Val& a, znum::Number& out) {
        return numberOf(a, out) ? kOk : raise(d_, code::kInvalidNumber);
    }

    int call(const ENode& n, Val& out) {
        Fn fn = static_cast<Fn>(n.sub);
        if (fn == Fn::coalesce) {
            // SQLite's COALESCE stops at the first value that is not NULL.
            for (uint32_t k : n.kids) {
                int rc = value(k, out);
                if (rc != kOk) return rc;
                if (out.kind != Val::null) return kOk;
            }
            return kOk;
        }
        if (fn == Fn::greatest || fn == Fn::least) {
            std::vector<Val> all;
            if (int rc = args(n, all); rc != kOk) return rc;
            return extreme(all, fn == Fn::greatest, out);
        }
        // Every other function takes at most three arguments, read in order.
        Val a[3];
        for (size_t k = 0; k < n.kids.size(); ++k)
            if (int rc = value(n.kids[k], a[k]); rc != kOk) return rc;
        size_t count = n.kids.size();
        znum::Number x, y, r;
        switch (fn) {
        case Fn::nvl: out = isNullVal(a[0]) ? a[1] : a[0]; return kOk;
        case Fn::nvl2: out = isNullVal(a[0]) ? a[2] : a[1]; return kOk;
        case Fn::abs:
            if (isNullVal(a[0])) break;
            if (oneNumber(a[0], x) != kOk) return kError;
            znum::numAbs(x, r);
            setNumber(out, r);
            return kOk;
        case Fn::round: {
            if (isNullVal(a[0]) || (count > 1 && isNullVal(a[1]))) break;
            if (isDateVal(a[0])) return kNoData;
            if (oneNumber(a[0], x) != kOk) return kError;
            int64_t places = 0;
            if (count > 1 && (!numberOf(a[1], y) || znum::numToInt(y, places) != znum::Status::ok))
                return raise(d_, code::kInvalidNumber);
            places = std::clamp<int64_t>(places, -1000, 1000);
            znum::Status st = znum::numRound(x, static_cast<int>(places), r);
            if (st != znum::Status::ok)
                return raise(d_, st == znum::Status::divideByZero ? code::kDivisorZero : code::kNumericOverflow);
            setNumber(out, r);
            return kOk;
        }
        case Fn::trunc: {
            if (isNullVal(a[0])) break;
            if (isDateVal(a[0])) return kNoData;
            if (oneNumber(a[0], x) != kOk) return kError;
            int64_t places = 0;
            if (count > 1 && !intArg(a[1], places)) return kNoData;
            places = std::clamp<int64_t>(places, -1000, 1000);
            if (znum::numTrunc(x, static_cast<int>(places), r) != znum::Status::ok)
                return raise(d_, code::kNumericOverflow);
            setNumber(out, r);
            return kOk;
        }
        case Fn::mod:
            if (isNullVal(a[0]) || isNullVal(a[1])) break;
            if (!numberOf(a[0], x) || !numberOf(a[1], y)) return raise(d_, code::kInvalidNumber);
            if (znum::numMod(x, y, r) != znum::Status::ok) return raise(d_, code::kNumericOverflow);
            setNumber(out, r);
            return kOk;
        case Fn::ceil:
        case Fn::floor: {
            if (isNullVal(a[0])) break;
            if (oneNumber(a[0], x) != kOk) return kError;
            znum::Number whole, one;
            if (znum::numTrunc(x, 0, whole) != znum::Status::ok) return raise(d_, code::kNumericOverflow);
            r = whole;
            int cmp = 0;
            znum::numCompare(x, whole, cmp);
            bool up = fn == Fn::ceil;
            if ((up && cmp > 0) || (!up && cmp < 0)) {
                znum::numFromInt(1, one);
                znum::Status st = up ? znum::numAdd(whole, one, r) : znum::numSubtract(whole, one, r);
                if (st != znum::Status::ok) return raise(d_, code::kNumericOverflow);
            }
            setNumber(out, r);
            return kOk;
        }
        case Fn::sign:
            if (isNullVal(a[0])) break;
            if (oneNumber(a[0], x) != kOk) return kError;
            znum::numFromInt(znum::numIsZero(x) ? 0 : znum::numIsNegative(x) ? -1 : 1, r);
            setNumber(out, r);
            return kOk;
        case Fn::sqrt:
            if (isNullVal(a[0])) break;
            if (oneNumber(a[0], x) != kOk) return kError;
            if (znum::numIsNegative(x)) return raise(d_, code::kArgumentOutOfRange, znum::numToString(x));
            if (znum::numSqrt(x, r) != znum::Status::ok) return raise(d_, code::kNumericOverflow);
            setNumber(out, r);
            return kOk;
        case Fn::toNumber:
            if (isNullVal(a[0])) break;
            if (oneNumber(a[0], x) != kOk) return kError;
            setNumber(out, x);
            return kOk;
        case Fn::length: {
            // SQLite's length(): characters of text, bytes of a BLOB.
            const Val& v = a[0];
            if (v.kind == Val::null) break;
            if (v.kind == Val::real) return kNoData;
            if (v.kind == Val::text) {
                if (v.s.find('\0') != std::string::npos) return kNoData;
                setInt(out, static_cast<int64_t>(utf8::length(v.s)));
            } else if (v.kind == Val::integer) {
                setInt(out, static_cast<int64_t>(std::to_string(v.i).size()));
            } else {
                uint8_t key[kNumberKeyBytes];
                setInt(out, static_cast<int64_t>(numberKey(v.n, key)));
            }
            return kOk;
        }
        case Fn::upper:
        case Fn::lower: {
            if (isNullVal(a[0])) break;
            std::string_view t;
            if (a[0].kind == Val::number || !sqliteText(a[0], t, scratchA_)) return kNoData;
            std::string s(t);
            for (char& c : s) {
                unsigned char u = static_cast<unsigned char>(c);
                if (u >= 0x80) return kNoData;   // the engine's case tables beyond ASCII
                if (fn == Fn::upper && u >= 'a' && u <= 'z') c = static_cast<char>(u - 32);
                if (fn == Fn::lower && u >= 'A' && u <= 'Z') c = static_cast<char>(u + 32);
            }
            setText(out, s);
            return kOk;
        }
        case Fn::concat: {
            std::string_view x1, x2;
            if (!sqliteText(a[0], x1, scratchA_) || !sqliteText(a[1], x2, scratchB_)) return kNoData;
            auto fits = [](size_t bytes) { return bytes <= kMaxVarchar2; };
            if (!fits(x1.size() + x2.size()) && fits(x1.size()) && fits(x2.size()))
                return raise(d_, code::kConcatTooLong);
            std::string joined;
            joined.reserve(x1.size() + x2.size());
            joined.append(x1).append(x2);
            setText(out, joined);
            return kOk;
        }
        case Fn::substr: return substr(a, count, out);
        default: return kNoData;
        }
        setNull(out);
        return kOk;
    }

    // GREATEST and LEAST (functions.cpp's extreme): as numbers when the
    // first is one, else as text.
    int extreme(const std::vector<Val>& a, bool greatest, Val& out) {
        for (const Val& v : a)
            if (isNullVal(v)) {
                setNull(out);
                return kOk;
            }
        bool numbers = a[0].kind == Val::integer || a[0].kind == Val::real || a[0].kind == Val::number;
        if (numbers) {
            znum::Number best, x;
            if (oneNumber(a[0], best) != kOk) return kError;
            for (size_t k = 1; k < a.size(); ++k) {
                if (oneNumber(a[k], x) != kOk) return kError;
                int cmp = 0;
                znum::numCompare(x, best, cmp);
                if (greatest ? cmp > 0 : cmp < 0) best = x;
            }
            setNumber(out, best);
            return kOk;
        }
        size_t best = 0;
        for (size_t k = 0; k < a.size(); ++k)
            if (a[k].kind != Val::text) return kNoData;
        for (size_t k = 1; k < a.size(); ++k) {
            int cmp = a[k].s.compare(a[best].s);
            if (greatest ? cmp > 0 : cmp < 0) best = k;
        }
        out = a[best];
        return kOk;
    }

    // SUBSTR(s, pos [, count]) as functions.cpp's fnSubstr counts it.
    int substr(const Val* a, size_t count, Val& out) {
        for (size_t k = 0; k < count; ++k)
            if (isNullVal(a[k])) {
                setNull(out);
                return kOk;
            }
        std::string_view s;
        if (a[0].kind == Val::number || !sqliteText(a[0], s, scratchA_)) return kNoData;
        int64_t pos = 0, chars = 0;
        if (!intArg(a[1], pos) || (count > 2 && !intArg(a[2], chars))) return kNoData;
        int64_t len = static_cast<int64_t>(utf8::length(s));
        if (pos == 0) pos = 1;
        if (pos < 0) pos = len + pos + 1;
        if (pos < 1 || pos > len) {
            setNull(out);
            return kOk;
        }
        if (count <= 2) chars = len - pos + 1;
        if (chars < 1) {
            setNull(out);
            return kOk;
        }
        if (chars > len - pos + 1) chars = len - pos + 1;
        size_t b = utf8::offsetOf(s, static_cast<size_t>(pos - 1));
        size_t e = utf8::offsetOf(s, static_cast<size_t>(pos - 1 + chars));
        setText(out, s.substr(b, e - b));
        return kOk;
    }
};

// The SQL road's own bound on how deep a statement nests, with room for the
// SELECT around the expression: near it the SQL road decides.
constexpr size_t kNestingRoom = 16;

}  // namespace

int evalNative(Session& s, const Source& src, Range r, const LeafReader& names, Value& out, Diag& d) {
    UnitCode& code = codeOf(src);
    auto [it, fresh] = code.exprs.try_emplace(rangeKey(r));
    if (fresh) {
        std::unique_ptr<NativeExpr, FreeExpr> e(new NativeExpr);
        if (Compiler(src, r, *e).run()) it->second = std::move(e);
    }
    NativeExpr* e = it->second.get();
    if (!e || e->attributeBesideAndOr || nestingHeld(s) + e->depth + kNestingRoom >= kMaxNesting) return kNoData;
    for (size_t k = 0; k < e->leaves.size(); ++k) {
        Value v;
        bool numeric = false;
        int rc = names.read(names.ctx, e->leaves[k], v, numeric, d);
        if (rc != kOk) return rc;
        if (!bindLeaf(v, numeric, e->bound[k])) return kNoData;
    }
    Evaluator ev(*e, d);
    bool retype = false;
    for (size_t k = 0; k <= e->leaves.size(); ++k) {
        uint8_t key = k < e->leaves.size() && e->bound[k].kind == Val::number;
        if (e->typedFor[k] != key) retype = true;
        e->typedFor[k] = key;
    }
    if (retype) ev.typeAll();
    Val result;
    int rc = ev.value(e->root, result);
    if (rc != kOk) return rc;
    out = blockValue(result);
    return kOk;
}

}  // namespace zeng::kavel
