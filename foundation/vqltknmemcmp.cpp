/*
** The caseless prefix test the scanners use to recognise a keyword at the
** start of a text.  The result is inverted with respect to equality: 0 when
** the text begins with the n characters of the keyword, 1 otherwise.
*/
#include "vqlctx.h"
#include "foundation/vqllex.h"
#include "foundation/vqlstr.h"

int vqltknmemcmp(ClientContext *ctx, const char *a, const char *b, uint32_t n)
{
    if (a == nullptr || b == nullptr)
        return n == 0 ? 0 : 1;
    const znls::Language &lang = vqlstrlang(ctx);
    uint32_t equal = 0;
    if (const znls::Charset *cs = vqlstrsb(lang)) {
        while (equal < n && a[equal] != '\0' && b[equal] != '\0' &&
               cs->lower[static_cast<unsigned char>(a[equal])] == cs->lower[static_cast<unsigned char>(b[equal])])
            ++equal;
        return equal == n ? 0 : 1;
    }
    znls::Iter ia = znls::nlsIterOpen(lang, a, znls::kToNul);
    znls::Iter ib = znls::nlsIterOpen(lang, b, znls::kToNul);
    while (equal < n && !znls::nlsIterAtEnd(ia) && !znls::nlsIterAtEnd(ib)) {
        char32_t ca = znls::nlsWideToLower(lang, znls::nlsIterWideChar(ia));
        char32_t cb = znls::nlsWideToLower(lang, znls::nlsIterWideChar(ib));
        /* An invalid byte reads as U+FFFD: it equals only the same byte. */
        bool validA = znls::nlsIterIsValid(ia), validB = znls::nlsIterIsValid(ib);
        if (ca != cb || validA != validB ||
            (!validA && *znls::nlsIterPosition(ia) != *znls::nlsIterPosition(ib)))
            break;
        ++equal;
        znls::nlsIterNext(ia);
        znls::nlsIterNext(ib);
    }
    return equal == n ? 0 : 1;
}
