// The parser of the dialect: tokens into the tree of sqltree.h.
//
// A statement is a sequence of clause words and expressions; the parser
// knows which words are clause words, where an object name stands (after
// FROM, JOIN, INTO, UPDATE, TABLE, USING) and what an alias is, and parses
// each expression by precedence.  Nesting is bounded (nesting.h): the
// parentheses and CASE before the parse starts, a run of NOT that reopens
// an expression while it goes, and the depth of the finished tree, which
// every walk of the generator follows, before anything else reads it.
// Last, the finished tree is held to the shapes of the dialect's clauses
// that SQLite would read otherwise (ShapeCheck).
#include <algorithm>
#include <unordered_set>

#include "engine/codes.h"
#include "engine/functions.h"
#include "engine/nesting.h"
#include "engine/sqltree.h"

namespace zeng {
namespace {

// Words that end an expression and are kept as clause words.
const std::unordered_set<std::string>& clauseWords() {
    static const std::unordered_set<std::string> w = {
        "SELECT", "FROM", "WHERE", "GROUP", "BY", "ORDER", "HAVING", "UNION", "ALL", "INTERSECT", "MINUS",
        "EXCEPT", "INTO", "VALUES", "SET", "AS", "ON", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "OUTER",
        "CROSS", "NATURAL", "USING", "DISTINCT", "UNIQUE", "ASC", "DESC", "NULLS", "FIRST", "LAST", "FETCH",
        "NEXT", "ROWS", "ROW", "ONLY", "OFFSET", "WITH", "RETURNING", "RETURN", "INSERT", "UPDATE", "DELETE",
        "MERGE", "CREATE", "TABLE", "VIEW", "OR", "REPLACE", "FORCE", "NOFORCE", "WHEN", "THEN", "ELSE", "END",
        "PARTITION", "OVER", "RANGE", "UNBOUNDED", "PRECEDING", "FOLLOWING", "CURRENT", "FOR", "OF", "NOWAIT",
        "WAIT", "SKIP", "LOCKED", "READ", "CHECK", "OPTION", "CONSTRAINT", "MATCHED", "WINDOW", "TIES",
        "PERCENT", "AND", "NOT", "IN", "IS", "LIKE", "BETWEEN", "ESCAPE", "EXISTS", "CASE", "PRIOR",
        "CONNECT", "START", "RECURSIVE", "MATERIALIZED",
    };
    return w;
}

// SQLite's own words that are not the dialect's.
const std::unordered_set<std::string>& foreignWords() {
    static const std::unordered_set<std::string> w = {"LIMIT", "GLOB", "REGEXP", "MATCH", "ISNULL", "NOTNULL",
                                                      "COLLATE", "INDEXED", "PRAGMA", "RAISE", "FILTER"};
    return w;
}

// Words after which an object name follows.
bool opensObject(const std::string& w) {
    return w == "FROM" || w == "JOIN" || w == "INTO" || w == "UPDATE" || w == "TABLE" || w == "USING" ||
           w == "VIEW";
}

struct Parser {
    Tree& t;
    Diag& d;
    size_t p = 0;
    // The "(" that stands where a FROM list wants a table: a subquery or a
    // join in parentheses, where names may take aliases.
    size_t objectParen = static_cast<size_t>(-1);
    size_t depth = 0;   // parentheses, CASE and NOT open at p

    int tooDeep(size_t s) { return fail(s, code::kNestedTooDeeply, nestingDetail()); }

    size_t n() const { return t.sig.size(); }
    TokenKind kind(size_t s) const { return t.toks[t.sig[s]].kind; }
    std::string word(size_t s) const {
        if (s >= n() || kind(s) != TokenKind::word) return {};
        return upperWord(t.text, t.toks[t.sig[s]]);
    }
    bool isOp(size_t s, std::string_view op) const {
        return s < n() && kind(s) == TokenKind::op && t.raw(s) == op;
    }
    bool isClause(size_t s) const {
        std::string w = word(s);
        if (w.empty() || !clauseWords().count(w)) return false;
        // REPLACE(...) is the function, the word of CREATE OR REPLACE only
        // where no parenthesis follows.
        return !(w == "REPLACE" && isOp(s + 1, "("));
    }

    int fail(size_t s, int32_t code, std::string_view detail = {}) {
        d.errorOffset = static_cast<int32_t>(t.offset(s));
        return detail.empty() ? raise(d, code) : raise(d, code, detail);
    }

    // Nodes are made here and filled through their index, so that the
    // recursive functions keep small frames.
    [[gnu::noinline]] uint32_t fresh(NodeKind k, size_t tok) {
        Node x;
        x.kind = k;
        x.tok = static_cast<uint32_t>(tok);
        x.end = static_cast<uint32_t>(tok + 1);
        t.nodes.push_back(std::move(x));
        return static_cast<uint32_t>(t.nodes.size() - 1);
    }
    Node& at(uint32_t i) { return t.nodes[i]; }
    // A node over `kids` from the first kid's token to p.
    [[gnu::noinline]] uint32_t over(NodeKind k, size_t opTok, std::string op, std::vector<uint32_t> kids) {
        uint32_t i = fresh(k, opTok);
        at(i).op = std::move(op);
        at(i).tok = at(kids[0]).tok;
        at(i).end = static_cast<uint32_t>(p);
        at(i).kids = std::move(kids);
        return i;
    }

