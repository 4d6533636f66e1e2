/*
** One error text printed folded to the line width.  A piece ends after the
** last white space that fits, or at the width when there is none; a newline
** inside the text ends its piece and is shown as a blank.  Single-byte sets
** measure in bytes against the line buffer, multibyte sets in display
** columns against LINESIZE - 1.  Each piece can also go to the error log.
*/
#include <cstdint>
#include <cstring>

#include "admin/vqladm.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlnls.h"
#include "vqlos.h"
#include "foundation/vqlpoe.h"
#include "report/vqlrpt.h"

namespace {

bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

/* The error log gets each piece; the failing statement goes with the first
** one only, the later ones are logged "as above". */
void tracePiece(ClientContext *ctx, const char *piece, uint32_t length)
{
    /* An empty piece (a text that starts with its line break) has nothing
    ** to log, and leaves the statement for the first piece that has. */
    if (!ctx->errorLogState || ctx->errorLogSuppressed || length == 0)
        return;
    /* A copy emptied by an earlier text of the same error counts as none. */
    if (ctx->errorStatementCopy != nullptr && ctx->errorStatementCopy[0] != '\0') {
        vqlelgTraceError(ctx, piece, length, ctx->errorStatementCopy,
                         static_cast<uint32_t>(std::strlen(ctx->errorStatementCopy)));
        vqlfre(ctx, ctx->errorStatementCopy);
        ctx->errorStatementCopy = nullptr;
    } else {
        vqlelgTraceError(ctx, piece, length, "as above", 8);
    }
}

void endPiece(ClientContext *ctx, const char *piece, uint32_t length)
{
    tracePiece(ctx, piece, length);
    if (vqlhtmout(ctx))
        vqlhtm(ctx, 5);
}

void printSingleByte(ClientContext *ctx, const char *text)
{
    size_t width = ctx->lineBufferSize > 0 ? ctx->lineBufferSize : 1;
    const char *p = text;
    size_t left = std::strlen(text);
    for (;;) {
        while (left > 0 && *p == ' ') {
            ++p;
            --left;
        }
        if (left == 0)
            return;
        size_t piece = left;
        if (left > width) {
            piece = width;
            for (size_t i = width; i > 0; --i)
                if (isWhite(p[i - 1])) {
                    piece = i;
                    break;
                }
        }
        /* A newline within the piece or right after it ends the piece and
        ** is shown as a blank. */
        const void *nl = std::memchr(p, '\n', piece < left ? piece + 1 : piece);
        bool newline = nl != nullptr;
        if (newline) {
            piece = static_cast<size_t>(static_cast<const char *>(nl) - p) + 1;
            svqlpoef(ctx->os);
        }
        if (ctx->set.trimSpool)
            ctx->printedLength = static_cast<uint32_t>(left + 15);
        int n = static_cast<int>(piece);
        if (newline)
            vqlfmt(ctx, CHANNEL_ERROR, "%*.*s \n", n - 1, n - 1, p);
        else
            vqlfmt(ctx, CHANNEL_ERROR, "%*.*s\n", n, n, p);
        /* The line break shown as a blank is no part of the logged text. */
        endPiece(ctx, p, static_cast<uint32_t>(newline ? piece - 1 : piece));
        p += piece;
        left -= piece;
    }
}

int printMultibyte(ClientContext *ctx, const char *text)
{
    size_t length = std::strlen(text);
    auto *copy = static_cast<char *>(vqlalo(ctx, length + 1));
    if (copy == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 357, 0);
        return 0;
    }
    std::memcpy(copy, text, length + 1);
    const znls::Language &lang = *ctx->nlsLanguage;
    size_t width = ctx->set.lineSize > 1 ? ctx->set.lineSize - 1 : 1;
    char *p = copy;
    size_t left = length;
    for (;;) {
        while (left > 0 && *p == ' ') {
            ++p;
            --left;
        }
        if (left == 0)
            break;
        /* Walk whole characters while they fit the width, remembering where
        ** the last white space ended; a newline, even right after a full
        ** piece, ends the piece. */
        znls::Iter it = znls::nlsIterOpen(lang, p, static_cast<std::ptrdiff_t>(left));
        size_t columns = 0, fit = 0, afterWhite = 0, newlineAt = SIZE_MAX;
        bool overflow = false;
        for (; !znls::nlsIterAtEnd(it); znls::nlsIterNext(it)) {
            size_t at = znls::nlsIterOffset(it);
            size_t bytes = znls::nlsIterCharLen(it);
            if (at != fit || at + bytes > left) {
                vqlieri(ctx, 2137, 1, 3, static_cast<uint32_t>(at), static_cast<uint32_t>(bytes),
                        static_cast<uint32_t>(left));
                vqlfre(ctx, copy);
                return 1;
            }
            if (bytes == 1 && p[at] == '\n') {
                newlineAt = at;
                break;
            }
            int w = znls::nlsIterDisplayWidth(it);
            size_t cw = w > 0 ? static_cast<size_t>(w) : 0;
            if (columns + cw > width && fit > 0) {
                overflow = true;
                break;
            }
            columns += cw;
            fit = at + bytes;
            if (bytes == 1 && isWhite(p[at]))
                afterWhite = fit;
        }
        size_t piece = fit;
        if (newlineAt != SIZE_MAX) {
            p[newlineAt] = ' ';
            piece = newlineAt + 1;
            svqlpoefm(ctx->os);
        } else if (overflow && afterWhite > 0) {
            piece = afterWhite;
        }
        if (piece == 0)
            piece = 1;
        char saved = p[piece];
        p[piece] = '\0';
        if (ctx->set.trimSpool)
            ctx->printedLength = static_cast<uint32_t>(piece + 3);
        vqlfmt(ctx, CHANNEL_ERROR, "%s\n", p);
        endPiece(ctx, p, static_cast<uint32_t>(piece));
        p[piece] = saved;
        p += piece;
        left -= piece;
    }
    vqlfre(ctx, copy);
    return 1;
}

} // namespace

int vqlpoep(ClientContext *ctx, const char *text)
{
    if (text == nullptr)
        return 1;
    int result = 1;
    if (vqlnlsmultibyte(ctx))
        result = printMultibyte(ctx, text);
    else
        printSingleByte(ctx, text);
    if (ctx->errorLogState && !ctx->errorLogSuppressed && ctx->errorStatementCopy != nullptr)
        ctx->errorStatementCopy[0] = '\0';
    return result;
}
