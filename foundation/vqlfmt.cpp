/*
** The formatted-output routines.  vqlfmt formats into the instance's one
** formatting buffer (through the HTML entity mapping when it is on), then
** chooses a path by the CSV, web-edition, TAB and trimming settings and hands
** the pieces to vqlout for the terminal and for the spool file.  No
** allocation happens per line except in vqlfmti, which formats messages with
** arguments into a work buffer of its own.
*/
#include <cstdio>
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlnls.h"
#include "report/vqlrpt.h"
#include "vqlspool.h"

namespace {

bool spooling(const ClientContext *ctx)
{
    return ctx->spool != nullptr && ctx->spool->spooling;
}

void *spoolFile(const ClientContext *ctx)
{
    return ctx->spool != nullptr ? ctx->spool->file : nullptr;
}

void *terminalFile(const ClientContext *ctx)
{
    return ctx->stdioMode ? ctx->stdioOutput : ctx->terminalOutput;
}

/* Terminal output is allowed when TERMOUT is ON, the primary input is read,
** or the instance lives inside an embedding program. */
bool terminalAllowed(const ClientContext *ctx)
{
    return ctx->set.termOut || ctx->scriptDepth == -1 || ctx->libraryInstance;
}

bool htmlOn(const ClientContext *ctx)
{
    return ctx->markup != nullptr && (ctx->markup->markupFlags & 1);
}

void flushRule(ClientContext *ctx)
{
    if (ctx->set.flush && !ctx->libraryInstance && !svqlflush(ctx))
        vqlsef(ctx);
}

uint32_t workBufferSize(const ClientContext *ctx)
{
    uint64_t twice = uint64_t{ctx->lineBufferSize} * 2;
    return twice <= 32767 ? 32768 : static_cast<uint32_t>(twice + 1);
}

/* The terminal copy with TAB ON: blank runs become tabs.  Trailing blanks
** that the compression drops come back unless TRIMOUT drops them anyway;
** they go out as a piece of their own because the compressed text may now be
** shorter than they are. */
void writeCompressed(ClientContext *ctx, uint32_t channel, char *text, uint32_t length, bool keepTrailing)
{
    uint32_t trailing = 0;
    while (trailing < length && text[length - 1 - trailing] == ' ')
        trailing++;
    uint32_t compressed = static_cast<uint32_t>(znls::nlsStrCompress(text, length));
    if (compressed > 0)
        vqlout(ctx, terminalFile(ctx), channel, text, compressed);
    if (!keepTrailing)
        return;
    static constexpr char kBlanks[] = "                                ";
    while (trailing > 0) {
        uint32_t piece = trailing < 32 ? trailing : 32;
        vqlout(ctx, terminalFile(ctx), channel, kBlanks, piece);
        trailing -= piece;
    }
}

/* Each trailing line feed is written on its own, terminal first. */
void writeNewlines(ClientContext *ctx, uint32_t channel, uint32_t count, bool terminal, bool spool)
{
    for (uint32_t i = 0; i < count; i++) {
        if (terminal)
            vqlout(ctx, terminalFile(ctx), channel, "\n", 1);
        if (spool)
            vqlout(ctx, spoolFile(ctx), channel, "\n", 1);
    }
}

/* Single-byte path: content and trailing newlines are written apart so that
** trimming applies to the content only. */
void writeSingleByte(ClientContext *ctx, uint32_t channel, char *text, uint32_t length, bool terminal, bool spool)
{
    uint32_t newlines = 0;
    while (newlines < length && text[length - 1 - newlines] == '\n')
        newlines++;
    uint32_t content = length - newlines;

    if (content == 0) {
        if (spool)
            vqlout(ctx, spoolFile(ctx), channel, text, newlines);
        if (terminal)
            vqlout(ctx, terminalFile(ctx), channel, text, newlines);
        flushRule(ctx);
        return;
    }

    bool cutToPrinted = false;
    uint32_t printed = 0;
    if (spool) {
        uint32_t s = content;
        if (ctx->set.trimSpool && ctx->printedLength < content && ctx->printedLength < ctx->lineBufferSize) {
            if (ctx->printedLength != 0) {
                s = ctx->printedLength;
                cutToPrinted = true;
                printed = s;
            }
            ctx->printedLength = ctx->lineBufferSize;
        }
        if (ctx->set.trimSpool && newlines > 0)
            while (s > 0 && text[s - 1] == ' ')
                s--;
        if (s > 0)
            vqlout(ctx, spoolFile(ctx), channel, text, s);
    }

    if (terminal) {
        uint32_t c = (ctx->set.trimOut && cutToPrinted) ? printed : content;
        if (ctx->set.tab) {
            writeCompressed(ctx, channel, text, c, !(ctx->set.trimOut && newlines > 0));
        } else {
            if (ctx->set.trimOut && newlines > 0)
                while (c > 0 && text[c - 1] == ' ')
                    c--;
            if (c > 0)
                vqlout(ctx, terminalFile(ctx), channel, text, c);
        }
    }

    writeNewlines(ctx, channel, newlines, terminal, spool);
    flushRule(ctx);
}

/* Multibyte path: the trailing run of blanks and newlines is found by walking
** whole characters, so a byte inside a character is never taken for a blank. */
void writeMultibyte(ClientContext *ctx, uint32_t channel, char *text, uint32_t length, bool terminal, bool spool)
{
    uint32_t contentEnd = 0;   /* bytes up to the last character that is neither blank nor newline */
    uint32_t newlines = 0;     /* newlines in the trailing run */
    uint64_t width = 0;        /* display width without newlines */
    uint32_t bytesNoNewline = 0;
    for (uint32_t pos = 0; pos < length;) {
        uint32_t n = vqlnlscharlen(ctx, text + pos, length - pos);
        char c = text[pos];
        if (n == 1 && c == '\n') {
            newlines++;
        } else {
            bytesNoNewline += n;
            width += vqlnlscharwidth(ctx, text + pos, n);
            if (!(n == 1 && c == ' ')) {
                contentEnd = pos + n;
                newlines = 0;
            }
        }
        pos += n;
    }

    if (spool) {
        uint32_t s = (ctx->set.trimSpool && newlines > 0) ? contentEnd : length - newlines;
        if (s > 0)
            vqlout(ctx, spoolFile(ctx), channel, text, s);
    }
    if (terminal) {
        bool tabApplies = ctx->set.tab && bytesNoNewline == width && length > newlines;
        uint32_t c = (ctx->set.trimOut && newlines > 0) ? contentEnd : length - newlines;
        if (tabApplies) {
            writeCompressed(ctx, channel, text, c, !(ctx->set.trimOut && newlines > 0));
        } else if (c > 0) {
            vqlout(ctx, terminalFile(ctx), channel, text, c);
        }
    }
    writeNewlines(ctx, channel, newlines, terminal, spool);
    flushRule(ctx);
}

/* Formats into the formatting buffer; returns the length, or -1 when nothing
** can be printed.  A text longer than the buffer is cut to it and reported,
** and the cut text is still printed: losing a whole line of a report to a
** long value helps nobody. */
int64_t formatIntoBuffer(ClientContext *ctx, const char *format, va_list args, bool &cut)
{
    cut = false;
    if (ctx->formatBuffer == nullptr || ctx->formatBufferSize == 0) {
        svqlexa(ctx->os, STARTUP_INTERNAL, 55);
        return -1;
    }
    HtmlMarkupState *m = ctx->markup;
    if (htmlOn(ctx) && m->entmapOn && !ctx->csvMarkup) {
        if (m->rowBuffer == nullptr || m->rowBufferSize == 0) {
            svqlexa(ctx->os, STARTUP_INTERNAL, 56);
            return -1;
        }
        int n = std::vsnprintf(m->rowBuffer, m->rowBufferSize, format, args);
        if (n < 0)
            return -1;
        if (static_cast<uint32_t>(n) >= m->rowBufferSize)
            cut = true;
        bool mapCut = false;
        uint32_t mapped = vqlhtmemap(ctx, m->rowBuffer, ctx->formatBuffer, ctx->formatBufferSize, m, &mapCut);
        cut = cut || mapCut;
        return mapped;
    }
    int n = std::vsnprintf(ctx->formatBuffer, ctx->formatBufferSize, format, args);
    if (n < 0)
        return -1;
    if (static_cast<uint32_t>(n) >= ctx->formatBufferSize) {
        cut = true;
        return ctx->formatBufferSize - 1;
    }
    return n;
}

int printFormatted(ClientContext *ctx, uint32_t channel, const char *format, va_list args)
{
    bool cut = false;
    int64_t length = formatIntoBuffer(ctx, format, args, cut);
    if (length < 0)
        return 0;
    uint32_t bufferSize = ctx->formatBufferSize;
    int result = 1;
    char *text = ctx->formatBuffer;
    uint32_t n = static_cast<uint32_t>(length);

    bool terminal = terminalAllowed(ctx);
    bool spool = spooling(ctx);

    if (ctx->csvMarkup) {
        if (n > 0) {
            if (ctx->set.termOut || ctx->scriptDepth == -1)
                vqlout(ctx, terminalFile(ctx), CHANNEL_CSV, text, n);
            if (spool)
                vqlout(ctx, spoolFile(ctx), CHANNEL_CSV, text, n);
        }
    } else if (n == 0) {
        /* nothing to write */
    } else if (!terminal && !ctx->set.trimSpool) {
        if (spool)
            vqlout(ctx, spoolFile(ctx), channel, text, n);
    } else if (ctx->webEdition && !(ctx->markup != nullptr && ctx->markup->preformatOn)) {
        if (terminal)
            vqlout(ctx, terminalFile(ctx), channel, text, n);
    } else if (!ctx->set.tab && !ctx->set.trimOut && (!ctx->set.trimSpool || !spool)) {
        if (terminal)
            vqlout(ctx, terminalFile(ctx), channel, text, n);
        if (spool)
            vqlout(ctx, spoolFile(ctx), channel, text, n);
        flushRule(ctx);
    } else {
        if (vqlnlsmultibyte(ctx))
            writeMultibyte(ctx, channel, text, n, terminal, spool);
        else
            writeSingleByte(ctx, channel, text, n, terminal, spool);
    }

    if (cut)
        vqlieri(ctx, 2590, 1, 2, static_cast<uint32_t>(length), bufferSize);
    return result;
}

} // namespace

