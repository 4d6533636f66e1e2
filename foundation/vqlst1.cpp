/*
** Copies, searches and conversions: finding a character, copying a text by
** display width (a user's word shown inside a message, HISTORY lines),
** copying without white space (comparing connect identifiers) and turning
** the ASCII texts the program builds into the client character set.
*/
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"

namespace {

// The search and the two bounded copies get the language from vqlstrlang and ask vqlstrsb whether
// a byte is a character; if so they work on plain bytes, otherwise they go through the znls
// character routines. The functions are independent of each other and keep no state between calls.
// Unusable arguments to the copies are reported through vqlieri, with low32 shortening pointers
// for that report, while the search and the conversion just return null.
uint32_t low32(const void *p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// Narrower than the white space of vqlstrspace: vertical tabs and form feeds are kept.
bool isStrippedSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

const char *vqlst1chr(ClientContext *ctx, const char *text, int32_t length, char c)
{
    if (text == nullptr)
        return nullptr;
    const znls::Language &lang = vqlstrlang(ctx);
    if (vqlstrsb(lang)) {
        // Any negative length means up to the NUL; with a length given, the search does not stop
        // at a NUL inside it.
        if (length < 0)
            return std::strchr(text, c);
        return static_cast<const char *>(std::memchr(text, c, static_cast<size_t>(length)));
    }
    znls::Iter it = znls::nlsIterOpen(lang, text, length < 0 ? znls::kToNul : length);
    for (; !znls::nlsIterAtEnd(it); znls::nlsIterNext(it))
        if (znls::nlsIterIsChar(it, c))
            return znls::nlsIterPosition(it);
    return nullptr;
}

uint32_t vqlst1cpdis(ClientContext *ctx, const char *source, uint32_t sourceLength, char *destination,
                     uint32_t size, uint32_t maxColumns, int *cut)
{
    if (cut != nullptr)
        *cut = 0;
    if (source == nullptr || destination == nullptr || size == 0) {
        vqlieri(ctx, 2285, 1, 3, low32(source), low32(destination), size);
        return 0;
    }
    // Ends the text before the early returns, so they leave an empty string. An empty source is
    // tested first and therefore never counts as cut.
    destination[0] = '\0';
    if (sourceLength == 0)
        return 0;
    if (size == 1 || maxColumns == 0) {
        if (cut != nullptr)
            *cut = 1;
        return 0;
    }
    const znls::Language &lang = vqlstrlang(ctx);
    if (vqlstrsb(lang)) {
        /* One byte a column: the copy is the shortest of the three limits. */
        uint32_t n = sourceLength;
        // One byte is held back for the NUL: 10 source bytes, size 8 and 5 columns take n from 10
        // to 7 to 5, and cut becomes 1.
        if (n > size - 1)
            n = size - 1;
        if (n > maxColumns)
            n = maxColumns;
        std::memmove(destination, source, n);
        destination[n] = '\0';
        if (cut != nullptr)
            *cut = n < sourceLength ? 1 : 0;
        return n;
    }
    znls::WidthCopy copy = znls::nlsCopyByWidth(lang, destination, size, source, sourceLength, maxColumns);
    if (cut != nullptr)
        *cut = copy.cut ? 1 : 0;
    return static_cast<uint32_t>(copy.bytes);
}

int vqlst1sw(ClientContext *ctx, const char *source, uint32_t sourceLength, char *destination,
             uint32_t destinationSize)
{
    // The size is compared with the unstripped length, so 5 bytes "a b c" are refused for a 4-byte
    // destination. This return leaves the destination untouched.
    if (source == nullptr || destination == nullptr || sourceLength == 0 || destinationSize == 0 ||
        destinationSize < sourceLength) {
        vqlieri(ctx, 2286, 1, 0);
        return 0;
    }
    const znls::Language &lang = vqlstrlang(ctx);
    const bool sb = vqlstrsb(lang) != nullptr;
    uint32_t w = 0;
    for (uint32_t i = 0; i < sourceLength;) {
        uint32_t len = sb ? 1 : static_cast<uint32_t>(znls::nlsCharLen(lang, source + i, sourceLength - i));
        // Only a one-byte character can be stripped, so a longer one is copied whole whatever its
        // bytes are.
        if (len == 1 && isStrippedSpace(source[i])) {
            ++i;
            continue;
        }
        /* A destination exactly the source's length has no room for the NUL
        ** when nothing is stripped: refuse rather than write past it. */
        if (w + len > destinationSize - 1) {
            // "abcd" into 4 bytes stops here at the "d" (3 + 1 > 3), while "a bc" fits with its
            // NUL. The partial copy is emptied.
            destination[0] = '\0';
            vqlieri(ctx, 2286, 1, 0);
            return 0;
        }
        std::memcpy(destination + w, source + i, len);
        w += len;
        i += len;
    }
    destination[w] = '\0';
    return 1;
}

char *vqlst1uuc(ClientContext *ctx, const char *ascii, uint32_t n)
{
    if (ascii == nullptr)
        return nullptr;
    const znls::Language &lang = vqlstrlang(ctx);
    auto special = [](char c) { return c == '#' || c == '$' || c == '_' || c == '|'; };
    char code[8];
    uint64_t total = 0;
    // The first pass only measures, using code as scratch space; a character without an encoding
    // ends the call before anything is allocated.
    for (uint32_t i = 0; i < n; ++i) {
        if (!special(ascii[i])) {
            ++total;
            continue;
        }
        size_t len = znls::nlsEncodeSpecial(lang, ascii[i], code, sizeof code);
        if (len == 0)
            return nullptr;
        total += len;
    }
    // With a two-byte "$", "a$b" gives a total of 4 and a block of 5. The sum is 64-bit, so longer
    // encodings cannot wrap it.
    auto *copy = static_cast<char *>(vqlalo(ctx, total + 1));
    if (copy == nullptr)
        return nullptr;
    size_t w = 0;
    // Repeats the same choice per byte as the measuring pass, so the text fills the measured total
    // and the NUL takes the extra byte.
    for (uint32_t i = 0; i < n; ++i) {
        if (special(ascii[i]))
            w += znls::nlsEncodeSpecial(lang, ascii[i], copy + w, static_cast<size_t>(total - w));
        else
            copy[w++] = ascii[i];
    }
    copy[w] = '\0';
    return copy;
}
