/*
** The default output callback and the terminal flush.  In stdio mode the
** request's file is an operating-system stream, which takes the text in one
** write, with no format to parse; otherwise it is a file of the instance's
** file layer.
*/
#include "platform/file/file.h"
#include "vqlctx.h"
#include "foundation/vqlfmt.h"

namespace {

bool stdioMode(const OsContext *os)
{
    return os != nullptr && os->context != nullptr && os->context->stdioMode;
}

} // namespace

int svqlout(OsContext *os, OutputRequest *request)
{
    if (request->length == 0 || request->file == nullptr)
        return 0;
    if (stdioMode(os)) {
        if (zfile::fileOsWrite(static_cast<FILE *>(request->file), request->text, request->length) == -1) {
            request->status = 2;
            return 1;
        }
        return 0;
    }
    int result = zfile::fileWrite(static_cast<zfile::File *>(request->file), request->text, request->length);
    int16_t low = static_cast<int16_t>(result & 0xFFFF);
    if (low == -1) {
        request->status = 1;
        return 1;
    }
    if (low == -2) {
        request->status = 2;
        return 1;
    }
    return 0;
}

int svqlflush(ClientContext *ctx)
{
    if (ctx->stdioMode)
        return zfile::fileOsFlush(static_cast<FILE *>(ctx->stdioOutput)) == 0 ? 1 : 0;
    return zfile::fileFlush(static_cast<zfile::File *>(ctx->terminalOutput)) == zfile::kFileOk ? 1 : 0;
}
