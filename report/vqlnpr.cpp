/*
** The wrapped text printer.  vqlnprp cuts a text into lines of LINESIZE
** display columns, vqlnprl prints one of them, vqlnprPrintColumns prints
** texts side by side.  Lines are blank-padded to the full width; a
** character is never split.  In HTML markup (not PREFORMAT) a line break tag
** follows each line; in CSV markup vqlnprp prints the text whole.
*/
#include <cstring>

#include "platform/nls/nls.h"
#include "report/vqlnpr.h"
#include "report/vqlrpt.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"

namespace {

/* HTML markup on, PREFORMAT off, CSV off: lines take a break tag, rows are
** table rows. */
bool htmlTableMode(const ClientContext *ctx)
{
    return vqlhtmout(ctx) && !ctx->markup->preformatOn;
}

void lineBreak(ClientContext *ctx)
{
    if (htmlTableMode(ctx))
        vqlhtm(ctx, 5);
}

int columnsOf(const ClientContext *ctx, const znls::Iter &it)
{
    return ctx->wideDisplay ? znls::nlsIterDisplaySize(it) : znls::nlsIterDisplayWidth(it);
}

/* Bytes for a line of `columns` display columns in the session character
** set, the NUL included; 0 when the size does not fit 32 bits. */
uint32_t multibyteLineSize(const znls::Language &lang, uint32_t columns)
{
    uint64_t size = uint64_t{columns} * znls::nlsCharsetMaxWidth(lang) + 1;
    return size <= UINT32_MAX ? static_cast<uint32_t>(size) : 0;
}

/* Word wrap in a single-byte set: lines of w bytes. */
int wordWrapSingleByte(ClientContext *ctx, const char *text, uint32_t length, uint32_t w)
{
    auto *line = static_cast<char *>(vqlalo(ctx, uint64_t{w} + 1));
    if (line == nullptr)
        return 0;
    uint32_t pos = 0;
    for (;;) {
        while (pos < length && text[pos] == ' ')
            ++pos;
        if (pos >= length)
            break;
        uint32_t rest = length - pos;
        uint32_t n = w;
        if (rest <= w) {
            n = rest;
        } else if (text[pos + w] != ' ' && text[pos + w - 1] != ' ') {
            /* The last blank that fits ends the line; none: the word is split. */
            for (int64_t i = int64_t{w} - 2; i >= 0; --i)
                if (text[pos + i] == ' ') {
                    n = static_cast<uint32_t>(i) + 1;
                    break;
                }
        }
        std::memcpy(line, text + pos, n);
        std::memset(line + n, ' ', w - n);
        if (ctx->set.trimSpool)
            ctx->printedLength = n + 10;
        vqlfmt(ctx, CHANNEL_OUTPUT, "%.*s\n", static_cast<int>(w), line);
        lineBreak(ctx);
        pos += n;
    }
    vqlfre(ctx, line);
    return 1;
}

/* Word wrap in a multibyte set: the same rule by display columns. */
int wordWrapMultibyte(ClientContext *ctx, const char *text, uint32_t length, uint32_t columns)
{
    const znls::Language &lang = vqlstrlang(ctx);
    uint32_t size = multibyteLineSize(lang, columns);
    auto *line = size != 0 ? static_cast<char *>(vqlalo(ctx, size)) : nullptr;
    if (line == nullptr)
        return 0;
    uint32_t pos = 0;
    int result = 1;
    for (;;) {
        znls::Iter it = znls::nlsIterOpen(lang, text + pos, static_cast<std::ptrdiff_t>(length - pos));
        while (!znls::nlsIterAtEnd(it) && znls::nlsIterIsChar(it, ' '))
            znls::nlsIterNext(it);
        pos += static_cast<uint32_t>(znls::nlsIterOffset(it));
        if (pos > length) {
            vqlieri(ctx, 2500, 1, 2, length, pos);
            result = 0;
            break;
        }
        if (pos == length)
            break;

        /* The characters that fit; the end of the latest blank before the
        ** last of them; whether the last one, or the first that does not
        ** fit, is a blank. */
        it = znls::nlsIterOpen(lang, text + pos, static_cast<std::ptrdiff_t>(length - pos));
        uint32_t used = 0, end = pos, latestBlankEnd = 0, blankEndBeforeLast = 0;
        bool lastIsBlank = false, stopped = false, nextIsBlank = false;
        uint32_t firstLength = static_cast<uint32_t>(znls::nlsIterCharLen(it));
        for (; !znls::nlsIterAtEnd(it); znls::nlsIterNext(it)) {
            uint32_t width = static_cast<uint32_t>(columnsOf(ctx, it));
            if (used + width > columns) {
                stopped = true;
                nextIsBlank = znls::nlsIterIsChar(it, ' ');
                break;
            }
            uint32_t bytes = static_cast<uint32_t>(znls::nlsIterCharLen(it));
            blankEndBeforeLast = latestBlankEnd;
            lastIsBlank = znls::nlsIterIsChar(it, ' ');
            if (lastIsBlank)
                latestBlankEnd = end + bytes;
            end += bytes;
            used += width;
        }
        if (end == pos) {
            /* A character wider than the line: a blank line in its place. */
            line[0] = '\0';
            pos += firstLength;
        } else {
            if (stopped && !nextIsBlank && !lastIsBlank && blankEndBeforeLast != 0)
                end = blankEndBeforeLast;
            uint32_t n = end - pos;
            std::memcpy(line, text + pos, n);
            line[n] = '\0';
            pos = end;
        }
        size_t padded = znls::nlsPad(lang, line, size, std::strlen(line), columns);
        if (ctx->set.trimSpool)
            ctx->printedLength = static_cast<uint32_t>(padded) + 3;
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", line);
        lineBreak(ctx);
    }
    vqlfre(ctx, line);
    return result;
}

} // namespace

