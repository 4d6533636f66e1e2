// The one bound on how deep the engine's recursive descents go: the SQL
// parser (parentheses, CASE, NOT), the generator's walks over the parse
// tree (the tree is never deeper), and the Kavel parser and executor
// (nested blocks and statements, and calls).  Past it a statement answers
// ZDL-03002 instead of running out of stack.
//
// The deepest frames are the generator's: a node of the tree costs its
// walks up to about 6.5 KiB of stack in the sanitizer build and under
// 2 KiB in a release build.  A statement at the limit so takes about
// 6.5 MiB there, within the default 8 MiB stack, and under 2 MiB here,
// within a thread of a smaller stack.  SQLite refuses expressions past its
// own depth of 1000 anyway, so nothing it would run is lost.
#pragma once

#include <cstddef>
#include <string>

namespace zeng {

inline constexpr size_t kMaxNesting = 1000;

// The detail of ZDL-03002 for the limit.
inline std::string nestingDetail() { return "more than " + std::to_string(kMaxNesting) + " levels"; }

// A Kavel call holds about as much stack as this many nested blocks (the
// statement path and SQLite's frames lie between two calls).
inline constexpr size_t kCallNesting = 5;

// One more level of a descent open for as long as it lives.
struct NestingLevel {
    size_t& depth;
    explicit NestingLevel(size_t& d) : depth(d) { ++depth; }
    ~NestingLevel() { --depth; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
};

}  // namespace zeng
