/*
** The client's own version: packed, as text, and the release status.
*/
#ifndef VQLVSN_H
#define VQLVSN_H

#include <cstddef>
#include <cstdint>

#include "foundation/vqlvcu.h"

struct ClientContext;

/* A five-part version packed into 32 bits; the layouts are vqlvcu's. */
constexpr uint32_t vqlvsnpack(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e)
{
    return vqlvcupackraw(a, b, c, d, e);
}

void vqlvsnunpack(uint32_t packed, uint32_t parts[5]);

void vqlvsn(ClientContext *ctx, uint32_t *packed, const char **statusText, uint32_t *fullPacked,
            const char **versionText);
/* Writes "a.b.c" of a packed version. */
void vqlver(ClientContext *ctx, uint32_t packed, char *buffer, size_t size);

#endif
