/*
** The substitution pass: every reference to a substitution variable (the
** DEFINE character, or two of them, and a name) is replaced by the value, and
** the user is asked for the value of a variable that is not defined.
*/
#ifndef VQLPP_H
#define VQLPP_H

#include <cstdint>

#include "quillet_embed.h"

struct ClientContext;

/* The longest reply to the prompt for an undefined variable. */
constexpr uint32_t PP_REPLY_LIMIT = 241;

/* An undefined name of a text (vqlppname) is an UndefinedName of the
** embedding interface, which hands the list out; the list's owner frees
** each node and its name with vqlfre (vqlppnamefree). */

/* The pass over length bytes of text (NUL-terminated there) into output,
** which holds size + 1 bytes.  n > 0: n bytes, nothing substituted; -n: n
** bytes, something substituted (the output is NUL-terminated at n); 0:
** nothing usable: *aborted 1 means drop the line, *emptyOk 1 an empty
** result that is legitimate, both 0 an overflow the caller reports. */
int32_t vqlpp(ClientContext *ctx, const char *text, int32_t length, char *output, int32_t size, uint32_t *emptyOk,
              uint32_t *aborted);
/* Lists the undefined names the text refers to, each once, in the order of
** the first reference.  0 when the whole text was scanned, 1 when the scan
** stopped early (a DEFINE character with no name, or no memory). */
int vqlppname(ClientContext *ctx, const char *text, int32_t length, UndefinedName **head);
/* Frees a list vqlppname built and sets the head to null. */
void vqlppnamefree(ClientContext *ctx, UndefinedName **head);

#endif