    uint32_t add(Node node) {
        t.nodes.push_back(std::move(node));
        return static_cast<uint32_t>(t.nodes.size() - 1);
    }
    Node make(NodeKind k, size_t tok) {
        Node x;
        x.kind = k;
        x.tok = static_cast<uint32_t>(tok);
        x.end = static_cast<uint32_t>(tok + 1);
        return x;
    }
    uint32_t wordNode(size_t s) {
        Node x = make(NodeKind::word, s);
        x.op = kind(s) == TokenKind::word ? word(s) : std::string(t.raw(s));
        return add(std::move(x));
    }

    // A character or word the dialect does not have.
    int checkForeign(size_t s) {
        if (kind(s) == TokenKind::op) {
            std::string_view r = t.raw(s);
            static constexpr std::string_view bad[] = {"`", "[", "]", "@", "$", "{", "}", "&", "|", "~", "%",
                                                       "==", "<<", ">>", "?", "#", "!", "^"};
            for (auto b : bad)
                if (r == b) return fail(s, code::kInvalidCharacter);
        }
        std::string w = word(s);
        if (!w.empty() && foreignWords().count(w)) return fail(s, code::kUnimplemented, w);
        return kOk;
    }

    bool startsExpr(size_t s) const {
        if (s >= n()) return false;
        switch (kind(s)) {
        case TokenKind::number:
        case TokenKind::string:
        case TokenKind::placeholder:
        case TokenKind::quoted: return true;
        case TokenKind::word: {
            std::string w = word(s);
            return w == "NOT" || w == "CASE" || w == "EXISTS" || w == "PRIOR" || !isClause(s);
        }
        case TokenKind::op: return isOp(s, "(") || isOp(s, "-") || isOp(s, "+") || isOp(s, "*");
        default: return false;
        }
    }

    // --- sequences ---------------------------------------------------------
    // Parses until ")" or the end; `query` when the sequence is a query
    // block (names after FROM are objects).
    struct SeqState {
        bool objectNext = false;
        bool fromClause = false;
        bool lastWasItem = false;   // the previous element was an expression
        bool selectList = false;
        bool arguments = false;     // a call's arguments: FROM is a word there (TRIM, EXTRACT)
        std::vector<uint32_t> kids;
    };

    int seq(uint32_t& out, bool arguments = false) {
        uint32_t self = fresh(NodeKind::seq, p);
        SeqState st;
        st.arguments = arguments;
        st.objectNext = p == 0 && (word(0) == "UPDATE" || word(0) == "DELETE");
        while (p < n() && !isOp(p, ")")) {
            int rc = seqElement(st);
            if (rc == kError) return kError;
            if (rc != 1) continue;
            if (st.objectNext && isOp(p, "(")) objectParen = p;
            uint32_t e;
            if (expr(0, e) != kOk) return kError;
            st.kids.push_back(e);
            st.lastWasItem = true;
        }
        at(self).kids = std::move(st.kids);
        at(self).end = static_cast<uint32_t>(p);
        out = self;
        return kOk;
    }

    // Takes one element of a sequence that is not an expression; 1 when an
    // expression starts at p.
    [[gnu::noinline]] int seqElement(SeqState& st) {
        if (checkForeign(p) != kOk) return kError;
        std::string w = word(p);
        // FROM TABLE(function(...)) and FROM XMLTABLE(...): a table the
        // engine makes, read as a call where a table's name would stand.
        if (st.objectNext && st.fromClause && (w == "TABLE" || w == "XMLTABLE") && isOp(p + 1, "(")) {
            uint32_t nm;
            if (name(nm) != kOk) return kError;
            uint32_t f;
            if (call(nm, f) != kOk) return kError;
            at(f).role = NameRole::object;
            st.kids.push_back(f);
            st.objectNext = false;
            st.lastWasItem = true;   // an alias may follow
            return kOk;
        }
        if (isOp(p, ",") || isOp(p, ";") || isOp(p, ".") ||
            (!w.empty() && isClause(p) && w != "NOT" && w != "CASE" && w != "EXISTS" && w != "PRIOR")) {
            if (w == "AS" && p + 1 < n() && (kind(p + 1) == TokenKind::word || kind(p + 1) == TokenKind::quoted) &&
                !isClause(p + 1)) {
                st.kids.push_back(wordNode(p++));
                uint32_t a;
                name(a);
                at(a).role = NameRole::alias;
                st.kids.push_back(a);
                st.lastWasItem = false;
                if (st.arguments) typeLength(st);
                return kOk;
            }
            if ((w == "SELECT" || (isOp(p, ",") && st.selectList)) && (p + 1 >= n() || word(p + 1) == "FROM"))
                return fail(p + 1, code::kMissingExpression);
            if (w == "SELECT" || w == "WITH") st.arguments = false;   // CURSOR(SELECT ...)
            if (w == "SELECT") st.selectList = true;
            else if (!w.empty()) st.selectList = false;
            if (opensObject(w) && !st.arguments) {
                st.objectNext = true;
                st.fromClause = w == "FROM" || w == "JOIN" || w == "USING";
            } else if (isOp(p, ",")) {
                st.objectNext = st.fromClause;
            } else if (!w.empty()) {
                // A join's ON condition stays in the FROM list: a comma
                // after it names the next table.
                st.objectNext = false;
                if (w != "AS" && w != "ON") st.fromClause = false;
            }
            st.kids.push_back(wordNode(p++));
            st.lastWasItem = false;
            return kOk;
        }
        bool nameHere = kind(p) == TokenKind::word || kind(p) == TokenKind::quoted;
        if (st.objectNext && nameHere) {
            uint32_t o;
            name(o);
            at(o).role = NameRole::object;
            st.kids.push_back(o);
            st.objectNext = false;
            st.lastWasItem = true;   // an alias may follow
            return kOk;
        }
        if (st.fromClause && !st.kids.empty() && at(st.kids.back()).kind == NodeKind::name &&
            at(st.kids.back()).role == NameRole::alias && startsExpr(p))
            return fail(p, code::kNotProperlyEnded);   // a second alias
        if (st.lastWasItem && nameHere) {
            uint32_t a;
            name(a);
            at(a).role = NameRole::alias;
            st.kids.push_back(a);
            st.lastWasItem = false;
            return kOk;
        }
        if (startsExpr(p)) return 1;
        // An operator with nothing before it; after a whole item, the
        // statement should have ended.
        if (isOp(p, "=") || isOp(p, "<") || isOp(p, ">") || isOp(p, "/") || isOp(p, "||"))
            return fail(p, st.lastWasItem ? code::kNotProperlyEnded : code::kMissingExpression);
        st.kids.push_back(wordNode(p++));
        st.lastWasItem = false;
        return kOk;
    }

