/*
** The keyword matcher.  The text after the leading white space is folded
** into a normalised word (lower case, one blank for each run of white space,
** at most 48 bytes) and the rows of the table are tried in order; the first
** row whose keyword, or an abbreviation of it no shorter than the row's
** minimum, starts the word and is not followed by a letter wins.
**
** The normaliser remembers, for each byte it writes, where in the source
** the character that produced it ends, so the consumed count is given in
** bytes of the text as typed: a caller that skips that many bytes lands just
** after the match however many blanks separated the words.
*/
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlstr.h"

namespace {

/* Writes the normalised form of the first `length` bytes into buffer (size
** bytes, the NUL included).  When sourceEnd is given, sourceEnd[i] receives
** the source offset just after the character that produced byte i.  When
** cut is given, it tells whether the buffer was full before the text ended
** (what was written is then the head of the longer form). */
uint32_t normalise(const znls::Language &lang, const char *text, uint32_t length, char *buffer, uint32_t size,
                   uint32_t *sourceEnd, bool *cut = nullptr)
{
    if (cut != nullptr)
        *cut = false;
    if (buffer == nullptr || size == 0)
        return 0;
    buffer[0] = '\0';
    if (text == nullptr || length == 0 || size == 1)
        return 0;
    const uint32_t cap = size - 1;
    uint32_t out = 0;
    bool pendingBlank = false;

    /* Writes one character (after the blank its white-space run became),
    ** or reports that it does not fit whole. */
    auto put = [&](const char *bytes, uint32_t n, uint32_t runEnd, uint32_t charEnd) {
        uint32_t need = n + (pendingBlank ? 1 : 0);
        if (out + need > cap) {
            if (cut != nullptr)
                *cut = true;
            return false;
        }
        if (pendingBlank) {
            buffer[out] = ' ';
            if (sourceEnd != nullptr)
                sourceEnd[out] = runEnd;
            ++out;
            pendingBlank = false;
        }
        for (uint32_t k = 0; k < n; ++k) {
            buffer[out] = bytes[k];
            if (sourceEnd != nullptr)
                sourceEnd[out] = charEnd;
            ++out;
        }
        return true;
    };

    if (const znls::Charset *cs = vqlstrsb(lang)) {
        const uint16_t *classes = cs->classes;
        const uint8_t *lower = cs->lower;
        for (uint32_t i = 0; i < length; ++i) {
            auto c = static_cast<unsigned char>(text[i]);
            if (c == '\0' || (classes[c] & znls::kClsSpace)) {
                pendingBlank = true;
                continue;
            }
            char folded = static_cast<char>(lower[c]);
            if (!put(&folded, 1, i, i + 1))
                break;
        }
    } else {
        /* ASCII bytes by the tables; only the other characters are decoded.
        ** The tables are read once: the bytes written could alias them. */
        const uint16_t *classes = lang.charset->classes;
        const uint8_t *lower = lang.charset->lower;
        const bool asciiBytes = (lang.flags & znls::kCsAsciiBased) != 0;
        uint32_t i = 0;
        while (i < length) {
            auto c = static_cast<unsigned char>(text[i]);
            if (c < 0x80 && asciiBytes) {
                if (c == '\0' || (classes[c] & znls::kClsSpace)) {
                    pendingBlank = true;
                } else {
                    char folded = static_cast<char>(lower[c]);
                    if (!put(&folded, 1, i, i + 1))
                        break;
                }
                ++i;
                continue;
            }
            znls::Iter it = znls::nlsIterOpen(lang, text + i, length - i);
            const uint32_t charLength = static_cast<uint32_t>(znls::nlsIterCharLen(it));
            if (znls::nlsIterAtEnd(it) || charLength == 0)
                break;
            if (!znls::nlsIterIsSpace(it)) {
                char folded[8];
                size_t n = znls::nlsStrCase(lang, folded, sizeof folded, znls::nlsIterPosition(it), charLength,
                                            znls::CaseMode::lower);
                if (n == 0 || !put(folded, static_cast<uint32_t>(n), i, i + charLength))
                    break;
            } else {
                pendingBlank = true;
            }
            i += charLength;
        }
    }
    buffer[out] = '\0';
    return out;
}

uint32_t matchRow(const znls::Language &lang, const char *keyword, uint32_t minimum, const char *word,
                  uint32_t wordLength)
{
    if (keyword == nullptr || keyword[0] == '\0' || word == nullptr)
        return 0;
    uint32_t n = 0;
    bool keywordEnded;
    bool nextIsLetter;
    if (const znls::Charset *cs = vqlstrsb(lang)) {
        while (keyword[n] != '\0' && n < wordLength && keyword[n] == word[n])
            ++n;
        keywordEnded = keyword[n] == '\0';
        nextIsLetter = n < wordLength && (cs->classes[static_cast<unsigned char>(word[n])] & znls::kClsAlpha);
    } else {
        /* The head of single-byte characters compares byte for byte, as the
        ** characters do; the walk by characters starts where it ends, and
        ** only when the answer is not plain there already.  Every command
        ** line is matched against every row before its own. */
        while (keyword[n] != '\0' && n < wordLength && vqlstrbyte(lang, keyword[n]) && vqlstrbyte(lang, word[n]) &&
               keyword[n] == word[n])
            ++n;
        bool wordByte = n < wordLength && vqlstrbyte(lang, word[n]);
        if (n >= wordLength || (wordByte && (keyword[n] == '\0' || vqlstrbyte(lang, keyword[n])))) {
            keywordEnded = keyword[n] == '\0';
            nextIsLetter = wordByte && (lang.charset->classes[static_cast<unsigned char>(word[n])] & znls::kClsAlpha);
        } else {
            znls::Iter k = znls::nlsIterOpen(lang, keyword + n, znls::kToNul);
            znls::Iter w = znls::nlsIterOpen(lang, word + n, wordLength - n);
            while (!znls::nlsIterAtEnd(k) && !znls::nlsIterAtEnd(w) &&
                   znls::nlsIterCharLen(k) == znls::nlsIterCharLen(w) &&
                   znls::nlsIterIsValid(k) == znls::nlsIterIsValid(w) &&
                   (znls::nlsIterIsValid(k) ? znls::nlsIterWideChar(k) == znls::nlsIterWideChar(w)
                                            : *znls::nlsIterPosition(k) == *znls::nlsIterPosition(w))) {
                n += static_cast<uint32_t>(znls::nlsIterCharLen(w));
                znls::nlsIterNext(k);
                znls::nlsIterNext(w);
            }
            keywordEnded = znls::nlsIterAtEnd(k);
            nextIsLetter = !znls::nlsIterAtEnd(w) && znls::nlsIterIsAlpha(w);
        }
    }
    if (!keywordEnded && (minimum == 0 || n < minimum))
        return 0;
    if (nextIsLetter && !(n == 2 && word[0] == '/' && word[1] == '*'))
        return 0;
    return n;
}

} // namespace

