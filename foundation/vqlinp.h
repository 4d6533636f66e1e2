/*
** The input channel: every line, hidden reply or key an instance reads goes
** through vqlinp and the OsContext's input callback (the embedding program's,
** or the default svqlinp over the file layer).  Texts held in memory, the
** embedding caller's text and fetched URL documents, are read line by line by
** vqlinpm and vqlinpu without the callback.
*/
#ifndef VQLINP_H
#define VQLINP_H

#include <cstdint>

struct ClientContext;
struct InputFrame;

/* What an InputRequest asks for (its mode). */
enum : uint32_t {
    INPUT_MODE_LINE = 1,    /* one line, with its newline */
    INPUT_MODE_HIDDEN = 2,  /* one line typed without echo after the prompt */
    INPUT_MODE_KEY = 3,     /* one key; its value is discarded */
    INPUT_MODE_PAUSE = 4,   /* a pause request to an embedding program */
};

/* What an input callback reports when it returns 1 (the request's status). */
enum : uint32_t {
    INPUT_STATUS_NONE = 0,
    INPUT_STATUS_END = 1,           /* end of file, or of the text in memory */
    INPUT_STATUS_NO_NEWLINE = 2,    /* line cut at the buffer, or a last line without newline */
    INPUT_STATUS_READ_ERROR = 3,
    INPUT_STATUS_UNSUPPORTED = 4,   /* the callback does not serve that mode */
    INPUT_STATUS_HIDDEN_FAILED = 5,
};

/* Internal-error states of the channel. */
enum : uint32_t {
    INPUT_STATE_UNSUPPORTED_MODE = 2375,
    INPUT_STATE_BAD_ARGUMENTS = 2376,
};

/* Reads through the input callback into buffer (size bytes, NUL-terminated
** when there is room).  0 when the callback read normally; 1 when it reported
** a status (in *status) or the arguments were refused.  End of file sets the
** context's endOfInput; a read error runs the OS-error hook. */
int vqlinp(ClientContext *ctx, char *buffer, uint32_t size, uint32_t *length, const char *prompt,
           uint32_t promptLength, uint32_t mode, void *file, uint32_t *status);

/* The bytes a run of lines too long for their buffer may take, their heads
** and passed-over rests together, before the source is taken for one that
** yields no lines at all (/dev/zero: no line ever ends) and read no further. */
constexpr uint64_t INPUT_UNFIT_RUN_LIMIT = 16777216;

/* Results of vqlinpskip. */
enum : int {
    INPUT_SKIP_LINE_END = 0,  /* passed over to the newline: the next read starts a line */
    INPUT_SKIP_END = 1,       /* the file ended, failed (*status 3) or an interrupt came */
    INPUT_SKIP_GIVEN_UP = 2,  /* the run passed its bound, reported: the source is ended */
};

/* After a line of the file that filled its buffer: reads on through the input
** callback to the end of that physical line, so that its rest is never taken
** for a line of its own.  *run holds the bytes of the current run of lines
** that did not fit: the caller adds each head before the call and sets it to
** 0 after a line that fits.  *status gets the last read's status.  What is
** passed over is never offered to the history. */
int vqlinpskip(ClientContext *ctx, void *file, uint64_t *run, uint32_t *status);

/* A fetched URL document as the line reader sees it: the NUL-terminated text,
** its length and where reading goes on.  A URL level's InputFrame points at
** one through urlDocument. */
struct UrlDocumentText {
    const char *document;
    const char *readPosition;
    uint64_t length;
};

/* Read one line of a text held in memory: vqlinpm the embedding caller's text
** of the frame (callerLength bytes from callerText, read from callerPosition),
** vqlinpu its URL document; either text also ends at a NUL.  0 a line (with its newline, or the
** last line without one); 1 with *status 1 at the end of the text, or with
** *status 2 for a line longer than size - 1 bytes, whose rest is skipped.
** The caller starts *status at 0; callerTextEnded tells whether the text is
** used up. */
int vqlinpm(ClientContext *ctx, char *buffer, uint32_t size, uint32_t *length, InputFrame *frame,
            uint32_t *status);
int vqlinpu(ClientContext *ctx, char *buffer, uint32_t size, uint32_t *length, InputFrame *frame,
            uint32_t *status);

/*
** The command history's side of the default input callback (defined with
** HISTORY in state/vqlhis.cpp).
**
** vqlhisinp is offered every complete line (newline included) that the
** default callback reads in line mode, with the file it came from.  It
** records the line when SET HISTORY is on and the line was read from the
** primary input itself (not a script, not a file a command reads), and keeps the
** history's last-line-excluded flag.  Results:
*/
enum : int {
    HISTORY_OFFER_DONE = 0,       /* go on with the read as usual */
    HISTORY_OFFER_EXCLUDED = 1,   /* the line may not be recorded: the read ends at once */
    HISTORY_OFFER_FAILED = 2,     /* recording failed and was reported: the read reports 1, status 0 */
};
int vqlhisinp(ClientContext *ctx, const char *line, uint32_t length, void *file);
/* A line that held only its newline was read: the entry is not closed on it. */
void vqlhisinpblank(ClientContext *ctx);

#endif
