/*
** Skipping white space: forward to the first character that is not white
** space, and backward from the end of a text to cut its trailing white
** space.  White space, and the narrower blank, are what the client
** character set classes as such.
*/
#include "vqlctx.h"
#include "foundation/vqlstr.h"

namespace {

int inClass(const ClientContext *ctx, char c, uint16_t cls)
{
    /* Every byte of a multibyte character is 0x80 or above in the client
    ** character sets, and none of those is a blank. */
    const znls::Language &lang = vqlstrlang(ctx);
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && !znls::nlsIsSingleByte(lang))
        return 0;
    return (lang.charset->classes[byte] & cls) != 0 ? 1 : 0;
}

} // namespace

int vqlstrblank(const ClientContext *ctx, char c)
{
    return inClass(ctx, c, znls::kClsBlank);
}

int vqlstrspace(const ClientContext *ctx, char c)
{
    return inClass(ctx, c, znls::kClsSpace);
}

const char *vqlwsk(ClientContext *ctx, const char *text)
{
    if (text == nullptr)
        return nullptr;
    const znls::Language &lang = vqlstrlang(ctx);
    if (const znls::Charset *cs = vqlstrsb(lang)) {
        const char *p = text;
        while (*p != '\0' && (cs->classes[static_cast<unsigned char>(*p)] & znls::kClsSpace))
            ++p;
        return p;
    }
    const char *p = text;
    while (*p != '\0' && vqlstrbyte(lang, *p) && (lang.charset->classes[static_cast<unsigned char>(*p)] & znls::kClsSpace))
        ++p;
    if (*p == '\0' || vqlstrbyte(lang, *p))
        return p;
    znls::Iter it = znls::nlsIterOpen(lang, p, znls::kToNul);
    while (!znls::nlsIterAtEnd(it) && znls::nlsIterIsSpace(it))
        znls::nlsIterNext(it);
    return znls::nlsIterPosition(it);
}

char *vqltrw(ClientContext *ctx, char *text)
{
    if (text == nullptr)
        return nullptr;
    const znls::Language &lang = vqlstrlang(ctx);
    char *end = text;
    if (const znls::Charset *cs = vqlstrsb(lang)) {
        for (char *p = text; *p != '\0'; ++p)
            if (!(cs->classes[static_cast<unsigned char>(*p)] & znls::kClsSpace))
                end = p + 1;
    } else {
        /* Walked forward: only a forward walk knows where characters start. */
        for (znls::Iter it = znls::nlsIterOpen(lang, text, znls::kToNul); !znls::nlsIterAtEnd(it);
             znls::nlsIterNext(it))
            if (!znls::nlsIterIsSpace(it))
                end = text + znls::nlsIterOffset(it) + znls::nlsIterCharLen(it);
    }
    *end = '\0';
    return end;
}
