/*
** The OS layer's timer clock: the time of day in hundredths of a second, and
** the elapsed-time text made with the elapsed-time message as its format
** (hours, minutes, seconds, hundredths; hours are not folded into days).
*/
#include <sys/time.h>

#include <cstdio>
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlstr.h"
#include "state/vqltim.h"

int64_t svqlticlock(ClientContext *ctx)
{
    struct timeval now {};
    if (gettimeofday(&now, nullptr) != 0) {
        /* The timer goes on from the epoch: a visibly wrong figure rather
        ** than a failed statement. */
        if (ctx != nullptr)
            vqlieri(ctx, 2700, 1, 0);
        return 0;
    }
    return static_cast<int64_t>(now.tv_sec) * 100 + now.tv_usec / 10000;
}

int svqltiinit(OsContext *os, int64_t *area)
{
    *area = svqlticlock(os != nullptr ? os->context : nullptr);
    return 1;
}

uint32_t svqltifmt(ClientContext *ctx, int64_t hundredths, char *text, uint32_t size)
{
    if (size == 0)
        return 0;
    text[0] = '\0';
    if (hundredths < 0)
        hundredths = 0;
    int64_t seconds = hundredths / 100;
    int64_t rest = hundredths - seconds * 100;
    int64_t hours = seconds / 3600;
    int64_t minutes = (seconds - hours * 3600) / 60;
    int64_t secs = seconds - hours * 3600 - minutes * 60;
    if (hours > INT32_MAX)
        hours = INT32_MAX;
    char *format = vqlerrg(ctx, FACILITY_QU2, 578);
    int n;
    if (format != nullptr) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        /* The message compiler checks the text against its four integers. */
        n = std::snprintf(text, size, format, static_cast<int>(hours), static_cast<int>(minutes),
                          static_cast<int>(secs), static_cast<int>(rest));
#pragma GCC diagnostic pop
        vqlfre(ctx, format);
    } else {
        n = std::snprintf(text, size, "%02d:%02d:%02d.%02d", static_cast<int>(hours), static_cast<int>(minutes),
                          static_cast<int>(secs), static_cast<int>(rest));
    }
    if (n < 0) {
        text[0] = '\0';
        return 0;
    }
    if (static_cast<uint32_t>(n) >= size)
        n = static_cast<int>(size - 1);
    return static_cast<uint32_t>(n);
}

int svqltishow(OsContext *os, const int64_t *area, TimerOutput output, const char *name)
{
    ClientContext *ctx = os->context;
    int64_t elapsed = svqlticlock(ctx) - *area;
    char text[128];
    uint32_t length = svqltifmt(ctx, elapsed, text, sizeof text);
    ElapsedTime record{static_cast<uint16_t>(length), text};
    return output(ctx, &record, name);
}

void svqltifree(OsContext *, int64_t *) {}
