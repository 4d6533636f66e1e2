// The grouping rule over the resolved tree; see sqlgroup.h.
//
// A statement's sequence holds its query blocks in text order: each
// SELECT word begins one, which runs to the next UNION, INTERSECT, MINUS
// or EXCEPT of that sequence (a compound's ORDER BY, after its last block,
// orders the compound's rows and is no block's).  Subqueries are blocks of
// their own sequences and are checked there; inside a subquery of a
// grouping block, a column of that block is a value of the group and must
// be grouped too.
#include "engine/sqlgroup.h"

#include <string>
#include <string_view>

#include "engine/codes.h"

namespace zeng {
namespace {

constexpr uint32_t kNone = UINT32_MAX;

bool isWordNode(const Node& n, std::string_view w) { return n.kind == NodeKind::word && n.op == w; }

bool plainName(const Node& n, std::string_view w) {
    return n.parts.size() == 1 && !n.quoted[0] && n.parts[0] == w;
}

// What one block of a sequence holds, by clause.
struct Block {
    uint32_t seq = 0;
    bool compound = false;          // the sequence is a compound query
    bool byClause = false;          // GROUP BY or HAVING
    std::vector<uint32_t> items;    // select list
    std::vector<std::pair<std::string, uint32_t>> aliases;   // each alias and its item
    std::vector<uint32_t> groups;   // GROUP BY
    // The items that GROUP BY names by their alias (no column of the
    // block has the name): SQLite groups by them.
    std::vector<uint32_t> aliasGroups;
    std::vector<uint32_t> having;
    std::vector<uint32_t> order;
};

struct Grouping {
    const Tree& t;
    Diag& d;
    std::vector<uint32_t>& positional;

    const Node& node(uint32_t i) const { return t.nodes[i]; }

    int fail(uint32_t at, int32_t code, std::string_view detail = {}) {
        d.errorOffset = static_cast<int32_t>(t.offset(node(at).tok));
        return detail.empty() ? raise(d, code) : raise(d, code, detail);
    }

    bool isQuery(uint32_t seq) const {
        const Node& s = node(seq);
        return s.kind == NodeKind::seq && !s.kids.empty() &&
               (isWordNode(node(s.kids[0]), "SELECT") || isWordNode(node(s.kids[0]), "WITH"));
    }
    // Parentheses around one expression are no part of it.
    uint32_t unwrap(uint32_t i) const {
        while (node(i).kind == NodeKind::paren && node(node(i).kids[0]).kids.size() == 1 && !isQuery(node(i).kids[0]))
            i = node(node(i).kids[0]).kids[0];
        return i;
    }

    bool containsAggregate(uint32_t i) const {
        const Node& n = node(i);
        if (n.kind == NodeKind::paren && isQuery(n.kids[0])) return false;
        if (n.kind == NodeKind::call && isAggregateCall(n)) return true;
        for (uint32_t k : n.kids)
            if (containsAggregate(k)) return true;
        return false;
    }

    // --- matching ------------------------------------------------------------
    // The same expression: the same names (a column written with or
    // without its qualifier is one column), operators, calls and literals.
    bool same(uint32_t x, uint32_t y) const {
        x = unwrap(x);
        y = unwrap(y);
        if (x == y) return true;
        const Node& a = node(x);
        const Node& b = node(y);
        if (a.kind != b.kind) return false;
        switch (a.kind) {
        case NodeKind::name:
            if (a.role != b.role || (a.block != Node::kNoBlock && b.block != Node::kNoBlock && a.block != b.block))
                return false;
            if (a.parts.size() != b.parts.size())
                return a.parts.back() == b.parts.back() && a.quoted.back() == b.quoted.back();
            return a.parts == b.parts && a.quoted == b.quoted;
        case NodeKind::star: return false;
        case NodeKind::call:
            if (a.parts != b.parts || a.quoted != b.quoted) return false;
            break;
        default:
            if (a.op != b.op || a.text != b.text) return false;
            break;
        }
        if (a.kids.size() != b.kids.size()) return false;
        for (size_t k = 0; k < a.kids.size(); ++k)
            if (!same(a.kids[k], b.kids[k])) return false;
        return true;
    }
    bool grouped(uint32_t e, const Block& b) const {
        if (node(e).kind == NodeKind::word) return false;
        for (uint32_t g : b.groups)
            if (same(e, g)) return true;
        for (uint32_t g : b.aliasGroups)
            if (same(e, g)) return true;
        return false;
    }

