/*
** The session record: one connection's user, password (kept complemented,
** never in plain text), edition, connect identifier, mode and state, and the
** calls that begin and end the user's session.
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

/* SessionMode bits; also the mode handed to the session begin. */
enum : uint32_t {
    SESMODE_SYSDBA = 0x2,
    SESMODE_SYSOPER = 0x4,
    SESMODE_PRELIM = 0x8,
    SESMODE_SYSSTG = 0x8000,
    SESMODE_SYSBACKUP = 0x20000,
    SESMODE_SYSSBY = 0x40000,
    SESMODE_SYSKM = 0x80000,
    SESMODE_SYSCLU = 0x100000,
    SESMODE_PRIVILEGED = 0x1e8006,
};

/* Fields of vqlsesipv, vqlsesspv and vqlsessvar. */
enum : int {
    SESFIELD_USER = 1,
    SESFIELD_PASSWORD = 2,
    SESFIELD_IDENTIFIER = 3,
    SESFIELD_EDITION = 4,
    SESVAR_CREDENTIAL = 1,
    SESVAR_STATE = 2,
    SESVAR_MODE = 3,
    SESVAR_VERSION = 5,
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
    /* Connection facts the context has no field for: set by the first
    ** complete connection and never cleared; the read-only probe's answer. */
    uint32_t connectedBefore;
    uint8_t readOnlyDatabase;
    /* Buffer sizes behind the four texts (the stored length may be less). */
    uint32_t userNameCapacity;
    uint32_t passwordCapacity;
    uint32_t editionCapacity;
    uint32_t connectIdentifierCapacity;
};

SessionRecord *vqlsesint(ClientContext *ctx);
void vqlsesclr(ClientContext *ctx, SessionRecord *session);
void vqlsesfre(ClientContext *ctx, SessionRecord *session);
void vqlsesipv(ClientContext *ctx, SessionRecord *session, int field);
void vqlsesspv(ClientContext *ctx, SessionRecord *session, int field, char *text, uint32_t length);
void vqlsessvar(ClientContext *ctx, SessionRecord *session, int field, uint32_t value);
int vqlsesaut(ClientContext *ctx, SessionRecord *session, char *user, uint32_t userLength, char *password,
              uint32_t passwordLength, char *edition, uint32_t editionLength);
/* Complement every byte in place (each undoes the other). */
void vqlsescrp(ClientContext *ctx, char *bytes, uint32_t length);
void vqlsesdcp(ClientContext *ctx, char *bytes, uint32_t length);
/* Begins the user's session (slots 3, 5, 7); the call-interface status. */
int32_t vqlsesbgn(ClientContext *ctx, uint32_t credentialKind, uint32_t requestedMode);
/* The session-begin mode vqlsesbgn chooses for the requested bits. */
uint32_t vqlsesbgnmode(const SessionRecord *session, uint32_t requestedMode);
int32_t vqlsesend(ClientContext *ctx);
void vqlsesgstat(ClientContext *ctx, uint32_t *out);
uint32_t vqlsesgun(ClientContext *ctx, char *buffer, uint32_t size);
uint32_t vqlsesgdbn(ClientContext *ctx, char *buffer, uint32_t size);

/* A session exists when bit 0 of the state is clear. */
inline bool vqlsesconnected(const SessionRecord *s)
{
    return s != nullptr && (s->state & 1) == 0;
}

#endif
