/*
** Centring a text in a field that the caller has filled with blanks (page
** titles and headings).  The field's blanks take one byte a column; in a
** multibyte set the text is measured in display columns and its characters
** may take more bytes than columns, so the field's byte size bounds the copy.
*/
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqlstr.h"

namespace {

struct Fit {
    uint32_t bytes;
    uint32_t columns;
};

/* The whole characters at the start of the text that fit both limits. */
Fit fitting(const znls::Language &lang, const char *text, uint32_t length, uint32_t columns, uint32_t bytes)
{
    Fit fit{0, 0};
    for (znls::Iter it = znls::nlsIterOpen(lang, text, length); !znls::nlsIterAtEnd(it); znls::nlsIterNext(it)) {
        uint32_t w = static_cast<uint32_t>(znls::nlsIterDisplayWidth(it));
        uint32_t len = static_cast<uint32_t>(znls::nlsIterCharLen(it));
        if (fit.columns + w > columns || fit.bytes + len > bytes)
            break;
        fit.columns += w;
        fit.bytes += len;
    }
    return fit;
}

} // namespace

uint32_t vqlcenbuf(ClientContext *ctx, char *field, uint32_t width, const char *text, uint32_t length,
                   uint32_t fieldBytes)
{
    if (field == nullptr || text == nullptr)
        return 0;
    const znls::Language &lang = vqlstrlang(ctx);
    if (vqlstrsb(lang)) {
        uint32_t w = width < fieldBytes ? width : fieldBytes;
        if (length > w) {
            std::memmove(field, text, w);
            return w;
        }
        uint32_t offset = (w - length) / 2;
        std::memmove(field + offset, text, length);
        return offset + length;
    }
    Fit fit = fitting(lang, text, length, width, fieldBytes);
    uint32_t offset = (width - fit.columns) / 2;
    if (offset > fieldBytes)
        offset = fieldBytes;
    if (offset + fit.bytes > fieldBytes)
        fit = fitting(lang, text, length, width, fieldBytes - offset);
    std::memmove(field + offset, text, fit.bytes);
    return offset + fit.bytes;
}

uint32_t vqlcenstr(ClientContext *ctx, char *field, uint32_t width, const char *text, uint32_t fieldBytes)
{
    return vqlcenbuf(ctx, field, width, text, vqlstrlen(ctx, text), fieldBytes);
}
