// Name and type resolution over the parse tree, and the SQLite text
// generated from it; see translate.h for what the text does differently.
//
// Resolution: each query block is a scope of the tables and views its FROM
// clause names (with their aliases), looked up in the catalogue; a column
// name is looked for in its block and then in the blocks around it.  A
// quoted name matches only a name of the same case.  A block that reads
// from something the catalogue cannot describe (a subquery, a common table
// expression) resolves leniently: its names are taken as SQLite finds them.
//
// Object names: a WITH query is seen in the block whose WITH names it (by
// the queries after it in that WITH, by its own query when it is recursive,
// and by the block's own query) and in the blocks under it, nowhere else;
// a recursive one is written with a column list, the dialect's form (the
// parser refuses SQLite's RECURSIVE).  Every other name is one schema
// object, checked for its right and written out with its schema.  SQLite
// meets each WITH query under a name of the engine's own (withQueryName),
// so that it never takes a table for one nor one for a table, and its
// authorizer never takes one for a view or a trigger.
//
// Types: each node is typed as soon as its kids are (typeNode), a query's
// columns once its block is (typeQuery), so that every column, literal,
// bind, call, operator, CASE, subquery and compound has the type sqltree.h
// describes, and with it the form its values take.  Wherever a NUMBER
// would meet one of SQLite's own comparisons, sorts, text functions or
// CAST in another form, the generator writes the engine's conversion.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/codes.h"
#include "engine/dictionary.h"
#include "engine/hierarchy.h"
#include "engine/functions.h"
#include "engine/numeric.h"
#include "engine/objtype.h"
#include "engine/sqlgen.h"
#include "engine/sqlgroup.h"
#include "platform/date/date.h"

namespace zeng {
namespace {

constexpr size_t kNoWith = SIZE_MAX;
constexpr uint32_t kNoNode = UINT32_MAX;

struct Source {
    std::string alias;     // as written, or the table's own name
    std::string table;
    std::string schema;    // empty: the user's (or an unqualified name's)
    bool known = false;
    std::vector<CatalogColumn> columns;
    uint32_t query = kNoNode;   // FROM (query): the parenthesis, whose columns are typed once resolved
    size_t with = kNoWith;      // a WITH query's number
};

// One column of a query: its name (the first branch's) and the type
// every branch holds it to.
struct Item {
    std::string name;
    SqlType type = SqlType::unknown;
    bool declared = false;   // `column` is the type it was declared
    ColumnType column;
};
struct QueryColumns {
    std::vector<Item> items;
    bool complete = true;    // false: a * the resolver could not expand
};

struct Scope {
    std::vector<Source> sources;
    std::vector<std::string> aliases;   // select-list aliases (ORDER BY may name them)
    std::vector<size_t> withs;          // the WITH queries seen here (Gen::Names::withs)
    const Scope* parent = nullptr;
    bool lenient = false;
    uint32_t block = Node::kNoBlock;    // the seq of the block, for the names placed here (Node::block)
};

constexpr std::string_view kWithPrefix = "ZDL$W";

// "x" with inner quotes doubled.
std::string quotedIdentifier(std::string_view n) {
    std::string q = "\"";
    for (char ch : n) {
        q.push_back(ch);
        if (ch == '"') q.push_back('"');
    }
    return q + "\"";
}

bool isPseudoColumn(const std::string& w) {
    return w == "ROWNUM" || w == "SYSDATE" || w == "SYSTIMESTAMP" || w == "USER" || w == "CURRENT_DATE" || w == "CURRENT_TIMESTAMP";
}

const char* pseudoColumnCall(const std::string& w) {
    if (w == "SYSDATE" || w == "CURRENT_DATE") return "ZDL_SYSDATE()";
    if (w == "SYSTIMESTAMP" || w == "CURRENT_TIMESTAMP") return "ZDL_SYSTIMESTAMP()";
    return "ZDL_USER()";
}

SqlType pseudoType(const std::string& w) {
    if (w == "SYSDATE" || w == "CURRENT_DATE") return SqlType::date;
    if (w == "USER") return SqlType::text;
    return SqlType::timestamp;
}

// Text functions of SQLite that answer '' where the dialect has NULL.
bool answersEmptyText(const std::string& f) {
    return f == "TRIM" || f == "LTRIM" || f == "RTRIM" || f == "UPPER" || f == "LOWER";
}

bool isArithmetic(const std::string& op) { return op == "+" || op == "-" || op == "*" || op == "/"; }
int sqlitePrecedence(const Node& n) {
    switch (n.kind) {
    case NodeKind::binary:
        if (n.op == "OR") return 1;
        if (n.op == "AND") return 2;
        if (isArithmetic(n.op)) return 9;   // generated as a call
        return 4;
    case NodeKind::unary: return n.op == "NOT" ? 3 : 9;
    case NodeKind::between:
    case NodeKind::in:
    case NodeKind::isNull: return 4;
    default: return 9;
    }
}

struct Gen {
    Tree& t;
    const TranslateOptions& o;
    Translation& out;
    Diag& d;
    std::unordered_map<std::string, size_t> slotOf;
    std::unordered_set<std::string> schemaSeen;
    std::unordered_map<std::string, std::vector<CatalogColumn>> cache;
    std::unordered_set<std::string> missing;
    // Values written into a column, with the column (INSERT VALUES, UPDATE SET).
    std::unordered_map<uint32_t, CatalogColumn> stores;
    std::string target;   // the written table's quoted name
    // CURSOR(subquery) items of the top-level select list: the call and
    // the outer references its subquery makes, in text order.
    struct CursorPlan {
        uint32_t call = 0;
        size_t fromEnd = 0;
        std::vector<uint32_t> refs;
    };
    std::vector<CursorPlan> cursors;
    CursorPlan* resolving = nullptr;        // the item whose subquery is being resolved
    const Scope* cursorScope = nullptr;     // ... and its scope
    std::unordered_map<uint32_t, size_t> refSlot;   // nested query text: outer references
    // Object names that went through a synonym: the schema (empty: the
    // user's) and the object.
    std::unordered_map<uint32_t, std::pair<std::string, std::string>> synonymTargets;
    // Number operands generated as keys (ZDL_KEY) or as text (ZDL_NUMTEXT).
    std::unordered_set<uint32_t> toKey;
    std::unordered_set<uint32_t> toText;
    // Date arithmetic: the function each + or - over a date becomes; and
    // the operands that meet a DATE or TIMESTAMP and convert to it.
    std::unordered_map<uint32_t, const char*> dateCalls;
    std::unordered_map<uint32_t, SqlType> toDatetime;
    // Dates where text is wanted (||, LIKE, the text functions): shown in
    // the session's format, as the server converts them.
    std::unordered_set<uint32_t> dateToText;
    // Query blocks whose WHERE holds ROWNUM conditions (planRownum).
    struct RownumPlan {
        size_t whereKid = 0;                                     // the WHERE word among the block's kids
        std::vector<uint32_t> rest;                              // its conditions without ROWNUM
        std::vector<std::pair<std::string, uint32_t>> limits;    // ROWNUM <op> value
        bool wrap = false;                                       // the limit goes into the one source
        bool rows = false;                                       // UPDATE or DELETE: the rows by row id
        size_t sourceKid = 0, sourceEnd = 0;                     // that source and its alias
    };
    std::unordered_map<uint32_t, RownumPlan> rownumPlans;
    std::vector<uint32_t> itemBindNodes;   // per select item: its bind node when it is one alone, else 0
    std::unordered_set<uint32_t> setColumns;   // UPDATE ... SET t.c =: the column without its qualifier
    // What each object name of the statement is (see the top of the file).
    struct WithQuery {
        std::string name;        // as the dialect names it
        uint32_t head = 0;       // its name node (or name(columns) call)
        bool recursive = false;  // with a column list: it sees itself
        uint32_t body = kNoNode;     // its parenthesised query
        uint32_t columns = kNoNode;  // the sequence of its column list, when it has one
    };
    struct Names {
        std::vector<WithQuery> withs;
        std::unordered_map<uint32_t, size_t> heads;     // the name and column list of each WITH query
        std::unordered_map<uint32_t, size_t> bodies;    // the parenthesised query of each
        std::unordered_map<uint32_t, size_t> refs;      // object names that are WITH queries
        std::unordered_map<uint32_t, std::string> texts;   // how those and the located names go out
    } names;

    Node& node(uint32_t i) { return t.nodes[i]; }

    bool isCursorCall(uint32_t i) {
        const Node& n = node(i);
        if (n.kind != NodeKind::call || n.parts.size() != 1 || n.quoted[0] || n.op != "CURSOR" || n.kids.size() != 1)
            return false;
        const Node& s = node(n.kids[0]);
        return !s.kids.empty() && node(s.kids[0]).kind == NodeKind::word &&
               (node(s.kids[0]).op == "SELECT" || node(s.kids[0]).op == "WITH");
    }

    // True when scope `w` lies outside the subquery being resolved.
    bool outsideCursor(const Scope* w) const {
        for (const Scope* p = cursorScope ? cursorScope->parent : nullptr; p; p = p->parent)
            if (p == w) return true;
        return false;
    }

    int fail(uint32_t at, int32_t code, std::string_view detail = {}) {
        d.errorOffset = static_cast<int32_t>(t.offset(node(at).tok));
        return detail.empty() ? raise(d, code) : raise(d, code, detail);
    }

    // --- output --------------------------------------------------------------
    void put(std::string_view piece, size_t tok, bool exact) {
        if (piece.empty()) return;
        char first = piece.front();
        if (!out.sql.empty()) {
            char last = out.sql.back();
            if (last != '(' && last != ' ' && first != ',' && first != ')' && first != '.' && last != '.')
                out.sql.push_back(' ');
        }
        size_t in = t.offset(tok);
        size_t len = tok < t.sig.size() ? t.toks[t.sig[tok]].len : 0;
        out.spans.push_back({out.sql.size(), in, exact ? len : len, exact});
        out.sql.append(piece);
    }
    // Appends without a blank before.
    void glue(std::string_view piece, size_t tok) {
        out.spans.push_back({out.sql.size(), t.offset(tok), 0, false});
        out.sql.append(piece);
    }

    // --- catalogue -------------------------------------------------------------
    bool tableColumns(const std::string& schema, const std::string& table, std::vector<CatalogColumn>& cols) {
        if (!o.catalog || !o.catalog->columns) return false;
        std::string key = schema + "." + table;
        auto it = cache.find(key);
        if (it != cache.end()) {
            cols = it->second;
            return true;
        }
        if (missing.count(key)) return false;
        std::vector<CatalogColumn> found;
        if (!o.catalog->columns(o.catalog->ctx, schema, table, found)) {
            missing.insert(key);
            return false;
        }
        cache.emplace(key, found);
        cols = std::move(found);
        return true;
    }

    // The FROM sources (and INSERT, UPDATE, DELETE targets) of a block, and
    // the WITH queries it defines.
    void buildScope(uint32_t seqNode, Scope& sc) {
        const auto& kids = node(seqNode).kids;
        sc.block = seqNode;
        addSources(seqNode, collectWith(seqNode, sc), false, sc);
        for (const Source& s : sc.sources)
            if (!s.known) sc.lenient = true;
        // A block without FROM is not the dialect's; SQLite tells what is wrong.
        if (sc.sources.empty()) sc.lenient = true;
        for (uint32_t k : kids)
            if (node(k).kind == NodeKind::name && node(k).role == NameRole::alias) sc.aliases.push_back(node(k).parts.back());
    }

    // The sources among the kids of `seqNode` (names before kid withAt do
    // not see the block's own WITH queries; kNoWith: every name does).
    void addSources(uint32_t seqNode, size_t withAt, bool inFrom, Scope& sc) {
        const auto& kids = node(seqNode).kids;
        // A join's ON or USING condition is no source; a comma after it goes
        // on with the FROM list.
        bool fromList = inFrom;
        for (size_t i = 0; i < kids.size(); ++i) {
            Node& k = node(kids[i]);
            if (k.kind == NodeKind::word) {
                if (k.op == "FROM" || k.op == "JOIN") inFrom = fromList = true;
                else if (k.op == ",") inFrom = inFrom || fromList;
                else if (k.op == "ON" || k.op == "USING") inFrom = false;
                else if (k.op != "AS" && k.op != "INNER" && k.op != "LEFT" && k.op != "RIGHT" && k.op != "FULL" &&
                         k.op != "OUTER" && k.op != "CROSS" && k.op != "NATURAL")
                    inFrom = fromList = false;
                continue;
            }
            if (k.kind == NodeKind::paren && inFrom && !isQuerySeq(k.kids[0])) {
                // A join in parentheses: its tables are the block's, the
                // first of them one the parser took for a column.
                uint32_t inner = k.kids[0];
                if (!node(inner).kids.empty()) {
                    Node& first = node(node(inner).kids[0]);
                    if (first.kind == NodeKind::name && first.role == NameRole::column) first.role = NameRole::object;
                }
                addSources(inner, kNoWith, true, sc);
                continue;
            }
            if (k.kind == NodeKind::call && k.role == NameRole::object) {
                sc.sources.push_back(tableFunctionSource(kids, i));
                continue;
            }
            bool source = (k.kind == NodeKind::name && k.role == NameRole::object) ||
                          (k.kind == NodeKind::paren && inFrom);
            if (!source || subqueryAlias(kids, i)) continue;
            Source src;
            if (k.kind == NodeKind::paren && isQuerySeq(k.kids[0])) src.query = kids[i];
            if (k.kind == NodeKind::name) {
                src.table = k.parts.back();
                src.alias = src.table;
                bool own = withAt == kNoWith || i > withAt;
                size_t with = k.parts.size() == 1 ? findWith(&sc, own, k.parts[0]) : kNoWith;
                if (with != kNoWith) {
                    withReference(kids, i, with);
                    src.with = with;
                } else {
                    std::string schema = k.parts.size() > 1 ? k.parts[k.parts.size() - 2] : std::string();
                    if (schema == o.sessionUser) schema.clear();
                    src.schema = schema;
                    if (k.parts.size() <= 2 && !holdWritten(kids[i], schema, src.table)) return;
                    if (k.parts.size() <= 2) src.known = tableColumns(schema, src.table, src.columns);
                    if (!src.known && k.parts.size() == 1) resolveSynonym(kids, i, src);
                    checkObject(kids[i]);
                    if (k.parts.size() == 1 && k.op != "SYNONYM") qualify(kids[i]);
                    if (k.parts.size() == 2) qualifyFile(kids[i]);
                    statisticsReference(kids, i, schema);
                }
            }
            // An alias right after it, with or without AS; a subquery's
            // stands where an object name would.
            size_t j = i + 1;
            if (j < kids.size() && node(kids[j]).kind == NodeKind::word && node(kids[j]).op == "AS") ++j;
            if (j < kids.size() && node(kids[j]).kind == NodeKind::name &&
                (node(kids[j]).role == NameRole::alias || subqueryAlias(kids, j)))
                src.alias = node(kids[j]).parts.back();
            sc.sources.push_back(std::move(src));
        }
    }

    // FROM XMLTABLE(...) and FROM TABLE(DBMS_XPLAN.DISPLAY(...)): tables
    // the engine makes (SQLite table-valued functions of its own), each
    // with its one column.
    static bool isPlanDisplay(const Node& c) {
        return c.kind == NodeKind::call && c.parts.size() == 2 && !c.quoted[0] && !c.quoted[1] &&
               c.parts[0] == "DBMS_XPLAN" && c.parts[1] == "DISPLAY";
    }
    Source tableFunctionSource(const std::vector<uint32_t>& kids, size_t i) {
        const Node& k = node(kids[i]);
        Source src;
        src.known = true;
        src.table = k.op;
        src.alias = k.op;
        CatalogColumn c;
        c.typed = true;
        if (k.op == "XMLTABLE") {
            c.name = "COLUMN_VALUE";
            typeFromDeclaration("CLOB", c.type);
        } else {
            c.name = "PLAN_TABLE_OUTPUT";
            typeFromDeclaration("VARCHAR2(300)", c.type);
        }
        src.columns.push_back(std::move(c));
        size_t j = i + 1;
        if (j < kids.size() && node(kids[j]).kind == NodeKind::word && node(kids[j]).op == "AS") ++j;
        if (j < kids.size() && node(kids[j]).kind == NodeKind::name && node(kids[j]).role == NameRole::alias)
            src.alias = node(kids[j]).parts.back();
        return src;
    }
    // What kind of table function call `n` is; a TABLE(...) of anything but
    // DBMS_XPLAN.DISPLAY is outside the dialect.
    int checkTableFunction(uint32_t i) {
        const Node& n = node(i);
        if (n.op == "TABLE") {
            const auto& inner = node(n.kids[0]).kids;
            if (inner.size() != 1 || !isPlanDisplay(node(inner[0])))
                return fail(i, code::kUnimplemented, "TABLE() of anything but DBMS_XPLAN.DISPLAY");
            if (args(node(inner[0])).size() > 3) return fail(inner[0], code::kInvalidArgumentCount);
        }
        out.engineTables = true;
        return kOk;
    }

    // FROM (query) name: the name (which the parser takes for an object
    // name) is the subquery's alias.
    bool subqueryAlias(const std::vector<uint32_t>& kids, size_t i) {
        return i > 0 && node(kids[i]).kind == NodeKind::name && node(kids[i]).role == NameRole::object &&
               node(kids[i]).parts.size() == 1 && node(kids[i - 1]).kind == NodeKind::paren;
    }

    // WITH name [(columns)] AS (query) [, ...] among the kids of
    // block `seqNode`: its queries are seen in the block.  Returns the kid
    // index of the WITH word (names before it, an INSERT's table, do not
    // see them), kNoWith when the block has none.
    size_t collectWith(uint32_t seqNode, Scope& sc) {
        const auto& kids = node(seqNode).kids;
        auto isWord = [&](size_t k, const char* w) {
            return k < kids.size() && node(kids[k]).kind == NodeKind::word && node(kids[k]).op == w;
        };
        auto isKind = [&](size_t k, NodeKind kind) { return k < kids.size() && node(kids[k]).kind == kind; };
        size_t at = 0;
        while (at < kids.size() && !isWord(at, "WITH")) ++at;
        size_t j = at + 1;
        size_t first = sc.withs.size();
        for (;;) {
            // name, or name(columns) read as a call
            bool named = (isKind(j, NodeKind::name) || isKind(j, NodeKind::call)) && node(kids[j]).parts.size() == 1;
            if (!named) break;
            size_t head = j++, columns = kNoWith;
            if (isKind(j, NodeKind::paren)) columns = j++;   // a column list apart
            if (!isWord(j, "AS") || !isKind(j + 1, NodeKind::paren)) break;
            size_t q = names.withs.size();
            bool listed = columns != kNoWith || node(kids[head]).kind == NodeKind::call;
            uint32_t list = columns != kNoWith ? node(kids[columns]).kids[0]
                            : node(kids[head]).kind == NodeKind::call ? node(kids[head]).kids[0]
                                                                      : kNoNode;
            names.withs.push_back({node(kids[head]).parts[0], kids[head], listed, kids[j + 1], list});
            names.heads[kids[head]] = q;
            if (columns != kNoWith) names.heads[kids[columns]] = q;
            names.bodies[kids[j + 1]] = q;
            sc.withs.push_back(q);
            j += 2;
            if (!isWord(j, ",")) break;
            ++j;
        }
        return sc.withs.size() > first ? at : kNoWith;
    }

