/*
** Reference names: a variable name as EXIT, the prompt expansion and the
** page titles read it, where x.y is one name and a function word followed
** at once by a parenthesis, such as sum(a, b), is read as its canonical
** text SUM(A,B).  CONCAT is off while a reference is read, so '.' joins.
*/
#include <cstring>
#include <strings.h>

#include "vqlctx.h"
#include "foundation/vqlstr.h"
#include "state/vqlvar.h"

namespace {

constexpr const char *kFunctionWords[] = {"sum", "avg", "count", "number", "minimum", "maximum",
                                          "var", "std", "new", "old"};

void append(char *out, size_t &used, const char *text)
{
    size_t n = std::strlen(text);
    if (used + n > VARIABLE_NAME_LIMIT)
        n = VARIABLE_NAME_LIMIT - used;
    std::memcpy(out + used, text, n);
    used += n;
    out[used] = '\0';
}

const char *reference(ClientContext *ctx, char *out, const char *text)
{
    char name[VARIABLE_NAME_LIMIT + 1];
    const char *p = vqlsym(ctx, name, text, 0);
    size_t used = 0;
    out[0] = '\0';
    append(out, used, name);
    if (name[0] == '\0')
        return p;
    if (*p == '.') {
        char second[VARIABLE_NAME_LIMIT + 1];
        const char *after = vqlsym(ctx, second, p + 1, 0);
        append(out, used, ".");
        append(out, used, second);
        return after;
    }
    if (*p == '(' && vqlvpf(ctx, name)) {
        append(out, used, "(");
        p++;
        bool first = true;
        for (;;) {
            char inner[VARIABLE_NAME_LIMIT + 1];
            p = reference(ctx, inner, p);
            if (!first || inner[0] != '\0') {
                if (!first)
                    append(out, used, ",");
                append(out, used, inner);
            }
            first = false;
            p = vqlwsk(ctx, p);
            if (*p == ',') {
                p++;
                continue;
            }
            if (*p == ')') {
                append(out, used, ")");
                p++;
            }
            break;
        }
    }
    return p;
}

} // namespace

int vqlvpf(ClientContext *, const char *name)
{
    for (const char *word : kFunctionWords)
        if (strcasecmp(name, word) == 0)
            return 1;
    return 0;
}

const char *vqlgvn(ClientContext *ctx, char *out, const char *text)
{
    char saved = ctx->special.concat;
    ctx->special.concat = '\0';
    const char *p = reference(ctx, out, text);
    ctx->special.concat = saved;
    vqlcca(ctx, out, static_cast<uint32_t>(std::strlen(out)), CASE_UPPER);
    return p;
}