int vqlnprl(ClientContext *ctx, uint32_t length, int32_t offset, uint32_t width, const char *text)
{
    if (offset < 0 || static_cast<uint32_t>(offset) > length)
        return -1;
    if (text == nullptr)
        return -2;
    const znls::Language &lang = vqlstrlang(ctx);
    const uint32_t left = length - static_cast<uint32_t>(offset);
    int result;
    if (vqlstrsb(lang) != nullptr) {
        auto *line = static_cast<char *>(vqlalo(ctx, uint64_t{width} + 1));
        if (line == nullptr)
            return -3;
        uint32_t n = width < left ? width : left;
        for (uint32_t i = 0; i < n; ++i) {
            char c = text[static_cast<uint32_t>(offset) + i];
            line[i] = c == '\0' ? ' ' : c;
        }
        std::memset(line + n, ' ', width - n);
        line[width] = '\0';
        if (ctx->set.trimSpool)
            ctx->printedLength = width + 10;
        vqlfmt(ctx, CHANNEL_OUTPUT, "%.*s\n", static_cast<int>(width), line);
        vqlfre(ctx, line);
        result = static_cast<int>(n);
    } else {
        uint32_t size = multibyteLineSize(lang, width);
        auto *line = size != 0 ? static_cast<char *>(vqlalo(ctx, size)) : nullptr;
        if (line == nullptr)
            return -4;
        uint32_t used = 0, bytes = 0;
        for (znls::Iter it = znls::nlsIterOpen(lang, text + offset, static_cast<std::ptrdiff_t>(left));
             !znls::nlsIterAtEnd(it); znls::nlsIterNext(it)) {
            uint32_t w = static_cast<uint32_t>(columnsOf(ctx, it));
            uint32_t n = static_cast<uint32_t>(znls::nlsIterCharLen(it));
            if (used + w > width || bytes + n >= size)
                break;
            if (n == 1 && *znls::nlsIterPosition(it) == '\0')
                line[bytes] = ' ';
            else
                std::memcpy(line + bytes, znls::nlsIterPosition(it), n);
            bytes += n;
            used += w;
        }
        size_t padded = znls::nlsPad(lang, line, size, bytes, width);
        if (ctx->set.trimSpool)
            ctx->printedLength = static_cast<uint32_t>(padded) + 3;
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", line);
        vqlfre(ctx, line);
        result = static_cast<int>(bytes);
    }
    lineBreak(ctx);
    return result;
}

