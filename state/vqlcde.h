/*
** The buffer line editor: LIST, APPEND, CHANGE, DEL, INPUT and "n text"
** work line by line on the working text of state/vqlbuf.h.  The command
** handlers themselves are declared with the command table (vqlcmdtab.h) and
** vqlrep with the dispatcher (vqlcmd.h); this header holds the helpers that
** other modules and the tests call.
**
** Line numbers typed by the user count from 1; the buffer's indexes and the
** first/last values here count from 0.
*/
#ifndef VQLCDE_H
#define VQLCDE_H

#include <cstdint>

#include "vqlctx.h"

/* Parses a LIST or DEL range ("m", "m n", "*", a word beginning with L);
** 1 with *first and *last set, 0 after a message. */
int vqllnm(ClientContext *ctx, const char *text, uint32_t *first, uint32_t *last);
/* Prints lines first ... last on channel 2, marking the current line. */
void vqllli(ClientContext *ctx, int32_t first, int32_t last);
/* Byte offset of the first case-insensitive occurrence of the pattern in
** the text; textLength when there is none (an empty pattern is at 0). */
uint32_t vqlcchssb(ClientContext *ctx, const char *text, uint32_t textLength, const char *pattern,
                   uint32_t patternLength);
/* Refills the buffer after the current line with a text, blank texts
** included; a null text only enters statement input. */
void vqlcin2(ClientContext *ctx, const char *text);

#endif
