// The plain NUMWIDTH display of numbers: exact text, rounded positional
// text, scientific notation, '#' fill.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/number/decimal.h"
#include "platform/number/number.h"

namespace {

using znum::Number;
using znum::Status;

std::string shown(const char* value, int width) {
    Number n;
    EXPECT_EQ(znum::numFromText(value, n), Status::ok) << value;
    char buf[300];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(znum::numToText(n, width, buf, sizeof buf), Status::ok) << value;
    EXPECT_EQ(buf[width], '\0');
    return std::string(buf);
}

struct Case {
    const char* value;
    int width;
    const char* text;
};

TEST(NumberDisplay, FieldOfExactlyTheWidth) {
    const Case cases[] = {
        {"42", 10, "        42"},
        {"-42", 10, "       -42"},
        {"0", 10, "         0"},
        {"-0", 3, "  0"},
        {".5", 10, "        .5"},
        {"-.5", 10, "       -.5"},
        {"1234567890", 10, "1234567890"},
        {"-123456789", 10, "-123456789"},
        {"123.25", 2, "##"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(c.value, c.width), c.text) << c.value << " in " << c.width;
}

// A value is shown exactly in a field of its own length: the length of the
// exact text is read from the bytes before the text is written.
TEST(NumberDisplay, ExactTextJustFitsItsLength) {
    const char* values[] = {"12345.6789", "-12345.6789", "1200", "-1200", "120", "1.2", ".012", "-.05",
                            ".0005", "-.0005", "7", "-7", "10", "100.001", "99999999999999999999.5",
                            "-.12345678901234567890123456789012345678", "1e20", "1.5e-9"};
    for (const char* v : values) {
        Number n;
        ASSERT_EQ(znum::numFromText(v, n), Status::ok) << v;
        char text[200];
        char buf[300];
        // The exact text is what the widest field shows, less its padding.
        ASSERT_EQ(znum::numToText(n, 200, buf, sizeof buf), Status::ok);
        std::string exact(buf);
        exact.erase(0, exact.find_first_not_of(' '));
        const int width = static_cast<int>(exact.size());
        ASSERT_EQ(znum::numToText(n, width, text, sizeof text), Status::ok);
        EXPECT_EQ(std::string(text), exact) << v;
    }
}

TEST(NumberDisplay, TooLongValuesRoundOrSwitchToScientific) {
    const Case cases[] = {
        // Integer digits do not fit: scientific, mantissa zeros kept.
        {"12345678901", 10, "1.2346E+10"},
        {"-12345678901", 10, "-1.235E+10"},
        {"1e10", 10, "1.0000E+10"},
        {"99999999999", 10, "1.0000E+11"},
        {"1e100", 10, "1.000E+100"},
        {"1e125", 10, "1.000E+125"},
        {"12345678901", 5, "1E+10"},
        {"12345678901", 6, " 1E+10"},
        {"12345678901", 7, "1.2E+10"},
        // Fractions round to the room left.
        {"123.456789", 6, "123.46"},
        {".333333333333", 10, ".333333333"},
        {"-.3333333333", 10, "-.33333333"},
        {"2.718281828459045", 10, "2.71828183"},
        {"99.96", 4, " 100"},
        {"9.996", 3, " 10"},
        {"1.20000000001", 10, "       1.2"},
        {"142857.142857142857142857142857142857", 10, "142857.143"},
        {"-142857.142857142857142857142857142857", 10, "-142857.14"},
        {".0000123456789", 11, ".0000123457"},
        // Tiny values: whichever keeps more significant digits.
        {".000012345678", 10, ".000012346"},
        {".0000012345", 10, "1.2345E-06"},
        {"1e-20", 10, "1.0000E-20"},
        {"-1e-100", 10, "-1.00E-100"},
        {"1e-130", 10, "1.000E-130"},
        // Nothing scientific fits: rounded positional, then '#'.
        {"1e-20", 4, "   0"},
        {"9.99", 1, "#"},
        {"12345678901", 4, "####"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(c.value, c.width), c.text) << c.value << " in " << c.width;
}

// A tiny value in a wide field keeps every mantissa column, zeros and all,
// however many there are.
TEST(NumberDisplay, WideFieldScientificKeepsEveryColumn) {
    EXPECT_EQ(shown("1.5e-129", 128), "1.5" + std::string(120, '0') + "E-129");
    EXPECT_EQ(shown("-1.5e-129", 128), "-1.5" + std::string(119, '0') + "E-129");
    EXPECT_EQ(shown("1e-130", 90), "1." + std::string(83, '0') + "E-130");
}

TEST(NumberDisplay, EveryThirtyEightDigitValueFitsAWideField) {
    const char* v = "-.12345678901234567890123456789012345678";
    EXPECT_EQ(shown(v, 40), v);
    EXPECT_EQ(shown(v, 41), std::string(" ") + v);
    EXPECT_EQ(shown("12345678901234567890123456789012345678", 38), "12345678901234567890123456789012345678");
}

TEST(NumberDisplay, SizedFieldAndBadArguments) {
    Number n;
    ASSERT_EQ(znum::numFromText("-17636.571428571428571428571428571428571", n), Status::ok);
    char field[22];
    ASSERT_EQ(znum::numToTextSized(n, field, sizeof field), Status::ok);
    EXPECT_EQ(std::strlen(field), 21u);
    EXPECT_STREQ(field, "-17636.57142857142857");
    char small[5];
    EXPECT_EQ(znum::numToText(n, 5, small, sizeof small), Status::bufferTooSmall);
    EXPECT_EQ(znum::numToText(n, 0, small, sizeof small), Status::bufferTooSmall);
    EXPECT_EQ(znum::numToTextSized(n, small, 1), Status::bufferTooSmall);
}

// The fetch's one-step display of an image agrees with reading the image
// and showing the number, for every width, and refuses what the image read
// refuses.
TEST(NumberDisplay, ImageShownInOneStepAsInTwo) {
    const char* values[] = {"0", "42", "-42", ".5", "-.0005", "1200", "-1200", "99999999999999999999.5",
                            "12345678901", "-12345678901", "1e125", "-1e-130", "1e-20",
                            "-17636.571428571428571428571428571428571", ".14285714285714285714285714285714285714"};
    for (const char* v : values) {
        Number n;
        ASSERT_EQ(znum::numFromText(v, n), Status::ok) << v;
        uint8_t image[22] = {};
        size_t size = 0;
        ASSERT_EQ(znum::numToImage(n, image, sizeof image, &size), Status::ok);
        for (int width = 1; width <= 45; ++width) {
            char general[64], fused[64];
            Number back;
            ASSERT_EQ(znum::numFromImage(image, sizeof image, back), Status::ok);
            ASSERT_EQ(znum::numToText(back, width, general, sizeof general), Status::ok);
            ASSERT_EQ(znum::numImageToText(image, sizeof image, width, fused, sizeof fused), Status::ok);
            EXPECT_STREQ(fused, general) << v << " in " << width;
        }
    }
    char out[16];
    const uint8_t badPair[] = {2, 0xC1, 100};
    const uint8_t trailingZero[] = {3, 0xC1, 5, 0};
    const uint8_t emptyImage[] = {0, 0x80};
    const uint8_t shortBuffer[] = {3, 0xC1, 5};
    EXPECT_EQ(znum::numImageToText(badPair, sizeof badPair, 10, out, sizeof out), Status::badNumber);
    EXPECT_EQ(znum::numImageToText(trailingZero, sizeof trailingZero, 10, out, sizeof out), Status::badNumber);
    EXPECT_EQ(znum::numImageToText(emptyImage, sizeof emptyImage, 10, out, sizeof out), Status::badNumber);
    EXPECT_EQ(znum::numImageToText(shortBuffer, sizeof shortBuffer, 10, out, sizeof out), Status::badNumber);
    EXPECT_EQ(znum::numImageToText(nullptr, 22, 10, out, sizeof out), Status::badNumber);
    const uint8_t fine[] = {2, 0xC1, 5};
    EXPECT_EQ(znum::numImageToText(fine, sizeof fine, 10, out, 10), Status::bufferTooSmall);
    EXPECT_EQ(znum::numImageToText(fine, sizeof fine, 0, out, sizeof out), Status::bufferTooSmall);
}

// Bytes checked straight into an image: what numFromBytes and numToImage
// give together.
TEST(NumberDisplay, BytesToImageInOneStep) {
    const char* values[] = {"0", "7", "-7", "123.456", "-1e-130", "1e125",
                            "-.12345678901234567890123456789012345678"};
    for (const char* v : values) {
        Number n;
        ASSERT_EQ(znum::numFromText(v, n), Status::ok) << v;
        uint8_t general[22] = {}, fused[22] = {};
        size_t generalSize = 0, fusedSize = 0;
        ASSERT_EQ(znum::numToImage(n, general, sizeof general, &generalSize), Status::ok);
        ASSERT_EQ(znum::numImageFromBytes(n.data, n.len, fused, sizeof fused, &fusedSize), Status::ok);
        EXPECT_EQ(fusedSize, generalSize) << v;
        EXPECT_EQ(std::memcmp(fused, general, sizeof fused), 0) << v;
        EXPECT_EQ(znum::numImageFromBytes(n.data, n.len, fused, n.len, &fusedSize), Status::bufferTooSmall);
        EXPECT_EQ(fusedSize, 0u);
    }
    const uint8_t bad[] = {0xC1, 5, 0};
    uint8_t out[22];
    size_t size = 9;
    EXPECT_EQ(znum::numImageFromBytes(bad, sizeof bad, out, sizeof out, &size), Status::badNumber);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(znum::numImageFromBytes(nullptr, 2, out, sizeof out, &size), Status::badNumber);
}

// The rounded positional text made straight from the bytes is the one made
// from the decoded value, for every width: carries into a new digit, values
// that round to zero, negatives, and exponents at both ends of the range.
TEST(NumberDisplay, RoundedTextFromBytesAsFromTheDecodedValue) {
    std::vector<std::string> values = {"0", "1", "-1", ".5", "-.5", ".9999999999999", "-.99999999999999999995",
                                       "99999.99999", "9.5", "-9.5", ".05", "1e-20", "-4.9e-7", "1e125", "-1e125",
                                       "1e-130", "-1e-130", "123456789012345678901234567890.12345678",
                                       "-.12345678901234567890123456789012345678", "17636.571428571428571428571",
                                       "5e-11", "0.000123456789", "1000000", "-25000.005"};
    // One seventh of 1 to 3000000 in steps: the fractions of the benchmark.
    for (int i = 1; i < 3000000; i += 7919) {
        znum::Number a, b, q;
        ASSERT_EQ(znum::numFromInt(i, a), Status::ok);
        ASSERT_EQ(znum::numFromInt(7, b), Status::ok);
        ASSERT_EQ(znum::numDivide(a, b, q), Status::ok);
        values.push_back(znum::numToString(q));
        ASSERT_EQ(znum::numNegate(q, q), Status::ok);
        values.push_back(znum::numToString(q));
    }
    for (const std::string& v : values) {
        Number n;
        ASSERT_EQ(znum::numFromText(v, n), Status::ok) << v;
        znum::detail::Dec x;
        znum::detail::decodeChecked(n, x);
        for (int width = 1; width <= 45; ++width) {
            char general[200], fast[200];
            int generalKept = -7, fastKept = -7;
            const int generalLength = znum::detail::fixedFit(x, width, general, &generalKept);
            const int fastLength = znum::detail::fixedFitBytes(n.data, n.len, width, fast, &fastKept);
            ASSERT_EQ(fastLength, generalLength) << v << " in " << width;
            EXPECT_EQ(fastKept, generalKept) << v << " in " << width;
            if (generalLength >= 0) {
                EXPECT_STREQ(fast, general) << v << " in " << width;
            }
        }
    }
}

// The quick display (the exact text, or the fraction rounded to the room
// left, written straight into the field) is the general one wherever it
// takes a value, and it does take the usual ones: whole numbers that fit
// and long fractions at the default width.
TEST(NumberDisplay, QuickDisplayAsTheGeneralOne) {
    std::vector<std::string> values = {"0", "1", "-1", "7", "-7", "10", "-10", "99", "100", "-100", "1200",
                                       "200000", "-3000000", ".5", "-.5", ".05", "-.05", ".0005", "1.5", "-1.5",
                                       "99999.99999", "-99999.99999", "9.5", "-9.5", ".9999999999999",
                                       "-.99999999999999999995", "999999999.5", "9999999999.5", "99.96", "9.996",
                                       "1e-20", "-4.9e-7", ".000012345678", ".0000012345", "5e-11", "1e125",
                                       "-1e125", "1e-130", "-1e-130", "12345678901", "-12345678901", "1e10",
                                       "123456789012345678901234567890.12345678",
                                       "-.12345678901234567890123456789012345678",
                                       "12345678901234567890123456789012345678", "1.20000000001", "-25000.005"};
    for (int i = 1; i < 3000000; i += 7919) {
        Number a, b, q;
        ASSERT_EQ(znum::numFromInt(i, a), Status::ok);
        ASSERT_EQ(znum::numFromInt(7, b), Status::ok);
        ASSERT_EQ(znum::numDivide(a, b, q), Status::ok);
        values.push_back(znum::numToString(q));
        values.push_back(std::to_string(i));
        values.push_back(std::string("-") + std::to_string(i * 10));
    }
    // Random digit strings at random exponents, digits of 9s and 0s weighted
    // in so that carries and trailing zeros come up often.
    std::mt19937 random(20261228);
    const char digitsOf[] = "0123456789999000";
    for (int i = 0; i < 3000; ++i) {
        std::string v = random() % 2 ? "-" : "";
        v += static_cast<char>('1' + random() % 9);
        v += '.';
        const int count = static_cast<int>(random() % 38);
        for (int k = 0; k < count; ++k) v += digitsOf[random() % (sizeof digitsOf - 1)];
        v += 'e';
        v += std::to_string(static_cast<int>(random() % 60) - 30);
        values.push_back(v);
    }
    const int widths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 17, 20, 24, 30, 38, 39, 40, 41, 45, 80, 130, 300};
    int taken = 0;
    for (const std::string& v : values) {
        Number n;
        ASSERT_EQ(znum::numFromText(v, n), Status::ok) << v;
        for (int width : widths) {
            char general[320], quick[320];
            std::memset(quick, 'x', sizeof quick);
            znum::detail::displayGeneral(n.data, n.len, width, general);
            if (!znum::detail::displayQuick(n.data, n.len, width, quick)) continue;
            ++taken;
            EXPECT_STREQ(quick, general) << v << " in " << width;
            EXPECT_EQ(quick[width + 1], 'x') << v << " in " << width;
        }
    }
    EXPECT_GT(taken, 50000);
    const char* usual[] = {"0", "42", "-200000", ".5", "28571.428571428571428571428571428571429",
                           ".14285714285714285714285714285714285714", "-17636.571428571428571428571428571428571"};
    for (const char* v : usual) {
        Number n;
        ASSERT_EQ(znum::numFromText(v, n), Status::ok) << v;
        char out[16];
        EXPECT_TRUE(znum::detail::displayQuick(n.data, n.len, 10, out)) << v;
    }
}

}  // namespace
