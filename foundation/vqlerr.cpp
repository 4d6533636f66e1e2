/*
** Numbered messages.  vqlerrp is the one road for every message the system
** prints: it fetches the text of the facility and number in the user's
** language, prefixes QU2 errors with their number, prints on the channel of
** the message kind, adds the HTML line break and, for errors while
** ERRORLOGGING is on, hands the message to the error log.  vqlerrg returns a
** text for headings and prompts.
*/
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "admin/vqladm.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmsgf.h"
#include "foundation/vqlnls.h"
#include "report/vqlrpt.h"
#include "exec/vqlses.h"
#include "foundation/vqlstr.h"

namespace {

constexpr uint32_t kTraceLimit = 5000;

uint32_t channelOf(uint32_t kind)
{
    switch (kind) {
    case MSG_INFO:
    case MSG_REPORT:
        return CHANNEL_OUTPUT;
    case MSG_WEB_PROMPT:
        return CHANNEL_PROMPT;
    default:
        return CHANNEL_ERROR;
    }
}

bool connected(const ClientContext *ctx)
{
    return vqlsesconnected(ctx->session);
}

/* A message the file does not hold is still shown, by number, so that the
** user sees that something was reported. */
void printMissing(ClientContext *ctx, uint32_t channel, int facility, uint32_t number)
{
    vqlfmt(ctx, channel, "Message %u not found; product=Quillet; facility=QU%d\n", number, facility);
}

} // namespace

void vqlerrp(ClientContext *ctx, int facility, uint32_t kind, uint32_t number, int count, ...)
{
    bool tracing = connected(ctx) && ctx->errorLogState && !ctx->errorLogSuppressed && kind == MSG_ERROR;
    char trace[kTraceLimit + 1];
    uint32_t traceLength = 0;
    trace[0] = '\0';

    uint32_t channel = channelOf(kind);
    if (facility != FACILITY_QU1 && facility != FACILITY_QU2) {
        vqlieri(ctx, 2275, 1, 0);
        if (vqlhtmout(ctx))
            vqlhtm(ctx, 5);
        return;
    }

    if (facility == FACILITY_QU2 && kind == MSG_ERROR) {
        char prefix[16];
        int n = std::snprintf(prefix, sizeof prefix, "%s%s%04u%s", "QU2", "-", number, ": ");
        if (ctx->set.trimSpool)
            ctx->printedLength = static_cast<uint32_t>(n);
        vqlfmt(ctx, channel, "%s", prefix);
        if (tracing) {
            std::memcpy(trace, prefix, static_cast<size_t>(n));
            traceLength = static_cast<uint32_t>(n);
            trace[traceLength] = '\0';
        }
    }

    const char *text = vqlmsgtext(ctx, facility, number);
    va_list args;
    va_start(args, count);
    if (text == nullptr) {
        printMissing(ctx, channel, facility, number);
    } else if (count == 0) {
        if (ctx->set.trimSpool)
            ctx->printedLength = static_cast<uint32_t>(std::strlen(text));
        vqlfmtmsg(ctx, channel, text);
        if (vqlhtmout(ctx) && number != 701)
            vqlhtm(ctx, 5);
    } else {
        /* Restored, not cleared, afterwards: the message may be printed
        ** while an entry of the log is being written. */
        bool suppress = connected(ctx) && ctx->errorLogState;
        uint32_t suppressedBefore = ctx->errorLogSuppressed;
        if (suppress)
            ctx->errorLogSuppressed = 1;
        va_list copy;
        va_copy(copy, args);
        vqlfmti(ctx, channel, text, copy);
        va_end(copy);
        if (vqlhtmout(ctx) && number != 153 && number != 229 && number != 240)
            vqlhtm(ctx, 5);
        if (suppress)
            ctx->errorLogSuppressed = suppressedBefore;
    }

    if (tracing && text != nullptr && connected(ctx) && ctx->errorLogState && !ctx->errorLogSuppressed) {
        char line[kTraceLimit];
        if (count == 0) {
            std::snprintf(line, sizeof line, "%s", text);
        } else {
            va_list copy;
            va_copy(copy, args);
            std::vsnprintf(line, sizeof line, text, copy);
            va_end(copy);
        }
        size_t first = std::strcspn(line, "\n");
        size_t room = kTraceLimit - traceLength;
        size_t take = first < room ? first : room;
        std::memcpy(trace + traceLength, line, take);
        traceLength += static_cast<uint32_t>(take);
        trace[traceLength] = '\0';
        /* A copy emptied after an earlier text of the same error counts as none. */
        const char *statement = ctx->errorStatementCopy != nullptr && ctx->errorStatementCopy[0] != '\0'
                                    ? ctx->errorStatementCopy
                                    : ctx->scratch.base;
        uint32_t statementLength = statement != nullptr ? static_cast<uint32_t>(std::strlen(statement)) : 0;
        vqlelgTraceError(ctx, trace, traceLength, statement, statementLength);
        if (ctx->errorStatementCopy != nullptr) {
            vqlfre(ctx, ctx->errorStatementCopy);
            ctx->errorStatementCopy = nullptr;
        }
    }
    va_end(args);
}

char *vqlerrg(ClientContext *ctx, int facility, uint32_t number)
{
    if (facility != FACILITY_QU1 && facility != FACILITY_QU2) {
        vqlieri(ctx, 2276, 1, 0);
        return nullptr;
    }
    const char *text = vqlmsgtext(ctx, facility, number);
    if (text == nullptr)
        return nullptr;
    size_t n = std::strlen(text);
    auto *copy = static_cast<char *>(vqlaloe(ctx, n + 1));
    if (copy != nullptr)
        std::memcpy(copy, text, n + 1);
    return copy;
}

int vqlerr(ClientContext *ctx, const char *command, const char *option, const char *text)
{
    const char *start = vqlwsk(ctx, text);
    const char *end = vqlwfi(ctx, start);
    char word[60];
    int cut = 0;
    uint32_t copied = vqlst1cpdis(ctx, start, static_cast<uint32_t>(end - start), word, sizeof word, 10, &cut);
    bool withOption = option != nullptr && option[0] != '\0';
    const char *separator = withOption ? " " : "";
    const char *optionText = withOption ? option : "";
    if (!cut)
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 158, 7, command, separator, optionText, "", static_cast<int>(copied),
                word, "");
    else
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 735, 4, command, separator, optionText, word);
    return static_cast<int>(end - text);
}
