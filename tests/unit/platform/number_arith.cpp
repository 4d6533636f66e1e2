// The server number: canonical bytes, text/integer/double conversions and
// 38-digit decimal arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/number/number.h"

namespace {

using znum::Number;
using znum::Status;

// EXPECT rather than ASSERT because a function that returns a value cannot use ASSERT. A text that
// does not parse is recorded as a failure, and the calling test goes on with whatever n then
// holds.
Number num(const char* text) {
    Number n;
    EXPECT_EQ(znum::numFromText(text, n), Status::ok) << text;
    return n;
}

std::string text(const Number& n) { return znum::numToString(n); }

// Keeps input and expected output as separate texts, since many spellings map to one printed form:
// "007.50", for instance, comes back as "7.5".
struct TextCase {
    const char* in;
    const char* canonical;
};

// Canonical text has no leading zero before the point, no trailing zeros after it and no sign on
// zero. A value too small for the range is read as zero with status ok, not refused: 1e-130
// survives while 1e-131 becomes "0".
TEST(NumberText, ReadsAndPrintsCanonicalText) {
    const TextCase cases[] = {
        {"-12.5e3", "-12500"}, {" 42 ", "42"}, {".5", ".5"}, {"-.5", "-.5"},
        {"-0.5", "-.5"}, {"1E+10", "10000000000"}, {"0", "0"}, {"-0", "0"},
        {"+0.000", "0"}, {"007.50", "7.5"}, {"5.", "5"}, {"1e-130", "1E-130"},
        {"1e-131", "0"}, {"9.99e125", "9.99E+125"}, {"-.000123", "-.000123"},
        {"123.456", "123.456"}, {"1e0", "1"}, {"2.5E-3", ".0025"},
        // 39 digits: the 39th rounds the 38th half away from zero.
        {"123456789012345678901234567890123456789", "123456789012345678901234567890123456790"},
        {"-123456789012345678901234567890123456785", "-123456789012345678901234567890123456790"},
        {"123456789012345678901234567890123456784", "123456789012345678901234567890123456780"},
        {"99999999999999999999999999999999999999.5", "100000000000000000000000000000000000000"},
        // Far more digits than kept, and a long run of zeros.
        {"0.00000000000000000000000000000000000000000000000001", ".00000000000000000000000000000000000000000000000001"},
        {"1e100", "1E+100"},
        {"-1.5e-120", "-1.5E-120"},
    };
    for (const auto& c : cases) {
        Number n;
        ASSERT_EQ(znum::numFromText(c.in, n), Status::ok) << c.in;
        EXPECT_EQ(text(n), c.canonical) << c.in;
    }
}

// Without the third argument the whole text must be a number, apart from blanks around it. "12abc"
// is therefore refused here, while the same text passes in the next test, which asks for the
// consumed length.
TEST(NumberText, RefusesWhatIsNotANumber) {
    const char* bad[] = {"", "  ", "abc", "1.2.3", "--1", "+-1", "1e", "1e+", "+", ".", "1 2",
                         "12abc", "$5", "1,000", "e5"};
    for (const char* t : bad) {
        Number n;
        EXPECT_EQ(znum::numFromText(t, n), Status::badText) << t;
    }
    Number n;
    // The largest decimal exponent is 125, so 9.99e125 fits and 1e126 is the first power of ten
    // that does not.
    EXPECT_EQ(znum::numFromText("1e126", n), Status::overflow);
    // An exponent of fifteen digits does not fit 32 bits. Reading it must not wrap round to a
    // small exponent, or this text would pass for an ordinary number. With a minus sign in the
    // exponent the same length must end as zero, as any underflow does.
    EXPECT_EQ(znum::numFromText("-1e999999999999999", n), Status::overflow);
    ASSERT_EQ(znum::numFromText("1e-999999999999999", n), Status::ok);
    EXPECT_TRUE(znum::numIsZero(n));
}

// Leading blanks count as consumed and trailing ones do not: "  -3.5e2xyz" gives 2 blanks plus 6
// characters, so 8, and "42 " gives 2. An exponent letter counts only when digits follow it, so
// "1e+x" stops after the 1.
TEST(NumberText, ConsumedStopsAtTheFirstByteThatIsNotPartOfTheNumber) {
    struct { const char* in; size_t used; } cases[] = {
        {"12abc", 2}, {"  -3.5e2xyz", 8}, {"1e", 1}, {"7.", 2}, {"1e+x", 1}, {"42 ", 2},
    };
    for (const auto& c : cases) {
        Number n;
        // Starts at a value no case expects, so a call that never writes the count is noticed.
        size_t used = 99;
        ASSERT_EQ(znum::numFromText(c.in, n, &used), Status::ok) << c.in;
        EXPECT_EQ(used, c.used) << c.in;
    }
    Number n;
    size_t used = 99;
    EXPECT_EQ(znum::numFromText("x1", n, &used), Status::badText);
    // A refused text still writes the count, and sets it to zero.
    EXPECT_EQ(used, 0u);
}

// Compares whole records, not just the first len bytes. The bytes behind the used part must
// therefore also be the same for equal values, whichever way the value was made.
TEST(NumberBytes, EqualValuesHaveIdenticalRecords) {
    const char* same[][3] = {
        {"1.50", "1.5", "15e-1"}, {"0", "-0", "0e99"}, {"100", "1e2", "100.000"},
        {"-.25", "-0.250", "-25E-2"},
    };
    for (const auto& group : same) {
        Number a = num(group[0]), b = num(group[1]), c = num(group[2]);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << group[0] << " vs " << group[1];
        EXPECT_EQ(std::memcmp(&a, &c, sizeof a), 0) << group[0] << " vs " << group[2];
    }
    // Computed values come out in the same form as read ones.
    Number sum;
    // 75 + 75 carries into a new leading pair: the sum is stored as exponent byte 0xC1 with the
    // pairs 1 and 50, exactly as reading "1.5" stores it.
    ASSERT_EQ(znum::numAdd(num("0.75"), num("0.75"), sum), Status::ok);
    Number expected = num("1.5");
    EXPECT_EQ(std::memcmp(&sum, &expected, sizeof sum), 0);
    Number diff;
    // Cancelling to nothing must give the one form of zero, with no exponent or digits left over
    // from the operands.
    ASSERT_EQ(znum::numSubtract(num("5"), num("5"), diff), Status::ok);
    Number zero = znum::numZero();
    EXPECT_EQ(std::memcmp(&diff, &zero, sizeof diff), 0);
}

// Digits are stored in base-100 pairs aligned on the decimal point. 38 digits fill 19 pairs when
// aligned and 20 when not: 37 digits before the point and one after need a first pair of 01 and a
// last pair of 80. With the exponent byte that makes 21, and the image adds a length byte.
TEST(NumberBytes, FitIn22BytesAtEveryExponentParity) {
    // 38 digits starting at an odd and an even exponent.
    for (const char* t : {"1234567890123456789012345678901234567.8", "12345678901234567890123456789012345678",
                          "-9.9999999999999999999999999999999999999e125", "1.0000000000000000000000000000000000001e-129"}) {
        Number n = num(t);
        EXPECT_LE(n.len, 21) << t;
        uint8_t image[22];
        size_t size = 0;
        ASSERT_EQ(znum::numToImage(n, image, sizeof image, &size), Status::ok);
        EXPECT_LE(size, 22u);
        Number back;
        // Passes the size of the whole buffer, not the size just written. The length byte at the
        // front decides how much is read, so spare room behind the number does no harm.
        ASSERT_EQ(znum::numFromImage(image, sizeof image, back), Status::ok);
        EXPECT_EQ(back, n) << t;
    }
}

// Holds for non-negative values only. Negative pairs are stored as 99 minus the pair, so -1 is
// 0x3E 98 and -1.5 is 0x3E 98 49; a plain byte comparison would put -1 first.
TEST(NumberBytes, BytewiseOrderOfNonNegativeValuesIsNumericOrder) {
    const char* ascending[] = {"0", "1e-130", ".0001", ".1", ".1000001", ".11", "1", "1.5", "10", "99", "100", "1e125"};
    for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
        Number a = num(ascending[i]), b = num(ascending[i + 1]);
        size_t n = std::min(a.len, b.len);
        int c = std::memcmp(a.data, b.data, n);
        // When one form is a prefix of the other, the shorter is the smaller. Zero is the single
        // byte 0x80 and 1e-130 is 0x80 1, so their first bytes tie and only the length separates
        // them. The same goes for 1 and 1.5.
        bool less = c < 0 || (c == 0 && a.len < b.len);
        EXPECT_TRUE(less) << ascending[i] << " < " << ascending[i + 1];
    }
}