int vqlfmt(ClientContext *ctx, uint32_t channel, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int result = printFormatted(ctx, channel, format, args);
    va_end(args);
    return result;
}

int vqlfmtmsg(ClientContext *ctx, uint32_t channel, const char *messageText)
{
    return vqlfmt(ctx, channel, "%s", messageText);
}

void vqlfmti(ClientContext *ctx, uint32_t channel, const char *format, va_list args)
{
    /* Most messages are short: they are formatted on the stack, so that even
    ** the report of a failed allocation can still be printed. */
    char local[2048];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(local, sizeof local, format, copy);
    va_end(copy);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof local) {
        if (ctx->set.trimSpool)
            ctx->printedLength = static_cast<uint32_t>(n);
        vqlfmt(ctx, channel, "%s", local);
        return;
    }

    uint32_t size = workBufferSize(ctx);
    auto *work = static_cast<char *>(vqlaloe(ctx, size));
    if (work == nullptr)
        return;
    va_copy(copy, args);
    n = std::vsnprintf(work, size, format, copy);
    va_end(copy);
    /* A message too long for the work buffer is printed cut rather than
    ** lost: it is usually an error the user needs to see. */
    if (n >= 0) {
        uint32_t length = static_cast<uint32_t>(n) < size ? static_cast<uint32_t>(n) : size - 1;
        if (ctx->set.trimSpool)
            ctx->printedLength = length;
        vqlfmt(ctx, channel, "%s", work);
    }
    vqlfre(ctx, work);
}

