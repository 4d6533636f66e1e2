/*
** Formatting one substitution variable's value as text in a fixed width:
** CHAR values cut or blank-padded, numbers through the number format (the
** given one, else NUMFORMAT) or as plain text in the width.  The output is
** always exactly width bytes and a NUL, so callers can lay values side by
** side.
*/
#include <cstring>

#include "foundation/vqlnls.h"
#include "platform/fp/fp.h"
#include "platform/number/number.h"
#include "vqlctx.h"
#include "state/vqlvar.h"

namespace {

/* The format a number uses: the argument unless empty or a character
** format, else NUMFORMAT, else none. */
const char *numberFormat(ClientContext *ctx, const char *format)
{
    if (format != nullptr && format[0] != '\0' && format[0] != 'a' && format[0] != 'A')
        return format;
    if (ctx->set.numFormat[0] != '\0')
        return ctx->set.numFormat;
    return nullptr;
}

/* Right-aligns the formatted text in the w columns; a text wider than the
** field shows as '#' over it, as a value too wide for its model does. */
void place(char *out, int32_t w, const char *text, size_t n)
{
    if (n > static_cast<size_t>(w)) {
        std::memset(out, '#', static_cast<size_t>(w));
        return;
    }
    std::memcpy(out + (w - static_cast<int32_t>(n)), text, n);
}

void formatNumber(ClientContext *ctx, const SubstitutionVariable *v, char *out, const char *format, int32_t w)
{
    znum::Number number;
    if (znum::numFromImage(reinterpret_cast<const uint8_t *>(v->value), static_cast<size_t>(v->length), number) !=
        znum::Status::ok)
        return;
    const char *model = numberFormat(ctx, format);
    znum::Format compiled;
    if (model != nullptr && znum::numParseFormat(model, compiled) == znum::Status::ok) {
        char text[256];
        size_t n = 0;
        if (znum::numFormat(number, compiled, vqlnlsnumset(ctx), text, sizeof text, &n) == znum::Status::ok)
            place(out, w, text, n);
        return;
    }
    if (w > 0 && znum::numToText(number, w, out, static_cast<size_t>(w) + 1) == znum::Status::ok)
        vqlnlsdecimal(ctx, out, static_cast<size_t>(w));
}

template <typename T>
void formatFloat(ClientContext *ctx, const SubstitutionVariable *v, char *out, const char *format, int32_t w)
{
    if (v->length < static_cast<int16_t>(sizeof(T)))
        return;
    T value;
    std::memcpy(&value, v->value, sizeof value);
    const char *model = numberFormat(ctx, format);
    znum::Format compiled;
    if (model != nullptr && znum::numParseFormat(model, compiled) == znum::Status::ok) {
        char text[256];
        size_t n = 0;
        zfp::Status status;
        if constexpr (sizeof(T) == 4)
            status = zfp::fpFloatToTextFormatted(value, compiled, vqlnlsnumset(ctx), text, sizeof text, &n);
        else
            status = zfp::fpDoubleToTextFormatted(value, compiled, vqlnlsnumset(ctx), text, sizeof text, &n);
        if (status == zfp::Status::ok)
            place(out, w, text, n);
        return;
    }
    if (w <= 0)
        return;
    if constexpr (sizeof(T) == 4)
        zfp::fpFloatToText(value, w, out, static_cast<size_t>(w) + 1);
    else
        zfp::fpDoubleToText(value, w, out, static_cast<size_t>(w) + 1);
    vqlnlsdecimal(ctx, out, static_cast<size_t>(w));
}

/* A value held as text: the NULL text for a double, the value itself for a
** float, in the w columns. */
void heldText(char *out, int32_t w, const char *text, size_t n)
{
    std::memcpy(out, text, n < static_cast<size_t>(w) ? n : static_cast<size_t>(w));
}

} // namespace

void vqlfmv(ClientContext *ctx, const SubstitutionVariable *v, char *out, const char *format, int32_t width)
{
    if (width < 0)
        return;
    size_t w = static_cast<size_t>(width);
    switch (v->type) {
    case VAR_CHAR:
    case 1: {
        size_t n = v->length > 0 ? static_cast<size_t>(v->length) : 0;
        if (n > w)
            n = w;
        if (n > 0)
            std::memcpy(out, v->value, n);
        std::memset(out + n, ' ', w - n);
        break;
    }
    case VAR_NUMBER:
        std::memset(out, ' ', w);
        if (v->length > 0)
            formatNumber(ctx, v, out, format, width);
        break;
    case VAR_BINARY_DOUBLE:
        std::memset(out, ' ', w);
        if (v->heldAsText)
            heldText(out, width, ctx->set.nullText, std::strlen(ctx->set.nullText));
        else if (v->length > 0)
            formatFloat<double>(ctx, v, out, format, width);
        break;
    case VAR_BINARY_FLOAT:
        std::memset(out, ' ', w);
        if (v->heldAsText)
            heldText(out, width, v->value, static_cast<size_t>(v->length > 0 ? v->length : 0));
        else if (v->length > 0)
            formatFloat<float>(ctx, v, out, format, width);
        break;
    default:
        return;
    }
    out[w] = '\0';
}
