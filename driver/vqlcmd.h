/*
** The command dispatcher: every command line, typed, read from a script or
** produced by a command, goes through vqlcmd.  It cuts the line into pieces
** at CMDSEP, finds each piece's row in the command table, applies the
** RESTRICT level, runs the substitution pass where the row asks for it and
** calls the row's handler.  Each nesting level of the dispatcher has a slot
** of its own (a copy of the piece and a substitution work buffer).
*/
#ifndef VQLCMD_H
#define VQLCMD_H

#include <cstdint>

struct ClientContext;
struct LineBufferSlot;

/* 1 the line was handled (also when pieces were skipped or an interrupt
** stopped it); 0 a failure or a refusal, reported; -1 an unknown command,
** reported. */
int vqlcmd(ClientContext *ctx, const char *line);

/* The slot of the next nesting level, its line at least size bytes, or null
** (too deep, or no memory).  Either way the depth goes up by one, and the
** caller's vqlcmdpoplbf takes it back. */
LineBufferSlot *vqlcmdapshlbf(ClientContext *ctx, int32_t size);
void vqlcmdpoplbf(ClientContext *ctx);

/* Reports of an unknown command (QU2-0042 / QU2-0734, and QU2-0044 on the
** fourth in a row), of one in the web edition (the two numbers given, and
** QU2-0860), and of a line the substitution pass could not hold. */
void vqlcmdinvcmd(ClientContext *ctx, const char *text);
void vqlcmdinvcmd2(ClientContext *ctx, const char *text, uint32_t shortNumber, uint32_t cutNumber);
void vqlcmdovrflw(ClientContext *ctx, const char *text);

/* What a command text that names no command means. */
enum class NumberLine {
    List,       /* a number alone, or nothing: LIST that line or the buffer */
    Replace,    /* "n text": line n becomes the text */
    Unknown,    /* anything else */
};
/* Classifies the text; for Replace, *number and *rest (the text after the one
** white-space character behind the number) are set. */
NumberLine vqlcmdnumline(ClientContext *ctx, const char *text, uint32_t *number, const char **rest);

/* ---- Operations of other modules the dispatcher calls ------------------- */

/* The substitution pass over length bytes of text into output (size bytes
** and a NUL).  n > 0: n bytes, nothing substituted; -n: n bytes, something
** substituted; 0: nothing usable, and the flags tell why. */
int32_t vqlpp(ClientContext *ctx, const char *text, int32_t length, char *output, int32_t size, uint32_t *emptyOk,
              uint32_t *aborted);
/* The line editor's "n text": line n of the buffer becomes the text; 0 when
** it could not. */
int vqlrep(ClientContext *ctx, uint32_t number, const char *text);

#endif
