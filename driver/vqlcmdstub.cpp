/*
** The statement starters (the SQL words and the Kavel block starters).
** They do to the context what the read-execute loop relies on (put the line
** into statementLine, hand it back as the pending line, which the line input
** reads and echoes as any other, and enter the in-statement state).
*/
#include <cstring>

#include "state/vqlbuf.h"
#include "driver/vqlcmd.h"
#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqllex.h"

/* ---- The statement starters (vqlsst, vqlkvl) --------------------------- */
namespace {

/* Bits of the report state while the report writer is producing a report. */
constexpr uint8_t kReportRunning = 0x20 | 0x40;

/* The SQL buffer becomes the current buffer and loses its lines. */
void startInSqlBuffer(ClientContext *ctx)
{
    if (std::strcmp(ctx->currentBufferName, ctx->sqlBufferName) != 0)
        vqlset(ctx, "BUFFER SQL");
    ctx->lineCount = 0;
    ctx->bufferEnd = ctx->bufferText;
}

/* Puts the line (and the terminator the dispatcher cut, when asked) into
** statementLine with room left for the line feed; the line may already be
** statementLine itself.  0 after QU2-0027 when it does not fit. */
int takeStatementLine(ClientContext *ctx, const char *line, bool withTerminator)
{
    size_t length = std::strlen(line);
    size_t need = length + (withTerminator ? 1 : 0) + 2; /* line feed and NUL */
    if (need > STATEMENT_LINE_SIZE) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 27, 1, static_cast<int>(STATEMENT_LINE_SIZE - 1));
        return 0;
    }
    std::memmove(ctx->statementLine, line, length);
    if (withTerminator)
        ctx->statementLine[length++] = ctx->special.sqlTerminator;
    ctx->statementLine[length] = '\0';
    return 1;
}

/* The line goes back to the read loop, which reads it again as the first
** line of the statement. */
void handBack(ClientContext *ctx)
{
    size_t length = std::strlen(ctx->statementLine);
    ctx->statementLine[length] = '\n';
    ctx->statementLine[length + 1] = '\0';
    ctx->pendingLine = ctx->statementLine;
    ctx->inputState = 1;
}

} // namespace

int vqlkvl(ClientContext *ctx, const char *text)
{
    if (ctx->reportState & kReportRunning)
        return 0;
    startInSqlBuffer(ctx);
    if (!takeStatementLine(ctx, text, ctx->terminatorCut != 0))
        return 0;
    handBack(ctx);
    ctx->kavelBlock = 1;
    return 1;
}

int vqlsst(ClientContext *ctx, const char *text)
{
    if (ctx->reportState & kReportRunning)
        return 0;
    startInSqlBuffer(ctx);
    if (!takeStatementLine(ctx, text, ctx->terminatorCut != 0))
        return 0;
    ctx->lex.withScanState = 0;
    /* The read loop gets this line back: it is not scanned a second time
    ** (a second pass would start inside a literal the first one left open). */
    ctx->lex.firstLineScanned = 1;
    if (vqlscankvl(ctx, ctx->statementLine)) {
        /* The terminator is already on the line: the block collector must
        ** not add it a second time. */
        ctx->terminatorCut = 0;
        return vqlkvl(ctx, ctx->statementLine);
    }
    handBack(ctx);
    ctx->kavelBlock = 0;
    return 1;
}
