// Conversions of the server number: byte images, text, integers, doubles.
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "platform/mem/short_copy.h"
#include "platform/number/decimal.h"
#include "platform/number/number.h"

namespace znum {

using detail::Dec;

const char* statusName(Status s) {
    switch (s) {
    case Status::ok: return "ok";
    case Status::overflow: return "overflow";
    case Status::divideByZero: return "divideByZero";
    case Status::invalidOperation: return "invalidOperation";
    case Status::badText: return "badText";
    case Status::badFormat: return "badFormat";
    case Status::badNumber: return "badNumber";
    case Status::outOfRange: return "outOfRange";
    case Status::bufferTooSmall: return "bufferTooSmall";
    }
    return "unknown";
}

bool operator==(const Number& a, const Number& b) {
    return a.len == b.len && std::memcmp(a.data, b.data, a.len) == 0;
}

Number numZero() {
    Number n;
    n.len = 1;
    n.data[0] = 0x80;
    return n;
}

bool numIsZero(const Number& n) { return n.len == 1 && n.data[0] == 0x80; }
bool numIsNegative(const Number& n) { return n.len > 1 && n.data[0] < 0x80; }

Status numFromBytes(const uint8_t* bytes, size_t length, Number& out) {
    if (bytes == nullptr || detail::checkBytes(bytes, length) != Status::ok) return Status::badNumber;
    // A form that decodes encodes back to the same bytes, so it is taken as it stands.
    out = Number{};
    out.len = static_cast<uint8_t>(length);
    std::memcpy(out.data, bytes, length);
    return Status::ok;
}

Status numToImage(const Number& n, uint8_t* out, size_t cap, size_t* size) {
    if (size != nullptr) *size = 0;
    if (detail::checkBytes(n.data, n.len) != Status::ok) return Status::badNumber;
    if (out == nullptr || cap < static_cast<size_t>(n.len) + 1) return Status::bufferTooSmall;
    out[0] = n.len;
    std::memcpy(out + 1, n.data, n.len);
    if (size != nullptr) *size = static_cast<size_t>(n.len) + 1;
    return Status::ok;
}

namespace {

// True when every byte of p[0..n) is at most 99.  A byte above 99 gets its
// high bit with 28 added and one above 127 has it already; a carry out of a
// byte comes only from such a byte.  The last word overlaps the one before,
// so a key of a few pairs takes one or two loads and no loop.
bool pairsInRange(const uint8_t* p, size_t n) {
    if (n >= 8) {
        uint64_t w;
        for (size_t k = 0; k + 8 < n; k += 8) {
            std::memcpy(&w, p + k, sizeof w);
            if (((w | (w + 0x1C1C1C1C1C1C1C1Cu)) & 0x8080808080808080u) != 0) return false;
        }
        std::memcpy(&w, p + n - 8, sizeof w);
        return ((w | (w + 0x1C1C1C1C1C1C1C1Cu)) & 0x8080808080808080u) == 0;
    }
    if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, p, sizeof a);
        std::memcpy(&b, p + n - 4, sizeof b);
        return ((a | (a + 0x1C1C1C1Cu)) & 0x80808080u) == 0 && ((b | (b + 0x1C1C1C1Cu)) & 0x80808080u) == 0;
    }
    if (n >= 2) {
        uint16_t a, b;
        std::memcpy(&a, p, sizeof a);
        std::memcpy(&b, p + n - 2, sizeof b);
        return ((a | (a + 0x1C1Cu)) & 0x8080u) == 0 && ((b | (b + 0x1C1Cu)) & 0x8080u) == 0;
    }
    return n == 0 || p[0] <= 99;
}

