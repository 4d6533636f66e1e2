/*
** The SET command: the loop over option-value pairs, the generic parsing of
** a value by its row's type, the generic stores through the option table
** with the SHOWMODE displays around them, the line buffer and column
** separator that LINESIZE, SPACE and COLSEP govern, the terminal size of
** LINESIZE/PAGESIZE WINDOW, and the per-option handlers that run after the
** generic part.
*/
#ifndef VQLSET_H
#define VQLSET_H

#include <cstdint>

struct ClientContext;
struct OsContext;
struct SetOptionDescriptor;

/* Stores the default of every SET option. */
void vqlssodefaults(ClientContext *ctx);
/* SET LINESIZE: stores the width and refits the line buffer; 0 when short
** of memory. */
int vqlsetlinesize(ClientContext *ctx, int width);
/* Makes the column separator SPACE blanks (no text of its own); 1. */
int vqlsetcolsep(ClientContext *ctx);

/* Carries out one SET command over its option-value pairs: 1 when every
** pair was processed (or a handler ended the command well), 0 at the first
** error.  Options set before the error keep their new values. */
int vqlset(ClientContext *ctx, const char *text);

/* The generic stores, each framed by the SHOWMODE displays: 1, or 0 with
** internal state 2053 / 2054 / 2057 when the row has no field. */
int vqlsetintset(ClientContext *ctx, const SetOptionDescriptor *row, uint64_t value);
int vqlsetchrset(ClientContext *ctx, const SetOptionDescriptor *row, const char *text);
int vqlsetbitset(ClientContext *ctx, const SetOptionDescriptor *row, int on, uint32_t bit);
/* The number a word, byte or record row holds (0 for other rows), and the
** quiet store that puts such a number back when an option's handler fails
** after the generic store: a failed SET leaves the option as it was. */
uint64_t vqlsetintget(ClientContext *ctx, const SetOptionDescriptor *row);
void vqlsetintput(ClientContext *ctx, const SetOptionDescriptor *row, uint64_t value);

/* Refits the line buffer to LINESIZE: the result of vqlfmtibuf. */
int vqlsetlsz(ClientContext *ctx);
/* Replaces the column separator: no text (or length 0) leaves SPACE =
** length blanks; a text sets SPACE to its display width and is kept unless
** it is blanks only.  1, or 0 when the copy cannot be had. */
int vqlsetnsep(ClientContext *ctx, const char *text, uint32_t length);

/* The SHOWMODE displays before and after a store: 1 when printed. */
int vqlshb(ClientContext *ctx, const char *name);
int vqlsha(ClientContext *ctx, const char *name);

/* Reads the terminal size of standard input into PAGESIZE and LINESIZE:
** 1 when read and applied, 0 otherwise (QU2-5009 when unreadable). */
int svqlsetat(OsContext *os);
/* The platform's usage lines of an option (APPINFO, ESCCHAR); nothing for
** the others.  Always 1. */
int svqlset(OsContext *os, uint32_t identifier);

/* Sends the FLAGGER level (0 OFF .. 3 FULL) to the session: the result of
** the statement, or 0 when there is no session (nothing is sent). */
int vqlsff(ClientContext *ctx, uint32_t level);

/* ---- Between the command loop and the option handlers ----------------- */

/* What the generic parse read for the handler. */
enum class SetValueKind : uint8_t { none, onOff, character, text, number };

struct SetParsedValue {
    SetValueKind kind;
    int64_t number;     /* ON 1, OFF 0, or the number */
    char text[516];     /* a char or text operand; no option takes more than 512 */
    uint64_t previous;  /* a +store row's number before the store, for a handler that fails */
};

/* A handler's verdict: go on with the next option at *position, or end the
** command with 1 or 0. */
constexpr int SET_CONTINUE = -1;

/* Runs the handler of the row after its value was parsed (and stored, for
** +store rows).  *position is the text after what the generic parse read; a
** handler moves it past what it reads itself.  Options without a handler
** give SET_CONTINUE. */
int vqlsoh(ClientContext *ctx, const SetOptionDescriptor *row, const SetParsedValue &value, const char **position);

/* The option's name in upper case, as messages show it. */
struct SetOptionName {
    char text[48];
};
SetOptionName vqlsetname(const SetOptionDescriptor *row);

/* The handlers of AUTOTRACE, ERRORLOGGING (with the ON or OFF word the
** row held before) and XQUERY. */
int vqlsohautotrace(ClientContext *ctx, const char **position);
int vqlsoherrorlogging(ClientContext *ctx, uint32_t previous, const char **position);
int vqlsohxquery(ClientContext *ctx, const SetOptionDescriptor *row, const char **position);

#endif
