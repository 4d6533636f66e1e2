/*
** The formatted-output routines.  vqlfmt formats into the instance's one
** formatting buffer (through the HTML entity mapping when it is on), then
** chooses a path by the CSV, web-edition, TAB and trimming settings and hands
** each copy of the text, whole, to vqlout for the terminal and for the spool
** file.  No allocation happens per line except in vqlfmti, which formats
** messages with arguments into a work buffer of its own.
*/
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlfmtcpy.h"
#include "foundation/vqlnls.h"
#include "platform/file/file.h"
#include "report/vqlrpt.h"
#include "vqlspool.h"

namespace {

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

void flushRule(ClientContext *ctx)
{
    if (!ctx->set.flush || ctx->libraryInstance)
        return;
    if (ctx->flushHeld)
        ctx->flushOwed = 1;
    else if (!svqlflush(ctx))
        vqlsef(ctx);
}

bool terminalIsTty(const ClientContext *ctx)
{
    if (ctx->stdioMode)
        return ctx->stdioOutput != nullptr && ::isatty(::fileno(static_cast<FILE *>(ctx->stdioOutput))) == 1;
    return ctx->terminalOutput != nullptr && zfile::fileIsTerminal(static_cast<zfile::File *>(ctx->terminalOutput));
}

uint32_t workBufferSize(const ClientContext *ctx)
{
    uint64_t twice = uint64_t{ctx->lineBufferSize} * 2;
    return twice <= 32767 ? 32768 : static_cast<uint32_t>(twice + 1);
}

/* Writes the first `keep` bytes of the text and then `newlines` line feeds,
** all in one write: a write is what a flushed line costs, and a callback
** gets the line whole.  The line feeds follow those bytes in the buffer
** unless trimming took blanks from between them; then, while the buffer
** still serves the other copy, the bytes behind are lent for the line feeds
** and given back (only a long run of line feeds goes out apart). */
void writeLine(ClientContext *ctx, void *file, uint32_t channel, char *text, uint32_t keep, uint32_t newlines)
{
    uint32_t follow = 0;
    while (follow < newlines && text[keep + follow] == '\n')
        follow++;
    if (follow == newlines) {
        if (keep + newlines > 0)
            vqlout(ctx, file, channel, text, keep + newlines);
        return;
    }
    char lent[32];
    if (newlines <= sizeof lent) {
        std::memcpy(lent, text + keep, newlines);
        std::memset(text + keep, '\n', newlines);
        vqlout(ctx, file, channel, text, keep + newlines);
        std::memcpy(text + keep, lent, newlines);
        return;
    }
    if (keep > 0)
        vqlout(ctx, file, channel, text, keep);
    std::memset(lent, '\n', sizeof lent);
    while (newlines > 0) {
        uint32_t piece = newlines < sizeof lent ? newlines : static_cast<uint32_t>(sizeof lent);
        vqlout(ctx, file, channel, lent, piece);
        newlines -= piece;
    }
}

/* Whether TAB compression can change the text beyond its trailing blanks:
** only a run of two or more blanks can become a tab.  Most report lines
** have none. */
bool compressible(const char *text, uint32_t length)
{
    const char *end = text + length;
    for (const char *p = text; p < end;) {
        const void *blank = std::memchr(p, ' ', static_cast<size_t>(end - p));
        if (blank == nullptr)
            return false;
        p = static_cast<const char *>(blank) + 1;
        if (p < end && *p == ' ')
            return true;
    }
    return false;
}

/* The terminal copy, shaped in place once the spool copy is out: the first
** `length` bytes, with TAB ON compressed (the trailing blanks that the
** compression drops come back unless `trimTrailing`), with TAB OFF cut of
** their trailing blanks when `trimTrailing`; then the line feeds.  The
** result never outgrows `length`, and the caller's text goes on behind it,
** so the line feeds fit after it. */
void writeTerminal(ClientContext *ctx, uint32_t channel, char *text, uint32_t length, bool compress,
                   bool trimTrailing, uint32_t newlines)
{
    uint32_t trailing = 0;
    while (trailing < length && text[length - 1 - trailing] == ' ')
        trailing++;
    uint32_t end = length;
    if (compress && !compressible(text, length)) {
        end = length - trailing; /* all the compression would do */
        if (!trimTrailing)
            end = length;
    } else if (compress) {
        end = static_cast<uint32_t>(znls::nlsStrCompress(text, length));
        if (!trimTrailing) {
            std::memset(text + end, ' ', trailing);
            end += trailing;
        }
    } else if (trimTrailing) {
        end = length - trailing;
    }
    writeLine(ctx, terminalFile(ctx), channel, text, end, newlines);
}

/* A line whose only copy is the terminal's, cut of its trailing blanks:
** the settings of most reports (TRIMOUT ON, no spool). */
bool plainTrimmedLine(const ClientContext *ctx)
{
    return ctx->set.trimOut && !ctx->csvMarkup && !ctx->webEdition && !vqlspoon(ctx) && terminalAllowed(ctx);
}

/* Single-byte path: content and trailing newlines are told apart so that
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
        writeLine(ctx, spoolFile(ctx), channel, text, s, newlines);
    }

    if (terminal) {
        uint32_t c = (ctx->set.trimOut && cutToPrinted) ? printed : content;
        writeTerminal(ctx, channel, text, c, ctx->set.tab, ctx->set.trimOut && newlines > 0, newlines);
    }
    flushRule(ctx);
}

/* The trailing run of a multibyte text: the blanks and newlines at its end.
** Characters are told apart without an iterator: a byte below 0x80 that
** starts a character is that ASCII character in every client character set
** (UTF8 is the multibyte one), so only the other bytes are decoded. */
struct TrailingRun {
    uint32_t contentEnd;    /* bytes up to the last character that is neither blank nor newline */
    uint32_t newlines;      /* newlines in the trailing run */
    bool oneColumnPerByte;  /* without its newlines, the text is as wide as it is long */
};

TrailingRun trailingRun(const ClientContext *ctx, const char *text, uint32_t length, bool measure)
{
    const znls::Language &lang = *ctx->nlsLanguage;
    const bool utf8 = lang.charset->id == znls::kUtf8Id;
    TrailingRun run{0, 0, true};
    /* The usual line, printable ASCII up to its trailing run, is measured
    ** without looking at it character by character. */
    uint32_t tail = length;
    for (;;) {
        /* A report line ends in a long run of blanks: eight at a time. */
        while (tail >= 8) {
            uint64_t w;
            std::memcpy(&w, text + tail - 8, sizeof w);
            if (w != 0x2020202020202020u)
                break;
            tail -= 8;
        }
        if (tail == 0 || (text[tail - 1] != ' ' && text[tail - 1] != '\n'))
            break;
        tail--;
    }
    uint32_t printable = 0;
    /* Eight bytes at a time: none at or above 0x7F, none below a blank. */
    constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    while (printable + 8 <= tail) {
        uint64_t w;
        std::memcpy(&w, text + printable, sizeof w);
        uint64_t del = w ^ (0x7F * kOnes);
        if (((w | ((w - 0x20 * kOnes) & ~w) | ((del - kOnes) & ~del)) & kHigh) != 0)
            break;
        printable += 8;
    }
    while (printable < tail && static_cast<unsigned char>(text[printable] - 0x20) < 0x5F)
        printable++;
    if (printable == tail) {
        run.contentEnd = tail;
        for (uint32_t pos = tail; pos < length; pos++)
            run.newlines += text[pos] == '\n' ? 1 : 0;
        return run;
    }
    uint64_t bytes = 0, width = 0;
    for (uint32_t pos = 0; pos < length;) {
        auto b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            pos++;
            if (b == '\n') {
                run.newlines++;
                continue;
            }
            if (b != ' ') {
                run.contentEnd = pos;
                run.newlines = 0;
            }
            /* As the NLS display width has it: controls other than TAB take
            ** no column in UTF8. */
            if (measure && utf8 && b != '\t' && (b < 0x20 || b == 0x7F))
                run.oneColumnPerByte = false;
            continue;
        }
        size_t n = 0;
        char32_t wide = znls::nlsCharAt(lang, text + pos, length - pos, &n);
        if (n == 0)
            n = 1;
        if (measure) {
            bytes += n;
            width += n == 1 ? 1 : static_cast<uint64_t>(znls::nlsWideDisplayWidth(lang, wide));
        }
        pos += static_cast<uint32_t>(n);
        run.contentEnd = pos;
        run.newlines = 0;
    }
    if (bytes != width)
        run.oneColumnPerByte = false;
    return run;
}

