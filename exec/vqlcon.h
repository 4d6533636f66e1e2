/*
** CONNECT and DISCONNECT: the command level (vqlcon*) and the call level
** (vqlcnt*) of making, preparing and ending the user's session.
*/
#ifndef VQLCON_H
#define VQLCON_H

#include <cstdint>

struct ClientContext;

/* Size of each logon work buffer at least (user, password, identifier, edition). */
constexpr uint32_t LOGON_PART_SIZE = 5000;

/* CONNECT: 1 connected, 0 not. */
int vqlcon(ClientContext *ctx, const char *text);
/* The connection road of CONNECT and the logon prompt: 0 connected, 1 not. */
int vqlconcon(ClientContext *ctx, const char *text);
/* Splits a logon text into the four buffers and the SessionMode; nonzero when it parsed. */
int vqlconpar(ClientContext *ctx, const char *text, char *user, uint32_t userSize, char *password,
              uint32_t passwordSize, char *identifier, uint32_t identifierSize, char *edition, uint32_t editionSize,
              uint32_t *modeOut);
/* Asks for what the logon text lacks: 0 done, 1 failed, 2 end of input. */
int vqlconid(ClientContext *ctx, char *user, uint32_t userSize, char *password, uint32_t passwordSize,
             char *identifier, uint32_t identifierSize, char *edition, uint32_t editionSize, uint32_t *modeOut);
/* Attach and begin; the call-interface status. */
int32_t vqlcntcon(ClientContext *ctx, const char *user, const char *password, const char *identifier,
                  const char *edition, uint32_t credentialKind, uint32_t mode);
int32_t vqlcntatt(ClientContext *ctx, const char *identifier);
/* Points the service context at a freshly allocated session handle: one
** that keeps a freed handle would hand it to the next call on it (a legacy
** instance call after a CONNECT whose attach failed).  The status. */
int32_t vqlcntsvcses(ClientContext *ctx, void *serviceContext, void *session);
int32_t vqlcntdta(ClientContext *ctx);
int32_t vqlcntses(ClientContext *ctx, uint32_t credentialKind, uint32_t mode);
void vqlcntss(ClientContext *ctx, uint32_t credentialKind, uint32_t mode);
void vqlcntwarnbaner(ClientContext *ctx, uint32_t attribute);
void vqlcntver(ClientContext *ctx);
int vqlcntset(ClientContext *ctx, char *user, char *password, char *edition, const char *identifier);
int vqlcongun(ClientContext *ctx, const char *user);
int vqlconset(ClientContext *ctx);
void vqlconsfiles(ClientContext *ctx);
int32_t vqlcntdis(ClientContext *ctx, const char *identifier);
/* CONNECT with the user, password and identifier already apart (the
** embedding interface): no character of one is read as logon syntax.  The
** mode is the SessionMode asked for.  1 connected, 0 not. */
int vqlconsplit(ClientContext *ctx, const char *user, uint32_t userLength, const char *password,
                uint32_t passwordLength, const char *identifier, uint32_t identifierLength, uint32_t mode);
/* The connection road of vqlconsplit: 0 connected, 1 not. */
int vqlconconsplit(ClientContext *ctx, const char *user, uint32_t userLength, const char *password,
                   uint32_t passwordLength, const char *identifier, uint32_t identifierLength, uint32_t mode);

/* The web edition's connect-identifier rules (exec/vqlconweb.cpp).
** vqlconcidchk: nonzero when the identifier (length bytes) may be used in a
** web instance; 0 for a null or empty one and for one that names a local
** protocol or a command. */
int vqlconcidchk(ClientContext *ctx, const char *identifier, uint32_t length);
/* 1 while the embedding program restricts the identifiers to its list. */
int vqlconcilheld(const ClientContext *ctx);
/* 1 when the identifier is on the allowed list, compared without regard to
** case (an empty one stands for the INSTANCE text unless that is "local");
** 0 otherwise, also when no list is held. */
int vqlconcil(ClientContext *ctx, const char *identifier);
/* CONNECT's web rules on a logon text: 1 when it may be tried; 0 after the
** refusal was reported (a connected instance is then disconnected). */
int vqlconweb(ClientContext *ctx, const char *text);
/* The same rules on the parts of a logon given apart. */
int vqlconwebsplit(ClientContext *ctx, const char *user, const char *password, const char *identifier);

/* DISCONNECT: 1. */
int vqllof(ClientContext *ctx, const char *text);
/* Detaches the server handle at teardown; the status. */
int vqlcntdetach(ClientContext *ctx);

/* The ten-digit decimal of a packed server release. */
uint32_t vqlcntrelease(uint32_t packed, uint32_t parts[5]);

/* Defines a CHAR substitution variable; 1 when it exists afterwards. */
int vqldf1(ClientContext *ctx, const char *name, const char *value);
/* The password change of an expired password; 1 when changed. */
int vqlpasc(ClientContext *ctx, const char *user, uint32_t userLength, const char *oldPassword,
            uint32_t oldLength, uint32_t mode);

#endif