    // --- the rule --------------------------------------------------------------
    // The first column of block b in expression e that is neither grouped
    // nor under an aggregate; kNone when there is none.  `inner`: e lies in
    // a subquery of b, where an aggregate counts as b's only when its
    // arguments name b's columns alone.
    uint32_t ungrouped(uint32_t e, const Block& b, bool inner) const {
        if (grouped(e, b)) return kNone;
        const Node& n = node(e);
        switch (n.kind) {
        case NodeKind::name:
            if (aliasedItem(b, n) != kNone) return kNone;   // the item is checked where it stands
            return n.role == NameRole::column && n.block == b.seq ? e : kNone;
        case NodeKind::star: return kNone;   // COUNT(*) and its kin
        case NodeKind::paren:
            if (isQuery(n.kids[0])) return ungrouped(n.kids[0], b, true);
            break;
        case NodeKind::call:
            if (isAggregateCall(n) && (!inner || onlyColumnsOf(e, b))) return kNone;
            if (n.parts.size() == 1 && !n.quoted[0] && (n.op == "CAST" || n.op == "TRIM")) return ungroupedArgs(n, b, inner);
            break;
        default: break;
        }
        for (uint32_t k : n.kids)
            if (uint32_t x = ungrouped(k, b, inner); x != kNone) return x;
        return kNone;
    }
    // CAST(x AS type): the type's words are no columns; nor are TRIM's
    // LEADING, TRAILING and BOTH.
    uint32_t ungroupedArgs(const Node& call, const Block& b, bool inner) const {
        for (uint32_t k : node(call.kids[0]).kids) {
            const Node& a = node(k);
            if (call.op == "CAST" && isWordNode(a, "AS")) break;
            if (call.op == "TRIM" && a.kind == NodeKind::name &&
                (plainName(a, "LEADING") || plainName(a, "TRAILING") || plainName(a, "BOTH")))
                continue;
            if (uint32_t x = ungrouped(k, b, inner); x != kNone) return x;
        }
        for (size_t k = 1; k < call.kids.size(); ++k)
            if (uint32_t x = ungrouped(call.kids[k], b, inner); x != kNone) return x;
        return kNone;
    }
    // True when every column that aggregate e names is one of block b's.
    bool onlyColumnsOf(uint32_t e, const Block& b) const {
        size_t own = 0, other = 0;
        countColumns(e, b, own, other);
        return own > 0 && other == 0;
    }
    void countColumns(uint32_t e, const Block& b, size_t& own, size_t& other) const {
        const Node& n = node(e);
        if (n.kind == NodeKind::name && n.role == NameRole::column) ++(n.block == b.seq ? own : other);
        for (uint32_t k : n.kids) countColumns(k, b, own, other);
    }

    // --- blocks ------------------------------------------------------------------
    int checkSequence(uint32_t seq) {
        const auto& k = node(seq).kids;
        auto joins = [&](size_t i) {
            const Node& w = node(k[i]);
            return isWordNode(w, "UNION") || isWordNode(w, "INTERSECT") || isWordNode(w, "MINUS") ||
                   isWordNode(w, "EXCEPT");
        };
        bool compound = false;
        for (size_t i = 0; i < k.size(); ++i) compound = compound || joins(i);
        for (size_t i = 0; i < k.size(); ++i) {
            if (!isWordNode(node(k[i]), "SELECT")) continue;
            size_t end = i + 1;
            while (end < k.size() && !joins(end)) ++end;
            Block b;
            b.seq = seq;
            b.compound = compound;
            readBlock(k, i, end, b);
            for (uint32_t g : b.groups)
                if (uint32_t item = aliasedItem(b, node(unwrap(g))); item != kNone) b.aliasGroups.push_back(item);
            if (checkBlock(b) != kOk) return kError;
            i = end;
        }
        return kOk;
    }

    void readBlock(const std::vector<uint32_t>& k, size_t select, size_t end, Block& b) {
        enum class Clause { list, group, having, order, other } at = Clause::list;
        size_t i = select + 1;
        const Node& first = node(k[i < end ? i : select]);
        if (isWordNode(first, "DISTINCT") || isWordNode(first, "UNIQUE") || isWordNode(first, "ALL")) ++i;
        for (; i < end; ++i) {
            const Node& x = node(k[i]);
            if (x.kind == NodeKind::word) {
                bool by = i + 1 < end && isWordNode(node(k[i + 1]), "BY");
                if (x.op == "GROUP" && by) {
                    at = Clause::group;
                    b.byClause = true;
                    ++i;
                } else if (x.op == "ORDER" && by) {
                    at = Clause::order;
                    ++i;
                } else if (x.op == "HAVING") {
                    at = Clause::having;
                    b.byClause = true;
                } else if (x.op == "," || x.op == "AS" ||
                           (at == Clause::order && (x.op == "ASC" || x.op == "DESC" || x.op == "NULLS" ||
                                                    x.op == "FIRST" || x.op == "LAST"))) {
                    // within the clause
                } else {
                    at = Clause::other;
                }
                continue;
            }
            bool alias = x.kind == NodeKind::name && x.role == NameRole::alias;
            switch (at) {
            case Clause::list:
                if (!alias) b.items.push_back(k[i]);
                else if (!b.items.empty()) b.aliases.emplace_back(x.parts.back(), b.items.back());
                break;
            case Clause::group:
                if (!alias) b.groups.push_back(k[i]);
                break;
            case Clause::having: b.having.push_back(k[i]); break;
            case Clause::order:
                if (!alias) b.order.push_back(k[i]);
                break;
            case Clause::other: break;
            }
        }
    }

