/*
** Opening a file through the SQLPATH search path (vqlpfo): the expanded name
** is looked up in the ':'-separated directories of SQLPATH, in order, and
** the caller learns the name under which it was found.  A read always goes
** through the file layer, in stdio mode too, so the caller gets a file it
** can read; only a write in stdio mode becomes a stream.
*/
#include <cerrno>

#include "platform/file/file.h"
#include "vqlctx.h"
#include "foundation/vqlfop.h"
#include "foundation/vqlfopi.h"

namespace {

constexpr uint32_t kSearchListSize = 4096;

} // namespace

int vqlpfo(ClientContext *ctx, const char *name, const char *defaultExtension, uint32_t mode,
           uint32_t direction, FileHandleRecord *record, char *nameOut, uint32_t nameSize)
{
    if (svqlfnvedx(ctx->os, nullptr, nameOut, nameSize, name, defaultExtension) == 0)
        return 0;
    if (direction == FOP_DIR_WRITE && ctx->stdioMode)
        return svqlpfoslf(ctx, nameOut, defaultExtension, mode, record, nameOut, nameSize, direction);

    char list[kSearchListSize];
    if (zfile::osGetEnv("SQLPATH", list, sizeof list, nullptr) != zfile::kFileOk)
        list[0] = '\0';
    if (!vqlfopalong(ctx, list, nameOut, mode, direction, record))
        return 0;
    vqlfopcopy(nameOut, nameSize, zfile::fileNameText(static_cast<zfile::FileName *>(record->name)));
    return 1;
}
