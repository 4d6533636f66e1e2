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
// Nothing here throws or keeps global state, and apart from the std::string
// conveniences nothing allocates: every result is a `Status`, every output
// buffer is bounded by its capacity.  Currency texts count one column a byte.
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
//   and memcmp over the 22 bytes (or over len + data) decides equality.  Among
//   values that are not negative, comparing `data` bytewise (a common prefix
//   ordering the shorter first) is numeric order; in general use numCompare.
//
// Range: 1E-130 up to (but excluding) 1E+126; a result whose magnitude rounds
// below 1E-130 becomes zero (ok), one at or above 1E+126 gives overflow.
// A value keeps at most 38 significant decimal digits; every conversion and
// every operation rounds half away from zero at the 38th digit.
//
// Two ways to move a value as bytes:
//   - the data bytes with their count beside them (numFromBytes, and
//     `data`/`len` directly), e.g. a define buffer with a returned length;
//   - the self-describing image: the len byte followed by the data bytes,
//     len + 1 <= 22 bytes (numToImage, numFromImage).  A fetch of a NUMBER
//     column as external type 2 into a 22-byte buffer delivers this image.
//
// ---------------------------------------------------------------------------
// Canonical text (numToTextCanonical): the shortest exact text of the value,
// the way the server prints a number: no leading "0" before the decimal point,
// no trailing zeros, no "+": "0", "42", "-12500", ".5", "-.5", "123.456".
// When that positional text would exceed 64 characters, the shortest
// scientific form is used instead: "1E+100", "-1.5E-120".
//
// NUMWIDTH display (numToText): the positional text right-aligned in exactly
// `width` columns, no sign position reserved.  When it is too long, two
// shortened forms are weighed and the one keeping more significant digits
// wins (the positional one on a tie):
//   - positional, the fraction rounded to the room left:
//     "123.456789" in 6 -> "123.46", 1/3 in 10 -> ".333333333";
//   - scientific with as many mantissa digits as fit, zeros kept:
//     12345678901 in 10 -> "1.2346E+10", 1E+10 -> "1.0000E+10",
//     .0000012345 -> "1.2345E-06", 1E+100 -> "1.000E+100".
// When the integer digits do not fit, only scientific is possible; when
// neither fits, the positional form rounded to whatever fits (1E-20 in 4 ->
// "   0"); '#' over the whole width when nothing fits (9.99 in 1 -> "#").
//
// ---------------------------------------------------------------------------
// Format models.  Elements (case-insensitive except as noted):
//   9      a digit; a leading zero of the integer part shows as a blank
//   0      a digit; from the leftmost '0' rightwards integer zeros are kept
//          ("0999" of 5 -> " 0005", "9099" of 5 -> "  005")
//   ,  .   group separator and decimal point, literally ',' and '.'
//   G  D   group separator and decimal point from Settings
//   $      '$' just before the first printed digit, wherever it is written
//   L C U  local, ISO or dual currency text from Settings: written before
//          the digits it floats like '$', written after them it trails
//   B      a zero value prints as blanks over the whole width; a zero integer
//          part prints blank even where the model has '0' ("B0.99" of .5
//          -> "  .50")
//   MI     trailing sign: '-' for a negative value, ' ' otherwise (last only)
//   PR     negative in angle brackets "<5>", positive with a blank each side
//          (last only)
//   S      '+' or '-', leading (first element) or trailing (last element)
//   EEEE   scientific notation with one mantissa integer digit; the exponent
//          takes 4 columns ("E+03"); a three-digit exponent needs one column
//          more, taken from a blank lead (a positive value's sign position),
//          else the field is '#'s.  "eeee" writes 'e'.
//   RN rn  roman numeral of the value rounded to an integer, upper or lower
//          case, right-aligned in 15 columns; outside 1..3999 '#' x 15
//   TM TM9 TME  text minimum: the canonical text (TM, TM9) or the shortest
//          scientific text (TME, "tme" writes 'e'), never padded: the one
//          exception to the fixed width (its width counts as 64)
//   V      multiply by 10^n where n is the number of digits after V; those
//          digits print as integer digits ("99V99" of 1.234 -> "  123")
//   X      hexadecimal digits of the value rounded to an integer; "xx" writes
//          lower case; '0's before the X's pad with zeros to the X count;
//          negative values and too many digits give '#'s
//   FM     fill mode (first only): no leading or trailing blanks, and the
//          fraction loses trailing zeros of its '9' positions ("FM999.99" of
//          1.5 -> "1.5", of 1 -> "1.", of 0 -> "0.")
//
// Display conventions (one rule set, used everywhere):
//   - A model without S, MI or PR reserves one leading position for a minus
//     sign: blank for a positive value.  The width of "999" is 4, of "9.99" 5.
//   - The display width counts every position: digits (V digits included),
//     separators, the point, the currency text, the sign position(s) (PR
//     two), "E+03".  A non-FM model always gives exactly that many columns.
//   - The minus sign (or S sign, or '<') and a leading '$'/currency are set
//     just before the first printed character: "$999" of -5 -> "  -$5".
//   - A group separator prints only after a printed digit, else as a blank.
//   - A zero integer part prints as a digit only where the model has a '0',
//     or, in a model without fraction positions, as the last digit: "9.99"
//     of .5 -> "  .50", "90.99" of .5 -> "  0.50", "999" of 0 -> "   0".
//   - The value is rounded half away from zero to the fraction positions; a
//     value that rounds to zero carries no sign ("99" of -.4 -> "  0").
//   - A value with more integer digits than the model has (after rounding:
//     "9.99" of 9.996) prints '#' over the whole width.
//
// Reading text through a model (numParseWithFormat, numCheckWithFormat)
// takes what the model prints: surrounding blanks, the model's sign form
// (an implicit-sign model takes a leading '-' or '+'), its currency text
// (optional), its group character anywhere among the integer digits, its
// decimal character, an exponent for EEEE, hexadecimal digits for X, a
// canonical roman numeral (any case) for RN, and divides by 10^n for V.  The
// text may not have more integer or fraction digits than the model has
// positions.  Blank text reads as zero only in a B model.  TM and a null
// model read plain number text.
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
// The image: out[0] = len, then the data bytes; *size gets len + 1.
Status numToImage(const Number& n, uint8_t* out, size_t cap, size_t* size);
// Reads an image from a buffer of `size` bytes (at least len + 1).
Status numFromImage(const uint8_t* image, size_t size, Number& out);
// numFromBytes and numToImage in one step: the checked bytes go straight
// into the image, without a Number between.
Status numImageFromBytes(const uint8_t* bytes, size_t length, uint8_t* out, size_t cap, size_t* size);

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
// Whether |a| < 10^k, read from the byte form's exponent (a precision
// check on every value stored wants no arithmetic); false for a malformed
// form.
bool numBelowPowerOfTen(const Number& a, int k);
// a - b x TRUNC(a / b), exact before its one rounding: the sign of a, and
// a itself when b is zero.
Status numMod(const Number& a, const Number& b, Number& out);
// x to the whole power n, |n| at most kMaxWholePower (outOfRange beyond),
// exact to the 38th digit and rounded once; 0 to a negative power is
// divideByZero.
inline constexpr int kMaxWholePower = 1000;
Status numPower(const Number& x, int n, Number& out);
// Rounds (half away from zero) to `digits` significant digits (at least 1).
Status numRoundDigits(const Number& a, int digits, Number& out);

