// Writing BINARY_FLOAT and BINARY_DOUBLE values through a number format
// model: the value's shortest digits become a NUMBER, which the number
// service formats, so both types print exactly like NUMBER columns do.
#include "platform/fp/fp.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace zfp {

namespace {

// Inf, -Inf and Nan where the model's digits would stand; '#' over the
// model's width when the word is null (a value no NUMBER can hold) or wider
// than the model.
Status putInModelWidth(const char* word, const znum::Format& model, const znum::Settings& settings,
                       char* out, size_t cap, size_t* length) {
    int width = znum::numFormatWidth(model, settings);
    size_t n = word ? std::strlen(word) : 0;
    size_t w = width > 0 ? static_cast<size_t>(width) : n;
    // Fill mode drops the padding, as it does for digits.
    if (word != nullptr && (model.flags & znum::Format::fillMode) && n <= w) w = n;
    if (w + 1 > cap) return Status::bufferTooSmall;
    if (word == nullptr || n > w) {
        std::memset(out, '#', w);
    } else {
        std::memset(out, ' ', w - n);
        std::memcpy(out + (w - n), word, n);
    }
    out[w] = '\0';
    if (length) *length = w;
    return Status::ok;
}

template <class T>
Status throughModel(T v, const znum::Format& model, const znum::Settings& settings, char* out,
                    size_t cap, size_t* length) {
    if (length) *length = 0;
    if (cap == 0) return Status::bufferTooSmall;
    out[0] = '\0';
    if (model.kind == znum::Format::none) return Status::badFormat;
    if (std::isnan(v)) return putInModelWidth("Nan", model, settings, out, cap, length);
    if (std::isinf(v)) return putInModelWidth(v < 0 ? "-Inf" : "Inf", model, settings, out, cap, length);

    char digits[kShortestTextBytes];
    auto r = std::to_chars(digits, digits + sizeof digits, v);
    znum::Number n;
    znum::Status st = znum::numFromText(std::string_view(digits, static_cast<size_t>(r.ptr - digits)), n);
    if (st == znum::Status::overflow) return putInModelWidth(nullptr, model, settings, out, cap, length);
    if (st != znum::Status::ok) return Status::badText;
    st = znum::numFormat(n, model, settings, out, cap, length);
    if (st == znum::Status::bufferTooSmall) return Status::bufferTooSmall;
    if (st != znum::Status::ok) return Status::badFormat;
    return Status::ok;
}

}  // namespace

Status fpFloatToTextFormatted(float v, const znum::Format& model, const znum::Settings& settings,
                              char* out, size_t cap, size_t* length) {
    return throughModel(v, model, settings, out, cap, length);
}

Status fpDoubleToTextFormatted(double v, const znum::Format& model,
                               const znum::Settings& settings, char* out, size_t cap,
                               size_t* length) {
    return throughModel(v, model, settings, out, cap, length);
}

}  // namespace zfp
