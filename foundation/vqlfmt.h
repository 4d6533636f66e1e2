/*
** The formatted-output road: every printed text is formatted into the
** instance's formatting buffer, shaped by the markup and trimming settings
** and handed to the output callback once for the terminal and once for the
** spool file.  Formats are always the system's own texts; outside text is
** only ever an argument of "%s" or "%.*s".
*/
#ifndef VQLFMT_H
#define VQLFMT_H

#include <cstdarg>
#include <cstdint>

struct ClientContext;

/* Output channels. */
enum : uint32_t {
    CHANNEL_CSV = 0,
    CHANNEL_OUTPUT = 1,
    CHANNEL_ERROR = 2,
    CHANNEL_HELP = 3,
    CHANNEL_BANNER = 4,
    CHANNEL_PROMPT = 5,
    CHANNEL_TRACE = 6,
    CHANNEL_PAUSE = 7,
};

int vqlfmt(ClientContext *ctx, uint32_t channel, const char *format, ...) __attribute__((format(printf, 3, 4)));
void vqlfmti(ClientContext *ctx, uint32_t channel, const char *format, va_list args);
void vqlfmtp(ClientContext *ctx, uint32_t channel, const char *format, int count, ...);
int vqlfmtf(ClientContext *ctx, void *file, uint32_t channel, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
int vqlfmtibuf(ClientContext *ctx);
/* One line of known length: the text, `pad` blanks and a line feed, printed
** as vqlfmt prints "%.*s%*s\n" of them, without reading a format. */
int vqlfmtline(ClientContext *ctx, uint32_t channel, const char *text, uint32_t length, uint32_t pad);
/* vqlfmtline's road for a line of printable ASCII that only the terminal
** sees, trimmed: 1 when the line went out by it, 0 (nothing printed) when
** the line or the settings want another. */
int vqlfmtplain(ClientContext *ctx, uint32_t channel, const char *text, uint32_t length, uint32_t pad);
/* The HTML row road (report/vqlhtmrow.cpp): where a row of whole lines can
** be put when each of its lines would go to the terminal alone, through
** the default output, and be shaped as a plain line (vqlfmtplain's
** settings): the terminal file's buffer with `room` bytes free, drained
** first when it has less, or for a C stream the formatting buffer; null
** when the row must take the general road.  vqlfmtrowdone hands the first
** `length` bytes put there to the terminal, with the flush of FLUSH ON. */
char *vqlfmtrowroom(ClientContext *ctx, uint32_t room);
void vqlfmtrowdone(ClientContext *ctx, const char *row, uint32_t length);
int vqlout(ClientContext *ctx, void *file, uint32_t channel, const char *text, uint32_t length);
int svqlflush(ClientContext *ctx);
/* The report's row loop holds the flush of FLUSH ON while its output is
** not a terminal: the lines of one fetch go out together and are flushed
** before the loop waits for the next rows (vqlfmtpay) and when it ends
** (vqlfmtrelease).  vqlfmthold answers whether the flush was held before,
** to be given back to vqlfmtrelease.  It also opens the plain road of the
** batch (ctx->plainRoute, foundation/vqlfmtcpy.h) when the settings send
** plain lines to the terminal file alone; vqlfmtrelease closes it. */
uint8_t vqlfmthold(ClientContext *ctx);
void vqlfmtpay(ClientContext *ctx);
void vqlfmtrelease(ClientContext *ctx, uint8_t held);

/* Message texts are formats too, but not literals; this entry keeps the
** format checking of vqlfmt for every literal call site. */
int vqlfmtmsg(ClientContext *ctx, uint32_t channel, const char *messageText);

#endif
