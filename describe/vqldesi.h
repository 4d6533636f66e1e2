/*
** What the DESCRIBE modules share among themselves: the describe calls
** through the gateway on the user's connection, the report of a failed
** call, copies of texts into describe entries, and the printed-length
** bookkeeping of TRIMSPOOL.
*/
#ifndef VQLDESI_H
#define VQLDESI_H

#include <cstdint>
#include <cstring>

#include "report/vqlrepi.h"
#include "vqlctx.h"

struct DescribeEntry;

/* ZDXAttrGet of a parameter descriptor (handle type 53) or another handle,
** on the user's error handle; the call status. */
int32_t vqldesget(ClientContext *ctx, const void *handle, uint32_t handleType, void *value, uint32_t *size,
                  uint32_t attribute);
/* ZDXParamGet of the item at `position` of a descriptor list. */
int32_t vqldesprm(ClientContext *ctx, const void *list, uint32_t position, void **item);
/* A failed call's status to the status handler (no statement, the user's
** error handle, handle type 2); nothing for status 0. */
void vqldesrep(ClientContext *ctx, int32_t status);
/* A copy of the text (one byte longer, NUL-terminated) into *slot with its
** length; 1, or 0 when the allocator refused (reported). */
int vqldescpy(ClientContext *ctx, const char *text, uint32_t length, char **slot, uint32_t *slotLength);
/* Whether the server release (SHOW RELEASE) is at least the version;
** internal error 2177 and false when the comparison fails. */
bool vqldesrel(ClientContext *ctx, const char *version);

/* HTML markup on, PREFORMAT off and CSV off: listings are table cells. */
inline bool vqldeshtml(const ClientContext *ctx)
{
    return vqlrepHtmlTable(ctx);
}

/* TRIMSPOOL's length of the line about to be printed. */
inline void vqldestrim(ClientContext *ctx, uint64_t length)
{
    if (ctx->set.trimSpool)
        ctx->printedLength = length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
}

#endif
