/*
** The instance's language and NLS global area.
*/
#ifndef VQLNLS_H
#define VQLNLS_H

struct ClientContext;

/* Terminates and frees the NLS global area and the language. */
void vqlnlsfree(ClientContext *ctx);

#endif