    // CAST(x AS VARCHAR2(5 BYTE)), (5 CHAR): the length's semantics have
    // no place in SQLite's type name, nor a use (its CAST keeps no length),
    // so the length alone goes into the tree.
    [[gnu::noinline]] void typeLength(SeqState& st) {
        if (!isOp(p, "(") || p + 3 >= n() || kind(p + 1) != TokenKind::number ||
            (word(p + 2) != "BYTE" && word(p + 2) != "CHAR") || !isOp(p + 3, ")"))
            return;
        uint32_t x = fresh(NodeKind::paren, p);
        uint32_t inner = fresh(NodeKind::seq, p + 1);
        uint32_t length = fresh(NodeKind::number, p + 1);
        at(length).text = std::string(t.raw(p + 1));
        at(length).type = SqlType::number;
        at(inner).kids.push_back(length);
        at(x).kids.push_back(inner);
        at(x).end = static_cast<uint32_t>(p + 4);
        st.kids.push_back(x);
        p += 4;
    }

    // Inside an expression's parentheses only an operator, a comma or the
    // closing parenthesis follows an expression: a word there, which the
    // sequence took for an alias ("(1 mod 2)": MOD is a function, not an
    // operator), is where the parenthesis should have closed.
    int aliasInExpression(uint32_t inner) {
        const auto& kids = at(inner).kids;
        if (kids.empty() || at(kids[0]).kind == NodeKind::word) return kOk;   // a query, a window
        for (uint32_t k : kids) {
            const Node& x = at(k);
            if ((x.kind == NodeKind::name && x.role == NameRole::alias) || (x.kind == NodeKind::word && x.op == "AS"))
                return fail(x.tok, code::kMissingRightParenthesis);
        }
        return kOk;
    }

    // ( seq ) starting at p.
    int paren(uint32_t& out) {
        NestingLevel level(depth);
        if (depth > kMaxNesting) return tooDeep(p);
        uint32_t x = fresh(NodeKind::paren, p);
        bool object = objectParen == p;
        ++p;
        uint32_t inner;
        if (seq(inner) != kOk) return kError;
        if (!object && aliasInExpression(inner) != kOk) return kError;
        if (!isOp(p, ")")) return fail(p, code::kUnexpectedEnd);
        ++p;
        at(x).kids.push_back(inner);
        at(x).end = static_cast<uint32_t>(p);
        out = x;
        return kOk;
    }

    // --- names -------------------------------------------------------------
    std::string part(size_t s, bool& quoted) {
        quoted = kind(s) == TokenKind::quoted;
        if (quoted) {
            std::string_view r = t.raw(s);
            return std::string(r.substr(1, r.size() - 2));
        }
        return word(s);
    }

    int name(uint32_t& out) {
        Node x = make(NodeKind::name, p);
        bool q = false;
        x.parts.push_back(part(p, q));
        x.quoted.push_back(q);
        ++p;
        while (isOp(p, ".") && p + 1 < n()) {
            if (isOp(p + 1, "*")) {
                x.kind = NodeKind::star;
                p += 2;
                break;
            }
            if (kind(p + 1) != TokenKind::word && kind(p + 1) != TokenKind::quoted) break;
            x.parts.push_back(part(p + 1, q));
            x.quoted.push_back(q);
            p += 2;
        }
        x.end = static_cast<uint32_t>(p);
        out = add(std::move(x));
        return kOk;
    }

    // --- expressions -------------------------------------------------------
    static int precedence(const std::string& w, std::string_view op) {
        if (w == "OR") return 1;
        if (w == "AND") return 2;
        if (w == "NOT" || w == "IN" || w == "LIKE" || w == "BETWEEN" || w == "IS") return 4;
        if (op == "=" || op == "<>" || op == "!=" || op == "^=" || op == "<" || op == ">" || op == "<=" ||
            op == ">=")
            return 4;
        if (op == "||") return 5;
        if (op == "+" || op == "-") return 6;
        if (op == "*" || op == "/") return 7;
        return 0;
    }

    int expr(int minPrec, uint32_t& out) {
        uint32_t left;
        if (prefix(left) != kOk) return kError;
        for (;;) {
            if (p >= n()) break;
            int rc = infix(minPrec, left);
            if (rc == 1) break;
            if (rc != kOk) return kError;
        }
        out = left;
        return kOk;
    }

