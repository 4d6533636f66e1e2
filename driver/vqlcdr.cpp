/*
** The read-execute loop.  vqlcdr repeats vqlcfd until the input ends, EXIT
** runs or memory runs out.  vqlcfd reads one logical line and, by the input
** state, hands it to the command dispatcher or to HOST (command level) or
** collects it in the SQL buffer and runs the buffer when a terminator comes
** (inside a statement or Kavel block).
*/
#include <cstring>
#include <strings.h>

#include "state/vqlbuf.h"
#include "driver/vqlcmd.h"
#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "driver/vqldrv.h"
#include "driver/vqldrvi.h"
#include "foundation/vqlerr.h"
#include "exec/vqlexec.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqllex.h"
#include "state/vqlhis.h"
#include "foundation/vqlstr.h"

namespace {

int collectLine(ClientContext *ctx, char *line);

constexpr uint32_t kLineSize = 4999; /* a logical line: 4998 characters and the NUL */
constexpr size_t kNumberedPromptSize = 16; /* "%3d%s " of any line number */

bool allBlank(const ClientContext *ctx, const char *p)
{
    for (; *p != '\0'; p++)
        if (!vqlstrblank(ctx, *p))
            return false;
    return true;
}

/* The line holds the character c in its first column and blanks after it. */
bool aloneInFirstColumn(const ClientContext *ctx, const char *line, char c)
{
    return c != '\0' && line[0] == c && allBlank(ctx, line + 1);
}

bool isEndBufToken(const ClientContext *ctx, const char *line)
{
    return ctx->endBufToken != nullptr && ctx->endBufTokenLength > 0 &&
           std::strlen(line) == ctx->endBufTokenLength && strcasecmp(line, ctx->endBufToken) == 0;
}

/* The prompt goes through the variable expansion only when it can be seen. */
bool promptVisible(const ClientContext *ctx, bool primaryAlwaysVisible)
{
    if (!ctx->compatAtLeast10 || ctx->webEdition)
        return false;
    if (primaryAlwaysVisible && ctx->scriptDepth < 0)
        return true;
    return !(ctx->scriptDepth >= 0 && !ctx->set.echo && !ctx->savedEcho);
}

/* Runs the SQL buffer as RUN, "/" or a terminator asks. */
void runBuffer(ClientContext *ctx)
{
    if ((ctx->staticEnvironment || ctx->dynamicEnvironment) && ctx->lineCount > 0) {
        vql3cmac(ctx, ctx->bufferText);
        return;
    }
    vqlxeqr(ctx);
}

/* After a command: EXIT ends the loop, a RUN request runs the buffer. */
int afterCommand(ClientContext *ctx)
{
    if (ctx->exitSeen)
        return 0;
    if (ctx->runBufferRequest) {
        ctx->runBufferRequest = 0;
        runBuffer(ctx);
    }
    return 1;
}

int runHostLine(ClientContext *ctx, const char *text)
{
    if (!vqldclguard(ctx))
        return 1;
    auto *work = static_cast<char *>(vqlaloe(ctx, STATEMENT_LINE_SIZE));
    if (work == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 146, 1, STATEMENT_LINE_SIZE);
        return 1;
    }
    size_t n = std::strlen(text);
    while (n > 0 && vqlstrblank(ctx, text[n - 1]))
        n--;
    if (n > 0 && ctx->special.sqlTerminator != '\0' && text[n - 1] == ctx->special.sqlTerminator)
        n--;
    uint32_t emptyOk = 0, aborted = 0;
    int32_t length = vqlpp(ctx, text, static_cast<int32_t>(n), work, STATEMENT_LINE_SIZE - 1, &emptyOk, &aborted);
    if (!aborted) {
        if (length <= 0 && !emptyOk)
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 341, 2, 4999, 1);
        else
            vqldcl(ctx, work);
    }
    vqlfre(ctx, work);
    return 1;
}

/* A line at command level, already joined and cleaned. */
int commandLine(ClientContext *ctx, char *line)
{
    if (allBlank(ctx, line) || aloneInFirstColumn(ctx, line, ctx->set.blockTerminator) || isEndBufToken(ctx, line))
        return 1;
    const char *first = line;
    while (vqlstrblank(ctx, *first))
        first++;
    if (ctx->special.hostCommand != '\0' && *first == ctx->special.hostCommand) {
        runHostLine(ctx, first + 1);
        return afterCommand(ctx);
    }
    if (ctx->set.sqlPrefix != '\0' && line[0] == ctx->set.sqlPrefix && !ctx->webEdition)
        vqlcmd(ctx, line + 1);
    else
        vqlcmd(ctx, line);
    return afterCommand(ctx);
}