/* Multibyte path.  Trimmed, a copy keeps the bytes up to the end of the
** content and then the trailing run's newlines; untrimmed, it keeps every
** byte: the text up to the newlines at its very end, and then those.  (Blanks
** between trailing newlines stay where they are.) */
void writeMultibyte(ClientContext *ctx, uint32_t channel, char *text, uint32_t length, bool terminal, bool spool)
{
    bool tab = terminal && ctx->set.tab;
    TrailingRun run = trailingRun(ctx, text, length, tab);
    uint32_t endNewlines = 0;
    while (endNewlines < length && text[length - 1 - endNewlines] == '\n')
        endNewlines++;

    if (spool) {
        if (ctx->set.trimSpool && run.newlines > 0)
            writeLine(ctx, spoolFile(ctx), channel, text, run.contentEnd, run.newlines);
        else
            writeLine(ctx, spoolFile(ctx), channel, text, length - endNewlines, endNewlines);
    }
    if (terminal) {
        bool compress = tab && run.oneColumnPerByte && length > endNewlines;
        if (ctx->set.trimOut && run.newlines > 0)
            writeTerminal(ctx, channel, text, run.contentEnd, compress, true, run.newlines);
        else
            writeTerminal(ctx, channel, text, length - endNewlines, compress, false, endNewlines);
    }
    flushRule(ctx);
}

