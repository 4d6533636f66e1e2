/*
** The text work behind _CONNECT_IDENTIFIER: the default database that the
** environment names, and the short name inside a connect descriptor
** (the SID, instance name or service name of its CONNECT_DATA).  Texts are
** walked character by character in the instance's language, so a byte
** inside a multibyte character is never taken for a delimiter.
*/
#include <cstdlib>
#include <cstring>

#include "exec/vqlcid.h"
#include "vqlctx.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"

namespace {

/* The environment is read into at most this many bytes. */
constexpr uint32_t kEnvironmentSize = 1024;

struct Keyword {
    const char *word;
    uint32_t length;
};

/* Searched in this order inside CONNECT_DATA; the first found is final. */
constexpr Keyword kKeywords[] = {{"SID", 3}, {"INSTANCE_NAME", 13}, {"SERVICE_NAME", 12}};

/* Upper-case keywords must be found; descriptors in lower case are common
** enough that the search ignores case. */
std::ptrdiff_t find(const znls::Language &lang, const char *text, std::ptrdiff_t length, const char *word,
                    uint32_t wordLength)
{
    if (length <= 0)
        return -1;
    return znls::nlsFind(lang, text, length, word, wordLength, znls::kCmpCaseless);
}

/* Bytes of the character at p (at least 1 before the end) and whether it
** is white space in the language. */
size_t character(const znls::Language &lang, const char *p, const char *end, bool *space)
{
    size_t bytes = 0;
    char32_t c = znls::nlsCharAt(lang, p, static_cast<size_t>(end - p), &bytes);
    if (bytes == 0)
        bytes = 1;
    *space = znls::nlsWideIsSpace(lang, c);
    return bytes;
}

const char *skipSpace(const znls::Language &lang, const char *p, const char *end)
{
    while (p < end) {
        bool space = false;
        size_t bytes = character(lang, p, end, &space);
        if (!space)
            break;
        p += bytes;
    }
    return p;
}

/* A value from the environment, or null when it is unset or empty.  A text
** longer than the buffer keeps its first characters whole. */
const char *environmentText(const znls::Language &lang, const char *name, char *buffer)
{
    const char *value = std::getenv(name);
    if (value == nullptr || value[0] == '\0')
        return nullptr;
    znls::nlsStrCopy(lang, buffer, kEnvironmentSize + 1, value, znls::kToNul);
    return buffer[0] == '\0' ? nullptr : buffer;
}

} // namespace

char *svqlcidpp(OsContext *os, const char *text, uint32_t length)
{
    if (os == nullptr || os->context == nullptr || text == nullptr)
        return nullptr;
    ClientContext *ctx = os->context;
    const znls::Language &lang = vqlstrlang(ctx);
    const char *end = text + strnlen(text, length);
    const std::ptrdiff_t n = end - text;

    std::ptrdiff_t data = find(lang, text, n, "CONNECT_DATA", 12);
    if (data < 0)
        return nullptr;
    const char *p = nullptr;
    for (const Keyword &k : kKeywords) {
        std::ptrdiff_t at = find(lang, text + data, n - data, k.word, k.length);
        if (at >= 0) {
            p = text + data + at + k.length;
            break;
        }
    }
    if (p == nullptr)
        return nullptr;

    p = skipSpace(lang, p, end);
    if (p >= end || *p != '=')
        return nullptr;
    p = skipSpace(lang, p + 1, end);

    auto *value = static_cast<char *>(vqlaloi(os, static_cast<uint64_t>(length) + 1));
    if (value == nullptr)
        return nullptr;
    char *out = value;
    while (p < end) {
        bool space = false;
        size_t bytes = character(lang, p, end, &space);
        if (space || *p == '.' || *p == ')') {
            *out = '\0';
            return value;
        }
        std::memcpy(out, p, bytes);
        out += bytes;
        p += bytes;
    }
    /* A value that runs to the end of the text is no descriptor value. */
    vqlfre(ctx, value);
    return nullptr;
}

char *svqlcidp(OsContext *os, const char *text, uint32_t length)
{
    if (os == nullptr || os->context == nullptr || text == nullptr)
        return nullptr;
    char *value = svqlcidpp(os, text, length);
    if (value != nullptr)
        return value;
    value = static_cast<char *>(vqlaloi(os, static_cast<uint64_t>(length) + 1));
    if (value == nullptr)
        return nullptr;
    znls::nlsStrCopy(vqlstrlang(os->context), value, static_cast<size_t>(length) + 1, text,
                     static_cast<std::ptrdiff_t>(strnlen(text, length)));
    return value;
}

char *svqlcid(OsContext *os)
{
    if (os == nullptr || os->context == nullptr)
        return nullptr;
    ClientContext *ctx = os->context;
    const znls::Language &lang = vqlstrlang(ctx);
    /* getenv has one way to fail, a variable that is not set, and that is
    ** no operating-system error: there is nothing for the OS-error hook. */
    char buffer[kEnvironmentSize + 1];
    const char *source = environmentText(lang, "TWO_TASK", buffer);
    if (source == nullptr)
        source = environmentText(lang, "ZENDAL_SID", buffer);
    if (source == nullptr)
        return nullptr;
    uint32_t length = vqlstrlen(ctx, source);
    return svqlcidp(os, source, length);
}
