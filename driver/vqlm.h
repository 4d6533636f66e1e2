/*
** The embedding interface inside the library: each exported svqlm* function
** (driver/svqlmcon.cpp, driver/svqlmcan.cpp) calls the vqlm* function of the
** same name with the same arguments.  The records the caller hands over are
** those of include/quillet_embed.h.
*/
#ifndef VQLM_H
#define VQLM_H

#include <cstdint>

#include "quillet_embed.h"

struct ClientContext;

int vqlmInitiate(ClientContext **context, uint32_t restrictLevel, uint32_t interfaceVersion, QuilletAllocate allocate,
                 QuilletReallocate reallocate, QuilletFree freeFn, QuilletOutput output, QuilletInput input,
                 uint32_t instanceMode);
int vqlmConnect(ClientContext *ctx, const QuilletText *user, const QuilletText *password,
                const QuilletText *identifier, uint32_t privilege);
int vqlmExecute(ClientContext *ctx, const char *text);
int vqlmGetVariable(ClientContext *ctx, GetVariableRequest *request);
int vqlmSetVariable(ClientContext *ctx, SetVariableRequest *request);
int vqlmRegisterCallback(ClientContext *ctx, uint32_t slot, void (*callback)());
int vqlmCancel(ClientContext *ctx);
void vqlmRstIFlag(ClientContext *ctx);
int vqlmDisconnect(ClientContext *ctx);
int vqlmTerminate(ClientContext *ctx);

/* The web defaults of instance modes 1 and 2: 0 applied, 1 failed. */
int vqliplini(ClientContext *ctx);

/* The lists the embedding hands out, freed by the next request that makes
** one and at teardown. */
void vqlmGetClearSub(ClientContext *ctx);
void vqlmGetClearCIL(ClientContext *ctx);

#endif
