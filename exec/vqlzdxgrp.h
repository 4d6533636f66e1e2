/*
** The gateway's call groups.  Each group makes the calls of its own
** operation codes; the gateway's code table picks the group.
*/
#ifndef VQLZDXGRP_H
#define VQLZDXGRP_H

#include <cstdint>

struct ClientContext;
struct CallRequest;

/* Handles, descriptors, environment, attributes and error records. */
int32_t vqlzdxenvcall(ClientContext *ctx, CallRequest *request);
/* Servers, sessions, transactions, break and version queries. */
int32_t vqlzdxsescall(ClientContext *ctx, CallRequest *request);
/* Statements, binds, defines, pieces and describes. */
int32_t vqlzdxstmcall(ClientContext *ctx, CallRequest *request);
/* LOBs, object values, collections, types and strings. */
int32_t vqlzdxobjcall(ClientContext *ctx, CallRequest *request);

/* Hands a failed call's status to the status handler with the handle that
** holds its error records. */
void vqlzdxreport(ClientContext *ctx, void *handle, uint32_t type, int32_t status);

#endif
