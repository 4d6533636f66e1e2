// The grouping rule of the dialect's query blocks, checked over the
// resolved tree before any SQL is generated.  A block groups when it has
// GROUP BY or HAVING, or an aggregate in its select list, HAVING or ORDER
// BY; then each expression of those three is built from the GROUP BY
// expressions (matched as expressions: GROUP BY a + b allows a + b and
// (a + b) * 2), aggregates, constants and the columns of blocks around it.
// SQLite would take an ungrouped column's value from an arbitrary row, and
// read GROUP BY 1 as the first select-list item, where the dialect has the
// constant 1.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/diag.h"
#include "engine/sqltree.h"

namespace zeng {

// True when call node `n` is an aggregate of its block (COUNT, SUM, AVG,
// MIN, MAX ... without OVER).
bool isAggregateCall(const Node& n);

// Checks every query block of `t`, whose column names carry their block
// (Node::block).  Errors, with the offset at the name or call: 979 a
// column neither grouped nor aggregated where the block has GROUP BY or
// HAVING, 937 one beside an aggregate in a block without them, 934 an
// aggregate in GROUP BY.
// `positional` gets the GROUP BY items that SQLite would read as a
// select-list position (a whole number, signed or in parentheses), which
// are constants in the dialect.
int checkGrouping(const Tree& t, std::vector<uint32_t>& positional, Diag& d);

}  // namespace zeng
