// BINARY_FLOAT and BINARY_DOUBLE text: reading with the special values,
// shortest round-trip text, the NUMWIDTH display and number format models.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/fp/fp.h"

using namespace zfp;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Returns the text, or the status name in angle brackets, so that a failed conversion shows up as
// a readable mismatch in the caller's comparison. The buffer has room for the widest case used
// below, 301 columns and the NUL.
template <class T>
std::string inWidth(T v, int width) {
    char buf[1100];
    Status st;
    // The float call must be chosen by type. Passing a float to the double function would compile,
    // but would show the digits of the widened value instead of the float's own.
    if constexpr (std::is_same_v<T, float>)
        st = fpFloatToText(v, width, buf, sizeof buf);
    else
        st = fpDoubleToText(v, width, buf, sizeof buf);
    if (st != Status::ok) return std::string("<") + statusName(st) + ">";
    // A successful result fills the width exactly, with blanks in front where the number is
    // shorter.
    EXPECT_EQ(std::strlen(buf), static_cast<size_t>(width));
    return buf;
}

// As with inWidth, a failure comes back as the status name in angle brackets, which cannot be
// mistaken for a number.
template <class T>
std::string shortestText(T v) {
    char buf[kShortestTextBytes];
    Status st;
    if constexpr (std::is_same_v<T, float>)
        st = fpFloatToShortest(v, buf, sizeof buf);
    else
        st = fpDoubleToShortest(v, buf, sizeof buf);
    return st == Status::ok ? std::string(buf) : std::string("<") + statusName(st) + ">";
}

// Plain == is wrong here in two ways: it calls two NaNs different and calls 0 and -0 the same. The
// sign of a NaN is ignored, which the random round trip needs because the text Nan carries no
// sign.
bool sameValue(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) ||
           (a == b && std::signbit(a) == std::signbit(b));
}

TEST(FpRead, WholeTextsAndSpecialValues) {
    struct Case { const char* text; Status st; double value; };
    // Range is judged by the value, not by the exponent as written: 1234567e303 is 1.234567e309
    // and overflows, 123456e303 is 1.23456e308 and fits, and 0.001e310 is just 1e307. An overflow
    // still stores an infinity of the right sign, while a value too small to hold is a successful
    // read of a signed zero.
    const Case cases[] = {
        {"1.5", Status::ok, 1.5},          {"  -2.25  ", Status::ok, -2.25},
        {"+3", Status::ok, 3},             {".5", Status::ok, 0.5},
        {"5.", Status::ok, 5},             {"1e10", Status::ok, 1e10},
        {"1E-5", Status::ok, 1e-5},        {"-0", Status::ok, -0.0},
        {"Inf", Status::ok, kInf},         {"-Inf", Status::ok, -kInf},
        {"+INF", Status::ok, kInf},        {"infinity", Status::ok, kInf},
        {"-Infinity", Status::ok, -kInf},  {"Nan", Status::ok, kNan},
        {"nan", Status::ok, kNan},         {"NAN", Status::ok, kNan},
        {"1e309", Status::overflow, kInf}, {"-1e309", Status::overflow, -kInf},
        {"1234567e303", Status::overflow, kInf},
        {"123456e303", Status::ok, 123456e303},
        {"0.001e310", Status::ok, 1e307},
        {"1e-400", Status::ok, 0.0},       {"-1000e-330", Status::ok, -0.0},
        {"", Status::badText, 0},          {"   ", Status::badText, 0},
        {"abc", Status::badText, 0},       {"--1", Status::badText, 0},
        {"+-1", Status::badText, 0},       {"1..2", Status::badText, 0},
        {"1e", Status::badText, 0},        {"0x10", Status::badText, 0},
        {"in", Status::badText, 0},        {"1 2", Status::badText, 0},
        {"Infx", Status::badText, 0},      {".", Status::badText, 0},
    };
    for (const Case& c : cases) {
        // No case has the value 99, so it shows whether a refused text left the output untouched.
        double d = 99;
        EXPECT_EQ(fpTextToDouble(c.text, d), c.st) << c.text;
        if (c.st != Status::badText) {
            EXPECT_TRUE(sameValue(d, c.value)) << c.text << " -> " << d;
        } else {
            EXPECT_EQ(d, 99) << "left alone: " << c.text;
        }
    }
}