    // One infix operator after `left` at p; 1 when there is none here.
    [[gnu::noinline]] int infix(int minPrec, uint32_t& left) {
        if (checkForeign(p) != kOk) return kError;
        std::string w = word(p);
        std::string op = kind(p) == TokenKind::op ? std::string(t.raw(p)) : std::string();
        int prec = precedence(w, op);
        if (prec == 0 || prec < minPrec) return 1;
        if (prec == 4 && minPrec > 4) return 1;
        size_t opTok = p;
        if (w == "IS") {
            ++p;
            bool negated = word(p) == "NOT";
            if (negated) ++p;
            if (word(p) != "NULL") return fail(p, code::kMissingExpression);
            ++p;
            left = over(NodeKind::isNull, opTok, negated ? "IS NOT NULL" : "IS NULL", {left});
            return kOk;
        }
        bool negated = false;
        if (w == "NOT") {
            std::string next = word(p + 1);
            if (next != "IN" && next != "LIKE" && next != "BETWEEN") return 1;
            negated = true;
            ++p;
            w = next;
        }
        if (w == "IN") {
            ++p;
            if (!isOp(p, "(")) return fail(p, code::kMissingExpression);
            uint32_t list;
            if (paren(list) != kOk) return kError;
            left = over(NodeKind::in, opTok, negated ? "NOT IN" : "IN", {left, list});
            return kOk;
        }
        if (w == "BETWEEN") {
            ++p;
            uint32_t lo, hi;
            if (expr(5, lo) != kOk) return kError;
            if (word(p) != "AND") return fail(p, code::kMissingExpression);
            ++p;
            if (expr(5, hi) != kOk) return kError;
            left = over(NodeKind::between, opTok, negated ? "NOT BETWEEN" : "BETWEEN", {left, lo, hi});
            return kOk;
        }
        std::string quantifier = word(p + 1);
        if (!op.empty() && (quantifier == "ANY" || quantifier == "SOME" || quantifier == "ALL") && isOp(p + 2, "("))
            return quantified(opTok, quantifier == "ALL", left);
        ++p;
        uint32_t right;
        if (expr(prec + 1, right) != kOk) return kError;
        if (w == "LIKE") {
            std::vector<uint32_t> kids{left, right};
            if (word(p) == "ESCAPE") {   // the escape rides as a third kid
                ++p;
                uint32_t esc;
                if (expr(5, esc) != kOk) return kError;
                kids.push_back(esc);
            }
            left = over(NodeKind::binary, opTok, negated ? "NOT LIKE" : "LIKE", std::move(kids));
            return kOk;
        }
        if (op == "||") {
            // A chain in parentheses as an operand joins the chain around
            // it (the generator writes it so anyway): however deep such
            // parentheses nest, the tree stays as deep as one chain.
            uint32_t chain = chainIn(left);
            if (chain == kNoChain) {
                chain = fresh(NodeKind::concat, opTok);
                at(chain).op = "||";
                at(chain).kids.push_back(left);
            }
            at(chain).tok = at(left).tok;
            if (uint32_t more = chainIn(right); more != kNoChain) {
                std::vector<uint32_t> parts = std::move(at(more).kids);
                at(chain).kids.insert(at(chain).kids.end(), parts.begin(), parts.end());
            } else {
                at(chain).kids.push_back(right);
            }
            at(chain).end = static_cast<uint32_t>(p);
            left = chain;
            return kOk;
        }
        std::string o = !w.empty() ? w : op;
        if (o == "^=" || o == "!=") o = "<>";
        left = over(NodeKind::binary, opTok, o, {left, right});
        return kOk;
    }

    // x op ANY|SOME|ALL (subquery or list) at p, the operator's token:
    // = ANY (list) is IN (list) and <> ALL (list) NOT IN (list), which
    // answer the same in every case, NULLs included; the rest are a node of
    // their own.
    [[gnu::noinline]] int quantified(size_t opTok, bool all, uint32_t& left) {
        std::string o(t.raw(p));
        if (o == "^=" || o == "!=") o = "<>";
        p += 2;
        uint32_t list;
        if (paren(list) != kOk) return kError;
        const Node& values = at(at(list).kids[0]);
        if (values.kids.empty()) return fail(p - 1, code::kMissingExpression);
        bool query = at(values.kids[0]).kind == NodeKind::word;
        if (!query && o == (all ? "<>" : "=")) {
            left = over(NodeKind::in, opTok, all ? "NOT IN" : "IN", {left, list});
            return kOk;
        }
        left = over(NodeKind::quantified, opTok, o, {left, list});
        at(left).text = all ? "ALL" : "ANY";
        at(left).type = SqlType::boolean;
        return kOk;
    }

    // The || chain that x is, or holds alone in parentheses.
    static constexpr uint32_t kNoChain = UINT32_MAX;
    uint32_t chainIn(uint32_t x) {
        while (at(x).kind == NodeKind::paren && at(at(x).kids[0]).kids.size() == 1) x = at(at(x).kids[0]).kids[0];
        return at(x).kind == NodeKind::concat ? x : kNoChain;
    }

