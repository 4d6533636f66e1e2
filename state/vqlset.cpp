/*
** SET settings that construction applies.  STAND-IN: the SET command is not
** built yet.  LINESIZE sizes the line buffer for a single-byte character set
** and the column separator is the default single blank.
*/
#include <cstring>

#include "vqlctx.h"
#include "vqlset.h"

int vqlsetlinesize(ClientContext *ctx, int width)
{
    ctx->set.lineSize = static_cast<uint32_t>(width);
    ctx->lineBufferSize = static_cast<uint32_t>(width);
    ctx->printedLength = ctx->lineBufferSize;
    return 1;
}

int vqlsetcolsep(ClientContext *ctx)
{
    vqlfre(ctx, ctx->colsepText);
    ctx->colsepText = static_cast<char *>(vqlaloe(ctx, 2));
    if (ctx->colsepText == nullptr)
        return 0;
    std::memcpy(ctx->colsepText, " ", 2);
    return 1;
}

