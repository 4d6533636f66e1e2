// Conversions of the server number: byte images, text, integers, doubles.
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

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
    if (bytes == nullptr || length == 0 || length > kNumberDataBytes) return Status::badNumber;
    Number candidate;
    candidate.len = static_cast<uint8_t>(length);
    std::memcpy(candidate.data, bytes, length);
    Dec x;
    if (detail::decode(candidate, x) != Status::ok) return Status::badNumber;
    Number again;
    detail::encode(x, again);
    if (!(again == candidate)) return Status::badNumber;
    out = again;
    return Status::ok;
}

Status numToImage(const Number& n, uint8_t* out, size_t cap, size_t* size) {
    if (size != nullptr) *size = 0;
    Dec x;
    if (detail::decode(n, x) != Status::ok) return Status::badNumber;
    if (out == nullptr || cap < static_cast<size_t>(n.len) + 1) return Status::bufferTooSmall;
    out[0] = n.len;
    std::memcpy(out + 1, n.data, n.len);
    if (size != nullptr) *size = static_cast<size_t>(n.len) + 1;
    return Status::ok;
}

Status numFromImage(const uint8_t* image, size_t size, Number& out) {
    if (image == nullptr || size < 2 || image[0] == 0 || image[0] > kNumberDataBytes ||
        size < static_cast<size_t>(image[0]) + 1) {
        return Status::badNumber;
    }
    return numFromBytes(image + 1, image[0], out);
}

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

Status numFromInt(int64_t value, Number& out) {
    Dec x;
    uint64_t mag = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    x.neg = value < 0;
    uint8_t tmp[20];
    int t = 0;
    while (mag > 0) { tmp[t++] = static_cast<uint8_t>(mag % 10); mag /= 10; }
    for (int k = 0; k < t; ++k) x.d[k] = tmp[t - 1 - k];
    x.n = t;
    x.exp = t;
    Status st = detail::normalize(x);
    if (st != Status::ok) return st;
    detail::encode(x, out);
    return Status::ok;
}

Status numFromDouble(double value, Number& out) {
    if (!std::isfinite(value)) return Status::invalidOperation;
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
