/*
** Bind variables as the statement executor uses them.
*/
#ifndef VQLBND_H
#define VQLBND_H

struct ClientContext;
struct StatementContext;

/* The bind callback of the SQL buffer: binds the statement's placeholders
** to the bind variables of their names; 1 to go on. */
int vqlbndxbind(ClientContext *ctx, StatementContext *statement, void *argument);

#endif
