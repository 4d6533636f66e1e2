// Reading text written in a model's shape (ACCEPT ... FORMAT): the sign
// forms, currency texts, group and decimal characters, EEEE exponents,
// V scaling, hexadecimal digits and roman numerals.  The text must also fit
// the model: no more integer or fraction digits than it has positions for.
#include <cstring>
#include <string>

#include "platform/number/decimal.h"
#include "platform/number/number.h"

namespace znum {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim(std::string_view t) {
    while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
    while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
    return t;
}

char up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// An empty p is never found, so a model without currency strips nothing. substr clamps to the
// text, so a short t merely compares unequal.
bool stripPrefix(std::string_view& t, std::string_view p) {
    if (p.empty() || t.substr(0, p.size()) != p) return false;
    t.remove_prefix(p.size());
    return true;
}

// The size test must come first: the subtraction would wrap for a text shorter than p.
bool stripSuffix(std::string_view& t, std::string_view p) {
    if (p.empty() || t.size() < p.size() || t.substr(t.size() - p.size()) != p) return false;
    t.remove_suffix(p.size());
    return true;
}

// The view points into s, which must outlive it.
std::string_view currencyOf(const Format& f, const Settings& s) {
    switch (f.currency) {
    case Format::dollar: return "$";
    case Format::local: return {s.localCurrency, strnlen(s.localCurrency, sizeof s.localCurrency)};
    case Format::iso: return {s.isoCurrency, strnlen(s.isoCurrency, sizeof s.isoCurrency)};
    case Format::dual: return {s.dualCurrency, strnlen(s.dualCurrency, sizeof s.dualCurrency)};
    default: return {};
    }
}

// Takes a leading '+' or '-'; returns true when one was there.
bool takeSign(std::string_view& t, bool& neg) {
    // neg is left alone when there is no sign, so callers must initialise it.
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        neg = t.front() == '-';
        t.remove_prefix(1);
        return true;
    }
    return false;
}

// Peels sign and currency off the ends, then copies what is left into plain with '.' and 'E'
// whatever the session characters, and lets numFromText convert it.
Status readDigits(std::string_view text, const Format& f, const Settings& s, Number& out) {
    std::string_view t = trim(text);
    const bool blankZero = (f.flags & Format::blankZero) != 0;
    if (t.empty()) {
        // Blanks are what the formatter prints for zero under B, so only such a model reads them
        // back.
        if (!blankZero) return Status::badText;
        out = numZero();
        return Status::ok;
    }
    bool neg = false;
    const std::string_view cur = currencyOf(f, s);
    const bool curAfter = (f.flags & Format::currencyAfter) != 0;
    switch (f.sign) {
    case Format::brackets:
        // Text without brackets is read as positive, and a minus inside them stops the digit scan
        // below and is refused.
        if (t.size() >= 2 && t.front() == '<' && t.back() == '>') {
            neg = true;
            t = trim(t.substr(1, t.size() - 2));
        }
        break;
    case Format::trailingMI:
        // Unlike trailingS, this form takes no '+'.
        if (!t.empty() && t.back() == '-') {
            neg = true;
            t = trim(t.substr(0, t.size() - 1));
        }
        break;
    case Format::trailingS:
        if (!t.empty() && (t.back() == '-' || t.back() == '+')) {
            neg = t.back() == '-';
            t = trim(t.substr(0, t.size() - 1));
        }
        break;
    default: {
        bool signed_ = takeSign(t, neg);
        // The sign may stand on either side of the currency but not on both: "-$5" and "$-5" are
        // read, while "-$-5" keeps its second minus and fails below.
        if (!curAfter && stripPrefix(t, cur) && !signed_) takeSign(t, neg);
        break;
    }
    }
    // The two excluded sign forms already had their currency removed above; a second attempt would
    // let "$$5" through.
    if (f.sign != Format::implicitSign && f.sign != Format::leadingS && !curAfter) stripPrefix(t, cur);
    if (curAfter) {
        t = trim(t);
        stripSuffix(t, cur);
    }
    t = trim(t);

    const bool session = (f.flags & Format::sessionChars) != 0;
    const char groupChar = session ? s.group : ',';
    const char pointChar = session ? s.decimal : '.';
    const bool sci = (f.flags & Format::scientific) != 0;
    std::string plain;
    plain.reserve(t.size() + 16);
    if (neg) plain.push_back('-');
    // intSig leaves out leading zeros, so "007" fits one integer position. fracDigits counts
    // trailing zeros, so "1.50" does not fit one fraction position.
    int intSig = 0, fracDigits = 0, digits = 0;
    bool point = false, lead = true;
    size_t i = 0;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            if (point) {
                ++fracDigits;
            } else if (!(lead && c == '0')) {
                lead = false;
                ++intSig;
            }
            plain.push_back(c);
        } else if (c == pointChar && (f.flags & Format::hasPoint) != 0 && !point) {
            point = true;
            plain.push_back('.');
        } else if (c == groupChar && f.groupCount > 0 && !point && digits > 0) {
            continue;
        } else {
            break;
        }
    }
    // Catches a bare sign or point.
    if (digits == 0) return Status::badText;
    if (i < t.size()) {
        // Only an exponent may follow, and only in an EEEE model.
        if (!sci || up(t[i]) != 'E') return Status::badText;
        plain.push_back('E');
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) plain.push_back(t[i++]);
        size_t expStart = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') plain.push_back(t[i++]);
        // At least one exponent digit is required, and nothing may follow.
        if (i == expStart || i != t.size()) return Status::badText;
    }
    if (intSig > f.integerDigits + f.scaleDigits || fracDigits > f.fractionDigits) return Status::badText;
    // Undoes the formatter's scaling: "150" under 9V99 becomes "150E-2", which is 1.5. It cannot
    // meet an exponent copied above, because the parser refuses V together with EEEE.
    if (f.scaleDigits > 0) {
        plain += "E-";
        plain += std::to_string(f.scaleDigits);
    }
    return numFromText(plain, out);
}