    // The WITH query that object name `name` denotes from block `sc` (whose
    // own WITH queries count only when `own`); kNoWith when it is none.
    size_t findWith(const Scope* sc, bool own, const std::string& name) const {
        for (; sc; sc = sc->parent, own = true) {
            if (!own) continue;
            for (size_t q : sc->withs)
                if (names.withs[q].name == name) return q;
        }
        return kNoWith;
    }

    // Object name kids[i] is WITH query q: SQLite reads it under the
    // query's own name, aliased as the user named it.
    void withReference(const std::vector<uint32_t>& kids, size_t i, size_t q) {
        names.refs[kids[i]] = q;
        rights.checked.insert(kids[i]);   // its query's names are checked where they stand
        size_t j = i + 1;
        bool aliased = j < kids.size() && ((node(kids[j]).kind == NodeKind::word && node(kids[j]).op == "AS") ||
                                           (node(kids[j]).kind == NodeKind::name && node(kids[j]).role == NameRole::alias));
        std::string text = quotedIdentifier(withQueryName(q));
        if (!aliased) text += " " + quotedIdentifier(node(kids[i]).parts[0]);
        names.texts[kids[i]] = std::move(text);
    }

    // A view of the sessions' statistics is read from the engine's own
    // tables, in a subquery under the view's name unless it has an alias.
    void statisticsReference(const std::vector<uint32_t>& kids, size_t i, const std::string& schema) {
        const Node& k = node(kids[i]);
        const char* select = k.op == "SYNONYM" ? nullptr : statisticsSource(k.parts.back());
        if (!select) return;
        std::string owner = schema;
        if (owner.empty() && (!o.catalog || !o.catalog->locate || !o.catalog->locate(o.catalog->ctx, k.parts[0], owner)))
            return;
        if (owner != "SYS") return;
        size_t j = i + 1;
        bool aliased = j < kids.size() && ((node(kids[j]).kind == NodeKind::word && node(kids[j]).op == "AS") ||
                                           (node(kids[j]).kind == NodeKind::name && node(kids[j]).role == NameRole::alias));
        std::string text = "(" + std::string(select) + ")";
        if (!aliased) text += " " + quotedIdentifier(k.parts.back());
        names.texts[kids[i]] = std::move(text);
        out.engineTables = true;
    }

    // The schema an object of `owner` goes out with: the file SQLite
    // reads it from.
    std::string schemaText(const std::string& owner, const std::string& object) {
        if (o.catalog && o.catalog->readFrom) {
            std::string from = o.catalog->readFrom(o.catalog->ctx, owner, object);
            if (!from.empty()) return from;
        }
        return owner == o.sessionUser ? std::string("MAIN") : quotedIdentifier(owner);
    }

    // An unqualified name of a schema object goes out with its schema, so
    // that SQLite looks for it nowhere else.
    void qualify(uint32_t i) {
        if (!o.catalog || !o.catalog->locate) return;
        const Node& k = node(i);
        std::string owner;
        if (!o.catalog->locate(o.catalog->ctx, k.parts[0], owner)) return;
        names.texts[i] = schemaText(owner, k.parts[0]) + "." + quotedIdentifier(k.parts[0]);
    }

    // A name written with its schema that SQLite reads from another
    // (a dictionary view) goes out with that one.
    void qualifyFile(uint32_t i) {
        if (!o.catalog || !o.catalog->readFrom) return;
        const Node& k = node(i);
        if (k.parts.size() != 2) return;
        std::string from = o.catalog->readFrom(o.catalog->ctx, k.parts[0], k.parts[1]);
        if (!from.empty()) names.texts[i] = from + "." + quotedIdentifier(k.parts[1]);
    }

    // The query of WITH query q of block `sc`: it sees the blocks around sc
    // and the WITH queries of sc before it (itself too when it is
    // recursive), not sc's sources.
    int resolveWithBody(uint32_t paren, size_t q, const Scope& sc) {
        Scope w;
        w.parent = sc.parent;
        for (size_t x : sc.withs) {
            if (x == q && !names.withs[q].recursive) break;
            w.withs.push_back(x);
            if (x == q) break;
        }
        if (resolve(paren, w) != kOk) return kError;
        // A column list names the query's columns.
        auto qc = queryColumns.find(node(paren).kids[0]);
        if (names.withs[q].columns == kNoNode || qc == queryColumns.end()) return kOk;
        size_t p = 0;
        for (uint32_t k : node(names.withs[q].columns).kids)
            if (node(k).kind == NodeKind::name && p < qc->second.items.size()) qc->second.items[p++].name = node(k).parts.back();
        return kOk;
    }

    // A CURSOR item's query runs on its own: it cannot read a WITH query
    // of the query around it.
    int checkCursorWiths(uint32_t call) {
        const Node& c = node(call);
        uint32_t worst = UINT32_MAX;
        for (const auto& [ref, q] : names.refs) {
            uint32_t at = node(ref).tok, head = node(names.withs[q].head).tok;
            bool inside = at >= c.tok && at < c.end;
            if (inside && (head < c.tok || head >= c.end) && (worst == UINT32_MAX || at < node(worst).tok)) worst = ref;
        }
        if (worst == UINT32_MAX) return kOk;
        return fail(worst, code::kUnimplemented, "a WITH query of the query around a CURSOR expression");
    }

    // The one place where a name goes through a synonym: an unqualified
    // object name that is no table or view of the user's schema, and for
    // which the user or PUBLIC has a synonym, becomes the object it stands
    // for (under the synonym's name as its alias, unless it has one).
    void resolveSynonym(const std::vector<uint32_t>& kids, size_t i, Source& src) {
        Node& k = node(kids[i]);
        if (!o.catalog || !o.catalog->synonym) return;
        std::string owner, object;
        if (!o.catalog->synonym(o.catalog->ctx, k.parts[0], owner, object)) return;
        size_t j = i + 1;
        bool aliased = j < kids.size() && ((node(kids[j]).kind == NodeKind::word && node(kids[j]).op == "AS") ||
                                           (node(kids[j]).kind == NodeKind::name && node(kids[j]).role == NameRole::alias));
        k.text = schemaText(owner, object) + ".\"" + object + "\"";
        if (!aliased && o.cls == StatementClass::query) k.text += " \"" + k.parts[0] + "\"";
        k.op = "SYNONYM";
        if (schemaSeen.insert(owner).second) out.schemas.push_back(owner);
        std::string schema = owner == o.sessionUser ? std::string() : owner;
        if (!holdWritten(kids[i], schema, object)) return;
        src.known = tableColumns(schema, object, src.columns);
        synonymTargets.emplace(kids[i], std::make_pair(schema, object));
    }

    // --- rights ------------------------------------------------------------------
    // Every table or view the statement names, through its synonym, is
    // checked for the right the statement needs before SQLite compiles
    // anything, and before its columns are looked at (a name that is not
    // there tells nothing of the table): the written table of a DML
    // statement for the write, every other one for SELECT (a MERGE runs as
    // statements of its pieces, each checked so).  A name that is a WITH
    // query needs nothing: the names of its query are checked where they
    // stand.
    struct Rights {
        uint32_t writtenNode = UINT32_MAX;
        std::vector<const char*> writes;
        std::unordered_set<uint32_t> checked;
        int32_t refused = 0;
        uint32_t refusedNode = 0;
        bool lockFailed = false;   // the written table's file could not be locked (the record is in d)
    } rights;

    // Before the written table (object name `i`) is looked up: its file's
    // write lock, through the catalogue.  False when it cannot be had.
    bool holdWritten(uint32_t i, const std::string& schema, const std::string& table) {
        if (i != rights.writtenNode || !o.catalog || !o.catalog->writes || rights.lockFailed) return !rights.lockFailed;
        if (o.catalog->writes(o.catalog->ctx, schema, table, d) == kOk) return true;
        d.errorOffset = static_cast<int32_t>(t.offset(node(i).tok));
        rights.lockFailed = true;
        return false;
    }

    // GROUP BY items that SQLite would read as a select-list position
    // (sqlgroup.h): they go out as the constants they are.
    std::unordered_set<uint32_t> groupConstants;

    // OFFSET n ROWS and FETCH FIRST n ROWS ONLY of a query sequence (the
    // parser checked their shape): the kids they span and their values.
    static constexpr uint32_t kNoValue = UINT32_MAX;
    struct RowLimit {
        size_t start = 0, end = 0;
        uint32_t offset = kNoValue;
        uint32_t count = kNoValue;
        bool fetch = false;
    };
    std::unordered_map<uint32_t, RowLimit> rowLimits;

    // Typing (typeNode, typeQuery): the typed columns of each query (by its
    // sequence), the FROM queries resolved before their blocks, the columns
    // each expanded * stands for, and an UPDATE's SET c = v (no comparison).
    std::unordered_map<uint32_t, QueryColumns> queryColumns{};
    std::unordered_set<uint32_t> early{};
    std::unordered_map<uint32_t, size_t> starWidths{};
    std::unordered_set<uint32_t> assignments{};

    void planRights() {
        // FROM (subquery) name: the name is the subquery's alias.
        for (const Node& n : t.nodes) {
            if (n.kind != NodeKind::seq) continue;
            for (size_t k = 0; k < n.kids.size(); ++k)
                if (subqueryAlias(n.kids, k)) rights.checked.insert(n.kids[k]);
        }
        if (o.cls != StatementClass::dml) return;
        const auto& kids = node(t.root).kids;
        for (uint32_t k : kids)
            if (node(k).kind == NodeKind::name && node(k).role == NameRole::object) {
                rights.writtenNode = k;
                break;
            }
        if (o.commandType == 2) rights.writes = {"INSERT"};
        else if (o.commandType == 6) rights.writes = {"UPDATE"};
        else if (o.commandType == 7) rights.writes = {"DELETE"};
    }

    // Checks object name `i` once; the first refusal is kept.
    void checkObject(uint32_t i) {
        if (!o.catalog || !o.catalog->access || rights.refused || !rights.checked.insert(i).second) return;
        const Node& n = node(i);
        if (n.parts.empty() || n.parts.size() > 2) return;
        std::string schema = n.parts.size() == 2 ? n.parts[0] : std::string();
        std::string object = n.parts.back();
        if (auto syn = synonymTargets.find(i); syn != synonymTargets.end()) {
            schema = syn->second.first;
            object = syn->second.second;
        }
        if (schema == o.sessionUser) schema.clear();
        std::vector<const char*> needed = i == rights.writtenNode ? rights.writes : std::vector<const char*>{"SELECT"};
        for (const char* right : needed)
            if (int32_t c = o.catalog->access(o.catalog->ctx, schema, object, right); c != 0) {
                rights.refused = c;
                rights.refusedNode = i;
                return;
            }
    }

    // After resolution: any object name no scope took, then the answer.
    int checkRights() {
        for (uint32_t i = 0; i < t.nodes.size(); ++i) {
            const Node& n = node(i);
            if (n.kind != NodeKind::name || n.role != NameRole::object || rights.checked.count(i)) continue;
            checkObject(i);
            if (n.parts.size() == 1 && n.op != "SYNONYM") qualify(i);
            if (n.parts.size() == 2) qualifyFile(i);
        }
        return rights.refused ? fail(rights.refusedNode, rights.refused) : kOk;
    }

    // The typed columns of a source the catalogue does not describe (a
    // subquery's, a WITH query's), once its query is resolved; null when
    // they are not known.
    const QueryColumns* sourceColumns(const Source& s) const {
        uint32_t paren = s.query != kNoNode ? s.query : s.with != kNoWith ? names.withs[s.with].body : kNoNode;
        if (paren == kNoNode) return nullptr;
        auto it = queryColumns.find(t.nodes[paren].kids[0]);
        return it == queryColumns.end() ? nullptr : &it->second;
    }

    // Finds column `name` of a source of the scope chain; 1 found, 0 not
    // found, -1 not known (lenient).  A column of a subquery or a WITH
    // query takes its type from there, and is not checked otherwise.
    int findColumn(const Scope* sc, const std::string* qualifier, const std::string& name, Node& n,
                   const Scope** where = nullptr) {
        for (; sc; sc = sc->parent) {
            for (const Source& s : sc->sources) {
                // A table with an alias is named by its alias alone: "g.m"
                // beside "FROM g h" is a column of a g around the block.
                if (qualifier && s.alias != *qualifier) continue;
                if (!s.known) {
                    const QueryColumns* qc = sourceColumns(s);
                    if (!qc) return placed(sc, where, -1);
                    for (const Item& c : qc->items) {
                        if (c.name != name) continue;
                        n.type = c.type;
                        n.declared = c.declared;
                        if (c.declared) n.column = c.column;
                        return placed(sc, where, 1);
                    }
                    if (qualifier || !qc->complete) return placed(sc, where, -1);
                    continue;
                }
                for (const CatalogColumn& c : s.columns) {
                    if (c.name != name) continue;
                    if (c.typed) {
                        n.column = c.type;
                        n.type = sqlTypeOf(c.type);
                        n.declared = true;
                    }
                    n.resolved = true;
                    if (where) *where = sc;
                    return 1;
                }
                if (qualifier) return 0;
            }
            if (!qualifier)
                for (const std::string& a : sc->aliases)
                    if (a == name) return placed(sc, where, -1);
            // A qualifier that names no source of a lenient block names one
            // of a block around it (a correlated subquery over a subquery).
            if (sc->lenient && !qualifier) return placed(sc, where, -1);
        }
        return qualifier ? -1 : 0;
    }

    // A name taken leniently is still placed in the block that took it.
    static int placed(const Scope* sc, const Scope** where, int r) {
        if (where) *where = sc;
        return r;
    }

    std::string quotedName(const Node& n) const {
        std::string s;
        for (size_t i = 0; i < n.parts.size(); ++i) {
            if (i) s += ".";
            s += "\"" + n.parts[i] + "\"";
        }
        return s;
    }

    // --- resolution --------------------------------------------------------------
    // Resolves node i's names, then types it (after its kids: typeNode).
    int resolve(uint32_t i, const Scope& sc) {
        if (resolveNames(i, sc) != kOk) return kError;
        return typeNode(i);
    }

    // The subqueries a block reads FROM are resolved first, so that the
    // block's names of their columns find their types.
    int resolveSources(Scope& sc) {
        for (const Source& s : sc.sources) {
            if (s.query == kNoNode || !early.insert(s.query).second) continue;
            if (resolve(s.query, sc) != kOk) return kError;
        }
        return kOk;
    }

    int resolveNames(uint32_t i, const Scope& sc) {
        Node& n = node(i);
        if (cursorScope && n.kind == NodeKind::bind)
            return fail(i, code::kUnimplemented, "bind variables in a CURSOR expression");
        switch (n.kind) {
        case NodeKind::seq: {
            for (uint32_t k : std::vector<uint32_t>(n.kids)) {
                if (names.heads.count(k) || early.count(k)) continue;   // a WITH query's name and columns; a FROM query
                auto body = names.bodies.find(k);
                if (body != names.bodies.end() ? resolveWithBody(k, body->second, sc) != kOk : resolve(k, sc) != kOk)
                    return kError;
            }
            return kOk;
        }
        case NodeKind::name: {
            if (n.role != NameRole::column) return kOk;
            const Scope* where = nullptr;
            if (o.internal && n.parts.size() == 1 && !n.quoted[0] && n.parts[0] == "ZDL$ROWID") {
                n.op = "ROWID";
                n.type = SqlType::native;
                return kOk;
            }
            if (n.parts.size() == 1) {
                int r = findColumn(&sc, nullptr, n.parts[0], n, &where);
                if (r == 1 && outsideCursor(where)) resolving->refs.push_back(i);
                if (r != 1 && !n.quoted[0] && n.parts[0] == "ROWNUM") {
                    n.op = "ROWNUM";
                    n.type = SqlType::native;
                    return kOk;
                }
                if (r != 1 && !n.quoted[0] && isPseudoColumn(n.parts[0])) {
                    n.type = pseudoType(n.parts[0]);
                    return kOk;
                }
                if (r == 0) return fail(i, code::kInvalidIdentifier, quotedName(n));
                if (where) n.block = where->block;
                return kOk;
            }
            if ((n.parts.size() == 2 || n.parts.size() == 3) && !n.quoted.back() &&
                (n.parts.back() == "NEXTVAL" || n.parts.back() == "CURRVAL")) {
                int r = n.parts.size() == 2 ? findColumn(&sc, &n.parts[0], n.parts[1], n) : -1;
                if (r != 1) {
                    n.op = n.parts.back();
                    n.type = SqlType::native;
                }
                return kOk;
            }
            if (n.parts.size() == 2) {
                int r = findColumn(&sc, &n.parts[0], n.parts[1], n, &where);
                if (r == 0) return fail(i, code::kInvalidIdentifier, quotedName(n));
                if (r == 1 && outsideCursor(where)) resolving->refs.push_back(i);
                if (where) n.block = where->block;
            }
            if (n.parts.size() >= 3) return resolveAttribute(i, sc);
            return kOk;
        }
        case NodeKind::string: {
            std::string iso;
            if (!n.op.empty() && !datetimeLiteral(n, iso)) {
                zdate::DateTime v;
                if (n.op == "TIMESTAMP" && zdate::dateFromIso(n.text, v) == zdate::Status::ok && v.hasZone)
                    return fail(i, code::kUnimplemented, "TIMESTAMP literals with a time zone");
                return fail(i, code::kLiteralMismatch);
            }
            return kOk;
        }
        case NodeKind::paren: {
            uint32_t inner = n.kids[0];
            if (isQuerySeq(inner)) {
                Scope sub;
                sub.parent = &sc;
                buildScope(inner, sub);
                if (rights.refused || resolveSources(sub) != kOk) return kError;
                if (resolve(inner, sub) != kOk) return kError;
                return typeQuery(inner, sub);
            }
            return resolve(inner, sc);
        }
        case NodeKind::call: {
            if (n.role == NameRole::object && checkTableFunction(i) != kOk) return kError;
            bool objectCall = false;
            if (resolveObjectCall(i, sc, objectCall) != kOk) return kError;
            if (objectCall) return kOk;
            if (isCursorCall(i)) {
                CursorPlan* plan = nullptr;
                for (CursorPlan& c : cursors)
                    if (c.call == i) plan = &c;
                if (!plan || cursorScope)
                    return fail(i, code::kUnimplemented, "CURSOR expression outside the select list of a query");
                Scope sub;
                sub.parent = &sc;
                buildScope(n.kids[0], sub);
                if (rights.refused || resolveSources(sub) != kOk) return kError;
                resolving = plan;
                cursorScope = &sub;
                int rc = resolve(node(i).kids[0], sub);
                if (rc == kOk) rc = typeQuery(node(i).kids[0], sub);
                resolving = nullptr;
                cursorScope = nullptr;
                return rc == kOk ? checkCursorWiths(i) : rc;
            }
            if (uint32_t x = castOperand(n); x != kNoNode) {
                // CAST(x AS type): the words of the type are no names.
                if (resolve(x, sc) != kOk) return kError;
            } else if (n.op == "TRIM") {
                // TRIM([LEADING | TRAILING | BOTH] [c] FROM s): the first word is no name.
                for (uint32_t k : std::vector<uint32_t>(node(n.kids[0]).kids)) {
                    const Node& x = node(k);
                    bool how = x.kind == NodeKind::name && x.parts.size() == 1 && !x.quoted[0] &&
                               (x.parts[0] == "LEADING" || x.parts[0] == "TRAILING" || x.parts[0] == "BOTH");
                    if (!how && resolve(k, sc) != kOk) return kError;
                }
            } else if (n.op == "EXTRACT" && extractField(n).empty()) {
                Scope loose;
                loose.parent = &sc;
                loose.block = sc.block;
                loose.lenient = true;
                if (resolve(n.kids[0], loose) != kOk) return kError;
            } else if (resolve(n.kids[0], sc) != kOk) {
                return kError;
            }
            if (node(i).kids.size() > 1 && resolve(node(i).kids[1], sc) != kOk) return kError;
            return kOk;
        }
        default: break;
        }
        for (uint32_t k : std::vector<uint32_t>(n.kids))
            if (resolve(k, sc) != kOk) return kError;
        if (node(i).kind == NodeKind::unary && node(i).op == "PRIOR") return fail(i, code::kUnimplemented, "PRIOR");
        return kOk;
    }

