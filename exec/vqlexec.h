/*
** Operations of connection and statement execution that construction and
** teardown call.
*/
#ifndef VQLEXEC_H
#define VQLEXEC_H

struct ClientContext;

/* ROLLBACK as the command shortcut runs it (argument text). */
int vql3ro(ClientContext *ctx, const char *text);
/* Commit or roll back through the call interface, without feedback; 1 done,
** 0 not connected or failed (the failure reported). */
int vql3cmq(ClientContext *ctx);
int vql3rbac(ClientContext *ctx);
/* Runs the SQL buffer of a -static, -dynamic or -ac environment: a buffer
** whose first word is COMMIT commits without sending any text. */
int vql3cmac(ClientContext *ctx, const char *bufferText);
/* DISCONNECT (argument text). */
int vqllof(ClientContext *ctx, const char *text);
/* Detaches from the server. */
int vqlcntdetach(ClientContext *ctx);
/* Frees the call-interface handles of the HandleSet. */
void vqlhndfree(ClientContext *ctx);
/* Creates the call-interface environment and handles; 0 on failure. */
int vqlcntini(ClientContext *ctx);
/* CONNECT with a logon text; 0 connected, else not. */
int vqlconcon(ClientContext *ctx, const char *text);
/* Pushes the profiles and runs the built-in COLUMN commands. */
void vqlconsfiles2(ClientContext *ctx);
/* Runs the SQL buffer. */
int vqlxeqr(ClientContext *ctx);
/* Frees every bind variable. */
void vqlbndfreeall(ClientContext *ctx);

#endif