Status readRoman(std::string_view text, Number& out) {
    std::string_view t = trim(text);
    // 15 letters is the longest numeral, MMMDCCCLXXXVIII.
    if (t.empty() || t.size() > 15) return Status::badText;
    static constexpr struct { int value; const char* text; } kRoman[] = {
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"},
        {50, "L"},   {40, "XL"},  {10, "X"},  {9, "IX"},   {5, "V"},   {4, "IV"}, {1, "I"}};
    // Read greedily in the canonical order; any text left over is not a numeral
    // in the form the formatter writes.
    int value = 0;
    size_t pos = 0;
    for (const auto& r : kRoman) {
        size_t n = std::strlen(r.text);
        int repeats = 0;
        // Three in a row is the limit for M, C, X and I, so "IIII" leaves a letter over and is
        // refused.
        while (pos + n <= t.size() && repeats < 3) {
            bool match = true;
            for (size_t k = 0; k < n; ++k) match = match && up(t[pos + k]) == r.text[k];
            if (!match) break;
            value += r.value;
            pos += n;
            ++repeats;
            // Pairs and the letters for 500, 50 and 5 are taken once.
            if (n == 2 || r.value == 500 || r.value == 50 || r.value == 5) break;
        }
    }
    if (pos != t.size() || value < 1 || value > 3999) return Status::badText;
    // Only the canonical spelling of the value is taken ("IXI" is not 10).
    std::string canonical;
    int rest = value;
    for (const auto& r : kRoman) {
        while (rest >= r.value) {
            canonical += r.text;
            rest -= r.value;
        }
    }
    // Comparing lengths first keeps the index below within canonical.
    if (canonical.size() != t.size()) return Status::badText;
    for (size_t k = 0; k < t.size(); ++k) {
        if (up(t[k]) != canonical[k]) return Status::badText;
    }
    return numFromInt(value, out);
}

// Leading zeros count against the model's positions. Either letter case is accepted, whatever the
// model's own.
Status readHex(std::string_view text, const Format& f, Number& out) {
    std::string_view t = trim(text);
    if (t.empty() || t.size() > f.integerDigits) return Status::badText;
    detail::Big b;   // decimal digits of the value so far
    for (char c : t) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (up(c) >= 'A' && up(c) <= 'F') v = up(c) - 'A' + 10;
        else return Status::badText;
        // b = b * 16 + v
        int carry = v;
        // Works from the lowest digit up. For "FF", b holds 15 after the first letter; then 5 * 16
        // + 15 = 95 leaves 5 and carries 9, and 1 * 16 + 9 = 25 leaves 5 and carries 2, giving
        // 255.
        for (int k = b.n - 1; k >= 0; --k) {
            int cur = b.d[k] * 16 + carry;
            b.d[k] = static_cast<uint8_t>(cur % 10);
            carry = cur / 10;
        }
        // The carry can reach 15, so one step may add two digits in front.
        while (carry > 0 && b.n < detail::kBigCap) {
            std::memmove(b.d + 1, b.d, static_cast<size_t>(b.n));
            b.d[0] = static_cast<uint8_t>(carry % 10);
            carry /= 10;
            ++b.n;
        }
    }
    char plain[detail::kBigCap + 1];
    int len = 0;
    for (int k = 0; k < b.n; ++k) plain[len++] = static_cast<char>('0' + b.d[k]);
    // Zeros add no digits to b, so "00" arrives here empty.
    if (len == 0) plain[len++] = '0';
    return numFromText(std::string_view(plain, static_cast<size_t>(len)), out);
}

}  // namespace

// Without a model, or with text minimum, the text is read as an ordinary number and no fit is
// checked.
Status numParseWithFormat(std::string_view text, const Format* f, const Settings& s, Number& out) {
    if (f == nullptr || f->kind == Format::textMinimum) return numFromText(text, out);
    switch (f->kind) {
    case Format::digits: return readDigits(text, *f, s, out);
    case Format::roman: return readRoman(text, out);
    case Format::hex: return readHex(text, *f, out);
    default: return Status::badFormat;
    }
}

// Any failure gives 0, a format of no usable kind as well as unreadable text; the parsed number is
// dropped.
int numCheckWithFormat(std::string_view text, const Format& f, const Settings& s) {
    Number n;
    return numParseWithFormat(text, &f, s, n) == Status::ok ? 1 : 0;
}

}  // namespace znum
