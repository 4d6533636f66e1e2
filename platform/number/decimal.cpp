// The unpacked decimal value: rounding, the canonical byte form, reading
// number text and writing plain and scientific text.
#include "platform/number/decimal.h"

#include <cstring>

namespace znum::detail {
namespace {

// A Dec stands for 0.d[0]d[1]... times 10^exp, so 12.5 is the digits 1 2 5 with exp 2. Trailing
// zeros can therefore go without touching exp.
void stripTrailing(Dec& x) {
    while (x.n > 0 && x.d[x.n - 1] == 0) --x.n;
    // Zero has a single form: no digits, no sign, exp 0.
    if (x.n == 0) { x.neg = false; x.exp = 0; }
}

void stripLeading(Dec& x) {
    int lead = 0;
    while (lead < x.n && x.d[lead] == 0) ++lead;
    if (lead == 0) return;
    std::memmove(x.d, x.d + lead, static_cast<size_t>(x.n - lead));
    x.n -= lead;
    // Each zero dropped moves the digits one place up, which exp must undo: 0 0 5 with exp 3
    // becomes 5 with exp 1, still 5.
    x.exp -= lead;
}

void setZero(Dec& x) { x.neg = false; x.exp = 0; x.n = 0; }

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Writes the exponent part "E+03" / "E-130"; returns its length.
int writeExponent(int e, char expChar, char* out) {
    int len = 0;
    out[len++] = expChar;
    out[len++] = e < 0 ? '-' : '+';
    int a = e < 0 ? -e : e;
    char tmp[8];
    int t = 0;
    // Digits come out lowest first and are copied back in reverse. The loop runs at least once, so
    // 0 yields a digit, which the padding makes "00".
    do { tmp[t++] = static_cast<char>('0' + a % 10); a /= 10; } while (a > 0);
    if (t < 2) tmp[t++] = '0';
    while (t > 0) out[len++] = tmp[--t];
    return len;
}

// The two digits of each pair value.
constexpr struct PairDigits {
    uint8_t digits[100][2];
    constexpr PairDigits() : digits() {
        for (int p = 0; p < 100; ++p) {
            digits[p][0] = static_cast<uint8_t>(p / 10);
            digits[p][1] = static_cast<uint8_t>(p % 10);
        }
    }
    constexpr const uint8_t* operator[](int p) const { return digits[p]; }
} kPairDigits;

}  // namespace

// Keeps the first `keep` digits, rounding half away from zero unless truncating; the sign plays no
// part.
void roundKeep(Dec& x, int keep, bool truncate) {
    if (x.n <= keep) return;
    // The first digit is then at least one place below the rounding position, so the value is less
    // than half a unit and becomes zero.
    if (keep < 0) { setZero(x); return; }
    bool up = !truncate && x.d[keep] >= 5;
    x.n = keep;
    if (up) {
        int i = keep - 1;
        // A carry runs left through nines. If it leaves the front, the value is a power of ten:
        // 0.996 kept to 2 digits becomes the digit 1 with exp 1. With keep 0 the same branch turns
        // 0.7 into 1.
        while (i >= 0 && x.d[i] == 9) { x.d[i] = 0; --i; }
        if (i < 0) {
            x.d[0] = 1;
            x.n = 1;
            x.exp += 1;
        } else {
            x.d[i] = static_cast<uint8_t>(x.d[i] + 1);
        }
    }
    stripTrailing(x);
}

void roundPlaces(Dec& x, int places, bool truncate) {
    if (x.n == 0) return;
    // Clamp so the sum cannot overflow; values have at most a few hundred places.
    if (places > 1000) places = 1000;
    if (places < -1000) places = -1000;
    // exp is the number of digits before the point, so exp + places digits stay: 12.345 to 2
    // places keeps 4 and gives 12.35; to -1 places it keeps 1 and gives 10.
    roundKeep(x, x.exp + places, truncate);
}

Status normalize(Dec& x) {
    // Must come before rounding, which counts array positions: leading zeros would use up part of
    // kMaxDigits.
    stripLeading(x);
    if (x.n == 0) { setZero(x); return Status::ok; }
    roundKeep(x, kMaxDigits, false);
    stripTrailing(x);
    if (x.n == 0) return Status::ok;
    // Tested after rounding, since a carry can raise exp by one. Too large is an error, too small
    // quietly becomes zero.
    if (x.exp > kMaxExp) return Status::overflow;
    if (x.exp < kMinExp) setZero(x);
    return Status::ok;
}

// Expects a normalized value: the range of exp is not checked here. 12.5 becomes the bytes 0xC1,
// 12, 50, and -12.5 becomes 0x3E, 87, 49.
void encode(const Dec& x, Number& out) {
    out = Number{};
    if (x.n == 0) {
        out.len = 1;
        out.data[0] = 0x80;
        return;
    }
    bool odd = (x.exp & 1) != 0;
    // Pairs are aligned to the decimal point, so with an odd exp the first digit forms a pair
    // alone: 5 has exp 1, giving e100 = 1 and the pair 05.
    int e100 = odd ? (x.exp + 1) / 2 : x.exp / 2;
    out.data[0] = x.neg ? static_cast<uint8_t>(0x3F - e100) : static_cast<uint8_t>(0xC0 + e100);
    int pos = 1;
    int i = 0;
    if (odd) {
        uint8_t p = x.d[0];
        out.data[pos++] = x.neg ? static_cast<uint8_t>(99 - p) : p;
        i = 1;
    }
    for (; i < x.n; i += 2) {
        // An odd digit left at the end is filled up with a zero.
        uint8_t p = static_cast<uint8_t>(x.d[i] * 10 + (i + 1 < x.n ? x.d[i + 1] : 0));
        out.data[pos++] = x.neg ? static_cast<uint8_t>(99 - p) : p;
    }
    out.len = static_cast<uint8_t>(pos);
}

Status decode(const Number& num, Dec& out) {
    if (checkBytes(num.data, num.len) != Status::ok) {
        out = Dec{};
        return Status::badNumber;
    }
    decodeChecked(num, out);
    return Status::ok;
}

// The bytes must have passed checkBytes, as decode ensures: each pair value indexes the table
// without a range test.
void decodeChecked(const Number& num, Dec& out) {
    out = Dec{};
    if (num.len == 1) return;
    uint8_t head = num.data[0];
    bool neg = head < 0x80;
    int e100 = neg ? 0x3F - head : head - 0xC0;
    int n = 0;
    for (int k = 1; k < num.len; ++k) {
        int p = neg ? 99 - num.data[k] : num.data[k];
        out.d[n++] = kPairDigits[p][0];
        out.d[n++] = kPairDigits[p][1];
    }
    out.neg = neg;
    out.n = n;
    out.exp = 2 * e100;
    // A first pair below 10 brings a leading zero: 05 with e100 = 1 starts as exp 2 and ends as
    // the digit 5 with exp 1.
    if (out.d[0] == 0) {
        std::memmove(out.d, out.d + 1, static_cast<size_t>(n - 1));
        --out.n;
        --out.exp;
    }
    if (out.d[out.n - 1] == 0) --out.n;
}

// Reads a number at the start of text after optional blanks and sets *used to the bytes consumed,
// so the caller can judge what follows. *used stays 0 for badText but is set on overflow.
Status parseText(const char* text, size_t length, Dec& out, size_t* used) {
    out = Dec{};
    *used = 0;
    size_t i = 0;
    while (i < length && isBlank(text[i])) ++i;
    bool neg = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        neg = text[i] == '-';
        ++i;
    }
    int digitsSeen = 0;
    int intDigits = 0;       // significant digits before the point
    int leadingFraction = 0; // zeros after the point before the first significant digit
    bool significant = false;
    bool point = false;
    while (i < length) {
        char c = text[i];
        // A second point fails this test and ends the number at the digit check below.
        if (c == '.' && !point) {
            point = true;
            ++i;
            continue;
        }
        if (c < '0' || c > '9') break;
        ++digitsSeen;
        int v = c - '0';
        if (!significant && v == 0) {
            if (point) ++leadingFraction;
        } else {
            significant = true;
            // Digits past kDecCap are dropped, yet those before the point still count in
            // intDigits, so the magnitude stays right.
            if (out.n < kDecCap) out.d[out.n++] = static_cast<uint8_t>(v);
            if (!point) ++intDigits;
        }
        ++i;
    }
    if (digitsSeen == 0) return Status::badText;
    long exp10 = 0;
    if (i < length && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        bool eneg = false;
        if (j < length && (text[j] == '+' || text[j] == '-')) {
            eneg = text[j] == '-';
            ++j;
        }
        // Without a digit the exponent letter is not part of the number: "12e+" consumes 2 bytes.
        if (j < length && text[j] >= '0' && text[j] <= '9') {
            while (j < length && text[j] >= '0' && text[j] <= '9') {
                // The value stops growing once it reaches 100000, but the remaining digits are
                // still consumed.
                if (exp10 < 100000) exp10 = exp10 * 10 + (text[j] - '0');
                ++j;
            }
            if (eneg) exp10 = -exp10;
            i = j;
        }
    }
    *used = i;
    if (!significant) { setZero(out); return Status::ok; }
    out.neg = neg;
    // "12.5e3" gives 2 + 3 = 5, and "0.005" gives -2, that is 0.5 times 10^-2.
    long e = (intDigits > 0 ? intDigits : -leadingFraction) + exp10;
    if (e > 100000) e = 100000;
    if (e < -100000) e = -100000;
    out.exp = static_cast<int>(e);
    return normalize(out);
}

