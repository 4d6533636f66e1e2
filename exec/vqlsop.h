/*
** SERVEROUTPUT: the server's DBMS_OUTPUT buffer switched on and off, and
** its lines fetched and printed after a user statement.
*/
#ifndef VQLSOP_H
#define VQLSOP_H

#include <cstdint>

struct ClientContext;

int vqlsopinit(ClientContext *ctx);
/* Sends ENABLE (on, with the size; 0 = unlimited) or DISABLE; 1 done or
** nothing to do, 0 failed. */
int vqlsopset(ClientContext *ctx, int on, uint32_t size);
int vqlsopalloctdo(ClientContext *ctx);
int vqlsopfree(ClientContext *ctx);
/* Fetches and prints the pending lines; 1, or 0 on failure. */
int vqlsopdis(ClientContext *ctx);

#endif
