// Writing BINARY_FLOAT and BINARY_DOUBLE values: the shortest round-trip
// text and the NUMWIDTH display in a fixed number of columns.
#include "platform/fp/fp.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace zfp {

namespace {

constexpr int kMaxWidth = 1000;

const char* specialText(double v) {
    if (std::isnan(v)) return "Nan";
    if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
    return nullptr;
}

void upperExponent(char* s, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (s[i] == 'e') s[i] = 'E';
}

// A finite value's shortest round-trip digits: 0.d1 d2 ... dn x 10^exponent,
// d1 != 0 (no digits at all for zero).  Every display is built from these, so
// a value prints the digits it reads back from, and rounding is decimal (half
// away from zero, as for NUMBER): 2.675 rounds to 2.68.
struct Digits {
    bool negative = false;
    char d[24] = {};
    int count = 0;
    int exponent = 0;
};

template <class T>
Digits shortestDigits(T v) {
    Digits g;
    if (v == 0) return g;
    char sci[48];
    auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    const char* p = sci;
    const char* end = r.ptr;
    if (*p == '-') {
        g.negative = true;
        ++p;
    }
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') g.d[g.count++] = *p;
    int e = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, e);
    g.exponent = e + 1;
    while (g.count > 0 && g.d[g.count - 1] == '0') --g.count;
    return g;
}

// Keeps `keep` significant digits, rounding half away from zero; a carry out
// of the first digit raises the exponent.  keep <= 0 may leave zero.
Digits rounded(Digits g, int keep) {
    if (keep >= g.count) return g;
    if (keep < 0) {
        g.count = 0;
        return g;
    }
    bool up = g.d[keep] >= '5';
    g.count = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && g.d[i] == '9') --i;
        if (i < 0) {
            g.d[0] = '1';
            g.count = 1;
            ++g.exponent;
        } else {
            ++g.d[i];
            g.count = i + 1;
        }
    }
    while (g.count > 0 && g.d[g.count - 1] == '0') --g.count;
    return g;
}

// Plain text without a leading "0": "123.45", ".005", "-12", "0".
size_t plainText(const Digits& g, char* out, size_t cap) {
    size_t n = 0;
    auto put = [&](char c) {
        if (n < cap) out[n] = c;
        ++n;
    };
    if (g.count == 0) {
        put('0');
        return n;
    }
    if (g.negative) put('-');
    for (int i = 0; i < g.exponent; ++i) put(i < g.count ? g.d[i] : '0');
    if (g.count > g.exponent) {
        put('.');
        for (int i = g.exponent; i < 0; ++i) put('0');
        for (int i = g.exponent > 0 ? g.exponent : 0; i < g.count; ++i) put(g.d[i]);
    }
    return n;
}

// Scientific text "d.dddE+xx" / "dE-xxx" from the digits as they are.
size_t scientificText(const Digits& g, char* out, size_t cap) {
    char buf[64];
    size_t n = 0;
    if (g.negative) buf[n++] = '-';
    buf[n++] = g.d[0];
    if (g.count > 1) {
        buf[n++] = '.';
        for (int i = 1; i < g.count; ++i) buf[n++] = g.d[i];
    }
    int e = g.exponent - 1;
    n += static_cast<size_t>(std::snprintf(buf + n, sizeof buf - n, "E%c%02d", e < 0 ? '-' : '+',
                                           e < 0 ? -e : e));
    if (n <= cap) std::memcpy(out, buf, n);
    return n;
}

Status fillHashes(int width, char* out) {
    std::memset(out, '#', static_cast<size_t>(width));
    out[width] = '\0';
    return Status::ok;
}

// Right-aligned in width columns; '#'s when the text is wider.
Status putRight(const char* text, size_t n, int width, char* out) {
    size_t w = static_cast<size_t>(width);
    if (n > w) return fillHashes(width, out);
    std::memset(out, ' ', w - n);
    std::memcpy(out + (w - n), text, n);
    out[w] = '\0';
    return Status::ok;
}

template <class T>
Status shortest(T v, char* out, size_t cap, size_t* length) {
    if (length) *length = 0;
    if (cap == 0) return Status::bufferTooSmall;
    out[0] = '\0';
    char buf[kShortestTextBytes];
    size_t n = 0;
    if (const char* special = specialText(v)) {
        n = std::strlen(special);
        std::memcpy(buf, special, n);
    } else {
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        n = static_cast<size_t>(r.ptr - buf);
        upperExponent(buf, n);
    }
    if (n + 1 > cap) return Status::bufferTooSmall;
    std::memcpy(out, buf, n);
    out[n] = '\0';
    if (length) *length = n;
    return Status::ok;
}

template <class T>
Status inWidth(T v, int width, char* out, size_t cap) {
    if (width < 1 || width > kMaxWidth) return Status::badWidth;
    if (cap < static_cast<size_t>(width) + 1) return Status::bufferTooSmall;
    if (const char* special = specialText(v)) return putRight(special, std::strlen(special), width, out);

    size_t w = static_cast<size_t>(width);
    char text[kMaxWidth + 1];
    Digits g = shortestDigits(v);
    size_t n = plainText(g, text, sizeof text);
    if (n <= w) return putRight(text, n, width, out);

    // Keep the integer digits and round the fraction into the room left, as
    // long as a significant digit survives.
    int integerLength = (g.negative ? 1 : 0) + (g.exponent > 0 ? g.exponent : 0);
    if (integerLength <= width) {
        for (int places = width - integerLength - 1; places >= 0; --places) {
            Digits r = rounded(g, g.exponent + places);
            if (r.count == 0) break;
            n = plainText(r, text, sizeof text);
            if (n <= w) return putRight(text, n, width, out);
        }
    }

    // Scientific notation with as many mantissa digits as fit.
    for (int keep = g.count; keep >= 1; --keep) {
        n = scientificText(rounded(g, keep), text, sizeof text);
        if (n <= w) return putRight(text, n, width, out);
    }
    return fillHashes(width, out);
}

}  // namespace

Status fpFloatToShortest(float v, char* out, size_t cap, size_t* length) {
    return shortest(v, out, cap, length);
}

Status fpDoubleToShortest(double v, char* out, size_t cap, size_t* length) {
    return shortest(v, out, cap, length);
}

Status fpFloatToText(float v, int width, char* out, size_t cap) {
    return inWidth(v, width, out, cap);
}

Status fpDoubleToText(double v, int width, char* out, size_t cap) {
    return inWidth(v, width, out, cap);
}

}  // namespace zfp
