/*
** The display width of a substitution variable's value through a format:
** what the substitution pass, the prompt expansion and DEFINE's listing
** reserve for it.
*/
#include <cstdlib>

#include "platform/number/number.h"
#include "vqlctx.h"
#include "state/vqlvar.h"

namespace {

bool characterFormat(const char *format)
{
    return format != nullptr && (format[0] == 'a' || format[0] == 'A');
}

} // namespace

int32_t vqlfvl(ClientContext *ctx, const SubstitutionVariable *variable, const char *format)
{
    switch (variable->type) {
    case VAR_CHAR:
    case 1:
        if (characterFormat(format))
            return std::atoi(format + 1);
        return variable->length;
    case VAR_NUMBER:
    case VAR_BINARY_FLOAT:
    case VAR_BINARY_DOUBLE:
        if (format != nullptr && format[0] != '\0' && !characterFormat(format))
            return znum::numFormatWidth(std::string_view(format));
        if (ctx->set.numFormat[0] != '\0')
            return znum::numFormatWidth(std::string_view(ctx->set.numFormat));
        return static_cast<int32_t>(ctx->set.numWidth);
    default:
        return -1;
    }
}