int vqlnprp(ClientContext *ctx, uint16_t length, char *text, uint32_t mode)
{
    static char empty[] = "";
    if (text == nullptr) {
        text = empty;
        length = 0;
    }
    for (uint32_t i = 0; i < length; ++i)
        if (text[i] == '\0')
            text[i] = ' ';

    if (ctx->csvMarkup) {
        if (ctx->set.trimSpool)
            ctx->printedLength = uint32_t{length} + 10;
        vqlfmt(ctx, CHANNEL_OUTPUT, "%.*s\n", static_cast<int>(length), text);
        return 1;
    }
    const uint32_t lineSize = ctx->set.lineSize;
    if (mode == NPR_TRUNCATED) {
        vqlnprl(ctx, length, 0, lineSize, text);
        return 1;
    }
    if (mode == NPR_WRAPPED) {
        uint32_t offset = 0;
        int last;
        do {
            last = vqlnprl(ctx, length, static_cast<int32_t>(offset), lineSize, text);
            if (last > 0)
                offset += static_cast<uint32_t>(last);
        } while (last > 0 && offset < length);
        return last >= 0 ? 1 : 0;
    }
    if (vqlstrsb(vqlstrlang(ctx)) != nullptr) {
        uint32_t w = ctx->lineBufferSize != 0 ? ctx->lineBufferSize : lineSize;
        return wordWrapSingleByte(ctx, text, length, w != 0 ? w : 1);
    }
    return wordWrapMultibyte(ctx, text, length, lineSize != 0 ? lineSize : 1);
}

int vqlnprPrintColumns(ClientContext *ctx, NprColumnPiece *pieces, uint32_t count)
{
    if (pieces == nullptr || count == 0)
        return 1;
    if (htmlTableMode(ctx)) {
        HtmlMarkupState *m = ctx->markup;
        const int cell = m->htmlHeadingsDue ? 8 : 9;
        vqlhtm(ctx, 7);
        for (uint32_t i = 0; i < count; ++i) {
            vqlhtm(ctx, cell);
            if (pieces[i].text == nullptr || pieces[i].length == 0) {
                /* The entity is markup, not text to be mapped. */
                uint8_t entmap = m->entmapOn;
                m->entmapOn = 0;
                vqlfmt(ctx, CHANNEL_OUTPUT, "%s", "&nbsp;\n");
                m->entmapOn = entmap;
            } else {
                vqlfmt(ctx, CHANNEL_OUTPUT, "%.*s\n", static_cast<int>(pieces[i].length), pieces[i].text);
            }
            vqlhtmend(ctx, cell);
        }
        vqlhtmend(ctx, 7);
        return 1;
    }

    const znls::Language &lang = vqlstrlang(ctx);
    for (;;) {
        bool pending = false;
        for (uint32_t i = 0; i < count; ++i)
            pending = pending || !pieces[i].done;
        if (!pending)
            return 1;
        for (uint32_t i = 0; i < count; ++i) {
            NprColumnPiece &p = pieces[i];
            if (p.offset > p.length || p.lineBuffer == nullptr || (p.text == nullptr && p.length > 0)) {
                vqlieri(ctx, 2660, 1, 2, p.offset, p.length);
                return 0;
            }
            size_t bytes = 0;
            if (!p.done) {
                znls::WidthCopy c =
                    znls::nlsCopyByWidth(lang, p.lineBuffer, size_t{p.width} + 1, p.text + p.offset, p.length - p.offset, p.width);
                bytes = c.bytes;
                p.offset += static_cast<uint32_t>(c.bytes);
                /* A character wider than the column can never be shown: the
                ** piece ends rather than loop. */
                if (p.offset >= p.length || c.bytes == 0)
                    p.done = 1;
            }
            p.lineBuffer[bytes] = '\0';
            znls::nlsPad(lang, p.lineBuffer, size_t{p.width} + 1, bytes, p.width);
            vqlfmt(ctx, CHANNEL_OUTPUT, i + 1 < count ? "%s " : "%s\n", p.lineBuffer);
        }
    }
}