    // NOT and sign prefixes are read in a loop, so that a long run of them
    // costs no stack; a NOT after a sign is no expression.
    int prefix(uint32_t& out) {
        size_t nots = 0, firstNot = p;
        while (word(p) == "NOT") {
            ++nots;
            ++p;
        }
        if (nots) {
            // The operand reopens a whole comparison, so a chain like
            // "NOT a = NOT b = ..." nests without a parenthesis.
            NestingLevel level(depth);
            if (depth > kMaxNesting) return tooDeep(firstNot);
            uint32_t kid;
            if (expr(4, kid) != kOk) return kError;
            for (size_t k = 0; k < nots; ++k) {
                size_t tok = firstNot + (nots - 1 - k);
                uint32_t u = fresh(NodeKind::unary, tok);
                at(u).op = "NOT";
                at(u).kids.push_back(kid);
                at(u).end = static_cast<uint32_t>(p);
                kid = u;
            }
            out = kid;
            return kOk;
        }
        size_t signs = 0, firstSign = p;
        while (isOp(p, "-") || isOp(p, "+")) {
            ++signs;
            ++p;
        }
        uint32_t kid;
        if (signs && word(p) == "NOT") return fail(p, code::kMissingExpression);
        if (primary(kid) != kOk) return kError;
        for (size_t k = 0; k < signs; ++k) {
            size_t tok = firstSign + (signs - 1 - k);
            uint32_t u = fresh(NodeKind::unary, tok);
            at(u).op = std::string(t.raw(tok));
            at(u).kids.push_back(kid);
            at(u).end = static_cast<uint32_t>(p);
            kid = u;
        }
        out = kid;
        return kOk;
    }

    int primary(uint32_t& out) {
        if (p >= n()) return fail(p, code::kMissingExpression);
        if (checkForeign(p) != kOk) return kError;
        if (kind(p) == TokenKind::op && isOp(p, "(")) return paren(out);
        return leaf(out);
    }

    [[gnu::noinline]] int leaf(uint32_t& out) {
        size_t start = p;
        std::string w = word(p);
        if (w == "PRIOR") return fail(p, code::kUnimplemented, "PRIOR");
        if (w == "EXISTS") {
            ++p;
            if (!isOp(p, "(")) return fail(p, code::kMissingExpression);
            uint32_t kid;
            if (paren(kid) != kOk) return kError;
            uint32_t u = fresh(NodeKind::unary, start);
            at(u).op = "EXISTS";
            at(u).kids.push_back(kid);
            at(u).end = static_cast<uint32_t>(p);
            out = u;
            return kOk;
        }
        if (w == "CASE") return caseExpr(out);
        if (w == "INTERVAL" && p + 1 < n() && kind(p + 1) == TokenKind::string)
            return fail(p, code::kUnimplemented, "INTERVAL literals");
        if ((w == "DATE" || w == "TIMESTAMP") && p + 1 < n() && kind(p + 1) == TokenKind::string) {
            // DATE '2024-01-31', TIMESTAMP '2024-01-31 10:00:00': the
            // generator checks the text.
            out = fresh(NodeKind::string, p);
            at(out).op = w;
            at(out).text = stringValue(t.text, t.toks[t.sig[p + 1]]);
            at(out).type = w == "DATE" ? SqlType::date : SqlType::timestamp;
            at(out).end = static_cast<uint32_t>(p + 2);
            p += 2;
            return kOk;
        }
        if (w == "NULL") {
            out = fresh(NodeKind::null, p++);
            return kOk;
        }
        switch (kind(p)) {
        case TokenKind::number: {
            out = fresh(NodeKind::number, p);
            at(out).text = std::string(t.raw(p));
            at(out).type = SqlType::number;
            ++p;
            return kOk;
        }
        case TokenKind::string: {
            out = fresh(NodeKind::string, p);
            at(out).text = stringValue(t.text, t.toks[t.sig[p]]);
            at(out).type = SqlType::text;
            if (at(out).text.empty()) at(out).kind = NodeKind::null;   // '' N'' q'[]' are NULL
            ++p;
            return kOk;
        }
        case TokenKind::placeholder: {
            out = fresh(NodeKind::bind, p);
            at(out).text = placeholderName(t.text, t.toks[t.sig[p]]);
            ++p;
            return kOk;
        }
        case TokenKind::word:
        case TokenKind::quoted: {
            if (kind(p) == TokenKind::word && isClause(p)) return fail(p, code::kMissingExpression);
            if (hexLiteral(p)) {
                // X'0AFF': a RAW literal, kept as it is.
                out = fresh(NodeKind::word, p);
                at(out).op = std::string(t.raw(p)) + std::string(t.raw(p + 1));
                at(out).type = SqlType::raw;
                at(out).end = static_cast<uint32_t>(p + 2);
                p += 2;
                return kOk;
            }
            uint32_t nm;
            if (name(nm) != kOk) return kError;
            if (at(nm).kind == NodeKind::name && isOp(p, "(")) {
                if (isOp(p + 1, "+") && isOp(p + 2, ")")) return fail(p, code::kUnimplemented, "outer join operator (+)");
                return call(nm, out);
            }
            out = nm;
            return kOk;
        }
        case TokenKind::op:
            if (isOp(p, "*")) {
                out = fresh(NodeKind::star, p++);
                return kOk;
            }
            return fail(p, code::kMissingExpression);
        default: return fail(p, code::kMissingExpression);
        }
    }

