/*
** The file-opening modules' shared steps (vqlfop, vqlpfo, svqlpfo).
*/
#ifndef VQLFOPI_H
#define VQLFOPI_H

#include <cstdint>
#include <string_view>

#include "platform/file/file.h"

struct ClientContext;
struct FileHandleRecord;

/* The instance's file-layer context. */
zfile::FileLayer *vqlfoplayer(ClientContext *ctx);
/* Makes a file object for the name and opens it; on success the record
** holds the name and the file (kind 2) and the name belongs to it.  0 when
** it did not open: the file object is released, the name is the caller's. */
int vqlfopopen(ClientContext *ctx, zfile::FileName *name, uint32_t mode, uint32_t direction,
               FileHandleRecord *record);
/* Looks the expanded name up along a search path (directories separated by
** colons) and opens what it finds; on success the record also holds the path
** object.  0 when nothing opened (errno tells why the last try failed). */
int vqlfopalong(ClientContext *ctx, std::string_view pathText, const char *expanded, uint32_t mode,
                uint32_t direction, FileHandleRecord *record);
/* Copies a text into a caller's buffer, at most size - 1 bytes and a NUL. */
void vqlfopcopy(char *out, uint32_t size, const char *text);

#endif
