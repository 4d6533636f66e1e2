/*
** The token readers that command handlers pull their operands with.  The
** three readers differ only in the characters that end a token; they share
** one walk: skip white space, take bytes up to a delimiter, copy them into a
** new block (folded to lower case on request).
**
** Every delimiter is an ASCII character, and the walk moves one whole
** character at a time, so in a multibyte set a byte inside a character can
** never end a token.
*/
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqllex.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"

namespace {

enum class Reader { plain, literal, quoted };

bool delimiter(Reader reader, char c)
{
    switch (c) {
    case '(':
    case ')':
    case ',':
        return true;
    case '=':
        return reader == Reader::plain;
    case '\'':
        return reader == Reader::literal;
    default:
        return false;
    }
}

bool spaceAt(const znls::Language &lang, const char *p)
{
    if (vqlstrbyte(lang, *p))
        return (lang.charset->classes[static_cast<unsigned char>(*p)] & znls::kClsSpace) != 0;
    znls::Iter it = znls::nlsIterOpen(lang, p, znls::kToNul);
    return !znls::nlsIterAtEnd(it) && znls::nlsIterIsSpace(it);
}

void readToken(ClientContext *ctx, Reader reader, const char *text, char **token, uint32_t *length, int fold)
{
    *token = nullptr;
    *length = 0;
    if (text == nullptr)
        return;
    const znls::Language &lang = vqlstrlang(ctx);
    const char *start = vqlwsk(ctx, text);

    const char *p = start;
    bool insideQuotes = false;
    while (*p != '\0') {
        if (reader == Reader::quoted && *p == '"')
            insideQuotes = !insideQuotes;
        else if (!insideQuotes && (delimiter(reader, *p) || spaceAt(lang, p)))
            break;
        p += vqlstrclen(lang, p);
    }
    size_t n = static_cast<size_t>(p - start);
    if (n == 0 || n >= UINT32_MAX)
        return;

    auto *copy = static_cast<char *>(vqlaloe(ctx, n + 1));
    if (copy == nullptr)
        return;
    std::memcpy(copy, start, n);
    copy[n] = '\0';
    if (fold) {
        if (const znls::Charset *cs = vqlstrsb(lang)) {
            for (size_t i = 0; i < n; ++i)
                copy[i] = static_cast<char>(cs->lower[static_cast<unsigned char>(copy[i])]);
        } else {
            /* The case maps never change a character's byte length, so the
            ** copy is folded in place: the ASCII head by the table, the rest
            ** character by character. */
            size_t i = 0;
            for (; i < n && vqlstrbyte(lang, copy[i]); ++i)
                copy[i] = static_cast<char>(lang.charset->lower[static_cast<unsigned char>(copy[i])]);
            if (i < n)
                znls::nlsStrCase(lang, copy + i, n - i, copy + i, n - i, znls::CaseMode::lower);
        }
    }
    *token = copy;
    *length = static_cast<uint32_t>(n);
}

} // namespace

void vqltkn(ClientContext *ctx, const char *text, char **token, uint32_t *length, int fold)
{
    readToken(ctx, Reader::plain, text, token, length, fold);
}

void vqltkn2(ClientContext *ctx, const char *text, char **token, uint32_t *length, int fold)
{
    readToken(ctx, Reader::literal, text, token, length, fold);
}

void vqltkn3(ClientContext *ctx, const char *text, char **token, uint32_t *length, int fold)
{
    readToken(ctx, Reader::quoted, text, token, length, fold);
}
