/*
** Report lines: every line of the text report goes out through vqlqpl,
** which first makes room for it on the page (vqlhea), starting a new page
** when the line would not fit above the bottom title, and prints the
** headings and the blank lines a SKIP still owes before the first line of
** a page.
*/
#include <cstring>

#include "exec/vqlstm.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlfmtcpy.h"
#include "foundation/vqlmem.h"
#include "platform/nls/nls.h"
#include "report/vqlqry.h"
#include "report/vqlrepi.h"
#include "driver/vqldrvi.h"

namespace {

/* NUL bytes of a line print as blanks. */
void blankNuls(char *line, uint32_t length)
{
    for (char *nul = static_cast<char *>(std::memchr(line, '\0', length)); nul != nullptr;
         nul = static_cast<char *>(std::memchr(nul, '\0', length - static_cast<uint32_t>(nul - line))))
        *nul = ' ';
}

/* A multibyte line: cut after the last whole character that fits LINESIZE
** display columns and padded with blanks to exactly LINESIZE columns.  A
** NUL byte is one ASCII column like the blank it becomes, so the NULs of
** the printed part are blanked once it is measured (found on the way). */
void printMultibyte(ClientContext *ctx, char *line, uint32_t written, bool plainTried)
{
    const znls::Language &lang = *ctx->nlsLanguage;
    const uint32_t lineSize = ctx->set.lineSize;
    uint32_t bytes = 0, width = 0;
    const uint32_t size = ctx->lineBufferSize;
    /* Blanks from `written` on: when the head is ASCII without a NUL (a
    ** column a byte), the line is the head and blanks up to LINESIZE, as
    ** the walk below would measure it.  A head of printable ASCII going
    ** only to the terminal is found so by the output's own copy. */
    if (!plainTried && written < size && written <= lineSize &&
        vqlfmtplain(ctx, CHANNEL_OUTPUT, line, written, lineSize - written))
        return;
    if (written < size && written <= lineSize && vqlrepAsciiRun(line, 0, written, false) == written &&
        std::memchr(line, '\0', written) == nullptr) {
        vqlfmtline(ctx, CHANNEL_OUTPUT, line, written, lineSize - written);
        return;
    }
    constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    uint64_t zero = 0;
    /* The ASCII head of the line, eight bytes at a time. */
    const uint32_t head = size < lineSize ? size : lineSize;
    while (bytes + 8 <= head) {
        uint64_t w;
        std::memcpy(&w, line + bytes, sizeof w);
        if (w & kHigh)
            break;
        zero |= (w - kOnes) & ~w & kHigh;
        bytes += 8;
    }
    width = bytes;
    while (bytes < size) {
        /* Plain ASCII, the usual case, is one byte and one column. */
        if (static_cast<unsigned char>(line[bytes]) < 0x80) {
            if (width + 1 > lineSize)
                break;
            zero |= line[bytes] == '\0';
            ++width;
            ++bytes;
            continue;
        }
        size_t n = znls::nlsCharLen(lang, line + bytes, size - bytes);
        if (n == 0)
            n = 1;
        if (bytes + n > size)
            break;
        size_t used = 0;
        char32_t c = znls::nlsCharAt(lang, line + bytes, size - bytes, &used);
        int w = ctx->wideDisplay ? 1 : znls::nlsWideDisplayWidth(lang, c);
        if (w < 0)
            w = 1;
        if (width + static_cast<uint32_t>(w) > lineSize)
            break;
        width += static_cast<uint32_t>(w);
        bytes += static_cast<uint32_t>(n);
    }
    if (zero != 0)
        blankNuls(line, bytes);
    vqlfmtline(ctx, CHANNEL_OUTPUT, line, bytes, lineSize - width);
}

} // namespace

int vqlqpl(ClientContext *ctx, StatementContext *statement, char *line, uint32_t lines)
{
    return vqlqplknown(ctx, statement, line, lines, UINT32_MAX);
}

