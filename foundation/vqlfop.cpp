/*
** Opening and closing files through the file layer (vqlfop, vqlfcl).  The
** name is expanded first; only a complete expansion is opened.  A failure
** keeps errno as the failing system call left it, so that the caller's
** OS-error hook reports the real cause.
*/
#include <cerrno>
#include <cstring>

#include "platform/file/file.h"
#include "vqlctx.h"
#include "foundation/vqlfop.h"
#include "foundation/vqlfopi.h"

namespace {

constexpr size_t kOpenBufferSize = 57344;

} // namespace

zfile::FileLayer *vqlfoplayer(ClientContext *ctx)
{
    return static_cast<zfile::FileLayer *>(ctx->vendor.fileLayer);
}

// The record's name, file and kind are filled only after the open succeeds; a refused open changes
// nothing in it but osError, so vqlfcl has no half-open file to release.
int vqlfopopen(ClientContext *ctx, zfile::FileName *name, uint32_t mode, uint32_t direction,
               FileHandleRecord *record)
{
    int status = 0;
    // FOP_DIR_READ is turned into the layer's line-reading direction, while a write direction
    // passes through unchanged.
    uint32_t layerDirection = direction == FOP_DIR_READ ? zfile::kDirReadLines : direction;
    zfile::File *file = zfile::fileNewHandle(vqlfoplayer(ctx), name, mode, layerDirection, kOpenBufferSize, &status);
    if (file == nullptr)
        return 0;
    // noWait is tested first and so wins over replaceWhole. replaceWhole counts only with
    // FOP_WRITE_REPLACE: an FOP_APPEND open with the flag set still takes the plain fileOpen.
    int opened = record->noWait                                  ? zfile::fileOpenNoWait(file)
                 : record->replaceWhole && mode == FOP_WRITE_REPLACE ? zfile::fileOpenReplacing(file)
                                                                     : zfile::fileOpen(file);
    if (opened != zfile::kFileOk) {
        // fileClose may itself change errno, so the value of the failed open is taken before it
        // and put back after.
        int saved = errno;
        record->osError = static_cast<uint32_t>(saved);
        zfile::fileClose(file);
        errno = saved;
        return 0;
    }
    record->name = name;
    record->file = file;
    record->kind = FOP_KIND_LAYER;
    return 1;
}

int vqlfopalong(ClientContext *ctx, std::string_view pathText, const char *expanded, uint32_t mode,
                uint32_t direction, FileHandleRecord *record)
{
    int status = 0;
    zfile::FilePath *path = zfile::fileMakePath(vqlfoplayer(ctx), pathText, &status);
    if (path == nullptr)
        return 0;
    zfile::FileName *found = zfile::fileMakeName(vqlfoplayer(ctx), expanded, path, &status);
    // A null name short-circuits the test, so no open is tried. When vqlfopopen fails it has
    // already closed its file object, which leaves the name and the path to release here.
    if (found == nullptr || !vqlfopopen(ctx, found, mode, direction, record)) {
        int saved = errno;
        zfile::fileFreeName(found);
        zfile::fileFreeHandle(path);
        errno = saved;
        return 0;
    }
    record->path = path;
    return 1;
}

int vqlfop(ClientContext *ctx, const char *name, const char *defaultExtension, uint32_t mode,
           uint32_t direction, FileHandleRecord *record, char *nameOut, uint32_t nameSize)
{
    // The expansion writes straight into nameOut, so the caller has a text for its message on
    // every later failure too.
    if (svqlfnvedx(ctx->os, nullptr, nameOut, nameSize, name, defaultExtension) == 0)
        return 0;
    if (direction == FOP_DIR_WRITE && ctx->stdioMode)
        return svqlpfoslf(ctx, nameOut, defaultExtension, mode, record, nameOut, nameSize, direction);

    int status = 0;
    zfile::FileName *made = zfile::fileMakeName(vqlfoplayer(ctx), nameOut, nullptr, &status);
    if (made == nullptr)
        return 0;
    // record->path is not set on this route. It must already be null, or vqlfcl would free a stale
    // pointer.
    if (!vqlfopopen(ctx, made, mode, direction, record)) {
        int saved = errno;
        zfile::fileFreeName(made);
        errno = saved;
        return 0;
    }
    return 1;
}

int vqlfcl(ClientContext *, FileHandleRecord *record)
{
    if (record == nullptr)
        return 1;
    if (record->kind == FOP_KIND_STREAM) {
        if (record->file != nullptr) {
            int rc = zfile::fileOsCloseReplacing(static_cast<FILE *>(record->file),
                                                 static_cast<zfile::OsReplacement *>(record->replacing));
            // Both pointers are cleared before rc is tested, so a failed close is never repeated:
            // a second call finds no file, resets the kind and returns 1.
            record->file = nullptr;
            record->replacing = nullptr;
            if (rc != 0)
                return 0;
        }
        record->kind = FOP_KIND_NONE;
        return 1;
    }
    // Everything the record holds is released whatever fails on the way; the
    // first failure is the answer, with its errno kept for the caller.
    int closed = 1;
    int savedErrno = 0;
    // errno is read right after the failing call, before the next release can overwrite it. If the
    // file close and the name release both fail, closed is already 0 at the second, and the first
    // errno stays.
    auto note = [&](int rc) {
        if (rc != zfile::kFileOk && closed) {
            closed = 0;
            savedErrno = errno;
        }
    };
    // Release runs in the reverse of the order of making: file, then name, then path.
    if (record->file != nullptr) {
        note(zfile::fileClose(static_cast<zfile::File *>(record->file)));
        record->file = nullptr;
    }
    if (record->name != nullptr) {
        note(zfile::fileFreeName(static_cast<zfile::FileName *>(record->name)));
        record->name = nullptr;
    }
    if (record->path != nullptr) {
        note(zfile::fileFreeHandle(static_cast<zfile::FilePath *>(record->path)));
        record->path = nullptr;
    }
    record->kind = FOP_KIND_NONE;
    if (!closed)
        errno = savedErrno;
    return closed;
}

void vqlfopcopy(char *out, uint32_t size, const char *text)
{
    // A size of 0 must stop here, because size - 1 would wrap to the largest uint32_t and lift the
    // limit on the copy.
    if (out == nullptr || size == 0)
        return;
    size_t n = text != nullptr ? std::strlen(text) : 0;
    // A longer text is cut: with size 8 and a text of 10 bytes, n becomes 7 and the NUL goes to
    // out[7].
    if (n > size - 1)
        n = size - 1;
    // memmove allows text and out to overlap.
    std::memmove(out, text, n);
    out[n] = '\0';
}
