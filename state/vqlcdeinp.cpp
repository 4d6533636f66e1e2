/*
** INPUT, the refill of the buffer after substitution, and "n text": the
** commands that add one line through vqlins.  INPUT without text hands the
** following typed lines to the read loop by entering statement input.
*/
#include <cctype>
#include <cstdint>
#include <cstring>

#include "platform/nls/nls.h"
#include "state/vqlbuf.h"
#include "state/vqlcde.h"
#include "driver/vqlcmd.h"
#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "foundation/vqlnls.h"
#include "foundation/vqlstr.h"

namespace {

constexpr uint32_t kInsideStatement = 1;

size_t lineLength(const ClientContext *ctx, const char *text)
{
    if (vqlnlsmultibyte(ctx))
        return znls::nlsStrLen(*ctx->nlsLanguage, text);
    return std::strlen(text);
}

} // namespace

int vqlcin(ClientContext *ctx, const char *text)
{
    if (text == nullptr || *vqlwsk(ctx, text) == '\0') {
        ctx->inputState = kInsideStatement;
        return 1;
    }
    return vqlins(ctx, text, ctx->currentLine + 1);
}

void vqlcin2(ClientContext *ctx, const char *text)
{
    if (text == nullptr) {
        ctx->inputState = kInsideStatement;
        return;
    }
    if (*vqlwsk(ctx, text) == '\0')
        ctx->inputState = kInsideStatement;
    vqlins(ctx, text, ctx->currentLine + 1);
}

int vqlrep(ClientContext *ctx, uint32_t number, const char *text)
{
    if (number == 0)
        return vqlins(ctx, text, -1);
    if (number > ctx->lineCount)
        return vqlins(ctx, text, static_cast<int32_t>(ctx->lineCount));
    /* Room for the new line first: once the old line is gone a failed
    ** growth would lose it. */
    size_t length = lineLength(ctx, text);
    if (length >= UINT32_MAX - 1 || !vqlgbb(ctx, static_cast<uint32_t>(length) + 1) || !vqlgbl(ctx, 1))
        return 0;
    ctx->currentLine = static_cast<int32_t>(number) - 1;
    vqlcde(ctx, nullptr);
    return vqlins(ctx, text, static_cast<int32_t>(number) - 1);
}