int commandLevel(ClientContext *ctx)
{
    /* The command typed last is complete: it becomes one history entry. */
    vqlhisclose(ctx);
    char line[kLineSize];
    line[0] = '\0';
    uint32_t used = 0;
    bool continued = false;
    int result = 1;
    for (;;) {
        const char *promptText = continued ? ctx->sqlContinue : ctx->sqlPrompt;
        char *expanded = promptVisible(ctx, continued) ? vqlcfdp(ctx, promptText) : nullptr;
        uint32_t n = 0;
        int r = vqlnlin(ctx, expanded != nullptr ? expanded : promptText, line + used, kLineSize - used, 0, &n);
        if (expanded != nullptr && expanded != promptText)
            vqlfre(ctx, expanded);
        if (r == NLI_END) {
            result = 0;
            goto done;
        }
        if (r == NLI_INTERRUPT || vqlsasinterrupted(ctx))
            goto done;
        if (r == NLI_TOO_LONG) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 27, 1, 4999);
            line[used] = '\0';
            break;
        }
        /* A NUL inside the line is one of its bytes: it becomes a blank
        ** below rather than end the line here. */
        const char *chunk = line + used;
        const char *lead = chunk;
        while (vqlstrblank(ctx, *lead))
            lead++;
        bool comment = lead[0] == '-' && lead[1] == '-' && std::strlen(lead) > 1;
        if (n > 0 && chunk[n - 1] == '-' && !comment) {
            line[used + n - 1] = ' ';
            used += n;
            continued = true;
            if (used >= kLineSize - 1)
                break;
            continue;
        }
        used += n;
        break;
    }
    for (uint32_t i = 0; i < used; i++)
        if (line[i] == '\0')
            line[i] = ' ';
    line[used] = '\0';
    result = commandLine(ctx, line);
done:
    /* The line may hold a password (CONNECT, PASSWORD). */
    vqlwipe(line, used < kLineSize ? used + 1 : kLineSize);
    return result;
}

/* "%3d%s " of the number and the mark, written without the formatter: the
** prompt is made for every line of every statement, shown or not. */
void numberPrompt(char *out, int32_t number, char mark)
{
    char digits[11];
    uint32_t n = 0;
    uint32_t magnitude = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0)
        digits[n++] = '-';
    uint32_t at = 0;
    for (uint32_t pad = n; pad < 3; ++pad)
        out[at++] = ' ';
    while (n > 0)
        out[at++] = digits[--n];
    out[at++] = mark;
    out[at++] = ' ';
    out[at] = '\0';
}

/* The prompt inside a statement: the line number with SQLNUMBER on. */
const char *statementPrompt(ClientContext *ctx, char *numbered, char *&expanded)
{
    expanded = nullptr;
    if (ctx->set.sqlNumber) {
        if (ctx->lineCount == 0)
            numberPrompt(numbered, 1, ' ');
        else
            numberPrompt(numbered, ctx->currentLine + 2,
                         static_cast<uint32_t>(ctx->currentLine + 1) < ctx->lineCount ? 'i' : ' ');
        return numbered;
    }
    bool visible = ctx->compatAtLeast10 && !ctx->webEdition &&
                   (ctx->set.echo ? !(ctx->scriptDepth >= 0 && !ctx->set.echo) : ctx->scriptDepth < 0);
    if (visible)
        expanded = vqlcfdp(ctx, ctx->sqlPrompt);
    return expanded != nullptr ? expanded : ctx->sqlPrompt;
}

int statementLevel(ClientContext *ctx)
{
    char line[kLineSize];
    line[0] = '\0';
    int result = 1;
    char numbered[kNumberedPromptSize];
    char *expanded = nullptr;
    const char *prompt = statementPrompt(ctx, numbered, expanded);
    int r = vqlnli(ctx, prompt, line, kLineSize, 0);
    if (expanded != nullptr && expanded != ctx->sqlPrompt)
        vqlfre(ctx, expanded);

    if (r == NLI_END) {
        if (ctx->callerTextEnded)
            runBuffer(ctx);
        result = 0;
    } else if (r == NLI_INTERRUPT || vqlsasinterrupted(ctx)) {
        result = 1;
    } else if (r == NLI_TOO_LONG) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 27, 1, 4999);
    } else {
        result = collectLine(ctx, line);
    }
    return result;
}

