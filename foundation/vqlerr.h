/*
** Numbered messages and internal errors.  Every user-visible message is
** raised by facility (1 QU1, 2 QU2), MessageKind and number; the arguments
** after the count are the values the message text's conversions expect.
*/
#ifndef VQLERR_H
#define VQLERR_H

#include <cstdint>

struct ClientContext;

enum : int { FACILITY_QU1 = 1, FACILITY_QU2 = 2 };

/* MessageKind: the second selector of a message. */
enum : uint32_t {
    MSG_ERROR = 1,
    MSG_INFO = 2,
    MSG_CONTINUATION = 4,
    MSG_REPORT = 8,
    MSG_WARNING = 16,
    MSG_WEB_PROMPT = 0x40,
};

void vqlerrp(ClientContext *ctx, int facility, uint32_t kind, uint32_t number, int count, ...);
/* Internal error: values are u32; severity 1 continues, 0 ends the instance. */
int vqlieri(ClientContext *ctx, uint32_t state, int severity, int count, ...);
/* A copy of a message text (the caller frees it), or null. */
char *vqlerrg(ClientContext *ctx, int facility, uint32_t number);
/* The report of a word a command does not recognise; returns the offset of the
** end of that word in the text. */
int vqlerr(ClientContext *ctx, const char *command, const char *option, const char *text);

/* The OS-error hook: runs the WHENEVER OSERROR action after a failed
** operating-system call, while errno still holds the error. */
void vqlsef(ClientContext *ctx);

#endif
