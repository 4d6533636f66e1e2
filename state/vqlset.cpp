/*
** The line buffer and the column separator: what LINESIZE, SPACE and COLSEP
** leave behind them.  LINESIZE decides how wide a formatted line may grow,
** so every change of it refits the output layer's line buffer; the column
** separator is either SPACE blanks (no text kept) or a text of its own whose
** display width becomes SPACE.
*/
#include <cstring>

#include "platform/nls/nls.h"
#include "vqlctx.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmem.h"
#include "state/vqlset.h"
#include "foundation/vqlstr.h"

namespace {

/* lineBufferSize and printedLength for the current LINESIZE: LINESIZE
** characters of the session character set's widest encoding. */
void sizeLineBuffer(ClientContext *ctx)
{
    const znls::Language &lang = vqlstrlang(ctx);
    uint64_t bytes = uint64_t{ctx->set.lineSize} * znls::nlsCharsetMaxWidth(lang);
    /* LINESIZE is at most 32767 and a character at most 4 bytes; stay in
    ** range should a caller store a wider value. */
    ctx->lineBufferSize = bytes <= UINT32_MAX ? static_cast<uint32_t>(bytes) : UINT32_MAX;
    ctx->printedLength = ctx->lineBufferSize;
}

} // namespace

int vqlsetlsz(ClientContext *ctx)
{
    /* A LINESIZE of its own ends following the terminal; a PAGESIZE of its
    ** own does not. */
    ctx->windowSize = 0;
    sizeLineBuffer(ctx);
    return vqlfmtibuf(ctx);
}

/* Construction's LINESIZE: the buffer construction made is refitted only
** when it cannot hold a line of the new width (two lines' worth and the
** terminator, as the output layer formats), so that construction reports
** its own failures. */
int vqlsetlinesize(ClientContext *ctx, int width)
{
    ctx->set.lineSize = width > 0 ? static_cast<uint32_t>(width) : 1u;
    sizeLineBuffer(ctx);
    if (ctx->formatBuffer != nullptr && uint64_t{ctx->formatBufferSize} >= uint64_t{ctx->lineBufferSize} * 2 + 1)
        return 1;
    return vqlfmtibuf(ctx);
}

int vqlsetnsep(ClientContext *ctx, const char *text, uint32_t length)
{
    if (text == nullptr || length == 0) {
        vqlfre(ctx, ctx->colsepText);
        ctx->colsepText = nullptr;
        ctx->set.space = length;
        return 1;
    }

    /* A blank is one byte in every client character set, and never part of a
    ** multibyte character. */
    bool blanksOnly = true;
    for (uint32_t i = 0; i < length && blanksOnly; ++i)
        blanksOnly = text[i] == ' ';
    /* The copy is made before the old separator goes, so that a separator
    ** that cannot be kept leaves the old one in force. */
    char *copy = nullptr;
    if (!blanksOnly) {
        copy = static_cast<char *>(vqlaloe(ctx, uint64_t{length} + 1));
        if (copy == nullptr)
            return 0;
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    vqlfre(ctx, ctx->colsepText);
    ctx->colsepText = copy;
    ctx->set.space = static_cast<uint32_t>(znls::nlsDisplayWidth(vqlstrlang(ctx), text, length));
    return 1;
}

int vqlsetcolsep(ClientContext *ctx)
{
    return vqlsetnsep(ctx, nullptr, ctx->set.space);
}