TEST(NumberBytes, RefusesImagesThatAreNotCanonical) {
    Number n = num("12.34");
    // The source bytes lie inside the output record, so the call has to cope with input and output
    // being the same memory.
    ASSERT_EQ(znum::numFromBytes(n.data, n.len, n), Status::ok);
    Number out;
    // A trailing zero pair, a leading zero pair, a pair above 99, zero with a tail.
    uint8_t trailing[] = {0xC1, 12, 34, 0};
    uint8_t leading[] = {0xC2, 0, 12, 34};
    uint8_t bigPair[] = {0xC1, 100};
    uint8_t zeroTail[] = {0x80, 0};
    // An exponent byte with no pairs has no digits. Only 0x80, the form of zero, may stand alone.
    uint8_t lonely[] = {0xC1};
    EXPECT_EQ(znum::numFromBytes(trailing, sizeof trailing, out), Status::badNumber);
    EXPECT_EQ(znum::numFromBytes(leading, sizeof leading, out), Status::badNumber);
    EXPECT_EQ(znum::numFromBytes(bigPair, sizeof bigPair, out), Status::badNumber);
    EXPECT_EQ(znum::numFromBytes(zeroTail, sizeof zeroTail, out), Status::badNumber);
    EXPECT_EQ(znum::numFromBytes(lonely, sizeof lonely, out), Status::badNumber);
    EXPECT_EQ(znum::numFromBytes(nullptr, 0, out), Status::badNumber);
    // One byte more than the 21 that an exponent byte and 20 pairs can take. The zero pairs at its
    // end would be refused as well.
    uint8_t tooLong[22] = {0xC1, 1};
    EXPECT_EQ(znum::numFromBytes(tooLong, sizeof tooLong, out), Status::badNumber);
    // The length byte announces 5 bytes but only 2 follow, so reading must stop at the size given
    // by the caller.
    uint8_t shortImage[] = {5, 0xC1, 1};
    EXPECT_EQ(znum::numFromImage(shortImage, sizeof shortImage, out), Status::badNumber);
    // An empty record is refused by every operation.
    Number empty;
    Number r;
    int cmp = 0;
    EXPECT_EQ(znum::numAdd(empty, n, r), Status::badNumber);
    EXPECT_EQ(znum::numCompare(n, empty, cmp), Status::badNumber);
    EXPECT_EQ(znum::numToString(empty), "");
    char buf[16];
    EXPECT_EQ(znum::numToText(empty, 10, buf, sizeof buf), Status::badNumber);
}

