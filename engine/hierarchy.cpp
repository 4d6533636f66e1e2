// The rewrite of hierarchical query blocks; see hierarchy.h.
//
// A block
//     SELECT items FROM t a WHERE w START WITH s CONNECT BY [NOCYCLE] c rest
// becomes
//     SELECT items FROM (WITH "ZDL$H" (c1', ..., "ZDL$LEVEL", "ZDL$PATH",
//       "ZDL$LOOP") AS (
//         SELECT a.c1, ..., 1, key(a), 0 FROM t a WHERE s
//         UNION ALL
//         SELECT a.c1, ..., p.LEVEL + 1, p.PATH || key(a), INSTR(p.PATH, key(a))
//           FROM t a, "ZDL$H" p WHERE p.LOOP = 0 AND c)
//       SELECT c1' c1, ..., "ZDL$LEVEL", "ZDL$PATH", "ZDL$LOOP" FROM "ZDL$H") a
//     WHERE <no loop> AND w rest
// where PRIOR x in c is p's copy of column x, LEVEL is the level of the row
// (the child's in c), and key(a) is ZDL_HKEY of the columns PRIOR names:
// the path of a row is its ancestors' keys and its own, so a row whose key
// is on its parent's path closes a loop, and the paths sort in the
// hierarchy's order.  The recursive query's columns have names of their
// own, so that a name in c means the child's column as the user wrote it.
//
// Blocks are rewritten one at a time, the innermost first, each pass over
// the text the last one made; the passes keep where each copied piece of
// the user's text came from.
#include "engine/hierarchy.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "engine/codes.h"
#include "engine/lexer.h"
#include "engine/session.h"
#include "engine/sqlfnargs.h"
#include "engine/sqltree.h"
#include "engine/translate.h"

namespace zeng {
namespace {

// Marks an absent clause, column or token. As the largest size_t it is no valid index, and adding
// 1 to it wraps to 0, so it must be tested before any arithmetic.
constexpr size_t kNone = static_cast<size_t>(-1);
// How many blocks one statement may rewrite.
constexpr size_t kMaxPasses = 64;

// The names the rewrite brings in. The double quotes are part of each constant, so they go into
// the text as they stand.
constexpr const char* kRecursive = "\"ZDL$H\"";
// The alias of the recursive table in the recursive step. It keeps the parent's columns apart from
// those of the child, which go by the user's own alias.
constexpr const char* kParent = "\"ZDL$P\"";
constexpr const char* kLevel = "\"ZDL$LEVEL\"";
constexpr const char* kPath = "\"ZDL$PATH\"";
constexpr const char* kLoop = "\"ZDL$LOOP\"";

// Wraps a name in double quotes and doubles those inside it: a"b becomes "a""b". Case is kept, so
// a catalogue name is matched as it is stored.
std::string quotedIdentifier(std::string_view n) {
    std::string q = "\"";
    for (char c : n) {
        q.push_back(c);
        if (c == '"') q.push_back('"');
    }
    return q + "\"";
}

// A tokenized text and safe look-ahead over it. src is a view, so the string behind it must
// outlive this object unchanged. In "(a)" the depths are 0, 1, 1: an opening parenthesis has the
// depth outside it, a closing one the depth inside.
struct Text {
    std::string_view src;
    std::vector<Token> t;   // the significant tokens
    std::vector<int> depth;   // the parentheses open before each token