// Writes no zero before the point, so a half is ".5". The length returned leaves out the NUL.
int plainText(const Dec& x, char* out) {
    int len = 0;
    if (x.n == 0) {
        out[len++] = '0';
        out[len] = '\0';
        return len;
    }
    if (x.neg) out[len++] = '-';
    if (x.exp <= 0) {
        out[len++] = '.';
        for (int z = 0; z < -x.exp; ++z) out[len++] = '0';
        for (int k = 0; k < x.n; ++k) out[len++] = static_cast<char>('0' + x.d[k]);
    } else {
        // Places beyond the stored digits are zeros: the digit 5 with exp 3 is "500".
        for (int k = 0; k < x.exp; ++k) out[len++] = static_cast<char>('0' + (k < x.n ? x.d[k] : 0));
        if (x.n > x.exp) {
            out[len++] = '.';
            for (int k = x.exp; k < x.n; ++k) out[len++] = static_cast<char>('0' + x.d[k]);
        }
    }
    out[len] = '\0';
    return len;
}

int sciText(const Dec& src, int mantissaDigits, char expChar, char* out) {
    Dec x = src;
    if (mantissaDigits < 1) mantissaDigits = 1;
    roundKeep(x, mantissaDigits, false);
    int len = 0;
    if (x.neg) out[len++] = '-';
    // Read after rounding, which may raise exp: 9.96 with 2 digits becomes "1.0E+01". One less
    // than exp, because one digit stands before the point.
    int e = x.n == 0 ? 0 : x.exp - 1;
    out[len++] = static_cast<char>('0' + (x.n > 0 ? x.d[0] : 0));
    if (mantissaDigits > 1) {
        out[len++] = '.';
        for (int k = 1; k < mantissaDigits; ++k) out[len++] = static_cast<char>('0' + (k < x.n ? x.d[k] : 0));
    }
    len += writeExponent(e, expChar, out + len);
    out[len] = '\0';
    return len;
}