TEST(NumberBytes, EveryShortImageIsRefusedOrCanonical) {
    // Every one- and two-byte image, and three-byte images over a spread of
    // second bytes: accepted ones re-encode to themselves and print.
    auto probe = [](const uint8_t* b, size_t n) {
        Number out;
        if (znum::numFromBytes(b, n, out) != Status::ok) return;
        ASSERT_EQ(out.len, n);
        ASSERT_EQ(std::memcmp(out.data, b, n), 0);
        // Going through text and back catches a form that was accepted although the same value is
        // normally written with other bytes.
        Number again;
        ASSERT_EQ(znum::numFromText(znum::numToString(out), again), Status::ok);
        ASSERT_EQ(again, out);
    };
    for (int a = 0; a < 256; ++a) {
        uint8_t one[1] = {static_cast<uint8_t>(a)};
        probe(one, 1);
        for (int b = 0; b < 256; ++b) {
            uint8_t two[2] = {static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
            probe(two, 2);
            // The third byte takes 0, 51, 102, 153, 204 and 255. This covers a zero pair, an
            // ordinary pair and values above 99 without trying all 16 million combinations.
            for (int c = 0; c < 256; c += 51) {
                uint8_t three[3] = {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c)};
                probe(three, 3);
            }
        }
    }
}

