/*
** General text operations in the client character set: the language every
** text service reads, caseless equality, the lower-case test, comment
** skipping, search, growing a heap text, quoting for names and for SQL
** literals, and RAW bytes as hexadecimal text.
*/
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"

const znls::Language &vqlstrlang(const ClientContext *ctx)
{
    if (ctx != nullptr && ctx->nlsLanguage != nullptr)
        return *ctx->nlsLanguage;
    /* Constant once built: the instance has no language only while it is
    ** being constructed, and ASCII is what the constructor's own texts are. */
    static const znls::Language fallback = [] {
        znls::Language l{};
        znls::nlsLangDefault(l, znls::kAscii7Id);
        return l;
    }();
    return fallback;
}

uint32_t vqlstrlen(ClientContext *ctx, const char *text)
{
    if (text == nullptr)
        return 0;
    const znls::Language &lang = vqlstrlang(ctx);
    size_t n = vqlstrsb(lang) ? std::strlen(text) : znls::nlsStrLen(lang, text);
    return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

int vqlstc(ClientContext *ctx, const char *a, const char *b)
{
    if (a == nullptr || b == nullptr)
        return 0;
    const znls::Language &lang = vqlstrlang(ctx);
    if (const znls::Charset *cs = vqlstrsb(lang)) {
        const auto *x = reinterpret_cast<const unsigned char *>(a);
        const auto *y = reinterpret_cast<const unsigned char *>(b);
        for (;; ++x, ++y) {
            if (cs->lower[*x] != cs->lower[*y])
                return 0;
            if (*x == '\0')
                return 1;
        }
    }
    /* Names are mostly ASCII, and most comparisons fail at the first
    ** character: while both bytes are ASCII, each is a character of its own
    ** whose key is its lower case from the set's map, as the general
    ** comparison takes it; the first other byte hands the whole pair over. */
    const std::uint8_t *lower = lang.charset->lower;
    for (const auto *x = reinterpret_cast<const unsigned char *>(a), *y = reinterpret_cast<const unsigned char *>(b);
         *x < 0x80 && *y < 0x80; ++x, ++y) {
        if (*x == '\0' || *y == '\0')
            return *x == *y ? 1 : 0;
        if (lower[*x] != lower[*y])
            return 0;
    }
    return znls::nlsStrCompare(lang, a, znls::kToNul, b, znls::kToNul, znls::kCmpCaseless) == 0 ? 1 : 0;
}

int vqlstrlwr(ClientContext *ctx, const char *text)
{
    if (ctx == nullptr || text == nullptr)
        return 0;
    const znls::Language &lang = vqlstrlang(ctx);
    if (const znls::Charset *cs = vqlstrsb(lang)) {
        for (const auto *p = reinterpret_cast<const unsigned char *>(text); *p != '\0'; ++p)
            if (cs->classes[*p] & znls::kClsLower)
                return 1;
        return 0;
    }
    for (znls::Iter it = znls::nlsIterOpen(lang, text, znls::kToNul); !znls::nlsIterAtEnd(it); znls::nlsIterNext(it))
        if (znls::nlsIterIsLower(it))
            return 1;
    return 0;
}

const char *vqlstrcmt(ClientContext *ctx, const char *text)
{
    if (text == nullptr)
        return nullptr;
    const znls::Language &lang = vqlstrlang(ctx);
    /* Every delimiter here is ASCII; stepping by whole characters keeps a
    ** byte of a multibyte character from being read as one. */
    auto step = [&](const char *p) { return p + vqlstrclen(lang, p); };
    auto blank = [&](const char *p) {
        return *p == '\n' || (lang.charset->classes[static_cast<unsigned char>(*p)] & znls::kClsBlank);
    };
    const char *p = text;
    for (;;) {
        if (*p != '\0' && blank(p)) {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p != '\0' && *p != '\n')
                p = step(p);
            if (*p == '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char *q = p + 2;
            while (*q != '\0' && !(q[0] == '*' && q[1] == '/'))
                q = step(q);
            if (*q == '\0')
                return p;
            p = q + 2;
        } else {
            return p;
        }
    }
}

const char *vqlstrstr(ClientContext *ctx, const char *text, int32_t, const char *pattern, int32_t)
{
    if (text == nullptr || pattern == nullptr)
        return nullptr;
    std::ptrdiff_t at = znls::nlsFind(vqlstrlang(ctx), text, znls::kToNul, pattern, znls::kToNul, 0);
    return at < 0 ? nullptr : text + at;
}

int vqlstrcat(ClientContext *ctx, const char *addition, uint32_t n, char **heapText, uint32_t *length)
{
    if (addition == nullptr || heapText == nullptr || *heapText == nullptr || length == nullptr)
        return 0;
    uint64_t newLength = uint64_t{*length} + n;
    if (newLength >= UINT32_MAX)
        return 0;
    auto *grown = static_cast<char *>(vqlalor(ctx, *heapText, newLength + 1));
    if (grown == nullptr)
        return 0;
    std::memcpy(grown + *length, addition, n);
    grown[newLength] = '\0';
    *heapText = grown;
    *length = static_cast<uint32_t>(newLength);
    return 1;
}

int vqlstrqta(ClientContext *ctx, const char *text, char *buffer, uint32_t size)
{
    if (ctx == nullptr || text == nullptr || buffer == nullptr || size == 0)
        return 0;
    const znls::Language &lang = vqlstrlang(ctx);
    uint32_t room = size - 1;
    uint32_t n = 0;
    if (n < room)
        buffer[n++] = '"';
    n += static_cast<uint32_t>(znls::nlsCopyText(lang, buffer + n, room - n, text, vqlstrlen(ctx, text)));
    if (n < room)
        buffer[n++] = '"';
    buffer[n] = '\0';
    return 1;
}

int vqlstrqq(ClientContext *ctx, const char *text, uint32_t n, char **copy, uint32_t *copyLength)
{
    *copy = nullptr;
    *copyLength = 0;
    if (text == nullptr)
        return 0;
    const znls::Language &lang = vqlstrlang(ctx);
    const bool sb = vqlstrsb(lang) != nullptr;
    auto charLen = [&](uint32_t at) -> uint32_t {
        return sb ? 1 : static_cast<uint32_t>(znls::nlsCharLen(lang, text + at, n - at));
    };
    uint32_t quotes = 0;
    for (uint32_t i = 0; i < n; i += charLen(i))
        if (text[i] == '\'')
            ++quotes;
    if (quotes == 0)
        return 0;

    uint32_t allowance = lang.charset->terminatorAllowance > 0 ? lang.charset->terminatorAllowance : 1;
    uint64_t reserve = uint64_t{n} + quotes + allowance;
    if (reserve > UINT32_MAX)
        return -1;
    auto *out = static_cast<char *>(vqlaloe(ctx, reserve));
    if (out == nullptr)
        return -1;
    uint32_t w = 0;
    for (uint32_t i = 0; i < n;) {
        uint32_t len = charLen(i);
        std::memcpy(out + w, text + i, len);
        w += len;
        if (len == 1 && text[i] == '\'')
            out[w++] = '\'';
        i += len;
    }
    out[w] = '\0';
    *copy = out;
    *copyLength = static_cast<uint32_t>(reserve);
    return static_cast<int>(quotes);
}

uint32_t vqlstrraw2hex(const unsigned char *bytes, uint32_t count, char *output, uint32_t outputSize, int *overflow)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    uint32_t written = 0;
    uint32_t i = 0;
    if (bytes != nullptr && output != nullptr) {
        for (; i < count && written < outputSize; ++i) {
            output[written++] = kDigits[bytes[i] >> 4];
            if (written == outputSize)
                break; /* only the high digit of this byte fitted */
            output[written++] = kDigits[bytes[i] & 0x0F];
        }
    }
    if (overflow != nullptr)
        *overflow = i < count ? 1 : 0;
    return written;
}
