// The plain display of a number in a field of NUMWIDTH columns: the exact
// text when it fits, else the rounded positional form or scientific notation,
// whichever keeps more significant digits, else '#'s.
#include <cstring>

#include "platform/number/decimal.h"
#include "platform/number/number.h"

namespace znum {

using detail::Dec;

namespace {

constexpr int kMaxWidth = 4096;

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

}  // namespace

Status numToText(const Number& n, int width, char* out, size_t cap) {
    if (out == nullptr || width < 1 || width > kMaxWidth || cap < static_cast<size_t>(width) + 1) {
        return Status::bufferTooSmall;
    }
    Dec x;
    if (detail::decode(n, x) != Status::ok) return Status::badNumber;
    char plain[192];
    int len = detail::plainText(x, plain);
    const char* text = plain;
    char fixed[192];
    char sci[64];
    if (len > width) {
        int fixedSig = 0, sciSig = 0;
        int fixedLen = fixedFit(x, width, fixed, &fixedSig);
        int sciLen = sciFit(x, width, sci, &sciSig);
        int want = sciSig < x.n ? sciSig : x.n;
        if (fixedLen >= 0 && (sciLen < 0 || fixedSig >= want)) {
            text = fixed;
            len = fixedLen;
        } else if (sciLen >= 0) {
            text = sci;
            len = sciLen;
        } else {
            std::memset(out, '#', static_cast<size_t>(width));
            out[width] = '\0';
            return Status::ok;
        }
    }
    int pad = width - len;
    std::memset(out, ' ', static_cast<size_t>(pad));
    std::memcpy(out + pad, text, static_cast<size_t>(len));
    out[width] = '\0';
    return Status::ok;
}

Status numToTextSized(const Number& n, char* out, size_t fieldSize) {
    if (fieldSize < 2) return Status::bufferTooSmall;
    return numToText(n, static_cast<int>(fieldSize - 1), out, fieldSize);
}

}  // namespace znum
