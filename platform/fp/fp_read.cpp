// Reading BINARY_FLOAT and BINARY_DOUBLE values from text: plain number text
// with the special values, and text written through a number format model.
#include "platform/fp/fp.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace zfp {

namespace {

// Only space and tab count as blanks; a newline after a number makes a whole-text read fail.
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The word must be given in lower case, since only the text's letters are folded.
bool startsWithWord(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (lower(text[i]) != word[i]) return false;
    return true;
}

// Whether an out-of-range number text was too large (true) or too small: the
// decimal exponent of its first significant digit decides.
bool rangeErrorIsOverflow(std::string_view number) {
    // With "1e400" leading is 1 and the magnitude 401, so the text was too large. With
    // "0.001e-400" there are two zeros after the point, which gives -402: too small.
    int64_t leading = 0;   // digits before the point, from the first nonzero one
    int64_t zerosAfterPoint = 0;
    bool seenNonzero = false, afterPoint = false;
    size_t i = 0;
    for (; i < number.size(); ++i) {
        char c = number[i];
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        if (!isDigit(c)) break;
        if (c != '0') seenNonzero = true;
        // Zeros in front do not count, but those after the first nonzero digit do: "00120" has
        // three leading digits.
        if (!afterPoint && seenNonzero) ++leading;
        if (afterPoint && !seenNonzero) ++zerosAfterPoint;
    }
    int64_t exponent = 0;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
        // Digits past the cap are still stepped over but no longer added, so an endless exponent
        // cannot overflow; the value stays below 1000000.
        for (; i < number.size() && isDigit(number[i]); ++i)
            if (exponent < 100000) exponent = exponent * 10 + (number[i] - '0');
        if (negative) exponent = -exponent;
    }
    int64_t magnitude = leading > 0 ? leading + exponent : exponent - zerosAfterPoint;
    return magnitude > 0;
}

// Skips blanks, takes the sign, reads a word or the digits without it, and puts the sign back at
// the end. On badText neither out nor consumed is written; on overflow both are.
template <class T>
Status readText(std::string_view text, T& out, size_t* consumed) {
    size_t pos = 0;
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    bool negative = false;
    // At most one sign is taken, and the number must follow directly: "+-1" and "- 1" are both
    // refused below.
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';

    T value = 0;
    Status st = Status::ok;
    std::string_view rest = text.substr(pos);
    // The longer word comes first; otherwise "infinity" would match as "inf" and leave "inity"
    // over.
    if (startsWithWord(rest, "infinity")) {
        value = std::numeric_limits<T>::infinity();
        pos += 8;
    } else if (startsWithWord(rest, "inf")) {
        value = std::numeric_limits<T>::infinity();
        pos += 3;
    } else if (startsWithWord(rest, "nan")) {
        value = std::numeric_limits<T>::quiet_NaN();
        pos += 3;
    } else {
        // from_chars takes its own '-': the sign was ours, so what follows
        // must begin with a digit or the point.
        if (rest.empty() || !(isDigit(rest[0]) || rest[0] == '.')) return Status::badText;
        auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value,
                                         std::chars_format::general);
        // Reached by a point without digits, such as ".", which passes the check on the first
        // character.
        if (ec == std::errc::invalid_argument) return Status::badText;
        size_t used = static_cast<size_t>(end - rest.data());
        // from_chars leaves value untouched here and reports both directions with the same error,
        // so the text itself has to tell Inf from 0. The end pointer still marks the whole number,
        // so pos moves on as usual.
        if (ec == std::errc::result_out_of_range) {
            if (rangeErrorIsOverflow(rest.substr(0, used))) {
                value = std::numeric_limits<T>::infinity();
                st = Status::overflow;
            } else {
                value = 0;
            }
        }
        pos += used;
    }
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    // For "12 x" a whole-text read fails, while a read with consumed succeeds and stores 3, the
    // blank included.
    if (consumed == nullptr && pos != text.size()) return Status::badText;
    if (consumed) *consumed = pos;
    // Negating last also gives "-0" its sign and turns an overflow of "-1e999" into -Inf.
    out = negative ? -value : value;
    return st;
}

// Goes from text to NUMBER to canonical decimal text to T, so the last step follows the same
// rounding as a plain read.
template <class T>
Status readFormatted(std::string_view text, const znum::Format* model,
                     const znum::Settings& settings, T& out) {
    // A null model is allowed and means plain number text; only a model that is present but not
    // compiled is refused.
    if (model != nullptr && model->kind == znum::Format::none) return Status::badFormat;
    znum::Number n;
    if (znum::numParseWithFormat(text, model, settings, n) != znum::Status::ok)
        return Status::badText;
    // Through the exact decimal text, so that a float is rounded once.
    char digits[64];
    size_t len = 0;
    if (znum::numToTextCanonical(n, digits, sizeof digits, &len) != znum::Status::ok)
        return Status::badText;
    T value = 0;
    // Null for consumed demands that all the canonical text is read.
    Status st = readText(std::string_view(digits, len), value, nullptr);
    if (st != Status::ok) return st;
    out = value;
    return Status::ok;
}

}  // namespace

// The type of out picks T, so a float is rounded straight from the text. Going through a double
// would round twice and could miss the nearest float.
Status fpTextToFloat(std::string_view text, float& out, size_t* consumed) {
    return readText(text, out, consumed);
}

Status fpTextToDouble(std::string_view text, double& out, size_t* consumed) {
    return readText(text, out, consumed);
}

Status fpFormattedToFloat(std::string_view text, const znum::Format* model,
                          const znum::Settings& settings, float& out) {
    return readFormatted(text, model, settings, out);
}

Status fpFormattedToDouble(std::string_view text, const znum::Format* model,
                           const znum::Settings& settings, double& out) {
    return readFormatted(text, model, settings, out);
}

}  // namespace zfp
