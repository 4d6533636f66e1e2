/*
** The error position of a failed statement: the server's parse-error offset
** is located in the SQL buffer (or in an EXECUTE's own text), the line is
** printed with a '*' under the failing character, and the header names the
** line.  The marker line repeats the tabs of the failing line so that the
** '*' lines up on any terminal; in multibyte sets each character before the
** position takes as many blanks as it takes columns.
*/
#include <cstdio>
#include <cstring>

#include "platform/zdx/zdx.h"
#include "state/vqlbuf.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmsgf.h"
#include "foundation/vqlnls.h"
#include "foundation/vqlpoe.h"
#include "report/vqlrpt.h"

namespace {

void printBlank(ClientContext *ctx)
{
    if (ctx->set.trimSpool)
        ctx->printedLength = 2;
    vqlfmt(ctx, CHANNEL_ERROR, " ");
}

void printTab(ClientContext *ctx, const char *tab)
{
    vqlfmt(ctx, CHANNEL_ERROR, "%.*s", 1, tab);
}

/* The error log keeps the whole failing statement with the first trace. */
void keepStatementCopy(ClientContext *ctx, const StatementContext *statement)
{
    if (!ctx->errorLogState || ctx->errorLogSuppressed)
        return;
    vqlfre(ctx, ctx->errorStatementCopy);
    ctx->errorStatementCopy = nullptr;
    if (statement->text == nullptr)
        return;
    auto *copy = static_cast<char *>(vqlalo(ctx, uint64_t{statement->textLength} + 1));
    if (copy == nullptr)
        return;
    std::memcpy(copy, statement->text, statement->textLength);
    copy[statement->textLength] = '\0';
    ctx->errorStatementCopy = copy;
}

void printMarkerSingleByte(ClientContext *ctx, const char *line, uint32_t length, uint32_t column)
{
    for (uint32_t i = 0; i + 1 < column; ++i) {
        if (i < length && line[i] == '\t')
            printTab(ctx, line + i);
        else
            printBlank(ctx);
    }
}

void printMarkerMultibyte(ClientContext *ctx, const char *line, uint32_t length, uint32_t column)
{
    uint32_t before = column > 0 ? column - 1 : 0;
    uint32_t reach = before < length ? before : length;
    znls::Iter it = znls::nlsIterOpen(*ctx->nlsLanguage, line, static_cast<std::ptrdiff_t>(reach));
    uint32_t done = 0;
    for (; !znls::nlsIterAtEnd(it); znls::nlsIterNext(it)) {
        const char *at = znls::nlsIterPosition(it);
        if (znls::nlsIterCharLen(it) == 1 && *at == '\t') {
            printTab(ctx, at);
        } else {
            int width = znls::nlsIterDisplayWidth(it);
            for (int w = 0; w < width; ++w)
                printBlank(ctx);
        }
        done = static_cast<uint32_t>(znls::nlsIterOffset(it) + znls::nlsIterCharLen(it));
    }
    /* Past the end of the line each byte of the offset is one column. */
    for (uint32_t i = done; i < before; ++i)
        printBlank(ctx);
}

} // namespace

int vqloer(ClientContext *ctx, const StatementContext *statement)
{
    if (statement != nullptr && (statement->kind == STATEMENT_SHOW || statement->kind == STATEMENT_ADMIN))
        return 1;
    if (statement == nullptr || statement->kind == STATEMENT_AUTOTRACE ||
        statement->kind == STATEMENT_INTERNAL_QUERY || statement->kind == STATEMENT_INTERNAL ||
        statement->kind == STATEMENT_XQUERY) {
        vqloerbln(ctx, 0);
    } else {
        vqloerbln(ctx, vqloerp(ctx, statement));
    }
    ctx->errorLine = -1;
    return 1;
}

int vqloerp(ClientContext *ctx, const StatementContext *statement)
{
    ZDXError *sideError = ctx->handles != nullptr ? static_cast<ZDXError *>(ctx->handles->error2) : nullptr;
    uint16_t offset = 0;
    int32_t status = ZDXAttrGet(statement->statementHandle, ZDX_HTYPE_STMT, &offset, nullptr,
                                ZDX_ATTR_PARSE_ERROR_OFFSET, sideError);
    if (status != ZDX_SUCCESS) {
        vqlpoezdxerr(ctx, nullptr, sideError, ZDX_HTYPE_ERROR, status);
        return 0;
    }

    const char *line = nullptr;
    uint32_t length = 0;
    uint32_t column = 0;
    if (statement->kind == STATEMENT_EXECUTE) {
        line = statement->text != nullptr ? statement->text : "";
        length = statement->text != nullptr ? statement->textLength : 0;
        ctx->errorLine = 0;
        column = uint32_t{offset} + 1;
    } else {
        int64_t used = ctx->bufferText != nullptr && ctx->bufferEnd != nullptr ? vqlbufused(ctx) : 0;
        if (int64_t{offset} < used - 1 && ctx->lineCount > 0) {
            column = uint32_t{offset} + 1;
            uint32_t i = 0;
            /* The server saw the lines joined by newlines: a position on a
            ** line's newline stays on that line, after its last character. */
            while (i + 1 < ctx->lineCount && column > ctx->bufferLines[i].length + 1) {
                column -= ctx->bufferLines[i].length + 1;
                ++i;
            }
            ctx->errorLine = static_cast<int32_t>(i);
            ctx->currentLine = static_cast<int32_t>(i);
            line = ctx->bufferLines[i].start;
            length = ctx->bufferLines[i].length;
        } else if (ctx->lineCount == 0) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 223, 1, ctx->currentBufferName);
            ctx->errorLine = -1;
            return 0;
        } else {
            uint32_t last = ctx->lineCount - 1;
            ctx->errorLine = static_cast<int32_t>(last);
            line = ctx->bufferLines[last].start;
            length = ctx->bufferLines[last].length;
            column = length;
        }
    }

    if (vqlhtmout(ctx) && !ctx->markup->preOpen)
        vqlhtm(ctx, 4);
    keepStatementCopy(ctx, statement);

    if (ctx->set.trimSpool)
        ctx->printedLength = length + 10;
    vqlfmt(ctx, CHANNEL_ERROR, "%.*s\n", static_cast<int>(length), line);
    if (vqlnlsmultibyte(ctx))
        printMarkerMultibyte(ctx, line, length, column);
    else
        printMarkerSingleByte(ctx, line, length, column);
    if (ctx->set.trimSpool)
        ctx->printedLength = 4;
    vqlfmt(ctx, CHANNEL_ERROR, "*\n");

    if (vqlhtmout(ctx) && ctx->markup->preOpen)
        vqlhtmend(ctx, 4);
    return ctx->errorLine + 1;
}

void vqloerbln(ClientContext *ctx, int32_t line)
{
    char header[512];
    header[0] = '\0';
    const char *format = vqlmsgtext(ctx, FACILITY_QU2, line != 0 ? 238 : 239);
    if (format != nullptr) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        /* The header texts are checked against (line, text) and (text) when
        ** the message files are compiled. */
        if (line != 0)
            std::snprintf(header, sizeof header, format, line, "");
        else
            std::snprintf(header, sizeof header, format, "");
#pragma GCC diagnostic pop
    }
    if (ctx->set.trimSpool)
        ctx->printedLength = static_cast<uint32_t>(std::strlen(header));
    vqlfmt(ctx, CHANNEL_ERROR, "%s", header);
    if (vqlhtmout(ctx))
        vqlhtm(ctx, 5);
}
