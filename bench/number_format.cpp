// Formatting rate of the number service: one million server numbers through
// a format model and through the plain NUMWIDTH display, in numbers per second.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/number/number.h"

namespace {

constexpr int kCount = 1000000;

// A spread of magnitudes and digit counts, made without a random generator so
// every run formats the same values.
std::vector<znum::Number> makeValues() {
    std::vector<znum::Number> values;
    values.reserve(kCount);
    uint64_t x = 88172645463325252ULL;
    for (int i = 0; i < kCount; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        double v = static_cast<double>(x % 100000000) / 100.0;   // up to 999999.99
        if (i % 3 == 0) v = -v;
        if (i % 7 == 0) v /= 1000.0;
        znum::Number n;
        if (znum::numFromDouble(v, n) != znum::Status::ok) n = znum::numZero();
        values.push_back(n);
    }
    return values;
}

template <typename Fn>
void run(const char* label, const std::vector<znum::Number>& values, Fn&& fn) {
    uint64_t checksum = 0;
    auto start = std::chrono::steady_clock::now();
    for (const auto& n : values) checksum += fn(n);
    auto stop = std::chrono::steady_clock::now();
    double seconds = std::chrono::duration<double>(stop - start).count();
    std::printf("%-34s %12.0f numbers/s  (checksum %llu)\n", label,
                seconds > 0 ? values.size() / seconds : 0.0, static_cast<unsigned long long>(checksum));
}

}  // namespace

int main() {
    std::vector<znum::Number> values = makeValues();
    znum::Format model;
    if (znum::numParseFormat("9,999,999.99", model) != znum::Status::ok) {
        std::fprintf(stderr, "model did not compile\n");
        return 1;
    }
    znum::Settings settings;
    char buf[64];
    run("model '9,999,999.99'", values, [&](const znum::Number& n) {
        size_t len = 0;
        znum::numFormat(n, model, settings, buf, sizeof buf, &len);
        return static_cast<uint64_t>(len + static_cast<unsigned char>(buf[len - 1]));
    });
    run("NUMWIDTH 10", values, [&](const znum::Number& n) {
        znum::numToText(n, 10, buf, sizeof buf);
        return static_cast<uint64_t>(static_cast<unsigned char>(buf[9]));
    });
    return 0;
}
