// The order of BINARY_FLOAT and BINARY_DOUBLE values and the running sums
// behind COMPUTE over such columns.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/fp/fp.h"

using namespace zfp;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// The table is in strictly ascending order with NaN above +infinity, so comparing two indexes
// gives the expected fpLess for every pair. The built-in operators could not serve as the
// reference, since they answer false for both NaN < NaN and NaN == NaN, while here a NaN must
// equal itself.
TEST(FpOrder, TotalOrderWithNanOnTop) {
    const double ascending[] = {-kInf, -1e308, -1, -0.0, 1e-300, 1, 1e308, kInf, kNan};
    for (size_t i = 0; i < std::size(ascending); ++i) {
        for (size_t j = 0; j < std::size(ascending); ++j) {
            bool sameRank = i == j || (ascending[i] == 0 && ascending[j] == 0);
            EXPECT_EQ(fpLess(ascending[i], ascending[j]), i < j) << i << " " << j;
            EXPECT_EQ(fpEqual(ascending[i], ascending[j]), sameRank) << i << " " << j;
            float fi = static_cast<float>(ascending[i]), fj = static_cast<float>(ascending[j]);
            // Narrowing turns 1e308 into infinity and 1e-300 into 0, so such neighbours no longer
            // have an order to compare. The diagonal is still tested, and so are pairs with NaN,
            // because fi == fj is false for them.
            if (i != j && fi == fj) continue;   // +-1e308 and 1e-300 collapse in float
            EXPECT_EQ(fpLess(fi, fj), fpLess(ascending[i], ascending[j])) << i << " " << j;
        }
    }
    EXPECT_TRUE(fpEqual(0.0, -0.0));
    // Neither the sign nor the payload of a NaN may affect equality; nanf("1") on the next line
    // differs from the quiet NaN in its payload.
    EXPECT_TRUE(fpEqual(kNan, -kNan));
    EXPECT_TRUE(fpEqual(std::numeric_limits<float>::quiet_NaN(), std::nanf("1")));
}

// S appears only in the return type, so a caller has to name it, while T is deduced from the
// vector. An empty vector yields the summary just as the reset leaves it.
template <class S, class T>
S summaryOf(const std::vector<T>& values) {
    S s;
    fpSummaryReset(s);
    for (T v : values) fpSummaryAdd(s, v);
    return s;
}

TEST(FpSummary, SumAverageVarianceDeviation) {
    DoubleSummary s = summaryOf<DoubleSummary>(std::vector<double>{1, 2, 3, 4});
    double avg = 0, var = 0, dev = 0;
    ASSERT_TRUE(fpSummaryAverage(s, avg));
    ASSERT_TRUE(fpSummaryVariance(s, var));
    ASSERT_TRUE(fpSummaryDeviation(s, dev));
    EXPECT_EQ(s.count, 4u);
    EXPECT_EQ(s.sum, 10);
    EXPECT_EQ(s.sumOfSquares, 30);
    EXPECT_EQ(avg, 2.5);
    // This is the sample variance with divisor n - 1: (30 - 10 * 10 / 4) / 3 = 5 / 3.
    EXPECT_DOUBLE_EQ(var, 5.0 / 3);
    EXPECT_DOUBLE_EQ(dev, std::sqrt(5.0 / 3));
    EXPECT_EQ(s.minimum, 1);
    EXPECT_EQ(s.maximum, 4);

    DoubleSummary one = summaryOf<DoubleSummary>(std::vector<double>{7});
    // With one value the divisor n - 1 would be zero; the call must still succeed and give 0. Only
    // an empty summary makes the three functions return false.
    ASSERT_TRUE(fpSummaryVariance(one, var));
    EXPECT_EQ(var, 0);
    ASSERT_TRUE(fpSummaryDeviation(one, dev));
    EXPECT_EQ(dev, 0);

    DoubleSummary none = summaryOf<DoubleSummary>(std::vector<double>{});
    EXPECT_FALSE(fpSummaryAverage(none, avg));
    EXPECT_FALSE(fpSummaryVariance(none, var));
    EXPECT_FALSE(fpSummaryDeviation(none, dev));
}

