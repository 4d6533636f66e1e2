// Token rewriting of the dialect; see translate.h.
#include "engine/translate.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/codes.h"
#include "engine/lexer.h"
#include "engine/sqlgen.h"
#include "engine/types.h"

namespace zeng {
namespace {

// Per-token edits decided before the text is written out.
struct Edits {
    std::vector<std::string> before, after, replacement;
    std::vector<unsigned char> mode;   // 0 default rewrite, 1 replaced, 2 dropped
    explicit Edits(size_t n) : before(n), after(n), replacement(n), mode(n, 0) {}
    void replace(size_t i, std::string t) { mode[i] = 1; replacement[i] = std::move(t); }
    void drop(size_t i) { mode[i] = 2; }
};

constexpr size_t kNone = static_cast<size_t>(-1);

struct Ctx {
    std::string_view text;
    std::vector<Token> toks;
    std::vector<size_t> sig;   // indices of the tokens that are not blanks or comments
    // The partner of each "(" and ")", and of each CASE and its END (by
    // significant index; kNone when unmatched), found once so that no
    // rewrite rescans the text to find the end of what it looks at.
    std::vector<size_t> partner;
    std::unordered_map<std::string, size_t> slotOf;    // placeholder name -> slot
    std::unordered_set<std::string> schemaSeen;