    int checkBlock(const Block& b) {
        if (checkGroupBy(b) != kOk) return kError;
        bool aggregates = false;
        for (uint32_t e : b.items) aggregates = aggregates || containsAggregate(e);
        for (uint32_t e : b.having) aggregates = aggregates || containsAggregate(e);
        if (!b.compound)
            for (uint32_t e : b.order) aggregates = aggregates || containsAggregate(e);
        if (!b.byClause && !aggregates) return kOk;
        int32_t code = b.byClause ? code::kNotGroupByExpression : code::kNotSingleGroup;
        for (uint32_t e : b.items) {
            if (node(e).kind == NodeKind::star) return fail(e, code);   // the columns of a group are its values
            if (uint32_t x = ungrouped(e, b, false); x != kNone) return fail(x, code);
        }
        for (uint32_t e : b.having)
            if (uint32_t x = ungrouped(e, b, false); x != kNone) return fail(x, code);
        if (b.compound) return kOk;
        for (uint32_t e : b.order) {
            // A select-list alias, before a column of that name.
            const Node& n = node(unwrap(e));
            bool alias = false;
            for (const auto& a : b.aliases)
                alias = alias || (n.kind == NodeKind::name && n.parts.size() == 1 && a.first == n.parts[0]);
            if (alias) continue;
            if (uint32_t x = ungrouped(e, b, false); x != kNone) return fail(x, code);
        }
        return kOk;
    }

    // The select-list item that name node n stands for where it is an
    // alias and no column of the block (the resolver leaves it to SQLite,
    // which reads it so); kNone otherwise.
    static uint32_t aliasedItem(const Block& b, const Node& n) {
        if (n.kind != NodeKind::name || n.role != NameRole::column || n.resolved || n.parts.size() != 1)
            return kNone;
        for (const auto& [alias, item] : b.aliases)
            if (alias == n.parts[0]) return item;
        return kNone;
    }

    // GROUP BY: expressions without aggregates; a whole number is a
    // constant, which SQLite must not read as a position.
    int checkGroupBy(const Block& b) {
        for (uint32_t e : b.aliasGroups)
            if (uint32_t a = aggregateIn(e); a != kNone) return fail(a, code::kGroupFunctionNotAllowed);
        for (uint32_t e : b.groups) {
            if (uint32_t a = aggregateIn(e); a != kNone) return fail(a, code::kGroupFunctionNotAllowed);
            uint32_t x = e;
            while (true) {
                x = unwrap(x);
                if (node(x).kind != NodeKind::unary || (node(x).op != "-" && node(x).op != "+")) break;
                x = node(x).kids[0];
            }
            if (node(x).kind == NodeKind::number && node(x).text.find_first_of(".eE") == std::string::npos)
                positional.push_back(e);
        }
        return kOk;
    }
    uint32_t aggregateIn(uint32_t i) const {
        const Node& n = node(i);
        if (n.kind == NodeKind::paren && isQuery(n.kids[0])) return kNone;
        if (n.kind == NodeKind::call && isAggregateCall(n)) return i;
        for (uint32_t k : n.kids)
            if (uint32_t a = aggregateIn(k); a != kNone) return a;
        return kNone;
    }
};

}  // namespace

bool isAggregateCall(const Node& n) {
    if (n.kind != NodeKind::call || n.kids.size() != 1 || n.parts.size() != 1 || n.quoted[0]) return false;
    const std::string& f = n.op;
    return f == "COUNT" || f == "SUM" || f == "AVG" || f == "MIN" || f == "MAX" || f == "STDDEV" || f == "VARIANCE" ||
           f == "LISTAGG";
}

int checkGrouping(const Tree& t, std::vector<uint32_t>& positional, Diag& d) {
    Grouping g{t, d, positional};
    for (uint32_t i = 0; i < t.nodes.size(); ++i)
        if (t.nodes[i].kind == NodeKind::seq && g.checkSequence(i) != kOk) return kError;
    return kOk;
}

}  // namespace zeng