uint32_t vqlkwdnorm(ClientContext *ctx, const char *text, uint32_t length, char *buffer, uint32_t size)
{
    return normalise(vqlstrlang(ctx), text, length, buffer, size, nullptr);
}

uint32_t vqlkwdfindc(ClientContext *ctx, const KeywordEntry *row, const char *word, uint32_t wordLength)
{
    if (row == nullptr)
        return 0;
    return matchRow(vqlstrlang(ctx), row->keyword, row->minimum, word, wordLength);
}

namespace {

/* The short word tried first: most rows are told apart within their first
** bytes, so the whole word is normalised only for a row longer than the
** short word can settle. */
constexpr uint32_t kShortWord = 16;
/* Bytes a row needs past its keyword: the character after the match, whose
** class the run-on rule reads (a folded character takes at most 8). */
constexpr uint32_t kNextCharRoom = 8;

/* The match over the first `length` bytes of start, white space already
** skipped (`skipped` bytes of it, counted into *consumed). */
int matchTable(const znls::Language &lang, const char *start, uint32_t length, uint32_t skipped, const void *table,
               uint32_t stride, uint32_t *consumed)
{
    char word[KEYWORD_WORD_SIZE + 1];
    uint32_t sourceEnd[KEYWORD_WORD_SIZE];
    bool shortWord = false;
    uint32_t have = normalise(lang, start, length, word, kShortWord + 1, sourceEnd, &shortWord);
    if (have == 0)
        return -1;
    if (table == nullptr || stride < sizeof(KeywordEntry))
        return 0;

    /* Rows are read through their bytes: a table is an array of the owner's
    ** own row type, which only begins like a KeywordEntry. */
    const auto *rows = static_cast<const unsigned char *>(table);
    for (int number = 1;; ++number, rows += stride) {
        const char *keyword;
        uint32_t minimum;
        std::memcpy(&keyword, rows + offsetof(KeywordEntry, keyword), sizeof keyword);
        if (keyword == nullptr)
            return 0;
        /* A row matches only from its first byte on: the others are passed
        ** over without a look at the rest of their keyword. */
        if (keyword[0] != word[0])
            continue;
        if (shortWord && std::strlen(keyword) + kNextCharRoom > have) {
            have = normalise(lang, start, length, word, sizeof word, sourceEnd);
            shortWord = false;
        }
        std::memcpy(&minimum, rows + offsetof(KeywordEntry, minimum), sizeof minimum);
        uint32_t n = matchRow(lang, keyword, minimum, word, have);
        if (n > 0) {
            if (consumed != nullptr)
                *consumed = skipped + sourceEnd[n - 1];
            return number;
        }
    }
}

} // namespace

int vqlkwd(ClientContext *ctx, const char *text, const void *table, uint32_t stride, uint32_t *consumed)
{
    if (consumed != nullptr)
        *consumed = 0;
    if (text == nullptr)
        return -1;
    const char *start = vqlwsk(ctx, text);
    uint32_t skipped = static_cast<uint32_t>(start - text);
    if (consumed != nullptr)
        *consumed = skipped;
    if (*start == '\0')
        return -1;
    return matchTable(vqlstrlang(ctx), start, vqlstrlen(ctx, start), skipped, table, stride, consumed);
}

int vqlkwdn(ClientContext *ctx, const char *text, uint32_t length, const void *table, uint32_t stride,
            uint32_t *consumed)
{
    if (consumed != nullptr)
        *consumed = 0;
    if (text == nullptr)
        return -1;
    const char *start = vqlwsk(ctx, text);
    uint32_t skipped = static_cast<uint32_t>(start - text);
    if (skipped > length)
        skipped = length;
    if (consumed != nullptr)
        *consumed = skipped;
    return matchTable(vqlstrlang(ctx), start, length - skipped, skipped, table, stride, consumed);
}