TEST(FpSummary, FloatSumsStayInFloatArithmetic) {
    // From 16777216 (2 to the 24th) on, floats are 2 apart, so adding 1 is a tie that rounds back
    // to the even neighbour. A sum kept in double would give 16777217 and betray the wrong
    // arithmetic.
    FloatSummary f = summaryOf<FloatSummary>(std::vector<float>{16777216.0f, 1.0f});
    DoubleSummary d = summaryOf<DoubleSummary>(std::vector<double>{16777216.0, 1.0});
    EXPECT_EQ(f.sum, 16777216.0f);
    EXPECT_EQ(d.sum, 16777217.0);
    // The sum 6e38 is above the largest float, about 3.4e38, but far inside the range of a double.
    FloatSummary big = summaryOf<FloatSummary>(std::vector<float>{3e38f, 3e38f});
    EXPECT_TRUE(std::isinf(big.sum));
}

TEST(FpSummary, VarianceNeverGoesBelowZero) {
    // Equal values whose squares do not add up exactly: the raw formula can
    // come out just below zero, whose root would print as Nan.
    bool sawNegativeRaw = false;
    for (float v : {0.1f, 0.3f, 1.1f, 3.3f, 12345.679f, 0.7f}) {
        for (int n : {3, 7, 10, 33}) {
            FloatSummary s = summaryOf<FloatSummary>(std::vector<float>(static_cast<size_t>(n), v));
            float raw = (s.sumOfSquares - s.sum * s.sum / n) / (n - 1);
            if (raw < 0) sawNegativeRaw = true;
            // Both results start at -1, so a function that reported success without storing a
            // variance would fail the check for a value of at least 0.
            float var = -1, dev = -1;
            ASSERT_TRUE(fpSummaryVariance(s, var));
            ASSERT_TRUE(fpSummaryDeviation(s, dev));
            EXPECT_GE(var, 0.0f) << v << " x " << n;
            EXPECT_FALSE(std::isnan(dev)) << v << " x " << n;
        }
    }
    EXPECT_TRUE(sawNegativeRaw) << "the cases no longer exercise the clamp";
}

TEST(FpSummary, ResetKeepsTheExtremesUntilTheNextValue) {
    DoubleSummary s = summaryOf<DoubleSummary>(std::vector<double>{1, 9});
    // The extremes outlive the reset, so the next value must replace them rather than be compared
    // with them: against the old 1 and 9, the value 5 would change neither.
    fpSummaryReset(s);
    EXPECT_EQ(s.count, 0u);
    EXPECT_TRUE(std::signbit(s.sum));   // double sums restart at -0
    EXPECT_EQ(s.minimum, 1);
    EXPECT_EQ(s.maximum, 9);
    fpSummaryAdd(s, 5);
    EXPECT_EQ(s.minimum, 5);
    EXPECT_EQ(s.maximum, 5);
    EXPECT_EQ(s.sum, 5);

    // Adding -0 to -0 gives -0, but adding it to +0 gives +0. The sign of this sum therefore
    // survives only because a double sum starts at -0; the float sum below starts at +0.
    DoubleSummary zeros = summaryOf<DoubleSummary>(std::vector<double>{-0.0, -0.0});
    EXPECT_TRUE(std::signbit(zeros.sum));
    FloatSummary f;
    fpSummaryReset(f);
    EXPECT_FALSE(std::signbit(f.sum));
}

TEST(FpSummary, SpecialValuesFlowThrough) {
    // NaN ranks above every number, so it becomes the maximum and stays there, while -1, added
    // after it, still becomes the minimum.
    DoubleSummary s = summaryOf<DoubleSummary>(std::vector<double>{1, kNan, -1});
    EXPECT_EQ(s.minimum, -1);
    EXPECT_TRUE(std::isnan(s.maximum));
    double avg = 0;
    ASSERT_TRUE(fpSummaryAverage(s, avg));
    EXPECT_TRUE(std::isnan(avg));

    DoubleSummary inf = summaryOf<DoubleSummary>(std::vector<double>{kInf, 2});
    ASSERT_TRUE(fpSummaryAverage(inf, avg));
    EXPECT_EQ(avg, kInf);
    EXPECT_EQ(inf.maximum, kInf);
    // Infinities of opposite sign add up to NaN, but the extremes are tracked apart from the sum
    // and keep their real values.
    DoubleSummary both = summaryOf<DoubleSummary>(std::vector<double>{kInf, -kInf});
    EXPECT_TRUE(std::isnan(both.sum));
    EXPECT_EQ(both.minimum, -kInf);
}

}  // namespace
