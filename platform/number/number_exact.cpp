// Remainders, whole powers and significant-digit rounding of the server
// number, each exact to the 38th digit and rounded once.
//
// A remainder is worked out on the operands' whole digits: both are scaled
// to integers on the lower operand's last place and the dividend's digits
// are streamed through a long division that keeps only the remainder, so
// no quotient (which may have far more than 38 digits) is ever rounded.  A
// power is multiplied out in a working mantissa of kWork digits, truncated
// past that, and rounded to 38 digits at the end: a power whose exact value
// has at most 39 digits (every one that could end on a rounding tie) is
// exact in the working mantissa at every step, since the powers on the way
// have no more digits than it.
#include "platform/number/decimal.h"
#include "platform/number/number.h"

namespace znum {

using detail::Big;
using detail::Dec;

namespace {

constexpr int kWork = 80;

// A working value m x 10^q.
struct Wide {
    Big m;
    int q = 0;
};

Status finish(Dec& x, Number& out) {
    Status st = detail::normalize(x);
    if (st != Status::ok) return st;
    detail::encode(x, out);
    return Status::ok;
}

// Keeps the first kWork digits of w, the rest cut off.
void cut(Wide& w) {
    detail::bigTrim(w.m);
    if (w.m.n <= kWork) return;
    w.q += w.m.n - kWork;
    w.m.n = kWork;
}

void multiply(const Wide& a, const Wide& b, Wide& out) {
    int acc[2 * kWork] = {};
    for (int i = a.m.n - 1; i >= 0; --i)
        for (int j = b.m.n - 1; j >= 0; --j) acc[i + j + 1] += a.m.d[i] * b.m.d[j];
    Wide r;
    r.m.n = a.m.n + b.m.n;
    int carry = 0;
    for (int k = r.m.n - 1; k >= 0; --k) {
        int v = acc[k] + carry;
        r.m.d[k] = static_cast<uint8_t>(v % 10);
        carry = v / 10;
    }
    r.q = a.q + b.q;
    cut(r);
    out = r;
}

// 1 / w to kWork + 2 digits (cut off past them).
void reciprocal(const Wide& w, Wide& out) {
    Big rem;
    Wide r;
    int digits = w.m.n + kWork + 2;
    for (int i = 0; i < digits; ++i) {
        int next = i == 0 ? 1 : 0;
        if (rem.n > 0 || next != 0) rem.d[rem.n++] = static_cast<uint8_t>(next);
        int digit = 0;
        while (detail::bigCompare(rem, w.m) >= 0) {
            detail::bigSub(rem, w.m);
            ++digit;
        }
        if (r.m.n > 0 || digit > 0) r.m.d[r.m.n++] = static_cast<uint8_t>(digit);
        else continue;
        if (r.m.n == kWork + 2) {
            digits = i + 1;
            break;
        }
    }
    // 10^(digits - 1) / m is the integer quotient: 1 / (m x 10^q) is it
    // times 10^(1 - digits - q).
    r.q = 1 - digits - w.q;
    out = r;
}

}  // namespace

Status numMod(const Number& na, const Number& nb, Number& out) {
    Dec a, b;
    if (detail::decode(na, a) != Status::ok || detail::decode(nb, b) != Status::ok) return Status::badNumber;
    if (b.n == 0 || a.n == 0) {
        detail::encode(a, out);
        return Status::ok;
    }
    // |a| below |b|: the quotient truncates to zero and a is the remainder.
    Dec absA = a, absB = b;
    absA.neg = absB.neg = false;
    Number ma, mb;
    detail::encode(absA, ma);
    detail::encode(absB, mb);
    int cmp = 0;
    numCompare(ma, mb, cmp);
    if (cmp < 0) {
        detail::encode(a, out);
        return Status::ok;
    }
    // value = digits x 10^q for each; both on the lower last place q.  As
    // |a| >= |b| and a has at most 38 digits, b's digits with the places
    // below them down to q are at most 76.
    int qa = a.exp - a.n, qb = b.exp - b.n;
    int q = qa < qb ? qa : qb;
    Big divisor;
    int q0 = 0;
    detail::bigFromDec(b, divisor, q0);
    detail::bigShift(divisor, qb - q);
    Big rem;
    int stream = a.n + (qa - q);
    for (int i = 0; i < stream; ++i) {
        uint8_t next = i < a.n ? a.d[i] : 0;
        if (rem.n > 0 || next != 0) rem.d[rem.n++] = next;
        while (detail::bigCompare(rem, divisor) >= 0) detail::bigSub(rem, divisor);
    }
    if (rem.n == 0) {
        out = numZero();
        return Status::ok;
    }
    Dec r;
    detail::decFromBig(rem, q, a.neg, r);
    return finish(r, out);
}

Status numPower(const Number& nx, int n, Number& out) {
    Dec x;
    if (detail::decode(nx, x) != Status::ok) return Status::badNumber;
    if (n < -kMaxWholePower || n > kMaxWholePower) return Status::outOfRange;
    if (n == 0) return numFromInt(1, out);
    if (x.n == 0) {
        if (n < 0) return Status::divideByZero;
        out = numZero();
        return Status::ok;
    }
    Wide base, result;
    int q0 = 0;
    detail::bigFromDec(x, base.m, q0);
    base.q = q0;
    result.m.n = 1;
    result.m.d[0] = 1;
    unsigned k = static_cast<unsigned>(n < 0 ? -n : n);
    bool neg = x.neg && (k & 1u);
    while (k) {
        if (k & 1u) multiply(result, base, result);
        k >>= 1;
        if (k) multiply(base, base, base);
    }
    if (n < 0) reciprocal(result, result);
    Dec r;
    detail::decFromBig(result.m, result.q, neg, r);
    return finish(r, out);
}

Status numRoundDigits(const Number& na, int digits, Number& out) {
    Dec a;
    if (detail::decode(na, a) != Status::ok) return Status::badNumber;
    if (digits < 1) digits = 1;
    detail::roundKeep(a, digits, false);
    return finish(a, out);
}

}  // namespace znum
