/*
** TIMING: START pushes a timer (optionally named), SHOW reports the newest
** one's elapsed time, STOP reports it and removes it, and TIMING alone says
** how many run.  The keywords are prefix tests: the operand must begin with
** the whole keyword, so TIMING STARTUP starts a timer and TIMING STA does
** not.
*/
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlstr.h"
#include "state/vqltim.h"

namespace {

// The caller must have taken the timer off ctx->timers first. The start mark goes before the
// record because it lies inside it.
void freeTimer(ClientContext *ctx, TimerRecord *timer)
{
    svqltifree(ctx->os, &timer->start);
    vqlfre(ctx, timer->name);
    vqlfre(ctx, timer);
}

int start(ClientContext *ctx, const char *operand)
{
    auto *timer = static_cast<TimerRecord *>(vqlaloe(ctx, sizeof(TimerRecord)));
    if (timer == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 323, 0);
        return 0;
    }
    // Set before the first early return, so the clean-up paths find a null name rather than
    // garbage.
    timer->next = nullptr;
    timer->name = nullptr;
    timer->start = 0;

    const char *rest = vqlwsk(ctx, vqlwfi(ctx, operand));
    if (*rest != '\0') {
        size_t room = std::strlen(rest) + 1;
        auto *parsed = static_cast<char *>(vqlaloe(ctx, room));
        if (parsed == nullptr) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 323, 0);
            vqlfre(ctx, timer);
            return 0;
        }
        int ok = 0;
        vqlstr(ctx, parsed, static_cast<uint32_t>(room), rest, &ok);
        // No message is issued here for a name that cannot be parsed; the timer is dropped and the
        // list stays as it was.
        if (!ok) {
            vqlfre(ctx, parsed);
            vqlfre(ctx, timer);
            return 0;
        }
        // The parse buffer was sized for the raw operand, so the name is copied into a block of
        // its exact length.
        size_t n = std::strlen(parsed);
        timer->name = static_cast<char *>(vqlaloe(ctx, n + 1));
        if (timer->name == nullptr) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 323, 0);
            vqlfre(ctx, parsed);
            vqlfre(ctx, timer);
            return 0;
        }
        std::memcpy(timer->name, parsed, n + 1);
        vqlfre(ctx, parsed);
    }

    // Done last, so parsing and allocation do not count towards the measured time, and the earlier
    // failures have no clock to release.
    int started = svqltiinit(ctx->os, &timer->start);
    if (started != 1) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 324, 1, started);
        vqlfre(ctx, timer->name);
        vqlfre(ctx, timer);
        return 0;
    }
    // Linking at the head makes the newest timer the first one, which showOrStop relies on. A
    // timer enters the list only when complete.
    timer->next = ctx->timers;
    ctx->timers = timer;
    return 1;
}

int showOrStop(ClientContext *ctx, const char *operand, bool stop)
{
    TimerRecord *timer = ctx->timers;
    if (timer == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 325, 2, 4, operand);
        return 0;
    }
    // Reports through vqltimout and needs timer->name, so it must run before the timer is freed.
    svqltishow(ctx->os, &timer->start, vqltimout, timer->name);
    if (stop) {
        ctx->timers = timer->next;
        freeTimer(ctx, timer);
    }
    return 1;
}

} // namespace

uint32_t vqltimcount(const ClientContext *ctx)
{
    uint32_t count = 0;
    for (const TimerRecord *t = ctx->timers; t != nullptr; t = t->next)
        count++;
    return count;
}

// Called back by svqltishow with the elapsed text. An unnamed timer, whose name is null, gets no
// heading line.
int vqltimout(ClientContext *ctx, const ElapsedTime *elapsed, const char *name)
{
    if (name != nullptr && name[0] != '\0')
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 319, 1, name);
    if (ctx->set.trimSpool)
        ctx->printedLength = elapsed->length + 10u;
    // The precision limits the output to the given length, so the text needs no terminator.
    vqlfmt(ctx, CHANNEL_OUTPUT, "%.*s\n", static_cast<int>(elapsed->length), elapsed->text);
    return 1;
}

int vqltim(ClientContext *ctx, const char *text)
{
    const char *operand = vqlwsk(ctx, text != nullptr ? text : "");
    if (*operand == '\0') {
        uint32_t count = vqltimcount(ctx);
        // Three messages: 320 for none, 321 for one, 322 for more, the last two with the count.
        if (count == 0)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 320, 0);
        else
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, count == 1 ? 321 : 322, 1, static_cast<int>(count));
        return 1;
    }
    if (vqllbscmp(ctx, operand, "START"))
        return start(ctx, operand);
    if (vqllbscmp(ctx, operand, "SHOW"))
        return showOrStop(ctx, operand, false);
    if (vqllbscmp(ctx, operand, "STOP"))
        return showOrStop(ctx, operand, true);
    vqlerr(ctx, "TIMING", "", operand);
    return 0;
}

void vqltimfreeall(ClientContext *ctx)
{
    // Each timer is unlinked before it is freed, so the list stays valid throughout and ends null;
    // a second call does nothing.
    while (ctx->timers != nullptr) {
        TimerRecord *timer = ctx->timers;
        ctx->timers = timer->next;
        freeTimer(ctx, timer);
    }
}
