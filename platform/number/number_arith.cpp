// Arithmetic on the server number: every result is computed exactly (or, for
// division and square root, to more than 39 exact digits) and then rounded
// half away from zero to 38 significant digits.
#include "platform/number/decimal.h"
#include "platform/number/number.h"

namespace znum {

using detail::Big;
using detail::Dec;

namespace {

// Common last step of the operations that can change digits or scale. It normalizes x in place, so
// the caller's working value is used up, and writes out only when that succeeds: on overflow out
// keeps its old value. The operands are already decoded by then, which is why out may be the same
// object as one of them.
Status finish(Dec& x, Number& out) {
    Status st = detail::normalize(x);
    if (st != Status::ok) return st;
    detail::encode(x, out);
    return Status::ok;
}

// a + b, or a - b when `subtract`.
Status addSigned(const Number& na, const Number& nb, bool subtract, Number& out) {
    Dec a, b;
    if (detail::decode(na, a) != Status::ok || detail::decode(nb, b) != Status::ok) {
        return Status::badNumber;
    }
    // A zero keeps its plus sign, so subtracting 0 never creates a negative zero.
    if (subtract && b.n > 0) b.neg = !b.neg;
    if (b.n == 0) return finish(a, out);
    // The sign of b was already flipped for a subtraction, so 0 - b comes out as -b here.
    if (a.n == 0) return finish(b, out);
    // An operand more than 40 places below the other cannot reach its 38th digit.
    if (a.exp - b.exp > 40) return finish(a, out);
    if (b.exp - a.exp > 40) return finish(b, out);
    // The exponents now differ by at most 40, which keeps both aligned numbers under 100 digits
    // and inside Big's capacity.
    Big ba, bb;
    int qa = 0, qb = 0;
    detail::bigFromDec(a, ba, qa);
    detail::bigFromDec(b, bb, qb);
    // Both integers are brought to the lower power of ten so their last digits line up: 12.5 + 3
    // is 125 x 10^-1 and 3 x 10^0, q is -1, the 3 becomes 30, and 155 x 10^-1 gives 15.5.
    int q = qa < qb ? qa : qb;
    detail::bigShift(ba, qa - q);
    detail::bigShift(bb, qb - q);
    Dec r;
    if (a.neg == b.neg) {
        Big sum;
        detail::bigAdd(ba, bb, sum);
        detail::decFromBig(sum, q, a.neg, r);
    } else {
        // With opposite signs the magnitudes are subtracted. bigSub needs its first argument to be
        // the larger, so the comparison picks the order, and the result takes the sign of the
        // larger operand.
        int c = detail::bigCompare(ba, bb);
        if (c == 0) {
            out = numZero();
            return Status::ok;
        }
        if (c > 0) {
            detail::bigSub(ba, bb);
            detail::decFromBig(ba, q, a.neg, r);
        } else {
            detail::bigSub(bb, ba);
            detail::decFromBig(bb, q, b.neg, r);
        }
    }
    return finish(r, out);
}

// floor(sqrt(v)) by the digit-pair method.
void bigSqrt(const Big& v, Big& root) {
    root = Big{};
    Big rem;
    int start = v.n % 2;   // an odd count starts with a single digit
    int pos = 0;
    while (pos < v.n) {
        int take = (pos == 0 && start == 1) ? 1 : 2;
        for (int k = 0; k < take; ++k) {
            // Zeros are not appended to an empty remainder, so they do not pile up as leading
            // digits ahead of the comparison with trial.
            if (rem.n > 0 || v.d[pos + k] != 0) rem.d[rem.n++] = v.d[pos + k];
        }
        pos += take;
        // Largest x with (20 * root + x) * x <= rem.
        Big twenty = root;       // root * 20 = root * 2 then * 10
        {
            int carry = 0;
            for (int k = twenty.n - 1; k >= 0; --k) {
                int t = twenty.d[k] * 2 + carry;
                twenty.d[k] = static_cast<uint8_t>(t % 10);
                carry = t / 10;
            }
            // Doubling carries out at most 1, so one new leading digit is enough.
            if (carry > 0) {
                for (int k = twenty.n; k > 0; --k) twenty.d[k] = twenty.d[k - 1];
                twenty.d[0] = static_cast<uint8_t>(carry);
                ++twenty.n;
            }
            detail::bigShift(twenty, 1);
        }
        int digit = 0;
        Big best;
        // Trying from 9 downwards makes the first x that fits the largest. If even 1 is too big,
        // digit stays 0 and rem is carried unchanged into the next round.
        for (int x = 9; x >= 1; --x) {
            // trial = (twenty + x) * x
            Big base = twenty;
            if (base.n == 0) { base.n = 1; base.d[0] = 0; }
            int carry = x;
            for (int k = base.n - 1; k >= 0 && carry > 0; --k) {
                int t = base.d[k] + carry;
                base.d[k] = static_cast<uint8_t>(t % 10);
                carry = t / 10;
            }
            if (carry > 0) {
                for (int k = base.n; k > 0; --k) base.d[k] = base.d[k - 1];
                base.d[0] = static_cast<uint8_t>(carry);
                ++base.n;
            }
            Big trial = base;
            carry = 0;
            for (int k = trial.n - 1; k >= 0; --k) {
                int t = trial.d[k] * x + carry;
                trial.d[k] = static_cast<uint8_t>(t % 10);
                carry = t / 10;
            }
            // The carry is at most 8 (9 x 9 + 8 = 89), so it fits in a single new leading digit.
            if (carry > 0) {
                for (int k = trial.n; k > 0; --k) trial.d[k] = trial.d[k - 1];
                trial.d[0] = static_cast<uint8_t>(carry);
                ++trial.n;
            }
            detail::bigTrim(trial);
            if (detail::bigCompare(trial, rem) <= 0) {
                digit = x;
                best = trial;
                break;
            }
        }
        if (digit > 0) detail::bigSub(rem, best);
        // Leading zeros are dropped, but a later zero must be stored to hold its place: the root
        // of 10201 is 101.
        if (root.n > 0 || digit > 0) root.d[root.n++] = static_cast<uint8_t>(digit);
    }
}

}  // namespace

Status numAdd(const Number& a, const Number& b, Number& out) { return addSigned(a, b, false, out); }
Status numSubtract(const Number& a, const Number& b, Number& out) { return addSigned(a, b, true, out); }

Status numMultiply(const Number& na, const Number& nb, Number& out) {
    Dec a, b;
    if (detail::decode(na, a) != Status::ok || detail::decode(nb, b) != Status::ok) {
        return Status::badNumber;
    }
    if (a.n == 0 || b.n == 0) {
        out = numZero();
        return Status::ok;
    }
    // Column sums are collected first and carried afterwards. A column gets at most 40 products of
    // at most 81, far inside an int. Column 0 receives no product and is left for the last carry:
    // 12 x 5 gives columns 0, 5, 10, which become 0, 6, 0.
    int acc[2 * detail::kDecCap] = {};
    for (int i = a.n - 1; i >= 0; --i) {
        for (int j = b.n - 1; j >= 0; --j) acc[i + j + 1] += a.d[i] * b.d[j];
    }
    Big p;
    p.n = a.n + b.n;
    int carry = 0;
    for (int k = p.n - 1; k >= 0; --k) {
        int v = acc[k] + carry;
        p.d[k] = static_cast<uint8_t>(v % 10);
        carry = v / 10;
    }
    Dec r;
    // value = (0.A x 10^ea) (0.B x 10^eb) = P x 10^(ea + eb - na - nb)
    detail::decFromBig(p, a.exp + b.exp - a.n - b.n, a.neg != b.neg, r);
    return finish(r, out);
}

Status numDivide(const Number& na, const Number& nb, Number& out) {
    Dec a, b;
    if (detail::decode(na, a) != Status::ok || detail::decode(nb, b) != Status::ok) {
        return Status::badNumber;
    }
    // The divisor is tested before the dividend, so 0 / 0 is also divideByZero.
    if (b.n == 0) return Status::divideByZero;
    if (a.n == 0) {
        out = numZero();
        return Status::ok;
    }
    Big dividend, divisor;
    int qa = 0, qb = 0;
    detail::bigFromDec(a, dividend, qa);
    detail::bigFromDec(b, divisor, qb);
    // Enough extra zeros for a quotient of at least 41 digits.
    int k = 41 + divisor.n - dividend.n;
    if (k < 0) k = 0;
    // For 1 / 3, k is 41: the dividend becomes 42 digits long and the quotient is a 0 followed by
    // 41 threes, scaled by 10^-41.
    detail::bigShift(dividend, k);
    Big quotient, rem;
    if (divisor.n <= 18) {
        // A divisor that 64 bits hold: the same quotient digits, each from
        // a remainder below 10^18 (so rem * 10 + 9 stays in 64 bits).
        uint64_t by = 0, r = 0;
        for (int i = 0; i < divisor.n; ++i) by = by * 10 + divisor.d[i];
        for (int i = 0; i < dividend.n; ++i) {
            r = r * 10 + dividend.d[i];
            // r was below by before the new digit came down, so this quotient is a single digit, 0
            // to 9.
            quotient.d[quotient.n++] = static_cast<uint8_t>(r / by);
            r %= by;
        }
    } else {
        for (int i = 0; i < dividend.n; ++i) {
            if (rem.n > 0 || dividend.d[i] != 0) rem.d[rem.n++] = dividend.d[i];
            int digit = 0;
            // The remainder starts each step below the divisor, so at most nine subtractions are
            // needed after a digit is brought down.
            while (detail::bigCompare(rem, divisor) >= 0) {
                detail::bigSub(rem, divisor);
                ++digit;
            }
            quotient.d[quotient.n++] = static_cast<uint8_t>(digit);
        }
    }
    Dec r;
    // The last remainder is dropped: the quotient is cut, not rounded, and finish does the only
    // rounding.
    detail::decFromBig(quotient, qa - qb - k, a.neg != b.neg, r);
    return finish(r, out);
}

Status numSqrt(const Number& na, Number& out) {
    Dec a;
    if (detail::decode(na, a) != Status::ok) return Status::badNumber;
    if (a.n == 0) {
        out = numZero();
        return Status::ok;
    }
    if (a.neg) return Status::invalidOperation;
    Big v;
    int q = 0;
    detail::bigFromDec(a, v, q);
    // The power of ten must be even to be halved under the root: 4 x 10^-1 becomes 40 x 10^-2. The
    // test against 0 also catches negative odd powers, whose remainder is -1.
    if (q % 2 != 0) {
        detail::bigShift(v, 1);
        q -= 1;
    }
    // At least 82 digits under the root give a root of at least 41 digits.
    int pad = v.n < 82 ? 82 - v.n : 0;
    // Padding by an even count keeps q even, so q / 2 below is exact. For 2, pad goes from 81 to
    // 82, and the 42-digit root is scaled by 10^-41.
    if (pad % 2 != 0) ++pad;
    detail::bigShift(v, pad);
    q -= pad;
    Big root;
    bigSqrt(v, root);
    Dec r;
    detail::decFromBig(root, q / 2, false, r);
    return finish(r, out);
}

Status numNegate(const Number& na, Number& out) {
    Dec a;
    if (detail::decode(na, a) != Status::ok) return Status::badNumber;
    if (a.n > 0) a.neg = !a.neg;
    // A sign change leaves digits and exponent as decoded, so the value can be encoded without
    // going through finish.
    detail::encode(a, out);
    return Status::ok;
}

Status numAbs(const Number& na, Number& out) {
    Dec a;
    if (detail::decode(na, a) != Status::ok) return Status::badNumber;
    a.neg = false;
    detail::encode(a, out);
    return Status::ok;
}

Status numRound(const Number& na, int places, Number& out) {
    Dec a;
    if (detail::decode(na, a) != Status::ok) return Status::badNumber;
    detail::roundPlaces(a, places, false);
    // Rounding up can carry past the range: 9.99E+125 at -125 places becomes 1E+126, which finish
    // reports as overflow.
    return finish(a, out);
}

Status numTrunc(const Number& na, int places, Number& out) {
    Dec a;
    if (detail::decode(na, a) != Status::ok) return Status::badNumber;
    detail::roundPlaces(a, places, true);
    return finish(a, out);
}

// The sign plays no part, and false can mean too large or malformed. For 5 the only pair is 05, so
// e100 is 1 and lead is 1, giving e = 1: below 10^1 but not below 10^0.
bool numBelowPowerOfTen(const Number& a, int k) {
    detail::Shape s;
    if (!detail::readShape(a.data, a.len, s)) return false;
    if (s.pairs == 0) return true;   // zero
    // The value is 0.d... x 10^e with d a nonzero digit, e = 2 x e100 less
    // the first pair's leading zero: at least 10^(e-1) and below 10^e.
    return 2 * s.e100 - s.lead <= k;
}

Status numCompare(const Number& na, const Number& nb, int& result) {
    Dec a, b;
    if (detail::decode(na, a) != Status::ok || detail::decode(nb, b) != Status::ok) {
        return Status::badNumber;
    }
    auto sign = [](const Dec& x) { return x.n == 0 ? 0 : (x.neg ? -1 : 1); };
    int sa = sign(a), sb = sign(b);
    if (sa != sb) {
        result = sa < sb ? -1 : 1;
        return Status::ok;
    }
    if (sa == 0) {
        result = 0;
        return Status::ok;
    }
    int mag = 0;
    // The first digit of a nonzero value is not 0, so a higher exponent alone means a larger
    // magnitude.
    if (a.exp != b.exp) {
        mag = a.exp < b.exp ? -1 : 1;
    } else {
        int n = a.n < b.n ? a.n : b.n;
        for (int k = 0; k < n && mag == 0; ++k) {
            if (a.d[k] != b.d[k]) mag = a.d[k] < b.d[k] ? -1 : 1;
        }
        // When the shared digits agree, the longer number is larger, as .12 is below .123. This
        // relies on decoded digits having no trailing zeros.
        if (mag == 0 && a.n != b.n) mag = a.n < b.n ? -1 : 1;
    }
    // Between negative values the order of magnitudes is reversed: -5 is below -3.
    result = sa > 0 ? mag : -mag;
    return Status::ok;
}

}  // namespace znum
