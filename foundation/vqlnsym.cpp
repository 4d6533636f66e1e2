/*
** One component of a dotted [schema.]name operand, as SET, SHOW and SHOW
** ERRORS split them: a bare component ends at "."; one in double quotes may
** hold dots and blanks.  Case is kept.  The caller walks the components by
** adding each result to the offset.
**
** The length passed in is the size of the destination, its NUL included:
** the copy stops one byte short of it, so the NUL always fits and nothing
** is written past the buffer, whatever size the caller names.
*/
#include <cstdint>
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqllex.h"
#include "foundation/vqlstr.h"

int vqlnsym(ClientContext *ctx, char *buffer, uint32_t *size, const char *text, uint32_t offset, int *quoted,
            int *quoteSeen)
{
    *quoteSeen = 0;
    *quoted = 0;
    if (buffer == nullptr || size == nullptr || *size == 0)
        return -1;
    const uint32_t room = *size - 1;
    buffer[0] = '\0';
    *size = 0;
    if (text == nullptr)
        return -1;

    const znls::Language &lang = vqlstrlang(ctx);
    const char *p = vqlwsk(ctx, text);
    /* Nothing at the offset, or an offset beyond the end of the text. */
    if (strnlen(p, static_cast<size_t>(offset) + 1) <= offset)
        return -1;
    p += offset;

    if (*p == '"') {
        *quoted = 1;
        ++p;
    }

    uint32_t copied = 0;
    auto partOfComponent = [&](char c) { return c != '\0' && c != '"' && (*quoted || c != '.'); };
    while (partOfComponent(*p)) {
        uint32_t n = vqlstrclen(lang, p);
        if (n > room - copied)
            break;
        if (*p == '\'')
            *quoteSeen = 1;
        std::memcpy(buffer + copied, p, n);
        copied += n;
        p += n;
    }
    buffer[copied] = '\0';
    *size = copied;

    /* The buffer ran out while the component went on. */
    if (partOfComponent(*p))
        return -1;
    if (*quoted) {
        if (*p != '"')
            return -1;
        ++p;
    } else if (*p == '"') {
        return -1;
    }

    if (*p == '\0')
        return 0;
    if (*p == '.' && copied <= INT32_MAX - 3)
        return static_cast<int>(copied + (*quoted ? 2 : 0) + 1);
    return -1;
}
