/*
** Prompt composition: SQLPROMPT and SQLCONTINUE may name substitution
** variables, whose values replace them word by word; other words are read as
** string operands, so quotes around them are removed.  The result is a new
** text (the caller frees it), or the prompt itself when nothing is to do or a
** word cannot be read.
*/
#include <cstring>

#include "vqlctx.h"
#include "driver/vqldrv.h"
#include "foundation/vqlstr.h"
#include "state/vqlvar.h"

namespace {

constexpr uint32_t kValueLimit = 512;

} // namespace

char *vqlcfdp(ClientContext *ctx, const char *prompt)
{
    if (prompt == nullptr || prompt[0] == '\0' || std::strcmp(prompt, "SQL> ") == 0)
        return const_cast<char *>(prompt);
    size_t length = std::strlen(prompt);
    size_t words = 0;
    for (size_t i = 0; i < length; i++)
        if (!vqlstrblank(ctx, prompt[i]) && (i == 0 || vqlstrblank(ctx, prompt[i - 1])))
            words++;
    /* Room for every blank as it stands and every word at its largest value. */
    size_t capacity = length + words * kValueLimit + 1;
    auto *out = static_cast<char *>(vqlaloe(ctx, capacity));
    if (out == nullptr)
        return const_cast<char *>(prompt);
    size_t used = 0;
    const char *p = prompt;
    while (*p != '\0') {
        if (vqlstrblank(ctx, *p)) {
            out[used++] = *p++;
            continue;
        }
        const char *end = p;
        while (*end != '\0' && !vqlstrblank(ctx, *end))
            end++;
        char word[kValueLimit + 1];
        size_t n = static_cast<size_t>(end - p) < kValueLimit ? static_cast<size_t>(end - p) : kValueLimit;
        std::memcpy(word, p, n);
        word[n] = '\0';
        char value[kValueLimit + 1];
        if (vqlfveprompt(ctx, word, value, sizeof value)) {
            size_t v = std::strlen(value);
            std::memcpy(out + used, value, v);
            used += v;
            p = end;
            continue;
        }
        int ok = 0;
        const char *after = vqlstr(ctx, value, sizeof value, p, &ok);
        if (!ok) {
            vqlfre(ctx, out);
            return const_cast<char *>(prompt);
        }
        size_t v = std::strlen(value);
        std::memcpy(out + used, value, v);
        used += v;
        p = after;
    }
    out[used] = '\0';
    return out;
}