TEST(NumberConvert, Integers) {
    // INT64_MIN matters because its magnitude, 9223372036854775808, does not fit in int64_t, so
    // simply negating it first would overflow.
    const int64_t values[] = {0, 1, -1, 42, 1000000, INT64_MAX, INT64_MIN, -9876543210LL};
    for (int64_t v : values) {
        Number n;
        ASSERT_EQ(znum::numFromInt(v, n), Status::ok);
        EXPECT_EQ(text(n), std::to_string(v));
        // 7 is not among the values, so an output that was never written fails the comparison,
        // even for 0.
        int64_t back = 7;
        ASSERT_EQ(znum::numToInt(n, back), Status::ok);
        EXPECT_EQ(back, v);
    }
    // Conversion drops the fraction toward zero: -2.9 gives -2, where rounding down would give -3.
    struct { const char* in; int64_t out; } truncated[] = {{"2.9", 2}, {"-2.9", -2}, {".999", 0}, {"-1e-100", 0}};
    for (const auto& c : truncated) {
        int64_t v = 7;
        ASSERT_EQ(znum::numToInt(num(c.in), v), Status::ok) << c.in;
        EXPECT_EQ(v, c.out) << c.in;
    }
    int64_t v = 0;
    // Each refused value is exactly one beyond the end of the range, so a check that is off by one
    // shows up here.
    EXPECT_EQ(znum::numToInt(num("9223372036854775808"), v), Status::outOfRange);
    EXPECT_EQ(znum::numToInt(num("-9223372036854775809"), v), Status::outOfRange);
    EXPECT_EQ(znum::numToInt(num("1e100"), v), Status::outOfRange);
    uint32_t u = 0;
    ASSERT_EQ(znum::numToUint32(num("4294967295"), u), Status::ok);
    EXPECT_EQ(u, 4294967295u);
    EXPECT_EQ(znum::numToUint32(num("4294967296"), u), Status::outOfRange);
    EXPECT_EQ(znum::numToUint32(num("-1"), u), Status::outOfRange);
}

// A double is taken by its shortest text that reads back as the same double, not by its exact
// binary value. 0.1 gives .1, and a third gives 16 threes rather than 38 digits of the binary
// fraction.
TEST(NumberConvert, Doubles) {
    struct { double in; const char* out; } cases[] = {
        {0.1, ".1"}, {-2.5, "-2.5"}, {1.0 / 3, ".3333333333333333"}, {1e22, "10000000000000000000000"},
        {123456.789, "123456.789"}, {0.0, "0"}, {-0.0, "0"}, {1e-300, "0"}, {5e-324, "0"},
    };
    for (const auto& c : cases) {
        Number n;
        ASSERT_EQ(znum::numFromDouble(c.in, n), Status::ok) << c.in;
        EXPECT_EQ(text(n), c.out) << c.in;
    }
    Number n;
    // NaN and infinity have no numeric value and are an invalid operation. A finite double that is
    // merely too large, such as 1e300, is an overflow.
    EXPECT_EQ(znum::numFromDouble(std::numeric_limits<double>::quiet_NaN(), n), Status::invalidOperation);
    EXPECT_EQ(znum::numFromDouble(std::numeric_limits<double>::infinity(), n), Status::invalidOperation);
    EXPECT_EQ(znum::numFromDouble(1e300, n), Status::overflow);

    for (const char* t : {"0.1", "-2.5", "1e125", "1e-130", "123456789012345678901234567890", ".3333333333333333"}) {
        double d = 0;
        ASSERT_EQ(znum::numToDouble(num(t), d), Status::ok);
        // Exact equality is intended: the result must be the very double strtod picks for the same
        // text, even for 30 digits, which a double cannot hold.
        EXPECT_EQ(d, std::strtod(t, nullptr)) << t;
    }
}

// op is one of + - * / or s for square root; with s only a is used.
struct ArithCase {
    char op;
    const char* a;
    const char* b;
    const char* result;
};