    size_t n() const { return t.size(); }
    // Gives an empty string for a quoted name, an operator or an index past the end. A quoted
    // "FROM" is therefore never taken for the keyword, and callers may look at i + 1 unchecked.
    std::string word(size_t i) const {
        if (i >= t.size() || t[i].kind != TokenKind::word) return {};
        return upperWord(src, t[i]);
    }
    bool isOp(size_t i, std::string_view op) const {
        return i < t.size() && t[i].kind == TokenKind::op && src.substr(t[i].pos, t[i].len) == op;
    }
    bool isName(size_t i) const { return i < t.size() && (t[i].kind == TokenKind::word || t[i].kind == TokenKind::quoted); }
    std::string_view raw(size_t i) const { return src.substr(t[i].pos, t[i].len); }
    // Past the last token this is the length of the text, so the end of a block that runs to the
    // end of the statement has a position too. end() has no such case and needs a valid index.
    size_t pos(size_t i) const { return i < t.size() ? t[i].pos : src.size(); }
    size_t end(size_t i) const { return t[i].pos + t[i].len; }
    // A name token as the catalogue stores it.
    std::string name(size_t i) const {
        if (t[i].kind == TokenKind::quoted) return std::string(src.substr(t[i].pos + 1, t[i].len - 2));
        return upperWord(src, t[i]);
    }
};

// Appends to x without clearing it, so each call needs a fresh Text. Spaces are dropped, which
// makes neighbours in t the neighbours that matter to the grammar, while their offsets still point
// into the full source.
int readText(std::string_view src, Text& x, Diag& d) {
    x.src = src;
    std::vector<Token> all;
    if (tokenize(src, all, d) != kOk) return kError;
    int depth = 0;
    for (const Token& t : all) {
        if (t.kind == TokenKind::space) continue;
        x.t.push_back(t);
        x.depth.push_back(depth);
        std::string_view r = src.substr(t.pos, t.len);
        if (t.kind == TokenKind::op && r == "(") ++depth;
        if (t.kind == TokenKind::op && r == ")") --depth;
    }
    return kOk;
}

bool setOperator(const std::string& w) { return w == "UNION" || w == "INTERSECT" || w == "MINUS" || w == "EXCEPT"; }

// One SELECT as token indexes: each clause field is its first keyword, or kNone, and end is one
// past the last token. compound is set when the block is a branch of a set operation.
struct Block {
    size_t select = 0, end = 0;
    size_t from = kNone, where = kNone, start = kNone, connect = kNone, group = kNone, having = kNone, order = kNone;
    bool nocycle = false;
    bool compound = false;
};

// The block that begins at SELECT token i.
Block blockAt(const Text& x, size_t i) {
    Block b;
    b.select = i;
    // Clauses are recognised only at the depth of the SELECT itself, which passes over subqueries
    // and forms such as EXTRACT(YEAR FROM d).
    int depth = x.depth[i];
    size_t j = i + 1;
    for (; j < x.n(); ++j) {
        // The parenthesis that closes a subquery has the same depth as its SELECT, so it needs the
        // second test. One that closes a call inside the block lies deeper and is passed over.
        if (x.depth[j] < depth || (x.depth[j] == depth && x.isOp(j, ")"))) break;
        if (x.depth[j] != depth) continue;
        std::string w = x.word(j);
        if (setOperator(w)) {
            b.compound = true;
            break;
        }
        // The first of each keyword wins. START, CONNECT and GROUP count only with their second
        // word, so a column named START is left alone, while ORDER counts alone so that ORDER
        // SIBLINGS BY is noticed too.
        if (w == "FROM" && b.from == kNone) b.from = j;
        else if (w == "WHERE" && b.where == kNone) b.where = j;
        else if (w == "START" && x.word(j + 1) == "WITH" && b.start == kNone) b.start = j;
        else if (w == "CONNECT" && x.word(j + 1) == "BY" && b.connect == kNone) b.connect = j;
        else if (w == "GROUP" && x.word(j + 1) == "BY" && b.group == kNone) b.group = j;
        else if (w == "HAVING" && b.having == kNone) b.having = j;
        else if (w == "ORDER" && b.order == kNone) b.order = j;
    }
    b.end = j;
    size_t k = i;
    while (k > 0 && x.isOp(k - 1, "(")) --k;
    // Catches the later branches of a set operation, after stepping back over opening parentheses,
    // as in UNION ALL (SELECT. The scan above catches the branches that have an operator after
    // them.
    if (k > 0 && (setOperator(x.word(k - 1)) || x.word(k - 1) == "ALL")) b.compound = true;
    return b;
}

// The first clause of the block after token i, or its end.
size_t nextClause(const Block& b, size_t i) {
    // Takes the smallest clause position after i, whatever order the clauses were written in.
    // START WITH may thus stand before or after CONNECT BY.
    size_t next = b.end;
    for (size_t c : {b.from, b.where, b.start, b.connect, b.group, b.having, b.order})
        if (c != kNone && c > i && c < next) next = c;
    return next;
}

// What the pass writes: the new text, and the pieces copied into it.
struct Writer {
    // put() adds text of the rewrite and copy() adds the user's. Only copy() records a piece,
    // holding the new offset, the old one and the length, and mapBack later finds its way by
    // these.
    std::string out;
    std::vector<OffsetPiece> pieces;
    const Text* x = nullptr;

