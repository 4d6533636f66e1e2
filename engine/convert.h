// Conversions between column values and the call interface's external
// types: what a define buffer receives for a value, and what a bind buffer
// gives.  DATE values become text in the session's date format; NUMBER
// values travel in the decimal number's image (platform/number).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/diag.h"
#include "engine/numeric.h"
#include "engine/statement.h"
#include "engine/value.h"

namespace zeng {

// External data type codes of the call interface.
inline constexpr uint16_t kExtVarchar2 = 1;
inline constexpr uint16_t kExtNumber = 2;
inline constexpr uint16_t kExtInteger = 3;
inline constexpr uint16_t kExtFloat = 4;
inline constexpr uint16_t kExtString = 5;
inline constexpr uint16_t kExtLong = 8;
inline constexpr uint16_t kExtVarchar = 9;
// A date in 7 bytes: century + 100, year of the century + 100, month, day,
// hour + 1, minute + 1, second + 1 (a TIMESTAMP loses its fraction).
inline constexpr uint16_t kExtDate = 12;
inline constexpr uint16_t kExtRaw = 23;
inline constexpr uint16_t kExtLongRaw = 24;
inline constexpr uint16_t kExtUnsigned = 68;
inline constexpr uint16_t kExtChar = 96;
inline constexpr uint16_t kExtBinaryFloat = 21;
inline constexpr uint16_t kExtBinaryDouble = 22;
inline constexpr uint16_t kExtClob = 112;
inline constexpr uint16_t kExtBlob = 113;
// A file locator; the call interface fills it from the value's names (bfile.h).
inline constexpr uint16_t kExtBfile = 114;

// The result of writing one value into a define buffer.
struct OutValue {
    uint32_t length = 0;     // bytes written (text: without the NUL)
    int16_t indicator = 0;   // -1 NULL, 0 whole, >0 the full length when cut, -2 cut and longer than 32767
    uint16_t returnCode = 0; // 0, 1405 NULL, 1406 cut
};

// True when a value is NULL by the server's rule ('' is NULL; an empty LOB
// is not).
bool isNullCell(const Cell& c, const ColumnType& t);

// Writes the cell as external type `ext` into buf[0..cap).  kOk, or
// kSuccessWithInfo when the value was cut (returnCode 1406), or kError
// (1722 for text that is no number, 932 for a type without conversion,
// such as any of a BFILE's: a BFILE goes only into a file locator).
int toExternal(Session& s, const ColumnInfo& col, const Cell& cell, uint16_t ext, void* buf, uint64_t cap,
               OutValue& out, Diag& d);

// Copies text into a define buffer of a text external type (1, 5, 8, 96):
// what toExternal does with a plain text value, for a caller that has
// already ruled out NULL and every conversion.
int putText(std::string_view text, uint16_t ext, void* buf, uint64_t cap, OutValue& out);

// Writes the image of a stored NUMBER key into buf[0..cap) when it fits
// whole: its size, or 0 (nothing written) when the bytes are no key or the
// buffer is too small, where toExternal decides (a cut image or an error).
// Checked as numberFromKey checks a key, without building the number: a
// NUMBER column fetched as external type 2 is the common road of every
// report.  Inline, so that a fetch calls only the number service's check.
inline size_t keyImage(const void* key, size_t length, void* buf, uint64_t cap) {
    const auto* p = static_cast<const uint8_t*>(key);
    if (p == nullptr || buf == nullptr || length == 0 || length > kNumberKeyBytes) return 0;
    if (p[0] < 0x80) {
        if (length < 2 || p[length - 1] != kNegativeEnd) return 0;
        --length;
    }
    size_t size = 0;
    if (znum::numImageFromBytes(p, length, static_cast<uint8_t*>(buf), cap, &size) != znum::Status::ok) return 0;
    return size;
}

// The text the server shows for a value of the column (DATE in the
// session's format, NUMBER as its canonical text, RAW in hexadecimal).
bool valueText(Session& s, const ColumnType& t, const Cell& c, std::string& out);

// Reads a bind buffer of external type `ext`: `length` bytes (or up to the
// NUL for type 5).
int fromExternal(uint16_t ext, const void* buf, uint64_t length, Value& out, Diag& d);

}  // namespace zeng
