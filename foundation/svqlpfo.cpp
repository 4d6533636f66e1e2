/*
** START's search of the SQLPATH directories one by one (svqlpfo) and the
** stdio mode's stream opens (svqlpfoslf).  Objects made for a directory that
** did not yield the file are released before the next is tried, so a failed
** search leaves nothing behind.
*/
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/file/file.h"
#include "vqlctx.h"
#include "foundation/vqlfop.h"
#include "foundation/vqlfopi.h"

namespace {

constexpr uint32_t kSearchSize = 4096;

} // namespace

int svqlpfo(ClientContext *ctx, const char *name, const char *defaultExtension, uint32_t mode,
            uint32_t direction, FileHandleRecord *record, char *nameOut, uint32_t nameSize)
{
    char expanded[kSearchSize];
    if (svqlfnvedx(ctx->os, nullptr, expanded, sizeof expanded, name, defaultExtension) == 0)
        return 0;
    zfile::FileNameParts parts;
    if (zfile::osSplitFileName(name, &parts) != zfile::kFileOk)
        return 0;

    char list[kSearchSize];
    size_t listLength = 0;
    if (zfile::osGetEnv("SQLPATH", list, sizeof list, &listLength) != zfile::kFileOk || listLength == 0)
        return 0;
    /* A write in stdio mode is a stream; a read goes through the file layer
    ** in every mode, so what is found can be read. */
    if (direction == FOP_DIR_WRITE && ctx->stdioMode)
        return svqlpfoslf(ctx, expanded, defaultExtension, mode, record, nameOut, nameSize, direction);

    std::string_view rest(list, listLength);
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string_view directory = rest.substr(0, colon);
        /* A relative name with a directory part is looked up below each SQLPATH
        ** directory as it stands (dir/sub/name). */
        if (!directory.empty() && vqlfopalong(ctx, directory, expanded, mode, direction, record)) {
            vqlfopcopy(nameOut, nameSize, zfile::fileNameText(static_cast<zfile::FileName *>(record->name)));
            return 1;
        }
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return 0;
}

int svqlpfoslf(ClientContext *, const char *expanded, const char *, uint32_t mode, FileHandleRecord *record,
               char *nameOut, uint32_t nameSize, uint32_t direction)
{
    int osError = 0;
    if (mode == FOP_READ) {
        FILE *stream = zfile::fileOsOpen(expanded, mode, &osError);
        if (stream == nullptr) {
            record->osError = static_cast<uint32_t>(osError);
            errno = osError;
            return 0;
        }
        zfile::fileOsClose(stream);
        return 1;
    }
    if (direction == FOP_DIR_READ)
        return 0;
    if (mode != FOP_WRITE_CREATE && mode != FOP_WRITE_REPLACE && mode != FOP_APPEND)
        return 0;
    zfile::OsReplacement *pending = nullptr;
    FILE *stream = record->replaceWhole && mode == FOP_WRITE_REPLACE
                       ? zfile::fileOsOpenReplacing(expanded, &pending, &osError)
                       : zfile::fileOsOpen(expanded, mode, &osError);
    if (stream == nullptr) {
        record->osError = static_cast<uint32_t>(osError);
        errno = osError;
        return 0;
    }
    record->file = stream;
    record->replacing = pending;
    record->kind = FOP_KIND_STREAM;
    if (nameOut != expanded)
        vqlfopcopy(nameOut, nameSize, expanded);
    return 1;
}
