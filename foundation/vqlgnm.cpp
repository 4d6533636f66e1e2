/*
** Numbers typed as command operands: a number at the start of a text (EXIT
** status, line-editor ranges, "n text"), and a whole text that must be a
** non-negative decimal number (FORMAT A<n>, ACCEPT, display sizes).
*/
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlstr.h"

namespace {

/* Flags of the text-to-integer conversion: decimal, optional sign. */
constexpr uint32_t kTextToIntFlags = 260;

bool blankAt(const znls::Language &lang, const char *p)
{
    if (*p == '\0')
        return false;
    if (const znls::Charset *cs = vqlstrsb(lang))
        return (cs->classes[static_cast<unsigned char>(*p)] & znls::kClsBlank) != 0;
    znls::Iter it = znls::nlsIterOpen(lang, p, znls::kToNul);
    return znls::nlsIterIsBlank(it);
}

} // namespace

uint32_t vqlgnm(ClientContext *ctx, const char *text, uint32_t *value)
{
    if (text == nullptr)
        return 0;
    const znls::Language &lang = vqlstrlang(ctx);
    const char *p = text;
    while (blankAt(lang, p))
        p += vqlstrclen(lang, p);

    int64_t v = 0;
    size_t read = znls::nlsTextToInt(lang, p, std::strlen(p), kTextToIntFlags, &v);
    /* Nothing read, or a sign with no digit after it: there is no number.
    ** (A text of blanks alone is not the number 0.) */
    if (read == 0 || (read == 1 && (*p == '+' || *p == '-')))
        return 0;
    const char *end = p + read;
    if (v == 0 && *end != '\0' && !blankAt(lang, end))
        return 0;

    /* Out-of-range values stay at the nearest end of the 32-bit range rather
    ** than wrapping into some unrelated value. */
    if (v > int64_t{UINT32_MAX})
        v = UINT32_MAX;
    else if (v < int64_t{INT32_MIN})
        v = INT32_MIN;
    if (value != nullptr)
        *value = static_cast<uint32_t>(v);
    return static_cast<uint32_t>(end - text);
}

uint32_t vqlpnm(ClientContext *ctx, const char *text)
{
    if (text == nullptr)
        return 0;
    size_t length = std::strlen(text);
    uint64_t v = 0;
    size_t read = znls::nlsDigitsToInt(vqlstrlang(ctx), text, length, &v);
    /* Above the signed 32-bit range is not a size: it would otherwise wrap
    ** to a small, plausible number. */
    if (read != length || v > uint64_t{INT32_MAX})
        return 0;
    return static_cast<uint32_t>(v);
}
