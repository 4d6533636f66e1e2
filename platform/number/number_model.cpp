// Compiling number format models and measuring their display width.
//
// A model is FM (optional, first), then one of: RN, TM / TM9 / TME, a run of
// '0' and 'X' (hexadecimal, zeros first), or a digit model:
//   [S] [$ B L C U] digits with , G . D V $ B inside [EEEE] [L C U] [$ B] [S | MI | PR]
// Rules that keep one meaning per model: at most one decimal point, one V, one
// currency element, one B, one sign element; no group separator before the
// first digit, after the point or V, or not followed by a digit; ',' '.' do not mix with G D; EEEE needs
// an integer digit and no groups or V; at most 63 digit positions.
#include <cstring>

#include "platform/number/number.h"

namespace znum {

namespace {

char up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Only s is folded, so word must be given in upper case.
bool equalsFolded(std::string_view s, const char* word) {
    size_t n = std::strlen(word);
    if (s.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (up(s[i]) != word[i]) return false;
    }
    return true;
}

// at must not exceed s.size(), or the unsigned subtraction below wraps.
bool startsFolded(std::string_view s, size_t at, const char* word) {
    size_t n = std::strlen(word);
    if (s.size() - at < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (up(s[at + i]) != word[i]) return false;
    }
    return true;
}

// Keeps each integer position within the 64 bits of groupAfter and each count within a uint8_t.
constexpr int kMaxDigitPositions = 63;
// Lies above any real position, so it cannot be mistaken for one.
constexpr uint8_t kUnset = 0xFF;

// Walks the model once, with the flags below recording what may still follow. f arrives with at
// most the fill mode flag set and may be half filled on failure; numParseFormat discards it then.
// start is the first character after FM.
Status parseDigitModel(std::string_view m, size_t start, Format& f) {
    bool sawDigit = false, sawPoint = false, sawV = false, digitsClosed = false;
    bool literalChars = false, sessionChars = false, sawB = false;
    bool groupPending = false;   // a group separator must be followed by a digit
    int intPos = 0, fracPos = 0, scalePos = 0;
    uint8_t firstZero = kUnset;
    size_t i = start;
    while (i < m.size()) {
        char raw = m[i];
        char c = up(raw);
        // Refuses "9,,9", "9,.9" and "9,$9" alike; a separator at the very end is caught after the
        // loop.
        if (groupPending && c != '9' && c != '0') return Status::badFormat;
        if (c == '9' || c == '0') {
            // Digits are closed by EEEE, a trailing sign or a trailing currency element.
            if (digitsClosed) return Status::badFormat;
            sawDigit = true;
            groupPending = false;
            if (sawPoint) {
                ++fracPos;
                // Later zeros overwrite earlier ones: after the point, "909" ends with 2 and "090"
                // with 3. The formatter keeps at least that many fraction digits in fill mode.
                if (c == '0') f.lastZero = static_cast<uint8_t>(fracPos);
            } else {
                // Digits before and after V share one numbering, since the formatter prints them
                // as one run of integer positions.
                int position = intPos + scalePos;
                if (c == '0' && firstZero == kUnset) firstZero = static_cast<uint8_t>(position);
                if (sawV) ++scalePos; else ++intPos;
            }
            if (intPos + fracPos + scalePos > kMaxDigitPositions) return Status::badFormat;
            ++i;
        } else if (c == ',' || c == 'G') {
            if (!sawDigit || sawPoint || sawV || digitsClosed) return Status::badFormat;
            if (c == ',') literalChars = true; else sessionChars = true;
            if (literalChars && sessionChars) return Status::badFormat;
            ++f.groupCount;
            groupPending = true;
            // Bit p means a separator after position p: "9,999" sets bit 0 and "999,999" bit 2.
            // The checks above ensure intPos is at least 1, so the shift count is never negative.
            f.groupAfter |= uint64_t{1} << (intPos - 1);
            ++i;
        } else if (c == '.' || c == 'D') {
            if (sawPoint || sawV || digitsClosed) return Status::badFormat;
            if (c == '.') literalChars = true; else sessionChars = true;
            if (literalChars && sessionChars) return Status::badFormat;
            sawPoint = true;
            ++i;
        } else if (c == 'V') {
            if (sawV || sawPoint || digitsClosed) return Status::badFormat;
            sawV = true;
            ++i;
        } else if (c == '$') {
            // '$' does not close the digits and leaves currencyAfter unset, so it prints in front
            // even when written after them.
            if (f.currency != Format::noCurrency) return Status::badFormat;
            f.currency = Format::dollar;
            ++i;
        } else if (c == 'B') {
            if (sawB) return Status::badFormat;
            sawB = true;
            ++i;
        } else if (c == 'L' || c == 'C' || c == 'U') {
            if (f.currency != Format::noCurrency) return Status::badFormat;
            f.currency = c == 'L' ? Format::local : c == 'C' ? Format::iso : Format::dual;
            // Position decides the side: before any digit the text goes in front, after one it
            // goes behind and ends the digits.
            if (sawDigit) {
                f.flags |= Format::currencyAfter;
                digitsClosed = true;
            }
            ++i;
        } else if (c == 'E') {
            if (!startsFolded(m, i, "EEEE")) return Status::badFormat;
            // The formatter writes a single mantissa digit before the point, so an integer
            // position is required. Groups and V scaling have no place in that form.
            if (!sawDigit || digitsClosed || sawV || f.groupCount > 0 || intPos == 0 ||
                (f.flags & Format::scientific) != 0) {
                return Status::badFormat;
            }
            f.flags |= Format::scientific;
            // The first letter alone sets the case of the printed exponent.
            if (raw == 'e') f.flags |= Format::lowerCase;
            digitsClosed = true;
            i += 4;
        } else if (c == 'S') {
            if (f.sign != Format::implicitSign) return Status::badFormat;
            // A lone "S" counts as leading here and then fails for lack of digits.
            if (i == start) f.sign = Format::leadingS;
            else if (i + 1 == m.size()) f.sign = Format::trailingS;
            else return Status::badFormat;
            if (f.sign == Format::trailingS) digitsClosed = true;
            ++i;
        } else if (c == 'M' || c == 'P') {
            const char* word = c == 'M' ? "MI" : "PR";
            // Both words must end the model, so nothing can follow them.
            if (!startsFolded(m, i, word) || i + 2 != m.size()) return Status::badFormat;
            if (f.sign != Format::implicitSign) return Status::badFormat;
            f.sign = c == 'M' ? Format::trailingMI : Format::brackets;
            digitsClosed = true;
            i += 2;
        } else {
            return Status::badFormat;
        }
    }
    if (!sawDigit || groupPending) return Status::badFormat;
    f.kind = Format::digits;
    f.integerDigits = static_cast<uint8_t>(intPos);
    f.fractionDigits = static_cast<uint8_t>(fracPos);
    f.scaleDigits = static_cast<uint8_t>(scalePos);
    // Without a '0' this is one past the last integer position, 3 for "999", so the formatter
    // never fills with zeros.
    f.firstZero = firstZero == kUnset ? static_cast<uint8_t>(intPos + scalePos) : firstZero;
    if (sawB) f.flags |= Format::blankZero;
    if (sawPoint) f.flags |= Format::hasPoint;
    if (sessionChars) f.flags |= Format::sessionChars;
    return Status::ok;
}

}  // namespace

// out is reset first and assigned only on success, so a failed parse leaves a default Format, not
// the previous one.
Status numParseFormat(std::string_view model, Format& out) {
    out = Format{};
    if (model.empty() || model.size() > kMaxModelLength) return Status::badFormat;
    Format f;
    size_t start = 0;
    if (startsFolded(model, 0, "FM")) {
        f.flags |= Format::fillMode;
        start = 2;
    }
    std::string_view rest = model.substr(start);
    if (rest.empty()) return Status::badFormat;
    if (equalsFolded(rest, "RN")) {
        f.kind = Format::roman;
        if (rest[0] == 'r') f.flags |= Format::lowerCase;
        out = f;
        return Status::ok;
    }
    if (equalsFolded(rest, "TM") || equalsFolded(rest, "TM9") || equalsFolded(rest, "TME")) {
        f.kind = Format::textMinimum;
        if (rest.size() == 3 && up(rest[2]) == 'E') {
            f.flags |= Format::sciMinimum;
            if (rest[2] == 'e') f.flags |= Format::lowerCase;
        }
        out = f;
        return Status::ok;
    }
    // X occurs in no other kind of model, so a final X settles the choice and a mismatch such as
    // "9X" is refused here without trying the digit grammar.
    if (up(rest.back()) == 'X') {
        size_t zeros = 0;
        while (zeros < rest.size() && rest[zeros] == '0') ++zeros;
        size_t k = zeros;
        bool lower = k < rest.size() && rest[k] == 'x';
        while (k < rest.size() && up(rest[k]) == 'X') ++k;
        if (k != rest.size() || k == zeros || rest.size() > kMaxDigitPositions) return Status::badFormat;
        f.kind = Format::hex;
        // Leading zeros count as positions: "00XX" takes four hex digits, and hexZeros makes the
        // formatter pad up to them.
        f.integerDigits = static_cast<uint8_t>(rest.size());
        if (zeros > 0) f.flags |= Format::hexZeros;
        if (lower) f.flags |= Format::lowerCase;
        out = f;
        return Status::ok;
    }
    // Passes the whole model with start, not rest, so positions inside the parser refer to model.
    Status st = parseDigitModel(model, start, f);
    if (st != Status::ok) return st;
    out = f;
    return Status::ok;
}

// Columns the formatter aligns to, or -1 when no model is set. Local, ISO and dual currency texts
// come from the settings, so the width changes when they do.
int numFormatWidth(const Format& f, const Settings& s) {
    switch (f.kind) {
    case Format::roman: return 15;
    case Format::textMinimum: return 64;
    case Format::hex: return f.integerDigits + 1;
    case Format::digits: break;
    default: return -1;
    }
    // V takes no column itself, only its digits do. "S9,999.99" counts six digits, a group, a
    // point and a sign: 9.
    int w = f.integerDigits + f.scaleDigits + f.fractionDigits + f.groupCount;
    if ((f.flags & Format::hasPoint) != 0) ++w;
    if ((f.flags & Format::scientific) != 0) w += 4;
    switch (f.currency) {
    case Format::dollar: w += 1; break;
    case Format::local: w += static_cast<int>(strnlen(s.localCurrency, sizeof s.localCurrency)); break;
    case Format::iso: w += static_cast<int>(strnlen(s.isoCurrency, sizeof s.isoCurrency)); break;
    case Format::dual: w += static_cast<int>(strnlen(s.dualCurrency, sizeof s.dualCurrency)); break;
    default: break;
    }
    // The sign column is counted even when the model names no sign, since a negative value still
    // prints a minus.
    w += f.sign == Format::brackets ? 2 : 1;
    return w;
}

int numFormatWidth(std::string_view model, const Settings& s) {
    Format f;
    if (numParseFormat(model, f) != Status::ok) return -1;
    return numFormatWidth(f, s);
}

}  // namespace znum
