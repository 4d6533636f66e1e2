/*
** The comment command (slash-star): reads lines until the one that holds the closing
** star-slash, then runs what follows it on that line, as HOST when it starts
** with the host-command character, else as a command line of its own.
*/
#include <cstring>

#include "driver/vqlcmd.h"
#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "driver/vqldrv.h"
#include "exec/vqlexec.h"
#include "driver/vqlini.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "foundation/vqlvcu.h"
#include "driver/vqldrvi.h"

namespace {

constexpr uint32_t kCommentLineSize = 5001;

/* Runs the text after the closing mark; 0 when EXIT ran in it. */
int runTail(ClientContext *ctx, const char *rest)
{
    const char *p = vqlwsk(ctx, rest);
    if (*p == '\0')
        return 1;
    if (ctx->special.hostCommand != '\0' && *rest == ctx->special.hostCommand) {
        /* HOST's own guard applies RESTRICT: this path passes no dispatcher. */
        vqldcl(ctx, rest + 1);
        return 1;
    }
    if (ctx->set.sqlPrefix != '\0' && !ctx->webEdition && *rest == ctx->set.sqlPrefix)
        vqlcmd(ctx, rest + 1);
    else
        vqlcmd(ctx, rest);
    if (ctx->exitSeen)
        return 0;
    if (ctx->runBufferRequest) {
        vqlxeqr(ctx);
        ctx->runBufferRequest = 0;
    }
    return 1;
}

} // namespace

int vqldc2(ClientContext *ctx, const char *text)
{
    if (text == nullptr)
        text = "";
    bool echoChanged = false;
    uint32_t keptEcho = ctx->set.echo;
    int atLeast = 0;
    const char *prompt = nullptr;
    char *madePrompt = nullptr;
    if (!ctx->webEdition && vqlvcus(ctx, "10.0", &atLeast) == 0 && !atLeast) {
        ctx->set.echo = ctx->set.document;
        echoChanged = true;
        prompt = "DOC>";
    } else {
        madePrompt = vqlcfdp(ctx, ctx->sqlPrompt);
        prompt = madePrompt;
    }

    auto *line = static_cast<char *>(vqlaloe(ctx, kCommentLineSize));
    if (line == nullptr) {
        if (madePrompt != nullptr && madePrompt != ctx->sqlPrompt)
            vqlfre(ctx, madePrompt);
        if (echoChanged)
            ctx->set.echo = keptEcho;
        return 1;
    }
    /* The comment's own text may fill the area; the cut terminator needs one more byte. */
    size_t length = std::strlen(text);
    if (length > kCommentLineSize - 2)
        length = kCommentLineSize - 2;
    std::memcpy(line, text, length);
    if (ctx->terminatorCut)
        line[length++] = ';';
    line[length] = '\0';

    const char *close = nullptr;
    if (!vqlsasinterrupted(ctx)) {
        for (;;) {
            close = vqlstrstr(ctx, line, static_cast<int32_t>(std::strlen(line)), "*/", 2);
            if (close != nullptr)
                break;
            int got = vqlnli(ctx, prompt, line, kCommentLineSize, 1);
            if (got == NLI_END) {
                vqlcex(ctx, 0);
                break;
            }
            if (got == NLI_INTERRUPT || vqlsasinterrupted(ctx))
                break;
            if (got == NLI_TOO_LONG)
                line[0] = '\0';
        }
    }
    if (madePrompt != nullptr && madePrompt != ctx->sqlPrompt)
        vqlfre(ctx, madePrompt);
    /* ECHO comes back on every path, an interrupted block included: the
    ** DOCUMENT value must not outlive the comment. */
    if (echoChanged)
        ctx->set.echo = keptEcho;
    int result = 1;
    if (!vqlsasinterrupted(ctx) && close != nullptr)
        result = runTail(ctx, close + 2);
    vqlfre(ctx, line);
    return result;
}