    int call(uint32_t nameNode, uint32_t& out) {
        NestingLevel level(depth);
        if (depth > kMaxNesting) return tooDeep(p);
        uint32_t x = fresh(NodeKind::call, at(nameNode).tok);
        at(x).parts = at(nameNode).parts;
        at(x).quoted = at(nameNode).quoted;
        at(x).op = at(x).parts.back();
        uint32_t args;
        ++p;   // (
        if ((at(x).op == "XMLQUERY" || at(x).op == "XMLTABLE") && at(x).parts.size() == 1 && !at(x).quoted[0]) {
            if (xmlArguments(at(x).op, args) != kOk) return kError;
        } else if (at(x).op == "EXTRACT" && at(x).parts.size() == 1 && !at(x).quoted[0] && word(p) != "" &&
            word(p + 1) == "FROM") {
            // EXTRACT(field FROM value): the field and FROM are words, the
            // value an expression.
            args = fresh(NodeKind::seq, p);
            uint32_t field = wordNode(p++);
            uint32_t from = wordNode(p++);
            uint32_t value;
            if (expr(0, value) != kOk) return kError;
            at(args).kids = {field, from, value};
            at(args).end = static_cast<uint32_t>(p);
        } else if (seq(args, true) != kOk) {
            return kError;
        }
        if (!isOp(p, ")")) return fail(p, code::kUnexpectedEnd);
        ++p;
        at(x).kids.push_back(args);
        if (at(x).parts.size() == 1 && checkCall(x) != kOk) return kError;
        if (word(p) == "OVER" && isOp(p + 1, "(")) {
            ++p;
            uint32_t win;
            if (paren(win) != kOk) return kError;
            at(x).kids.push_back(win);
        }
        at(x).end = static_cast<uint32_t>(p);
        out = x;
        return kOk;
    }

    // XMLQUERY(query [PASSING [BY VALUE] item [AS name]] RETURNING CONTENT
    // [NULL ON EMPTY]) and XMLTABLE(query [PASSING ...] [RETURNING SEQUENCE
    // BY REF]): the query and the one context item become the call's two
    // arguments.  The function's name is taken by value: the node that holds
    // it moves when reading the arguments grows the node table.
    [[gnu::noinline]] int xmlArguments(const std::string function, uint32_t& args) {
        args = fresh(NodeKind::seq, p);
        uint32_t query;
        if (expr(0, query) != kOk) return kError;
        at(args).kids.push_back(query);
        if (word(p) == "PASSING") {
            uint32_t comma = fresh(NodeKind::word, p);
            at(comma).op = ",";
            ++p;
            if (word(p) == "BY" && word(p + 1) == "VALUE") p += 2;
            uint32_t item;
            if (expr(0, item) != kOk) return kError;
            if (word(p) == "AS") p += 2;
            if (isOp(p, ",")) return fail(p, code::kUnimplemented, function + " PASSING more than one item");
            at(args).kids.push_back(comma);
            at(args).kids.push_back(item);
        }
        if (word(p) == "RETURNING") {
            bool content = word(p + 1) == "CONTENT" && function == "XMLQUERY";
            bool sequence = function == "XMLTABLE" && word(p + 1) == "SEQUENCE" && word(p + 2) == "BY" &&
                            word(p + 3) == "REF";
            if (!content && !sequence) return fail(p + 1, code::kMissingKeyword);
            p += content ? 2 : 4;
        }
        if (function == "XMLQUERY" && word(p) == "NULL" && word(p + 1) == "ON" && word(p + 2) == "EMPTY") p += 3;
        if (function == "XMLTABLE" && word(p) == "COLUMNS") return fail(p, code::kUnimplemented, "XMLTABLE COLUMNS");
        at(args).end = static_cast<uint32_t>(p);
        return kOk;
    }

    // A call refused by its name or its arguments: the engine's own
    // functions are not the user's to call, under any case of the name
    // (SQLite's function names have none), and a function of the dialect
    // takes only the numbers of arguments it has.
    [[gnu::noinline]] int checkCall(uint32_t x) {
        std::string name = at(x).parts[0];
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (isInternalFunction(name) && !t.engineCalls)
            return fail(at(x).tok, code::kInvalidIdentifier, "\"" + at(x).parts[0] + "\"");
        size_t count = 0;
        for (uint32_t k : at(at(x).kids[0]).kids)
            if (at(k).kind != NodeKind::word) ++count;
        if (!takesArguments(name, count)) return fail(at(x).tok, code::kInvalidArgumentCount);
        return kOk;
    }

    bool hexLiteral(size_t s) const {
        if (s + 1 >= n() || kind(s + 1) != TokenKind::string || word(s) != "X") return false;
        const Token& a = t.toks[t.sig[s]];
        return t.toks[t.sig[s + 1]].pos == a.pos + a.len && t.raw(s + 1)[0] == '\'';
    }

    bool caseWord(size_t s) const {
        if (s >= n() || kind(s) != TokenKind::word) return false;
        std::string w = word(s);
        return w == "WHEN" || w == "THEN" || w == "ELSE";
    }