namespace {

/* The line, once its place on the page is made; `plainTried` when
** vqlfmtplain has already refused it. */
void printLine(ClientContext *ctx, char *line, uint32_t written, bool html, bool plainTried)
{
    const uint32_t size = ctx->lineBufferSize;
    if (html) {
        vqlfmtline(ctx, CHANNEL_OUTPUT, line, static_cast<uint32_t>(strnlen(line, size)), 0);
    } else if (vqlrepSingleByte(ctx)) {
        /* A line the plain copy takes has no NUL to blank. */
        if (plainTried || !vqlfmtplain(ctx, CHANNEL_OUTPUT, line, size, 0)) {
            blankNuls(line, size);
            vqlfmtline(ctx, CHANNEL_OUTPUT, line, size, 0);
        }
    } else {
        printMultibyte(ctx, line, written, plainTried);
    }
    if (!ctx->set.heading && ctx->set.embedded && ctx->continuePage)
        ctx->continuePage = 0;
}

[[gnu::noinline]] int printWithPage(ClientContext *ctx, StatementContext *statement, char *line, uint32_t lines,
                                    uint32_t written)
{
    const bool html = vqlrepHtmlTable(ctx);
    const uint32_t size = ctx->lineBufferSize;
    vqlhea(ctx, statement, lines);
    if (ctx->headingsDue) {
        ctx->newPageRunning = 1;
        ctx->headingsDue = 0;
        if ((!ctx->set.embedded || !ctx->continuePage) && ctx->linesLeft > 0 && !html)
            vqlqch(ctx, statement);
        if (ctx->pendingSkipLines > 0) {
            auto *blank = static_cast<char *>(vqlaloe(ctx, uint64_t{size} + 1));
            if (blank == nullptr) {
                ctx->newPageRunning = 0;
                return 0;
            }
            std::memset(blank, ' ', size);
            blank[size] = '\0';
            while (ctx->pendingSkipLines > 0) {
                vqlqpl(ctx, statement, blank, 1);
                ctx->pendingSkipLines -= 1;
            }
            vqlfre(ctx, blank);
        }
        ctx->newPageRunning = 0;
        if (ctx->set.trimSpool)
            ctx->printedLength = ctx->lastColumnEnd;
    }
    printLine(ctx, line, written, html, false);
    return 1;
}

[[gnu::noinline]] void printUnplain(ClientContext *ctx, char *line, uint32_t written, bool plainTried)
{
    printLine(ctx, line, written, false, plainTried);
}

} // namespace

int vqlqplknown(ClientContext *ctx, StatementContext *statement, char *line, uint32_t lines, uint32_t written)
{
    if (vqlsasinterrupted(ctx) || vqlrepTraceOnly(ctx))
        return 1;
    /* The usual line of a plain report (vqlfmthold): one line with room
    ** for it above the bottom title and no headings due, so that the page
    ** has only to count it (as vqlhea does then); no markup. */
    const uint32_t pageSize = ctx->set.pageSize;
    if (!ctx->plainRoute || lines != 1 || ctx->headingsDue ||
        (pageSize != 0 &&
         int64_t{ctx->linesLeft} - (vqlrepTitleOn(ctx->btitle) ? ctx->btitle->lineCount : 0) - 1 < 0))
        return printWithPage(ctx, statement, line, lines, written);
    if (pageSize != 0)
        ctx->linesLeft -= 1;
    const uint32_t size = ctx->lineBufferSize, lineSize = ctx->set.lineSize;
    int routed = -1; /* not offered */
    if (ctx->plainRoute & PLAIN_ROUTE_SINGLE_BYTE)
        routed = vqlfmtroute(ctx, line, size, 0);
    else if (written < size && written <= lineSize)
        routed = vqlfmtroute(ctx, line, written, lineSize - written);
    if (routed != 1)
        printUnplain(ctx, line, written, routed == 0);
    else if (!ctx->set.heading && ctx->set.embedded && ctx->continuePage)
        ctx->continuePage = 0;
    return 1;
}

int vqlhea(ClientContext *ctx, StatementContext *statement, uint32_t lines)
{
    if (ctx->set.pageSize == 0)
        return 1;
    const int64_t b = vqlrepTitleOn(ctx->btitle) ? ctx->btitle->lineCount : 0;
    const bool html = vqlhtmon(ctx) && !ctx->markup->preformatOn;
    const int64_t left = html ? ctx->htmlRowsLeft : ctx->linesLeft;
    if (left - b < 0)
        ctx->reportState |= REPORT_PAGE_STARTED;
    if (lines != 0 && left - (b + lines) < 0) {
        const uint32_t printed = ctx->printedLength;
        vqlupd(ctx, statement->selectList);
        vqlnpg(ctx, statement);
        if (!html)
            ctx->linesLeft -= static_cast<int32_t>(lines);
        if (ctx->set.trimSpool)
            ctx->printedLength = printed;
    } else if (!html) {
        ctx->linesLeft -= static_cast<int32_t>(lines);
    }
    return 1;
}
