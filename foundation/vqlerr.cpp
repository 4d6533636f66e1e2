/*
** Numbered messages.  STAND-IN: the message files and the formatted-output
** road are not built yet.  Until they are, a message prints its facility
** prefix and number (and its text arguments) straight through the output
** callback, so that callers and tests can see that it was raised.
*/
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vqlctx.h"
#include "vqlerr.h"
#include "vqlmsgf.h"

namespace {

void emit(ClientContext *ctx, uint32_t channel, const char *text, size_t length)
{
    if (ctx == nullptr || ctx->os == nullptr || ctx->os->output == nullptr)
        return;
    OutputRequest request{};
    request.text = text;
    request.length = static_cast<uint32_t>(length);
    request.channel = channel;
    ctx->os->output(ctx->os, &request);
}

} // namespace

void vqlerrp(ClientContext *ctx, int facility, uint32_t kind, uint32_t number, int count, ...)
{
    char line[512];
    uint32_t channel = (kind == MSG_INFO || kind == MSG_REPORT) ? 1 : kind == MSG_WEB_PROMPT ? 5 : 2;
    int n = std::snprintf(line, sizeof line, "QU%d-%04u: message %04u", facility, number, number);
    va_list ap;
    va_start(ap, count);
    for (int i = 0; i < count && n > 0 && n < static_cast<int>(sizeof line); i++) {
        const char *arg = va_arg(ap, const char *);
        n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " [%s]", arg != nullptr ? arg : "");
    }
    va_end(ap);
    if (n < 0)
        return;
    size_t length = static_cast<size_t>(n) < sizeof line - 1 ? static_cast<size_t>(n) : sizeof line - 2;
    line[length++] = '\n';
    emit(ctx, channel, line, length);
}

int vqlieri(ClientContext *ctx, uint32_t state, int severity, int count, ...)
{
    char line[256];
    int n = std::snprintf(line, sizeof line, "QU2-0642: internal error state %u", state);
    va_list ap;
    va_start(ap, count);
    for (int i = 0; i < count && i < 3 && n > 0 && n < static_cast<int>(sizeof line); i++)
        n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " [%u]", va_arg(ap, uint32_t));
    va_end(ap);
    if (n < 0)
        return 1;
    size_t length = static_cast<size_t>(n) < sizeof line - 1 ? static_cast<size_t>(n) : sizeof line - 2;
    line[length++] = '\n';
    emit(ctx, 2, line, length);
    (void)severity;
    return 1;
}

/* STAND-IN: the message files are not built yet; the facilities always open. */
int vqlqu1ini(ClientContext *, void *) { return 1; }
int vqlqu2ini(ClientContext *, void *) { return 1; }
void vqlqu1cls(ClientContext *) {}
void vqlqu2cls(ClientContext *) {}
