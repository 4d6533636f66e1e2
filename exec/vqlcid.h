/*
** _CONNECT_IDENTIFIER: the short name of the database the session is
** connected to.  vqlcid* sets the variable; svqlcid* does the text work
** (the environment's default database and the value inside a connect
** descriptor).  Every text these return is a new block of exactly its
** length + 1 bytes from the OsContext's allocate callback; the caller frees
** it with vqlfre.
*/
#ifndef VQLCID_H
#define VQLCID_H

#include <cstdint>

struct ClientContext;
struct OsContext;

/* Sets _CONNECT_IDENTIFIER from the current session: empty without one,
** "Unknown" when a session exists but no name can be found. */
void vqlciddef(ClientContext *ctx);
/* The reset at start-up and after a disconnect: empty without a session,
** else what vqlciddef sets. */
void vqlcidund(ClientContext *ctx);

/* The default database named by TWO_TASK, then ZENDAL_SID, in its short
** form; null when neither names one (or for a null OsContext). */
char *svqlcid(OsContext *os);
/* The short form of a connect text: the descriptor value when there is one,
** else a copy of the text; null only when memory is short. */
char *svqlcidp(OsContext *os, const char *text, uint32_t length);
/* The value of SID, INSTANCE_NAME or SERVICE_NAME inside CONNECT_DATA of a
** connect descriptor, or null. */
char *svqlcidpp(OsContext *os, const char *text, uint32_t length);

#endif
