/*
** The check of a FORMAT operand (COLUMN FORMAT, ACCEPT FORMAT, SET
** NUMFORMAT): a character width A1 to A60000, or a number format model that
** the number services compile.  Only the answer is kept; the callers compile
** the model again when they use it.
*/
#include <string_view>

#include "platform/number/number.h"
#include "vqlctx.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqllex.h"
#include "foundation/vqlstr.h"

namespace {
constexpr uint32_t kWidestCharacterFormat = 60000;
}

int vqlvfm(ClientContext *ctx, const char *operand)
{
    if (operand == nullptr)
        return 0;
    if (operand[0] == 'a' || operand[0] == 'A') {
        uint32_t width = vqlpnm(ctx, operand + 1);
        return width >= 1 && width <= kWidestCharacterFormat ? 1 : 0;
    }
    znum::Format model;
    std::string_view text(operand, vqlstrlen(ctx, operand));
    return znum::numParseFormat(text, model) == znum::Status::ok ? 1 : 0;
}
