/*
** String operands: the one parser of an operand that may be quoted, shared
** by DEFINE, ACCEPT, START, SPOOL, SAVE, GET and many SET values, and its
** report of an operand that does not fit or is not closed.  A failed parse
** leaves the caller an empty buffer and the text as it was, so it can stop.
*/
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlstr.h"

namespace {

constexpr uint32_t kShownBytes = 10;

const char *parseOperand(ClientContext *ctx, char *buffer, uint32_t size, const char *text, int *ok,
                         bool stopAtQuote)
{
    if (ok != nullptr)
        *ok = 0;
    if (buffer == nullptr || size == 0 || text == nullptr)
        return text;
    buffer[0] = '\0';
    const char *start = vqlwsk(ctx, text);
    if (*start == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 311, 0);
        return text;
    }

    if (*start == '\'' || *start == '"') {
        const char q = *start;
        const char *segment = start + 1;
        uint32_t copied = 0;
        for (;;) {
            const char *close = vqlst1chr(ctx, segment, -1, q);
            if (close == nullptr) {
                buffer[0] = '\0';
                vqlgerr(ctx, 0, start, size);
                vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 312, 2, 1, start);
                return text;
            }
            size_t length = static_cast<size_t>(close - segment);
            if (copied + length > size - 1) {
                buffer[0] = '\0';
                vqlgerr(ctx, 1, start, size);
                return text;
            }
            std::memcpy(buffer + copied, segment, length);
            copied += static_cast<uint32_t>(length);
            if (close[1] == q) {
                /* copied + length <= size - 1 held, so this byte is inside
                ** the buffer; the next round checks room for the NUL. */
                buffer[copied++] = q;
                segment = close + 2;
                continue;
            }
            buffer[copied] = '\0';
            if (ok != nullptr)
                *ok = 1;
            return close + 1;
        }
    }

    const char *end = vqlwfi(ctx, start);
    if (stopAtQuote) {
        int32_t span = static_cast<int32_t>(end - start);
        const char *single = vqlst1chr(ctx, start, span, '\'');
        const char *dbl = vqlst1chr(ctx, start, span, '"');
        if (single != nullptr && (dbl == nullptr || single < dbl))
            end = single;
        else if (dbl != nullptr)
            end = dbl;
    }
    size_t length = static_cast<size_t>(end - start);
    if (length >= size) {
        vqlgerr(ctx, 1, start, size);
        return text;
    }
    std::memcpy(buffer, start, length);
    buffer[length] = '\0';
    if (ok != nullptr)
        *ok = 1;
    return end;
}

} // namespace

const char *vqlstr(ClientContext *ctx, char *buffer, uint32_t size, const char *text, int *ok)
{
    return parseOperand(ctx, buffer, size, text, ok, false);
}

const char *vqlstr2(ClientContext *ctx, char *buffer, uint32_t size, const char *text, int *ok)
{
    return parseOperand(ctx, buffer, size, text, ok, true);
}

int vqlgerr(ClientContext *ctx, int withMaximum, const char *operand, uint32_t size)
{
    const znls::Language &lang = vqlstrlang(ctx);
    uint32_t n = vqlstrlen(ctx, operand);
    uint32_t shown = n < kShownBytes ? n : kShownBytes;
    /* Show whole characters only: a message never carries half of one. */
    if (!vqlstrsb(lang) && shown > 0) {
        size_t whole = 0;
        znls::nlsCharCount(lang, operand, shown, &whole);
        shown = static_cast<uint32_t>(whole);
    }
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, n <= kShownBytes ? 313 : 314, 2, static_cast<int>(shown),
            operand != nullptr ? operand : "");
    if (withMaximum) {
        uint32_t largest = size > 0 ? size - 1 : 0;
        int maximum = largest > INT32_MAX ? INT32_MAX : static_cast<int>(largest);
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, maximum == 1 ? 282 : 283, 1, maximum);
    }
    return 1;
}
