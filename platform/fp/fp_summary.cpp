// Comparison of BINARY_FLOAT and BINARY_DOUBLE values in one total order,
// and the running sums behind COMPUTE over such columns.
#include "platform/fp/fp.h"

#include <cmath>

namespace zfp {

namespace {

// Two NaNs are not less than each other, so the order stays strict. lessThan(1, NaN) is true and
// lessThan(NaN, 1) is false, and even infinity sorts below NaN.
template <class T>
bool lessThan(T a, T b) {
    if (std::isnan(a)) return false;   // NaN is the largest value
    if (std::isnan(b)) return true;
    return a < b;
}

template <class T>
bool equalTo(T a, T b) {
    // The built-in == is false for two NaNs. Here they match, in step with lessThan, which puts
    // neither before the other.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b;
}

template <class T>
void add(Summary<T>& s, T v) {
    // A count of 0 makes the first value replace whatever minimum an earlier run left behind. A
    // NaN taken first gives way to the next ordinary value, since lessThan puts every number below
    // NaN.
    if (s.count == 0 || !s.hasMinimum || lessThan(v, s.minimum)) {
        s.minimum = v;
        s.hasMinimum = true;
    }
    if (s.count == 0 || !s.hasMaximum || lessThan(s.maximum, v)) {
        s.maximum = v;
        s.hasMaximum = true;
    }
    s.sum += v;
    s.sumOfSquares += v * v;
    ++s.count;
}

template <class T>
bool average(const Summary<T>& s, T& out) {
    // With no values there is no average, and out keeps what the caller had in it.
    if (s.count == 0) return false;
    out = s.sum / static_cast<T>(s.count);
    return true;
}

template <class T>
bool variance(const Summary<T>& s, T& out) {
    if (s.count == 0) return false;
    // One value would make the divisor n - 1 zero, so its variance is set to 0 here.
    if (s.count == 1) {
        out = 0;
        return true;
    }
    T n = static_cast<T>(s.count);
    // The sample variance comes from the running sums alone. For 1, 2 and 3 the sum is 6 and the
    // squares add to 14, so (14 - 36 / 3) / 2 = 1.
    T v = (s.sumOfSquares - s.sum * s.sum / n) / (n - 1);
    // Cancellation can leave a tiny negative value where the true variance
    // is 0; its square root would be NaN.
    out = v < 0 ? 0 : v;
    return true;
}

template <class T>
bool deviation(const Summary<T>& s, T& out) {
    T v = 0;
    if (!variance(s, v)) return false;
    out = std::sqrt(v);
    return true;
}

}  // namespace

const char* statusName(Status s) {
    switch (s) {
    case Status::ok: return "ok";
    case Status::badText: return "badText";
    case Status::overflow: return "overflow";
    case Status::badWidth: return "badWidth";
    case Status::bufferTooSmall: return "bufferTooSmall";
    case Status::badFormat: return "badFormat";
    }
    return "unknown";
}

void fpInit(FpContext& ctx) { ctx = FpContext{}; }

bool fpLess(float a, float b) { return lessThan(a, b); }
bool fpLess(double a, double b) { return lessThan(a, b); }
bool fpEqual(float a, float b) { return equalTo(a, b); }
bool fpEqual(double a, double b) { return equalTo(a, b); }

void fpSummaryReset(FloatSummary& s) {
    s.sum = 0.0f;
    s.sumOfSquares = 0.0f;
    // The extremes and their flags are left as they are. The zero count is what makes the next add
    // overwrite them.
    s.count = 0;
}

void fpSummaryReset(DoubleSummary& s) {
    s.sum = -0.0;
    s.sumOfSquares = -0.0;
    s.count = 0;
}

void fpSummaryAdd(FloatSummary& s, float v) { add(s, v); }
void fpSummaryAdd(DoubleSummary& s, double v) { add(s, v); }
bool fpSummaryAverage(const FloatSummary& s, float& out) { return average(s, out); }
bool fpSummaryAverage(const DoubleSummary& s, double& out) { return average(s, out); }
bool fpSummaryVariance(const FloatSummary& s, float& out) { return variance(s, out); }
bool fpSummaryVariance(const DoubleSummary& s, double& out) { return variance(s, out); }
bool fpSummaryDeviation(const FloatSummary& s, float& out) { return deviation(s, out); }
bool fpSummaryDeviation(const DoubleSummary& s, double& out) { return deviation(s, out); }

}  // namespace zfp