    int caseExpr(uint32_t& out) {
        NestingLevel level(depth);
        if (depth > kMaxNesting) return tooDeep(p);
        uint32_t x = fresh(NodeKind::caseExpr, p);
        ++p;
        if (!caseWord(p)) {
            uint32_t e;
            if (expr(0, e) != kOk) return kError;
            at(x).kids.push_back(e);
        }
        while (caseWord(p)) {
            uint32_t w = wordNode(p++);
            at(x).kids.push_back(w);
            uint32_t e;
            if (expr(0, e) != kOk) return kError;
            at(x).kids.push_back(e);
        }
        if (!isEnd(p)) return fail(p, p >= n() ? code::kUnexpectedEnd : code::kMissingExpression);
        ++p;
        at(x).end = static_cast<uint32_t>(p);
        out = x;
        return kOk;
    }
    bool isEnd(size_t s) const { return s < n() && kind(s) == TokenKind::word && word(s) == "END"; }
};

// Refuses a text nested deeper than kMaxNesting at the token that goes too
// deep, before any recursion.
int checkNesting(Tree& t, Diag& d) {
    size_t parens = 0, cases = 0;
    for (size_t s = 0; s < t.sig.size(); ++s) {
        const Token& k = t.toks[t.sig[s]];
        bool open = false;
        if (k.kind == TokenKind::op && t.raw(s) == "(") {
            ++parens;
            open = true;
        } else if (k.kind == TokenKind::op && t.raw(s) == ")") {
            if (parens) --parens;
        } else if (k.kind == TokenKind::word) {
            std::string w = upperWord(t.text, k);
            if (w == "CASE") {
                ++cases;
                open = true;
            } else if (w == "END" && cases) {
                --cases;
            }
        }
        if (open && parens + cases > kMaxNesting) {
            d.errorOffset = static_cast<int32_t>(k.pos);
            return raise(d, code::kNestedTooDeeply, nestingDetail());
        }
    }
    return kOk;
}

// Refuses a tree deeper than maxDepth at the node that goes too deep:
// every walk of the generator recurses along the tree, so its stack is as
// deep as the tree.  Long runs of one operator (a + b + ..., AND, signs)
// are read in loops and make no recursion in the parser, but they do make
// the tree deep.
int checkDepth(Tree& t, size_t maxDepth, Diag& d) {
    std::vector<std::pair<uint32_t, size_t>> open{{t.root, 1}};
    while (!open.empty()) {
        auto [i, depth] = open.back();
        open.pop_back();
        const Node& n = t.nodes[i];
        if (depth > maxDepth) {
            d.errorOffset = static_cast<int32_t>(t.offset(n.tok));
            return raise(d, code::kNestedTooDeeply, nestingDetail());
        }
        for (uint32_t k : n.kids) open.emplace_back(k, depth + 1);
    }
    return kOk;
}

// The shapes of clauses that SQLite would take but the dialect does not,
// and of those the generator rewrites: a select list goes on to FROM (or a
// block's INTO), an INSERT names INTO, a WITH has no RECURSIVE, and OFFSET
// and FETCH are written out in full.  The error is the first in the text.
struct ShapeCheck {
    const Tree& t;
    size_t worst = SIZE_MAX;   // the token of the first fault
    int32_t code = 0;
    std::string detail;

    const Node& node(uint32_t i) const { return t.nodes[i]; }
    bool isWord(const std::vector<uint32_t>& k, size_t i, std::string_view w) const {
        return i < k.size() && node(k[i]).kind == NodeKind::word && node(k[i]).op == w;
    }
    bool isExpr(const std::vector<uint32_t>& k, size_t i) const {
        return i < k.size() && node(k[i]).kind != NodeKind::word;
    }
    // The token of kid i, or of the sequence's end past its last kid.
    size_t tokenAt(const Node& seq, size_t i) const { return i < seq.kids.size() ? node(seq.kids[i]).tok : seq.end; }
    void note(size_t tok, int32_t c, std::string d = {}) {
        if (tok >= worst) return;
        worst = tok;
        code = c;
        detail = std::move(d);
    }

    void check(const Node& seq, bool root) {
        const auto& k = seq.kids;
        // INSERT OR REPLACE, INSERT t: the dialect's INSERT names INTO
        // (INSERT ALL and FIRST, which it has and the engine does not, are
        // left to their own answer).
        if (root && isWord(k, 0, "INSERT") && !isWord(k, 1, "INTO") && !isWord(k, 1, "ALL") && !isWord(k, 1, "FIRST"))
            note(tokenAt(seq, 1), code::kMissingInto);
        for (size_t i = 0; i < k.size(); ++i) {
            if (isWord(k, i, "SELECT")) selectList(seq, i);
            else if (isWord(k, i, "WITH") && isWord(k, i + 1, "RECURSIVE"))
                note(node(k[i + 1]).tok, code::kUnimplemented, "WITH RECURSIVE (a recursive WITH query has a column list)");
            else if (isWord(k, i, "OFFSET")) offset(seq, i);
            else if (isWord(k, i, "FETCH")) fetch(seq, i);
            else if (isWord(k, i, "GROUP") && isWord(k, i + 1, "BY")) groupBy(seq, i + 2);
        }
    }

    // GROUP BY items, none of ROLLUP, CUBE and GROUPING SETS.
    void groupBy(const Node& seq, size_t i) {
        const auto& k = seq.kids;
        for (; i < k.size() && (isExpr(k, i) || isWord(k, i, ",")); ++i) {
            const Node& x = node(k[i]);
            bool plain = x.parts.size() == 1 && !x.quoted[0];
            if (x.kind == NodeKind::call && plain && (x.op == "ROLLUP" || x.op == "CUBE"))
                note(x.tok, code::kUnimplemented, "GROUP BY " + x.op);
            else if (x.kind == NodeKind::name && plain && x.parts[0] == "GROUPING" && i + 1 < k.size() &&
                     node(k[i + 1]).kind == NodeKind::name && node(k[i + 1]).parts == std::vector<std::string>{"SETS"})
                note(x.tok, code::kUnimplemented, "GROUP BY GROUPING SETS");
        }
    }

    // SELECT [DISTINCT | UNIQUE | ALL] item [[AS] alias], ... FROM (or a
    // block's INTO): anything else where FROM should come (a misspelt
    // FROM, an alias after *, the end) is the server's "FROM keyword not
    // found".
    void selectList(const Node& seq, size_t i) {
        const auto& k = seq.kids;
        size_t j = i + 1;
        if (isWord(k, j, "DISTINCT") || isWord(k, j, "UNIQUE") || isWord(k, j, "ALL")) ++j;
        while (isExpr(k, j)) {
            bool star = node(k[j]).kind == NodeKind::star;
            ++j;
            if (!star && isWord(k, j, "AS") && isExpr(k, j + 1)) j += 2;
            else if (!star && isExpr(k, j) && node(k[j]).kind == NodeKind::name && node(k[j]).role == NameRole::alias) ++j;
            if (!isWord(k, j, ",")) break;
            ++j;
        }
        if (!isWord(k, j, "FROM") && !isWord(k, j, "INTO") && !isWord(k, j, "BULK"))
            note(tokenAt(seq, j), code::kFromNotFound);
    }