/* The last byte of the current line (the one just collected), or NUL. */
char currentLineLast(const ClientContext *ctx)
{
    if (ctx->lineCount == 0 || ctx->currentLine < 0)
        return '\0';
    const BufferLineEntry &e = ctx->bufferLines[ctx->currentLine];
    return e.length > 0 ? e.start[e.length - 1] : '\0';
}

/* Drops the last byte of the current line, closing the gap in the text. */
void currentLineDropLast(ClientContext *ctx)
{
    BufferLineEntry &e = ctx->bufferLines[ctx->currentLine];
    if (e.length == 0)
        return;
    char *gap = e.start + e.length - 1;
    std::memmove(gap, gap + 1, static_cast<size_t>(ctx->bufferEnd - (gap + 1)));
    e.length--;
    ctx->bufferEnd--;
    for (uint32_t i = static_cast<uint32_t>(ctx->currentLine) + 1; i < ctx->lineCount; i++)
        ctx->bufferLines[i].start--;
}

/* One line inside a statement or block: terminators, then the buffer. */
int collectLine(ClientContext *ctx, char *line)
{
    bool scanned = ctx->lex.firstLineScanned != 0;
    ctx->lex.firstLineScanned = 0;
    if (!ctx->kavelBlock && !scanned && vqlscankvl(ctx, line))
        ctx->kavelBlock = 1;
    bool blank = allBlank(ctx, line);
    if (blank && !ctx->kavelBlock && !ctx->set.sqlBlankLines) {
        ctx->inputState = 2;
        return 1;
    }
    if (!blank) {
        if (isEndBufToken(ctx, line)) {
            runBuffer(ctx);
            return 1;
        }
        if (aloneInFirstColumn(ctx, line, ctx->set.blockTerminator)) {
            ctx->inputState = 2;
            return 1;
        }
        const char *p = line;
        if (!ctx->compatAtLeast9)
            while (vqlstrblank(ctx, *p))
                p++;
        if (aloneInFirstColumn(ctx, p, '/')) {
            runBuffer(ctx);
            return 1;
        }
        if (ctx->set.sqlPrefix != '\0' && line[0] == ctx->set.sqlPrefix && !ctx->webEdition) {
            vqlcmd(ctx, line + 1);
            return afterCommand(ctx);
        }
    }

    /* A collected line goes in after the current line, as INPUT adds it. */
    if (!vqlins(ctx, line, ctx->lineCount == 0 ? 0 : ctx->currentLine + 1))
        return 1;

    if (ctx->createPending && !ctx->kavelBlock && vqlcmxiskavel(ctx, ctx->commandRegistry, ctx->bufferText,
                                                                 static_cast<uint32_t>(std::strlen(ctx->bufferText))))
        ctx->kavelBlock = 1;

    if (ctx->special.sqlTerminator == '\0' || ctx->kavelBlock)
        return 1;
    /* Walk back over the blanks at the end of the line just added. */
    for (;;) {
        char last = currentLineLast(ctx);
        if (last == ' ' || last == '\t') {
            currentLineDropLast(ctx);
            continue;
        }
        if (last == ctx->special.sqlTerminator && ctx->currentBuffer == ctx->sqlBuffer) {
            currentLineDropLast(ctx);
            runBuffer(ctx);
        }
        return 1;
    }
}

} // namespace

int vqlcfd(ClientContext *ctx)
{
    ctx->endOfInput = 0;
    switch (ctx->inputState) {
    case 2:
        return commandLevel(ctx);
    case 1:
        return statementLevel(ctx);
    default:
        vqlieri(ctx, 2530, 1, 1, ctx->inputState);
        return 0;
    }
}

int vqlcdr(ClientContext *ctx)
{
    for (;;) {
        if (vqlsasinterrupted(ctx)) {
            if (ctx->libraryInstance)
                return 1;
            if (ctx->set.trimSpool)
                ctx->printedLength = 3;
            vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
            vqlsasclear(ctx);
            while (ctx->scriptDepth >= 0 && vqlret(ctx))
                ;
            ctx->inputState = 2;
        }
        vqlqmr(ctx);
        if (vqlcfd(ctx) == 0)
            break;
        if (ctx->fatalCondition)
            break;
    }
    if (ctx->fatalCondition) {
        /* The failure itself was reported where it happened (QU2-0591 or an
        ** input error); there is no further pending text to show. */
        ctx->exitStatus = 1;
    }
    return 1;
}
