// The server's decimal number and its number format models.
//
// This service owns three things:
//  - `Number`, the server's NUMBER value in its canonical byte form (at most
//    22 bytes including the length byte), with conversions from and to text,
//    integers and doubles, and decimal arithmetic rounded to 38 significant
//    digits;
//  - `Format`, a compiled number format model (COLUMN FORMAT, SET NUMFORMAT,
//    ACCEPT FORMAT), its display width, formatting through it and reading
//    text back through it;
//  - the plain NUMWIDTH display of a number without a model.
//
// Nothing here throws, allocates for the byte form, or keeps global state:
// every result is a `Status`, every output buffer is bounded by its capacity.
//
// ---------------------------------------------------------------------------
// Byte form (the server's external number type 2)
//
//   Number.len      count of meaningful bytes in Number.data (1..21); 0 means
//                   "no value" and every operation refuses it (badNumber).
//   Number.data[0]  sign and exponent.  Zero is the single byte 0x80.
//                   A positive value 0.p1 p2 ... pk x 100^E (pairs p of two
//                   decimal digits, p1 != 0, pk != 0) has data[0] = 0x80 + 64 + E
//                   for E in -64..63; a negative value has data[0] = 0x7F - (64 + E).
//   Number.data[1..k] the pairs: p for a positive value, 99 - p for a negative.
//   Bytes past len are always zero, so two equal values have identical records
//   and memcmp over the 22 bytes (or over len + data) decides equality.  For
//   values of the same sign that are not negative, bytewise order is numeric
//   order; for the general ordering use numCompare.
//
// Range: 1E-130 up to (but excluding) 1E+126; a result whose magnitude rounds
// below 1E-130 becomes zero (ok), one at or above 1E+126 gives overflow.
// A value keeps at most 38 significant decimal digits; every conversion and
// every operation rounds half away from zero at the 38th digit.
//
// The engine hands a fetched NUMBER column to its caller as `Number.data`
// with `Number.len` as the returned length (numFromBytes validates such an
// image); a 22-byte buffer holding a whole `Number` record is also valid.
//
// ---------------------------------------------------------------------------
// Canonical text (numToTextCanonical): the shortest exact text of the value,
// the way the server prints a number: no leading "0" before the decimal point,
// no trailing zeros, no "+": "0", "42", "-12500", ".5", "-.5", "123.456".
// Scientific notation "1.2345E+40" / "1E-50" is used when the plain form
// would be longer than 40 characters.
//
// NUMWIDTH display (numToText): the canonical text right-aligned in exactly
// `width` columns.  When it does not fit, the integer digits are kept and the
// fraction is rounded to the room left ("123.456789" in 6 -> "123.46"); when
// even the integer part does not fit, scientific notation with as many
// mantissa digits as fit ("12345678901" in 10 -> "1.2346E+10"); '#' over the
// whole width when not even "1E+10"-style text fits.
//
// ---------------------------------------------------------------------------
// Format models.  Elements (case-insensitive except as noted):
//   9      a digit; a leading zero of the integer part shows as a blank
//   0      a digit; from here on (leftwards) leading zeros are kept; in the
//          fraction, trailing zeros are always kept (every position prints)
//   ,  .   group separator and decimal point, literally ',' and '.'
//   G  D   group separator and decimal point from Settings
//   $      a leading '$' before the first digit
//   L C U  local currency, ISO currency, dual currency text from Settings,
//          placed where written (leading or trailing)
//   B      the integer part (and the whole field) is blank when the value is 0
//   MI     trailing sign: '-' for a negative value, ' ' otherwise (last only)
//   PR     negative in angle brackets "<123>", positive with a blank each side
//          (last only)
//   S      leading or trailing sign, '+' or '-' (first or last only)
//   EEEE   scientific notation; the exponent takes 4 columns "E+03", or 5 when
//          three digits are needed; written in the case given ("eeee" -> "e+03")
//   RN rn  roman numeral of the value rounded to an integer, upper or lower
//          case, right-aligned in 15 columns (1..3999; otherwise '#' x 15)
//   TM TM9 TME  text minimum: the shortest text, TME in scientific notation;
//          no padding
//   V      multiply by 10^n where n is the number of digits after V
//   X      hexadecimal digits of the rounded non-negative integer; "xx" prints
//          lower case; '0' before X keeps leading zeros
//   FM     fill mode: leading and trailing blanks are removed (first only)
//
// Display conventions (one rule set, used everywhere):
//   - A model without an explicit sign (S, MI, PR) reserves one leading
//     position for a minus sign: blank for a positive value.  So the width of
//     "999" is 4 and "9.99" is 5.
//   - A model's display width counts every position: digits, separators,
//     currency texts, the sign position, "E+03".  A non-FM model always gives
//     exactly that many columns.
//   - A zero integer part prints as a digit only when the model has a '0'
//     there: "9.99" of .5 is "  .50", "0.99" of .5 is "  0.50"; a zero value
//     in "999" prints "   0" (the last integer digit of an all-9 model shows
//     a zero for a value that is exactly zero and has no fraction positions).
//   - The value is rounded half away from zero to the fraction positions.
//   - A value that does not fit (too many integer digits, a negative value
//     in X, an out-of-range RN) prints '#' over the whole width.
//   - FM removes the padding: leading blanks and the blank sign position, and
//     trailing zeros of the fraction that come from '9' positions.
//
// Reading text through a model (numParseWithFormat, numCheckWithFormat) takes
// what the model would print: blanks, sign forms of S/MI/PR, the currency
// texts, group separators at any place before the decimal point, hexadecimal
// digits for X, roman numerals for RN.  A null model reads plain number text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace znum {