    void put(std::string_view s) { out.append(s); }
    void copy(size_t from, size_t to) {
        if (to <= from) return;
        pieces.push_back({out.size(), from, to - from});
        out.append(x->src.substr(from, to - from));
    }
};

// Says what LEVEL becomes in emit: the level column in outer text, 1 in START WITH, and the
// parent's level plus 1 in CONNECT BY. PRIOR is accepted in connect mode only.
enum class Mode { outer, start, connect };

// The state for rewriting one block. columns and alias must be set before the lists are written,
// and readPriors must have run before key() or emit() in connect mode.
struct Rewrite {
    const Text& x;
    const Block& b;
    Diag& d;
    std::string alias;                           // as written
    std::vector<CatalogColumn> columns;
    std::vector<size_t> keyColumns;              // the columns PRIOR names
    Writer w;

    int failAt(size_t tok, int32_t c, std::string_view detail = {}) {
        // The offset is in the text of the current pass, not the user's. rewriteHierarchies turns
        // it back.
        d.errorOffset = static_cast<int32_t>(x.pos(tok));
        return detail.empty() ? raise(d, c) : raise(d, c, detail);
    }

    // The column token i names, kNone when none.
    size_t columnOf(size_t i) const {
        std::string n = x.name(i);
        for (size_t k = 0; k < columns.size(); ++k)
            if (columns[k].name == n) return k;
        return kNone;
    }

    // True for the bare pseudo-column only. t.LEVEL, LEVEL(x), LEVEL.x and a quoted "LEVEL" are
    // ordinary names and stay as written.
    bool levelAt(size_t i) const {
        return x.t[i].kind == TokenKind::word && x.word(i) == "LEVEL" && !(i > 0 && x.isOp(i - 1, ".")) &&
               !x.isOp(i + 1, "(") && !x.isOp(i + 1, ".");
    }

    // Refuses the hierarchy operators that have no translation here, before anything is written.
    // The scan covers the whole block, nested queries included.
    int checkWords(size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            std::string word = x.word(i);
            if (word == "CONNECT_BY_ROOT" || word == "SYS_CONNECT_BY_PATH" || word == "CONNECT_BY_ISLEAF" ||
                word == "CONNECT_BY_ISCYCLE")
                return failAt(i, code::kUnimplemented, word);
        }
        return kOk;
    }

    // The columns PRIOR names in the CONNECT BY condition.
    int readPriors(size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            if (x.word(i) != "PRIOR") continue;
            size_t k = i + 1;
            // Steps over a qualifier, so k ends on the column in both PRIOR id and PRIOR e.id.
            if (x.isName(k) && x.isOp(k + 1, ".") && x.isName(k + 2)) k += 2;
            if (!x.isName(k) || x.isOp(k + 1, "(") || x.isOp(k + 1, "."))
                return failAt(i, code::kUnimplemented, "PRIOR of anything but a column");
            size_t c = columnOf(k);
            if (c == kNone) return failAt(k, code::kInvalidIdentifier, x.raw(k));
            // Each column goes in once, in order of first mention. That order is the order of the
            // values in a row's key, and so of the default sort.
            if (std::find(keyColumns.begin(), keyColumns.end(), c) == keyColumns.end()) keyColumns.push_back(c);
        }
        return kOk;
    }

    // Tokens [from, to) as the user wrote them, with LEVEL and PRIOR
    // written for the mode.
    int emit(size_t from, size_t to, Mode mode) {
        if (from >= to) return kOk;
        // Everything before copyFrom is already written. Each replacement first copies the text up
        // to its token and then moves copyFrom past what it replaced, which keeps the user's
        // spacing.
        size_t copyFrom = x.pos(from);
        for (size_t i = from; i < to; ++i) {
            bool prior = x.word(i) == "PRIOR";
            if (!levelAt(i) && !prior) continue;
            w.copy(copyFrom, x.pos(i));
            if (prior) {
                if (mode != Mode::connect) return failAt(i, code::kUnimplemented, "PRIOR outside CONNECT BY");
                // No checks are needed here, since readPriors has been over the same tokens and
                // refused those without a known column. With ID as the first column, PRIOR e.id
                // becomes "ZDL$P"."ZDL$1".
                size_t k = i + 1;
                if (x.isOp(k + 1, ".")) k += 2;
                w.put(std::string(kParent) + ".\"ZDL$" + std::to_string(columnOf(k) + 1) + "\"");
                copyFrom = x.end(k);
                // Goes on after the column name, so that a column called LEVEL behind PRIOR is not
                // replaced a second time.
                i = k;
                continue;
            }
            // A root row is at level 1, so START WITH sees the constant. The parentheses in the
            // connect case keep LEVEL * 2 from becoming parent + 1 * 2.
            if (mode == Mode::start) w.put("1");
            else if (mode == Mode::connect) w.put("(" + std::string(kParent) + "." + kLevel + " + 1)");
            else w.put(kLevel);
            copyFrom = x.end(i);
        }
        w.copy(copyFrom, x.end(to - 1));
        return kOk;
    }

