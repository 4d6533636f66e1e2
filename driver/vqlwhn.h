/*
** WHENEVER SQLERROR and WHENEVER OSERROR: the two stored actions of an
** instance and the steps that store them.  The action runner (vqlwhnbuf)
** is declared with the status handler that calls it, the OS-error hook
** (vqlsef) with the message layer, and the command handler (vqlwhng) with
** the command table.
*/
#ifndef VQLWHN_H
#define VQLWHN_H

struct ClientContext;

/* Field numbers of the stored actions: the rows of their keywords in
** WHENEVER's word table. */
enum : int { WHENEVER_SQLERROR = 1, WHENEVER_OSERROR = 6 };

/* The text starting at SQLERROR or OSERROR; 1 when an action was stored or
** cleared, 0 after the usage text. */
int vqlwhn(ClientContext *ctx, const char *text);
/* The text after SQLERROR (vqlwhns) or OSERROR (vqlwhno). */
int vqlwhns(ClientContext *ctx, const char *text);
int vqlwhno(ClientContext *ctx, const char *text);

#endif
