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

// The NUMWIDTH display of checked bytes into out[0..width] (width + 1 bytes,
// NUL last).  displayGeneral weighs every form; displayQuick writes the two
// usual ones (the exact text that fits, the fraction rounded to the room
// left) straight into the field and returns false, writing nothing that
// counts, wherever displayGeneral might choose otherwise.
void displayGeneral(const uint8_t* data, int len, int width, char* out);
bool displayQuick(const uint8_t* data, int len, int width, char* out);

// What a pair's value says of its two digits: a zero first digit (the
// pair is below 10), a zero second digit (a multiple of 10).
inline constexpr uint8_t kLeadZero = 1;
inline constexpr uint8_t kTrailZero = 2;
inline constexpr struct PairEnds {
    uint8_t of[100];
    constexpr PairEnds() : of{} {
        for (int p = 0; p < 100; ++p) of[p] = static_cast<uint8_t>((p < 10 ? kLeadZero : 0) | (p % 10 == 0 ? kTrailZero : 0));
    }
    constexpr uint8_t operator[](int p) const { return of[p]; }
} kPairEnds{};

// What checking a byte form learns of it: the value is
// 0.p[0] p[1] ... p[pairs-1] x 100^e100, negative when `neg`; `lead` and
// `trail` are 1 when the first pair's first digit or the last pair's second
// digit is a zero.  Zero has no pairs.
struct Shape {
    bool neg = false;
    int e100 = 0;
    int pairs = 0;
    int lead = 0;
    int trail = 0;
};

// Whether bytes are a canonical byte form (what decode accepts), and its
// shape.  Inline: every number that crosses the call interface is checked.
inline bool readShape(const uint8_t* bytes, size_t length, Shape& s) {
    if (length == 0 || length > kNumberDataBytes) return false;
    if (length == 1) {
        s = Shape{};
        return bytes[0] == 0x80;
    }
    const size_t pairs = length - 1;
    if (2 * pairs > static_cast<size_t>(kDecCap)) return false;
    // Every pair at most 99, a word at a time: a pair above 99 gets its
    // high bit with 28 added, one above 127 has it already (and any carry
    // out of a byte comes from such a byte).  The last word may overlap the
    // one before it.
    if (pairs >= 8) {
        size_t k = 1;
        for (; k + 8 <= length; k += 8) {
            uint64_t w;
            std::memcpy(&w, bytes + k, sizeof w);
            if (((w | (w + 0x1C1C1C1C1C1C1C1Cu)) & 0x8080808080808080u) != 0) return false;
        }
        if (k < length) {
            uint64_t w;
            std::memcpy(&w, bytes + length - 8, sizeof w);
            if (((w | (w + 0x1C1C1C1C1C1C1C1Cu)) & 0x8080808080808080u) != 0) return false;
        }
    } else if (pairs >= 4) {
        uint32_t w1, w2;
        std::memcpy(&w1, bytes + 1, sizeof w1);
        std::memcpy(&w2, bytes + length - 4, sizeof w2);
        if ((((w1 | (w1 + 0x1C1C1C1Cu)) | (w2 | (w2 + 0x1C1C1C1Cu))) & 0x80808080u) != 0) return false;
    } else {
        for (size_t k = 1; k < length; ++k)
            if (bytes[k] > 99) return false;
    }
    const bool neg = bytes[0] < 0x80;
    const int firstPair = neg ? 99 - bytes[1] : bytes[1];
    const int lastPair = neg ? 99 - bytes[length - 1] : bytes[length - 1];
    if (firstPair == 0 || lastPair == 0) return false;
    // Nonzero end pairs leave at most one zero digit at either end.
    s.lead = kPairEnds[firstPair] & kLeadZero ? 1 : 0;
    s.trail = kPairEnds[lastPair] & kTrailZero ? 1 : 0;
    // Only twenty pairs can hold more digits than a value keeps.
    if (pairs >= 20 && 2 * static_cast<int>(pairs) - s.lead - s.trail > kMaxDigits) return false;
    s.neg = neg;
    s.e100 = neg ? 0x3F - bytes[0] : bytes[0] - 0xC0;
    s.pairs = static_cast<int>(pairs);
    return true;
}

inline Status checkBytes(const uint8_t* bytes, size_t length) {
    Shape s;
    return readShape(bytes, length, s) ? Status::ok : Status::badNumber;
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
// Returns the length; out must hold mantissaDigits + 8 bytes (64 at least).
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