    bool hasLevel(size_t from, size_t to) const {
        for (size_t i = from; i < to; ++i)
            if (levelAt(i)) return true;
        return false;
    }

    // An item ends in an alias: "expr AS name" or "expr name".
    bool aliased(size_t from, size_t to) const {
        // Judges by the last two tokens: a name counts as an alias when what stands before it can
        // end an expression. "a + b" and "t.b" have an operator there and give false. END closes a
        // CASE and is no alias.
        if (to - from < 2 || !x.isName(to - 1)) return false;
        std::string last = x.word(to - 1);
        if (last == "END" || last == "LEVEL") return false;
        size_t p = to - 2;
        if (x.word(p) == "AS") return true;
        const Token& t = x.t[p];
        return t.kind == TokenKind::word || t.kind == TokenKind::quoted || t.kind == TokenKind::number ||
               t.kind == TokenKind::string || x.isOp(p, ")");
    }

    // Names the table's own columns one by one. A plain * over the derived table would also show
    // the level, path and loop columns.
    void columnList(const std::string& qualifier) {
        for (size_t k = 0; k < columns.size(); ++k) {
            if (k) w.put(", ");
            w.put(qualifier + "." + quotedIdentifier(columns[k].name));
        }
    }

    int selectList(size_t from, size_t to) {
        std::string word = x.word(from);
        if (word == "DISTINCT" || word == "UNIQUE" || word == "ALL") {
            w.copy(x.pos(from), x.end(from));
            w.put(" ");
            ++from;
        }
        int depth = x.depth[from < to ? from : to - 1];
        size_t itemStart = from;
        bool first = true;
        // Runs one step beyond the last token so that the final item is closed like those before a
        // comma. Commas deeper than the list belong to calls: "a, f(b, c)" is two items.
        for (size_t i = from; i <= to; ++i) {
            if (i < to && !(x.isOp(i, ",") && x.depth[i] == depth)) continue;
            if (itemStart >= i) return failAt(i, code::kMissingExpression);
            if (!first) w.put(", ");
            first = false;
            bool star = i - itemStart == 1 && x.isOp(itemStart, "*");
            bool qualifiedStar = i - itemStart == 3 && x.isName(itemStart) && x.isOp(itemStart + 1, ".") &&
                                 x.isOp(itemStart + 2, "*");
            if (star || qualifiedStar) {
                columnList(alias);
            } else {
                if (emit(itemStart, i, Mode::outer) != kOk) return kError;
                // The user's LEVEL has been replaced by an internal name, which would show as the
                // column's heading. An item without an alias is therefore named after the text the
                // user wrote.
                if (hasLevel(itemStart, i) && !aliased(itemStart, i)) {
                    std::string_view item =
                        x.src.substr(x.pos(itemStart), x.end(i - 1) - x.pos(itemStart));
                    w.put(" " + quotedIdentifier(serverColumnName(item)));
                }
            }
            itemStart = i + 1;
        }
        return kOk;
    }

    // The key call for one row, such as ZDL_HKEY(e."ID"). Without PRIOR columns nothing identifies
    // a row, and the key is NULL.
    std::string key(const std::string& qualifier) const {
        if (keyColumns.empty()) return "NULL";
        std::string k = "ZDL_HKEY(";
        for (size_t i = 0; i < keyColumns.size(); ++i) {
            if (i) k += ", ";
            k += qualifier + "." + quotedIdentifier(columns[keyColumns[i]].name);
        }
        return k + ")";
    }
};

// The one table the block reads: [schema.]table [[AS] alias].
struct Source {
    size_t first = 0, last = 0;   // its tokens
    std::string schema, table;
    size_t aliasToken = kNone;
    size_t tableToken = 0;
};