// detail::checkBytes's rule, its pairs checked by pairsInRange: the image of
// every NUMBER fetched passes here.
bool canonicalBytes(const uint8_t* bytes, size_t length) {
    static_assert(2 * (kNumberDataBytes - 1) <= static_cast<size_t>(detail::kDecCap));
    if (length == 0 || length > kNumberDataBytes) return false;
    if (length == 1) return bytes[0] == 0x80;
    if (!pairsInRange(bytes + 1, length - 1)) return false;
    bool neg = bytes[0] < 0x80;
    uint8_t zeroPair = neg ? 99 : 0;
    if (bytes[1] == zeroPair || bytes[length - 1] == zeroPair) return false;
    // Nonzero end pairs leave at most one zero digit at either end, so only
    // the longest form can hold more digits than a number has.
    static_assert(2 * (kNumberDataBytes - 2) <= static_cast<size_t>(kMaxDigits));
    if (length < kNumberDataBytes) return true;
    int firstPair = neg ? 99 - bytes[1] : bytes[1];
    int lastPair = neg ? 99 - bytes[length - 1] : bytes[length - 1];
    size_t digits = 2 * (length - 1) - (firstPair < 10 ? 1 : 0) - (lastPair % 10 == 0 ? 1 : 0);
    return digits <= static_cast<size_t>(kMaxDigits);
}

}  // namespace

Status numImageFromBytes(const uint8_t* bytes, size_t length, uint8_t* out, size_t cap, size_t* size) {
    if (bytes == nullptr || !canonicalBytes(bytes, length)) {
        if (size != nullptr) *size = 0;
        return Status::badNumber;
    }
    if (out == nullptr || cap < length + 1) {
        if (size != nullptr) *size = 0;
        return Status::bufferTooSmall;
    }
    out[0] = static_cast<uint8_t>(length);
    zmem::shortCopy(out + 1, bytes, length);
    if (size != nullptr) *size = length + 1;
    return Status::ok;
}

Status numFromImage(const uint8_t* image, size_t size, Number& out) {
    if (image == nullptr || size < 2 || image[0] == 0 || image[0] > kNumberDataBytes ||
        size < static_cast<size_t>(image[0]) + 1) {
        return Status::badNumber;
    }
    return numFromBytes(image + 1, image[0], out);
}

namespace detail {

Status numFromDoubleText(double value, Number& out) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);   // shortest round-trip form
    if (res.ec != std::errc()) return Status::badText;
    Dec x;
    size_t used = 0;
    Status st = detail::parseText(buf, static_cast<size_t>(res.ptr - buf), x, &used);
    if (st != Status::ok) return st;
    detail::encode(x, out);
    return Status::ok;
}

}  // namespace detail

Status numFromText(std::string_view text, Number& out, size_t* consumed) {
    Dec x;
    size_t used = 0;
    Status st = detail::parseText(text.data(), text.size(), x, &used);
    if (consumed != nullptr) *consumed = st == Status::badText ? 0 : used;
    if (st != Status::ok) return st;
    if (consumed == nullptr) {
        size_t i = used;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                                   text[i] == '\r' || text[i] == '\f' || text[i] == '\v')) {
            ++i;
        }
        if (i != text.size()) return Status::badText;
    }
    detail::encode(x, out);
    return Status::ok;
}

namespace {

// The value mag x 100^-shift, negated when `neg`, straight into base-100
// pairs: a 64-bit magnitude has at most ten of them and never needs
// rounding.  Zero pairs at the end go into the exponent.
void fromPairs(bool neg, uint64_t mag, int shift, Number& out) {
    out = Number{};
    if (mag == 0) {
        out.len = 1;
        out.data[0] = 0x80;
        return;
    }
    int e100 = -shift;
    while (mag % 100 == 0) {
        mag /= 100;
        ++e100;
    }
    uint8_t pairs[10];
    int count = 0;
    while (mag > 0) {
        pairs[count++] = static_cast<uint8_t>(mag % 100);
        mag /= 100;
    }
    e100 += count;
    out.data[0] = neg ? static_cast<uint8_t>(0x3F - e100) : static_cast<uint8_t>(0xC0 + e100);
    for (int k = 0; k < count; ++k) {
        uint8_t p = pairs[count - 1 - k];
        out.data[1 + k] = neg ? static_cast<uint8_t>(99 - p) : p;
    }
    out.len = static_cast<uint8_t>(1 + count);
}

}  // namespace

Status numFromInt(int64_t value, Number& out) {
    bool neg = value < 0;
    fromPairs(neg, neg ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value), 0, out);
    return Status::ok;
}