    // The subquery of a quantified comparison gives one column: a second
    // item of its first select list is too many values.
    void oneColumn(const Node& paren) {
        const Node& seq = node(paren.kids[0]);
        const auto& k = seq.kids;
        size_t i = 0;
        while (i < k.size() && !isWord(k, i, "SELECT")) ++i;
        for (++i; i < k.size() && !isWord(k, i, "FROM"); ++i)
            if (isWord(k, i, ",")) return note(tokenAt(seq, i + 1), code::kTooManyValues);
    }

    // OFFSET n ROW | ROWS, then FETCH or the end.
    void offset(const Node& seq, size_t i) {
        const auto& k = seq.kids;
        if (!isExpr(k, i + 1)) note(tokenAt(seq, i + 1), code::kMissingExpression);
        else if (!isWord(k, i + 2, "ROW") && !isWord(k, i + 2, "ROWS")) note(tokenAt(seq, i + 2), code::kMissingKeyword);
        else if (i + 3 < k.size() && !isWord(k, i + 3, "FETCH")) note(tokenAt(seq, i + 3), code::kNotProperlyEnded);
    }

    // FETCH FIRST | NEXT [n] ROW | ROWS ONLY, the query's end; PERCENT and
    // WITH TIES are not taken.
    void fetch(const Node& seq, size_t i) {
        const auto& k = seq.kids;
        size_t j = i + 1;
        if (!isWord(k, j, "FIRST") && !isWord(k, j, "NEXT")) return note(tokenAt(seq, j), code::kMissingKeyword);
        ++j;
        if (isExpr(k, j)) ++j;
        if (isWord(k, j, "PERCENT")) return note(node(k[j]).tok, code::kUnimplemented, "FETCH FIRST ... PERCENT");
        if (!isWord(k, j, "ROW") && !isWord(k, j, "ROWS")) return note(tokenAt(seq, j), code::kMissingKeyword);
        ++j;
        if (isWord(k, j, "WITH") && isWord(k, j + 1, "TIES"))
            return note(node(k[j]).tok, code::kUnimplemented, "FETCH FIRST ... WITH TIES");
        if (!isWord(k, j, "ONLY")) note(tokenAt(seq, j), code::kMissingKeyword);
        else if (j + 1 < k.size()) note(tokenAt(seq, j + 1), code::kNotProperlyEnded);
    }
};

int checkShapes(Tree& t, Diag& d) {
    ShapeCheck c{t, SIZE_MAX, 0, {}};
    for (uint32_t i = 0; i < t.nodes.size(); ++i) {
        if (t.nodes[i].kind == NodeKind::seq) c.check(t.nodes[i], i == t.root);
        else if (t.nodes[i].kind == NodeKind::quantified) c.oneColumn(t.nodes[t.nodes[i].kids[1]]);
    }
    if (c.worst == SIZE_MAX) return kOk;
    d.errorOffset = static_cast<int32_t>(t.offset(c.worst));
    return c.detail.empty() ? raise(d, c.code) : raise(d, c.code, c.detail);
}

}  // namespace

std::string_view Tree::source(const Node& n) const {
    if (n.tok >= sig.size() || n.end <= n.tok) return {};
    size_t a = offset(n.tok);
    const Token& last = toks[sig[n.end - 1]];
    return text.substr(a, last.pos + last.len - a);
}

SqlType sqlTypeOf(const ColumnType& c) {
    switch (c.type) {
    case kTypeNumber: return c.nativeInteger ? SqlType::native : SqlType::number;
    case kTypeBinaryFloat:
    case kTypeBinaryDouble: return SqlType::native;
    case kTypeDate: return SqlType::date;
    case kTypeTimestamp:
    case kTypeTimestampTz:
    case kTypeTimestampLtz: return SqlType::timestamp;
    case kTypeRaw:
    case kTypeLongRaw: return SqlType::raw;
    case kTypeClob:
    case kTypeBlob: return SqlType::lob;
    case kTypeNamed: return c.typeId == kXmlTypeNumber ? SqlType::text : SqlType::object;
    case kTypeRef: return SqlType::object;
    case kTypeBfile: return SqlType::file;
    case 0: return SqlType::unknown;
    default: return SqlType::text;
    }
}

int parseStatement(Tree& t, Diag& d, size_t maxDepth) {
    t.nodes.clear();
    t.sig.clear();
    if (tokenize(t.text, t.toks, d) != kOk) return kError;
    for (size_t i = 0; i < t.toks.size(); ++i)
        if (t.toks[i].kind != TokenKind::space) t.sig.push_back(i);
    if (t.sig.empty()) return raise(d, code::kInvalidStatement);
    if (checkNesting(t, d) != kOk) return kError;
    t.nodes.reserve(t.sig.size() + 4);
    Parser ps{t, d};
    if (ps.seq(t.root) != kOk) return kError;
    if (ps.p < t.sig.size()) return ps.fail(ps.p, code::kNotProperlyEnded);   // a ")" too many
    if (checkDepth(t, maxDepth, d) != kOk) return kError;
    return checkShapes(t, d);
}

}  // namespace zeng