// Succeeds only when the tokens are used up exactly, which is how joins, lists and subqueries are
// turned away. On false, s may be partly filled.
bool readSource(const Text& x, size_t from, size_t to, Source& s) {
    size_t i = from;
    if (!x.isName(i)) return false;
    s.first = i;
    if (x.isOp(i + 1, ".") && x.isName(i + 2)) {
        s.schema = x.name(i);
        i += 2;
    }
    s.table = x.name(i);
    s.tableToken = i;
    s.last = i + 1;
    ++i;
    if (x.word(i) == "AS") ++i;
    if (i < to && x.isName(i)) s.aliasToken = i++;
    return i == to;
}

// Looks for the table in the user's own schema, then through locate, then as a synonym. A written
// schema is final, with no fallback. The user's own schema is passed to the callbacks as an empty
// name.
bool tableColumns(const Catalog& c, const std::string& user, const Source& s, std::vector<CatalogColumn>& out) {
    if (!c.columns) return false;
    auto own = [&](const std::string& owner) { return owner == user ? std::string() : owner; };
    if (!s.schema.empty()) return c.columns(c.ctx, own(s.schema), s.table, out);
    if (c.columns(c.ctx, "", s.table, out)) return true;
    std::string owner, object;
    if (c.locate && c.locate(c.ctx, s.table, owner) && c.columns(c.ctx, own(owner), s.table, out)) return true;
    return c.synonym && c.synonym(c.ctx, s.table, owner, object) && c.columns(c.ctx, own(owner), object, out);
}

// Finds a call at any depth. The answer only decides whether the default ORDER BY is added.
bool aggregateIn(const Text& x, size_t from, size_t to) {
    for (size_t i = from; i + 1 < to; ++i) {
        std::string w = x.word(i);
        if ((w == "COUNT" || w == "SUM" || w == "AVG" || w == "MIN" || w == "MAX" || w == "STDDEV" ||
             w == "VARIANCE") && x.isOp(i + 1, "("))
            return true;
    }
    return false;
}