    // --- dates (datefn.h) ------------------------------------------------------------
    static bool isDatetime(SqlType t) { return t == SqlType::date || t == SqlType::timestamp; }

    // date + n, n + date, date - n: a DATE, fractions of a day to the
    // second; date - date: the NUMBER of days between.  The difference of
    // two TIMESTAMPs is an INTERVAL, a type this engine does not have.
    int typeDateArithmetic(uint32_t i) {
        Node& m = node(i);
        SqlType a = node(m.kids[0]).type, b = node(m.kids[1]).type;
        bool da = isDatetime(a), db = isDatetime(b);
        if (!da && !db) return kOk;
        // x - date where x is of a type unknown here: a date too, or the
        // difference tells at run time that it is not.
        bool untyped = a == SqlType::unknown && b == SqlType::date;
        if (m.op == "*" || m.op == "/" || (m.op == "-" && !da && !untyped))
            return fail(i, code::kInconsistentTypes, "expected NUMBER got DATE");
        if (m.op == "+") {
            if (da && db) return fail(i, code::kDatePlusDate);
            dateCalls[i] = da ? "ZDL_DATE_ADD(" : "ZDL_DATE_RADD(";
            m.type = SqlType::date;
            return kOk;
        }
        if (db) {
            if (a == SqlType::timestamp || b == SqlType::timestamp)
                return fail(i, code::kUnimplemented, "TIMESTAMP subtraction (an INTERVAL DAY TO SECOND result)");
            dateCalls[i] = "ZDL_DATE_DIFF(";
            m.type = SqlType::number;
            return kOk;
        }
        // The right side may still be a date the catalogue could not type:
        // ZDL_DATE_SUB tells at run time.
        dateCalls[i] = "ZDL_DATE_SUB(";
        m.type = SqlType::date;
        return kOk;
    }

    // EXTRACT(field FROM value): the field, or empty when the call is not
    // of that shape.
    std::string extractField(const Node& n) {
        if (n.op != "EXTRACT" || n.parts.size() != 1 || n.quoted[0]) return {};
        const auto& k = node(n.kids[0]).kids;
        if (k.size() != 3 || node(k[0]).kind != NodeKind::word || node(k[1]).kind != NodeKind::word ||
            node(k[1]).op != "FROM")
            return {};
        return node(k[0]).op;
    }
    // CAST(x AS type): x, or kNoNode for a call of another shape.
    uint32_t castOperand(const Node& n) {
        if (n.kind != NodeKind::call || n.op != "CAST" || n.parts.size() != 1 || n.quoted[0]) return kNoNode;
        const auto& k = node(n.kids[0]).kids;
        if (k.size() < 3 || node(k[1]).kind != NodeKind::word || node(k[1]).op != "AS" ||
            node(k[2]).kind != NodeKind::name)
            return kNoNode;
        return k[0];
    }
    // The declared type a CAST names: the words after its AS, read as a
    // column's declaration is (ZDL-00902 and its kin for what is none).
    int castType(uint32_t i) {
        Node& n = node(i);
        uint32_t as = node(n.kids[0]).kids[1];
        std::vector<std::string> words;
        for (size_t s = node(as).tok + 1; s + 1 < n.end; ++s) {
            const Token& k = t.toks[t.sig[s]];
            if (k.kind == TokenKind::quoted) return fail(i, code::kInvalidDatatype);
            words.push_back(k.kind == TokenKind::word ? upperWord(t.text, k) : std::string(t.raw(s)));
        }
        Diag why;
        if (parseDeclaredType(words, n.column, why) != kOk) {
            d.errorOffset = static_cast<int32_t>(t.offset(node(as).tok + 1));
            return raise(d, why.firstCode());
        }
        n.declared = true;
        n.type = sqlTypeOf(n.column);
        return kOk;
    }
    int typeExtract(uint32_t i) {
        std::string f = extractField(node(i));
        if (f != "YEAR" && f != "MONTH" && f != "DAY" && f != "HOUR" && f != "MINUTE" && f != "SECOND")
            return fail(i, code::kUnimplemented, "EXTRACT" + (f.empty() ? std::string() : " of " + f));
        node(i).type = f == "SECOND" ? SqlType::number : SqlType::native;
        return kOk;
    }

    // Operands that meet a DATE or TIMESTAMP in a comparison, a BETWEEN, an
    // IN list or the choice functions: text and binds read through the
    // session's format, and a DATE meeting a TIMESTAMP becomes one.
    void meetDatetimes(const std::vector<uint32_t>& items) {
        bool date = false, stamp = false;
        for (uint32_t k : items) {
            date = date || node(k).type == SqlType::date;
            stamp = stamp || node(k).type == SqlType::timestamp;
        }
        if (!date && !stamp) return;
        SqlType target = stamp ? SqlType::timestamp : SqlType::date;
        for (uint32_t k : items) {
            const Node& x = node(k);
            // A number meeting a date is no date (ZDL-00932 at run time).
            bool other = x.kind == NodeKind::bind || (x.kind == NodeKind::string && x.op.empty()) ||
                         x.type == SqlType::text || x.type == SqlType::number || x.type == SqlType::native;
            // A computed timestamp (SYSTIMESTAMP carries a zone) is put in
            // the stored form before it compares with one.
            bool computedStamp = x.type == SqlType::timestamp && !(x.kind == NodeKind::name && x.resolved) &&
                                 x.kind != NodeKind::string;
            if (other || (target == SqlType::timestamp && (x.type == SqlType::date || computedStamp)))
                toDatetime[k] = target;
        }
    }
    void asText(uint32_t k) {
        if (isDatetime(node(k).type)) dateToText.insert(k);
    }
    static bool wantsText(const std::string& f) {
        return f == "UPPER" || f == "LOWER" || f == "INITCAP" || f == "SUBSTR" || f == "INSTR" || f == "LENGTH" ||
               f == "LPAD" || f == "RPAD" || f == "REPLACE" || f == "TRIM" || f == "LTRIM" || f == "RTRIM";
    }
    void markDates(uint32_t i) {
        const Node& n = node(i);
        for (uint32_t k : n.kids) markDates(k);
        switch (n.kind) {
        case NodeKind::binary:
            if (isComparison(n.op)) meetDatetimes({n.kids[0], n.kids[1]});
            if (n.op == "LIKE" || n.op == "NOT LIKE")
                for (uint32_t k : n.kids) asText(k);
            break;
        case NodeKind::concat:
            for (uint32_t k : n.kids) asText(k);
            break;
        case NodeKind::caseExpr: {
            // The results take the first result's type; a simple CASE's
            // WHEN values meet its operand.
            std::vector<uint32_t> results, whens;
            bool simple = !n.kids.empty() && node(n.kids[0]).kind != NodeKind::word;
            if (simple) whens.push_back(n.kids[0]);
            for (size_t k = 0; k + 1 < n.kids.size(); ++k) {
                const Node& w = node(n.kids[k]);
                if (w.kind != NodeKind::word) continue;
                if (w.op == "THEN" || w.op == "ELSE") results.push_back(n.kids[k + 1]);
                else if (w.op == "WHEN" && simple) whens.push_back(n.kids[k + 1]);
            }
            if (!results.empty() && isDatetime(node(results[0]).type)) meetDatetimes(results);
            if (simple) meetDatetimes(whens);
            break;
        }
        case NodeKind::between: meetDatetimes({n.kids[0], n.kids[1], n.kids[2]}); break;
        case NodeKind::in:
        case NodeKind::quantified: {
            const Node& list = node(node(n.kids[1]).kids[0]);
            if (!list.kids.empty() && node(list.kids[0]).kind == NodeKind::word) break;   // a subquery
            std::vector<uint32_t> items{n.kids[0]};
            for (uint32_t k : list.kids)
                if (node(k).kind != NodeKind::word) items.push_back(k);
            meetDatetimes(items);
            break;
        }
        case NodeKind::call: {
            auto a = args(n);
            if ((n.op == "NVL" || n.op == "COALESCE" || n.op == "GREATEST" || n.op == "LEAST" || n.op == "NULLIF") &&
                !a.empty() && isDatetime(node(a[0]).type))
                meetDatetimes(a);
            else if (n.op == "NVL2" && a.size() == 3 && isDatetime(node(a[1]).type))
                meetDatetimes({a[1], a[2]});
            else if (n.op == "DECODE" && a.size() >= 3) {
                // DECODE(x, search, result, ..., default): searches meet x,
                // and results take the first result's type.
                std::vector<uint32_t> searches{a[0]}, results;
                for (size_t k = 1; k < a.size(); ++k) {
                    bool result = k % 2 == 0 || k + 1 == a.size();
                    (result ? results : searches).push_back(a[k]);
                }
                meetDatetimes(searches);
                if (isDatetime(node(results[0]).type)) meetDatetimes(results);
            } else if (n.op == "CONCAT")
                for (uint32_t k : a) asText(k);
            else if (wantsText(n.op) && !a.empty() && n.parts.size() == 1 && !n.quoted[0])
                asText(a[0]);
            break;
        }
        default: break;
        }
    }

    // The conversion a value written into a column takes: into a DATE or
    // TIMESTAMP column text through the session's format (a timestamp with
    // a zone loses it); into text a date as the session shows it and a
    // number as its text; null when it needs none.
    static const char* storeConversion(const ColumnType& c, const Node& v) {
        if (v.kind == NodeKind::null) return nullptr;
        if (c.type == kTypeDate && v.type != SqlType::date) return "ZDL_AS_DATE(";
        if (c.type == kTypeTimestamp) return "ZDL_AS_TIMESTAMP(";
        bool text = c.type == kTypeVarchar2 || c.type == kTypeChar || c.type == kTypeClob || c.type == kTypeLong;
        if (text && isDatetime(v.type)) return "TO_CHAR(";
        if (text && v.type == SqlType::number) return "ZDL_NUMTEXT(";
        return nullptr;
    }

    // DATE 'YYYY-MM-DD' and TIMESTAMP 'YYYY-MM-DD HH24:MI:SS[.FF]': the
    // stored form, or false when the text is not one.
    static bool datetimeLiteral(const Node& n, std::string& iso) {
        zdate::DateTime v;
        if (zdate::dateFromIso(n.text, v) != zdate::Status::ok || v.hasZone || v.year < 1) return false;
        bool hasTime = n.text.find_first_of(" T") != std::string::npos;
        if (n.op == "DATE" && hasTime) return false;
        char buf[zdate::kIsoTextBytes];
        size_t len = 0;
        if (zdate::dateToIso(v, buf, sizeof buf, &len, n.op == "DATE" ? 0 : 6) != zdate::Status::ok) return false;
        iso.assign(buf, len);
        return true;
    }

    // --- types and the form of numbers (sqltree.h) -------------------------------
    // Each node is typed once its kids are (typeNode).  A NUMBER is a key
    // wherever it goes, so where one meets what SQLite would compare, order
    // or read in a form of its own (SQLite's own numbers, text, a bind, a
    // name of unknown type) those go through ZDL_KEY, and where text is
    // wanted the number goes through ZDL_NUMTEXT (toKey, toText).
    static bool isComparison(const std::string& op) {
        return op == "=" || op == "<>" || op == "!=" || op == "^=" || op == "<" || op == ">" || op == "<=" ||
               op == ">=";
    }
    static bool numeric(SqlType t) { return t == SqlType::number || t == SqlType::native; }
    // Functions of SQLite's that take keys as they are: they compare,
    // count or pass their arguments, never read them as numbers or text.
    static bool passesKeys(const std::string& f) {
        return f == "ABS" || f == "ROUND" || f == "MIN" || f == "MAX" || f == "COUNT" || f == "SUM" || f == "AVG" ||
               f == "COALESCE" || f == "NULLIF" || f == "IFNULL" || f == "FIRST_VALUE" || f == "LAST_VALUE" ||
               f == "LAG" || f == "LEAD" || f == "NTH_VALUE" || isEngineFunction(f.c_str()) ||
               isHierarchyFunction(f.c_str());
    }
    std::vector<uint32_t> args(const Node& call) {
        std::vector<uint32_t> a;
        // The commas are words; so is a RAW literal, which is an argument.
        for (uint32_t k : node(call.kids[0]).kids)
            if (node(k).kind != NodeKind::word || node(k).type == SqlType::raw) a.push_back(k);
        return a;
    }
    bool roundsDate(const Node& n) {
        if ((n.op != "ROUND" && n.op != "TRUNC") || n.parts.size() != 1 || n.quoted[0]) return false;
        auto a = args(n);
        return !a.empty() && isDatetime(node(a[0]).type);
    }
    static bool sumsExactly(const Node& n) {
        return (n.op == "SUM" || n.op == "AVG") && n.parts.size() == 1 && !n.quoted[0];
    }

    // True when SQLite would see a value of node k otherwise than a number
    // it meets: text, a bind's value, a name or call of unknown type (names
    // are taken as they come when there is no catalogue).
    bool foreignToNumbers(uint32_t k) {
        const Node& x = node(k);
        if (x.kind == NodeKind::null) return false;
        if (x.type == SqlType::text || x.type == SqlType::lob) return true;
        return x.type == SqlType::unknown && (x.kind == NodeKind::bind || o.catalog != nullptr);
    }
    // Node k goes out as a key, unless it is one, a NULL, or of a type no
    // number converts to here (dates are markDates', booleans and RAW no
    // number's).
    void asKey(uint32_t k) {
        const Node& x = node(k);
        if (x.kind == NodeKind::null || x.type == SqlType::number || isDatetime(x.type) ||
            x.type == SqlType::boolean || x.type == SqlType::raw)
            return;
        toKey.insert(k);
    }
    void numberAsText(uint32_t k) {
        if (node(k).type == SqlType::number) toText.insert(k);
    }
    // Whether values of these types, compared with each other, compare as
    // keys: when a key is among them, or one of SQLite's own numbers meets
    // what SQLite would order apart from numbers.
    static bool keysCompare(bool key, bool plain, bool foreign) { return key || (plain && foreign); }

    // Operands compared with each other (=, <, BETWEEN, an IN list, a
    // simple CASE and its WHENs, NULLIF).
    void compareAsNumbers(const std::vector<uint32_t>& items) {
        bool key = false, plain = false, foreign = false;
        for (uint32_t k : items) {
            key = key || node(k).type == SqlType::number;
            plain = plain || node(k).type == SqlType::native;
            foreign = foreign || foreignToNumbers(k);
        }
        if (!keysCompare(key, plain, foreign)) return;
        for (uint32_t k : items) asKey(k);
    }