// Anything but the four signs falls through to the square root, which ignores b.
Status apply(char op, const Number& a, const Number& b, Number& r) {
    switch (op) {
    case '+': return znum::numAdd(a, b, r);
    case '-': return znum::numSubtract(a, b, r);
    case '*': return znum::numMultiply(a, b, r);
    case '/': return znum::numDivide(a, b, r);
    default: return znum::numSqrt(a, r);
    }
}

// Rounding applies to significant digits, not decimal places. 1e38 - 1 is 38 nines and stays
// exact, while 1e39 - 1 would need 39 nines and rounds back up to 1e39. A product below the range,
// 1e-70 times 1e-70, becomes zero without an error.
TEST(NumberArith, ResultsRoundToThirtyEightDigits) {
    const ArithCase cases[] = {
        {'+', "1", "1", "2"},
        {'+', ".1", ".2", ".3"},
        {'+', "99999999999999999999999999999999999999", "1", "100000000000000000000000000000000000000"},
        {'-', "1e38", "1", "99999999999999999999999999999999999999"},
        {'-', "1e39", "1", "1000000000000000000000000000000000000000"},
        {'+', "5e-130", "5e-130", "1E-129"},
        {'-', "1", ".00000000000000000000000000000000000001", ".99999999999999999999999999999999999999"},
        {'-', "1", "1e-50", "1"},
        {'+', "1e40", "10", "10000000000000000000000000000000000000000"},
        {'+', "1e40", "1e100", "1E+100"},
        {'-', ".1", ".09999999999999999999999999999999999999", ".00000000000000000000000000000000000001"},
        {'-', "-5", "-5", "0"},
        {'+', "-1.5", "1", "-.5"},
        {'*', "123.456", "-2", "-246.912"},
        {'*', "12345678901234567890123456789012345678", "9", "111111110111111111011111111101111111100"},
        {'*', "99999999999999999999999999999999999999", "99999999999999999999999999999999999999",
         "9.9999999999999999999999999999999999998E+75"},
        {'*', "1e-70", "1e-70", "0"},
        {'*', "0", "-5", "0"},
        {'/', "1", "3", ".33333333333333333333333333333333333333"},
        {'/', "2", "3", ".66666666666666666666666666666666666667"},
        {'/', "-2", "3", "-.66666666666666666666666666666666666667"},
        {'/', "1", "7", ".14285714285714285714285714285714285714"},
        {'/', "123.456", "-.007", "-17636.571428571428571428571428571428571"},
        {'/', "1", "1e-125", "1E+125"},
        {'/', "1e-130", "10", "0"},
        {'/', "10", "4", "2.5"},
        // Divisors of 18 digits and of 19, on either side of the short road.
        {'/', "1", "999999999999999999", ".000000000000000001000000000000000001000000000000000001"},
        {'/', "1", "9999999999999999999", ".00000000000000000010000000000000000001"},
        {'/', "123456789012345678901234567890", "999999999999999989", "123456789012.34568025925924702580248285"},
        {'/', "-7", "123456789012345678", "-.000000000000000056700000510300005057640049703220488802"},
        {'s', "2", "", "1.4142135623730950488016887242096980786"},
        {'s', "3", "", "1.7320508075688772935274463415058723669"},
        {'s', "10", "", "3.1622776601683793319988935444327185337"},
        {'s', "100", "", "10"},
        {'s', ".0004", "", ".02"},
        {'s', "1e-129", "", "3.1622776601683793319988935444327185337E-65"},
        {'s', "0", "", "0"},
    };
    for (const auto& c : cases) {
        Number a = num(c.a);
        // A square root has no second operand to read, so zero is passed in its place.
        Number b = c.op == 's' ? znum::numZero() : num(c.b);
        Number r;
        ASSERT_EQ(apply(c.op, a, b, r), Status::ok) << c.a << ' ' << c.op << ' ' << c.b;
        EXPECT_EQ(text(r), c.result) << c.a << ' ' << c.op << ' ' << c.b;
    }
}