// Rewrites block b of x into w; the text outside it is copied.
int rewriteBlock(const Text& x, const Block& b, const Catalog& catalog, const std::string& user, Writer& out,
                 Diag& d) {
    Rewrite r{x, b, d, {}, {}, {}, {}};
    r.w.x = &x;
    if (b.from == kNone || b.from > b.connect) return r.failAt(b.select, code::kFromNotFound);
    for (size_t c : {b.group, b.having})
        if (c != kNone && c < b.connect) return r.failAt(c, code::kNotProperlyEnded);
    if (b.order != kNone && x.word(b.order + 1) == "SIBLINGS")
        return r.failAt(b.order, code::kUnimplemented, "ORDER SIBLINGS BY");
    if (r.checkWords(b.select, b.end) != kOk) return kError;
    Source src;
    size_t fromEnd = nextClause(b, b.from);
    if (!readSource(x, b.from + 1, fromEnd, src))
        return r.failAt(b.from + 1, code::kUnimplemented, "CONNECT BY over a join, a subquery or more than one table");
    if (!tableColumns(catalog, user, src, r.columns) || r.columns.empty())
        return r.failAt(src.tableToken, code::kTableNotFound);
    // Without an alias the table's name serves as one, without its schema, so that emp.id still
    // resolves after FROM hr.emp. The token is kept raw, quotes included.
    r.alias = std::string(x.raw(src.aliasToken != kNone ? src.aliasToken : src.tableToken));
    std::string tableText(x.src.substr(x.pos(src.first), x.end(src.last - 1) - x.pos(src.first)));

    size_t connectFrom = b.connect + 2;
    bool nocycle = x.word(connectFrom) == "NOCYCLE";
    if (nocycle) ++connectFrom;
    size_t connectTo = nextClause(b, b.connect);
    if (connectFrom >= connectTo) return r.failAt(connectFrom, code::kMissingExpression);
    // Must come before any writing, since both halves of the recursive query call key(), which
    // reads the columns collected here.
    if (r.readPriors(connectFrom, connectTo) != kOk) return kError;
    size_t startFrom = b.start != kNone ? b.start + 2 : kNone;
    size_t startTo = b.start != kNone ? nextClause(b, b.start) : kNone;
    if (b.start != kNone && startFrom >= startTo) return r.failAt(startFrom, code::kMissingExpression);

    Writer& w = r.w;
    // Takes over the text written so far, so that recorded offsets count from the start of the
    // statement. It is handed back only on success, and on failure the caller drops its writer.
    w.out.swap(out.out);
    w.pieces.swap(out.pieces);
    w.put("SELECT ");
    if (r.selectList(b.select + 1, b.from) != kOk) return kError;
    w.put(" FROM (WITH ");
    w.put(kRecursive);
    w.put(" (");
    for (size_t k = 0; k < r.columns.size(); ++k) w.put("\"ZDL$" + std::to_string(k + 1) + "\", ");
    w.put(std::string(kLevel) + ", " + kPath + ", " + kLoop + ") AS (SELECT ");
    r.columnList(r.alias);
    // The first half makes the roots: level 1, a path of just their own key, no loop. Without
    // START WITH every row of the table is a root.
    w.put(", 1, " + r.key(r.alias) + ", 0 FROM " + tableText + " " + r.alias);
    if (b.start != kNone) {
        w.put(" WHERE (");
        if (r.emit(startFrom, startTo, Mode::start) != kOk) return kError;
        w.put(")");
    }
    w.put(" UNION ALL SELECT ");
    r.columnList(r.alias);
    std::string parentPath = std::string(kParent) + "." + kPath;
    w.put(", " + std::string(kParent) + "." + kLevel + " + 1, ");
    // INSTR is 0 until the child's key occurs in the parent's path. With path <A><B> and child key
    // <A> it is 1, so that row is marked as a loop. Without a key, only the CONNECT BY condition
    // can end the recursion, as in CONNECT BY LEVEL <= 3.
    if (r.keyColumns.empty()) w.put("NULL, 0");
    else w.put(parentPath + " || " + r.key(r.alias) + ", INSTR(" + parentPath + ", " + r.key(r.alias) + ")");
    // A row marked as a loop is still produced once but gets no children, which ends the recursion
    // on cyclic data. The parentheses keep an OR in the user's condition from escaping this test.
    w.put(" FROM " + tableText + " " + r.alias + ", " + kRecursive + " " + kParent + " WHERE " + kParent + "." + kLoop +
          " = 0 AND (");
    if (r.emit(connectFrom, connectTo, Mode::connect) != kOk) return kError;
    w.put(")) SELECT ");
    for (size_t k = 0; k < r.columns.size(); ++k)
        w.put("\"ZDL$" + std::to_string(k + 1) + "\" " + quotedIdentifier(r.columns[k].name) + ", ");
    w.put(std::string(kLevel) + ", " + kPath + ", " + kLoop + " FROM " + kRecursive + ") " + r.alias);
    // With NOCYCLE the loop rows are silently left out. Otherwise ZDL_HLOOP raises the error when
    // it meets one.
    w.put(nocycle ? std::string(" WHERE ") + kLoop + " = 0" : std::string(" WHERE ZDL_HLOOP(") + kLoop + ") = 0");
    // The user's WHERE filters the finished hierarchy, so a row it removes still leaves its
    // descendants in the result.
    if (b.where != kNone) {
        size_t whereTo = nextClause(b, b.where);
        if (b.where + 1 >= whereTo) return r.failAt(b.where + 1, code::kMissingExpression);
        w.put(" AND (");
        if (r.emit(b.where + 1, whereTo, Mode::outer) != kOk) return kError;
        w.put(")");
    }
    size_t tail = kNone;
    for (size_t c : {b.group, b.having, b.order})
        if (c != kNone && (tail == kNone || c < tail)) tail = c;
    if (tail != kNone) {
        w.put(" ");
        if (r.emit(tail, b.end, Mode::outer) != kOk) return kError;
    }
    // The default order is for plain queries only. Grouping, DISTINCT and aggregates merge rows
    // that had different paths, and in a set operation an ORDER BY is not the branch's own.
    bool ordered = b.order != kNone || b.group != kNone || b.having != kNone || b.compound ||
                   x.word(b.select + 1) == "DISTINCT" || x.word(b.select + 1) == "UNIQUE" ||
                   aggregateIn(x, b.select + 1, b.from);
    // A parent's path is the beginning of its children's paths, so sorting by path puts each
    // parent right before its descendants. Without keys the path is NULL and the level is used.
    if (!ordered) w.put(std::string(" ORDER BY ") + (r.keyColumns.empty() ? kLevel : kPath));
    w.out.swap(out.out);
    w.pieces.swap(out.pieces);
    return kOk;
}

