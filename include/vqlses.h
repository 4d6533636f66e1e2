/*
** The session record: one connection's user, password (kept complemented,
** never in plain text), edition, connect identifier, mode and state.
*/
#ifndef VQLSES_H
#define VQLSES_H

#include <cstdint>

struct ClientContext;

enum : uint32_t {
    SESSION_NOT_CONNECTED = 1,
    SESSION_CONNECTED = 2,
    SESSION_IDLE_INSTANCE = 4,
    SESSION_PRELIMINARY = 8,
};

struct SessionRecord {
    char *userName;
    uint32_t userNameLength;
    char *password;
    uint32_t passwordLength;
    char *edition;
    uint32_t editionLength;
    char *connectIdentifier;
    uint32_t connectIdentifierLength;
    uint32_t credentialKind;
    uint32_t mode;
    uint32_t state;
    uint32_t serverStatus;
    uint32_t serverVersionParts[5];
    uint32_t preliminaryRequested;
};

SessionRecord *vqlsesint(ClientContext *ctx);
void vqlsesfre(ClientContext *ctx, SessionRecord *session);

/* A session exists when bit 0 of the state is clear. */
inline bool vqlsesconnected(const SessionRecord *s)
{
    return s != nullptr && (s->state & 1) == 0;
}

#endif