TEST(FpRead, FloatIsRoundedOnceAndHasItsOwnRange) {
    float f = 0;
    double d = 0;
    // 16777217 lies halfway between the floats 16777216 and 16777218, and the tie goes to the even
    // one; a double holds it exactly.
    ASSERT_EQ(fpTextToFloat("16777217", f), Status::ok);
    ASSERT_EQ(fpTextToDouble("16777217", d), Status::ok);
    EXPECT_EQ(f, 16777216.0f);
    EXPECT_EQ(d, 16777217.0);
    ASSERT_EQ(fpTextToFloat("0.1", f), Status::ok);
    EXPECT_EQ(f, 0.1f);
    EXPECT_NE(static_cast<double>(f), 0.1);
    ASSERT_EQ(fpTextToFloat("3.4028235e38", f), Status::ok);
    EXPECT_EQ(f, FLT_MAX);
    // A text between the two nearest floats rounds to the nearer one, not
    // through a double first (double rounding would give 1.0000001).
    ASSERT_EQ(fpTextToFloat("1.00000005960464477550", f), Status::ok);
    // The midpoint between 1 and the next float is 1.000000059604644775390625. This text lies just
    // above it and the following one just below. The nearest double to both is the midpoint
    // itself, which would tie to 1.0 in each case, so only a direct rounding tells the two apart.
    EXPECT_EQ(f, 1.00000011920928955f);
    ASSERT_EQ(fpTextToFloat("1.00000005960464477539", f), Status::ok);
    EXPECT_EQ(f, 1.0f);

    EXPECT_EQ(fpTextToFloat("1e39", f), Status::overflow);
    EXPECT_TRUE(std::isinf(f) && f > 0);
    EXPECT_EQ(fpTextToFloat("-1e39", f), Status::overflow);
    EXPECT_TRUE(std::isinf(f) && f < 0);
    // The smallest float denormal is about 1.4e-45, so 1e-50 becomes zero, and that is a success,
    // not an error.
    EXPECT_EQ(fpTextToFloat("1e-50", f), Status::ok);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(fpTextToDouble("1e39", d), Status::ok);
    EXPECT_EQ(fpTextToFloat("1e-40", f), Status::ok);   // a float denormal
    EXPECT_GT(f, 0.0f);
}

TEST(FpRead, LeadingNumberReportsWhatItConsumed) {
    struct Case { const char* text; Status st; size_t consumed; double value; };
    const Case cases[] = {
        {"12abc", Status::ok, 2, 12},
        {" 7.5 x", Status::ok, 5, 7.5},
        {"  42  ", Status::ok, 6, 42},
        {"1..2", Status::ok, 2, 1},
        {"1e", Status::ok, 1, 1},
        {"-inf;", Status::ok, 4, -kInf},
        {"x1", Status::badText, 0, 0},
    };
    for (const Case& c : cases) {
        double d = 0;
        // Starts at a length that no row expects, so a count that was never stored fails the
        // comparison.
        size_t consumed = 99;
        EXPECT_EQ(fpTextToDouble(c.text, d, &consumed), c.st) << c.text;
        if (c.st == Status::ok) {
            EXPECT_EQ(consumed, c.consumed) << c.text;
            EXPECT_TRUE(sameValue(d, c.value)) << c.text;
        }
    }
}

TEST(FpShortest, ReadsBackAsTheSameValue) {
    EXPECT_EQ(shortestText(0.1), "0.1");
    // The float needs only enough digits to tell it from its neighbouring floats. Widened to
    // double first, it would print as 0.10000000149011612.
    EXPECT_EQ(shortestText(0.1f), "0.1");
    EXPECT_EQ(shortestText(1.0 / 3), "0.3333333333333333");
    EXPECT_EQ(shortestText(1.0f / 3), "0.33333334");
    EXPECT_EQ(shortestText(1e20), "1E+20");
    EXPECT_EQ(shortestText(1.5e-7), "1.5E-07");
    EXPECT_EQ(shortestText(-0.0), "-0");
    EXPECT_EQ(shortestText(100.0), "100");
    EXPECT_EQ(shortestText(kNan), "Nan");
    EXPECT_EQ(shortestText(kInf), "Inf");
    EXPECT_EQ(shortestText(-kInf), "-Inf");
    EXPECT_EQ(shortestText(-DBL_MIN), "-2.2250738585072014E-308");
    char small[3];
    // The text 100 needs four bytes with its NUL. A buffer of three must come back as an empty
    // string, because a cut-off 10 would pass for a valid number.
    EXPECT_EQ(fpDoubleToShortest(100.0, small, sizeof small), Status::bufferTooSmall);
    EXPECT_EQ(small[0], '\0');

    // The fixed seed repeats the same values in every run. Random bit patterns, unlike random
    // numbers from a range, spread over all exponents, so denormals, infinities and NaNs can turn
    // up too.
    std::mt19937_64 rng(20240229);
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        float f;
        // Takes bits 17 to 48 of the same draw as the float's pattern; the cast drops the rest.
        uint32_t fbits = static_cast<uint32_t>(bits >> 17);
        std::memcpy(&f, &fbits, sizeof f);
        double d2 = 0;
        float f2 = 0;
        ASSERT_EQ(fpTextToDouble(shortestText(d), d2), Status::ok) << shortestText(d);
        ASSERT_TRUE(sameValue(d, d2)) << shortestText(d);
        ASSERT_EQ(fpTextToFloat(shortestText(f), f2), Status::ok) << shortestText(f);
        // Both floats widen to double exactly, so the comparison made for doubles holds for them
        // as well.
        ASSERT_TRUE(sameValue(f, f2)) << shortestText(f);
    }
}

