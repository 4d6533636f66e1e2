/*
** Running the SQL buffer.  vqlxeqr takes the lines the read loop collected,
** puts each through the substitution pass into the working text (showing
** the changed ones when VERIFY is on), applies the RESTRICT rules, joins
** the lines with line feeds and hands the text to the executor.  Whatever
** happens after the buffer was saved, vqlxeqbuf puts the typed text back,
** so LIST, RUN and SAVE see the statement with its '&' references.
*/
#include <cstring>
#include <strings.h>

#include "admin/vqladm.h"
#include "driver/vqlcmd.h"
#include "driver/vqlcmdtab.h"
#include "exec/vqlbnd.h"
#include "exec/vqlses.h"
#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "foundation/vqlvcu.h"
#include "state/vqlbuf.h"
#include "state/vqlset.h"
#include "vqlctx.h"
#include "state/vqltim.h"
#include "driver/vqldrvi.h"

namespace {

/* A buffer line may hold 2999 bytes before and after substitution. */
constexpr uint32_t kLineLimit = 3000;
/* Report-state bits of a report in progress. */
constexpr uint8_t kReportBusy = 0x20 | 0x40;

/* An inline unit's statement ends with its terminator on the text: the one
** nearest the end goes, so the server sees the unit's own last semicolon. */
void dropWithTerminator(ClientContext *ctx)
{
    char terminator = ctx->special.sqlTerminator;
    if (ctx->lineCount == 0 || terminator == '\0')
        return;
    for (uint32_t i = ctx->lineCount; i-- > 0;) {
        BufferLineEntry &line = ctx->bufferLines[i];
        for (uint32_t j = line.length; j-- > 0;) {
            char c = line.start[j];
            if (c == terminator) {
                line.start[j] = ' ';
                return;
            }
            if (c != '\n')
                return;
        }
    }
}

/* Substitutes one saved line and appends it to the working text.  Returns
** 0 when the execution must stop (the reason already reported). */
int substituteLine(ClientContext *ctx, const char *line, uint32_t length, uint32_t number, char *work)
{
    if (length >= kLineLimit) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 341, 2, static_cast<int>(kLineLimit), static_cast<int>(number));
        return 0;
    }
    bool changed = false;
    uint32_t newLength = length;
    bool substitute = (ctx->special.define != '\0' || ctx->special.escape != '\0') && ctx->set.scan && length > 0;
    if (substitute) {
        uint32_t emptyOk = 0, aborted = 0;
        int32_t n = vqlpp(ctx, line, static_cast<int32_t>(length), work, static_cast<int32_t>(kLineLimit - 1),
                          &emptyOk, &aborted);
        if (aborted)
            return 0;
        if (n == 0 && !emptyOk) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 341, 2, static_cast<int>(kLineLimit), static_cast<int>(number));
            return 0;
        }
        newLength = static_cast<uint32_t>(n < 0 ? -n : n);
        changed = n <= 0;
        work[newLength] = '\0';
    } else {
        std::memcpy(work, line, length);
        work[length] = '\0';
    }
    if (vqlsasinterrupted(ctx))
        return 0;
    if (ctx->set.sqlCase == 1 || ctx->set.sqlCase == 2)
        vqlcca(ctx, work, newLength, ctx->set.sqlCase == 1 ? CASE_UPPER : CASE_LOWER);
    if (*vqlwsk(ctx, work) != '\0' && !vqlins(ctx, work, static_cast<int32_t>(ctx->lineCount)))
        return 0;
    /* A line that took an ACCEPT HIDE reply is not shown, neither form. */
    if (changed && ctx->set.verify && !ctx->hiddenSubstituted) {
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 342, 3, static_cast<int>(number), static_cast<int>(length), line);
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 343, 3, static_cast<int>(number), static_cast<int>(newLength), work);
    }
    return 1;
}

/* The working text's lines joined by line feeds, NUL-terminated. */
char *joinLines(ClientContext *ctx, uint32_t *length)
{
    uint32_t used = vqlbufused(ctx);
    auto *text = static_cast<char *>(vqlalo(ctx, uint64_t{used} + 1));
    if (text == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 146, 0);
        return nullptr;
    }
    uint32_t at = 0;
    for (uint32_t i = 0; i < ctx->lineCount; ++i) {
        const BufferLineEntry &line = ctx->bufferLines[i];
        if (i > 0)
            text[at++] = '\n';
        std::memcpy(text + at, line.start, line.length);
        at += line.length;
    }
    text[at] = '\0';
    *length = at;
    return text;
}

/* The statement's first word under the RESTRICT and web-edition rules. */
bool allowed(ClientContext *ctx, const char *text, uint32_t length)
{
    if (ctx->skipRestrictCheck) {
        ctx->skipRestrictCheck = 0;
        return true;
    }
    /* Before any RESTRICT level no row is refused, whatever the word: it
    ** need not be looked up for every statement run. */
    if (ctx->commandRegistry != nullptr && vqlcmxlev(ctx, ctx->commandRegistry) == 0)
        return true;
    int32_t row = -1;
    if (vqlcmxtst(ctx, ctx->commandRegistry, ROW_TEST_MASK, text, length, &row))
        return true;
    vqlcmxperr(ctx, ctx->commandRegistry, row, REFUSED_KEYWORD);
    return false;
}

