/*
** The instance's language and NLS global area, and the few character
** questions the output road asks of them.
*/
#ifndef VQLNLS_H
#define VQLNLS_H

#include <cstdint>

#include "platform/nls/nls.h"
#include "platform/number/number.h"
#include "vqlctx.h"

/* Creates the global area and the language from the environment and checks
** that the character set can be the client's.  On failure sets the start-up
** category and code and returns 0. */
int vqlnlsini(ClientContext *ctx, uint32_t *category, uint32_t *code);
/* Terminates and frees the NLS global area and the language. */
void vqlnlsfree(ClientContext *ctx);

inline bool vqlnlsmultibyte(const ClientContext *ctx)
{
    return ctx->nlsLanguage != nullptr && !znls::nlsIsSingleByte(*ctx->nlsLanguage);
}

inline uint32_t vqlnlscharlen(const ClientContext *ctx, const char *text, uint32_t length)
{
    if (ctx->nlsLanguage == nullptr)
        return length > 0 ? 1 : 0;
    return static_cast<uint32_t>(znls::nlsCharLen(*ctx->nlsLanguage, text, length));
}

inline uint32_t vqlnlscharwidth(const ClientContext *ctx, const char *text, uint32_t length)
{
    if (ctx->nlsLanguage == nullptr)
        return length;
    return static_cast<uint32_t>(znls::nlsDisplayWidth(*ctx->nlsLanguage, text, length));
}

/* The characters of the number models' D and G elements: the language's
** decimal and group characters (the session's, once it is adopted); the
** currency texts keep their defaults. */
inline znum::Settings vqlnlsnumset(const ClientContext *ctx)
{
    znum::Settings s{};
    if (ctx->nlsLanguage != nullptr) {
        s.decimal = ctx->nlsLanguage->decimalChar;
        s.group = ctx->nlsLanguage->groupChar;
    }
    return s;
}

/* The plain number display (no model) writes '.' for the decimal point and
** no group characters; the language's decimal character takes its place. */
inline void vqlnlsdecimal(const ClientContext *ctx, char *text, size_t length)
{
    if (ctx->nlsLanguage == nullptr || ctx->nlsLanguage->decimalChar == '.')
        return;
    for (size_t i = 0; i < length && text[i] != '\0'; ++i)
        if (text[i] == '.')
            text[i] = ctx->nlsLanguage->decimalChar;
}

#endif