TEST(FpWidth, RightAlignedRoundedScientificOrHashes) {
    struct Case { double v; int width; const char* text; };
    // Decimals are rounded away until the number fits. 9.99 in three columns has room for one
    // decimal, which rounds to 10.0 and shows as 10. 2.675 gives 2.68 although the stored double
    // is slightly smaller, because its shortest digits are what is rounded. When the integer part
    // does not fit, scientific form is tried, then hashes: 999.9 rounds to 1000, which needs four
    // columns, and 1E+03 needs five.
    const Case cases[] = {
        {0.5, 10, "        .5"},
        {-0.25, 6, "  -.25"},
        {-0.0, 3, "  0"},
        {42, 2, "42"},
        {123.456789, 6, "123.46"},
        {9.99, 3, " 10"},
        {2.675, 4, "2.68"},          // decimal rounding of the digits shown
        {0.125, 3, ".13"},
        {-0.5, 2, "-1"},
        {1e20, 21, "100000000000000000000"},
        {1e20, 20, "               1E+20"},
        {1.0 / 3, 10, ".333333333"},
        {2.0 / 3, 10, ".666666667"},
        {12345678901.0, 10, "1.2346E+10"},
        {-12345678901.0, 10, "-1.235E+10"},
        {1e-50, 10, "     1E-50"},
        {0.000012345, 8, ".0000123"},
        {0.000012345, 5, "1E-05"},
        {999.9, 3, "###"},
        {1e100, 10, "    1E+100"},
        {DBL_MAX, 10, "1.798E+308"},
        {5e-324, 10, "    5E-324"},
        {1e300, 301, nullptr},
        {kNan, 5, "  Nan"},
        {kInf, 3, "Inf"},
        {-kInf, 3, "###"},
        {-kInf, 4, "-Inf"},
    };
    for (const Case& c : cases) {
        std::string got = inWidth(c.v, c.width);
        // A null text marks the row whose expected value is built below: a 1 and 300 zeros,
        // filling 301 columns exactly. The zeros follow the shortest digits of 1e300; the exact
        // binary value has other digits in those places.
        if (c.text) {
            EXPECT_EQ(got, c.text) << c.v << " in " << c.width;
        } else {
            EXPECT_EQ(got, "1" + std::string(300, '0')) << c.v << " in " << c.width;
        }
    }
}

TEST(FpWidth, FloatShowsItsOwnDigits) {
    // The float's shortest digits end at .33333334, so the rest of the ten columns is blank, where
    // the double 1.0 / 3 fills them with further digits.
    EXPECT_EQ(inWidth(1.0f / 3, 10), " .33333334");
    EXPECT_EQ(inWidth(0.1f, 12), "          .1");
    EXPECT_EQ(inWidth(16777217.0f, 10), "  16777216");
    EXPECT_EQ(inWidth(3.4028235e38f, 10), "3.4028E+38");
    EXPECT_EQ(inWidth(std::numeric_limits<float>::quiet_NaN(), 4), " Nan");
}

TEST(FpWidth, RefusesBadWidthsAndShortBuffers) {
    char buf[16];
    EXPECT_EQ(fpDoubleToText(1, 0, buf, sizeof buf), Status::badWidth);
    EXPECT_EQ(fpDoubleToText(1, 1001, buf, sizeof buf), Status::badWidth);
    // A width of 10 needs 11 bytes because of the NUL, so a buffer of exactly 10 is refused and 11
    // is the smallest that works.
    EXPECT_EQ(fpDoubleToText(1, 10, buf, 10), Status::bufferTooSmall);
    EXPECT_EQ(fpDoubleToText(1, 10, buf, 11), Status::ok);
    EXPECT_STREQ(buf, "         1");
}