// The innermost hierarchical block, kNone when there is none.
size_t innermost(const Text& x, Block& found) {
    std::vector<Block> blocks;
    for (size_t i = 0; i < x.n(); ++i)
        if (x.word(i) == "SELECT") {
            Block b = blockAt(x, i);
            if (b.connect != kNone) blocks.push_back(b);
        }
    // Blocks were collected in text order, so a later one may lie inside an earlier one, and the
    // search runs from the back.
    for (size_t k = blocks.size(); k-- > 0;) {
        bool inner = true;
        for (const Block& o : blocks)
            if (&o != &blocks[k] && o.select > blocks[k].select && o.select < blocks[k].end) inner = false;
        if (inner) {
            found = blocks[k];
            return found.select;
        }
    }
    return kNone;
}

// The rewritten text calls the engine's own functions, which no user text
// may: one written by the user is refused here, as the parser would.
int checkUserCalls(const Text& x, Diag& d) {
    // Meant for the user's text only: after the first pass the statement holds such calls of the
    // rewrite's own.
    for (size_t i = 0; i + 1 < x.n(); ++i)
        if (x.t[i].kind == TokenKind::word && x.isOp(i + 1, "(")) {
            std::string w = x.word(i);
            if (w.size() > 4 && w.compare(0, 4, "ZDL_") == 0) {
                d.errorOffset = static_cast<int32_t>(x.pos(i));
                return raise(d, code::kInvalidIdentifier, "\"" + std::string(x.raw(i)) + "\"");
            }
        }
    return kOk;
}

// Inside a copied piece the answer is exact; in added text it is the end of the nearest piece
// before it. With a piece at 100 of length 10 copied from 20, offset 105 gives 25 and 115 gives
// 30.
size_t mapBack(const std::vector<OffsetPiece>& pieces, size_t offset) {
    const OffsetPiece* before = nullptr;
    for (const OffsetPiece& p : pieces) {
        if (offset >= p.out && offset < p.out + p.length) return p.in + (offset - p.out);
        if (p.out <= offset && (!before || p.out > before->out)) before = &p;
    }
    return before ? before->in + before->length : 0;
}

// ZDL_HKEY(v...): for each value a tag and the hexadecimal digits of its
// bytes (a number key's, which order as the number does; a text's; an
// integer's, sign bit flipped, high byte first), the whole in "<" ">".
void fnKey(sqlite3_context* c, int n, sqlite3_value** v) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "<";
    for (int i = 0; i < n; ++i) {
        if (i) out.push_back(':');
        auto bytes = [&](const unsigned char* p, size_t len) {
            for (size_t k = 0; k < len; ++k) {
                // Hexadecimal digits cannot contain <, > or :, so no value can imitate a
                // delimiter, and INSTR matches whole keys only.
                out.push_back(hex[p[k] >> 4]);
                out.push_back(hex[p[k] & 15]);
            }
        };
        switch (sqlite3_value_type(v[i])) {
        case SQLITE_NULL: out.push_back('Z'); break;
        case SQLITE_INTEGER: {
            // Flipping the sign bit makes negative numbers sort first: -1 gives 7FFFFFFFFFFFFFFF
            // and 1 gives 8000000000000001. The key of (1, NULL) is <I8000000000000001:Z>.
            uint64_t u = static_cast<uint64_t>(sqlite3_value_int64(v[i])) ^ (uint64_t{1} << 63);
            unsigned char b[8];
            for (int k = 0; k < 8; ++k) b[k] = static_cast<unsigned char>(u >> (56 - 8 * k));
            out.push_back('I');
            bytes(b, 8);
            break;
        }
        case SQLITE_FLOAT: {
            double dv = sqlite3_value_double(v[i]);
            uint64_t u = 0;
            std::memcpy(&u, &dv, sizeof u);
            // Negative values have all bits inverted, since their magnitude sorts backwards, and
            // others only the sign bit. So -2.0 gives 3FFF..., -1.0 gives 400F... and 1.0 gives
            // BFF0..., in rising order.
            u = (u >> 63) ? ~u : u ^ (uint64_t{1} << 63);
            unsigned char b[8];
            for (int k = 0; k < 8; ++k) b[k] = static_cast<unsigned char>(u >> (56 - 8 * k));
            out.push_back('F');
            bytes(b, 8);
            break;
        }
        case SQLITE_BLOB:
            out.push_back('N');
            bytes(static_cast<const unsigned char*>(sqlite3_value_blob(v[i])),
                  static_cast<size_t>(sqlite3_value_bytes(v[i])));
            break;
        default:
            out.push_back('T');
            bytes(sqlite3_value_text(v[i]), static_cast<size_t>(sqlite3_value_bytes(v[i])));
            break;
        }
    }
    out.push_back('>');
    // SQLITE_TRANSIENT makes SQLite take a copy, as out is gone when the function returns.
    sqlite3_result_text(c, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// Gives 0 or fails the statement, so the comparison with 0 around it is never false. NULL counts
// as no loop.
void fnLoop(sqlite3_context* c, int, sqlite3_value** v) {
    if (sqlite3_value_type(v[0]) != SQLITE_NULL && sqlite3_value_int64(v[0]) != 0)
        return sqlfn::resultError(c, code::kConnectByLoop);
    sqlite3_result_int(c, 0);
}

}  // namespace

