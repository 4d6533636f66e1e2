/*
** Operations of the driver and command interpreter that other modules call.
*/
#ifndef VQLDRVI_H
#define VQLDRVI_H

struct ClientContext;
struct InputFrame;

/* Pops the current script level; 1, or 0 when no script level is open. */
int vqlret(ClientContext *ctx);
/* Registers the user-interrupt callback with the network layer; 1, or 0 when
** it could not be registered. */
int vqlsas(ClientContext *ctx);
/* The user-interrupt callback: sets the instance's interrupt flag. */
void vqlast(ClientContext *ctx);
/* 1 while the interrupt flag is set (a user interrupt, a cancel or a failed
** allocation, until the read-execute loop clears it), else 0. */
int vqlsasinterrupted(const ClientContext *ctx);
/* The embedding program's cancel, safe from another thread: sets the cancel
** word, which a database call never takes up, and with `database` also the
** interrupt word the database polls. */
void vqlsascancel(ClientContext *ctx, bool database);
/* Clears the flag and the cancel word (the instance's own thread). */
void vqlsasclear(ClientContext *ctx);
/* Removes the user-interrupt registration from the network layer. */
void vqlsasremove(ClientContext *ctx);
/* Closes an input source that the instance opened itself. */
void vqlinpclose(ClientContext *ctx, InputFrame *frame);

#endif
