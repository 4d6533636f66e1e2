// Remainders, whole powers and significant-digit rounding of the server
// number against an exact reference: whole numbers of any length (base 1e9
// limbs) carried through the definitions, rounded once at the end by the
// number's own reading of the exact digits.  Random operands come from a
// fixed seed; the cases the engine met wrong stand first.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/number/number.h"

namespace {

using znum::Number;
using znum::Status;

// A whole number >= 0, least significant limb first.
struct Whole {
    // Zero is the empty vector, and a high zero limb must never remain: compare() decides by limb
    // count first, so {5, 0} would rank above {7}.
    std::vector<uint32_t> limb;   // base 1e9, no high zero limbs

    // Nine decimal digits per limb keep text conversion a matter of slicing. A limb product plus
    // an old limb and a carry stays below 1e18, well inside uint64_t.
    static constexpr uint32_t kBase = 1000000000;

    // Slices from the right, so only the top limb can be short: "12345678901" becomes {345678901,
    // 12}. The text must hold digits only; leading zeros are trimmed away and an empty text gives
    // zero.
    static Whole of(const std::string& digits) {
        Whole w;
        for (size_t end = digits.size(); end > 0;) {
            size_t begin = end >= 9 ? end - 9 : 0;
            w.limb.push_back(static_cast<uint32_t>(std::stoul(digits.substr(begin, end - begin))));
            end = begin;
        }
        w.trim();
        return w;
    }
    void trim() {
        while (!limb.empty() && limb.back() == 0) limb.pop_back();
    }
    bool zero() const { return limb.empty(); }
    std::string digits() const {
        if (limb.empty()) return "0";
        std::string s = std::to_string(limb.back());
        for (size_t i = limb.size() - 1; i-- > 0;) {
            // Limbs below the top one need their leading zeros back: {5, 1} is 1000000005, not 15.
            std::string part = std::to_string(limb[i]);
            s += std::string(9 - part.size(), '0') + part;
        }
        return s;
    }
    // Multiplies and adds in one pass. For zero the loop has no limbs to visit, so `add` arrives
    // through the final carry: 0 x 10 + 7 becomes {7}. One limb must be able to hold that last
    // carry, which it can for the factor 10 used here.
    void timesSmall(uint32_t m, uint32_t add = 0) {
        uint64_t carry = add;
        for (auto& x : limb) {
            uint64_t v = uint64_t{x} * m + carry;
            x = static_cast<uint32_t>(v % kBase);
            carry = v / kBase;
        }
        if (carry) limb.push_back(static_cast<uint32_t>(carry));
        trim();
    }
    static Whole product(const Whole& a, const Whole& b) {
        Whole r;
        if (a.zero() || b.zero()) return r;
        // The product needs at most the sum of both limb counts; the unused high entries stay zero
        // and trim() removes them.
        std::vector<uint64_t> acc(a.limb.size() + b.limb.size() + 1, 0);
        for (size_t i = 0; i < a.limb.size(); ++i) {
            uint64_t carry = 0;
            for (size_t j = 0; j < b.limb.size(); ++j) {
                uint64_t v = acc[i + j] + uint64_t{a.limb[i]} * b.limb[j] + carry;
                acc[i + j] = v % kBase;
                carry = v / kBase;
            }
            // The row's last carry lands just past b's limbs and may ripple further up.
            for (size_t k = i + b.limb.size(); carry; ++k) {
                uint64_t v = acc[k] + carry;
                acc[k] = v % kBase;
                carry = v / kBase;
            }
        }
        for (uint64_t x : acc) r.limb.push_back(static_cast<uint32_t>(x));
        r.trim();
        return r;
    }
    static int compare(const Whole& a, const Whole& b) {
        if (a.limb.size() != b.limb.size()) return a.limb.size() < b.limb.size() ? -1 : 1;
        for (size_t i = a.limb.size(); i-- > 0;)
            if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
        return 0;
    }
    // With a smaller *this the last borrow would be dropped and the result wrong. In range, v is
    // at least -1e9, so adding the base once brings it back to a valid limb.
    void minus(const Whole& b) {   // *this >= b
        int64_t borrow = 0;
        for (size_t i = 0; i < limb.size(); ++i) {
            int64_t v = int64_t{limb[i]} - borrow - (i < b.limb.size() ? int64_t{b.limb[i]} : 0);
            borrow = v < 0;
            if (v < 0) v += kBase;
            limb[i] = static_cast<uint32_t>(v);
        }
        trim();
    }
};

// The quotient and remainder of the decimal digits `dividend` by d, one
// digit at a time (school division).
void divide(const std::string& dividend, const Whole& d, std::string& quotient, Whole& rem) {
    quotient.clear();
    rem = Whole{};
    for (char c : dividend) {
        rem.timesSmall(10, static_cast<uint32_t>(c - '0'));
        // rem is below d before each digit is brought down, so 10 x rem + 9 is below 10 x d and at
        // most nine subtractions follow: q is one decimal digit. A zero d would keep the loop
        // below running forever.
        int q = 0;
        while (Whole::compare(rem, d) >= 0) {
            rem.minus(d);
            ++q;
        }
        // Zeros are dropped until the first nonzero digit: 100 by 7 yields 0, 1, 4, stored as
        // "14", with remainder 2.
        if (!quotient.empty() || q) quotient.push_back(static_cast<char>('0' + q));
    }
    if (quotient.empty()) quotient = "0";
}

// An exact decimal: (-1)^neg x digits x 10^exp.
struct Exact {
    bool neg = false;
    std::string digits;
    int exp = 0;
};

std::string text(const Exact& e) { return (e.neg ? "-" : "") + e.digits + "E" + std::to_string(e.exp); }

// Uses EXPECT because a fatal assertion cannot return from a function with a result; after a
// failed read the test goes on with whatever n holds.
Number num(const std::string& t) {
    Number n;
    EXPECT_EQ(znum::numFromText(t, n), Status::ok) << t;
    return n;
}

// The exact value, read (and so rounded once) by the number service.
Status rounded(const Exact& e, Number& out) { return znum::numFromText(text(e), out); }

// Multiplies the digits out |n| times without rounding and handles the power of ten separately.
// The digits must not be zero when n is negative, since p is then the divisor.
Exact powerOf(const Exact& x, int n) {
    Whole base = Whole::of(x.digits), p = Whole::of("1");
    for (int k = 0; k < (n < 0 ? -n : n); ++k) p = Whole::product(p, base);
    Exact r;
    // Comparing with 0 rather than 1 matters for negative n: -3 % 2 is -1.
    r.neg = x.neg && (n % 2 != 0);
    if (n >= 0) {
        r.digits = p.digits();
        r.exp = x.exp * n;
        return r;
    }
    // 1 / (p x 10^(e|n|)): enough quotient digits past p's length for 41
    // significant ones; those past the 39th cannot change the rounding.
    int extra = static_cast<int>(p.digits().size()) + 41;
    // For 2 ^ -2, p is 4 and extra is 42, so 10^42 / 4 gives 25 followed by 40 zeros, and the
    // exponent -42 makes that .25. The remainder is dropped.
    Whole rem;
    divide("1" + std::string(static_cast<size_t>(extra), '0'), p, r.digits, rem);
    r.exp = -extra - x.exp * -n;
    return r;
}

// Brings both operands to the smaller exponent so that they become whole numbers, then scales the
// whole remainder back. For 125E-1 mod 4E0, q is -1, 125 mod 40 is 5, and the result 5E-1 is .5.
// The divisor must not be zero.
Exact modOf(const Exact& a, const Exact& b) {
    int q = a.exp < b.exp ? a.exp : b.exp;
    std::string A = a.digits + std::string(static_cast<size_t>(a.exp - q), '0');
    Whole B = Whole::of(b.digits + std::string(static_cast<size_t>(b.exp - q), '0'));
    std::string quotient;
    Whole rem;
    divide(A, B, quotient, rem);
    Exact r;
    // The sign follows the dividend alone, b.neg is not read, and a zero remainder carries no
    // minus.
    r.neg = a.neg && !rem.zero();
    r.digits = rem.digits();
    r.exp = q;
    return r;
}

// The first digit is 1 to 9, so the value is never zero and can serve as a divisor or as the base
// of a negative power. The order of the draws is part of the sequence: changing it changes the
// operands that a seed produces.
Exact randomExact(std::mt19937_64& g, int maxDigits, int minExp, int maxExp) {
    std::uniform_int_distribution<int> len(1, maxDigits), digit(0, 9), exp(minExp, maxExp), sign(0, 1);
    Exact e;
    int n = len(g);
    e.digits.push_back(static_cast<char>('1' + digit(g) % 9));
    for (int k = 1; k < n; ++k) e.digits.push_back(static_cast<char>('0' + digit(g)));
    e.exp = exp(g);
    e.neg = sign(g) == 1;
    return e;
}

TEST(NumberExact, CasesMetWrongBefore) {
    struct Case {
        const char* a;
        const char* b;
        const char* mod;
    } mods[] = {
        // A divisor far below the dividend: the quotient has 44 digits.
        {"477829915.98924", "2.71E-36", "1.79E-36"},
        {"-477829915.98924", "2.71E-36", "-1.79E-36"},
        {"477829915.98924", "-2.71E-36", "1.79E-36"},
        {"11", "4", "3"},
        {"-11", "4", "-3"},
        {"11", "-4", "3"},
        {"5", "0", "5"},
        {"0", "7", "0"},
        {"3", "7", "3"},
        {"1E+125", "7", "5"},
        {"1E+125", "3E-130", "1E-130"},
        {"12.5", "12.5", "0"},
    };
    // Both sides go through numToString, so the table may spell a value in other ways than the
    // number prints it. A zero divisor returns the dividend, a case modOf cannot supply because
    // its division would not end.
    for (const auto& m : mods) {
        Number r;
        ASSERT_EQ(znum::numMod(num(m.a), num(m.b), r), Status::ok) << m.a << " mod " << m.b;
        EXPECT_EQ(znum::numToString(r), znum::numToString(num(m.mod))) << m.a << " mod " << m.b;
    }
    // 38 digits of a fifth power of 22 digits, rounded once.
    Exact x{false, "7667920491150830758999", -2};
    Number want, got;
    ASSERT_EQ(rounded(powerOf(x, 5), want), Status::ok);
    ASSERT_EQ(znum::numPower(num(text(x)), 5, got), Status::ok);
    EXPECT_EQ(znum::numToString(got), znum::numToString(want));
    // The literal pins the result independently of the reference arithmetic above.
    EXPECT_EQ(znum::numToString(got), "2.6508674050262776149462490889556320849E+99");

    Number r;
    // The two ends of the range differ: 10 ^ 126 is an error, while 10 ^ -131 quietly becomes
    // zero. An exponent of 1001 has a status of its own, although 2 ^ 1001 would be too large as
    // well.
    EXPECT_EQ(znum::numPower(num("0"), -1, r), Status::divideByZero);
    EXPECT_EQ(znum::numPower(num("10"), 126, r), Status::overflow);
    EXPECT_EQ(znum::numPower(num("2"), 1001, r), Status::outOfRange);
    ASSERT_EQ(znum::numPower(num("10"), -131, r), Status::ok);
    EXPECT_EQ(znum::numToString(r), "0");
    ASSERT_EQ(znum::numPower(num("-2"), 3, r), Status::ok);
    EXPECT_EQ(znum::numToString(r), "-8");
    ASSERT_EQ(znum::numPower(num("-2"), -2, r), Status::ok);
    EXPECT_EQ(znum::numToString(r), ".25");
    ASSERT_EQ(znum::numPower(num("123.456"), 0, r), Status::ok);
    EXPECT_EQ(znum::numToString(r), "1");
}

TEST(NumberExact, RemaindersMatchTheDefinitionOnRandomOperands) {
    std::mt19937_64 g(20240611);
    for (int k = 0; k < 3000; ++k) {
        Exact a = randomExact(g, 38, -60, 60), b = randomExact(g, 38, -60, 60);
        if (k % 3 == 0) b = randomExact(g, 3, -40, 5);   // small divisors
        Number want, got;
        // The exact remainder has at most 38 digits: at b's exponent it is below b's digits, and
        // at a's exponent it is not above a's.
        ASSERT_EQ(rounded(modOf(a, b), want), Status::ok);
        ASSERT_EQ(znum::numMod(num(text(a)), num(text(b)), got), Status::ok) << text(a) << " mod " << text(b);
        ASSERT_EQ(znum::numToString(got), znum::numToString(want)) << text(a) << " mod " << text(b);
    }
}

TEST(NumberExact, WholePowersMatchTheExactProductRoundedOnce) {
    std::mt19937_64 g(19700101);
    std::uniform_int_distribution<int> up(1, 25), down(-10, -1);
    for (int k = 0; k < 1500; ++k) {
        // Every third case is a reciprocal, with shorter operands and smaller exponents to bound
        // the long division.
        bool negative = k % 3 == 0;
        Exact x = negative ? randomExact(g, 20, -8, 8) : randomExact(g, 38, -10, 10);
        int n = negative ? down(g) : up(g);
        Number want, got;
        // Large operands leave the number's range: one near 1e48 passes 1e125 already when cubed.
        // The status from reading the exact product is therefore the expected one, and values are
        // compared only when both succeed.
        Status expected = rounded(powerOf(x, n), want);
        Status st = znum::numPower(num(text(x)), n, got);
        ASSERT_EQ(st, expected) << text(x) << " ^ " << n;
        if (st == Status::ok) {
            ASSERT_EQ(znum::numToString(got), znum::numToString(want)) << text(x) << " ^ " << n;
        }
    }
}

// Halves round away from zero, and a carry may lengthen the integer part: 999.5 to three digits is
// 1000. Leading zeros of a fraction do not count as digits, so 0.00012355 keeps 1, 2 and 4.
TEST(NumberExact, RoundsToSignificantDigits) {
    struct Case {
        const char* in;
        int digits;
        const char* out;
    } cases[] = {
        {"123456", 2, "120000"}, {"-123456", 2, "-120000"}, {"0.00012345", 3, ".000123"},
        {"0.00012355", 3, ".000124"}, {"999.5", 3, "1000"}, {"5", 38, "5"}, {"0", 5, "0"},
        {"1.5", 1, "2"},
    };
    for (const auto& c : cases) {
        Number r;
        ASSERT_EQ(znum::numRoundDigits(num(c.in), c.digits, r), Status::ok) << c.in;
        EXPECT_EQ(znum::numToString(r), c.out) << c.in << " to " << c.digits;
    }
}

}  // namespace