/* Texts and literal characters are most of what is printed (every report
** line is one "%.*s\n" or "%.*s%*s\n"), and they need no general formatter:
** a format made of nothing but literal text, "%%" and text conversions with
** at most a '-' flag, a '*' width and a ".*" precision is copied here, with
** the result vsnprintf gives (the full length, the copy cut to the buffer
** and always ended).  Any other format goes to vsnprintf. */
bool onlyTexts(const char *format)
{
    for (const char *p = format; *p != '\0'; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        if (*p == '-')
            ++p;
        if (*p == '*')
            ++p;
        if (p[0] == '.' && p[1] == '*')
            p += 2;
        if (*p != 's')
            return false;
    }
    return true;
}

int copyTexts(char *out, uint32_t size, const char *format, va_list args)
{
    static constexpr char kBlanks[] = "                                ";
    uint64_t total = 0;
    auto put = [&](const char *text, uint64_t n) {
        uint64_t room = total < size - 1 ? size - 1 - total : 0;
        if (room > 0)
            std::memcpy(out + total, text, n < room ? n : room);
        total += n;
    };
    auto blanks = [&](uint64_t n) {
        while (n > 0) {
            uint64_t piece = n < sizeof kBlanks - 1 ? n : sizeof kBlanks - 1;
            put(kBlanks, piece);
            n -= piece;
        }
    };
    const char *p = format;
    while (*p != '\0') {
        const char *literal = p;
        while (*p != '\0' && *p != '%')
            p++;
        if (p > literal)
            put(literal, static_cast<uint64_t>(p - literal));
        if (*p == '\0')
            break;
        p += 1;
        if (*p == '%') {
            put("%", 1);
            p += 1;
            continue;
        }
        bool left = false;
        int64_t width = 0;
        int precision = -1;
        if (*p == '-') {
            left = true;
            p += 1;
        }
        if (*p == '*') {
            width = va_arg(args, int);
            if (width < 0) { /* as the C library reads it: a '-' flag */
                left = true;
                width = -width;
            }
            p += 1;
        }
        if (*p == '.') {
            precision = va_arg(args, int);
            p += 2;
        }
        p += 1; /* the 's' */
        const char *text = va_arg(args, const char *);
        if (text == nullptr) /* as the C library prints it */
            text = precision < 0 || precision >= 6 ? "(null)" : "";
        uint64_t n = precision < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(precision));
        uint64_t pad = static_cast<uint64_t>(width) > n ? static_cast<uint64_t>(width) - n : 0;
        if (!left)
            blanks(pad);
        put(text, n);
        if (left)
            blanks(pad);
    }
    out[total < size ? total : size - 1] = '\0';
    return total <= INT_MAX ? static_cast<int>(total) : -1;
}

int formatText(char *out, uint32_t size, const char *format, va_list args)
{
    if (onlyTexts(format))
        return copyTexts(out, size, format, args);
    return std::vsnprintf(out, size, format, args);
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
    if (vqlhtmout(ctx) && m->entmapOn) {
        if (m->rowBuffer == nullptr || m->rowBufferSize == 0) {
            svqlexa(ctx->os, STARTUP_INTERNAL, 56);
            return -1;
        }
        int n = formatText(m->rowBuffer, m->rowBufferSize, format, args);
        if (n < 0)
            return -1;
        if (static_cast<uint32_t>(n) >= m->rowBufferSize)
            cut = true;
        bool mapCut = false;
        uint32_t mapped = vqlhtmemap(ctx, m->rowBuffer, ctx->formatBuffer, ctx->formatBufferSize, m, &mapCut);
        cut = cut || mapCut;
        return mapped;
    }
    int n = formatText(ctx->formatBuffer, ctx->formatBufferSize, format, args);
    if (n < 0)
        return -1;
    if (static_cast<uint32_t>(n) >= ctx->formatBufferSize) {
        cut = true;
        return ctx->formatBufferSize - 1;
    }
    return n;
}