bool startsWithWord(const char *text, const char *word)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    size_t n = std::strlen(word);
    if (strncasecmp(text, word, n) != 0)
        return false;
    char c = text[n];
    return c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '(';
}

/* XQUERY text: the query that wraps it, or null after a message (a server
** release below 10.2) or when memory is short. */
char *xqueryStatement(ClientContext *ctx, const char *text, uint32_t *length)
{
    int atLeast = 0;
    if (vqlvcusrv(ctx, "10.2", &atLeast) != 0) {
        vqlieri(ctx, 2094, 1, 0);
        return nullptr;
    }
    if (!atLeast) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 614, 0);
        return nullptr;
    }
    char *statement = nullptr;
    if (vqlxqymakestmt(ctx, &statement, length, text) < 0)
        return nullptr;
    return statement;
}

/* Runs the substituted working text; the statement's own allocations are
** given back here.  1 when the statement ran successfully. */
int runText(ClientContext *ctx, int32_t rememberedLine)
{
    uint32_t length = 0;
    char *text = joinLines(ctx, &length);
    if (text == nullptr)
        return 0;
    if (!allowed(ctx, text, length)) {
        vqlfre(ctx, text);
        return 0;
    }
    uint32_t kind = STATEMENT_BUFFER;
    if (startsWithWord(text, "xquery")) {
        char *wrapped = xqueryStatement(ctx, text, &length);
        vqlfre(ctx, text);
        if (wrapped == nullptr)
            return 0;
        text = wrapped;
        kind = STATEMENT_XQUERY;
    }
    ctx->bufferTimingStarted = 1;
    ctx->currentLine = rememberedLine;
    ctx->errorLine = -1;
    if (ctx->set.timing)
        vqltim(ctx, "START");
    StatementContext statement;
    vqlstmini(ctx, &statement, kind, nullptr, text, length, vqlbndxbind, nullptr, nullptr, nullptr, nullptr,
              nullptr, ctx->set.arraySize);
    statement.bindArgument = &statement;
    int result = vqlxeqsql(ctx, &statement);
    vqlstmfre(ctx, &statement, 1);
    vqlfre(ctx, text);
    return result;
}

} // namespace

int vqlxeqr(ClientContext *ctx)
{
    ctx->bufferTimingStarted = 0;
    ctx->inputState = 2;
    int32_t rememberedLine = ctx->currentLine;
    if (!vqlsesconnected(ctx->session)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 640, 0);
        return 0;
    }
    if (ctx->autotrace != nullptr)
        ctx->autotrace->mode = static_cast<uint16_t>(ctx->autotrace->mode & ~AUTOTRACE_TRACED);
    if (ctx->reportState & kReportBusy) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 340, 0);
        return 0;
    }
    if (std::strcmp(ctx->currentBufferName, ctx->sqlBufferName) != 0)
        vqlset(ctx, "buffer sql");
    if (ctx->lineCount == 0 || ctx->bufferText == nullptr || vqlbufused(ctx) == 0)
        return 0;
    if (ctx->lex.withFunctionFound == 1)
        dropWithTerminator(ctx);
    ctx->lex.withFunctionFound = 0;

    if (!vqldeb(ctx, ctx->sqlBuffer, ctx->sqlBufferName))
        return 0;
    ctx->lineCount = 0;
    ctx->bufferEnd = ctx->bufferText;

    /* One line at a time passes through the work buffer; every statement
    ** run takes it, so it is the frame's. */
    char work[kLineLimit + 1];
    /* The saved value holds the lines back to back, each with its NUL. */
    const BufferValue *saved = ctx->sqlBuffer;
    bool ok = true;
    uint32_t number = 1;
    for (int32_t at = 0; ok && at < saved->length; ++number) {
        const char *line = saved->data + at;
        auto length = static_cast<uint32_t>(strnlen(line, static_cast<size_t>(saved->length - at)));
        ok = substituteLine(ctx, line, length, number, work) != 0;
        at += static_cast<int32_t>(length) + 1;
    }
    int ran = ok && ctx->lineCount > 0 ? runText(ctx, rememberedLine) : 0;
    vqlxeqbuf(ctx);
    ctx->currentLine = rememberedLine;
    /* The report of a traced statement follows the TIMING line. */
    if (ran && vqlatitraced(ctx) && (ctx->autotrace->mode & AUTOTRACE_TRACED) != 0)
        vqlatirpt(ctx, ctx->autotrace);
    return 1;
}

void vqlxeqbuf(ClientContext *ctx)
{
    if (ctx->set.timing && ctx->bufferTimingStarted == 1)
        vqltim(ctx, "STOP");
    ctx->bufferTimingStarted = 0;
    vqlleb(ctx, ctx->sqlBuffer);
    ctx->inputState = 2;
}