// Result of every operation.  Values are small and stable; callers may store
// them as integers.
enum class Status : uint8_t {
    ok = 0,
    overflow,        // result at or above 1E+126 in magnitude
    divideByZero,
    invalidOperation,// square root of a negative value; NaN or infinite double
    badText,         // text is not a number (or not what the model allows)
    badFormat,       // the format model does not compile
    badNumber,       // a Number with len 0 or a malformed byte image
    outOfRange,      // integer conversion beyond the target type
    bufferTooSmall,  // the output capacity cannot hold the result
};

const char* statusName(Status s);   // "ok", "overflow", ... for diagnostics

inline constexpr size_t kNumberDataBytes = 21;
inline constexpr int kMaxDigits = 38;

struct Number {
    uint8_t len = 0;
    uint8_t data[kNumberDataBytes] = {};
};
static_assert(sizeof(Number) == 22, "the byte form is at most 22 bytes");

bool operator==(const Number& a, const Number& b);

// The value 0 (the report writer's `numberZero`).
Number numZero();
bool numIsZero(const Number& n);
bool numIsNegative(const Number& n);

// --- byte image -------------------------------------------------------------
// Accepts exactly the canonical form described above.
Status numFromBytes(const uint8_t* bytes, size_t length, Number& out);

// --- conversions --------------------------------------------------------------
// Whole text: optional blanks around, optional sign, digits with at most one
// '.', optional exponent "e" / "E" with sign.  With `consumed` non-null the
// longest leading number is read (leading blanks included) and its length is
// stored; the rest of the text is not looked at.  Without it, the whole text
// (blanks aside) must be the number.
Status numFromText(std::string_view text, Number& out, size_t* consumed = nullptr);
Status numFromInt(int64_t value, Number& out);
// Shortest digits that read back as the same double, then 38-digit rounding.
Status numFromDouble(double value, Number& out);

// Canonical text into out[0..cap), NUL-terminated; *length gets its length.
Status numToTextCanonical(const Number& n, char* out, size_t cap, size_t* length = nullptr);
std::string numToString(const Number& n);   // canonical text; "" for badNumber

