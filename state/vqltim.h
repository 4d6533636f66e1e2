/*
** TIMING: the stack of running timers, newest first, and the OS layer's
** clock that measures them.  SET TIMING ON makes statement execution push
** an unnamed timer before each statement and pop it after, so its
** elapsed-time line follows the statement.
*/
#ifndef VQLTIM_H
#define VQLTIM_H

#include <cstdint>

struct ClientContext;
struct OsContext;

struct TimerRecord {
    TimerRecord *next;   /* the next older timer */
    char *name;          /* own copy, or null for an unnamed timer */
    int64_t start;       /* hundredths of a second since the epoch */
};

/* What the clock hands the output callback. */
struct ElapsedTime {
    uint16_t length;
    const char *text;
};

using TimerOutput = int (*)(ClientContext *ctx, const ElapsedTime *elapsed, const char *name);

/* The TIMING command; 1 or 0 after its message. */
int vqltim(ClientContext *ctx, const char *text);
/* Prints the optional name header and the elapsed-time line; 1. */
int vqltimout(ClientContext *ctx, const ElapsedTime *elapsed, const char *name);
/* The number of running timers. */
uint32_t vqltimcount(const ClientContext *ctx);
/* Frees every timer without printing (teardown). */
void vqltimfreeall(ClientContext *ctx);

/* The OS layer's clock.  svqltiinit stores the current time in the area;
** svqltishow formats the time elapsed since then and hands it to the
** callback; svqltifree releases what the area holds (nothing here). */
int svqltiinit(OsContext *os, int64_t *area);
int svqltishow(OsContext *os, const int64_t *area, TimerOutput output, const char *name);
void svqltifree(OsContext *os, int64_t *area);
/* Formats an elapsed time in hundredths of a second with the elapsed-time
** message into text (size bytes); returns the byte length. */
uint32_t svqltifmt(ClientContext *ctx, int64_t hundredths, char *text, uint32_t size);
/* The clock: hundredths of a second since the epoch. */
int64_t svqlticlock(ClientContext *ctx);

#endif
