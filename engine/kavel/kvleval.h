// The native road of a block's expressions: an expression is compiled once
// into a small tree kept with its unit (kvlcode.h) and evaluated over the
// engine's own number and text values, never through a statement.  It
// answers exactly what the road through SQL answers (the expression
// selected from DUAL, its names bound as placeholders): the same values and
// types, NULL rules, conversions and errors, because each node is typed as
// the SQL generator types it from the values the names hold, and each
// operator and function does what the engine's function or SQLite's
// operator does there.  An expression holding anything it does not cover
// (a subquery, a date, a user's function, an object) keeps the SQL road:
// evalNative then answers kNoData, with nothing evaluated that the SQL road
// would not evaluate again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/diag.h"
#include "engine/kavel/kvlint.h"
#include "engine/value.h"

namespace zeng {
struct Session;
namespace kavel {

// A name the expression reads, which the executor resolves as its SQL road
// binds it: a local (`name`), a record's field (`name.member`), a cursor
// attribute (`name%member`), an outer placeholder, SQLCODE or SQLERRM.
enum class LeafKind : uint8_t { name, field, attribute, placeholder, sqlcode, sqlerrm };

struct Leaf {
    LeafKind kind = LeafKind::name;
    size_t tok = 0;            // its first token
    std::string name, member;  // upper case
};

struct LeafReader {
    void* ctx = nullptr;
    // kOk with the value, and `numeric` true for a numeric variable's, which
    // the SQL road types a NUMBER whatever its form; kError with the error
    // the SQL road raises for the name; kNoData when the name is nothing the
    // native road reads.
    int (*read)(void* ctx, const Leaf& leaf, Value& out, bool& numeric, Diag& d) = nullptr;
};

// Evaluates the expression of tokens r: kOk with its value, kError with the
// SQL road's error, kNoData when the SQL road must evaluate it.
int evalNative(Session& s, const Source& src, Range r, const LeafReader& names, Value& out, Diag& d);

}  // namespace kavel
}  // namespace zeng