namespace {

// The value m x 10^-scale for an integral |m| below 2^51 and scale below 16.
void fromScaled(double m, int scale, Number& out) {
    auto mag = static_cast<uint64_t>(m < 0 ? -m : m);
    if (scale % 2 != 0) {
        mag *= 10;   // below 2^55: still exact
        ++scale;
    }
    fromPairs(m < 0, mag, scale / 2, out);
}

// Most doubles that reach a number are short decimals (stored amounts, sums
// of them): such a value's shortest round-trip text is m x 10^-k for the
// smallest k at which an integer m converts back to exactly the value.
// While |m| stays below 2^51 a step of 10^-k is wider than the value's
// rounding interval, so at most one m can qualify at each k, and it lies
// within 2^-51 |v 10^k| of the computed product.  False when no k up to 15
// gives one; the general road decides then.
bool shortDecimal(double v, Number& out) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr double kLimit = 2251799813685248.0;    // 2^51
    constexpr double kNear = 1.0 / kLimit;
    for (int k = 0; k < 16; ++k) {
        double scaled = v * kPowers[k];
        double size = std::fabs(scaled);
        if (!(size < kLimit)) return false;
        // The qualifying m lies within one of the truncated product.
        auto r = static_cast<double>(static_cast<int64_t>(scaled));
        double near = size * kNear;
        for (double m : {r, r - 1, r + 1}) {
            if (std::fabs(m - scaled) <= near && m / kPowers[k] == v) {
                fromScaled(m, k, out);
                return true;
            }
        }
    }
    return false;
}

}  // namespace

Status numFromDouble(double value, Number& out) {
    if (!std::isfinite(value)) return Status::invalidOperation;
    if (shortDecimal(value, out)) return Status::ok;
    return detail::numFromDoubleText(value, out);
}

Status numToTextCanonical(const Number& n, char* out, size_t cap, size_t* length) {
    if (length != nullptr) *length = 0;
    Dec x;
    if (detail::decode(n, x) != Status::ok) return Status::badNumber;
    char buf[192];
    int len = detail::canonicalText(x, buf);
    if (out == nullptr || cap < static_cast<size_t>(len) + 1) return Status::bufferTooSmall;
    std::memcpy(out, buf, static_cast<size_t>(len) + 1);
    if (length != nullptr) *length = static_cast<size_t>(len);
    return Status::ok;
}

std::string numToString(const Number& n) {
    char buf[192];
    size_t len = 0;
    if (numToTextCanonical(n, buf, sizeof buf, &len) != Status::ok) return {};
    return std::string(buf, len);
}

Status numToInt(const Number& n, int64_t& out) {
    Dec x;
    if (detail::decode(n, x) != Status::ok) return Status::badNumber;
    detail::roundPlaces(x, 0, true);
    if (x.n == 0) { out = 0; return Status::ok; }
    if (x.exp > 19) return Status::outOfRange;
    unsigned __int128 mag = 0;
    for (int k = 0; k < x.exp; ++k) mag = mag * 10 + (k < x.n ? x.d[k] : 0);
    unsigned __int128 limit = x.neg ? static_cast<unsigned __int128>(INT64_MAX) + 1
                                    : static_cast<unsigned __int128>(INT64_MAX);
    if (mag > limit) return Status::outOfRange;
    out = x.neg ? static_cast<int64_t>(0 - static_cast<uint64_t>(mag)) : static_cast<int64_t>(mag);
    return Status::ok;
}

Status numToUint32(const Number& n, uint32_t& out) {
    int64_t v = 0;
    Status st = numToInt(n, v);
    if (st != Status::ok) return st;
    if (v < 0 || v > static_cast<int64_t>(UINT32_MAX)) return Status::outOfRange;
    out = static_cast<uint32_t>(v);
    return Status::ok;
}

Status numToDouble(const Number& n, double& out) {
    Dec x;
    if (detail::decode(n, x) != Status::ok) return Status::badNumber;
    char buf[64];
    int len = detail::sciTextShortest(x, 'e', buf);
    double v = 0;
    auto res = std::from_chars(buf, buf + len, v);
    if (res.ec == std::errc::result_out_of_range) {
        // Only far below the double range can this happen: the value is a denormal
        // or zero, which from_chars does not hand back.
        v = x.neg ? -0.0 : 0.0;
    } else if (res.ec != std::errc()) {
        return Status::badNumber;
    }
    out = v;
    return Status::ok;
}

}  // namespace znum
