// Values as they move between SQLite and the call interface: a bind value
// handed to a statement, a buffered row, and a view of one column of the
// current row.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace zeng {

// What a value is beyond its SQLite type.
enum class ValueTag : uint8_t { none, clob, blob };

struct Value {
    int type = SQLITE_NULL;    // SQLITE_NULL, SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB
    int64_t i = 0;
    double d = 0;
    std::string bytes;         // TEXT and BLOB
    unsigned subtype = 0;      // date marks of functions.h
    ValueTag tag = ValueTag::none;
};

// A text value ('' is NULL, as in the dialect) and an integer value.
inline Value textValue(std::string t) {
    Value v;
    if (t.empty()) return v;
    v.type = SQLITE_TEXT;
    v.bytes = std::move(t);
    return v;
}

inline Value intValue(int64_t i) {
    Value v;
    v.type = SQLITE_INTEGER;
    v.i = i;
    return v;
}

// One column of the current row; the bytes stay valid until the next row.
struct Cell {
    int type = SQLITE_NULL;
    int64_t i = 0;
    double d = 0;
    const char* p = nullptr;
    size_t n = 0;
    unsigned subtype = 0;
};

}  // namespace zeng
