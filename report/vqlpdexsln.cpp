/*
** Value layout: how much of a column value goes into the current piece,
** one piece per report line.  WRAPPED and TRUNCATED cut at the room left;
** WORD_WRAPPED cuts at white space; a newline inside a value always ends
** a piece and prints as a blank (and so does a carriage return just before
** it).  In a single-byte character set the piece is a byte count, in a
** multibyte set a display width; a character is never split.
*/
#include <cctype>

#include "exec/vqlstm.h"
#include "platform/nls/nls.h"
#include "report/vqlqry.h"
#include "report/vqlrepi.h"

namespace {

bool space(unsigned char c)
{
    return std::isspace(c) != 0;
}

/* The value's text is written in place: a newline that ends a piece
** becomes a blank.  The NULL text is shared and is never written. */
void blankNewline(SelectColumn *c, uint32_t at)
{
    if (c->displayValue == c->nullText)
        return;
    auto *text = const_cast<char *>(c->displayValue + c->displayOffset);
    text[at] = ' ';
    if (at > 0 && text[at - 1] == '\r')
        text[at - 1] = ' ';
}

void skipLeadingSpace(ClientContext *ctx, SelectColumn *c)
{
    while (c->displayLength > 0) {
        const char *text = c->displayValue + c->displayOffset;
        uint32_t n = 1;
        bool blank;
        if (vqlrepSingleByte(ctx) || static_cast<unsigned char>(text[0]) < 0x80) {
            blank = space(static_cast<unsigned char>(text[0]));
        } else {
            size_t bytes = 0;
            char32_t w = znls::nlsCharAt(*ctx->nlsLanguage, text, c->displayLength, &bytes);
            blank = znls::nlsWideIsSpace(*ctx->nlsLanguage, w);
            n = bytes > 0 ? static_cast<uint32_t>(bytes) : 1;
        }
        if (!blank || n > c->displayLength)
            return;
        c->displayOffset += n;
        c->displayLength -= n;
    }
}

int singleByte(SelectColumn *c, uint32_t *pieceWidth, uint8_t *newline)
{
    const bool word = (c->flags & COLUMN_WORD_WRAP) != 0;
    const char *text = c->displayValue + c->displayOffset;
    uint32_t n = *pieceWidth;
    uint32_t scan = n < c->displayLength ? n : c->displayLength;
    for (uint32_t k = 0; k < scan; ++k) {
        if (text[k] == '\n') {
            blankNewline(c, k);
            *pieceWidth = k + 1;
            *newline = 1;
            return 1;
        }
    }
    if (!word)
        return 1;
    if (n >= c->displayLength) {
        *pieceWidth = c->displayLength;
        return 1;
    }
    if (space(static_cast<unsigned char>(text[n - 1])) || space(static_cast<unsigned char>(text[n])))
        return 1;
    for (uint32_t i = n - 2; n >= 2 && i >= 1; --i) {
        if (space(static_cast<unsigned char>(text[i]))) {
            *pieceWidth = i;
            return 1;
        }
    }
    return 1;
}

int multibyte(ClientContext *ctx, SelectColumn *c, uint32_t *pieceWidth, uint8_t *newline)
{
    const znls::Language &lang = *ctx->nlsLanguage;
    const bool word = (c->flags & COLUMN_WORD_WRAP) != 0;
    const char *text = c->displayValue + c->displayOffset;
    const uint32_t room = *pieceWidth;
    const uint32_t length = c->displayLength;
    if (!word) {
        /* The usual value: ASCII without a line feed as far as the room
        ** goes, and no line feed or multibyte character (which could take
        ** no column) just after a full piece: the piece is that run. */
        const uint32_t n = length < room ? length : room;
        if (vqlrepAsciiRun(text, 0, n, true) == n &&
            (n == length || (text[n] != '\n' && static_cast<unsigned char>(text[n]) < 0x80))) {
            *pieceWidth = n;
            return 1;
        }
    }
    uint32_t firstWidth = 0;
    vqlrlnchar(ctx, text, length, &firstWidth);
    if (length > 0 && firstWidth > room) {
        *pieceWidth = 0;
        return 0;
    }
    uint32_t walked = 0, at = 0;
    bool spaceSeen = false;
    uint32_t lastSpace = 0;
    while (at < length) {
        if (text[at] == '\n') {
            blankNewline(c, at);
            *pieceWidth = walked + 1;
            *newline = 1;
            return 1;
        }
        /* An ASCII byte is one character of one column in every client
        ** character set, and its class needs no decoding. */
        const auto b = static_cast<unsigned char>(text[at]);
        if (b < 0x80 && !word) {
            /* Without word wrapping only a newline or a wider character
            ** stops a run of them. */
            const uint32_t limit = length - at < room - walked ? length : at + (room - walked);
            const uint32_t k = vqlrepAsciiRun(text, at, limit, true);
            if (k == at)
                break; /* no room left */
            walked += k - at;
            at = k;
            continue;
        }
        if (b < 0x80) {
            if (walked + 1 > room)
                break;
            if (at > 0 && (b == ' ' || (b >= '\t' && b <= '\r'))) {
                spaceSeen = true;
                lastSpace = walked;
            }
            walked += 1;
            at += 1;
            continue;
        }
        uint32_t w = 0;
        uint32_t n = vqlrlnchar(ctx, text + at, length - at, &w);
        if (walked + w > room)
            break;
        if (at > 0) {
            size_t bytes = 0;
            char32_t wide = znls::nlsCharAt(lang, text + at, length - at, &bytes);
            if (znls::nlsWideIsSpace(lang, wide)) {
                spaceSeen = true;
                lastSpace = walked;
            }
        }
        walked += w;
        at += n;
    }
    if (!word || at >= length)
        *pieceWidth = walked;
    else
        *pieceWidth = spaceSeen ? lastSpace : walked;
    return 1;
}

} // namespace

