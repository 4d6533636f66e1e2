// Formatting a number through a compiled model: digit models (with groups,
// decimal point, currency, sign forms, V scaling and EEEE), roman numerals,
// text minimum and hexadecimal.  A value that does not fit prints as '#'
// over the model's width.
#include <cstring>

#include "platform/number/decimal.h"
#include "platform/number/number.h"

namespace znum {

using detail::Big;
using detail::Dec;

namespace {

// Room for 511 characters and a terminator. Out drops anything past that, so the equal-sized
// buffer in numFormatToString passes the capacity test in numFormat.
constexpr int kOutCap = 512;

struct Out {
    char buf[kOutCap];
    int len = 0;
    void put(char c) {
        if (len < kOutCap - 1) buf[len++] = c;
    }
    void put(const char* s, int n) {
        for (int k = 0; k < n; ++k) put(s[k]);
    }
};

int textLen(const char* s, size_t cap) { return static_cast<int>(strnlen(s, cap)); }

// Hands out a pointer into the settings, not a copy, so s must outlive its use.
void currencyText(const Format& f, const Settings& s, const char** text, int* len) {
    switch (f.currency) {
    case Format::dollar: *text = "$"; *len = 1; return;
    case Format::local: *text = s.localCurrency; *len = textLen(s.localCurrency, sizeof s.localCurrency); return;
    case Format::iso: *text = s.isoCurrency; *len = textLen(s.isoCurrency, sizeof s.isoCurrency); return;
    case Format::dual: *text = s.dualCurrency; *len = textLen(s.dualCurrency, sizeof s.dualCurrency); return;
    default: *text = ""; *len = 0; return;
    }
}

void fill(Out& o, char c, int width) {
    o.len = 0;
    for (int k = 0; k < width; ++k) o.put(c);
}

// Digit of x at the power 10^pw (0 beyond its digits).
int digitAt(const Dec& x, int pw) {
    // d[0] stands at the power exp - 1. For 123.45, exp is 3 and n is 5, so the power -1 gives
    // index 3, the digit 4.
    int k = x.exp - 1 - pw;
    return (k >= 0 && k < x.n) ? x.d[k] : 0;
}

// Removes leading and trailing blanks (fill mode).
void trimBlanks(Out& o) {
    int a = 0, b = o.len;
    while (a < b && o.buf[a] == ' ') ++a;
    while (b > a && o.buf[b - 1] == ' ') --b;
    std::memmove(o.buf, o.buf + a, static_cast<size_t>(b - a));
    o.len = b - a;
}

// Right-aligns `core` in `width` columns (or leaves it as is in fill mode);
// '#' over the width when it does not fit.
void place(const Format& f, const Out& core, int width, Out& o) {
    bool fm = (f.flags & Format::fillMode) != 0;
    // Tested before trimming, so a blank held for a sign counts against the width in fill mode
    // too.
    if (core.len > width) {
        fill(o, '#', width);
        return;
    }
    o.len = 0;
    if (!fm) {
        for (int k = core.len; k < width; ++k) o.put(' ');
    }
    o.put(core.buf, core.len);
    if (fm) trimBlanks(o);
}

// Scales and rounds first, then checks the fit, builds the digit section in body, wraps sign,
// currency and exponent around it in core, and lets place align the result.
void formatDigits(const Dec& value, const Format& f, const Settings& s, Out& o) {
    const int width = numFormatWidth(f, s);
    const bool fm = (f.flags & Format::fillMode) != 0;
    const bool sci = (f.flags & Format::scientific) != 0;
    const bool blankZero = (f.flags & Format::blankZero) != 0;
    const char groupChar = (f.flags & Format::sessionChars) ? s.group : ',';
    const char pointChar = (f.flags & Format::sessionChars) ? s.decimal : '.';
    const int intPositions = f.integerDigits + f.scaleDigits;
    const int fracPositions = f.fractionDigits;

    Dec x = value;
    int exponent = 0;
    if (sci) {
        if (x.n > 0) {
            // The exponent must be read after rounding, because a carry can move it: 9.96 at one
            // fraction digit becomes 10, so the exponent is 1 and the mantissa prints as 1.0.
            detail::roundKeep(x, 1 + fracPositions, false);
            exponent = x.exp - 1;
            x.exp = 1;
        }
    } else {
        // Raising exp multiplies by a power of ten: 1.5 under two V digits becomes 150. Rounding
        // first would lose those digits.
        if (x.n > 0) x.exp += f.scaleDigits;
        detail::roundPlaces(x, fracPositions, false);
    }
    // Judged after rounding, so -0.4 in a model with no fraction prints without a minus.
    const bool zero = x.n == 0;
    const bool neg = x.neg && !zero;
    const int intLen = zero ? 0 : (x.exp > 0 ? x.exp : 0);
    // Rounding can cause this too: 999.6 in three positions becomes 1000, four digits.
    if (intLen > intPositions) {
        fill(o, '#', width);
        return;
    }
    if (blankZero && zero) {
        fill(o, ' ', fm ? 0 : width);
        return;
    }

    // Fraction digits to print: fill mode drops trailing zeros of '9' positions.
    int fracShown = fracPositions;
    // FM999.99 prints 1.50 with one fraction digit. lastZero, the place of the model's last '0'
    // after the point, is the floor.
    if (fm && !sci) {
        while (fracShown > f.lastZero && digitAt(x, -fracShown) == 0) --fracShown;
    }

    // The digit section: integer positions with their separators, the point,
    // the fraction.
    Out body;
    bool started = false;       // a digit has been printed in the integer part
    for (int pos = 0; pos < intPositions; ++pos) {
        int pw = intPositions - 1 - pos;
        char c = ' ';
        if (pw < intLen) {
            c = static_cast<char>('0' + digitAt(x, pw));
        } else if (pos >= f.firstZero && !(blankZero && intLen == 0)) {
            c = '0';
        } else if (pw == 0 && intLen == 0 && (fracPositions == 0 || sci)) {
            c = '0';    // a bare zero value, or the mantissa digit of 0E+00
        }
        if (c != ' ') started = true;
        body.put(c);
        // In 9,999,999 the value 1234 has printed nothing by the first separator, which turns
        // blank, but has printed its 1 by the second, which shows. The bound on pos keeps the
        // shift within the 64-bit mask.
        if (pos < 64 && ((f.groupAfter >> pos) & 1u) != 0) body.put(started ? groupChar : ' ');
    }
    // The point stays even when fill mode dropped the whole fraction: 5 under FM999.99 prints as
    // "5.".
    if ((f.flags & Format::hasPoint) != 0) {
        if (fm && !started && fracShown == 0) body.put('0');   // "0." rather than a bare point
        body.put(pointChar);
    }
    for (int k = 1; k <= fracShown; ++k) body.put(static_cast<char>('0' + digitAt(x, -k)));

    // Leading blanks of the digit section go before the sign and currency.
    int lead = 0;
    while (lead < body.len && body.buf[lead] == ' ') ++lead;

    const char* cur = "";
    int curLen = 0;
    currencyText(f, s, &cur, &curLen);
    const bool curAfter = (f.flags & Format::currencyAfter) != 0;

    Out core;
    // A positive value gets no character under implicitSign; place pads the column that
    // numFormatWidth counts for it. Brackets put blanks at both ends instead, so digits of either
    // sign line up.
    switch (f.sign) {
    case Format::implicitSign: if (neg) core.put('-'); break;
    case Format::leadingS: core.put(neg ? '-' : '+'); break;
    case Format::brackets: core.put(neg ? '<' : ' '); break;
    default: break;
    }
    if (!curAfter) core.put(cur, curLen);
    core.put(body.buf + lead, body.len - lead);
    if (sci) {
        char e[8];
        int n = 0;
        e[n++] = (f.flags & Format::lowerCase) ? 'e' : 'E';
        e[n++] = exponent < 0 ? '-' : '+';
        int a = exponent < 0 ? -exponent : exponent;
        // The width counts four characters for the exponent, so a third digit needs a spare
        // column: under 9.9EEEE, 8 wide, "1.0E+100" fits but "-1.0E+100" turns to '#'.
        if (a >= 100) e[n++] = static_cast<char>('0' + a / 100);
        e[n++] = static_cast<char>('0' + (a / 10) % 10);
        e[n++] = static_cast<char>('0' + a % 10);
        core.put(e, n);
    }
    if (curAfter) core.put(cur, curLen);
    switch (f.sign) {
    case Format::trailingS: core.put(neg ? '-' : '+'); break;
    case Format::trailingMI: core.put(neg ? '-' : ' '); break;
    case Format::brackets: core.put(neg ? '>' : ' '); break;
    default: break;
    }
    place(f, core, width, o);
}

void formatRoman(const Dec& value, const Format& f, Out& o) {
    Dec x = value;
    detail::roundPlaces(x, 0, false);
    int v = 0;
    // At most four integer digits are read, which keeps v small. Larger, negative and zero values
    // leave it 0 and end in '#'.
    if (!x.neg && x.n > 0 && x.exp <= 4) {
        for (int k = 0; k < x.exp; ++k) v = v * 10 + digitAt(x, x.exp - 1 - k);
    }
    if (v < 1 || v > 3999) {
        fill(o, '#', 15);
        return;
    }
    // The subtractive pairs are entries of their own, in falling order, so repeated subtraction
    // spells correctly: 1994 takes M, CM, XC and IV.
    static constexpr struct { int value; const char* text; } kRoman[] = {
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"},
        {50, "L"},   {40, "XL"},  {10, "X"},  {9, "IX"},   {5, "V"},   {4, "IV"}, {1, "I"}};
    Out core;
    for (const auto& r : kRoman) {
        while (v >= r.value) {
            for (const char* p = r.text; *p; ++p) {
                core.put((f.flags & Format::lowerCase) ? static_cast<char>(*p - 'A' + 'a') : *p);
            }
            v -= r.value;
        }
    }
    // The longest numeral, 3888, has 15 letters, so this fits.
    place(f, core, 15, o);
}

void formatHex(const Dec& value, const Format& f, Out& o) {
    const int width = f.integerDigits + 1;
    Dec x = value;
    detail::roundPlaces(x, 0, false);
    if (x.neg && x.n > 0) {
        fill(o, '#', width);
        return;
    }
    // Integer digits of x, then repeated division by 16.
    Big b;
    for (int k = 0; k < x.exp && x.n > 0; ++k) b.d[b.n++] = static_cast<uint8_t>(digitAt(x, x.exp - 1 - k));
    char hex[128];
    int h = 0;
    const char* digits = (f.flags & Format::lowerCase) ? "0123456789abcdef" : "0123456789ABCDEF";
    // Stopping at 128 digits loses nothing: a parsed model has at most 63, so such a value goes to
    // '#'.
    while (b.n > 0 && h < static_cast<int>(sizeof hex)) {
        int rem = 0;
        // One pass divides b by 16 in place and leaves the lowest hex digit in rem. 255 gives
        // remainder 15 and quotient 15, then 15 and 0, hence FF.
        for (int k = 0; k < b.n; ++k) {
            int cur = rem * 10 + b.d[k];
            b.d[k] = static_cast<uint8_t>(cur / 16);
            rem = cur % 16;
        }
        detail::bigTrim(b);
        hex[h++] = digits[rem];
    }
    if (h == 0) hex[h++] = '0';
    if (h > f.integerDigits) {
        fill(o, '#', width);
        return;
    }
    Out core;
    if ((f.flags & Format::hexZeros) != 0) {
        for (int k = h; k < f.integerDigits; ++k) core.put('0');
    }
    while (h > 0) core.put(hex[--h]);
    place(f, core, width, o);
}

// Bypasses place, so the text is neither padded nor replaced by '#'.
void formatTextMinimum(const Dec& x, const Format& f, Out& o) {
    char buf[192];
    int len;
    if ((f.flags & Format::sciMinimum) != 0) {
        len = detail::sciTextShortest(x, (f.flags & Format::lowerCase) ? 'e' : 'E', buf);
    } else {
        len = detail::canonicalText(x, buf);
    }
    o.len = 0;
    o.put(buf, len);
}

}  // namespace

Status numFormat(const Number& n, const Format& f, const Settings& s, char* out, size_t cap,
                 size_t* length) {
    // Cleared before the checks, so it stays 0 on every failure; bufferTooSmall does not report
    // the size needed.
    if (length != nullptr) *length = 0;
    if (f.kind == Format::none || f.kind > Format::hex) return Status::badFormat;
    Dec x;
    if (detail::decode(n, x) != Status::ok) return Status::badNumber;
    Out o;
    switch (f.kind) {
    case Format::digits: formatDigits(x, f, s, o); break;
    case Format::roman: formatRoman(x, f, o); break;
    case Format::hex: formatHex(x, f, o); break;
    default: formatTextMinimum(x, f, o); break;
    }
    if (out == nullptr || cap < static_cast<size_t>(o.len) + 1) return Status::bufferTooSmall;
    std::memcpy(out, o.buf, static_cast<size_t>(o.len));
    out[o.len] = '\0';
    if (length != nullptr) *length = static_cast<size_t>(o.len);
    return Status::ok;
}

// An empty string means failure, but it is also the proper result for zero under a fill mode model
// with B.
std::string numFormatToString(const Number& n, const Format& f, const Settings& s) {
    char buf[kOutCap];
    size_t len = 0;
    if (numFormat(n, f, s, buf, sizeof buf, &len) != Status::ok) return {};
    return std::string(buf, len);
}

}  // namespace znum
