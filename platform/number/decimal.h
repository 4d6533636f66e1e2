// Working forms of the decimal number inside the number service.
//
// `Dec` is the unpacked value every public operation decodes to and encodes
// from: a sign, a decimal exponent and the significant digits.  `Big` is an
// unsigned integer in decimal digits used for exact intermediate results of
// the arithmetic (sums, products, long division and square roots), which are
// then cut to 39 digits: with rounding half away from zero the 39th digit
// alone decides, so truncated intermediates round exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/number/number.h"

namespace znum::detail {

// Range of the decimal exponent `exp` (value = 0.d1 d2 ... x 10^exp).
inline constexpr int kMinExp = -129;   // smallest value 1E-130
inline constexpr int kMaxExp = 126;    // values below 1E+126

// Digits kept while a result is still to be rounded: 38 plus the rounding digit.
inline constexpr int kDecCap = 40;

struct Dec {
    bool neg = false;
    int exp = 0;         // value = 0.d[0] d[1] ... d[n-1] x 10^exp
    int n = 0;           // 0 means the value zero
    uint8_t d[kDecCap] = {};
};

inline constexpr int kBigCap = 200;

struct Big {               // most significant digit first; n == 0 means 0
    int n = 0;
    uint8_t d[kBigCap] = {};
};

// Strips zeros, rounds half away from zero to 38 digits and checks the range:
// overflow above it, zero below it.
Status normalize(Dec& x);
// Keeps the first `keep` digits (rounding half away or truncating); keep may
// be zero or negative.  Leaves the exponent range unchecked.
void roundKeep(Dec& x, int keep, bool truncate);
// Rounds (or truncates) to `places` digits after the decimal point.
void roundPlaces(Dec& x, int places, bool truncate);

// The NUMWIDTH display's rounded positional text (its length, or -1 when
// it cannot fit `width`; *significant gets the digits it keeps), from a
// decoded value and straight from checked bytes: the same text either way.
int fixedFit(const Dec& x, int width, char* out, int* significant);
int fixedFitBytes(const uint8_t* data, int bytes, int width, char* out, int* significant);

// Whether bytes are a canonical byte form: what decode accepts.  Inline:
// every number that crosses the call interface is checked.
inline Status checkBytes(const uint8_t* bytes, size_t length) {
    if (length == 0 || length > kNumberDataBytes) return Status::badNumber;
    if (length == 1) return bytes[0] == 0x80 ? Status::ok : Status::badNumber;
    bool neg = bytes[0] < 0x80;
    size_t pairs = length - 1;
    if (2 * pairs > static_cast<size_t>(kDecCap)) return Status::badNumber;
    // Every pair at most 99, eight at a time: a pair above 99 gets its high
    // bit with 28 added, one above 127 has it already (and any carry out
    // of a byte comes from such a byte).
    size_t k = 1;
    for (; k + 8 <= length; k += 8) {
        uint64_t w;
        std::memcpy(&w, bytes + k, sizeof w);
        if (((w | (w + 0x1C1C1C1C1C1C1C1Cu)) & 0x8080808080808080u) != 0) return Status::badNumber;
    }
    for (; k < length; ++k)
        if (bytes[k] > 99) return Status::badNumber;
    int firstPair = neg ? 99 - bytes[1] : bytes[1];
    int lastPair = neg ? 99 - bytes[length - 1] : bytes[length - 1];
    if (firstPair == 0 || lastPair == 0) return Status::badNumber;
    // Nonzero end pairs leave at most one zero digit at either end.
    size_t digits = 2 * pairs - (firstPair < 10 ? 1 : 0) - (lastPair % 10 == 0 ? 1 : 0);
    if (digits > static_cast<size_t>(kMaxDigits)) return Status::badNumber;
    return Status::ok;
}

Status decode(const Number& n, Dec& out);
// decode of bytes checkBytes has accepted.
void decodeChecked(const Number& n, Dec& out);
void encode(const Dec& x, Number& out);      // x normalized

// A finite double through its shortest round-trip text: the general road of
// numFromDouble.
Status numFromDoubleText(double value, Number& out);

// Reads a number from the start of text; *used gets the bytes taken (0 when
// no number starts there).  Leading blanks are skipped.
Status parseText(const char* text, size_t length, Dec& out, size_t* used);

// Plain positional text ("-12.5", ".05", "1200"), without any exponent.
// Returns the length; out must hold 192 bytes.
int plainText(const Dec& x, char* out);
// Scientific text with exactly `mantissaDigits` digits (at least 1) after
// rounding, "E" or "e", sign and at least two exponent digits: "1.2346E+10".
// Returns the length; out must hold 64 bytes.
int sciText(const Dec& x, int mantissaDigits, char expChar, char* out);
// Scientific text with the shortest mantissa ("1E+100", "-1.5E-20").
int sciTextShortest(const Dec& x, char expChar, char* out);
// The canonical text (plain unless that exceeds 64 characters).
int canonicalText(const Dec& x, char* out);

// Big helpers.
void bigFromDec(const Dec& x, Big& out, int& q);            // value = out x 10^q
void decFromBig(const Big& b, int q, bool neg, Dec& out);   // cut to kDecCap digits
int bigCompare(const Big& a, const Big& b);
void bigSub(Big& a, const Big& b);                          // a >= b
void bigAdd(const Big& a, const Big& b, Big& out);
void bigShift(Big& a, int zeros);                           // a x 10^zeros
void bigTrim(Big& a);                                       // drop leading zeros

}  // namespace znum::detail
