// Conversions into the number: integers and doubles by their direct roads
// must give exactly the byte form the text road gives, and byte forms are
// taken or refused exactly as decoding them decides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/number/decimal.h"
#include "platform/number/number.h"

namespace {

using znum::Number;
using znum::Status;

// Takes the length explicitly because a form may contain zero bytes: 10001 is 0xC3 1 0 1. Bytes
// behind len are not compared.
std::string bytesOf(const Number& n) { return std::string(reinterpret_cast<const char*>(n.data), n.len); }

void expectIntAgrees(int64_t v) {
    Number direct, viaText;
    ASSERT_EQ(znum::numFromInt(v, direct), Status::ok) << v;
    ASSERT_EQ(znum::numFromText(std::to_string(v), viaText), Status::ok) << v;
    EXPECT_EQ(bytesOf(direct), bytesOf(viaText)) << v;
}

// The statuses must agree before the bytes are looked at, so a double out of range has to fail the
// same way on both roads. hexfloat prints the exact value, which rounded decimals would hide.
void expectDoubleAgrees(double v) {
    Number direct, general;
    Status a = znum::numFromDouble(v, direct);
    Status b = znum::detail::numFromDoubleText(v, general);
    ASSERT_EQ(a, b) << v;
    if (a == Status::ok) {
        EXPECT_EQ(bytesOf(direct), bytesOf(general)) << std::hexfloat << v;
    }
}

TEST(NumberDirectRoads, IntegersMatchTheirText) {
    // Values with trailing zeros check that whole zero pairs are dropped but a zero within a pair
    // stays: 1200 is 0xC2 12, while 1230 is 0xC2 12 30.
    const int64_t cases[] = {0,          1,           -1,         9,          10,         99,
                             100,        101,         1200,       1230,       -1230,      123456789,
                             1000000000, -1000000000, 4294967296, INT64_MAX,  INT64_MIN,  INT64_MIN + 1,
                             999999999999999999,      -100000000000000000};
    for (int64_t v : cases) expectIntAgrees(v);
    std::mt19937_64 rng(7);
    for (int i = 0; i < 4000; ++i) {
        int64_t v = static_cast<int64_t>(rng());
        // Random 64-bit values nearly all have 18 or 19 digits. Shifting by 0 to 62 bits spreads
        // them over the shorter lengths too.
        expectIntAgrees(v >> (i % 63));
    }
}

TEST(NumberDirectRoads, DoublesMatchTheirShortestText) {
    // Several cases sit where the spacing of doubles changes: at 2^51 halves still exist, from
    // 2^52 on only whole numbers do, and 9007199254740993 is itself rounded to ...992. Others,
    // such as 0.1 + 0.2, need all 17 digits: 0.30000000000000004.
    const double cases[] = {0.0,
                            -0.0,
                            1.25,
                            -1.25,
                            0.1,
                            0.3,
                            0.1 + 0.2,
                            1.0 / 3.0,
                            2.0 / 3.0,
                            123456.78,
                            -99999.99,
                            1e15,
                            1e16,
                            1e22,
                            1e23,
                            4503599627370496.0,          // 2^52
                            2251799813685248.5,
                            2251799813685247.5,
                            9007199254740993.0,
                            1e-7,
                            1.5e-15,
                            1e-16,
                            5e-324,
                            2.2250738585072014e-308,
                            1.7976931348623157e308,
                            12345678901234.5,
                            0.000123,
                            3.14159265358979,
                            std::nextafter(10.0, 11.0),
                            std::nextafter(1.0, 0.0)};
    for (double v : cases) expectDoubleAgrees(v);
    // Amounts as tables hold them, and arbitrary bit patterns.
    for (int i = -3000; i < 3000; ++i) {
        expectDoubleAgrees(i * 1.25);
        expectDoubleAgrees(i * 0.01);
        expectDoubleAgrees(i / 1000.0);
        // Sums like this one often land just beside a short decimal, so they need long texts where
        // the multiples of 1.25 above are exact.
        expectDoubleAgrees(i * 0.1 + 0.2);
    }
    std::mt19937_64 rng(11);
    for (int i = 0; i < 4000; ++i) {
        uint64_t bits = rng();
        double v;
        // Any bit pattern may come up, so many values lie far outside the range and test that both
        // roads agree on overflow and on zero. Infinities and NaN are skipped here and checked
        // below.
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v)) expectDoubleAgrees(v);
        expectDoubleAgrees(static_cast<double>(static_cast<int64_t>(bits >> (i % 60))) / 100.0);
    }
    Number n;
    EXPECT_EQ(znum::numFromDouble(std::numeric_limits<double>::infinity(), n), Status::invalidOperation);
    EXPECT_EQ(znum::numFromDouble(std::nan(""), n), Status::invalidOperation);
}

