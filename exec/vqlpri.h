/*
** PRINT and AUTOPRINT.
*/
#ifndef VQLPRI_H
#define VQLPRI_H

#include <cstdint>

/* Declares the PRINT command, which hands each variable to a scalar or a cursor printer, and
   AUTOPRINT's reset, append and run. */
struct ClientContext;

int vqlpri(ClientContext *ctx, const char *arguments);
int vqlpriva(ClientContext *ctx, const char *name, uint32_t length);
int vqlpricv(ClientContext *ctx, const char *name, uint32_t length);
void vqlpriiap(ClientContext *ctx);
int vqlpribap(ClientContext *ctx, const char *name, uint32_t length);
int vqlpriap(ClientContext *ctx);

#endif
