/*
** The SQL buffer: the one working text of an instance with its line index,
** and the saved values (BufferValue) of the SQL, COMMAND and named buffers.
**
** Layout of the working text: the lines stand back to back from
** bufferText, each followed by one NUL, so line i takes length + 1 bytes
** and bufferEnd is the first byte after the last line's NUL.  An index
** entry's `start` points at the line's first byte; whenever the block
** moves, the index is rebuilt by one walk over it.  Lines are numbered
** from 0 here; commands show them from 1.
**
** Neither the text block nor the index ever shrinks, and every BufferValue
** holds text saved from the working text, so a saved value always fits
** back into it.
**
** Every operation returns 1 on success and 0 on failure, after its message.
*/
#ifndef VQLBUF_H
#define VQLBUF_H

#include <cstdint>

#include "vqlctx.h"

/* Sizes of the working text and of the line index when an instance starts,
** and the steps by which large ones grow. */
constexpr uint32_t BUFFER_INITIAL_BYTES = 100;
constexpr uint32_t BUFFER_INITIAL_LINES = 5;
constexpr uint32_t BUFFER_BYTES_STEP = 40000;
constexpr uint32_t BUFFER_LINES_STEP = 500;

/* Creates the zero-filled working text and line index of a new instance
** and makes the SQL buffer current under its name.  Reports nothing and
** keeps nothing when it returns 0: the driver prints its own start-up
** message. */
int vqlbufini(ClientContext *ctx);

/* Makes room for n more bytes after the used text (QU2-0029 on failure). */
int vqlgbb(ClientContext *ctx, uint32_t n);
/* Makes room for n more line-index entries (QU2-0030 on failure). */
int vqlgbl(ClientContext *ctx, uint32_t n);
/* Inserts a NUL-terminated text as a new line before line `position` (a
** negative position counts as 0, one past the last line appends); the new
** line becomes the current line.  The text may be one of the buffer's own
** lines, or the tail of one. */
int vqlins(ClientContext *ctx, const char *text, int32_t position);

/* Copies the source's text into the destination, growing it to exactly the
** source's length when it is too small (QU2-0022 with `name` on failure,
** the destination unchanged). */
int vqlcbv(ClientContext *ctx, const BufferValue *source, BufferValue *destination, const char *name);
/* Saves the working text into the destination through vqlcbv; a working
** text past the 31-bit size of a value is refused with QU2-0022. */
int vqldeb(ClientContext *ctx, BufferValue *destination, const char *name);
/* Replaces the working text by the source's text and rebuilds the line
** index; the last line becomes current (-1 for an empty value).  A value
** saved from this instance always fits; a larger one grows the blocks, and
** only a failure of that growth gives 0. */
int vqlleb(ClientContext *ctx, const BufferValue *source);

/* Line i of the working text (0-based, i < lineCount). */
inline char *vqlbufline(const ClientContext *ctx, uint32_t i)
{
    return ctx->bufferLines[i].start;
}

/* Bytes used by the lines, NULs included. */
inline uint32_t vqlbufused(const ClientContext *ctx)
{
    return static_cast<uint32_t>(ctx->bufferEnd - ctx->bufferText);
}

#endif