// The fraction is truncated toward zero.
Status numToInt(const Number& n, int64_t& out);
Status numToUint32(const Number& n, uint32_t& out);
// Nearest double (correctly rounded from the decimal digits).
Status numToDouble(const Number& n, double& out);

// --- arithmetic ---------------------------------------------------------------
// `out` may be the same object as an operand.
Status numAdd(const Number& a, const Number& b, Number& out);
Status numSubtract(const Number& a, const Number& b, Number& out);
Status numMultiply(const Number& a, const Number& b, Number& out);
Status numDivide(const Number& a, const Number& b, Number& out);
Status numSqrt(const Number& a, Number& out);
Status numNegate(const Number& a, Number& out);
Status numAbs(const Number& a, Number& out);
// Rounds (half away from zero) or truncates to `places` decimal places;
// negative places round to tens, hundreds, ...
Status numRound(const Number& a, int places, Number& out);
Status numTrunc(const Number& a, int places, Number& out);
// -1, 0 or 1 into `result`.
Status numCompare(const Number& a, const Number& b, int& result);

// --- NUMWIDTH display -----------------------------------------------------------
// Writes exactly `width` characters and a NUL (cap must be at least width + 1).
// width must be 1..1000.
Status numToText(const Number& n, int width, char* out, size_t cap);
// The same display in a field of fieldSize - 1 columns (a fixed text buffer
// of fieldSize bytes, e.g. 22).
Status numToTextSized(const Number& n, char* out, size_t fieldSize);

// --- format models --------------------------------------------------------------
// The session's characters for G, D, L, C and U.
struct Settings {
    char group = ',';
    char decimal = '.';
    char localCurrency[16] = "$";
    char isoCurrency[16] = "USD";
    char dualCurrency[16] = "$";
};

inline constexpr size_t kMaxModelElements = 64;

// A compiled model: plain data, safe to copy, no pointers.
struct Format {
    uint8_t elementCount = 0;
    uint8_t elements[kMaxModelElements] = {};   // element codes, left to right
    uint16_t flags = 0;
    uint8_t integerDigits = 0;    // 9/0 positions before the decimal point
    uint8_t fractionDigits = 0;   // 9/0 positions after it
    uint8_t scaleDigits = 0;      // digits after V
    uint8_t firstZero = 0;        // 0-based integer position of the leftmost '0'
                                  // (integerDigits when none)
    uint8_t lastZero = 0;         // 1-based fraction position of the rightmost '0'
    uint8_t valid = 0;            // 1 once numParseFormat succeeded
};

// Compiles `model`.  Returns badFormat for an unknown element, a misplaced
// sign, FM, EEEE, V or decimal point, a second decimal point, a group
// separator after the decimal point, mixed ','/'.' with G/D, more than 63
// digits, or an empty model.
Status numParseFormat(std::string_view model, Format& out);
// Columns a non-FM formatting produces (FM models: the largest possible).
int numFormatWidth(const Format& f, const Settings& s = Settings{});
// Width of a model text; -1 when it does not compile.
int numFormatWidth(std::string_view model, const Settings& s = Settings{});

// Formats n through f into out[0..cap), NUL-terminated; *length gets the
// length.  A value that does not fit gives '#'s and Status::ok.
Status numFormat(const Number& n, const Format& f, const Settings& s,
                 char* out, size_t cap, size_t* length = nullptr);
std::string numFormatToString(const Number& n, const Format& f,
                              const Settings& s = Settings{});

// Reads text written in the model's shape (or plain number text when f is
// null).  badText when it does not read.
Status numParseWithFormat(std::string_view text, const Format* f, const Settings& s,
                          Number& out);
// 1 when numParseWithFormat would accept the text, else 0.
int numCheckWithFormat(std::string_view text, const Format& f,
                       const Settings& s = Settings{});

}  // namespace znum
