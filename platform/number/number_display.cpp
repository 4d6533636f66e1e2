// The plain display of a number in a field of NUMWIDTH columns: the exact
// text when it fits, else the rounded positional form or scientific notation,
// whichever keeps more significant digits, else '#'s.  The two usual cases
// (an exact text that fits, a long fraction rounded to the room left) are
// written straight from the pairs into the field; the rest are weighed.
#include <bit>
#include <cstring>

#include "platform/number/decimal.h"
#include "platform/number/number.h"

namespace znum {

using detail::Dec;

namespace {

constexpr int kMaxWidth = 4096;

}  // namespace

namespace detail {

// Positional text rounded to fit `width`; returns its length or -1.
// *significant gets the digits it keeps from the first significant one.
int fixedFit(const Dec& x, int width, char* out, int* significant) {
    *significant = 0;
    int sign = x.neg ? 1 : 0;
    int intLen = x.exp > 0 ? x.exp : 0;
    int room = width - sign - intLen;
    if (room < 0) return -1;
    int places = room >= 2 ? room - 1 : 0;
    Dec y = x;
    detail::roundPlaces(y, places, false);
    int len = detail::plainText(y, out);
    if (len > width) return -1;
    if (y.n > 0) {
        int kept = x.exp + places;
        *significant = kept > 0 ? kept : 0;
    }
    return len;
}

int fixedFitBytes(const uint8_t* data, int bytes, int width, char* out, int* significant) {
    *significant = 0;
    if (bytes == 1) return fixedFit(Dec{}, width, out, significant);
    // The digits as characters, as plainFromBytes spells them.
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    const uint8_t head = data[0];
    const bool neg = head < 0x80;
    const int e100 = neg ? 0x3F - head : head - 0xC0;
    char digits[2 * kNumberDataBytes];
    int total = 0;
    for (int k = 1; k < bytes; ++k) {
        const int p = neg ? 99 - data[k] : data[k];
        std::memcpy(digits + total, kPairs + 2 * p, 2);
        total += 2;
    }
    const int first = digits[0] == '0' ? 1 : 0;
    char* d = digits + first;
    int n = (digits[total - 1] == '0' ? total - 1 : total) - first;
    const int exp0 = 2 * e100 - first;
    int exp = exp0;
    const int intLen = exp > 0 ? exp : 0;
    const int room = width - (neg ? 1 : 0) - intLen;
    if (room < 0) return -1;
    const int places = room >= 2 ? room - 1 : 0;
    // roundPlaces, half away from zero, on the characters.
    const int keep = exp + (places > 1000 ? 1000 : places);
    if (n > keep) {
        if (keep < 0) {
            n = 0;
        } else {
            const bool up = d[keep] >= '5';
            n = keep;
            if (up) {
                int i = keep - 1;
                while (i >= 0 && d[i] == '9') d[i--] = '0';
                if (i < 0) {
                    d[0] = '1';
                    n = 1;
                    exp += 1;
                } else {
                    ++d[i];
                }
            }
            while (n > 0 && d[n - 1] == '0') --n;
        }
    }
    // plainText of the rounded value.
    int len = 0;
    if (n == 0) {
        out[len++] = '0';
    } else {
        if (neg) out[len++] = '-';
        if (exp <= 0) {
            out[len++] = '.';
            for (int z = 0; z < -exp; ++z) out[len++] = '0';
            std::memcpy(out + len, d, static_cast<size_t>(n));
            len += n;
        } else if (n <= exp) {
            std::memcpy(out + len, d, static_cast<size_t>(n));
            len += n;
            for (int z = n; z < exp; ++z) out[len++] = '0';
        } else {
            std::memcpy(out + len, d, static_cast<size_t>(exp));
            len += exp;
            out[len++] = '.';
            std::memcpy(out + len, d + exp, static_cast<size_t>(n - exp));
            len += n - exp;
        }
    }
    out[len] = '\0';
    if (len > width) return -1;
    if (n > 0) {
        const int kept = exp0 + places;
        *significant = kept > 0 ? kept : 0;
    }
    return len;
}

}  // namespace detail

namespace {

// Scientific text fitting `width`; returns its length or -1.
int sciFit(const Dec& x, int width, char* out, int* significant) {
    *significant = 0;
    int sign = x.neg ? 1 : 0;
    int e = x.exp - 1;
    int expLen = (e >= 100 || e <= -100) ? 5 : 4;
    int m = width - sign - expLen;   // columns for the mantissa
    if (m < 1) return -1;
    // Rounding may carry into a longer exponent; then fewer digits are tried.
    for (int digits = m >= 3 ? m - 1 : 1; digits >= 1; --digits) {
        int len = detail::sciText(x, digits, 'E', out);
        if (len <= width) {
            *significant = digits;
            return len;
        }
    }
    return -1;
}

// Plain positional text straight from a checked byte form: the text
// plainText gives for the decoded value, without unpacking it first.
int plainFromBytes(const uint8_t* data, int bytes, char* out) {
    if (bytes == 1) {
        out[0] = '0';
        out[1] = '\0';
        return 1;
    }
    uint8_t head = data[0];
    bool neg = head < 0x80;
    int e100 = neg ? 0x3F - head : head - 0xC0;
    char digits[2 * kNumberDataBytes];
    int n = 0;
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    for (int k = 1; k < bytes; ++k) {
        int p = neg ? 99 - data[k] : data[k];
        std::memcpy(digits + n, kPairs + 2 * p, 2);
        n += 2;
    }
    // Nonzero end pairs leave at most one zero digit at either end.
    int first = digits[0] == '0' ? 1 : 0;
    int last = digits[n - 1] == '0' ? n - 1 : n;
    int exp = 2 * e100 - first;
    int count = last - first;
    const char* d = digits + first;
    int len = 0;
    if (neg) out[len++] = '-';
    if (exp <= 0) {
        out[len++] = '.';
        for (int z = 0; z < -exp; ++z) out[len++] = '0';
        std::memcpy(out + len, d, static_cast<size_t>(count));
        len += count;
    } else if (count <= exp) {
        std::memcpy(out + len, d, static_cast<size_t>(count));
        len += count;
        for (int z = count; z < exp; ++z) out[len++] = '0';
    } else {
        std::memcpy(out + len, d, static_cast<size_t>(exp));
        len += exp;
        out[len++] = '.';
        std::memcpy(out + len, d + exp, static_cast<size_t>(count - exp));
        len += count - exp;
    }
    out[len] = '\0';
    return len;
}

// The length plainFromBytes gives, from the byte form alone.
int plainLength(const uint8_t* data, int bytes) {
    if (bytes == 1) return 1;
    uint8_t head = data[0];
    bool neg = head < 0x80;
    int e100 = neg ? 0x3F - head : head - 0xC0;
    int firstPair = neg ? 99 - data[1] : data[1];
    int lastPair = neg ? 99 - data[bytes - 1] : data[bytes - 1];
    int first = firstPair < 10 ? 1 : 0;
    int count = 2 * (bytes - 1) - first - (lastPair % 10 == 0 ? 1 : 0);
    int exp = 2 * e100 - first;
    int len = neg ? 1 : 0;
    if (exp <= 0) return len + 1 - exp + count;
    return len + (count <= exp ? exp : count + 1);
}

}  // namespace

namespace detail {

void displayGeneral(const uint8_t* data, int len, int width, char* out) {
    char plain[192];
    // A value whose exact text cannot fit (the long fractions of a
    // division) is not written out before it is rounded.
    int plainLen = plainLength(data, len) <= width ? plainFromBytes(data, len, plain) : width + 1;
    const char* text = plain;
    char fixed[192];
    // A wide field takes a scientific text with as many mantissa digits
    // as it has columns, its zeros kept.
    char sci[kMaxWidth + 8];
    if (plainLen > width) {
        // The usual case of a long fraction: the rounded positional text,
        // made from the bytes, keeps as many digits as a scientific one
        // could, so nothing else is weighed and nothing is decoded.
        const bool neg = data[0] < 0x80;
        const int firstPair = neg ? 99 - data[1] : data[1];
        const int lastPair = neg ? 99 - data[len - 1] : data[len - 1];
        const int lead = firstPair < 10 ? 1 : 0;
        const int count = 2 * (len - 1) - lead - (lastPair % 10 == 0 ? 1 : 0);
        const int exp = 2 * (neg ? 0x3F - data[0] : data[0] - 0xC0) - lead;
        const int mantissa = width - (neg ? 1 : 0) - ((exp - 1 >= 100 || exp - 1 <= -100) ? 5 : 4);
        const int most = mantissa < 1 ? 0 : (mantissa >= 3 ? mantissa - 1 : 1);
        int kept = 0;
        const int quick = detail::fixedFitBytes(data, len, width, fixed, &kept);
        if (quick >= 0 && kept >= (most < count ? most : count)) {
            const int pad = width - quick;
            std::memset(out, ' ', static_cast<size_t>(pad));
            std::memcpy(out + pad, fixed, static_cast<size_t>(quick));
            out[width] = '\0';
            return;
        }
        Number n;
        n.len = static_cast<uint8_t>(len);
        std::memcpy(n.data, data, static_cast<size_t>(len));
        Dec x;
        detail::decodeChecked(n, x);
        int fixedSig = 0, sciSig = 0;
        int fixedLen = detail::fixedFit(x, width, fixed, &fixedSig);
        // The scientific form keeps at most m - 1 digits (m the columns
        // its mantissa has): a positional text keeping as many needs no
        // comparison, which is the usual case of a long fraction.
        const int m = width - (x.neg ? 1 : 0) - ((x.exp - 1 >= 100 || x.exp - 1 <= -100) ? 5 : 4);
        const int sciMost = m < 1 ? 0 : (m >= 3 ? m - 1 : 1);
        int sciLen = -1;
        if (fixedLen < 0 || fixedSig < (sciMost < x.n ? sciMost : x.n)) sciLen = sciFit(x, width, sci, &sciSig);
        int want = sciSig < x.n ? sciSig : x.n;
        if (fixedLen >= 0 && (sciLen < 0 || fixedSig >= want)) {
            text = fixed;
            plainLen = fixedLen;
        } else if (sciLen >= 0) {
            text = sci;
            plainLen = sciLen;
        } else {
            std::memset(out, '#', static_cast<size_t>(width));
            out[width] = '\0';
            return;
        }
    }
    int pad = width - plainLen;
    std::memset(out, ' ', static_cast<size_t>(pad));
    std::memcpy(out + pad, text, static_cast<size_t>(plainLen));
    out[width] = '\0';
}

namespace {

constexpr char kPairText[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The two characters of each pair byte as one word in memory order, as it
// stands and (for a negative value's bytes, which hold 99 - p) reflected.
struct PairWords {
    uint16_t of[100];
    constexpr explicit PairWords(bool reflected) : of{} {
        for (int b = 0; b < 100; ++b) {
            const int p = reflected ? 99 - b : b;
            const auto first = static_cast<uint16_t>('0' + p / 10), second = static_cast<uint16_t>('0' + p % 10);
            of[b] = std::endian::native == std::endian::little ? static_cast<uint16_t>(first | second << 8)
                                                               : static_cast<uint16_t>(first << 8 | second);
        }
    }
};
constexpr PairWords kPairWords{false};
constexpr PairWords kReflectedWords{true};

// The text of the pair bytes from .. end, from p on; returns its end.
inline char* putPairs(char* p, const uint8_t* from, const uint8_t* end, const uint16_t* words) {
    for (; from < end; ++from, p += 2) std::memcpy(p, &words[*from], 2);
    return p;
}

// Blanks over out[0, count) of a field of `width` columns and its end byte:
// whole words where the field is that wide, written before the text itself.
inline void putBlanks(char* out, int count, int width) {
    if (width + 1 >= 8) {
        std::memcpy(out, "        ", 8);
        for (int at = 8; at < count; at += 8)
            std::memcpy(out + (at + 8 <= width + 1 ? at : width + 1 - 8), "        ", 8);
    } else {
        for (int i = 0; i < count; ++i) out[i] = ' ';
    }
}

// The plain text of the value 0.p[0] p[1] ... x 100^e100 (pairs p, the
// first and last nonzero, `lead` 1 when the first is below 10), `length`
// long, right-aligned in the field; `words` spell each of the `bytes`.  A
// pair never straddles the point (it sits at an even place), so every pair
// goes in as it stands; only a leading zero of the integer part is left
// out.  A dropped trailing zero of the fraction lands on the end byte,
// which the NUL then takes.
inline void putPlain(const uint8_t* bytes, const uint16_t* words, int pairs, int e100, bool neg, int lead,
                     int length, int width, char* out) {
    char* p = out + (width - length);
    putBlanks(out, width - length, width);
    if (neg) *p++ = '-';
    int k = 0;
    if (2 * e100 - lead <= 0) {
        *p++ = '.';
        for (int z = -2 * e100; z > 0; --z) *p++ = '0';
    } else {
        const bool whole = pairs <= e100;
        const int intPairs = whole ? pairs : e100;
        if (lead) {
            char two[2];
            std::memcpy(two, &words[bytes[0]], 2);
            *p++ = two[1];
            k = 1;
        }
        p = putPairs(p, bytes + k, bytes + intPairs, words);
        k = intPairs;
        if (whole) {
            for (int z = 2 * (e100 - pairs); z > 0; --z) *p++ = '0';
            out[width] = '\0';
            return;
        }
        *p++ = '.';
    }
    putPairs(p, bytes + k, bytes + pairs, words);
    out[width] = '\0';
}

// Columns of the plain text of a value of `count` digits, `exp` the
// decimal exponent (value = 0.d1 d2 ... x 10^exp).
inline int plainColumns(bool neg, int count, int exp) {
    return (neg ? 1 : 0) + (exp <= 0 ? 1 - exp + count : (count <= exp ? exp : count + 1));
}

}  // namespace

// displayQuick on bytes whose shape is read.
[[gnu::always_inline]] inline bool quickText(const uint8_t* data, const Shape& s, int width, char* out) {
    if (s.pairs == 0) {
        putBlanks(out, width - 1, width);
        out[width - 1] = '0';
        out[width] = '\0';
        return true;
    }
    const bool neg = s.neg;
    const int e100 = s.e100;
    const int pairs = s.pairs;
    const int lead = s.lead;
    const int count = 2 * pairs - lead - s.trail;
    const int exp = 2 * e100 - lead;
    const int plainLen = plainColumns(neg, count, exp);
    if (plainLen <= width) {
        putPlain(data + 1, neg ? kReflectedWords.of : kPairWords.of, pairs, e100, neg, lead, plainLen, width, out);
        return true;
    }
    const auto pair = [data, neg](int k) { return neg ? 99 - data[1 + k] : int{data[1 + k]}; };
    // The fraction rounded to the room left, taken only where displayGeneral
    // would take it at once: it keeps at least the digits a scientific
    // text could.  Everything else goes the general way.
    const int sign = neg ? 1 : 0;
    const int room = width - sign - (exp > 0 ? exp : 0);
    if (room < 0) return false;
    const int places = room >= 2 ? room - 1 : 0;
    const int keep = exp + (places > 1000 ? 1000 : places);
    if (keep <= 0 || keep >= count) return false;
    const int mantissa = width - sign - ((exp - 1 >= 100 || exp - 1 <= -100) ? 5 : 4);
    const int most = mantissa < 1 ? 0 : (mantissa >= 3 ? mantissa - 1 : 1);
    if (exp + places < (most < count ? most : count)) return false;
    // Rounding half away from zero on the pairs: the digits are rounded at
    // digit `at` of the pair string, one slot is spare for a carry out of
    // the first pair.
    const int at = lead + keep;
    uint8_t spare[kNumberDataBytes + 1];
    uint8_t* q = spare + 1;
    int n = (at + 1) / 2;
    for (int k = 0; k < n; ++k) q[k] = static_cast<uint8_t>(pair(k));
    const bool up = kPairText[2 * pair(at / 2) + (at & 1)] >= '5';
    if (at & 1) q[n - 1] = static_cast<uint8_t>((kPairText[2 * q[n - 1]] - '0') * 10);
    int e = e100;
    if (up) {
        int i = n - 1;
        q[i] = static_cast<uint8_t>(q[i] + ((at & 1) ? 10 : 1));
        while (q[i] >= 100) {
            q[i] = static_cast<uint8_t>(q[i] - 100);
            if (i == 0) {
                *--q = 1;
                ++n;
                ++e;
                break;
            }
            ++q[--i];
        }
    }
    while (n > 1 && q[n - 1] == 0) --n;
    const int lead2 = kPairEnds[q[0]] & kLeadZero ? 1 : 0;
    const int count2 = 2 * n - lead2 - (kPairEnds[q[n - 1]] & kTrailZero ? 1 : 0);
    const int length = plainColumns(neg, count2, 2 * e - lead2);
    if (length > width) return false;
    putPlain(q, kPairWords.of, n, e, neg, lead2, length, width, out);
    return true;
}

bool displayQuick(const uint8_t* data, int len, int width, char* out) {
    Shape s;
    readShape(data, static_cast<size_t>(len), s);
    return quickText(data, s, width, out);
}

}  // namespace detail

namespace {

bool fieldFits(int width, const char* out, size_t cap) {
    return out != nullptr && width >= 1 && width <= kMaxWidth && cap >= static_cast<size_t>(width) + 1;
}

}  // namespace

Status numToText(const Number& n, int width, char* out, size_t cap) {
    if (!fieldFits(width, out, cap)) return Status::bufferTooSmall;
    detail::Shape s;
    if (!detail::readShape(n.data, n.len, s)) return Status::badNumber;
    if (!detail::quickText(n.data, s, width, out)) detail::displayGeneral(n.data, n.len, width, out);
    return Status::ok;
}

Status numImageToText(const uint8_t* image, size_t size, int width, char* out, size_t cap) {
    if (!fieldFits(width, out, cap)) return Status::bufferTooSmall;
    detail::Shape s;
    if (image == nullptr || size < 2 || image[0] == 0 || image[0] > kNumberDataBytes ||
        size < static_cast<size_t>(image[0]) + 1 || !detail::readShape(image + 1, image[0], s))
        return Status::badNumber;
    if (!detail::quickText(image + 1, s, width, out)) detail::displayGeneral(image + 1, image[0], width, out);
    return Status::ok;
}

Status numToTextSized(const Number& n, char* out, size_t fieldSize) {
    if (fieldSize < 2) return Status::bufferTooSmall;
    return numToText(n, static_cast<int>(fieldSize - 1), out, fieldSize);
}

}  // namespace znum