// With asFloat the value is narrowed before formatting, so a caller can write 0.1 and mean 0.1f. A
// model that does not parse is recorded as a failure, but the formatting still runs.
std::string throughModel(double v, const char* model, bool asFloat = false) {
    znum::Format f;
    EXPECT_EQ(znum::numParseFormat(model, f), znum::Status::ok) << model;
    char buf[128];
    size_t len = 0;
    Status st = asFloat ? fpFloatToTextFormatted(static_cast<float>(v), f, znum::Settings{}, buf,
                                                 sizeof buf, &len)
                        : fpDoubleToTextFormatted(v, f, znum::Settings{}, buf, sizeof buf, &len);
    if (st != Status::ok) return std::string("<") + statusName(st) + ">";
    EXPECT_EQ(len, std::strlen(buf));
    return buf;
}

TEST(FpModel, FormatsLikeNumberAndShowsSpecials) {
    // The result is one column wider than the model's eight characters, because a column is kept
    // for the sign: a blank here, a minus in the next case.
    EXPECT_EQ(throughModel(1234.5, "9,999.99"), " 1,234.50");
    EXPECT_EQ(throughModel(-1234.5, "9,999.99"), "-1,234.50");
    // Two digit places and the sign column make three hashes. The same width decides the special
    // values below: Inf just fits into 99, -Inf needs four columns and does not.
    EXPECT_EQ(throughModel(1234.5, "99"), "###");
    EXPECT_EQ(throughModel(0.125, "9.99"), "  .13");
    EXPECT_EQ(throughModel(12.5, "FM9999.99"), "12.5");
    // A float formats from its own shortest digits: 0.1f is 0.1, not
    // 0.100000001490116...
    EXPECT_EQ(throughModel(0.1, "9.9999999999", true), "  .1000000000");
    EXPECT_EQ(throughModel(0.1, "9.9999999999"), "  .1000000000");
    EXPECT_EQ(throughModel(16777217.0, "99999999", true), " 16777216");
    EXPECT_EQ(throughModel(kNan, "9999"), "  Nan");
    EXPECT_EQ(throughModel(kInf, "99"), "Inf");
    EXPECT_EQ(throughModel(-kInf, "99"), "###");
    EXPECT_EQ(throughModel(-kInf, "FM99999"), "-Inf");
    EXPECT_EQ(throughModel(1e200, "9.99EEEE"), "#########");

    char buf[32];
    // A Format that no model was parsed into is refused, rather than taken as a request for
    // default formatting.
    EXPECT_EQ(fpDoubleToTextFormatted(1, znum::Format{}, znum::Settings{}, buf, sizeof buf),
              Status::badFormat);
    znum::Format f;
    ASSERT_EQ(znum::numParseFormat("9999", f), znum::Status::ok);
    // The model 9999 gives five columns, and a NaN is padded to them like a number, so six bytes
    // are needed with the NUL.
    EXPECT_EQ(fpDoubleToTextFormatted(kNan, f, znum::Settings{}, buf, 5), Status::bufferTooSmall);
}

TEST(FpModel, ReadsTextWrittenThroughAModel) {
    znum::Format f;
    ASSERT_EQ(znum::numParseFormat("$9,999.99", f), znum::Status::ok);
    double d = 0;
    float x = 0;
    EXPECT_EQ(fpFormattedToDouble("$1,234.50", &f, znum::Settings{}, d), Status::ok);
    EXPECT_EQ(d, 1234.5);
    // A null format pointer means plain number text. That differs from pointing at an unset
    // Format, which is refused at the end of this test.
    EXPECT_EQ(fpFormattedToFloat("0.1", nullptr, znum::Settings{}, x), Status::ok);
    EXPECT_EQ(x, 0.1f);
    EXPECT_EQ(fpFormattedToDouble("abc", &f, znum::Settings{}, d), Status::badText);
    // Still the value of the earlier successful read: a refused text must not touch the output.
    EXPECT_EQ(d, 1234.5);
    znum::Format unset;
    EXPECT_EQ(fpFormattedToDouble("1", &unset, znum::Settings{}, d), Status::badFormat);
}

}  // namespace
