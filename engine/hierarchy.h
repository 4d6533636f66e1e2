// Hierarchical queries: a query block with START WITH ... CONNECT BY, its
// PRIOR operators and the LEVEL pseudo-column, rewritten into a recursive
// WITH query of the dialect before the statement is parsed, so that the
// rest of the translation reads a query it knows.
//
// The block reads one table or view.  Its rows whose START WITH condition
// holds are the roots (every row without START WITH); the children of a
// row are the rows for which the CONNECT BY condition holds with PRIOR
// naming the parent's columns; LEVEL is 1 for a root and one more for each
// generation.  The block's WHERE then filters the rows of the hierarchy,
// and GROUP BY, HAVING and ORDER BY follow as in any query.  Without an
// ORDER BY the rows come in the hierarchy's order: each row before its
// children, siblings in the order of the columns PRIOR names.
//
// A row that would be its own ancestor (its PRIOR columns equal to an
// ancestor's) is ZDL-01436, or, with CONNECT BY NOCYCLE, is left out with
// what would have followed it.  ORDER SIBLINGS BY, CONNECT_BY_ROOT,
// SYS_CONNECT_BY_PATH and the CONNECT_BY_IS... pseudo-columns, PRIOR of an
// expression and a block over a join or a subquery are ZDL-03001.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/diag.h"

namespace zeng {

struct Catalog;
struct Session;

// Where the bytes of a rewritten text came from: `length` bytes at `out`
// are the original's at `in`.
struct OffsetPiece {
    size_t out = 0, in = 0, length = 0;
};

struct HierarchyRewrite {
    std::string text;
    // One list per rewrite pass, the first pass first.
    std::vector<std::vector<OffsetPiece>> passes;
    // The offset in the original text of an offset in `text`.
    size_t originalOffset(size_t offset) const;
};

// True when the text may hold a hierarchical query (CONNECT BY).
bool mentionsConnectBy(std::string_view text);

// Rewrites every hierarchical block of `text`; `catalog` gives the columns
// of the table each reads, `user` is the session's user.
int rewriteHierarchies(std::string_view text, const Catalog& catalog, const std::string& user, HierarchyRewrite& out,
                       Diag& d);

// The engine's functions the rewritten text calls: ZDL_HKEY(values...), a
// text that orders as the values do and holds no other row's key, and
// ZDL_HLOOP(n), ZDL-01436 when n is not 0.
bool isHierarchyFunction(const char* name);
int registerHierarchyFunctions(Session& s, Diag& d);

}  // namespace zeng
