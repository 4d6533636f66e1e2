// What a unit keeps of its own compiled form beside its tree, made the first
// time each piece runs and kept with the unit's source for as long as the
// unit lives: the expressions compiled for the native road (kvleval.h) and
// the SQL statements compiled once for the unit (kvlsql.h).  One per
// Source; a unit is compiled per session, so nothing here is shared
// between sessions.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/kavel/kvlint.h"

namespace zeng::kavel {

struct NativeExpr;   // kvleval.cpp
struct KeptSql;      // kvlsql.cpp
struct FreeExpr {
    void operator()(NativeExpr* e) const;
};
struct FreeKept {
    void operator()(KeptSql* k) const;
};

struct UnitCode {
    // By token range (begin << 32 | end); null when the range holds
    // something the native road does not cover.
    std::unordered_map<uint64_t, std::unique_ptr<NativeExpr, FreeExpr>> exprs;
    // By the statement's first token.
    std::unordered_map<size_t, std::unique_ptr<KeptSql, FreeKept>> statements;
};

// The source's code, made on first use.
inline UnitCode& codeOf(const Source& src) {
    if (!src.code) src.code = std::make_shared<UnitCode>();
    return *src.code;
}

inline uint64_t rangeKey(Range r) { return (static_cast<uint64_t>(r.b) << 32) | static_cast<uint64_t>(r.e); }

}  // namespace zeng::kavel