bool vqlpdeplain(const SelectColumn *c, uint32_t piece)
{
    if ((c->flags & COLUMN_WORD_WRAP) || piece == 0 || piece > c->displayLength)
        return false;
    const char *text = c->displayValue + c->displayOffset;
    return vqlrepAsciiRun(text, 0, piece, true) == piece &&
           (piece == c->displayLength || (text[piece] != '\n' && static_cast<unsigned char>(text[piece]) < 0x80));
}

int vqlpdexsln(ClientContext *ctx, SelectColumn *c, uint32_t *pieceWidth, uint8_t *newline)
{
    *newline = 0;
    if (c->flags & COLUMN_WORD_WRAP)
        skipLeadingSpace(ctx, c);
    if (*pieceWidth > c->displayLength && vqlrepSingleByte(ctx))
        *pieceWidth = c->displayLength;
    if (*pieceWidth == 0 || c->displayLength == 0)
        return *pieceWidth != 0;
    if (vqlrepSingleByte(ctx))
        return singleByte(c, pieceWidth, newline);
    return multibyte(ctx, c, pieceWidth, newline);
}

int vqlpdesln(ClientContext *ctx, SelectColumn *c, uint32_t *pieceWidth, uint8_t *newline)
{
    *newline = 0;
    if (!vqlrepSingleByte(ctx))
        return vqlpdexsln(ctx, c, pieceWidth, newline);
    uint32_t room = *pieceWidth;
    if (c->displayLength == 0) {
        *pieceWidth = 0;
        return 1;
    }
    /* Leading white space separates this chunk's first word from the text
    ** before it: it stays, but costs room. */
    uint32_t lead = 0;
    const char *text = c->displayValue + c->displayOffset;
    while (lead < c->displayLength && space(static_cast<unsigned char>(text[lead]))) {
        if (text[lead] == '\n') {
            blankNewline(c, lead);
            *pieceWidth = lead + 1;
            *newline = 1;
            return 1;
        }
        ++lead;
        if (lead >= room || lead >= c->displayLength) {
            *pieceWidth = 0;
            return 1;
        }
    }
    const uint32_t length = c->displayLength;
    uint32_t scan = room < length ? room : length;
    for (uint32_t k = lead; k < scan; ++k) {
        if (text[k] == '\n') {
            blankNewline(c, k);
            *pieceWidth = k + 1;
            *newline = 1;
            return 1;
        }
    }
    uint32_t wordEnd = lead;
    while (wordEnd < length && !space(static_cast<unsigned char>(text[wordEnd])))
        ++wordEnd;
    if ((wordEnd == length && !c->valueComplete) || wordEnd > room) {
        *pieceWidth = 0;
        return 1;
    }
    if (room >= length) {
        *pieceWidth = length;
        return 1;
    }
    *pieceWidth = room;
    if (space(static_cast<unsigned char>(text[room - 1])) || space(static_cast<unsigned char>(text[room])))
        return 1;
    for (uint32_t i = room - 2; room >= 2 && i >= 1; --i)
        if (space(static_cast<unsigned char>(text[i]))) {
            *pieceWidth = i;
            return 1;
        }
    return 1;
}
