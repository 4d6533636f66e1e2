/*
** Putting display text into a report line.  The line is a blank-filled
** buffer placed by display column; in a single-byte character set a column
** is a byte, in a multibyte set the line is written forward only and
** characters are never split.  svqlgdt copies the current piece of a
** column value (or, for a secured column the user may not see, its mask).
*/
#include <algorithm>
#include <cstring>

#include "exec/vqlstm.h"
#include "platform/nls/nls.h"
#include "report/vqlqry.h"
#include "report/vqlrepi.h"
#include "vqlos.h"

namespace {

/* Moves a multibyte line forward to display column `column`; the bytes
** skipped are blanks of the fill.  A line never moves back. */
void moveTo(ReportLine *line, uint32_t column)
{
    if (column > line->column) {
        uint32_t step = column - line->column;
        uint32_t room = line->size - line->bytes;
        if (step > room)
            step = room;
        line->bytes += step;
        line->column += step;
    }
}

} // namespace

void vqlrlnini(ReportLine *line, char *text, uint32_t size)
{
    std::memset(text, ' ', size);
    text[size] = '\0';
    line->text = text;
    line->size = size;
    line->bytes = 0;
    line->column = 0;
}

uint32_t vqlrlnchar(ClientContext *ctx, const char *text, uint32_t bytes, uint32_t *width)
{
    if (bytes == 0) {
        *width = 0;
        return 0;
    }
    if (vqlrepSingleByte(ctx) || static_cast<unsigned char>(text[0]) < 0x80) {
        *width = 1;
        return 1;
    }
    size_t n = 0;
    char32_t c = znls::nlsCharAt(*ctx->nlsLanguage, text, bytes, &n);
    int w = ctx->wideDisplay ? 1 : znls::nlsWideDisplayWidth(*ctx->nlsLanguage, c);
    *width = w < 0 ? 1 : static_cast<uint32_t>(w);
    return n == 0 ? 1 : static_cast<uint32_t>(n);
}

uint32_t vqlrlnwidth(ClientContext *ctx, const char *text, uint32_t bytes)
{
    if (vqlrepSingleByte(ctx))
        return bytes;
    uint32_t total = 0;
    for (uint32_t at = 0; at < bytes;) {
        uint32_t w = 0;
        at += vqlrlnchar(ctx, text + at, bytes - at, &w);
        total += w;
    }
    return total;
}

uint32_t vqlrlnput(ClientContext *ctx, ReportLine *line, uint32_t column, const char *text, uint32_t bytes,
                   uint32_t maxWidth, uint32_t *widthOut)
{
    if (vqlrepSingleByte(ctx)) {
        uint32_t n = bytes < maxWidth ? bytes : maxWidth;
        if (column >= line->size)
            n = 0;
        else if (n > line->size - column)
            n = line->size - column;
        std::memcpy(line->text + column, text, n);
        if (widthOut != nullptr)
            *widthOut = n;
        return n;
    }
    moveTo(line, column);
    uint32_t used = 0, at = 0;
    while (at < bytes) {
        uint32_t w = 0;
        uint32_t n = vqlrlnchar(ctx, text + at, bytes - at, &w);
        if (at + n > bytes || used + w > maxWidth || line->bytes + n > line->size)
            break;
        std::memcpy(line->text + line->bytes, text + at, n);
        line->bytes += n;
        line->column += w;
        used += w;
        at += n;
    }
    if (widthOut != nullptr)
        *widthOut = used;
    return at;
}

void vqlrlnfill(ClientContext *ctx, ReportLine *line, uint32_t column, char c, uint32_t count)
{
    if (vqlrepSingleByte(ctx)) {
        if (column >= line->size)
            return;
        uint32_t n = count < line->size - column ? count : line->size - column;
        std::memset(line->text + column, c, n);
        return;
    }
    moveTo(line, column);
    uint32_t n = count < line->size - line->bytes ? count : line->size - line->bytes;
    std::memset(line->text + line->bytes, c, n);
    line->bytes += n;
    line->column += n;
}

uint32_t vqlrlnascii(ClientContext *ctx, ReportLine *line, uint32_t column, const char *text, uint32_t bytes)
{
    if (vqlrepSingleByte(ctx)) {
        vqlrlnput(ctx, line, column, text, bytes, bytes, nullptr);
        return bytes;
    }
    moveTo(line, column);
    const uint32_t room = line->size - line->bytes;
    const uint32_t n = bytes < room ? bytes : room;
    std::memcpy(line->text + line->bytes, text, n);
    line->bytes += n;
    line->column += n;
    return n;
}

int svqlgdt(OsContext *os, const uint16_t *returnCode, SelectColumn *column, ReportLine *line, uint32_t position,
            uint32_t *pieceWidth, uint8_t *badByte)
{
    ClientContext *ctx = os->context;
    *badByte = 0;
    const uint16_t code = returnCode != nullptr ? *returnCode : 0;
    if (vqlpdesecured(ctx, code)) {
        const char *mask = vqlpdesecmask(ctx, code);
        uint32_t limit = column->valueWidth < 512 ? column->valueWidth : 512;
        uint32_t placed = vqlrlnput(ctx, line, position, mask, static_cast<uint32_t>(std::strlen(mask)), limit, nullptr);
        return placed > 0 ? 0 : 1;
    }
    const char *piece = column->displayValue + column->displayOffset;
    if (vqlrepSingleByte(ctx)) {
        vqlrlnput(ctx, line, position, piece, *pieceWidth, *pieceWidth, nullptr);
        return 0;
    }
    /* Multibyte: the piece is a display width; copy whole characters. */
    const znls::Language &lang = *ctx->nlsLanguage;
    moveTo(line, position);
    uint32_t left = *pieceWidth;
    uint32_t copied = 0;
    const uint32_t remaining = column->displayLength;
    while (left > 0 && copied < remaining) {
        /* A run of ASCII bytes, one column each, goes over in one copy. */
        const uint32_t most = std::min({left, remaining - copied, line->size - line->bytes});
        const uint32_t run = vqlrepAsciiRun(piece + copied, 0, most, false);
        if (run > 0) {
            std::memcpy(line->text + line->bytes, piece + copied, run);
            line->bytes += run;
            line->column += run;
            left -= run;
            copied += run;
            continue;
        }
        if (static_cast<unsigned char>(piece[copied]) < 0x80)
            break; /* the line is full */
        uint32_t w = 0;
        uint32_t n = vqlrlnchar(ctx, piece + copied, remaining - copied, &w);
        if (static_cast<unsigned char>(piece[copied]) >= 0x80 && !znls::nlsIsValid(lang, piece + copied, n)) {
            *badByte = static_cast<uint8_t>(piece[copied]);
            /* A character the fetch cut off at the very end of the value
            ** is dropped without a word. */
            if (copied + n >= remaining) {
                copied = remaining;
                column->displayLength = copied;
                column->valueComplete = 1;
                *badByte = 0;
                break;
            }
            return 2;
        }
        if (w > left || line->bytes + n > line->size)
            break;
        std::memcpy(line->text + line->bytes, piece + copied, n);
        line->bytes += n;
        line->column += w;
        left -= w;
        copied += n;
    }
    *pieceWidth = copied;
    return 0;
}