    std::string word(size_t s) const {   // upper-case word of significant token s, "" otherwise
        if (s >= sig.size() || toks[sig[s]].kind != TokenKind::word) return {};
        return upperWord(text, toks[sig[s]]);
    }
    bool isOp(size_t s, std::string_view op) const {
        return s < sig.size() && toks[sig[s]].kind == TokenKind::op && text.substr(toks[sig[s]].pos, toks[sig[s]].len) == op;
    }
    TokenKind kind(size_t s) const { return toks[sig[s]].kind; }
    std::string_view raw(size_t s) const { return text.substr(toks[sig[s]].pos, toks[sig[s]].len); }
    size_t offset(size_t s) const { return s < sig.size() ? toks[sig[s]].pos : text.size(); }
};

int errorAt(Diag& d, const Ctx& c, size_t s, int32_t code, std::string_view detail = {}) {
    d.errorOffset = static_cast<int32_t>(c.offset(s));
    return detail.empty() ? raise(d, code) : raise(d, code, detail);
}

// Deepest nesting of parentheses and CASE expressions a statement may have.
// SQLite's own parser gives up well before it; the limit keeps the work of
// a hostile text bounded and its refusal clear.
constexpr size_t kMaxNesting = 1000;

// Fills `partner` in one pass; a text nested deeper than kMaxNesting is
// refused at the token that goes too deep.
int pairUp(Ctx& c, Diag& d) {
    c.partner.assign(c.sig.size(), kNone);
    std::vector<size_t> parens, cases;
    for (size_t s = 0; s < c.sig.size(); ++s) {
        bool open = false;
        if (c.isOp(s, "(")) {
            parens.push_back(s);
            open = true;
        } else if (c.isOp(s, ")")) {
            if (!parens.empty()) {
                c.partner[s] = parens.back();
                c.partner[parens.back()] = s;
                parens.pop_back();
            }
        } else if (c.kind(s) == TokenKind::word) {
            std::string w = c.word(s);
            if (w == "CASE") {
                cases.push_back(s);
                open = true;
            } else if (w == "END" && !cases.empty()) {
                c.partner[s] = cases.back();
                c.partner[cases.back()] = s;
                cases.pop_back();
            }
        }
        if (open && parens.size() + cases.size() > kMaxNesting)
            return errorAt(d, c, s, code::kNestedTooDeeply, "more than " + std::to_string(kMaxNesting) + " levels");
    }
    return kOk;
}

// Index of the significant token that closes the parenthesis opened at s.
size_t matchParen(const Ctx& c, size_t s) {
    if (s < c.partner.size() && c.partner[s] != kNone && c.partner[s] > s && c.isOp(s, "(")) return c.partner[s];
    return c.sig.size();
}

bool isConstraintWord(const std::string& w) {
    return w == "CONSTRAINT" || w == "PRIMARY" || w == "UNIQUE" || w == "CHECK" || w == "FOREIGN" ||
           w == "REFERENCES" || w == "NOT" || w == "NULL" || w == "DEFAULT" || w == "COLLATE" || w == "GENERATED" ||
           w == "AS" || w == "ENABLE" || w == "DISABLE";
}

// Rewrites one column definition [s, e): the type after the name, and the
// DEFAULT expression into parentheses.  A key column is NOT NULL, as the
// server has it (SQLite would take NULLs in a key that is not an integer).
int columnDefinition(Ctx& c, Edits& ed, size_t s, size_t e, Diag& d, const std::vector<std::string>& keyColumns = {}) {
    if (s >= e) return kOk;
    std::string first = c.word(s);
    if (first == "CONSTRAINT" || first == "PRIMARY" || first == "UNIQUE" || first == "CHECK" || first == "FOREIGN")
        return kOk;   // a table constraint
    if (c.kind(s) != TokenKind::word && c.kind(s) != TokenKind::quoted) return errorAt(d, c, s, code::kInvalidIdentifier, c.raw(s));
    size_t t = s + 1;
    std::string typeWord = c.word(t);
    if (t >= e || typeWord.empty() || isConstraintWord(typeWord)) return errorAt(d, c, t, code::kInvalidDatatype);
    std::vector<std::string> words{typeWord};
    size_t last = t++;
    while (t < e && (c.word(t) == "RAW" || c.word(t) == "PRECISION" || c.word(t) == "VARYING")) {
        words.push_back(c.word(t));
        last = t++;
    }
    if (t < e && c.isOp(t, "(")) {
        size_t close = matchParen(c, t);
        if (close >= e) return errorAt(d, c, t, code::kInvalidDatatype);
        for (size_t k = t; k <= close; ++k) {
            if (c.kind(k) == TokenKind::word) words.push_back(c.word(k));
            else words.emplace_back(c.raw(k));
        }
        last = close;
        t = close + 1;
    }
    if (t < e && c.word(t) == "WITH") {
        size_t k = t + 1;
        std::vector<std::string> zone{"WITH"};
        if (c.word(k) == "LOCAL") { zone.push_back("LOCAL"); ++k; }
        if (c.word(k) == "TIME" && c.word(k + 1) == "ZONE") {
            zone.push_back("TIME");
            zone.push_back("ZONE");
            words.insert(words.end(), zone.begin(), zone.end());
            last = k + 1;
            t = k + 2;
        }
    }
    ColumnType ct;
    if (parseDeclaredType(words, ct, d) != kOk) {
        d.errorOffset = static_cast<int32_t>(c.offset(s + 1));
        return kError;
    }
    ed.replace(c.sig[s + 1], storageDeclaration(ct));
    for (size_t k = c.sig[s + 1] + 1; k <= c.sig[last]; ++k) ed.drop(k);   // the rest of the type, blanks too
    std::string name = c.kind(s) == TokenKind::word ? c.word(s) : std::string(c.raw(s).substr(1, c.raw(s).size() - 2));
    bool key = std::find(keyColumns.begin(), keyColumns.end(), name) != keyColumns.end();
    bool notNull = false;
    for (size_t k = t; k < e; ++k) {
        if (c.word(k) == "PRIMARY" && c.word(k + 1) == "KEY") key = true;
        if (c.word(k) == "NOT" && c.word(k + 1) == "NULL") notNull = true;
    }
    if (key && !notNull) ed.after[c.sig[e - 1]] += " NOT NULL";
    // DEFAULT expr: SQLite takes a literal or a parenthesised expression.
    for (size_t k = t; k < e; ++k) {
        if (c.word(k) != "DEFAULT" || k + 1 >= e) continue;
        size_t x = k + 1;
        TokenKind kx = c.kind(x);
        bool plain = kx == TokenKind::string || kx == TokenKind::number || c.isOp(x, "(") || c.word(x) == "NULL" ||
                     ((c.isOp(x, "-") || c.isOp(x, "+")) && x + 1 < e && c.kind(x + 1) == TokenKind::number &&
                      (x + 2 >= e || c.kind(x + 2) == TokenKind::word));
        if (plain) break;
        size_t y = x;
        int depth = 0;
        while (y < e) {
            if (c.isOp(y, "(")) ++depth;
            else if (c.isOp(y, ")")) --depth;
            else if (depth == 0 && isConstraintWord(c.word(y))) break;
            ++y;
        }
        if (y > x) {
            ed.before[c.sig[x]] += "(";
            ed.after[c.sig[y - 1]] += ")";
        }
        break;
    }
    return kOk;
}

// The elements of a parenthesised list [open+1, close), split at depth-0 commas.
std::vector<std::pair<size_t, size_t>> listElements(const Ctx& c, size_t open, size_t close) {
    std::vector<std::pair<size_t, size_t>> out;
    int depth = 0;
    size_t start = open + 1;
    for (size_t k = open + 1; k < close; ++k) {
        if (c.isOp(k, "(")) ++depth;
        else if (c.isOp(k, ")")) --depth;
        else if (depth == 0 && c.isOp(k, ",")) {
            out.emplace_back(start, k);
            start = k + 1;
        }
    }
    out.emplace_back(start, close);
    return out;
}

// Index after a (possibly qualified) object name starting at s.
size_t skipName(const Ctx& c, size_t s) {
    if (s >= c.sig.size()) return s;
    ++s;
    while (s + 1 < c.sig.size() && c.isOp(s, ".")) s += 2;
    return s;
}

int createTable(Ctx& c, Edits& ed, Diag& d) {
    size_t s = 1;
    while (s < c.sig.size() && c.word(s) != "TABLE") {
        if (c.word(s) == "GLOBAL" || c.word(s) == "TEMPORARY" || c.word(s) == "PRIVATE") ed.drop(c.sig[s]);
        ++s;
    }
    size_t afterName = skipName(c, s + 1);
    if (afterName < c.sig.size() && c.isOp(afterName, "(")) {
        size_t close = matchParen(c, afterName);
        if (close >= c.sig.size()) return errorAt(d, c, afterName, code::kUnexpectedEnd);
        auto elements = listElements(c, afterName, close);
        // Columns of a table-level PRIMARY KEY (a, b).
        std::vector<std::string> keyColumns;
        for (auto [a, b] : elements) {
            size_t k = a;
            if (c.word(k) == "CONSTRAINT") k += 2;
            if (c.word(k) != "PRIMARY" || c.word(k + 1) != "KEY" || !c.isOp(k + 2, "(")) continue;
            for (size_t j = k + 3; j < b && !c.isOp(j, ")"); ++j) {
                if (c.kind(j) == TokenKind::word) keyColumns.push_back(c.word(j));
                else if (c.kind(j) == TokenKind::quoted) keyColumns.emplace_back(c.raw(j).substr(1, c.raw(j).size() - 2));
            }
        }
        for (auto [a, b] : elements)
            if (columnDefinition(c, ed, a, b, d, keyColumns) != kOk) return kError;
        // ON COMMIT DELETE|PRESERVE ROWS belongs to temporary tables.
        size_t k = close + 1;
        if (c.word(k) == "ON" && c.word(k + 1) == "COMMIT" && c.word(k + 3) == "ROWS")
            for (size_t j = k; j <= k + 3; ++j) ed.drop(c.sig[j]);
    }
    return kOk;
}

int alterTable(Ctx& c, Edits& ed, Diag& d) {
    size_t s = skipName(c, 2);
    std::string action = c.word(s);
    if (action == "MODIFY") return errorAt(d, c, s, code::kUnimplemented, "ALTER TABLE MODIFY");
    if (action != "ADD") return kOk;
    size_t first = s + 1;
    if (c.word(first) == "COLUMN") ++first;
    if (c.isOp(first, "(")) {
        size_t close = matchParen(c, first);
        if (close >= c.sig.size()) return errorAt(d, c, first, code::kUnexpectedEnd);
        auto elements = listElements(c, first, close);
        if (elements.size() != 1) return errorAt(d, c, first, code::kUnimplemented, "adding several columns at once");
        ed.drop(c.sig[first]);
        ed.drop(c.sig[close]);
        return columnDefinition(c, ed, first + 1, close, d);
    }
    if (c.word(first) == "CONSTRAINT" || c.word(first) == "PRIMARY" || c.word(first) == "FOREIGN" ||
        c.word(first) == "UNIQUE" || c.word(first) == "CHECK")
        return errorAt(d, c, first, code::kUnimplemented, "adding a constraint to an existing table");
    return columnDefinition(c, ed, first, c.sig.size(), d);
}

void dropTable(Ctx& c, Edits& ed) {
    size_t s = skipName(c, 2);
    for (size_t k = s; k < c.sig.size(); ++k) {
        std::string w = c.word(k);
        if (w == "CASCADE" || w == "CONSTRAINTS" || w == "PURGE") ed.drop(c.sig[k]);
    }
}

void truncateTable(Ctx& c, Edits& ed) {
    ed.replace(c.sig[0], "DELETE");
    if (c.word(1) == "TABLE") ed.replace(c.sig[1], "FROM");
    size_t s = skipName(c, 2);
    for (size_t k = s; k < c.sig.size(); ++k) {
        std::string w = c.word(k);
        if (w == "DROP" || w == "REUSE" || w == "STORAGE" || w == "ALL") ed.drop(c.sig[k]);
    }
}

void createView(Ctx& c, Edits& ed, Translation& out) {
    bool orReplace = c.word(1) == "OR" && c.word(2) == "REPLACE";
    size_t s = 1;
    while (s < c.sig.size() && c.word(s) != "VIEW") {
        ed.drop(c.sig[s]);
        ++s;
    }
    if (orReplace) {
        size_t e = skipName(c, s + 1);
        for (size_t k = s + 1; k < e; ++k)
            out.replaceView += c.kind(k) == TokenKind::word ? c.word(k) : std::string(c.raw(k));
    }
    // WITH READ ONLY / WITH CHECK OPTION at the end have no SQLite form.
    size_t n = c.sig.size();
    if (n >= 3 && c.word(n - 3) == "WITH" && ((c.word(n - 2) == "READ" && c.word(n - 1) == "ONLY") ||
                                              (c.word(n - 2) == "CHECK" && c.word(n - 1) == "OPTION")))
        for (size_t k = n - 3; k < n; ++k) ed.drop(c.sig[k]);
}

bool isPseudoColumn(const std::string& w) {
    return w == "SYSDATE" || w == "SYSTIMESTAMP" || w == "USER" || w == "CURRENT_DATE" || w == "CURRENT_TIMESTAMP";
}

const char* pseudoColumnCall(const std::string& w) {
    if (w == "SYSDATE" || w == "CURRENT_DATE") return "ZDL_SYSDATE()";
    if (w == "SYSTIMESTAMP" || w == "CURRENT_TIMESTAMP") return "ZDL_SYSTIMESTAMP()";
    return "ZDL_USER()";
}

// The default rewrite of significant token s; `changed` tells whether the
// output differs from the token beyond letter case.
std::string rewriteToken(Ctx& c, size_t s, std::string_view sessionUser, Translation& out, bool& changed) {
    changed = false;
    const Token& t = c.toks[c.sig[s]];
    std::string_view raw = c.raw(s);
    switch (t.kind) {
    case TokenKind::word: {
        std::string w = c.word(s);
        bool afterDot = s > 0 && c.isOp(s - 1, ".");
        bool beforeDot = c.isOp(s + 1, ".");
        bool beforeParen = c.isOp(s + 1, "(");
        if (!afterDot && !beforeDot && !beforeParen && isPseudoColumn(w)) {
            changed = true;
            return pseudoColumnCall(w);
        }
        if (w == "MINUS" && !afterDot && !beforeDot) return "EXCEPT";
        if (!afterDot && beforeDot && s + 2 < c.sig.size() &&
            (c.kind(s + 2) == TokenKind::word || c.kind(s + 2) == TokenKind::quoted)) {
            if (c.schemaSeen.insert(w).second) out.schemas.push_back(w);
            if (w == sessionUser) return "MAIN";
        }
        if (w.find_first_of("$#") != std::string::npos) return "\"" + w + "\"";
        return w;
    }
    case TokenKind::quoted:
        out.quotedNames.emplace_back(raw.substr(1, raw.size() - 2));
        return std::string(raw);
    case TokenKind::string: {
        if (raw == "''") {
            changed = true;
            return "NULL";
        }
        if (raw[0] == '\'') return std::string(raw);
        changed = true;
        std::string v = stringValue(c.text, t), q = "'";
        for (char ch : v) {
            q.push_back(ch);
            if (ch == '\'') q.push_back('\'');
        }
        return q + "'";
    }
    case TokenKind::placeholder: {
        changed = true;
        std::string name = placeholderName(c.text, t);
        Placeholder p;
        p.name = name;
        p.offset = t.pos;
        auto [it, added] = c.slotOf.try_emplace(name, out.slotNames.size());
        p.duplicate = !added;
        p.slot = it->second;
        if (added) out.slotNames.push_back(name);
        out.placeholders.push_back(p);
        // The first occurrence of each name takes the next number, which a
        // bare "?" gives; SQLite looks the number of a "?N" up in a list,
        // once per occurrence, so thousands of them would cost it the
        // square of their count.
        return p.duplicate ? "?" + std::to_string(p.slot + 1) : std::string("?");
    }
    case TokenKind::op:
        if (raw == "^=") return "<>";
        if (raw == "/") {
            // Division is exact, not integer division: 7 / 2 is 3.5.
            changed = true;
            return "* 1.0 /";
        }
        return std::string(raw);
    default:
        return std::string(raw);
    }
}

// --- concatenation ------------------------------------------------------------
// The server's || treats NULL as an empty string ('a' || NULL is 'a'); in
// SQLite it gives NULL.  Each chain a || b || c becomes
// NULLIF(COALESCE(a,'') || COALESCE(b,'') || COALESCE(c,''), ''), which is
// NULL only when every part is.  || binds tighter than every other binary
// operator, so each operand is one primary expression.  An operand that is
// itself a chain in parentheses, as in (a || b) || c, keeps its parentheses
// but takes no NULLIF and COALESCE of its own: with NULL read as '' the
// operator is associative, and the rewrite then nests no deeper than the
// text does.

bool isClauseWord(const std::string& w) {
    static const char* const words[] = {"SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "IN", "ON", "AS", "WHEN",
                                        "THEN", "ELSE", "VALUES", "SET", "BY", "HAVING", "IS", "LIKE", "BETWEEN",
                                        "EXISTS", "UNION", "ALL", "DISTINCT", "INTO", "RETURNING", "USING", "CASE"};
    for (const char* x : words)
        if (w == x) return true;
    return false;
}

// Start of the primary expression that ends at significant token e; kNone
// when it cannot be told.
size_t operandStart(const Ctx& c, size_t e) {
    if (e >= c.sig.size()) return kNone;
    if (c.isOp(e, ")")) {
        size_t k = c.partner[e];
        if (k == kNone) return kNone;
        if (k > 0 && c.kind(k - 1) == TokenKind::word && !isClauseWord(c.word(k - 1))) return k - 1;
        return k;
    }
    if (c.word(e) == "END") return c.partner[e];
    TokenKind k = c.kind(e);
    if (k == TokenKind::string || k == TokenKind::number || k == TokenKind::placeholder) return e;
    if (k == TokenKind::word || k == TokenKind::quoted) {
        if (k == TokenKind::word && isClauseWord(c.word(e))) return kNone;
        size_t st = e;
        while (st >= 2 && c.isOp(st - 1, ".") && (c.kind(st - 2) == TokenKind::word || c.kind(st - 2) == TokenKind::quoted))
            st -= 2;
        return st;
    }
    return kNone;
}

// End of the primary expression that starts at significant token s.
size_t operandEnd(const Ctx& c, size_t s) {
    while (s < c.sig.size() && (c.isOp(s, "-") || c.isOp(s, "+"))) ++s;   // unary signs
    if (s >= c.sig.size()) return kNone;
    if (c.isOp(s, "(")) return c.partner[s];
    if (c.word(s) == "CASE") return c.partner[s];
    TokenKind k = c.kind(s);
    if (k == TokenKind::string || k == TokenKind::number || k == TokenKind::placeholder) return s;
    if (k == TokenKind::word || k == TokenKind::quoted) {
        if (k == TokenKind::word && isClauseWord(c.word(s))) return kNone;
        size_t e = s;
        while (e + 2 < c.sig.size() && c.isOp(e + 1, ".") &&
               (c.kind(e + 2) == TokenKind::word || c.kind(e + 2) == TokenKind::quoted))
            e += 2;
        if (e + 1 < c.sig.size() && c.isOp(e + 1, "(")) return c.partner[e + 1];
        return e;
    }
    return kNone;
}

struct Chain {
    std::vector<std::pair<size_t, size_t>> parts;   // [first, last] of each operand
    std::vector<bool> merged;                        // the operand is a chain in parentheses
    bool inner = false;                              // merged into the chain around it
};

void rewriteConcatenation(Ctx& c, Edits& ed, std::vector<bool>& changed) {
    // Every chain, found once: the || of a chain found are not looked at
    // again, but the operands are, so that a chain inside one (in
    // parentheses, a call, a CASE) is a chain of its own.
    std::vector<bool> joined(c.sig.size(), false);
    std::vector<Chain> chains;
    std::unordered_map<size_t, size_t> chainAt;   // first token -> chain
    for (size_t s = 1; s < c.sig.size(); ++s) {
        if (joined[s] || !c.isOp(s, "||")) continue;
        size_t first = operandStart(c, s - 1);
        if (first == kNone) continue;
        Chain ch;
        ch.parts.emplace_back(first, s - 1);
        size_t k = s;
        bool ok = true;
        while (k < c.sig.size() && c.isOp(k, "||")) {
            size_t e = operandEnd(c, k + 1);
            if (e == kNone) { ok = false; break; }
            ch.parts.emplace_back(k + 1, e);
            k = e + 1;
        }
        if (!ok) continue;
        for (size_t i = 0; i + 1 < ch.parts.size(); ++i) joined[ch.parts[i].second + 1] = true;
        ch.merged.assign(ch.parts.size(), false);
        chainAt.emplace(first, chains.size());
        chains.push_back(std::move(ch));
    }
    // Operands that are exactly a chain in parentheses.
    for (Chain& ch : chains) {
        for (size_t i = 0; i < ch.parts.size(); ++i) {
            auto [a, b] = ch.parts[i];
            bool wrapped = false;
            while (a < b && c.isOp(a, "(") && c.partner[a] == b) {
                ++a;
                --b;
                wrapped = true;
            }
            if (!wrapped) continue;
            auto it = chainAt.find(a);
            if (it == chainAt.end() || chains[it->second].parts.back().second != b) continue;
            chains[it->second].inner = true;
            ch.merged[i] = true;
        }
    }
    // Tokens inside a chain count as changed; chains nest, so the ranges
    // are summed rather than marked one by one.
    std::vector<int> inside(c.sig.size() + 1, 0);
    for (const Chain& ch : chains) {
        const auto& parts = ch.parts;
        if (!ch.inner) ed.before[c.sig[parts.front().first]] = "NULLIF(" + ed.before[c.sig[parts.front().first]];
        for (size_t i = 0; i < parts.size(); ++i) {
            if (ch.merged[i]) continue;
            auto [a, b] = parts[i];
            ed.before[c.sig[a]] += "COALESCE(";
            ed.after[c.sig[b]] = ",'')" + ed.after[c.sig[b]];
        }
        if (!ch.inner) ed.after[c.sig[parts.back().second]] += ", '')";
        ++inside[parts.front().first];
        --inside[parts.back().second + 1];
    }
    int depth = 0;
    for (size_t j = 0; j < c.sig.size(); ++j) {
        depth += inside[j];
        if (depth > 0) changed[j] = true;
    }
}

// Gives an alias to the items of the top-level select list whose text the
// rewrite changed, so that they keep the server's name.
void aliasSelectList(Ctx& c, Edits& ed, const std::vector<bool>& changed) {
    size_t s = 0;
    int depth = 0;
    for (; s < c.sig.size(); ++s) {
        if (c.isOp(s, "(")) ++depth;
        else if (c.isOp(s, ")")) --depth;
        else if (depth == 0 && c.word(s) == "SELECT") break;
    }
    if (s >= c.sig.size()) return;
    size_t k = s + 1;
    if (c.word(k) == "DISTINCT" || c.word(k) == "ALL" || c.word(k) == "UNIQUE") ++k;
    size_t start = k;
    depth = 0;
    auto item = [&](size_t a, size_t b) {   // [a, b)
        if (a >= b) return;
        bool anyChange = false;
        for (size_t j = a; j < b; ++j) anyChange = anyChange || changed[j];
        if (!anyChange) return;
        size_t last = b - 1;
        bool lastIsName = c.kind(last) == TokenKind::word || c.kind(last) == TokenKind::quoted;
        if (b - a >= 2 && lastIsName && !changed[last]) {
            TokenKind pk = c.kind(last - 1);
            bool prevEndsExpr = pk == TokenKind::word || pk == TokenKind::quoted || pk == TokenKind::number ||
                                pk == TokenKind::string || pk == TokenKind::placeholder || c.isOp(last - 1, ")");
            if (c.word(last - 1) == "AS" || prevEndsExpr) return;   // it has an alias
        }
        std::string_view expr = c.text.substr(c.offset(a), c.offset(last) + c.toks[c.sig[last]].len - c.offset(a));
        std::string name = serverColumnName(expr), quoted;
        for (char ch : name) {
            quoted.push_back(ch);
            if (ch == '"') quoted.push_back('"');
        }
        ed.after[c.sig[last]] += " AS \"" + quoted + "\"";
    };
    for (; k < c.sig.size(); ++k) {
        if (c.isOp(k, "(")) ++depth;
        else if (c.isOp(k, ")")) {
            if (--depth < 0) break;
        } else if (depth == 0 && c.isOp(k, ",")) {
            item(start, k);
            start = k + 1;
        } else if (depth == 0 && (c.word(k) == "FROM" || c.word(k) == "INTO" || c.word(k) == "UNION" ||
                                  c.word(k) == "MINUS" || c.word(k) == "INTERSECT" || c.word(k) == "EXCEPT" ||
                                  c.word(k) == "ORDER")) {
            break;
        }
    }
    item(start, k);
}

}  // namespace

size_t Translation::originalOffset(size_t outOffset) const {
    if (spans.empty()) return 0;
    auto it = std::upper_bound(spans.begin(), spans.end(), outOffset,
                               [](size_t v, const Span& s) { return v < s.out; });
    if (it == spans.begin()) return spans.front().in;
    --it;
    if (!it->exact) return it->in;
    return it->in + std::min(outOffset - it->out, it->inLength);
}

std::string serverColumnName(std::string_view e) {
    std::string out;
    char quote = 0;
    for (char ch : e) {
        if (quote) {
            if (ch == quote) quote = 0;
            out.push_back(quote == '"' || ch == '"' ? ch : (ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch));
            continue;
        }
        if (ch == '\'' || ch == '"') {
            quote = ch;
            out.push_back(ch);
            continue;
        }
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') continue;
        out.push_back(ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch);
    }
    if (out.size() > 128) out.resize(128);
    return out;
}

int scanPlaceholders(std::string_view text, Translation& out, Diag& d) {
    out = Translation{};
    Ctx c;
    c.text = text;
    if (tokenize(text, c.toks, d) != kOk) return kError;
    for (size_t i = 0; i < c.toks.size(); ++i) {
        if (c.toks[i].kind == TokenKind::space) continue;
        c.sig.push_back(i);
    }
    for (size_t s = 0; s < c.sig.size(); ++s) {
        if (c.kind(s) != TokenKind::placeholder) continue;
        bool changed = false;
        rewriteToken(c, s, {}, out, changed);
    }
    out.sql.assign(text);
    out.spans.push_back({0, 0, text.size(), true});
    return kOk;
}

int translate(std::string_view text, const TranslateOptions& o, Translation& out, Diag& d) {
    out = Translation{};
    if (o.cls == StatementClass::query || o.cls == StatementClass::dml) {
        // Queries and DML go through the parse tree.
        Tree tree;
        tree.text = text;
        if (parseStatement(tree, d) != kOk) return kError;
        size_t last = tree.sig.size() - 1;
        if (tree.toks[tree.sig[last]].kind == TokenKind::op && tree.raw(last) == ";") {
            d.errorOffset = static_cast<int32_t>(tree.offset(last));
            return raise(d, code::kInvalidCharacter);
        }
        return generateSql(tree, o, out, d);
    }
    Ctx c;
    c.text = text;
    if (tokenize(text, c.toks, d) != kOk) return kError;
    for (size_t i = 0; i < c.toks.size(); ++i)
        if (c.toks[i].kind != TokenKind::space) c.sig.push_back(i);
    if (c.sig.empty()) return raise(d, code::kInvalidStatement);
    if (c.isOp(c.sig.size() - 1, ";")) return errorAt(d, c, c.sig.size() - 1, code::kInvalidCharacter);
    if (pairUp(c, d) != kOk) return kError;

    Edits ed(c.toks.size());
    switch (o.commandType) {
    case 1: if (createTable(c, ed, d) != kOk) return kError; break;
    case 15: if (alterTable(c, ed, d) != kOk) return kError; break;
    case 12: dropTable(c, ed); break;
    case 85: truncateTable(c, ed); break;
    case 21: createView(c, ed, out); break;
    case 9:
        if (c.word(1) == "BITMAP") ed.drop(c.sig[1]);
        break;
    case 29: out.noOp = true; break;
    default: break;
    }

    // Rewrite every significant token, remembering which changed.
    std::vector<std::string> rewritten(c.sig.size());
    std::vector<bool> changed(c.sig.size(), false);
    for (size_t s = 0; s < c.sig.size(); ++s) {
        bool ch = false;
        rewritten[s] = rewriteToken(c, s, o.sessionUser, out, ch);
        changed[s] = ch;
    }
    if (o.cls == StatementClass::query || o.cls == StatementClass::dml || o.commandType == 21)
        rewriteConcatenation(c, ed, changed);
    if (o.cls == StatementClass::query) aliasSelectList(c, ed, changed);

    size_t s = 0;
    bool afterDrop = false;
    for (size_t i = 0; i < c.toks.size(); ++i) {
        const Token& t = c.toks[i];
        bool significant = s < c.sig.size() && c.sig[s] == i;
        // The blank after a dropped word goes with it (comments stay).
        bool blank = !significant && text.substr(t.pos, t.len).find_first_not_of(" \t\r\n") == std::string_view::npos;
        if (afterDrop && blank && (out.sql.empty() || out.sql.back() == ' ' || out.sql.back() == '(')) {
            afterDrop = false;
            continue;
        }
        afterDrop = ed.mode[i] == 2;
        if (!ed.before[i].empty()) {
            out.spans.push_back({out.sql.size(), t.pos, 0, false});
            out.sql += ed.before[i];
        }
        if (ed.mode[i] == 2) {
            // dropped
        } else if (ed.mode[i] == 1) {
            out.spans.push_back({out.sql.size(), t.pos, t.len, false});
            out.sql += ed.replacement[i];
        } else if (significant) {
            const std::string& r = rewritten[s];
            bool exact = r.size() == t.len && !changed[s];
            out.spans.push_back({out.sql.size(), t.pos, t.len, exact});
            out.sql += r;
        } else {
            out.spans.push_back({out.sql.size(), t.pos, t.len, true});
            out.sql.append(text.substr(t.pos, t.len));
        }
        if (!ed.after[i].empty()) {
            out.spans.push_back({out.sql.size(), t.pos + t.len, 0, false});
            out.sql += ed.after[i];
        }
        if (significant) ++s;
    }
    return kOk;
}

}  // namespace zeng
