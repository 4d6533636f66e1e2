// BINARY_FLOAT and BINARY_DOUBLE values: text conversion and the arithmetic
// the report writer's summaries need.
//
// This service owns:
//  - reading text into a float or a double (correctly rounded), with the
//    special values "Inf", "-Inf" and "Nan" in any letter case;
//  - three ways of writing one: the shortest text that reads back as the same
//    value, the NUMWIDTH display in exactly `width` columns, and the display
//    through a number format model of platform/number;
//  - reading text written through a number format model;
//  - comparison and equality with one total order (NaN equal to itself and
//    above +Inf, -0 equal to 0), and the running sums of COMPUTE with their
//    average, variance and standard deviation.
// The floating-point environment is the processor's default: round to
// nearest, no traps.  Nothing here throws or keeps global state.
//
// ---------------------------------------------------------------------------
// Reading (fpTextToFloat, fpTextToDouble): blanks, an optional sign, digits
// with at most one '.', an optional exponent "e"/"E" with an optional sign,
// blanks; or "Inf", "Infinity", "Nan" after the optional sign.  With
// `consumed` non-null the longest leading number is read and its length
// (blanks before and after it included) is stored; without it the whole text
// must be the number.  A finite text beyond the type's range gives overflow
// with the value set to +-Inf; a text below the smallest denormal gives +-0
// and ok.
//
// Shortest text (fpFloatToShortest, fpDoubleToShortest): std::to_chars'
// shortest form with an upper-case exponent ("0.1", "1E+20", "1.5E-07",
// "-0"), or "Inf", "-Inf", "Nan".  It reads back as the same value.
//
// NUMWIDTH display (fpFloatToText, fpDoubleToText), the same rules as a
// NUMBER's: the shortest plain text without the "0" before the decimal point
// (".5", "-.25", "0" also for -0), right-aligned in exactly `width` columns.
// When it does not fit, the integer digits are kept and the fraction is
// rounded to the room left; when even the integer part does not fit, or the
// rounded text would lose every significant digit, scientific notation with
// as many mantissa digits as fit ("1.2346E+10", "1E-50"); '#' over the whole
// width when not even that fits.  Inf, -Inf and Nan are right-aligned too.
//
// Format models (fpFloatToTextFormatted, fpDoubleToTextFormatted): the value's
// shortest digits become a NUMBER, which is formatted by znum::numFormat; a
// value beyond the NUMBER range prints '#' over the model's width, and Inf,
// -Inf and Nan are right-aligned in the model's width ('#' when it is too
// narrow).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/number/number.h"

namespace zfp {

enum class Status : uint8_t {
    ok = 0,
    badText,         // not a number, or (whole-text reads) text left over
    overflow,        // finite text beyond the type's range; value is +-Inf
    badWidth,        // width outside 1..1000
    bufferTooSmall,  // output capacity cannot hold the result and its NUL
    badFormat,       // the number format model is not compiled
};

const char* statusName(Status s);

// The floating-point context an instance keeps; the conversions need nothing
// from it today, but callers hold one so that a rounding choice has a home.
struct FpContext {
    uint8_t roundToNearest = 1;
};
void fpInit(FpContext& ctx);

// --- reading -------------------------------------------------------------------
Status fpTextToFloat(std::string_view text, float& out, size_t* consumed = nullptr);
Status fpTextToDouble(std::string_view text, double& out, size_t* consumed = nullptr);

// Text in the model's shape (as numParseWithFormat reads it; a null model
// reads plain number text), correctly rounded to the type.
Status fpFormattedToFloat(std::string_view text, const znum::Format* model,
                          const znum::Settings& settings, float& out);
Status fpFormattedToDouble(std::string_view text, const znum::Format* model,
                           const znum::Settings& settings, double& out);

// --- writing -------------------------------------------------------------------
inline constexpr size_t kShortestTextBytes = 32;   // "-2.2250738585072014E-308" and a NUL

// out[0..cap), NUL-terminated; *length gets the length.
Status fpFloatToShortest(float v, char* out, size_t cap, size_t* length = nullptr);
Status fpDoubleToShortest(double v, char* out, size_t cap, size_t* length = nullptr);

// Exactly `width` characters and a NUL; cap must be at least width + 1.
Status fpFloatToText(float v, int width, char* out, size_t cap);
Status fpDoubleToText(double v, int width, char* out, size_t cap);

// Through a compiled number format model into out[0..cap), NUL-terminated.
Status fpFloatToTextFormatted(float v, const znum::Format& model, const znum::Settings& settings,
                              char* out, size_t cap, size_t* length = nullptr);
Status fpDoubleToTextFormatted(double v, const znum::Format& model,
                               const znum::Settings& settings, char* out, size_t cap,
                               size_t* length = nullptr);

// --- comparison ------------------------------------------------------------------
// Total order: -Inf < finite values < +Inf < NaN; -0 and 0 are equal, and so
// are two NaNs.  Break detection and MINIMUM / MAXIMUM use these.
bool fpLess(float a, float b);
bool fpLess(double a, double b);
bool fpEqual(float a, float b);
bool fpEqual(double a, double b);

// --- summaries -----------------------------------------------------------------
// The running values of one COMPUTE over a BINARY_FLOAT or BINARY_DOUBLE
// column, kept in the column's own arithmetic.
template <class T>
struct Summary {
    T sum = 0;
    T sumOfSquares = 0;
    bool hasMinimum = false;
    T minimum = 0;
    bool hasMaximum = false;
    T maximum = 0;
    uint64_t count = 0;
};
using FloatSummary = Summary<float>;
using DoubleSummary = Summary<double>;

// Sums and count back to their start: a float sum starts at 0, a double sum
// at -0 (so that a column of -0 values sums to -0).  Minimum and maximum stay;
// the first value after a reset replaces them.
void fpSummaryReset(FloatSummary& s);
void fpSummaryReset(DoubleSummary& s);
// Folds one value in: count, sum, sum of squares, minimum and maximum (by
// fpLess; the first value after a reset always replaces both).
void fpSummaryAdd(FloatSummary& s, float v);
void fpSummaryAdd(DoubleSummary& s, double v);

// Results; false when there is no value (no rows since the reset), so the
// caller prints the null text.  Variance is the sample variance
// (sumOfSquares - sum * sum / n) / (n - 1), 0 for a single row, never below 0
// (rounding can take the difference under zero); the deviation is its root.
bool fpSummaryAverage(const FloatSummary& s, float& out);
bool fpSummaryAverage(const DoubleSummary& s, double& out);
bool fpSummaryVariance(const FloatSummary& s, float& out);
bool fpSummaryVariance(const DoubleSummary& s, double& out);
bool fpSummaryDeviation(const FloatSummary& s, float& out);
bool fpSummaryDeviation(const DoubleSummary& s, double& out);

}  // namespace zfp