// --- NUMWIDTH display -----------------------------------------------------------
// Writes exactly `width` characters and a NUL (cap must be at least width + 1).
// width must be 1..4096.
Status numToText(const Number& n, int width, char* out, size_t cap);
// numFromImage and numToText in one step (the fetch's image of a NUMBER
// shown by NUMWIDTH); badNumber for an image numFromImage refuses.
Status numImageToText(const uint8_t* image, size_t size, int width, char* out, size_t cap);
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

inline constexpr size_t kMaxModelLength = 128;   // characters of a model text

// A compiled model: plain data, safe to copy (memcpy too), no pointers.  Callers treat it
// as opaque; only `kind` is worth testing (0 until compiled).
struct Format {
    enum Kind : uint8_t { none = 0, digits = 1, roman = 2, textMinimum = 3, hex = 4 };
    enum Sign : uint8_t { implicitSign = 0, leadingS = 1, trailingS = 2, trailingMI = 3, brackets = 4 };
    enum Currency : uint8_t { noCurrency = 0, dollar = 1, local = 2, iso = 3, dual = 4 };
    enum Flag : uint16_t {
        fillMode = 0x01,        // FM
        blankZero = 0x02,       // B
        scientific = 0x04,      // EEEE
        lowerCase = 0x08,       // rn, eeee, xx, tme
        sessionChars = 0x10,    // G / D rather than ',' / '.'
        currencyAfter = 0x20,   // L, C or U after the digits
        sciMinimum = 0x40,      // TME
        hasPoint = 0x80,        // '.' or D present
        hexZeros = 0x100,       // X model with leading '0'
    };
    uint8_t kind = none;
    uint8_t sign = implicitSign;
    uint8_t currency = noCurrency;
    uint16_t flags = 0;
    uint8_t integerDigits = 0;    // digit positions before the point (or V), X positions
    uint8_t fractionDigits = 0;   // digit positions after the point
    uint8_t scaleDigits = 0;      // digit positions after V
    uint8_t firstZero = 0;        // 0-based integer position of the leftmost '0'
                                  // (integer positions including V digits; none: their count)
    uint8_t lastZero = 0;         // 1-based fraction position of the rightmost '0'
    uint8_t groupCount = 0;
    uint64_t groupAfter = 0;      // bit p: a group separator follows integer position p
};
// Small enough for the 80-byte compiled-format fields of the column records.
static_assert(sizeof(Format) <= 80, "a compiled model fits 80 bytes");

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
