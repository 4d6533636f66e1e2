/*
** Operations of settings, variables, buffers and history that teardown calls.
*/
#ifndef VQLSTATE_H
#define VQLSTATE_H

struct ClientContext;

/* Closes the spool file when spooling. */
void vqlspo(ClientContext *ctx);
/* Closes the spool file and frees the SPOOL state. */
void vqlspofre(ClientContext *ctx);
/* Frees the command history. */
void vqlhisfreeall(ClientContext *ctx);

#endif
