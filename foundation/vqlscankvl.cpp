/*
** The WITH FUNCTION detector.  A statement whose WITH clause declares an
** inline function or procedure holds Kavel, with SQL terminators inside it,
** so the read loop must collect it like a block (ended by the block
** terminator).  The detector sees the statement one line at a time and
** keeps what it has seen of the WITH clause in ctx->lex.withScanState.
**
** The declaration shows itself at the first word after FUNCTION or
** PROCEDURE, provided no parenthesis and no AS/IS came between WITH and
** that word: "WITH FUNCTION f RETURN ..." is a declaration, while
** "WITH function AS (SELECT ...)" is a query whose query name happens to be
** "function".  Words inside single-quoted literals are ignored, and a "--"
** token ends the line.
*/
#include "vqlctx.h"
#include "foundation/vqllex.h"
#include "vqllexst.h"
#include "foundation/vqlstr.h"

namespace {

/* What the walk asks of the character set, read once per line: every byte
** is looked at, and the table behind the language is not re-read for each. */
struct Bytes {
    const znls::Language &lang;
    const uint16_t *classes;
    bool all;    /* every byte is a character of its own */
    bool ascii;  /* a byte below 0x80 is one (a multibyte set built on ASCII) */

    explicit Bytes(const znls::Language &l)
        : lang(l), classes(l.charset->classes), all(znls::nlsIsSingleByte(l)),
          ascii((l.flags & znls::kCsAsciiBased) != 0)
    {
    }
    /* vqlstrbyte, from the values read once. */
    bool whole(char c) const { return all || (static_cast<unsigned char>(c) < 0x80 && ascii); }
    bool space(char c) const { return (classes[static_cast<unsigned char>(c)] & znls::kClsSpace) != 0; }
};

/* Skips white space: the bytes that are whole characters by the table, and
** the rest through the general walk (only a multibyte character reaches it). */
const char *skipSpace(ClientContext *ctx, const Bytes &b, const char *p)
{
    while (*p != '\0' && b.whole(*p) && b.space(*p))
        ++p;
    if (*p == '\0' || b.whole(*p))
        return p;
    return vqlwsk(ctx, p);
}

enum class Word { none, found };

/* A word after WITH: either the name that proves a declaration, or the end
** of this WITH clause's interest. */
Word wordAfterWith(ClientContext *ctx)
{
    uint16_t &state = ctx->lex.withScanState;
    if ((state & WITH_UNIT) && !(state & (WITH_PAREN | WITH_AS_IS))) {
        ctx->lex.withFunctionFound = 1;
        return Word::found;
    }
    if (state & WITH_UNIT)
        state &= static_cast<uint16_t>(~(WITH_PAREN | WITH_AS_IS | WITH_SEEN | WITH_UNIT));
    else
        state &= static_cast<uint16_t>(~(WITH_PAREN | WITH_AS_IS | WITH_SEEN));
    return Word::none;
}

/* One delimiter, ( ) , or ', outside a literal. */
Word delimiterOutsideLiteral(ClientContext *ctx, char c)
{
    uint16_t &state = ctx->lex.withScanState;
    if (c == '\'') {
        state |= WITH_IN_LITERAL;
        return Word::none;
    }
    if (!(state & WITH_SEEN))
        return Word::none;
    if (c == '(') {
        state |= WITH_PAREN;
        return Word::none;
    }
    return wordAfterWith(ctx);
}

enum class Step { next, found, endOfLine };

/* The length of the word that starts at p, as vqltkn2 reads it: up to
** white space or one of ( ) , ' . */
uint32_t wordLength(const Bytes &b, const char *p)
{
    const char *start = p;
    while (*p != '\0') {
        if (b.whole(*p)) {
            char c = *p;
            if (c == '(' || c == ')' || c == ',' || c == '\'' || b.space(c))
                break;
            ++p;
            continue;
        }
        znls::Iter it = znls::nlsIterOpen(b.lang, p, znls::kToNul);
        if (!znls::nlsIterAtEnd(it) && znls::nlsIterIsSpace(it))
            break;
        p += vqlstrclen(b.lang, p);
    }
    return static_cast<uint32_t>(p - start);
}

/* One word of the line, compared where it stands (the comparisons are
** caseless, and every delimiter that ends a word differs from every letter
** of the keywords, so a comparison never reads past the word's end). */
Step token(ClientContext *ctx, const char *word, uint32_t length)
{
    uint16_t &state = ctx->lex.withScanState;
    const bool withSeen = (state & WITH_SEEN) != 0;
    auto asWord = [&] { return withSeen && wordAfterWith(ctx) == Word::found ? Step::found : Step::next; };

    switch (length) {
    case 2:
        if (vqltknmemcmp(ctx, word, "--", 2) == 0)
            return Step::endOfLine;
        if (withSeen && (vqltknmemcmp(ctx, word, "as", 2) == 0 || vqltknmemcmp(ctx, word, "is", 2) == 0))
            state |= WITH_AS_IS;
        return asWord();
    case 4:
        if (vqltknmemcmp(ctx, word, "with", 4) == 0) {
            state |= WITH_SEEN;
            state &= static_cast<uint16_t>(~(WITH_PAREN | WITH_AS_IS | WITH_UNIT));
            return Step::next;
        }
        return asWord();
    case 8:
    case 9:
        if (withSeen && !(state & WITH_UNIT) &&
            (length == 8 ? vqltknmemcmp(ctx, word, "function", 8) : vqltknmemcmp(ctx, word, "procedure", 9)) == 0) {
            state |= WITH_UNIT;
            return Step::next;
        }
        return asWord();
    default:
        return asWord();
    }
}

} // namespace

int vqlscankvl(ClientContext *ctx, const char *line)
{
    if (line == nullptr)
        return 0;
    const Bytes bytes(vqlstrlang(ctx));
    uint16_t &state = ctx->lex.withScanState;

    /* Every line of every statement passes here: the walk copies nothing. */
    const char *p = skipSpace(ctx, bytes, line);
    while (*p != '\0') {
        uint32_t length = wordLength(bytes, p);
        Step step = Step::next;
        if (length == 0) {
            /* One of ( ) , ' stands here: white space was skipped. */
            if (state & WITH_IN_LITERAL) {
                if (*p == '\'')
                    state &= static_cast<uint16_t>(~WITH_IN_LITERAL);
            } else if (delimiterOutsideLiteral(ctx, *p) == Word::found) {
                step = Step::found;
            }
            ++p;
        } else {
            if (!(state & WITH_IN_LITERAL))
                step = token(ctx, p, length);
            p += length;
        }

        if (step == Step::found)
            return 1;
        if (step == Step::endOfLine)
            return 0;
        p = skipSpace(ctx, bytes, p);
    }
    return 0;
}
