/*
** The wrapped text printer: long texts that are not query reports (the
** lines SERVEROUTPUT fetches, the AUTOTRACE reports) printed as lines of at
** most LINESIZE display columns, wrapped, truncated or word-wrapped.
*/
#ifndef VQLNPR_H
#define VQLNPR_H

#include <cstdint>

struct ClientContext;

/* Modes of vqlnprp; any other value word-wraps. */
enum : uint32_t { NPR_WRAPPED = 1, NPR_TRUNCATED = 2, NPR_WORD_WRAPPED = 3 };

/* Prints the length bytes of the text (NUL bytes, replaced by blanks in
** place, included) in the mode.  With CSV markup on the text is one line.
** 1, or 0 when a line could not be printed. */
int vqlnprp(ClientContext *ctx, uint16_t length, char *text, uint32_t mode);

/* Prints one line of at most width display columns of the text from the
** byte offset, blank-padded to width.  Returns the bytes of the text the
** line took (0 when nothing was left); -1 for an offset below 0 or past the
** length, -2 for a null text, -3 or -4 when no memory is left for the line
** (single-byte and multibyte character sets). */
int vqlnprl(ClientContext *ctx, uint32_t length, int32_t offset, uint32_t width, const char *text);

/* One text of a row printed side by side with others.  The caller owns the
** text and the line buffer of width + 1 bytes; offset and done move as the
** lines are printed. */
struct NprColumnPiece {
    const char *text;
    uint32_t length;
    uint32_t width;
    char *lineBuffer;
    uint32_t offset;
    uint8_t done;
};

/* Prints the pieces side by side, each in its width followed by a blank
** (the last by a line feed), as many lines as the longest needs; in HTML
** table mode one table row of cells instead.  1, or 0 on an internal error
** (a piece whose offset passed its length). */
int vqlnprPrintColumns(ClientContext *ctx, NprColumnPiece *pieces, uint32_t count);

#endif
