/*
** The status handler of every call-interface call, the printing of a
** handle's error records and the legacy interface's error.  Statuses the
** program never expects become internal errors; warnings and errors show
** the error position, the header and the records; errors then run the
** stored WHENEVER SQLERROR action.
*/
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/zdx/zdx.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmsgf.h"
#include "foundation/vqlpoe.h"
#include "vqlos.h"

namespace {

/* The error log writes its entries with "INSERT INTO [schema.]table"; an
** error of that insert must not be logged again. */
bool isErrorLogInsert(const ClientContext *ctx, const StatementContext *statement)
{
    if (statement == nullptr || statement->text == nullptr || ctx->errorLogTable[0] == '\0')
        return false;
    std::string_view text(statement->text, statement->textLength);
    size_t insert = text.find("INSERT INTO ");
    if (insert == std::string_view::npos)
        return false;
    return text.find(ctx->errorLogTable, insert + 12) != std::string_view::npos;
}

void runSqlError(ClientContext *ctx)
{
    if (ctx->whenever.sqlerror[0] != '\0')
        vqlwhnbuf(ctx, ctx->whenever.sqlerror, 1);
}

} // namespace

int32_t vqlpoerec(void *handle, uint32_t handleType, uint32_t record, int32_t *code, char *text, uint32_t size)
{
    int32_t status = ZDX_STILL_EXECUTING;
    for (uint32_t call = 0; call < ERROR_READ_TRIES && status == ZDX_STILL_EXECUTING; ++call)
        status = ZDXErrorGet(handle, record, nullptr, code, text, size, handleType);
    return status;
}

int32_t vqlpoezdxerr(ClientContext *ctx, const StatementContext *statement, void *handle, uint32_t handleType,
                     int32_t status)
{
    switch (status) {
    case ZDX_SUCCESS:
        return 0;
    case ZDX_SUCCESS_WITH_INFO:
        vqloer(ctx, statement);
        return vqlpoepzdxe(ctx, handle, handleType);
    case ZDX_ERROR:
    case ZDX_NO_DATA: {
        /* The suppression lasts for this error only: left set, it would
        ** silence the log until some unrelated message cleared it. */
        uint32_t suppressed = ctx->errorLogSuppressed;
        if (isErrorLogInsert(ctx, statement))
            ctx->errorLogSuppressed = 1;
        vqloer(ctx, statement);
        int32_t code = vqlpoepzdxe(ctx, handle, handleType);
        ctx->errorLogSuppressed = suppressed;
        runSqlError(ctx);
        return code;
    }
    case ZDX_NEED_DATA:
        vqlieri(ctx, 2132, 1, 0);
        return 0;
    case ZDX_INVALID_HANDLE:
        vqlieri(ctx, 2131, 1, 0);
        return 0;
    case ZDX_STILL_EXECUTING:
        vqlieri(ctx, 2133, 1, 0);
        return 0;
    case ZDX_CONTINUE:
        vqlieri(ctx, 2134, 1, 0);
        return 0;
    default:
        vqlieri(ctx, 2130, 1, 0);
        return 0;
    }
}

int32_t vqlpoepzdxe(ClientContext *ctx, void *handle, uint32_t handleType)
{
    int32_t first = 0;
    for (uint32_t record = 1;; ++record) {
        int32_t code = 0;
        char text[ERROR_TEXT_SIZE];
        text[0] = '\0';
        int32_t status = vqlpoerec(handle, handleType, record, &code, text, sizeof text);
        if (record == 1) {
            first = code;
            ctx->sqlcode = code;
        }
        if (status == ZDX_SUCCESS) {
            text[sizeof text - 1] = '\0';
            vqlpoep(ctx, text);
            continue;
        }
        if (status == ZDX_NO_DATA) {
            if (ctx->set.trimSpool)
                ctx->printedLength = 6;
            vqlfmt(ctx, CHANNEL_ERROR, "\n\n");
            return first;
        }
        vqlieri(ctx, 2135, 1, 2, static_cast<uint32_t>(status), ERROR_READ_TRIES);
        return 0;
    }
}

int vqlpoe(ClientContext *ctx, const char *text, int32_t code)
{
    if (code != 0)
        ctx->sqlcode = code;
    return vqlpoe2(ctx, text != nullptr ? text : "");
}

int vqlpoe2(ClientContext *ctx, const char *text)
{
    svqlpoe(ctx->os);
    char header[2576];
    header[0] = '\0';
    const char *format = vqlmsgtext(ctx, FACILITY_QU2, ctx->errorLine >= 0 ? 238 : 239);
    if (format != nullptr) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        /* The header texts are checked against (line, text) and (text) when
        ** the message files are compiled. */
        if (ctx->errorLine >= 0)
            std::snprintf(header, sizeof header, format, ctx->errorLine + 1, text);
        else
            std::snprintf(header, sizeof header, format, text);
#pragma GCC diagnostic pop
    } else {
        std::snprintf(header, sizeof header, "%s", text);
    }
    int result = vqlpoep(ctx, header);
    if (ctx->set.trimSpool)
        ctx->printedLength = 6;
    vqlfmt(ctx, CHANNEL_ERROR, "\n\n");
    runSqlError(ctx);
    return result;
}