    // Values one of which is the result (CASE's, NVL's, COALESCE's, a
    // compound query's column): the first typed one gives the type; numbers
    // are keys unless all are SQLite's own, and a number becomes its text
    // where the result is text.
    SqlType unify(const std::vector<uint32_t>& items) {
        SqlType first = SqlType::unknown;
        bool anyNumber = false, allPlain = true;
        for (uint32_t k : items) {
            if (node(k).kind == NodeKind::null) continue;
            SqlType t = node(k).type;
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

    int typeNode(uint32_t i) {
        Node& m = node(i);
        switch (m.kind) {
        case NodeKind::number: return typeLiteral(i);
        case NodeKind::paren: {
            uint32_t inner = m.kids[0];
            if (isQuerySeq(inner)) {
                // A scalar subquery: its one column's type.
                auto qc = queryColumns.find(inner);
                if (qc != queryColumns.end() && qc->second.complete && qc->second.items.size() == 1)
                    m.type = qc->second.items[0].type;
            } else if (node(inner).kids.size() == 1) {
                m.type = node(node(inner).kids[0]).type;
            }
            return kOk;
        }
        case NodeKind::call: return typeCall(i);
        case NodeKind::binary:
            if (isArithmetic(m.op)) {
                if (refuseFiles(m.kids, "NUMBER") != kOk) return kError;
                m.type = SqlType::number;
                return typeDateArithmetic(i);
            }
            if (m.op == "LIKE" || m.op == "NOT LIKE" ? refuseFiles(m.kids, "CHAR") != kOk
                                                      : isComparison(m.op) && !assignments.count(i) &&
                                                            refuseFiles(m.kids, "-") != kOk)
                return kError;
            m.type = SqlType::boolean;
            if (isComparison(m.op) && !assignments.count(i)) compareAsNumbers({m.kids[0], m.kids[1]});
            if (m.op == "LIKE" || m.op == "NOT LIKE")
                for (uint32_t k : m.kids) numberAsText(k);
            return kOk;
        case NodeKind::unary:
            if (m.op == "NOT" || m.op == "EXISTS") m.type = SqlType::boolean;
            else if (m.op == "+") m.type = node(m.kids[0]).type;
            // SQLite negates its own numbers; the engine every other value.
            else m.type = node(m.kids[0]).type == SqlType::native ? SqlType::native : SqlType::number;
            if (m.op != "NOT" && m.op != "EXISTS" && refuseFiles(m.kids, "NUMBER") != kOk) return kError;
            return kOk;
        case NodeKind::concat:
            if (refuseFiles(m.kids, "CHAR") != kOk) return kError;
            m.type = SqlType::text;
            for (uint32_t k : m.kids) numberAsText(k);
            return kOk;
        case NodeKind::between:
            if (refuseFiles(m.kids, "-") != kOk) return kError;
            m.type = SqlType::boolean;
            compareAsNumbers({m.kids[0], m.kids[1], m.kids[2]});
            return kOk;
        case NodeKind::isNull: m.type = SqlType::boolean; return kOk;
        case NodeKind::in:
        case NodeKind::quantified:
            m.type = SqlType::boolean;
            if (refuseFiles({m.kids[0]}, "-") != kOk) return kError;
            return typeIn(i);
        case NodeKind::caseExpr: {
            std::vector<uint32_t> results, whens;
            bool simple = !m.kids.empty() && node(m.kids[0]).kind != NodeKind::word;
            if (simple) whens.push_back(m.kids[0]);
            for (size_t k = 0; k + 1 < m.kids.size(); ++k) {
                const Node& w = node(m.kids[k]);
                if (w.kind != NodeKind::word) continue;
                if (w.op == "THEN" || w.op == "ELSE") results.push_back(m.kids[k + 1]);
                else if (w.op == "WHEN" && simple) whens.push_back(m.kids[k + 1]);
            }
            if (simple && refuseFiles(whens, "-") != kOk) return kError;
            if (simple) compareAsNumbers(whens);
            if (oneFileType(results) != kOk) return kError;
            SqlType r = unify(results);
            node(i).type = r;
            objectResult(i, results);
            return kOk;
        }
        default: return kOk;
        }
    }

    // A numeric literal is read exactly: a whole number that SQLite's
    // integers hold goes out as it is (SQLite's own number), every other
    // one as the key of its exact value.
    int typeLiteral(uint32_t i) {
        Node& n = node(i);
        znum::Number v;
        if (znum::numFromText(n.text, v) != znum::Status::ok) return fail(i, code::kNumericOverflow);
        int64_t whole = 0;
        bool plain = n.text.find_first_of(".eE") == std::string::npos && znum::numToInt(v, whole) == znum::Status::ok;
        n.type = plain ? SqlType::native : SqlType::number;
        return kOk;
    }

    // x [NOT] IN (list) compares x with each item; x [NOT] IN (query)
    // compares x (or each of a parenthesised list) with the query's columns.
    int typeIn(uint32_t i) {
        const Node& n = node(i);
        uint32_t listSeq = node(n.kids[1]).kids[0];
        if (!isQuerySeq(listSeq)) {
            std::vector<uint32_t> items{n.kids[0]};
            for (uint32_t k : node(listSeq).kids)
                if (node(k).kind != NodeKind::word) items.push_back(k);
            compareAsNumbers(items);
            return kOk;
        }
        auto qc = queryColumns.find(listSeq);
        if (qc == queryColumns.end() || !qc->second.complete) return kOk;
        std::vector<uint32_t> left{n.kids[0]};
        const Node& l = node(n.kids[0]);
        if (l.kind == NodeKind::paren && !isQuerySeq(l.kids[0]) && node(l.kids[0]).kids.size() > 1) {
            left.clear();
            for (uint32_t k : node(l.kids[0]).kids)
                if (node(k).kind != NodeKind::word) left.push_back(k);
        }
        for (size_t p = 0; p < left.size() && p < qc->second.items.size(); ++p) {
            if (!meetAsKeys(left[p], qc->second.items[p].type)) continue;
            asKey(left[p]);
            keyColumn(listSeq, p);
        }
        return kOk;
    }
    // Whether node x and a query's column of type `column` compare as keys.
    bool meetAsKeys(uint32_t x, SqlType column) {
        const Node& n = node(x);
        bool key = n.type == SqlType::number || column == SqlType::number;
        bool plain = n.type == SqlType::native || column == SqlType::native;
        bool foreign = foreignToNumbers(x) || column == SqlType::text || column == SqlType::lob ||
                       (column == SqlType::unknown && o.catalog);
        return keysCompare(key, plain, foreign);
    }

    // The result type of a call, and the arguments that go out as keys or as
    // text.
    int typeCall(uint32_t i) {
        Node& n = node(i);
        // A constructor or method call has its type from the type (resolveObjectCall).
        if (isCursorCall(i) || names.heads.count(i) || objects.count(i)) return kOk;
        std::vector<uint32_t> a = args(n);
        bool dialect = n.parts.size() == 1 && !n.quoted[0];
        if (dialect && castOperand(n) != kNoNode) {
            if (castType(i) != kOk) return kError;
            // A date cast to text is shown as the session shows it.
            const Node& x = node(castOperand(node(i)));
            if (node(i).type == SqlType::text && isDatetime(x.type)) dateToText.insert(castOperand(node(i)));
            return kOk;
        }
        if (dialect && n.op == "EXTRACT" && !extractField(n).empty()) return typeExtract(i);
        if (dialect && n.op == "XMLQUERY") {
            // XML text, described as XMLTABLE's COLUMN_VALUE is: a CLOB.
            ColumnType c;
            c.type = kTypeClob;
            c.size = 4000;
            c.sizeKnown = true;
            typed(i, c);
            return kOk;
        }
        const std::string f = n.op;
        if (dialect && f == "BFILENAME") {
            typed(i, bfileColumn());
            for (uint32_t k : a) numberAsText(k);
            return refuseFiles(a, "CHAR");
        }
        SqlType first = a.empty() ? SqlType::unknown : node(a[0]).type;
        SqlType type = SqlType::unknown;
        if (dialect) type = callType(f, first);
        if (dialect && !passesFiles(f)) {
            SqlType result = type == SqlType::unknown ? first : type;
            if (refuseFiles(a, numeric(result) ? "NUMBER" : result == SqlType::text ? "CHAR" : "-") != kOk) return kError;
        }
        if (dialect && f == "DECODE") {
            // DECODE compares its first argument with each search; its
            // results are passed on.
            std::vector<uint32_t> compared;
            for (size_t k = 0; k < a.size(); k += k == 0 ? 1 : 2)
                if (k == 0 || k + 1 < a.size()) compared.push_back(a[k]);
            if (refuseFiles(compared, "-") != kOk) return kError;
        }
        if (dialect && (f == "NVL" || f == "COALESCE" || f == "IFNULL")) {
            if (oneFileType(a) != kOk) return kError;
            type = unify(a);
        } else if (dialect && f == "NVL2" && a.size() == 3) {
            if (oneFileType({a[1], a[2]}) != kOk) return kError;
            type = unify({a[1], a[2]});
        } else if (dialect && f == "NULLIF" && a.size() == 2) {
            compareAsNumbers(a);
        } else if (dialect && (f == "LAG" || f == "LEAD") && !a.empty()) {
            type = a.size() > 2 ? unify({a[0], a[2]}) : first;
        } else if (dialect && f == "DECODE" && a.size() >= 3) {
            // DECODE(x, search, result, ..., default): the engine compares;
            // the results are one value's.
            std::vector<uint32_t> results;
            for (size_t k = 2; k < a.size(); k += 2) results.push_back(a[k]);
            if (a.size() % 2 == 0) results.push_back(a.back());
            if (oneFileType(results) != kOk) return kError;
            type = unify(results);
        }
        // Where text is wanted, a number is its text.
        unsigned text = 0;
        if (!dialect || !passesKeys(f)) text = ~0u;
        else if (isEngineFunction(f.c_str())) text = textArguments(f, a.size());
        for (size_t k = 0; k < a.size() && k < 32; ++k)
            if (text & (1u << k)) numberAsText(a[k]);
        node(i).type = type;
        objectResult(i, a);
        return kOk;
    }

    static ColumnType bfileColumn() {
        ColumnType c;
        c.type = kTypeBfile;
        c.size = kBfileSize;
        c.sizeKnown = true;
        return c;
    }

    // A BFILE is no value to compare, to compute with or to read as text:
    // an operand of that type is ZDL-00932, with what was expected there.
    int refuseFiles(const std::vector<uint32_t>& operands, const char* expected) {
        for (uint32_t k : operands)
            if (node(k).type == SqlType::file)
                return fail(k, code::kInconsistentTypes, std::string("expected ") + expected + " got BFILE");
        return kOk;
    }
    // Values one of which is the result (unify): a BFILE among them makes
    // it a BFILE, which a value of another type cannot be.
    int oneFileType(const std::vector<uint32_t>& values) {
        bool file = false;
        for (uint32_t k : values) file = file || node(k).type == SqlType::file;
        if (!file) return kOk;
        for (uint32_t k : values) {
            const Node& v = node(k);
            if (v.type == SqlType::file || v.kind == NodeKind::null || v.kind == NodeKind::bind || v.type == SqlType::unknown)
                continue;
            const char* got = numeric(v.type) ? "NUMBER" : isDatetime(v.type) ? "DATE" : v.type == SqlType::raw ? "BINARY" : "CHAR";
            return fail(k, code::kInconsistentTypes, std::string("expected BFILE got ") + got);
        }
        return kOk;
    }
    // The functions of the dialect that take a BFILE as it is: they only
    // pass one of their arguments on, or count (DECODE's are checked apart).
    static bool passesFiles(const std::string& f) {
        return f == "NVL" || f == "NVL2" || f == "COALESCE" || f == "COUNT" || f == "DECODE";
    }

    // An expression that yields one of its operands' objects (NVL, DECODE,
    // CASE ...) has that operand's named type, so that it is described and
    // stored as one.
    void objectResult(uint32_t i, const std::vector<uint32_t>& operands) {
        // A BFILE passed on is described as one.
        if (node(i).type == SqlType::file) return typed(i, bfileColumn());
        if (node(i).type != SqlType::object) return;
        for (uint32_t k : operands)
            if (node(k).type == SqlType::object && (node(k).column.type == kTypeNamed || node(k).column.type == kTypeRef)) {
                node(i).column = node(k).column;
                node(i).declared = true;
                return;
            }
    }

    // The arguments of the engine's functions that are text (bit k for
    // argument k): a number there is read as its text, as the server
    // converts it.
    static unsigned textArguments(const std::string& f, size_t count) {
        if (f == "UPPER" || f == "LOWER" || f == "INITCAP" || f == "SUBSTR" || f == "ASCII") return 1;
        if (f == "INSTR") return 3;
        if (f == "LPAD" || f == "RPAD") return 5;
        if (f == "TO_CHAR") return ~1u;
        if (f == "TO_NUMBER") return count > 1 ? ~0u : 0;
        if (f == "REPLACE" || f == "CONCAT" || f == "TO_DATE" || f == "TO_TIMESTAMP" || f == "SYS_CONTEXT" ||
            f == "XS_SYS_CONTEXT" || f == "USERENV" || f == "NEXT_DAY")
            return f == "NEXT_DAY" ? 2 : ~0u;
        return 0;
    }

    // The result type of a function of the dialect by its name and its
    // first argument's type; unknown for the rest (and for the ones typed
    // from their arguments in typeCall).
    static SqlType callType(const std::string& f, SqlType first) {
        static const std::unordered_map<std::string, SqlType> table = {
            {"COUNT", SqlType::native}, {"LENGTH", SqlType::native}, {"INSTR", SqlType::native},
            {"ROW_NUMBER", SqlType::native}, {"RANK", SqlType::native}, {"DENSE_RANK", SqlType::native},
            {"NTILE", SqlType::native}, {"ASCII", SqlType::native}, {"CUME_DIST", SqlType::native},
            {"PERCENT_RANK", SqlType::native}, {"ROUND", SqlType::number}, {"TRUNC", SqlType::number},
            {"ABS", SqlType::number}, {"MOD", SqlType::number}, {"TO_NUMBER", SqlType::number},
            {"CEIL", SqlType::number}, {"FLOOR", SqlType::number}, {"SIGN", SqlType::number},
            {"POWER", SqlType::number}, {"SQRT", SqlType::number}, {"BITAND", SqlType::number},
            {"SUM", SqlType::number}, {"AVG", SqlType::number}, {"MONTHS_BETWEEN", SqlType::number},
            {"TO_CHAR", SqlType::text}, {"UPPER", SqlType::text}, {"LOWER", SqlType::text},
            {"INITCAP", SqlType::text}, {"SUBSTR", SqlType::text}, {"REPLACE", SqlType::text},
            {"TRIM", SqlType::text}, {"LTRIM", SqlType::text}, {"RTRIM", SqlType::text}, {"LPAD", SqlType::text},
            {"RPAD", SqlType::text}, {"CHR", SqlType::text}, {"CONCAT", SqlType::text},
            {"SYS_CONTEXT", SqlType::text}, {"XS_SYS_CONTEXT", SqlType::text}, {"USERENV", SqlType::text},
            {"TO_DATE", SqlType::date}, {"ADD_MONTHS", SqlType::date}, {"LAST_DAY", SqlType::date},
            {"NEXT_DAY", SqlType::date}, {"TO_TIMESTAMP", SqlType::timestamp}, {"EMPTY_CLOB", SqlType::lob},
            {"EMPTY_BLOB", SqlType::lob}, {"XMLQUERY", SqlType::text}, {"ZDL_HKEY", SqlType::text},
            {"ZDL_HLOOP", SqlType::native},
        };
        if ((f == "ROUND" || f == "TRUNC") && isDatetime(first)) return SqlType::date;
        if (f == "GREATEST" || f == "LEAST") return numeric(first) ? SqlType::number : first;
        if (f == "MIN" || f == "MAX" || f == "FIRST_VALUE" || f == "LAST_VALUE" || f == "NTH_VALUE" || f == "NULLIF")
            return first;
        auto it = table.find(f);
        return it == table.end() ? SqlType::unknown : it->second;
    }

    // --- the columns of queries ---------------------------------------------------
    // One item of a select list: kids[first..last) of sequence `block`, its
    // expression first, an alias last when it has one.
    struct ItemRange {
        uint32_t block;
        size_t first, last;
    };

    // The select lists of query `seq`: one per branch of a compound, a
    // branch in parentheses by its own branches.
    void selectLists(uint32_t seq, std::vector<std::vector<ItemRange>>& lists) {
        const auto& kids = node(seq).kids;
        bool expect = true;   // where a branch may start
        for (size_t k = 0; k < kids.size(); ++k) {
            const Node& x = node(kids[k]);
            if (x.kind == NodeKind::word && x.type != SqlType::raw) {
                if (x.op == "SELECT" && expect) {
                    lists.push_back(selectList(seq, k + 1));
                    expect = false;
                } else if (x.op == "UNION" || x.op == "INTERSECT" || x.op == "MINUS" || x.op == "EXCEPT") {
                    expect = true;
                }
            } else if (expect && x.kind == NodeKind::paren && isQuerySeq(x.kids[0]) && !names.bodies.count(kids[k])) {
                selectLists(x.kids[0], lists);
                expect = false;
            }
        }
    }
    std::vector<ItemRange> selectList(uint32_t seq, size_t k) {
        const auto& kids = node(seq).kids;
        auto word = [&](size_t j) { return node(kids[j]).kind == NodeKind::word && node(kids[j]).type != SqlType::raw; };
        if (k < kids.size() && word(k) &&
            (node(kids[k]).op == "DISTINCT" || node(kids[k]).op == "ALL" || node(kids[k]).op == "UNIQUE"))
            ++k;
        std::vector<ItemRange> items;
        size_t start = k;
        for (; k < kids.size(); ++k) {
            if (!word(k)) continue;
            if (node(kids[k]).op == ",") {
                if (k > start) items.push_back({seq, start, k});
                start = k + 1;
            } else if (node(kids[k]).op != "AS") {
                break;
            }
        }
        if (k > start) items.push_back({seq, start, k});
        return items;
    }

    Item itemOf(const ItemRange& r) {
        const auto& kids = node(r.block).kids;
        const Node& x = node(kids[r.first]);
        const Node& last = node(kids[r.last - 1]);
        Item it;
        if (r.last - r.first > 1 && last.kind == NodeKind::name && last.role == NameRole::alias) it.name = last.parts.back();
        else if (x.kind == NodeKind::name) it.name = x.parts.back();
        else it.name = serverColumnName(t.source(x));
        it.type = x.type;
        it.declared = x.declared;
        if (x.declared) it.column = x.column;
        return it;
    }

    // The columns * or q.* stands for among the block's sources; false when
    // a source's columns are not known.
    bool expandStar(uint32_t star, const Scope& sc, std::vector<Item>& cols) {
        const Node& s = node(star);
        for (const Source& src : sc.sources) {
            if (!s.parts.empty() && src.alias != s.parts.back() && src.table != s.parts.back()) continue;
            if (src.known) {
                for (const CatalogColumn& c : src.columns) {
                    Item it;
                    it.name = c.name;
                    if (c.typed) {
                        it.type = sqlTypeOf(c.type);
                        it.declared = true;
                        it.column = c.type;
                    }
                    cols.push_back(it);
                }
                continue;
            }
            const QueryColumns* qc = sourceColumns(src);
            if (!qc || !qc->complete) return false;
            cols.insert(cols.end(), qc->items.begin(), qc->items.end());
        }
        return !cols.empty();
    }

    // Types the columns of query `seq` (resolved in scope sc): the branches
    // of a compound are held to one type per column (set operations compare
    // them), which a number and text cannot share (ZDL-01790).
    int typeQuery(uint32_t seq, const Scope& sc) {
        std::vector<std::vector<ItemRange>> lists;
        selectLists(seq, lists);
        if (lists.empty()) return kOk;
        QueryColumns qc;
        bool joinsByName = false;
        for (uint32_t k : node(seq).kids)
            joinsByName = joinsByName || (node(k).kind == NodeKind::word && (node(k).op == "USING" || node(k).op == "NATURAL"));
        std::vector<std::vector<uint32_t>> columns;   // per column: the expression of each branch
        for (size_t b = 0; b < lists.size() && qc.complete; ++b) {
            size_t p = 0;
            for (const ItemRange& r : lists[b]) {
                uint32_t e = node(r.block).kids[r.first];
                if (node(e).kind == NodeKind::star) {
                    std::vector<Item> cols;
                    if (lists.size() > 1 || joinsByName || !expandStar(e, sc, cols)) {
                        qc.complete = false;
                        break;
                    }
                    starWidths[e] = cols.size();
                    qc.items.insert(qc.items.end(), cols.begin(), cols.end());
                    p += cols.size();
                    columns.resize(p);
                    continue;
                }
                if (b == 0) qc.items.push_back(itemOf(r));
                if (columns.size() <= p) columns.resize(p + 1);
                columns[p++].push_back(e);
            }
        }
        for (size_t p = 0; p < columns.size() && p < qc.items.size(); ++p) {
            if (columns[p].empty()) continue;
            if (lists.size() > 1) {
                uint32_t number = kNoNode, text = kNoNode;
                for (uint32_t e : columns[p]) {
                    if (numeric(node(e).type) && number == kNoNode) number = e;
                    if ((node(e).type == SqlType::text || node(e).type == SqlType::lob) && text == kNoNode) text = e;
                }
                if (number != kNoNode && text != kNoNode)
                    return fail(node(number).tok > node(text).tok ? number : text, code::kSetOperandTypes);
            }
            qc.items[p].type = unify(columns[p]);
            sizeTextColumn(qc.items[p], columns[p]);
        }
        queryColumns[seq] = std::move(qc);
        return kOk;
    }

    // A text column of no declared type is as wide as the widest value
    // any branch can give (a literal, DECODE or CASE over literals, NVL,
    // ||), as the server describes it, rather than as wide as the rows read
    // ahead happen to be.  Left to the rows when a branch's width is not
    // known.
    void sizeTextColumn(Item& item, const std::vector<uint32_t>& branches) {
        if (item.declared || item.type != SqlType::text) return;
        uint32_t widest = 0;
        for (uint32_t e : branches) {
            uint32_t size = 0;
            if (!textSize(e, size)) return;
            widest = std::max(widest, size);
        }
        if (widest == 0 || widest > kDefaultTextSize) return;
        item.declared = true;
        item.column = ColumnType{};
        item.column.type = kTypeVarchar2;
        item.column.size = widest;
        item.column.sizeKnown = true;
    }

    // The most bytes expression i can give, when that follows from its
    // form; false when it does not.
    bool textSize(uint32_t i, uint32_t& size) {
        const Node& n = node(i);
        switch (n.kind) {
        case NodeKind::string: size = static_cast<uint32_t>(n.text.size()); return true;
        case NodeKind::null: size = 0; return true;
        case NodeKind::name:
            if (!n.declared || (n.column.type != kTypeVarchar2 && n.column.type != kTypeChar) || !n.column.size)
                return false;
            size = n.column.size;
            return true;
        case NodeKind::paren: {
            const auto& k = node(n.kids[0]).kids;
            return node(n.kids[0]).kind == NodeKind::seq && k.size() == 1 && textSize(k[0], size);
        }
        case NodeKind::concat: {
            uint64_t sum = 0;
            for (uint32_t k : n.kids) {
                uint32_t part = 0;
                if (!textSize(k, part)) return false;
                sum += part;
            }
            if (sum > kDefaultTextSize) return false;
            size = static_cast<uint32_t>(sum);
            return true;
        }
        case NodeKind::caseExpr: {
            // The results: the expression after each THEN and after ELSE.
            size = 0;
            for (size_t k = 1; k < n.kids.size(); ++k) {
                const Node& w = node(n.kids[k - 1]);
                if (w.kind != NodeKind::word || (w.op != "THEN" && w.op != "ELSE")) continue;
                uint32_t part = 0;
                if (!textSize(n.kids[k], part)) return false;
                size = std::max(size, part);
            }
            return true;
        }
        case NodeKind::call: {
            if (n.parts.size() != 1 || n.quoted[0] || n.kids.size() != 1) return false;
            std::vector<uint32_t> args;
            for (uint32_t k : node(n.kids[0]).kids)
                if (!(node(k).kind == NodeKind::word && node(k).op == ",")) args.push_back(k);
            std::vector<uint32_t> results;
            const std::string& f = n.parts[0];
            if (f == "DECODE" && args.size() >= 3) {
                for (size_t k = 2; k < args.size(); k += 2) results.push_back(args[k]);
                if (args.size() % 2 == 0) results.push_back(args.back());
            } else if ((f == "NVL" && args.size() == 2) || (f == "COALESCE" && !args.empty())) {
                results = args;
            } else if (f == "NVL2" && args.size() == 3) {
                results = {args[1], args[2]};
            } else {
                return false;
            }
            size = 0;
            for (uint32_t r : results) {
                uint32_t part = 0;
                if (!textSize(r, part)) return false;
                size = std::max(size, part);
            }
            return true;
        }
        default: return false;
        }
    }

    // Column p of query `seq` goes out as keys, in every branch (a column
    // a * stands for is the table's, as it is).
    void keyColumn(uint32_t seq, size_t p) {
        std::vector<std::vector<ItemRange>> lists;
        selectLists(seq, lists);
        for (const auto& list : lists) {
            size_t at = 0;
            for (const ItemRange& r : list) {
                uint32_t e = node(r.block).kids[r.first];
                auto w = starWidths.find(e);
                size_t width = w != starWidths.end() ? w->second : 1;
                if (p < at + width) {
                    if (w == starWidths.end()) asKey(e);
                    break;
                }
                at += width;
            }
        }
        queryColumns[seq].items[p].type = SqlType::number;
    }

    // --- ROWNUM --------------------------------------------------------------------
    // ROWNUM numbers the rows that pass a block's other conditions, in the
    // order they come, before the block's ORDER BY.  A row passes a ROWNUM
    // condition only while every row before it did, so the conditions of
    // a WHERE's AND list come down to a count of rows that the block takes
    // (ZDL_ROWNUM_LIMIT): "ROWNUM <= 3" three, "ROWNUM > 1" none.  A block
    // that sorts, groups or aggregates takes that count from its source
    // before it does so; in the select list ROWNUM is the row's number.
    bool isQuerySeq(uint32_t s) {
        const Node& q = node(s);
        return q.kind == NodeKind::seq && !q.kids.empty() && node(q.kids[0]).kind == NodeKind::word &&
               (node(q.kids[0]).op == "SELECT" || node(q.kids[0]).op == "WITH");
    }
    uint32_t unwrapParen(uint32_t i) {
        while (node(i).kind == NodeKind::paren && node(node(i).kids[0]).kids.size() == 1 && !isQuerySeq(node(i).kids[0]))
            i = node(node(i).kids[0]).kids[0];
        return i;
    }
    bool isRownum(uint32_t i) {
        const Node& n = node(unwrapParen(i));
        return n.kind == NodeKind::name && n.op == "ROWNUM";
    }
    bool containsRownum(uint32_t i) {
        const Node& n = node(i);
        if (n.kind == NodeKind::name) return n.op == "ROWNUM";
        if (n.kind == NodeKind::paren && isQuerySeq(n.kids[0])) return false;   // a block of its own
        for (uint32_t k : n.kids)
            if (containsRownum(k)) return true;
        return false;
    }
    bool containsAggregate(uint32_t i) {
        const Node& n = node(i);
        if (n.kind == NodeKind::paren && isQuerySeq(n.kids[0])) return false;
        if (isAggregateCall(n)) return true;
        for (uint32_t k : n.kids)
            if (containsAggregate(k)) return true;
        return false;
    }
    void conjuncts(uint32_t i, std::vector<uint32_t>& out) {
        uint32_t x = unwrapParen(i);
        if (node(x).kind == NodeKind::binary && node(x).op == "AND") {
            conjuncts(node(x).kids[0], out);
            conjuncts(node(x).kids[1], out);
            return;
        }
        out.push_back(i);
    }
    static std::string flipped(const std::string& op) {
        if (op == "<") return ">";
        if (op == ">") return "<";
        if (op == "<=") return ">=";
        if (op == ">=") return "<=";
        return op;
    }

    int planRownum(uint32_t seqId) {
        const auto& kids = node(seqId).kids;
        auto word = [&](size_t k) -> std::string_view {
            return node(kids[k]).kind == NodeKind::word ? std::string_view(node(kids[k]).op) : std::string_view();
        };
        size_t selects = 0, select = 0;
        bool compound = false;
        std::vector<size_t> wheres;
        for (size_t k = 0; k < kids.size(); ++k) {
            std::string_view w = word(k);
            if (w == "SELECT") {
                ++selects;
                select = k;
            } else if (w == "WHERE" && k + 1 < kids.size()) {
                wheres.push_back(k);
            } else if (w == "UNION" || w == "MINUS" || w == "INTERSECT" || w == "EXCEPT") {
                compound = true;
            }
        }
        for (size_t wk : wheres) {
            uint32_t e = kids[wk + 1];
            if (!containsRownum(e)) continue;
            bool written = seqId == t.root && (o.commandType == 6 || o.commandType == 7) && (selects == 0 || wk < select);
            if (!written && (selects == 0 || wk < select))
                return fail(e, code::kUnimplemented, "ROWNUM in this WHERE clause");
            if (!written && (selects > 1 || compound))
                return fail(e, code::kUnimplemented, "ROWNUM in the WHERE clause of a compound query");
            RownumPlan p;
            p.whereKid = wk;
            std::vector<uint32_t> conj;
            conjuncts(e, conj);
            for (uint32_t c : conj) {
                if (!containsRownum(c)) {
                    p.rest.push_back(c);
                    continue;
                }
                const Node& b = node(unwrapParen(c));
                if (b.kind == NodeKind::binary && isComparison(b.op)) {
                    if (isRownum(b.kids[0]) && !containsRownum(b.kids[1])) {
                        p.limits.emplace_back(b.op, b.kids[1]);
                        continue;
                    }
                    if (isRownum(b.kids[1]) && !containsRownum(b.kids[0])) {
                        p.limits.emplace_back(flipped(b.op), b.kids[0]);
                        continue;
                    }
                }
                if (b.kind == NodeKind::between && b.op == "BETWEEN" && isRownum(b.kids[0]) &&
                    !containsRownum(b.kids[1]) && !containsRownum(b.kids[2])) {
                    p.limits.emplace_back(">=", b.kids[1]);
                    p.limits.emplace_back("<=", b.kids[2]);
                    continue;
                }
                return fail(c, code::kUnimplemented, "ROWNUM in this condition");
            }
            if (written) {
                // UPDATE and DELETE take their first rows by row id: the
                // target (and its alias) read again in a subquery.
                size_t target = 0;
                while (target < wk && !(node(kids[target]).kind == NodeKind::name &&
                                        node(kids[target]).role == NameRole::object))
                    ++target;
                if (target == wk) return fail(e, code::kUnimplemented, "ROWNUM in this WHERE clause");
                p.rows = true;
                p.sourceKid = target;
                p.sourceEnd = target + 1;
                if (p.sourceEnd < wk && node(kids[p.sourceEnd]).kind == NodeKind::name &&
                    node(kids[p.sourceEnd]).role == NameRole::alias)
                    ++p.sourceEnd;
                rownumPlans[seqId] = std::move(p);
                continue;
            }
            bool plain = true;
            size_t from = kids.size();
            for (size_t k = select + 1; k < kids.size(); ++k) {
                std::string_view w = word(k);
                if (w == "ORDER" || w == "GROUP" || w == "HAVING" || w == "DISTINCT" || w == "UNIQUE" ||
                    w == "CONNECT")
                    plain = false;
                if (w == "FROM" && from == kids.size()) from = k;
                if (from == kids.size() && containsAggregate(kids[k])) plain = false;
            }
            if (!plain) {
                size_t src = from + 1, end = src + 1;
                if (end < wk && word(end) == "AS") ++end;
                if (end < wk && node(kids[end]).kind == NodeKind::name && node(kids[end]).role == NameRole::alias) ++end;
                bool one = src < wk && end == wk &&
                           ((node(kids[src]).kind == NodeKind::name && node(kids[src]).role == NameRole::object) ||
                            node(kids[src]).kind == NodeKind::paren);
                if (!one)
                    return fail(e, code::kUnimplemented,
                                "ROWNUM with ORDER BY, GROUP BY, DISTINCT or an aggregate over more than one source");
                p.wrap = true;
                p.sourceKid = src;
                p.sourceEnd = end;
            }
            rownumPlans[seqId] = std::move(p);
        }
        return kOk;
    }
    int planRownums() {
        for (uint32_t i = 0; i < t.nodes.size(); ++i)
            if (t.nodes[i].kind == NodeKind::seq && planRownum(i) != kOk) return kError;
        return kOk;
    }

    // --- OFFSET and FETCH ----------------------------------------------------------
    // OFFSET n ROWS and FETCH FIRST | NEXT [n] ROWS ONLY become SQLite's
    // LIMIT and OFFSET, counted as "ROWNUM <= n" counts (ZDL_ROWNUM_LIMIT):
    // a fraction is dropped, below zero is zero, a NULL count takes no
    // rows, and a NULL offset skips them all.  ROWNUM counts its rows before
    // the block's ORDER BY and these after it, so the two do not share a
    // block's LIMIT.
    int planRowLimits() {
        for (uint32_t i = 0; i < t.nodes.size(); ++i) {
            const Node& seq = node(i);
            if (seq.kind != NodeKind::seq) continue;
            const auto& kids = seq.kids;
            auto isWord = [&](size_t k, const char* w) {
                return k < kids.size() && node(kids[k]).kind == NodeKind::word && node(kids[k]).op == w;
            };
            size_t k = 0;
            while (k < kids.size() && !isWord(k, "OFFSET") && !isWord(k, "FETCH")) ++k;
            if (k == kids.size()) continue;
            RowLimit r;
            r.start = k;
            if (isWord(k, "OFFSET")) {
                r.offset = kids[k + 1];
                k += 3;   // OFFSET n ROWS
            }
            if (isWord(k, "FETCH")) {
                r.fetch = true;
                k += 2;   // FETCH FIRST
                if (node(kids[k]).kind != NodeKind::word) r.count = kids[k++];
                k += 2;   // ROWS ONLY
            }
            r.end = k;
            auto rownum = rownumPlans.find(i);
            if (rownum != rownumPlans.end() && !rownum->second.wrap)
                return fail(kids[r.start], code::kUnimplemented, "ROWNUM with OFFSET or FETCH in one query block");
            rowLimits[i] = r;
        }
        return kOk;
    }
    // LIMIT offset, count: SQLite's form that keeps the two in text order.
    void emitRowLimit(const RowLimit& r, size_t tok) {
        put("LIMIT", tok, false);
        if (r.offset != kNoValue) {
            put("ZDL_ROWNUM_LIMIT('<=', COALESCE(", tok, false);
            emit(r.offset);
            glue(", 1e19)),", tok);
        }
        if (r.count != kNoValue) {
            put("ZDL_ROWNUM_LIMIT('<=',", tok, false);
            emit(r.count);
            glue(")", tok);
        } else {
            put(r.fetch ? "1" : "-1", tok, false);
        }
    }

    void emitRownumRest(const RownumPlan& p, size_t tok) {
        if (p.rest.empty()) return;
        put("WHERE", tok, false);
        for (size_t k = 0; k < p.rest.size(); ++k) {
            if (k) put("AND", node(p.rest[k]).tok, false);
            put("(", node(p.rest[k]).tok, false);
            emit(p.rest[k]);
            glue(")", node(p.rest[k]).end - 1);
        }
    }
    void emitRownumLimit(const RownumPlan& p, size_t tok) {
        put("LIMIT", tok, false);
        if (p.limits.size() > 1) put("MIN(", tok, false);
        for (size_t k = 0; k < p.limits.size(); ++k) {
            if (k) glue(",", tok);
            put("ZDL_ROWNUM_LIMIT('" + p.limits[k].first + "',", tok, false);
            emit(p.limits[k].second);
            glue(")", tok);
        }
        if (p.limits.size() > 1) glue(")", tok);
        // An offset keeps SQLite from merging the block into a query around
        // it, whose ORDER BY would then come before the limit.
        put("OFFSET 0", tok, false);
    }

    // TRIM([LEADING | TRAILING | BOTH] [c] FROM s) as ZDL_TRIM(how, c, s);
    // false when the call has no FROM.
    bool emitTrimFrom(const Node& call) {
        const auto& kids = node(call.kids[0]).kids;
        size_t from = kids.size();
        for (size_t k = 0; k < kids.size(); ++k)
            if (node(kids[k]).kind == NodeKind::word && node(kids[k]).op == "FROM") from = k;
        if (from == kids.size() || from + 2 != kids.size()) return false;
        size_t k = 0;
        std::string how = "B";
        if (k < from && node(kids[k]).kind == NodeKind::name && node(kids[k]).parts.size() == 1 && !node(kids[k]).quoted[0]) {
            const std::string& w = node(kids[k]).parts[0];
            if (w == "LEADING" || w == "TRAILING" || w == "BOTH") {
                how = w.substr(0, 1);
                ++k;
            }
        }
        if (from - k > 1) return false;
        put("ZDL_TRIM('" + how + "',", call.tok, false);
        if (k < from) emit(kids[k]);
        else put("' '", call.tok, false);
        glue(",", call.tok);
        emit(kids[from + 1]);
        glue(")", call.end - 1);
        return true;
    }

    // CAST to a date or a timestamp converts as text meeting one does; to
    // any other type through ZDL_CAST with the type's declaration.
    void emitCast(const Node& n, uint32_t x) {
        const ColumnType& c = n.column;
        if (isDatetime(n.type)) {
            put(n.type == SqlType::date ? "ZDL_AS_DATE(" : "ZDL_AS_TIMESTAMP(", n.tok, false);
            emit(x);
            glue(")", n.end - 1);
            return;
        }
        put("ZDL_CAST(", n.tok, false);
        emit(x);
        glue(", " + std::to_string(c.type) + ", " + std::to_string(c.size) + ", " +
                 std::to_string(c.charSemantics ? c.charLength : 0) + ", " + std::to_string(c.precision) + ", " +
                 std::to_string(c.scale) + ")",
             n.end - 1);
    }

    // Kid x of sequence seqId, with a ROWNUM plan's changes.
    // The dialect sorts NULLs after every value in ascending order and
    // before them in descending order; SQLite the other way round.  So an
    // ORDER BY item that does not say NULLS FIRST or LAST says it here.
    void emitSeqKid(uint32_t seqId, size_t x) {
        emitSeqKidAsWritten(seqId, x);
        if (const char* nulls = impliedNullsOrder(seqId, x)) glue(nulls, node(node(seqId).kids[x]).end - 1);
    }

    // Where each kid of a sequence looks back to, so that asking for every
    // kid of a long list (thousands of binds in an IN list) stays linear: the
    // nearest earlier word that is neither a comma nor an ordering word, and
    // the nearest earlier comma and NULLS (-1 for none).
    struct OrderScan {
        std::vector<int32_t> stop, comma, nulls;
    };
    std::unordered_map<uint32_t, OrderScan> orderScans{};

    bool orderingWord(const Node& w) const {
        return w.kind == NodeKind::word &&
               (w.op == "ASC" || w.op == "DESC" || w.op == "NULLS" || w.op == "FIRST" || w.op == "LAST");
    }

    const OrderScan& orderScan(uint32_t seqId) {
        auto it = orderScans.find(seqId);
        if (it != orderScans.end()) return it->second;
        const auto& kids = node(seqId).kids;
        OrderScan sc;
        sc.stop.resize(kids.size());
        sc.comma.resize(kids.size());
        sc.nulls.resize(kids.size());
        int32_t stop = -1, comma = -1, nulls = -1;
        for (size_t j = 0; j < kids.size(); ++j) {
            sc.stop[j] = stop;
            sc.comma[j] = comma;
            sc.nulls[j] = nulls;
            const Node& w = node(kids[j]);
            if (w.kind != NodeKind::word) continue;
            if (w.op == ",")
                comma = static_cast<int32_t>(j);
            else if (w.op == "NULLS")
                nulls = static_cast<int32_t>(j);
            else if (!orderingWord(w))
                stop = static_cast<int32_t>(j);
        }
        return orderScans.emplace(seqId, std::move(sc)).first->second;
    }

    // " NULLS LAST" or " NULLS FIRST" when kid x of the seq ends an ORDER BY
    // item that names no NULLS order; nullptr otherwise.
    const char* impliedNullsOrder(uint32_t seqId, size_t x) {
        const auto& kids = node(seqId).kids;
        const Node& last = node(kids[x]);
        if (last.kind == NodeKind::word && last.op != "ASC" && last.op != "DESC") return nullptr;
        if (x + 1 < kids.size() && orderingWord(node(kids[x + 1]))) return nullptr;
        bool descending = last.kind == NodeKind::word && last.op == "DESC";
        // Back from x, commas and ordering words are passed over up to the
        // first other word; a NULLS within the item that ends at x (before
        // any comma) says the order already.
        const OrderScan& sc = orderScan(seqId);
        int32_t stop = sc.stop[x];
        if (sc.nulls[x] > std::max(stop, sc.comma[x])) return nullptr;
        if (stop < 0) return nullptr;
        const Node& w = node(kids[stop]);
        if (w.op == "BY" && stop > 0 && node(kids[stop - 1]).kind == NodeKind::word && node(kids[stop - 1]).op == "ORDER")
            return descending ? " NULLS FIRST" : " NULLS LAST";
        return nullptr;
    }

    void emitSeqKidAsWritten(uint32_t seqId, size_t x) {
        const auto& kids = node(seqId).kids;
        // SQLite takes the alias of an UPDATE's or DELETE's table after AS only.
        if (seqId == t.root && (o.commandType == 6 || o.commandType == 7) && x > 0 &&
            node(kids[x]).kind == NodeKind::name && node(kids[x]).role == NameRole::alias &&
            node(kids[x - 1]).kind == NodeKind::name && node(kids[x - 1]).role == NameRole::object)
            put("AS", node(kids[x]).tok, false);
        if (auto rl = rowLimits.find(seqId); rl != rowLimits.end() && x >= rl->second.start && x < rl->second.end) {
            if (x == rl->second.start) emitRowLimit(rl->second, node(kids[x]).tok);
            return;
        }
        auto it = rownumPlans.find(seqId);
        if (it == rownumPlans.end()) {
            emit(kids[x]);
            return;
        }
        const RownumPlan& p = it->second;
        uint32_t k = kids[x];
        size_t whereTok = node(kids[p.whereKid]).tok;
        if (x == p.whereKid && p.rows) {
            put("WHERE rowid IN (SELECT rowid FROM", whereTok, false);
            for (size_t k = p.sourceKid; k < p.sourceEnd; ++k) emit(kids[k]);
            emitRownumRest(p, whereTok);
            emitRownumLimit(p, whereTok);
            glue(")", whereTok);
            return;
        }
        if (x == p.whereKid) {
            if (!p.wrap) emitRownumRest(p, whereTok);
        } else if (x != p.whereKid + 1) {
            if (p.wrap && x == p.sourceKid) put("(SELECT * FROM", node(k).tok, false);
            emit(k);
            if (p.wrap && x + 1 == p.sourceEnd) {
                emitRownumRest(p, whereTok);
                emitRownumLimit(p, whereTok);
                glue(")", node(k).end - 1);
                const Node& last = node(k);
                const Node& src = node(kids[p.sourceKid]);
                if (last.kind == NodeKind::name && last.role == NameRole::alias) {
                    put(namePart(last, last.parts.size() - 1), last.tok, false);
                } else if (src.kind == NodeKind::name && src.op == "SYNONYM") {
                    put("\"" + src.parts[0] + "\"", src.tok, false);
                } else if (src.kind == NodeKind::name) {
                    put(namePart(src, src.parts.size() - 1), src.tok, false);
                }
            }
        }
        if (!p.wrap && !p.rows && x + 1 == kids.size()) emitRownumLimit(p, whereTok);
    }

    // --- generation --------------------------------------------------------------
    std::string namePart(const Node& n, size_t k) {
        const std::string& p = n.parts[k];
        if (n.quoted[k]) {
            out.quotedNames.push_back(p);
            return "\"" + p + "\"";
        }
        if (p.find_first_of("$#") != std::string::npos) return "\"" + p + "\"";
        return p;
    }

    // seq.NEXTVAL, schema.seq.CURRVAL: the engine's sequence functions,
    // with the names as literals.
    std::string sequenceCall(const Node& n) const {
        auto literal = [](const std::string& v) {
            std::string q = "'";
            for (char ch : v) {
                q.push_back(ch);
                if (ch == '\'') q.push_back('\'');
            }
            return q + "'";
        };
        std::string owner = n.parts.size() == 3 ? n.parts[0] : std::string(o.sessionUser);
        const std::string& seq = n.parts[n.parts.size() - 2];
        return std::string(n.op == "NEXTVAL" ? "ZDL_NEXTVAL(" : "ZDL_CURRVAL(") + literal(owner) + ", " +
               literal(seq) + ")";
    }

    void emitName(const Node& n) {
        size_t first = 0;
        bool schemaQualified = (n.role == NameRole::object && n.parts.size() >= 2) ||
                               (n.role == NameRole::column && n.parts.size() >= 3) ||
                               (n.kind == NodeKind::star && n.parts.size() >= 2);
        // A column or star named with the schema of a source that SQLite
        // reads from another (qualifyFile) names that one.
        std::string from;
        if (schemaQualified && n.role != NameRole::object && o.catalog && o.catalog->readFrom)
            from = o.catalog->readFrom(o.catalog->ctx, n.parts[0], n.parts[1]);
        if (!from.empty()) {
            put(from, n.tok, false);
            first = 1;
        } else if (schemaQualified && !n.quoted[0]) {
            const std::string& schema = n.parts[0];
            if (schemaSeen.insert(schema).second) out.schemas.push_back(schema);
            if (schema == o.sessionUser) {
                put("MAIN", n.tok, false);
                first = 1;
            }
        }
        for (size_t k = first; k < n.parts.size(); ++k) {
            size_t tok = n.tok + 2 * k;
            std::string piece = namePart(n, k);
            if (k > 0) glue(".", tok);
            if (k > 0) glue(piece, tok);
            else put(piece, tok, piece.size() == t.toks[t.sig[tok]].len);
        }
    }

    void emitKid(uint32_t parent, uint32_t kid) {
        bool wrap = sqlitePrecedence(node(kid)) < sqlitePrecedence(node(parent)) ||
                    (sqlitePrecedence(node(kid)) == 4 && sqlitePrecedence(node(parent)) == 4);
        if (wrap) put("(", node(kid).tok, false);
        emit(kid);
        if (wrap) glue(")", node(kid).end ? node(kid).end - 1 : 0);
    }

    // Operands of a || chain, with chains in parentheses taken into it.
    void concatParts(uint32_t i, std::vector<uint32_t>& parts) {
        for (uint32_t k : node(i).kids) {
            uint32_t x = k;
            while (node(x).kind == NodeKind::paren && node(node(x).kids[0]).kids.size() == 1)
                x = node(node(x).kids[0]).kids[0];
            if (node(x).kind == NodeKind::concat) concatParts(x, parts);
            else parts.push_back(k);
        }
    }

    void emit(uint32_t i) {
        if (auto sp = spreads.find(i); sp != spreads.end()) return emitSpread(i, sp->second);
        if (objectStores.count(i) && checkingStore != i) return emitObjectStore(i);
        if (groupConstants.count(i)) {
            put("'" + std::string(t.source(node(i))) + "'", node(i).tok, false);
            return;
        }
        auto st = stores.find(i);
        if (st != stores.end()) {
            const ColumnType& ct = st->second.type;
            put("ZDL_STORE(", node(i).tok, false);
            const char* conversion = storeConversion(ct, node(i));
            if (conversion) put(conversion, node(i).tok, false);
            emitValue(i);
            if (conversion) glue(")", node(i).end - 1);
            std::string quoted;
            for (char ch : target + ".\"" + st->second.name + "\"") {
                quoted.push_back(ch);
                if (ch == '\'') quoted.push_back('\'');
            }
            glue(", " + std::to_string(storeTypeCode(ct)) + ", " + std::to_string(ct.size) + ", " +
                     std::to_string(ct.charSemantics ? ct.charLength : 0) + ", " + std::to_string(ct.precision) +
                     ", " + std::to_string(ct.scale) + ", '" + quoted + "')",
                 node(i).end - 1);
            return;
        }
        if (auto dt = toDatetime.find(i); dt != toDatetime.end() && node(i).kind == NodeKind::bind) {
            // Bound text is converted as it is bound.
            emitValue(i);
            size_t slot = slotOf.at(node(i).text);
            if (out.slotTypes.size() <= slot) out.slotTypes.resize(slot + 1, SqlType::unknown);
            out.slotTypes[slot] = dt->second;
            return;
        }
        if (dateToText.count(i)) {
            put("TO_CHAR(", node(i).tok, false);
            emitValue(i);
            glue(")", node(i).end ? node(i).end - 1 : 0);
            return;
        }
        if (auto dt = toDatetime.find(i); dt != toDatetime.end()) {
            put(dt->second == SqlType::timestamp ? "ZDL_AS_TIMESTAMP(" : "ZDL_AS_DATE(", node(i).tok, false);
            emitValue(i);
            glue(")", node(i).end ? node(i).end - 1 : 0);
            return;
        }
        if (toKey.count(i) || toText.count(i)) {
            put(toKey.count(i) ? "ZDL_KEY(" : "ZDL_NUMTEXT(", node(i).tok, false);
            emitValue(i);
            glue(")", node(i).end ? node(i).end - 1 : 0);
            return;
        }
        emitValue(i);
    }

    void emitValue(uint32_t i) {
        Node& n = node(i);
        switch (n.kind) {
        case NodeKind::seq:
            for (size_t x = 0; x < n.kids.size(); ++x) emitSeqKid(i, x);
            return;
        case NodeKind::word: {
            std::string w = n.op;
            if (w == "MINUS") w = "EXCEPT";
            else if (w == "UNIQUE" && n.tok > 0 && t.raw(n.tok - 1).size() == 6 &&
                     upperWord(t.text, t.toks[t.sig[n.tok - 1]]) == "SELECT")
                w = "DISTINCT";
            else if (w == "^=" || w == "!=") w = "<>";
            put(w, n.tok, w.size() == t.raw(n.tok).size());
            return;
        }
        case NodeKind::name:
            if (emitObject(i)) return;
            if (setColumns.count(i)) {
                put(namePart(n, n.parts.size() - 1), n.tok + 2 * (n.parts.size() - 1), false);
                return;
            }
            if (refSlot.count(i)) {
                put("?" + std::to_string(refSlot.at(i) + 1), n.tok, false);
                return;
            }
            if (n.role == NameRole::object && n.op == "SYNONYM") {
                put(n.text, n.tok, false);
                return;
            }
            if (auto x = names.texts.find(i); x != names.texts.end()) {
                put(x->second, n.tok, false);
                return;
            }
            if (auto h = names.heads.find(i); h != names.heads.end()) {
                put(quotedIdentifier(withQueryName(h->second)), n.tok, false);
                return;
            }
            if (n.role == NameRole::column && n.op == "ROWID") {
                put("rowid", n.tok, false);
                return;
            }
            if (n.role == NameRole::column && n.op == "ROWNUM") {
                // Numbered as the rows leave the block's WHERE, before its ORDER BY.
                put("ROW_NUMBER() OVER ()", n.tok, false);
                return;
            }
            if (n.role == NameRole::column && (n.op == "NEXTVAL" || n.op == "CURRVAL")) {
                put(sequenceCall(n), n.tok, false);
                return;
            }
            if (n.role == NameRole::column && n.parts.size() == 1 && !n.quoted[0] && !n.resolved &&
                isPseudoColumn(n.parts[0]) && n.type != SqlType::unknown) {
                put(pseudoColumnCall(n.parts[0]), n.tok, false);
                return;
            }
            emitName(n);
            return;
        case NodeKind::star:
            if (n.parts.empty()) {
                put("*", n.tok, true);
                return;
            }
            emitName(n);
            glue(".*", n.end - 1);
            return;
        case NodeKind::number:
            // SQLite reads only whole literals its integers hold (typeLiteral).
            if (n.type == SqlType::native) put(n.text, n.tok, true);
            else put("ZDL_KEY('" + n.text + "')", n.tok, false);
            return;
        case NodeKind::string: {
            if (!n.op.empty()) {
                std::string iso;
                datetimeLiteral(n, iso);   // checked in resolve
                put(std::string(n.op == "DATE" ? "ZDL_DATE_VALUE('" : "ZDL_TIMESTAMP_VALUE('") + iso + "')", n.tok,
                    false);
                return;
            }
            std::string q = "'";
            for (char ch : n.text) {
                q.push_back(ch);
                if (ch == '\'') q.push_back('\'');
            }
            q += "'";
            put(q, n.tok, q == t.raw(n.tok));
            return;
        }
        case NodeKind::null: put("NULL", n.tok, t.raw(n.tok).size() == 4); return;
        case NodeKind::bind: {
            Placeholder p;
            p.name = n.text;
            p.offset = t.offset(n.tok);
            auto [it, added] = slotOf.try_emplace(n.text, out.slotNames.size());
            p.duplicate = !added;
            p.slot = it->second;
            if (added) out.slotNames.push_back(n.text);
            out.placeholders.push_back(p);
            // The first occurrence of each name takes the next number, which a
            // bare "?" gives; SQLite looks the number of a "?N" up in a list,
            // once per occurrence, so thousands of them would cost it the
            // square of their count.
            put(p.duplicate ? "?" + std::to_string(p.slot + 1) : std::string("?"), n.tok, false);
            return;
        }
        case NodeKind::unary:
            if (n.op == "EXISTS" || n.op == "NOT") {
                put(n.op, n.tok, true);
                emitKid(i, n.kids[0]);
            } else if (n.op == "-" && n.type == SqlType::number) {
                put("ZDL_SUB(0,", n.tok, false);
                emit(n.kids[0]);
                glue(")", n.end ? n.end - 1 : n.tok);
            } else {
                put(n.op, n.tok, true);
                glue("", n.tok);
                emitKid(i, n.kids[0]);
            }
            return;
        case NodeKind::binary: {
            if (isArithmetic(n.op)) {
                // Decimal arithmetic of the engine: text that is no number
                // and a zero divisor are errors, not NULL.
                static const std::unordered_map<std::string, std::string> fn = {
                    {"+", "ZDL_ADD("}, {"-", "ZDL_SUB("}, {"*", "ZDL_MUL("}, {"/", "ZDL_DIV("}};
                auto dc = dateCalls.find(i);
                put(dc != dateCalls.end() ? std::string(dc->second) : fn.at(n.op), n.tok, false);
                emit(n.kids[0]);
                glue(",", n.tok);
                emit(n.kids[1]);
                glue(")", n.tok);
                return;
            }
            emitKid(i, n.kids[0]);
            put(n.op, n.tok, n.op.size() == t.raw(n.tok).size());
            emitKid(i, n.kids[1]);
            if (n.kids.size() > 2) {
                put("ESCAPE", n.tok, false);
                emitKid(i, n.kids[2]);
            }
            return;
        }
        case NodeKind::concat: {
            // The dialect's || reads NULL as '' (NULL only when every part is).
            std::vector<uint32_t> parts;
            concatParts(i, parts);
            // A long chain goes out in parenthesised groups, so that SQLite's
            // expression tree stays shallow.
            constexpr size_t kGroup = 64;
            bool grouped = parts.size() > kGroup;
            // Text is held to the text limit (ZDL_CONCAT) unless a part may
            // be a LOB: a LOB column's, or a bind's, whose type is its own.
            bool bounded = std::none_of(parts.begin(), parts.end(), [&](uint32_t k) {
                while (node(k).kind == NodeKind::paren && node(node(k).kids[0]).kids.size() == 1)
                    k = node(node(k).kids[0]).kids[0];
                return node(k).type == SqlType::lob || node(k).kind == NodeKind::bind;
            });
            put(bounded ? "ZDL_CONCAT(" : "NULLIF(", n.tok, false);
            for (size_t k = 0; k < parts.size(); ++k) {
                if (k) put("||", node(parts[k]).tok ? node(parts[k]).tok - 1 : 0, true);
                if (grouped && k % kGroup == 0) put("(", node(parts[k]).tok, false);
                put("COALESCE(", node(parts[k]).tok, false);
                emit(parts[k]);
                glue(",'')", node(parts[k]).end - 1);
                if (grouped && (k % kGroup == kGroup - 1 || k + 1 == parts.size())) glue(")", node(parts[k]).end - 1);
            }
            glue(bounded ? ")" : ", '')", n.end - 1);
            return;
        }
        case NodeKind::call: {
            if (emitObject(i)) return;
            if (auto h = names.heads.find(i); h != names.heads.end()) {
                // WITH name(columns) AS
                put(quotedIdentifier(withQueryName(h->second)), n.tok, false);
                glue("(", n.tok);
                emit(n.kids[0]);
                glue(")", n.end - 1);
                return;
            }
            if (isCursorCall(i)) {
                put("NULL", n.tok, false);   // the row's nested query stands apart
                return;
            }
            if (n.role == NameRole::object) {
                // The table functions of the engine's own (checkTableFunction).
                bool xml = n.op == "XMLTABLE";
                put(xml ? "main.zdl_xmltable(" : "main.zdl_xplan(", n.tok, false);
                emit(xml ? n.kids[0] : node(node(n.kids[0]).kids[0]).kids[0]);
                glue(")", n.end - 1);
                return;
            }
            if (uint32_t x = castOperand(n); x != kNoNode && n.declared) {
                emitCast(n, x);
                return;
            }
            if (std::string f = extractField(n); !f.empty()) {
                put("ZDL_EXTRACT('" + f + "',", n.tok, false);
                emit(node(n.kids[0]).kids[2]);
                glue(")", n.end - 1);
                return;
            }
            if (n.op == "TRIM" && n.parts.size() == 1 && !n.quoted[0] && emitTrimFrom(n)) return;
            bool empties = answersEmptyText(n.op);
            if (empties) put("NULLIF(", n.tok, false);
            Node nm;
            nm.kind = NodeKind::name;
            nm.role = NameRole::function;
            nm.parts = n.parts;
            nm.quoted = n.quoted;
            if (sumsExactly(n) && nm.parts.size() == 1) nm.parts[0] = n.op == "SUM" ? "ZDL_SUM" : "ZDL_AVG";
            if (roundsDate(n)) nm.parts[0] = n.op == "ROUND" ? "ZDL_DATE_ROUND" : "ZDL_DATE_TRUNC";
            nm.tok = n.tok;
            emitName(nm);
            glue("(", n.tok);
            emit(n.kids[0]);
            glue(")", n.end - 1);
            if (n.kids.size() > 1) {
                put("OVER", n.tok, false);
                emit(n.kids[1]);
            }
            if (empties) glue(", '')", n.end - 1);
            return;
        }
        case NodeKind::caseExpr:
            put("CASE", n.tok, true);
            for (uint32_t k : n.kids) emit(k);
            put("END", n.end - 1, true);
            return;
        case NodeKind::paren:
            put("(", n.tok, true);
            emit(n.kids[0]);
            glue(")", n.end - 1);
            return;
        case NodeKind::between:
            emitKid(i, n.kids[0]);
            put(n.op, n.tok, false);
            emitKid(i, n.kids[1]);
            put("AND", n.tok, false);
            emitKid(i, n.kids[2]);
            return;
        case NodeKind::in:
            emitKid(i, n.kids[0]);
            put(n.op, n.tok, false);
            emit(n.kids[1]);
            return;
        case NodeKind::isNull:
            emitKid(i, n.kids[0]);
            put(n.op, n.tok, false);
            return;
        case NodeKind::quantified: emitQuantified(i); return;
        }
    }

    // UPDATE ... SET c = v, (a, b) = (query): assignments, not comparisons.
    void findAssignments() {
        bool inSet = false;
        for (uint32_t x : node(t.root).kids) {
            const Node& e = node(x);
            if (e.kind == NodeKind::word && e.op != ",") inSet = e.op == "SET";
            if (inSet && e.kind == NodeKind::binary && e.op == "=") assignments.insert(x);
        }
    }

    // x op ANY | ALL (values), the values a subquery's or a list's, named
    // as a WITH query's one column.  = ANY and <> ALL are IN and NOT IN.
    // Otherwise x is compared with the least or the greatest of the values
    // (or, for = ALL and <> ANY, with both), which decides but where the
    // values are none (ANY false, ALL true) or the comparison leaves room
    // for a NULL among them: then NULL, as comparing with each value would
    // answer.  The comparison's own NULL (x NULL, or every value NULL) is
    // the answer as it stands.  Keys meet keys (quantifiedKeys).
    void emitQuantified(uint32_t i) {
        const Node& n = node(i);
        bool all = n.text == "ALL";
        uint32_t x = n.kids[0], values = node(n.kids[1]).kids[0];
        bool query = isQuerySeq(values);
        bool keys = query && quantifiedKeys(x, values);
        std::string c = keys ? "ZDL_KEY(\"ZDL$C\")" : "\"ZDL$C\"";
        size_t tok = n.tok;
        put("(WITH \"ZDL$Q\"(\"ZDL$C\") AS (", tok, false);
        if (query) {
            emit(values);
        } else {
            put("VALUES", tok, false);
            bool first = true;
            for (uint32_t k : node(values).kids) {
                if (node(k).kind == NodeKind::word) continue;
                if (!first) glue(",", node(k).tok);
                first = false;
                put("(", node(k).tok, false);
                emit(k);
                glue(")", node(k).end - 1);
            }
        }
        bool in = n.op == (all ? "<>" : "=");
        std::string none = all ? "1" : "0";   // the answer over no values
        glue(in ? ") SELECT (" : ") SELECT CASE WHEN COUNT(*) = 0 THEN " + none + " ELSE CASE ((", tok);
        bool wrap = keys && node(x).type != SqlType::number && !toKey.count(x);
        if (wrap) put("ZDL_KEY(", node(x).tok, false);
        emit(x);
        if (wrap) glue(")", node(x).end - 1);
        if (in) {
            glue(std::string(") ") + (all ? "NOT IN" : "IN") + " (SELECT " + c + " FROM \"ZDL$Q\"))", n.end - 1);
            return;
        }
        // x compared with the extreme: its answer `decides` decides that
        // the whole is `answer`; the other leaves the rest to the spread of
        // the values (= ALL, <> ANY) and their NULLs.
        bool spread = n.op == "=" || n.op == "<>";
        bool greater = n.op == ">" || n.op == ">=";
        std::string extreme = (spread || greater != all ? "MIN(" : "MAX(") + c + ")";
        std::string decides = spread || all ? "0" : "1", other = decides == "0" ? "1" : "0";
        std::string answer = all ? "0" : "1";
        std::string rest = ") " + std::string(spread ? "=" : n.op) + " " + extreme + ") WHEN " + decides + " THEN " +
                           answer + " WHEN " + other + " THEN CASE ";
        if (spread) rest += "WHEN MIN(" + c + ") <> MAX(" + c + ") THEN " + answer + " ";
        rest += "WHEN COUNT(\"ZDL$C\") < COUNT(*) THEN NULL ELSE " + none + " END END END FROM \"ZDL$Q\")";
        glue(rest, n.end - 1);
    }
    // Whether x and the first column of subquery `seq` meet as keys, as x
    // and a column of IN (subquery) do (typeIn).
    bool quantifiedKeys(uint32_t x, uint32_t seq) {
        auto qc = queryColumns.find(seq);
        bool known = qc != queryColumns.end() && qc->second.complete && !qc->second.items.empty();
        return meetAsKeys(x, known ? qc->second.items[0].type : SqlType::unknown);
    }

    // INSERT ... [(columns)] VALUES (...) and UPDATE ... SET c = v: each
    // value goes into its column through ZDL_STORE.
    void findWrites() {
        const auto& kids = node(t.root).kids;
        size_t k = 0;
        while (k < kids.size() && !(node(kids[k]).kind == NodeKind::name && node(kids[k]).role == NameRole::object)) ++k;
        if (k >= kids.size()) return;
        const Node& obj = node(kids[k]);
        if (obj.parts.size() > 2) return;
        std::string schema = obj.parts.size() == 2 ? obj.parts[0] : std::string();
        std::string table = obj.parts.back();
        if (auto syn = synonymTargets.find(kids[k]); syn != synonymTargets.end()) {
            schema = syn->second.first;
            table = syn->second.second;
        }
        if (schema == o.sessionUser) schema.clear();
        std::vector<CatalogColumn> cols;
        if (!tableColumns(schema, table, cols)) return;
        target = "\"" + (schema.empty() ? std::string(o.sessionUser) : schema) + "\".\"" + table + "\"";
        auto column = [&](const std::string& name) -> const CatalogColumn* {
            for (const auto& c : cols)
                if (c.name == name && c.typed) return &c;
            return nullptr;
        };
        auto items = [&](uint32_t paren) {
            std::vector<uint32_t> out;
            for (uint32_t x : node(node(paren).kids[0]).kids)
                if (!(node(x).kind == NodeKind::word && node(x).op == ",")) out.push_back(x);
            return out;
        };
        if (o.commandType == 2) {
            std::vector<const CatalogColumn*> targets;
            size_t j = k + 1;
            if (j < kids.size() && node(kids[j]).kind == NodeKind::name && node(kids[j]).role == NameRole::alias) ++j;
            if (j < kids.size() && node(kids[j]).kind == NodeKind::paren) {
                for (uint32_t x : items(kids[j]))
                    targets.push_back(node(x).kind == NodeKind::name ? column(node(x).parts.back()) : nullptr);
                ++j;
            } else {
                for (const auto& c : cols) targets.push_back(c.typed ? &c : nullptr);
            }
            if (j < kids.size() && node(kids[j]).kind == NodeKind::word &&
                (node(kids[j]).op == "SELECT" || node(kids[j]).op == "WITH")) {
                storeSelectLists(j, targets);
                return;
            }
            if (j + 1 >= kids.size() || node(kids[j]).kind != NodeKind::word || node(kids[j]).op != "VALUES" ||
                node(kids[j + 1]).kind != NodeKind::paren)
                return;
            std::vector<uint32_t> values = items(kids[j + 1]);
            if (spreadsObject(schema, table, values, cols.size(), targets.size() == cols.size())) return;
            for (size_t v = 0; v < values.size() && v < targets.size(); ++v)
                if (targets[v]) stores.emplace(values[v], *targets[v]);
        } else if (o.commandType == 6) {
            bool inSet = false;
            for (uint32_t x : kids) {
                const Node& e = node(x);
                if (e.kind == NodeKind::word && e.op != ",") inSet = e.op == "SET";
                if (!inSet || e.kind != NodeKind::binary || e.op != "=") continue;
                const Node& lhs = node(e.kids[0]);
                if (lhs.kind != NodeKind::name) continue;
                if (const CatalogColumn* c = column(lhs.parts.back())) stores.emplace(e.kids[1], *c);
            }
        }
    }

    // The CURSOR(...) items of the top-level select list, and in listEnd
    // the root's kid that ends the list.  A compound query cannot have
    // them: its branches would not agree on the hidden columns.
    int planCursors(size_t& listEnd) {
        const auto& kids = node(t.root).kids;
        listEnd = kids.size();
        auto isWord = [&](size_t k, const char* w) { return node(kids[k]).kind == NodeKind::word && node(kids[k]).op == w; };
        size_t k = 0;
        while (k < kids.size() && !isWord(k, "SELECT")) ++k;
        if (k >= kids.size()) return kOk;
        ++k;
        if (k < kids.size() && (isWord(k, "DISTINCT") || isWord(k, "ALL") || isWord(k, "UNIQUE"))) ++k;
        std::vector<size_t> starts{k};
        for (; k < kids.size(); ++k) {
            if (isWord(k, ",")) starts.push_back(k + 1);
            else if (isWord(k, "FROM") || isWord(k, "INTO") || isWord(k, "UNION") || isWord(k, "MINUS") ||
                     isWord(k, "INTERSECT") || isWord(k, "EXCEPT") || isWord(k, "ORDER"))
                break;
        }
        listEnd = k;
        bool compound = false;
        for (size_t j = k; j < kids.size(); ++j)
            compound = compound || isWord(j, "UNION") || isWord(j, "MINUS") || isWord(j, "INTERSECT") || isWord(j, "EXCEPT");
        for (size_t x = 0; x < starts.size(); ++x)
            if (starts[x] < listEnd && isCursorCall(kids[starts[x]]))
                cursors.push_back({kids[starts[x]], starts.size() - 1 - x, {}});
        if (!cursors.empty() && compound)
            return fail(cursors.front().call, code::kUnimplemented, "CURSOR expression in a compound query");
        return kOk;
    }

    // The nested query of each CURSOR item, with its outer references as
    // placeholders; the outer query gives their values in hidden columns.
    void cursorQueries() {
        for (const CursorPlan& c : cursors) {
            auto tr = std::make_shared<Translation>();
            Gen sub{t, o, *tr, d, {}, {}, {}, {}, {}, {}, {}, nullptr, nullptr, {}, synonymTargets, toKey, toText,
                    dateCalls, toDatetime, dateToText, {}, {}, {}, {}, {}, {}, {}};
            sub.rownumPlans = rownumPlans;
            sub.groupConstants = groupConstants;
            sub.rowLimits = rowLimits;
            sub.names = names;
            sub.objects = objects;
            sub.queryColumns = queryColumns;
            sub.starWidths = starWidths;
            CursorItem item;
            item.fromEnd = c.fromEnd;
            for (size_t k = 0; k < c.refs.size(); ++k) {
                sub.refSlot.emplace(c.refs[k], k);
                Placeholder p;
                p.name = "ZDL_OUTER_" + std::to_string(k + 1);
                p.offset = t.offset(node(c.refs[k]).tok);
                p.slot = k;
                tr->placeholders.push_back(p);
                tr->slotNames.push_back(p.name);
                item.refColumns.push_back(out.hiddenColumns++);
            }
            // The nested select list is named as a query of its own would be.
            uint32_t root = t.root;
            t.root = node(c.call).kids[0];
            std::vector<std::string> aliases;
            std::vector<size_t> after;
            sub.aliasSelectList(aliases, after);
            size_t a = 0;
            const auto& subKids = node(t.root).kids;
            for (size_t x = 0; x < subKids.size(); ++x) {
                uint32_t k = subKids[x];
                sub.emitSeqKid(t.root, x);
                if (a < after.size() && after[a] == k) {
                    sub.glue(aliases[a], node(k).end - 1);
                    ++a;
                }
            }
            t.root = root;
            item.query = std::move(tr);
            out.cursorItems.push_back(std::move(item));
        }
    }

    // INSERT ... SELECT: the items of each top-level select list (every
    // branch of a compound) go into their columns through ZDL_STORE.
    void storeSelectLists(size_t from, const std::vector<const CatalogColumn*>& targets) {
        const auto& kids = node(t.root).kids;
        size_t k = from;
        while (k < kids.size()) {
            if (!(node(kids[k]).kind == NodeKind::word && node(kids[k]).op == "SELECT")) {
                ++k;
                continue;
            }
            ++k;
            if (k < kids.size() && node(kids[k]).kind == NodeKind::word &&
                (node(kids[k]).op == "DISTINCT" || node(kids[k]).op == "ALL" || node(kids[k]).op == "UNIQUE"))
                ++k;
            size_t column = 0, start = k;
            auto item = [&](size_t a, size_t b) {
                // One expression, possibly with an alias: the expression is stored.
                if (b > a && column < targets.size() && targets[column] && node(kids[a]).kind != NodeKind::word &&
                    node(kids[a]).kind != NodeKind::star &&
                    (b - a == 1 || node(kids[b - 1]).role == NameRole::alias))
                    stores.emplace(kids[a], *targets[column]);
                ++column;
            };
            for (; k < kids.size(); ++k) {
                const Node& x = node(kids[k]);
                if (x.kind != NodeKind::word) continue;
                if (x.op == ",") {
                    item(start, k);
                    start = k + 1;
                } else if (x.op == "AS") {
                    continue;
                } else {
                    break;
                }
            }
            item(start, k);
        }
    }

    static ColumnType declaredColumn(bool declared, const ColumnType& c) {
        if (declared) return c;
        ColumnType none;
        none.type = 0;
        return none;
    }

    // The top-level select list: items the server would name by their text
    // get that name as an alias.
    void aliasSelectList(std::vector<std::string>& aliases, std::vector<size_t>& after) {
        const auto& kids = node(t.root).kids;
        size_t k = 0;
        while (k < kids.size() && !(node(kids[k]).kind == NodeKind::word && node(kids[k]).op == "SELECT")) ++k;
        if (k >= kids.size()) return;
        ++k;
        if (k < kids.size() && node(kids[k]).kind == NodeKind::word &&
            (node(kids[k]).op == "DISTINCT" || node(kids[k]).op == "ALL" || node(kids[k]).op == "UNIQUE"))
            ++k;
        size_t start = k;
        // The types of the columns: the query's, every branch held to them;
        // item by item when a * could not be expanded.
        auto typed = queryColumns.find(t.root);
        bool complete = typed != queryColumns.end() && typed->second.complete;
        if (complete)
            for (const Item& c : typed->second.items) {
                out.itemTypes.push_back(c.type);
                out.itemColumns.push_back(declaredColumn(c.declared, c.column));
            }
        auto item = [&](size_t a, size_t b) {
            if (a >= b) return;
            const Node& last = node(kids[b - 1]);
            const Node& only = node(kids[a]);
            bool aliased = last.kind == NodeKind::name && last.role == NameRole::alias;
            size_t span = b - a - (aliased ? 1 : 0) - (aliased && b - a >= 3 && node(kids[b - 2]).kind == NodeKind::word ? 1 : 0);
            if (auto w = starWidths.find(kids[a]); w != starWidths.end() && complete)
                itemBindNodes.insert(itemBindNodes.end(), w->second, 0);
            else
                itemBindNodes.push_back(span == 1 && only.kind == NodeKind::bind ? kids[a] : 0);
            if (!complete) {
                out.itemTypes.push_back(only.type);
                out.itemColumns.push_back(declaredColumn(only.declared, only.column));
            }
            if (aliased) return;
            if (b - a == 1 && only.kind == NodeKind::star) return;
            if (b - a == 1 && only.kind == NodeKind::name && !objects.count(kids[a]) &&
                !(!only.resolved && only.parts.size() == 1 && isPseudoColumn(only.parts[0]) &&
                  only.type != SqlType::unknown))
                return;
            std::string_view src = t.text.substr(t.offset(only.tok),
                                                 t.offset(last.end - 1) + t.toks[t.sig[last.end - 1]].len -
                                                     t.offset(only.tok));
            std::string name = serverColumnName(src), quoted;
            for (char ch : name) {
                quoted.push_back(ch);
                if (ch == '"') quoted.push_back('"');
            }
            aliases.push_back(" AS \"" + quoted + "\"");
            after.push_back(kids[b - 1]);
        };
        for (; k < kids.size(); ++k) {
            const Node& x = node(kids[k]);
            if (x.kind != NodeKind::word) continue;
            if (x.op == ",") {
                item(start, k);
                start = k + 1;
            } else if (x.op == "FROM" || x.op == "INTO" || x.op == "UNION" || x.op == "MINUS" ||
                       x.op == "INTERSECT" || x.op == "EXCEPT" || x.op == "ORDER") {
                break;
            }
        }
        item(start, k);
    }

    // --- user-defined types (objtype.h): constructors, attributes, methods ----
    // What an object-valued or object-reading node of the tree becomes in
    // the SQLite text: a call of one of the functions of objfn.h.
    struct ObjectUse {
        enum Kind : uint8_t { construct, userConstruct, collect, xmltype, attribute, member, statik, ref, value, deref,
                              xmlText };
        Kind kind = construct;
        std::shared_ptr<const TypeInfo> type;   // built, read, or whose method it is
        std::vector<uint32_t> positions;        // the attribute path of the column read
        std::string column;                     // "ALIAS"."COLUMN" of an attribute, a method's SELF, REF, VALUE
        std::string method;
        uint32_t table = 0;                     // ref: the object table's number
    };
    std::unordered_map<uint32_t, ObjectUse> objects = {};
    // Values written into columns of named types, REFs and XMLTYPE: checked
    // as they are stored (ZDL_CHECK_TYPE), with the type and its kind.
    std::unordered_map<uint32_t, std::pair<uint32_t, char>> objectStores = {};
    uint32_t checkingStore = UINT32_MAX;
    // INSERT INTO object_table VALUES (object): the one value of the
    // table's type written as its attributes, a column each (the count).
    std::unordered_map<uint32_t, size_t> spreads = {};

    std::shared_ptr<const TypeInfo> typeNumbered(uint32_t id) {
        std::shared_ptr<const TypeInfo> t;
        if (!o.catalog || !o.catalog->objectTypeById || !o.catalog->objectTypeById(o.catalog->ctx, id, t)) return nullptr;
        return t;
    }
    std::shared_ptr<const TypeInfo> typeNamed(const std::string& schema, const std::string& name) {
        std::shared_ptr<const TypeInfo> t;
        if (!o.catalog || !o.catalog->objectType) return nullptr;
        std::string owner = schema == o.sessionUser ? std::string() : schema;
        if (!o.catalog->objectType(o.catalog->ctx, owner, name, t)) return nullptr;
        return t;
    }
    static ColumnType namedColumn(uint16_t type, uint32_t id) {
        ColumnType c;
        c.type = type;
        c.typeId = id;
        c.sizeKnown = true;
        return c;
    }
    void typed(uint32_t i, const ColumnType& c) {
        Node& n = node(i);
        n.column = c;
        n.type = sqlTypeOf(c);
        n.resolved = true;
        n.declared = true;   // an attribute's, constructor's or method result's declared type
    }

    // parts[first..] of `n` from an object-typed column's type down: the
    // positions of the attributes, and the last one's type; false (after
    // the error) when a part is no attribute.
    int attributePath(uint32_t i, size_t first, size_t end, ColumnType& at, std::vector<uint32_t>& positions) {
        const Node& n = node(i);
        for (size_t k = first; k < end; ++k) {
            auto t = at.type == kTypeNamed ? typeNumbered(at.typeId) : nullptr;
            if (!t || t->kind != TypeKind::object) return fail(i, code::kInvalidIdentifier, quotedName(n));
            size_t p = 0;
            while (p < t->attrs.size() && t->attrs[p].name != n.parts[k]) ++p;
            if (p == t->attrs.size()) return fail(i, code::kInvalidIdentifier, quotedName(n));
            positions.push_back(static_cast<uint32_t>(p + 1));
            at = t->attrs[p].type;
        }
        return kOk;
    }

    // alias.column of an object type, for the first parts of `n`: the
    // column's type (type 0 when the parts name no such column).
    ColumnType objectColumn(uint32_t i, const Scope& sc, std::string& text) {
        const Node& n = node(i);
        Node probe;
        probe.parts = {n.parts[0], n.parts[1]};
        if (findColumn(&sc, &n.parts[0], n.parts[1], probe) != 1 || !probe.resolved) return ColumnType{0};
        if (probe.column.type != kTypeNamed && probe.column.type != kTypeRef) return ColumnType{0};
        text = quotedIdentifier(n.parts[0]) + "." + quotedIdentifier(n.parts[1]);
        return probe.column;
    }

    // alias.column.attribute[.attribute ...]
    int resolveAttribute(uint32_t i, const Scope& sc) {
        std::string column;
        ColumnType at = objectColumn(i, sc, column);
        if (at.type == 0) return kOk;   // schema.table.column, SQLite's to find
        ObjectUse u;
        u.kind = ObjectUse::attribute;
        u.column = column;
        if (attributePath(i, 2, node(i).parts.size(), at, u.positions) != kOk) return kError;
        objects[i] = std::move(u);
        typed(i, at);
        return kOk;
    }

    // The arguments of a call, resolved.
    int resolveArguments(uint32_t i, const Scope& sc) {
        for (uint32_t k : std::vector<uint32_t>(node(node(i).kids[0]).kids))
            if (resolve(k, sc) != kOk) return kError;
        return kOk;
    }

    // The source of block `sc` aliased `name` when it is an object table.
    bool objectTableSource(const Scope& sc, const std::string& name, uint32_t& typeId, uint32_t& table) {
        if (!o.catalog || !o.catalog->objectTable) return false;
        for (const Scope* w = &sc; w; w = w->parent)
            for (const Source& src : w->sources)
                if (src.alias == name) {
                    typeId = o.catalog->objectTable(o.catalog->ctx, src.schema, src.table, table);
                    return typeId != 0;
                }
        return false;
    }

    // Constructors ([schema.]type(...)), static methods
    // ([schema.]type.method(...)), member methods (alias.column[.attr
    // ...].method(...)), REF(alias), VALUE(alias) and DEREF(ref).
    // `done` tells whether the call was one of them.
    int resolveObjectCall(uint32_t i, const Scope& sc, bool& done) {
        done = false;
        Node& n = node(i);
        if (!o.catalog || !o.catalog->objectType || n.kids.size() != 1) return kOk;
        const std::vector<std::string> parts = n.parts;
        auto a = args(n);
        ObjectUse u;
        if (parts.size() == 1 && !n.quoted[0] && (n.op == "REF" || n.op == "VALUE") && a.size() == 1 &&
            node(a[0]).kind == NodeKind::name && node(a[0]).parts.size() == 1) {
            uint32_t typeId = 0, table = 0;
            if (!objectTableSource(sc, node(a[0]).parts[0], typeId, table))
                return fail(a[0], code::kInvalidIdentifier, quotedName(node(a[0])));
            u.type = typeNumbered(typeId);
            if (!u.type) return fail(i, code::kInvalidDatatype);
            u.kind = n.op == "REF" ? ObjectUse::ref : ObjectUse::value;
            u.table = table;
            u.column = quotedIdentifier(node(a[0]).parts[0]);
            objects[i] = std::move(u);
            typed(i, namedColumn(n.op == "REF" ? kTypeRef : kTypeNamed, typeId));
            done = true;
            return kOk;
        }
        if (parts.size() == 1 && !n.quoted[0] && n.op == "DEREF" && a.size() == 1) {
            if (resolveArguments(i, sc) != kOk) return kError;
            const Node& r = node(a[0]);
            if (r.column.type != kTypeRef || r.type != SqlType::object) return fail(a[0], code::kNotObjectOrRef, "DEREF");
            u.kind = ObjectUse::deref;
            u.type = typeNumbered(r.column.typeId);
            objects[i] = std::move(u);
            typed(i, namedColumn(kTypeNamed, r.column.typeId));
            done = true;
            return kOk;
        }
        // alias.column[.attr ...].method(args)
        if (parts.size() >= 3) {
            std::string column;
            ColumnType at = objectColumn(i, sc, column);
            if (at.type != 0) {
                if (resolveArguments(i, sc) != kOk) return kError;
                u.column = column;
                if (attributePath(i, 2, parts.size() - 1, at, u.positions) != kOk) return kError;
                const std::string& m = parts.back();
                if (at.type == kTypeNamed && at.typeId == kXmlTypeNumber && a.empty() &&
                    (m == "GETCLOBVAL" || m == "GETSTRINGVAL")) {
                    u.kind = ObjectUse::xmlText;
                    objects[i] = std::move(u);
                    ColumnType c;
                    c.type = m == "GETCLOBVAL" ? kTypeClob : kTypeVarchar2;
                    c.size = m == "GETCLOBVAL" ? 4000 : kMaxVarchar2;
                    c.sizeKnown = true;
                    typed(i, c);
                    done = true;
                    return kOk;
                }
                u.type = at.type == kTypeNamed ? typeNumbered(at.typeId) : nullptr;
                const TypeMethod* found = nullptr;
                if (u.type)
                    for (const auto& x : u.type->methods)
                        if (x.name == m && x.kind == MethodKind::member && x.isFunction && x.params.size() == a.size())
                            found = &x;
                if (!found) return fail(i, code::kInvalidIdentifier, quotedName(n));
                u.kind = ObjectUse::member;
                u.method = m;
                ColumnType result = found->result;
                objects[i] = std::move(u);
                typed(i, result);
                done = true;
                return kOk;
            }
        }
        // [schema.]type(args) and [schema.]type.method(args)
        if (parts.size() > 3) return kOk;
        bool builtin = parts.size() == 1 && (callType(n.op, SqlType::unknown) != SqlType::unknown ||
                                             isEngineFunction(n.op.c_str()));
        if (builtin) return kOk;
        std::shared_ptr<const TypeInfo> t;
        std::string method;
        if (parts.size() == 1) t = typeNamed("", parts[0]);
        if (parts.size() == 2) {
            t = typeNamed(parts[0], parts[1]);
            if (!t) {
                t = typeNamed("", parts[0]);
                method = parts[1];
            }
        }
        if (parts.size() == 3) {
            t = typeNamed(parts[0], parts[1]);
            method = parts[2];
        }
        if (!t) return kOk;
        if (resolveArguments(i, sc) != kOk) return kError;
        u.type = t;
        ColumnType result = namedColumn(kTypeNamed, t->id);
        if (!method.empty()) {
            const TypeMethod* found = nullptr;
            for (const auto& x : t->methods)
                if (x.name == method && x.kind == MethodKind::statik && x.isFunction && x.params.size() == a.size())
                    found = &x;
            if (!found) return fail(i, code::kInvalidIdentifier, quotedName(n));
            u.kind = ObjectUse::statik;
            u.method = method;
            result = found->result;
        } else if (t->id == kXmlTypeNumber) {
            if (a.size() != 1) return fail(i, code::kInvalidArgumentCount);
            u.kind = ObjectUse::xmltype;
        } else if (t->isCollection()) {
            u.kind = ObjectUse::collect;
        } else if (t->kind != TypeKind::object || !t->instantiable) {
            return fail(i, code::kInvalidIdentifier, quotedName(n));
        } else {
            u.kind = ObjectUse::construct;
            for (const auto& x : t->methods)
                if (x.kind == MethodKind::constructor && x.params.size() == a.size()) u.kind = ObjectUse::userConstruct;
            if (u.kind == ObjectUse::construct && a.size() != t->attrs.size())
                return fail(i, code::kConstructorArguments, t->qualified());
        }
        objects[i] = std::move(u);
        typed(i, result);
        done = true;
        return kOk;
    }

    void emitArguments(const Node& n, bool first) {
        for (uint32_t k : args(n)) {
            if (!first) glue(",", k ? node(k).tok : n.tok);
            first = false;
            emit(k);
        }
    }
    std::string pathText(const ObjectUse& u) const {
        if (u.positions.empty()) return u.column;
        std::string text = "ZDL_ATTR(" + u.column;
        for (uint32_t p : u.positions) text += ", " + std::to_string(p);
        return text + ")";
    }
    static std::string literal(const std::string& v) {
        std::string q = "'";
        for (char ch : v) {
            q.push_back(ch);
            if (ch == '\'') q.push_back('\'');
        }
        return q + "'";
    }
    bool emitObject(uint32_t i) {
        auto it = objects.find(i);
        if (it == objects.end()) return false;
        const ObjectUse& u = it->second;
        const Node& n = node(i);
        std::string id = u.type ? std::to_string(u.type->id) : "0";
        switch (u.kind) {
        case ObjectUse::construct:
        case ObjectUse::collect:
            put((u.kind == ObjectUse::construct ? "ZDL_OBJECT(" : "ZDL_COLL(") + id, n.tok, false);
            emitArguments(n, false);
            glue(")", n.end - 1);
            return true;
        case ObjectUse::userConstruct: {
            // SELF starts as an object of NULL attributes.
            std::string self = "ZDL_OBJECT(" + id;
            for (size_t k = 0; k < u.type->attrs.size(); ++k) self += ", NULL";
            put("ZDL_METHOD(" + id + ", " + literal(u.type->name) + ", " + self + ")", n.tok, false);
            emitArguments(n, false);
            glue(")", n.end - 1);
            return true;
        }
        case ObjectUse::xmltype:
            put("ZDL_XMLTYPE(", n.tok, false);
            emitArguments(n, true);
            glue(")", n.end - 1);
            return true;
        case ObjectUse::attribute:
        case ObjectUse::xmlText: put(pathText(u), n.tok, false); return true;
        case ObjectUse::member:
            put("ZDL_METHOD(" + id + ", " + literal(u.method) + ", " + pathText(u), n.tok, false);
            emitArguments(n, false);
            glue(")", n.end - 1);
            return true;
        case ObjectUse::statik:
            put("ZDL_STATIC(" + id + ", " + literal(u.method), n.tok, false);
            emitArguments(n, false);
            glue(")", n.end - 1);
            return true;
        case ObjectUse::ref:
            put("ZDL_REF(" + id + ", " + std::to_string(u.table) + ", " + u.column + ".rowid)", n.tok, false);
            return true;
        case ObjectUse::value: {
            std::string text = "ZDL_OBJECT(" + id;
            for (const auto& a : u.type->attrs) text += ", " + u.column + "." + quotedIdentifier(a.name);
            put(text + ")", n.tok, false);
            return true;
        }
        case ObjectUse::deref:
            put("ZDL_DEREF(", n.tok, false);
            emitArguments(n, true);
            glue(")", n.end - 1);
            return true;
        }
        return false;
    }

    // Values into columns of named types, REFs and XMLTYPE: a value of
    // another type is refused here when the tree tells it, else as it is
    // stored.
    int planObjectStores() {
        for (const auto& [value, column] : stores) {
            const ColumnType& ct = column.type;
            if (checkFileStore(value, ct) != kOk) return kError;
            if (ct.type != kTypeNamed && ct.type != kTypeRef) continue;
            const Node& v = node(value);
            bool xml = ct.type == kTypeNamed && ct.typeId == kXmlTypeNumber;
            char kind = xml ? 'X' : ct.type == kTypeRef ? 'R' : 'O';
            bool typedObject = v.type == SqlType::object || (v.resolved && (v.column.type == kTypeNamed || v.column.type == kTypeRef));
            bool same = typedObject && v.column.type == ct.type && v.column.typeId == ct.typeId;
            bool scalar = !typedObject && v.kind != NodeKind::null && v.kind != NodeKind::bind && v.type != SqlType::unknown;
            if (xml && (v.type == SqlType::text || v.kind == NodeKind::string)) scalar = false;
            if ((typedObject && !same) || scalar) {
                auto t = typeNumbered(ct.typeId);
                return fail(value, code::kInconsistentTypes,
                            "expected " + std::string(ct.type == kTypeRef ? "REF " : "") + (t ? t->qualified() : "an object"));
            }
            objectStores[value] = {ct.typeId, kind};
        }
        return kOk;
    }
    // A BFILE column takes BFILE values (and NULL, or a bind, which
    // ZDL_STORE checks), and no other column takes one.
    int checkFileStore(uint32_t value, const ColumnType& ct) {
        const Node& v = node(value);
        bool file = v.type == SqlType::file;
        if (ct.type == kTypeBfile) {
            if (file || v.kind == NodeKind::null || v.kind == NodeKind::bind || v.type == SqlType::unknown) return kOk;
            const char* got = numeric(v.type) ? "NUMBER" : isDatetime(v.type) ? "DATE" : v.type == SqlType::raw ? "BINARY" : "CHAR";
            return fail(value, code::kInconsistentTypes, std::string("expected BFILE got ") + got);
        }
        if (!file) return kOk;
        SqlType want = sqlTypeOf(ct);
        const char* expected = numeric(want) ? "NUMBER" : isDatetime(want) ? "DATE" : want == SqlType::raw ? "BINARY" : "CHAR";
        return fail(value, code::kInconsistentTypes, std::string("expected ") + expected + " got BFILE");
    }

    // One value of an object table's own type, written to all its columns.
    bool spreadsObject(const std::string& schema, const std::string& table, const std::vector<uint32_t>& values,
                       size_t columns, bool allColumns) {
        if (values.size() != 1 || !allColumns || !o.catalog || !o.catalog->objectTable) return false;
        uint32_t number = 0;
        uint32_t typeId = o.catalog->objectTable(o.catalog->ctx, schema, table, number);
        const Node& v = node(values[0]);
        if (typeId == 0 || v.type != SqlType::object || v.column.type != kTypeNamed || v.column.typeId != typeId)
            return false;
        spreads[values[0]] = columns;
        return true;
    }
    void emitSpread(uint32_t i, size_t columns) {
        uint32_t last = node(i).end ? node(i).end - 1 : node(i).tok;
        for (size_t k = 0; k < columns; ++k) {
            if (k == 0) put("ZDL_ATTR(", node(i).tok, false);
            else glue(", ZDL_ATTR(", last);
            auto held = spreads.extract(i);
            emit(i);
            spreads.insert(std::move(held));
            glue(", " + std::to_string(k + 1) + ")", last);
        }
    }
    void emitObjectStore(uint32_t i) {
        const auto& [id, kind] = objectStores.at(i);
        put("ZDL_CHECK_TYPE(", node(i).tok, false);
        checkingStore = i;
        emit(i);
        checkingStore = UINT32_MAX;
        glue(", " + std::to_string(id) + ", '" + std::string(1, kind) + "')", node(i).end ? node(i).end - 1 : node(i).tok);
    }
};

}  // namespace

std::string withQueryName(size_t q) { return std::string(kWithPrefix) + std::to_string(q + 1); }

bool isWithQueryName(std::string_view name) {
    if (name.size() <= kWithPrefix.size() || name.substr(0, kWithPrefix.size()) != kWithPrefix) return false;
    for (char ch : name.substr(kWithPrefix.size()))
        if (ch < '0' || ch > '9') return false;
    return true;
}

int generateSql(Tree& t, const TranslateOptions& o, Translation& out, Diag& d) {
    Gen g{t, o, out, d, {}, {}, {}, {}, {}, {}, {}, nullptr, nullptr, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    size_t listEnd = t.nodes[t.root].kids.size();
    if (o.cls == StatementClass::query && g.planCursors(listEnd) != kOk) return kError;
    g.planRights();
    Scope top;
    g.buildScope(t.root, top);
    if (g.rights.lockFailed) return kError;
    if (o.commandType == 6) g.findAssignments();
    if (g.rights.refused || g.resolveSources(top) != kOk || g.resolve(t.root, top) != kOk ||
        (o.cls == StatementClass::query && g.typeQuery(t.root, top) != kOk))
        return g.rights.refused ? g.checkRights() : kError;
    if (g.checkRights() != kOk) return kError;
    std::vector<uint32_t> positional;
    if (checkGrouping(t, positional, d) != kOk) return kError;
    g.groupConstants.insert(positional.begin(), positional.end());
    if (g.planRownums() != kOk || g.planRowLimits() != kOk) return kError;
    if (o.commandType == 6) {
        // SQLite names an UPDATE's columns without a qualifier.
        bool inSet = false;
        for (uint32_t x : t.nodes[t.root].kids) {
            const Node& e = t.nodes[x];
            if (e.kind == NodeKind::word && e.op != ",") inSet = e.op == "SET";
            if (inSet && e.kind == NodeKind::binary && e.op == "=" && t.nodes[e.kids[0]].kind == NodeKind::name &&
                t.nodes[e.kids[0]].parts.size() > 1)
                g.setColumns.insert(e.kids[0]);
        }
    }
    if (o.cls == StatementClass::dml) g.findWrites();
    if (g.planObjectStores() != kOk) return kError;
    g.markDates(t.root);
    g.cursorQueries();
    std::vector<std::string> aliases;
    std::vector<size_t> after;
    if (o.cls == StatementClass::query) g.aliasSelectList(aliases, after);
    // Emit the root's kids, an alias after the last node of each item.
    const auto& kids = t.nodes[t.root].kids;
    size_t a = 0;
    auto hidden = [&] {
        for (const auto& c : g.cursors)
            for (uint32_t ref : c.refs) {
                g.put(",", t.nodes[ref].tok, false);
                g.emit(ref);
            }
    };
    for (size_t x = 0; x < kids.size(); ++x) {
        if (x == listEnd) hidden();
        uint32_t k = kids[x];
        g.emitSeqKid(t.root, x);
        if (a < after.size() && after[a] == k) {
            g.glue(aliases[a], t.nodes[k].end - 1);
            ++a;
        }
    }
    if (listEnd >= kids.size()) hidden();
    for (uint32_t b : g.itemBindNodes) {
        auto slot = b ? g.slotOf.find(t.nodes[b].text) : g.slotOf.end();
        out.itemBinds.push_back(slot == g.slotOf.end() ? 0 : slot->second + 1);
    }
    // A rewrite may put a value ahead of one written before it (the values
    // of a quantified comparison come before its operand): the placeholders
    // stay in text order, which binding by position and the bind
    // information follow, the first of each name in the text its first.
    std::stable_sort(out.placeholders.begin(), out.placeholders.end(),
                     [](const Placeholder& a, const Placeholder& b) { return a.offset < b.offset; });
    std::vector<bool> seen(out.slotNames.size());
    for (Placeholder& p : out.placeholders) {
        p.duplicate = p.slot < seen.size() && seen[p.slot];
        if (p.slot < seen.size()) seen[p.slot] = true;
    }
    return kOk;
}

}  // namespace zeng
