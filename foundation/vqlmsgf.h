/*
** The per-instance record of the open message facilities QU1 and QU2.
*/
#ifndef VQLMSGF_H
#define VQLMSGF_H

#include "platform/msg/msg.h"

struct ClientContext;

constexpr unsigned MESSAGE_CACHE_SIZE = 1024;

struct MessageFileRecord {
    void *qu1Cache;
    zmsg::MessageHandle qu1Handle;
    void *qu2Cache;
    zmsg::MessageHandle qu2Handle;
};

/* The record is allocated through the OsContext; its handle areas belong to
** the message-file service and are constructed and destroyed in place. */
MessageFileRecord *vqlmsgrecini(ClientContext *ctx);
void vqlmsgrecfre(ClientContext *ctx);

/* Open a facility: 1 open, 0 not found or unreadable (the caller reports the
** start-up failure), -1 failed and already reported (no memory for the cache). */
int vqlqu1ini(ClientContext *ctx, const void *language);
int vqlqu2ini(ClientContext *ctx, const void *language);
void vqlqu1cls(ClientContext *ctx);
void vqlqu2cls(ClientContext *ctx);

/* The text of a message of facility 1 or 2, or null. */
const char *vqlmsgtext(ClientContext *ctx, int facility, uint32_t number);

#endif