/* Hands the first `length` bytes of the formatting buffer to the copies
** the settings ask for; `cut` tells that the text was cut to the buffer. */
int printBuffer(ClientContext *ctx, uint32_t channel, int64_t length, bool cut)
{
    uint32_t bufferSize = ctx->formatBufferSize;
    int result = 1;
    char *text = ctx->formatBuffer;
    uint32_t n = static_cast<uint32_t>(length);

    bool terminal = terminalAllowed(ctx);
    bool spool = vqlspoon(ctx);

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

int printFormatted(ClientContext *ctx, uint32_t channel, const char *format, va_list args)
{
    bool cut = false;
    int64_t length = formatIntoBuffer(ctx, format, args, cut);
    if (length < 0)
        return 0;
    return printBuffer(ctx, channel, length, cut);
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

namespace {

/* Whether a line of `length` bytes and `pad` blanks can take the roads of
** vqlfmtline at all: entity mapping and a missing buffer keep to the
** general one, and so does a line the buffer cannot hold (it is cut and
** reported there). */
bool lineFits(const ClientContext *ctx, uint32_t length, uint32_t pad)
{
    return ctx->formatBuffer != nullptr && !(vqlhtmout(ctx) && ctx->markup->entmapOn) &&
           uint64_t{length} + pad + 1 < ctx->formatBufferSize && length <= INT_MAX && pad <= INT_MAX;
}

/* The terminal file's write buffer, when the output goes through the
** default callback to a file of the file layer: what the callback would do
** with a text that fits is to copy it there. */
bool terminalWindow(const ClientContext *ctx, void *file, zfile::FileWriteWindow *window)
{
    const OsContext *os = ctx->os;
    if (os->output != svqlout || ctx->stdioMode || (os->context != nullptr && os->context->stdioMode) ||
        file == nullptr)
        return false;
    return zfile::fileWriteWindow(static_cast<zfile::File *>(file), window);
}

/* Only the terminal copy, trimmed: the pad and the text's own trailing
** blanks go, and a line of printable ASCII is shaped the same in every
** character set, so it is copied (and with TAB ON compressed) in one pass
** instead of the general walk, straight into the terminal file's buffer
** when it has the room.  0 when the line is not such a line: nothing is
** printed then. */
int printPlainLine(ClientContext *ctx, uint32_t channel, const char *text, uint32_t length)
{
    if (!plainTrimmedLine(ctx))
        return 0;
    const uint32_t content = vqlfmtcpy::vqlfmtcontent(text, length);
    void *file = terminalFile(ctx);
    const uint64_t room = uint64_t{content} + 8;
    zfile::FileWriteWindow window{};
    const bool direct = terminalWindow(ctx, file, &window) && room <= window.capacity - *window.held;
    char *out = direct ? window.buffer + *window.held : ctx->formatBuffer;
    if (!direct && room > ctx->formatBufferSize)
        return 0;
    uint32_t end = vqlfmtcpy::vqlfmtcopy(out, text, content, ctx->set.tab != 0);
    if (end == UINT32_MAX)
        return 0;
    out[end] = '\n';
    if (direct)
        *window.held += end + 1;
    else
        vqlout(ctx, file, channel, out, end + 1);
    flushRule(ctx);
    return 1;
}

/* Whether every line of a batch that the plain copy takes goes to the
** terminal file alone and can be shaped in its buffer: TRIMOUT ON, no
** spool, no markup, the default callback to a file of the file layer.  No
** setting changes while a batch of rows prints, so the row loop asks this
** once a batch (and keeps the file's buffer); a line still brings its own
** length, bytes and room. */
bool openPlainRoute(ClientContext *ctx)
{
    zfile::FileWriteWindow window{};
    if (!plainTrimmedLine(ctx) || ctx->formatBuffer == nullptr || vqlhtmon(ctx) ||
        !terminalWindow(ctx, terminalFile(ctx), &window))
        return false;
    ctx->plainFile = terminalFile(ctx);
    ctx->plainBuffer = window.buffer;
    ctx->plainCapacity = window.capacity;
    ctx->plainHeld = window.held;
    return true;
}

} // namespace

int vqlfmtline(ClientContext *ctx, uint32_t channel, const char *text, uint32_t length, uint32_t pad)
{
    if (!lineFits(ctx, length, pad))
        return vqlfmt(ctx, channel, "%.*s%*s\n", static_cast<int>(length), text, static_cast<int>(pad), "");
    if (printPlainLine(ctx, channel, text, length))
        return 1;
    char *out = ctx->formatBuffer;
    std::memcpy(out, text, length);
    std::memset(out + length, ' ', pad);
    out[length + pad] = '\n';
    out[length + pad + 1] = '\0';
    return printBuffer(ctx, channel, length + pad + 1, false);
}

int vqlfmtplain(ClientContext *ctx, uint32_t channel, const char *text, uint32_t length, uint32_t pad)
{
    if (ctx->plainRoute) {
        const int routed = vqlfmtroute(ctx, text, length, pad);
        if (routed != 2)
            return routed;
    }
    return lineFits(ctx, length, pad) && printPlainLine(ctx, channel, text, length);
}

char *vqlfmtrowroom(ClientContext *ctx, uint32_t room)
{
    void *file = terminalFile(ctx);
    if (!plainTrimmedLine(ctx) || ctx->formatBuffer == nullptr || ctx->os->output != svqlout || file == nullptr)
        return nullptr;
    zfile::FileWriteWindow window{};
    if (!terminalWindow(ctx, file, &window))
        return room < ctx->formatBufferSize ? ctx->formatBuffer : nullptr; /* a C stream: one write */
    if (room > window.capacity)
        return nullptr;
    /* A full buffer is drained as the next write through the callback would
    ** drain it; a failure is left for that write to report. */
    if (room > window.capacity - *window.held &&
        (zfile::fileFlush(static_cast<zfile::File *>(file)) != zfile::kFileOk || room > window.capacity - *window.held))
        return nullptr;
    return window.buffer + *window.held;
}

void vqlfmtrowdone(ClientContext *ctx, const char *row, uint32_t length)
{
    zfile::FileWriteWindow window{};
    if (row == ctx->formatBuffer)
        vqlout(ctx, terminalFile(ctx), CHANNEL_OUTPUT, row, length);
    else if (terminalWindow(ctx, terminalFile(ctx), &window))
        *window.held += length;
    flushRule(ctx);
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
    /* A listing line takes its line break only where output is HTML: CSV,
    ** when on, takes precedence and gets none in its rows. */
    if (vqlhtmout(ctx))
        vqlhtm(ctx, 5);
}

int vqlfmtf(ClientContext *ctx, void *file, uint32_t channel, const char *format, ...)
{
    if (ctx->formatBuffer == nullptr || ctx->formatBufferSize == 0)
        return 1;
    va_list args;
    va_start(args, format);
    int n = formatText(ctx->formatBuffer, ctx->formatBufferSize, format, args);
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
    if (vqlhtmon(ctx))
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

uint8_t vqlfmthold(ClientContext *ctx)
{
    const uint8_t held = ctx->flushHeld;
    ctx->plainRoute = 0;
    if (openPlainRoute(ctx))
        ctx->plainRoute = static_cast<uint8_t>(PLAIN_ROUTE_OPEN | (ctx->set.tab ? PLAIN_ROUTE_TAB : 0) |
                                               (vqlnlsmultibyte(ctx) ? 0 : PLAIN_ROUTE_SINGLE_BYTE));
    /* A terminal is watched line by line, and PAUSE waits for a key with
    ** the page shown: both keep the flush of every line. */
    if (!held && ctx->set.flush && !ctx->libraryInstance && !ctx->set.pause.on && !terminalIsTty(ctx))
        ctx->flushHeld = 1;
    return held;
}

void vqlfmtflushline(ClientContext *ctx)
{
    flushRule(ctx);
}

void vqlfmtpay(ClientContext *ctx)
{
    if (!ctx->flushOwed)
        return;
    ctx->flushOwed = 0;
    if (!svqlflush(ctx))
        vqlsef(ctx);
}

void vqlfmtrelease(ClientContext *ctx, uint8_t held)
{
    if (held)
        return;
    ctx->plainRoute = 0;
    ctx->flushHeld = 0;
    vqlfmtpay(ctx);
}
