/*
** The case-insensitive substring search of CHANGE.  A single-byte set
** compares byte pairs through its lower-case map; a multibyte set walks
** whole characters so that a match never starts inside one.
*/
#include <cctype>
#include <cstdint>

#include "platform/nls/nls.h"
#include "state/vqlcde.h"
#include "vqlctx.h"
#include "foundation/vqlnls.h"

uint32_t vqlcchssb(ClientContext *ctx, const char *text, uint32_t textLength, const char *pattern,
                   uint32_t patternLength)
{
    if (patternLength > textLength)
        return textLength;
    if (patternLength == 0)
        return 0;
    if (vqlnlsmultibyte(ctx)) {
        std::ptrdiff_t at = znls::nlsFind(*ctx->nlsLanguage, text, textLength, pattern, patternLength,
                                          znls::kCmpCaseless);
        return at < 0 ? textLength : static_cast<uint32_t>(at);
    }
    const uint8_t *lower = nullptr;
    if (ctx->nlsLanguage != nullptr && ctx->nlsLanguage->charset != nullptr)
        lower = ctx->nlsLanguage->charset->lower;
    auto fold = [lower](char c) {
        auto b = static_cast<unsigned char>(c);
        return lower != nullptr ? lower[b] : static_cast<unsigned char>(std::tolower(b));
    };
    for (uint32_t at = 0; at + patternLength <= textLength; ++at) {
        uint32_t k = 0;
        while (k < patternLength && fold(text[at + k]) == fold(pattern[k]))
            ++k;
        if (k == patternLength)
            return at;
    }
    return textLength;
}
