/*
** CLEAR: removes report settings and transient state (BREAK and COMPUTE
** definitions, COLUMN settings, the SQL buffer, the current edit buffer,
** running timers) and clears the screen.  The words are taken left to
** right; an unknown one is reported and passed over.  The teardown calls
** it too, with "columns", "breaks" and "computes", and prints nothing.
*/
#include <cstring>

#include "driver/vqlcmdtab.h"
#include "driver/vqlsmall.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlstr.h"
#include "report/vqlbrk.h"
#include "report/vqlcle.h"
#include "report/vqlcol.h"
#include "report/vqlcom.h"
#include "state/vqltim.h"
#include "vqlctx.h"

namespace {

struct ClearKeyword {
    const char *keyword;
    uint32_t minimum;
    const char *display;    /* the confirmation's word; null: the keyword */
};

enum : uint32_t {
    CLEAR_BREAKS = 1,
    CLEAR_COMPUTES,
    CLEAR_SCREEN,
    CLEAR_SQL,
    CLEAR_BUFFER,
    CLEAR_TIMING,
    CLEAR_COLUMNS,
    CLEAR_HELP,
};

constexpr ClearKeyword kClearKeywords[] = {
    {"breaks", 3, nullptr}, {"computes", 4, nullptr}, {"screen", 3, nullptr}, {"sql", 0, nullptr},
    {"buffer", 4, nullptr}, {"timing", 4, nullptr},   {"columns", 3, nullptr}, {"?", 0, nullptr},
    {nullptr, 0, nullptr},
};

void emptyWorkingText(ClientContext *ctx)
{
    ctx->lineCount = 0;
    ctx->bufferEnd = ctx->bufferText;
    ctx->currentLine = -1;
}

void clearScreen(ClientContext *ctx)
{
    if (ctx->libraryInstance) {
        if (ctx->webEdition)
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 850, 1, "CLEAR SCREEN");
        else
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 306, 0);
        return;
    }
    svqlcsc(ctx->os, static_cast<int32_t>(ctx->set.pageSize));
}

/* Stops the timers innermost first, each reported as TIMING STOP reports
** it.  A stop that removes nothing ends the loop rather than spinning. */
void stopTimers(ClientContext *ctx)
{
    while (vqltimcount(ctx) > 0) {
        uint32_t before = vqltimcount(ctx);
        vqltim(ctx, "STOP");
        if (vqltimcount(ctx) >= before)
            break;
    }
}

} // namespace

void vqlcleard(ClientContext *ctx, uint32_t row)
{
    if (row < 1 || row > CLEAR_HELP)
        return;
    if (ctx->silent || ctx->scriptDepth >= 0)
        return;
    if (std::strcmp(ctx->commandName, "clear") != 0)
        return;
    const ClearKeyword &k = kClearKeywords[row - 1];
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 32, 1, k.display != nullptr ? k.display : k.keyword);
}

int vqlcle(ClientContext *ctx, const char *text)
{
    const char *p = text;
    for (;;) {
        p = vqlwsk(ctx, p);
        uint32_t used = 0;
        int row = vqlkwd(ctx, p, kClearKeywords, &used);
        if (row == -1)
            break;
        if (row == 0) {
            int skipped = vqlerr(ctx, "CLEAR", "", p);
            p = skipped > 0 ? p + skipped : vqlwfi(ctx, p);
            continue;
        }
        p += used;
        switch (static_cast<uint32_t>(row)) {
        case CLEAR_BREAKS:
            vqlbrkafr(ctx, ctx->breakElements);
            ctx->breakElements = nullptr;
            for (BreakElement *fixed : {ctx->rowElement, ctx->pageElement, ctx->reportElement}) {
                if (fixed != nullptr) {
                    fixed->name = nullptr;
                    fixed->next = nullptr;
                }
            }
            vqlcleard(ctx, CLEAR_BREAKS);
            break;
        case CLEAR_COMPUTES:
            vqlcomfra(ctx, ctx->computeRecords);
            ctx->computeRecords = nullptr;
            vqlcleard(ctx, CLEAR_COMPUTES);
            break;
        case CLEAR_SCREEN:
            clearScreen(ctx);
            break;
        case CLEAR_SQL:
            if (ctx->currentBuffer == ctx->sqlBuffer)
                emptyWorkingText(ctx);
            else if (ctx->sqlBuffer != nullptr)
                ctx->sqlBuffer->length = 0;
            vqlcleard(ctx, CLEAR_SQL);
            break;
        case CLEAR_BUFFER:
            emptyWorkingText(ctx);
            vqlcleard(ctx, CLEAR_BUFFER);
            if (ctx->currentBuffer == ctx->sqlBuffer)
                ctx->bufferChanged = 1;
            break;
        case CLEAR_TIMING:
            stopTimers(ctx);
            break;
        case CLEAR_COLUMNS:
            /* Each record is removed itself rather than through a generated
            ** COLUMN ... CLEAR text, so a name that text could not carry
            ** still goes. */
            vqlcolclr(ctx);
            vqlcleard(ctx, CLEAR_COLUMNS);
            break;
        default:
            vqlhlp(ctx);
            break;
        }
    }
    return 1;
}
