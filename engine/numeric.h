// How the engine keeps an exact NUMBER in SQLite, and the SQL functions and
// aggregates that work on that form.
//
// Storage ("number key"): the platform number's canonical data bytes (one
// form per value, at most 21 bytes) as a BLOB, followed by one end byte
// kNegativeEnd after a negative value.  SQLite compares BLOBs with memcmp,
// a common prefix ordering the shorter first, so the key's byte order is
// the value order:
//   - the first byte orders by sign and exponent (negatives below 0x80, zero
//     0x80, positives above);
//   - positive pairs are the digit pairs themselves: a longer value with the
//     same prefix is larger, and the shorter sorts first;
//   - negative pairs are 99 - pair, so a longer negative with the same prefix
//     is smaller; the end byte (above every pair) puts the shorter one last.
// Equal values have equal keys (1.0 and 1 are one key), so =, DISTINCT,
// GROUP BY, ORDER BY, MIN and MAX need nothing of their own.
//
// Columns declared NUMBER, NUMBER(p,s), INTEGER and FLOAT(b) hold keys;
// columns whose SQLite declared type is INTEGER (the catalogue's, and those
// of databases made before; types.h) keep SQLite integers, and
// BINARY_FLOAT/BINARY_DOUBLE keep doubles.  The engine's arithmetic and
// number functions read every form (integer, double, number text, key) and
// answer keys, so no NUMBER value passes through a binary double.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/diag.h"
#include "engine/types.h"
#include "platform/number/number.h"

namespace zeng {

inline constexpr uint8_t kNegativeEnd = 102;
inline constexpr size_t kNumberKeyBytes = znum::kNumberDataBytes + 1;

// Subtype of a key computed by an expression, so that a result without a
// declared type is still seen as a NUMBER.
inline constexpr unsigned kSubtypeNumber = 'N';

// True when a column of this type keeps its values as keys.
bool keepsNumberKeys(const ColumnType& t);

// Writes the key of n into out (kNumberKeyBytes); returns its length.
size_t numberKey(const znum::Number& n, uint8_t* out);
// Reads a key back; false when the bytes are not one.
bool numberFromKey(const void* key, size_t length, znum::Number& out);

// A SQLite value as a number: integer, double, number text or key.
bool numberOfValue(sqlite3_value* v, znum::Number& out);
// Sets a key as the function result.
void resultNumberKey(sqlite3_context* c, const znum::Number& n);

namespace sqlfn {
enum class Arity : uint8_t;   // sqlfnargs.h
}

// ZDL_KEY(x), ZDL_NUMTEXT(x), ROUND, ABS, and the exact SUM and AVG
// aggregates (ZDL_SUM, ZDL_AVG, also as window functions).
int registerNumericFunctions(sqlite3* db, Diag& d);
// Whether scalar function `name` of these takes `count` arguments (unknown
// for a name that is none of them).
sqlfn::Arity numericFunctionArity(std::string_view name, size_t count);

}  // namespace zeng
