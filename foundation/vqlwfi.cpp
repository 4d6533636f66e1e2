/*
** Finding the end of a word: the first white-space character of the client
** character set, or the end of the text.
*/
#include "vqlctx.h"
#include "foundation/vqlstr.h"

const char *vqlwfi(ClientContext *ctx, const char *text)
{
    if (text == nullptr)
        return nullptr;
    const znls::Language &lang = vqlstrlang(ctx);
    if (const znls::Charset *cs = vqlstrsb(lang)) {
        const char *p = text;
        while (*p != '\0' && !(cs->classes[static_cast<unsigned char>(*p)] & znls::kClsSpace))
            ++p;
        return p;
    }
    znls::Iter it = znls::nlsIterOpen(lang, text, znls::kToNul);
    while (!znls::nlsIterAtEnd(it) && !znls::nlsIterIsSpace(it))
        znls::nlsIterNext(it);
    return znls::nlsIterPosition(it);
}
