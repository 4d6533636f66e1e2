/*
** The line range that LIST and DEL share: one or two items, each a line
** number counted from 1, "*" for the current line or a word beginning with
** L for the last line.  Every refusal is reported here, so the commands only
** look at the result.
*/
#include <cctype>
#include <cstdint>
#include <cstring>

#include "state/vqlcde.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlstr.h"

namespace {

/* One item as a 1-based line number (64 bits, so "*" before line 1 and huge
** numbers compare without wrapping); false when the word is no item. */
bool readItem(ClientContext *ctx, const char *word, size_t length, int64_t *value)
{
    if (length == 1 && word[0] == '*') {
        *value = static_cast<int64_t>(ctx->currentLine) + 1;
        return true;
    }
    if (std::tolower(static_cast<unsigned char>(word[0])) == 'l') {
        *value = ctx->lineCount;
        return true;
    }
    uint32_t number = 0;
    if (vqlgnm(ctx, word, &number) != length)
        return false;
    *value = number;
    return true;
}

} // namespace

int vqllnm(ClientContext *ctx, const char *text, uint32_t *first, uint32_t *last)
{
    const char *p = vqlwsk(ctx, text);
    size_t length = static_cast<size_t>(vqlwfi(ctx, p) - p);
    int64_t m = 0;
    if (length == 0 || !readItem(ctx, p, length, &m)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 224, 0);
        return 0;
    }
    p = vqlwsk(ctx, p + length);
    int64_t n = m;
    length = static_cast<size_t>(vqlwfi(ctx, p) - p);
    if (length > 0 && !readItem(ctx, p, length, &n)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 225, 0);
        return 0;
    }
    int64_t count = ctx->lineCount;
    if (m == n) {
        if (m <= 0 || m > count) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 226, 1, "");
            return 0;
        }
    } else if (m > n) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 622, 0);
        return 0;
    } else if (m <= 0 || n > count) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 226, 1, "range");
        return 0;
    }
    *first = static_cast<uint32_t>(m - 1);
    *last = static_cast<uint32_t>(n - 1);
    return 1;
}
