/*
** The name scanner: reads a substitution-variable name out of command text
** (DEFINE, UNDEFINE, ACCEPT, the substitution pass).  A name is letters,
** digits and '_' by the session character set, folded to lower case, at
** most VARIABLE_NAME_LIMIT bytes; a CONCAT character right after it is
** consumed, so &x.y ends the name x.
*/
#include <cstring>

#include "platform/nls/nls.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlstr.h"
#include "state/vqlvar.h"

namespace {

/* Bytes of the name character at p, or 0 when p holds none. */
size_t nameCharacter(const znls::Language &lang, const char *p)
{
    if (*p == '\0')
        return 0;
    size_t bytes = 0;
    char32_t c = znls::nlsCharAt(lang, p, strnlen(p, 8), &bytes);
    if (bytes == 0)
        return 0;
    return (c == U'_' || znls::nlsWideIsAlpha(lang, c) || znls::nlsWideIsDigit(lang, c)) ? bytes : 0;
}

} // namespace

const char *vqlsym(ClientContext *ctx, char *out, const char *text, int report)
{
    out[0] = '\0';
    const char *p = vqlwsk(ctx, text);
    if (*p == '\0') {
        if (report)
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 317, 0);
        return p;
    }
    const znls::Language &lang = vqlstrlang(ctx);
    const char *start = p;
    size_t used = 0;
    size_t bytes;
    while ((bytes = nameCharacter(lang, p)) != 0 && used + bytes <= VARIABLE_NAME_LIMIT) {
        std::memcpy(out + used, p, bytes);
        used += bytes;
        p += bytes;
    }
    out[used] = '\0';
    if (nameCharacter(lang, p) != 0) {
        if (report)
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 318, 3, 5, start, static_cast<int>(VARIABLE_NAME_LIMIT));
        out[0] = '\0';
        while ((bytes = nameCharacter(lang, p)) != 0)
            p += bytes;
        return p;
    }
    vqlcca(ctx, out, static_cast<uint32_t>(used), CASE_LOWER);
    if (used > 0 && ctx->special.concat != '\0' && *p == ctx->special.concat)
        p++;
    return p;
}
