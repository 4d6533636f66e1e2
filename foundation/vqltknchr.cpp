/*
** Fields of a text split at a separator character, one field a call: the
** version parser takes "12.2.0" apart with it.  Nothing is skipped and
** nothing is folded; the field is copied as it stands.
*/
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqllex.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"

const char *vqltknchr(ClientContext *ctx, const char *text, char **copy, uint32_t *length, char separator)
{
    *copy = nullptr;
    *length = 0;
    if (text == nullptr)
        return text;
    /* Whole characters only: a byte inside a multibyte character is never
    ** the separator. */
    const char *end = vqlst1chr(ctx, text, -1, separator);
    size_t n = end != nullptr ? static_cast<size_t>(end - text) : std::strlen(text);
    if (n == 0 || n >= UINT32_MAX)
        return text;

    auto *field = static_cast<char *>(vqlaloe(ctx, n + 1));
    if (field == nullptr)
        return text;
    std::memcpy(field, text, n);
    field[n] = '\0';
    *copy = field;
    *length = static_cast<uint32_t>(n);
    return end != nullptr ? end + 1 : text + n;
}