void vqlfmtp(ClientContext *ctx, uint32_t channel, const char *format, int count, ...)
{
    if (count == 0) {
        if (ctx->set.trimSpool)
            ctx->printedLength = static_cast<uint32_t>(std::strlen(format));
        vqlfmtmsg(ctx, channel, format);
    } else {
        va_list args;
        va_start(args, count);
        vqlfmti(ctx, channel, format, args);
        va_end(args);
    }
    if (htmlOn(ctx))
        vqlhtm(ctx, 5);
}

int vqlfmtf(ClientContext *ctx, void *file, uint32_t channel, const char *format, ...)
{
    if (ctx->formatBuffer == nullptr || ctx->formatBufferSize == 0)
        return 1;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(ctx->formatBuffer, ctx->formatBufferSize, format, args);
    va_end(args);
    if (n < 0)
        return 1;
    if (static_cast<uint32_t>(n) >= ctx->formatBufferSize) {
        vqlieri(ctx, 2591, 1, 2, static_cast<uint32_t>(n), ctx->formatBufferSize);
        n = static_cast<int>(ctx->formatBufferSize - 1);
    }
    return vqlout(ctx, file, channel, ctx->formatBuffer, static_cast<uint32_t>(n));
}

int vqlfmtibuf(ClientContext *ctx)
{
    vqlfre(ctx, ctx->formatBuffer);
    ctx->formatBuffer = nullptr;
    uint64_t size = workBufferSize(ctx);
    if (htmlOn(ctx))
        size *= 6;
    if (size <= UINT32_MAX)
        ctx->formatBuffer = static_cast<char *>(vqlaloe(ctx, size));
    if (ctx->formatBuffer != nullptr) {
        ctx->formatBufferSize = static_cast<uint32_t>(size);
        return 1;
    }
    ctx->formatBuffer = static_cast<char *>(vqlaloe(ctx, 100));
    if (ctx->formatBuffer != nullptr) {
        ctx->formatBufferSize = 100;
        vqlieri(ctx, 2592, 0, 0);
        return 0;
    }
    ctx->formatBufferSize = 0;
    return 0;
}