// Zero divided by zero counts as divideByZero, not as invalidOperation, so the divisor is what
// decides the status.
TEST(NumberArith, ErrorsComeBackAsStatuses) {
    Number r;
    EXPECT_EQ(znum::numDivide(num("1"), znum::numZero(), r), Status::divideByZero);
    EXPECT_EQ(znum::numDivide(znum::numZero(), znum::numZero(), r), Status::divideByZero);
    EXPECT_EQ(znum::numSqrt(num("-2"), r), Status::invalidOperation);
    EXPECT_EQ(znum::numMultiply(num("1e100"), num("1e30"), r), Status::overflow);
    // The last of the 38 nines is worth 1e88. Adding 1e88 carries through all of them and gives
    // 1e126, so the range has to be checked after the carry, not on the operands.
    EXPECT_EQ(znum::numAdd(num("9.9999999999999999999999999999999999999e125"), num("1e88"), r), Status::overflow);
    EXPECT_EQ(znum::numDivide(num("1e125"), num("1e-10"), r), Status::overflow);
}

// Both operands and the output are the same record, so an operation must finish reading its
// operands before it writes the result.
TEST(NumberArith, OutputMayAliasAnOperand) {
    Number a = num("1.5");
    ASSERT_EQ(znum::numMultiply(a, a, a), Status::ok);
    EXPECT_EQ(text(a), "2.25");
    ASSERT_EQ(znum::numAdd(a, a, a), Status::ok);
    EXPECT_EQ(text(a), "4.5");
}

TEST(NumberArith, NegateAbsRoundTruncCompare) {
    Number r;
    ASSERT_EQ(znum::numNegate(znum::numZero(), r), Status::ok);
    EXPECT_EQ(r, znum::numZero());   // no negative zero
    ASSERT_EQ(znum::numNegate(num("2.5"), r), Status::ok);
    EXPECT_EQ(text(r), "-2.5");
    ASSERT_EQ(znum::numAbs(num("-2.5"), r), Status::ok);
    EXPECT_EQ(text(r), "2.5");

    // Negative places work to the left of the point: 99999 at -5 is rounded to a multiple of
    // 100000, giving 100000, and truncated to 0. More places than the value has leave it
    // unchanged, and -.0049 at 2 places becomes plain zero without a sign.
    struct { const char* in; int places; const char* rounded; const char* truncated; } cases[] = {
        {"2.5", 0, "3", "2"},          {"-2.5", 0, "-3", "-2"},       {"1234.5678", 2, "1234.57", "1234.56"},
        {"1234.5678", -2, "1200", "1200"}, {".4", 0, "0", "0"},        {"-1.99", 0, "-2", "-1"},
        {"9.995", 2, "10", "9.99"},    {"-.0049", 2, "0", "0"},        {"5e-131", 0, "0", "0"},
        {"99999", -5, "100000", "0"},  {"1", 5000, "1", "1"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(znum::numRound(num(c.in), c.places, r), Status::ok) << c.in;
        EXPECT_EQ(text(r), c.rounded) << c.in << " round " << c.places;
        ASSERT_EQ(znum::numTrunc(num(c.in), c.places, r), Status::ok) << c.in;
        EXPECT_EQ(text(r), c.truncated) << c.in << " trunc " << c.places;
    }
    // Rounding to a multiple of 1e125 lifts 9.9999e125 to 1e126, which is out of range, so even
    // rounding can overflow.
    EXPECT_EQ(znum::numRound(num("9.9999e125"), -125, r), Status::overflow);

    const char* ascending[] = {"-1e125", "-2", "-1.5", "-1", "-1e-130", "0", "1e-130", ".5", "1", "1.5", "1.51", "2", "1e125"};
    for (size_t i = 0; i < std::size(ascending); ++i) {
        for (size_t j = 0; j < std::size(ascending); ++j) {
            int c = 9;
            ASSERT_EQ(znum::numCompare(num(ascending[i]), num(ascending[j]), c), Status::ok);
            // Every value meets every other in both orders and itself. The answer must be exactly
            // -1, 0 or 1; the 9 set beforehand exposes an output left unwritten.
            EXPECT_EQ(c, i < j ? -1 : i > j ? 1 : 0) << ascending[i] << " vs " << ascending[j];
        }
    }
}

TEST(NumberArith, MatchesDoubleArithmeticOnManyOperands) {
    // Integers below 2^53 are exact in both; every operation must agree.
    const int64_t xs[] = {0, 1, -1, 7, -13, 255, 4096, -99999, 123456789, -2147483648LL, 4503599627370495LL};
    for (int64_t a : xs) {
        for (int64_t b : xs) {
            Number na, nb, r;
            znum::numFromInt(a, na);
            znum::numFromInt(b, nb);
            int64_t v = 0;
            ASSERT_EQ(znum::numAdd(na, nb, r), Status::ok);
            ASSERT_EQ(znum::numToInt(r, v), Status::ok);
            EXPECT_EQ(v, a + b);
            ASSERT_EQ(znum::numSubtract(na, nb, r), Status::ok);
            ASSERT_EQ(znum::numToInt(r, v), Status::ok);
            EXPECT_EQ(v, a - b);
            if (b != 0) {
                ASSERT_EQ(znum::numDivide(na, nb, r), Status::ok);
                ASSERT_EQ(znum::numToInt(r, v), Status::ok);
                // The quotient is rounded to 38 digits, yet truncating it is still right. A
                // fraction that is not whole lies at least 1/|b| from the next integer, over 2e-16
                // here, far more than the rounding error, so 6.99 never turns into 7.
                EXPECT_EQ(v, a / b) << a << " / " << b;   // both truncate toward zero
                Number back;
                ASSERT_EQ(znum::numMultiply(r, nb, back), Status::ok);
                double d = 0;
                znum::numToDouble(back, d);
                // For a nonzero a this tolerance is smaller than the gap between neighbouring
                // doubles, so d must in effect equal a. The digits lost in a case like 7 / -13 *
                // -13 vanish when the product is converted to double.
                EXPECT_NEAR(d, static_cast<double>(a), std::fabs(static_cast<double>(a)) * 1e-30 + 1e-30);
            }
        }
    }
}

}  // namespace

