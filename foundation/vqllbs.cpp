/*
** The caseless prefix test of TIMING and the report writer: does a text
** begin with the whole of a prefix?  Byte by byte through the character
** set's lower-case map, in every character set.
*/
#include "vqlctx.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlstr.h"

int vqllbscmp(ClientContext *ctx, const char *text, const char *prefix)
{
    if (prefix == nullptr || prefix[0] == '\0')
        return 1;
    if (text == nullptr || text[0] == '\0')
        return 0;
    const uint8_t *lower = vqlstrlang(ctx).charset->lower;
    const auto *t = reinterpret_cast<const unsigned char *>(text);
    const auto *p = reinterpret_cast<const unsigned char *>(prefix);
    for (; *p != '\0'; ++p, ++t)
        if (*t == '\0' || lower[*t] != lower[*p])
            return 0;
    return 1;
}