TEST(NumberDirectRoads, ByteFormsAreTakenExactlyWhenTheyDecode) {
    // The reference: a form is canonical when the value its pairs spell out,
    // written as text and read back, gives the same bytes.
    auto canonical = [](const uint8_t* bytes, size_t length) {
        if (length == 0 || length > znum::kNumberDataBytes) return false;
        if (length == 1) return bytes[0] == 0x80;
        bool neg = bytes[0] < 0x80;
        // Negative forms mirror positive ones: 0xC1 12 34 is 12.34 and 0x3E 87 65 is -12.34, with
        // exponent 0x3F - 0x3E = 1 and pairs 99 - 87 and 99 - 65.
        int e100 = neg ? 0x3F - bytes[0] : bytes[0] - 0xC0;
        std::string text = neg ? "-0." : "0.";
        for (size_t k = 1; k < length; ++k) {
            int p = neg ? 99 - bytes[k] : bytes[k];
            if (p < 0 || p > 99) return false;
            text += static_cast<char>('0' + p / 10);
            text += static_cast<char>('0' + p % 10);
        }
        text += 'E';
        // The exponent counts steps of 100, hence twice as many powers of ten.
        text += std::to_string(2 * e100);
        Number n;
        if (znum::numFromText(text, n) != Status::ok) return false;
        return n.len == length && std::memcmp(n.data, bytes, length) == 0;
    };
    auto check = [&](const uint8_t* bytes, size_t length) {
        Number n;
        bool taken = znum::numFromBytes(bytes, length, n) == Status::ok;
        ASSERT_EQ(taken, canonical(bytes, length)) << length;
        if (taken) {
            EXPECT_EQ(bytesOf(n), std::string(reinterpret_cast<const char*>(bytes), length));
        }
        // Builds the expected image by hand, length byte first, so both ways of making an image
        // are held against something independent of them.
        uint8_t image[23] = {static_cast<uint8_t>(length)};
        if (length <= 22) std::memcpy(image + 1, bytes, length);
        size_t size = 0;
        uint8_t out[23];
        // The one-step image takes the same forms and copies them whole.
        uint8_t fused[23] = {};
        ASSERT_EQ(znum::numImageFromBytes(bytes, length, fused, sizeof fused, &size) == Status::ok, taken) << length;
        if (taken) {
            EXPECT_EQ(size, length + 1);
            EXPECT_EQ(std::memcmp(fused, image, length + 1), 0);
        }
        if (taken) {
            // Its display in a wide field is its plain text, right-aligned.
            znum::detail::Dec x;
            ASSERT_EQ(znum::detail::decode(n, x), Status::ok);
            char plain[192], shown[200];
            int plainLength = znum::detail::plainText(x, plain);
            // Only texts that fit the 60 columns can be shown in full; 12.34 gets 55 blanks in
            // front.
            if (plainLength <= 60) {
                ASSERT_EQ(znum::numToText(n, 60, shown, sizeof shown), Status::ok);
                EXPECT_EQ(std::string(shown), std::string(static_cast<size_t>(60 - plainLength), ' ') + plain);
            }
            ASSERT_EQ(znum::numFromImage(image, length + 1, n), Status::ok);
            ASSERT_EQ(znum::numToImage(n, out, sizeof out, &size), Status::ok);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size),
                      std::string(reinterpret_cast<char*>(image), length + 1));
        }
    };
    // Every value of 38 digits, the extremes and zero have canonical forms.
    for (const char* text : {"12345678901234567890123456789012345678", "-12345678901234567890123456789012345678",
                             "0", "1", "-1", "0.5", "-0.05", "1E125", "-1E-130", "9.9E125", "1234.5"}) {
        Number n;
        ASSERT_EQ(znum::numFromText(text, n), Status::ok) << text;
        check(n.data, n.len);
    }
    std::mt19937 rng(3);
    uint8_t bytes[22];
    for (int i = 0; i < 20000; ++i) {
        // Lengths run to 22, one more than a form can have, so overlong input is tried as well.
        size_t length = 1 + rng() % 22;
        for (size_t k = 0; k < length; ++k) {
            // Mostly pair values, so that many forms get past the first checks.
            unsigned r = rng();
            // The low four bits of r choose the kind of byte and the higher bits supply it. The
            // first byte is unrestricted, and about one in 16 of the others may exceed 99.
            bytes[k] = static_cast<uint8_t>(k == 0 || r % 16 == 0 ? r >> 8 : (r >> 8) % 100);
        }
        check(bytes, length);
    }
}

}  // namespace