namespace {

// The exponent's answer against the arithmetic one, over values of every
// sign, length and magnitude the form holds and powers on both sides of each.
TEST(NumberMagnitude, BelowPowerOfTenAgreesWithComparingTheAbsoluteValue) {
    // A fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 random(20261228);
    auto digits = [&](int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s.push_back(static_cast<char>('0' + random() % 10));
        // Keeps the first digit from being zero, so the text really has count significant digits.
        if (s[0] == '0') s[0] = '1' + random() % 9;
        return s;
    };
    int checked = 0;
    for (int round = 0; round < 1500; ++round) {
        std::string text = (random() % 2 ? "-" : "") + digits(1 + static_cast<int>(random() % 38)) + "E" +
                           std::to_string(static_cast<int>(random() % 250) - 125);
        Number a, absA;
        // Long digit strings with a high exponent go past the range, for example 38 digits with
        // E100, and are skipped.
        if (znum::numFromText(text, a) != Status::ok || znum::numIsZero(a)) continue;
        ASSERT_EQ(znum::numAbs(a, absA), Status::ok);
        for (int k = -130; k <= 126; ++k) {
            Number limit;
            // 1E126 cannot be held as a number, so the last k is passed over and 256 limits remain
            // for each value.
            if (znum::numFromText("1E" + std::to_string(k), limit) != Status::ok) continue;
            int cmp = 0;
            ASSERT_EQ(znum::numCompare(absA, limit, cmp), Status::ok);
            // The bound is strict: a value equal to 1E5 is not below it.
            ASSERT_EQ(znum::numBelowPowerOfTen(a, k), cmp < 0) << text << " against 1E" << k;
            ++checked;
        }
    }
    // Guards against the skips above emptying the test. At most 1500 times 256, or 384000,
    // comparisons are possible.
    EXPECT_GT(checked, 100000);
    EXPECT_TRUE(znum::numBelowPowerOfTen(num("0"), -130));
    // The function returns a bool and cannot report a bad record, so it answers false.
    EXPECT_FALSE(znum::numBelowPowerOfTen(Number{}, 5));   // no byte form at all
}

}  // namespace