int sciTextShortest(const Dec& x, char expChar, char* out) {
    return sciText(x, x.n > 0 ? x.n : 1, expChar, out);
}

// The plain form is written first even when it is then replaced, so out must have room for the
// longest plain text, not just 64 characters.
int canonicalText(const Dec& x, char* out) {
    int len = plainText(x, out);
    if (len <= 64) return len;
    return sciTextShortest(x, 'E', out);
}

// Splits the value into an integer and a power of ten: 12.5 gives 125 and q = -1. The sign is left
// to the caller.
void bigFromDec(const Dec& x, Big& out, int& q) {
    out.n = x.n;
    std::memcpy(out.d, x.d, static_cast<size_t>(x.n));
    q = x.exp - x.n;
}

void decFromBig(const Big& b, int q, bool neg, Dec& out) {
    out = Dec{};
    int lead = 0;
    while (lead < b.n && b.d[lead] == 0) ++lead;
    int sig = b.n - lead;
    if (sig == 0) return;
    // Surplus digits are cut, not rounded; exp is taken from sig, so the magnitude is unaffected.
    int take = sig < kDecCap ? sig : kDecCap;
    std::memcpy(out.d, b.d + lead, static_cast<size_t>(take));
    out.n = take;
    out.exp = sig + q;
    out.neg = neg;
}