size_t HierarchyRewrite::originalOffset(size_t offset) const {
    // The last pass is undone first, as each one's pieces refer to the text the pass before it
    // left.
    for (size_t k = passes.size(); k-- > 0;) offset = mapBack(passes[k], offset);
    return offset;
}

// A quick test for the letters in any case. It also hits CONNECTION or a string literal, so true
// is only a hint, and rewriteHierarchies then leaves a text without such a block unchanged.
bool mentionsConnectBy(std::string_view text) {
    for (size_t i = 0; i + 7 <= text.size(); ++i)
        if (sqlite3_strnicmp(text.data() + i, "CONNECT", 7) == 0) return true;
    return false;
}

int rewriteHierarchies(std::string_view text, const Catalog& catalog, const std::string& user, HierarchyRewrite& out,
                       Diag& d) {
    out.text.assign(text);
    out.passes.clear();
    {
        Text first;
        if (readText(text, first, d) != kOk) return kError;
        Block none;
        if (innermost(first, none) == kNone) return kOk;
        if (checkUserCalls(first, d) != kOk) return kError;
    }
    for (size_t pass = 0; pass < kMaxPasses; ++pass) {
        Text x;
        // Offsets and tokens of the previous pass no longer fit, so the new text is read afresh.
        if (readText(out.text, x, d) != kOk) return kError;
        Block b;
        if (innermost(x, b) == kNone) return kOk;
        Writer w;
        w.x = &x;
        size_t from = x.pos(b.select), to = x.pos(b.end);
        w.copy(0, from);
        // Kept apart from d because its offset belongs to this pass. The current pieces are not
        // yet in passes, so the error is mapped through the earlier passes only.
        Diag inner;
        if (rewriteBlock(x, b, catalog, user, w, inner) != kOk) {
            // The error points into the text of this pass: back to the user's.
            for (auto& r : inner.records) d.records.push_back(r);
            size_t at = inner.errorOffset >= 0 ? static_cast<size_t>(inner.errorOffset) : 0;
            for (size_t k = out.passes.size(); k-- > 0;) at = mapBack(out.passes[k], at);
            d.errorOffset = static_cast<int32_t>(at);
            return kError;
        }
        // The copy below starts at the token after the block, which drops the space before it.
        // Without this one, a following UNION would run into the rewritten text.
        w.put(" ");
        w.copy(to, out.text.size());
        out.passes.push_back(std::move(w.pieces));
        // Must come after the last copy, since x views the old out.text.
        out.text = std::move(w.out);
    }
    return raise(d, code::kNestedTooDeeply, "more than " + std::to_string(kMaxPasses) + " hierarchical queries");
}

bool isHierarchyFunction(const char* name) {
    return name && (sqlite3_stricmp(name, "ZDL_HKEY") == 0 || sqlite3_stricmp(name, "ZDL_HLOOP") == 0);
}

int registerHierarchyFunctions(Session& s, Diag& d) {
    sqlfn::Callbacks key;
    key.data = &s;
    key.scalar = fnKey;
    // The -1 accepts any number of arguments, one for each PRIOR column. ZDL_HLOOP below takes
    // exactly one.
    int rc = sqlfn::createFunction(s.conn.get(), "ZDL_HKEY", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                   key);
    if (rc == SQLITE_OK) {
        sqlfn::Callbacks loop;
        loop.data = &s;
        loop.scalar = fnLoop;
        rc = sqlfn::createFunction(s.conn.get(), "ZDL_HLOOP", 1, SQLITE_UTF8 | SQLITE_INNOCUOUS, loop);
    }
    if (rc != SQLITE_OK) return raiseSqlite(d, s.conn.get(), rc);
    return kOk;
}

}  // namespace zeng