void bigTrim(Big& a) {
    int lead = 0;
    while (lead < a.n && a.d[lead] == 0) ++lead;
    if (lead == 0) return;
    std::memmove(a.d, a.d + lead, static_cast<size_t>(a.n - lead));
    a.n -= lead;
}

int bigCompare(const Big& a0, const Big& b0) {
    // Compare ignoring leading zeros without modifying the operands.
    int la = 0, lb = 0;
    while (la < a0.n && a0.d[la] == 0) ++la;
    while (lb < b0.n && b0.d[lb] == 0) ++lb;
    int na = a0.n - la, nb = b0.n - lb;
    // Without leading zeros, the number with more digits is the larger.
    if (na != nb) return na < nb ? -1 : 1;
    for (int k = 0; k < na; ++k) {
        if (a0.d[la + k] != b0.d[lb + k]) return a0.d[la + k] < b0.d[lb + k] ? -1 : 1;
    }
    return 0;
}

// Needs a >= b, since a borrow left after the first digit is dropped. 100 - 7 gives 093, trimmed
// to 93.
void bigSub(Big& a, const Big& b) {
    int borrow = 0;
    int j = b.n - 1;
    for (int i = a.n - 1; i >= 0; --i, --j) {
        int v = a.d[i] - borrow - (j >= 0 ? b.d[j] : 0);
        borrow = v < 0 ? 1 : 0;
        if (v < 0) v += 10;
        a.d[i] = static_cast<uint8_t>(v);
    }
    bigTrim(a);
}

void bigAdd(const Big& a, const Big& b, Big& out) {
    int n = (a.n > b.n ? a.n : b.n) + 1;
    // The sum is built apart from the operands, so out may be a or b. The extra digit takes the
    // last carry: 95 + 7 fills all three places with 102.
    Big r;
    r.n = n;
    int carry = 0;
    for (int k = 0; k < n; ++k) {
        int ia = a.n - 1 - k, ib = b.n - 1 - k;
        int v = carry + (ia >= 0 ? a.d[ia] : 0) + (ib >= 0 ? b.d[ib] : 0);
        carry = v / 10;
        r.d[n - 1 - k] = static_cast<uint8_t>(v % 10);
    }
    bigTrim(r);
    out = r;
}

// Multiplies by 10^zeros, provided the digits fit: appending stops at kBigCap. Zero keeps its
// empty form.
void bigShift(Big& a, int zeros) {
    if (a.n == 0) return;
    for (int k = 0; k < zeros && a.n < kBigCap; ++k) a.d[a.n++] = 0;
}

}  // namespace znum::detail
