/*
** The prompted line input that every interactive reader uses.  vqlnli shows
** the prompt, reads one line from the top of the input-source stack, echoes
** script lines, copies typed lines into the spool file (a COPY line with its
** passwords hidden, in both) and starts a script
** for a line that begins with '@'.  vqlnligtl reads one raw line from the
** current source: a waiting pending line first, then the file, the caller's
** text or the URL document of the current level.  A line too long for the
** reader is reported and the rest of it passed over (vqlinpskip): a long
** line's tail never runs as a line of its own.
*/
#include <cstdio>
#include <cstring>

#include "vqlctx.h"
#include "copy/vqlcpy.h"
#include "driver/vqldrv.h"
#include "driver/vqldrvi.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlinp.h"
#include "foundation/vqlmem.h"
#include "report/vqlrpt.h"
#include "vqlspool.h"

namespace {

constexpr uint32_t kRawLineSize = 15000;

void showPrompt(ClientContext *ctx, const char *prompt)
{
    char time[16];
    uint32_t timeLength = sizeof time;
    bool withTime = ctx->set.time &&
                    vqlgdtgdate(ctx, time, &timeLength, "HH24:MI:SS", sizeof "HH24:MI:SS" - 1) == 0;
    if (ctx->set.trimSpool)
        ctx->printedLength = static_cast<uint32_t>(std::strlen(prompt)) + (vqlhtmout(ctx) ? 4 : 0);
    if (withTime)
        vqlfmt(ctx, CHANNEL_PROMPT, "%s %s", time, prompt);
    else
        vqlfmt(ctx, CHANNEL_PROMPT, "%s", prompt);
    if (ctx->set.flush && !ctx->libraryInstance && !svqlflush(ctx))
        vqlsef(ctx);
}

/* Tabs of an echoed line are expanded to the columns they had after the
** prompt, so the echo lines up with what the user sees. */
void echoLine(ClientContext *ctx, const char *line, uint32_t length, uint32_t promptWidth)
{
    if (length == 0) {
        if (ctx->set.trimSpool)
            ctx->printedLength = 3;
        vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
        return;
    }
    char expanded[kRawLineSize];
    uint32_t out = 0;
    uint32_t column = promptWidth;
    for (uint32_t i = 0; i < length && out + 8 < sizeof expanded; i++) {
        if (line[i] == '\t') {
            do {
                expanded[out++] = ' ';
                column++;
            } while (column % 8 != 0 && out < sizeof expanded - 1);
        } else {
            expanded[out++] = line[i];
            column++;
        }
    }
    if (ctx->set.trimSpool)
        ctx->printedLength = out + 10;
    vqlfmt(ctx, CHANNEL_OUTPUT, "%.*s\n", static_cast<int>(out), expanded);
}

/* A typed line goes into the spool file as the user typed it. */
bool spoolTypedLine(ClientContext *ctx, const char *line, uint32_t length)
{
    if (vqlhtmout(ctx) && ctx->markup->entmapOn) {
        auto *mapped = static_cast<char *>(vqlaloe(ctx, 30000));
        if (mapped == nullptr) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 146, 1, 5000);
            return false;
        }
        char copy[kRawLineSize];
        std::snprintf(copy, sizeof copy, "%.*s", static_cast<int>(length), line);
        uint32_t n = vqlhtmemap(ctx, copy, mapped, 30000, ctx->markup, nullptr);
        vqlfmtf(ctx, ctx->spool->file, CHANNEL_OUTPUT, "%.*s\n", static_cast<int>(n), mapped);
        vqlfre(ctx, mapped);
        return true;
    }
    vqlfmtf(ctx, ctx->spool->file, CHANNEL_OUTPUT, "%.*s\n", static_cast<int>(length), line);
    return true;
}

/* A file is always read by the default reader, even in an embedded
** instance whose input callback reads the caller's own source. */
class DefaultReader {
public:
    explicit DefaultReader(ClientContext *ctx) : ctx_(ctx), saved_(ctx->os->input)
    {
        swapped_ = ctx->libraryInstance && saved_ != svqlinp;
        if (swapped_)
            ctx->os->input = svqlinp;
    }
    ~DefaultReader()
    {
        if (swapped_)
            ctx_->os->input = saved_;
    }
    DefaultReader(const DefaultReader &) = delete;
    DefaultReader &operator=(const DefaultReader &) = delete;

private:
    ClientContext *ctx_;
    QuilletInput saved_;
    bool swapped_ = false;
};

/* A read error ends the instance's input as an interrupt does. */
int readFailed(ClientContext *ctx)
{
    ctx->fatalCondition = 1;
    ctx->interruptFlag->flag = 1;
    return NLI_INTERRUPT;
}

} // namespace

int vqlnligtl(ClientContext *ctx, char *buffer, uint32_t size)
{
    if (vqlsasinterrupted(ctx))
        return NLI_INTERRUPT;
    if (size == 0)
        return 0;
    if (ctx->pendingLine != nullptr) {
        size_t n = std::strlen(ctx->pendingLine);
        if (n > size - 1)
            n = size - 1;
        std::memcpy(buffer, ctx->pendingLine, n);
        buffer[n] = '\0';
        ctx->pendingLine = nullptr;
        return static_cast<int>(n);
    }

    InputFrame *frame = ctx->scriptDepth < 0 ? &ctx->primaryInput : &ctx->inputFrames[ctx->scriptDepth];
    uint32_t length = 0, status = 0;
    int failed;
    if (frame->kind == INPUT_FILE) {
        DefaultReader reader(ctx);
        failed = vqlinp(ctx, buffer, size, &length, nullptr, 0, 1, frame->file, &status);
    } else if (frame->kind == INPUT_URL) {
        failed = vqlinpu(ctx, buffer, size, &length, frame, &status);
    } else {
        failed = vqlinpm(ctx, buffer, size, &length, frame, &status);
    }
    if (failed && status == 3)
        return readFailed(ctx);
    /* Only a line that filled the buffer was cut; the last line of a file
    ** without a line feed is whole. */
    bool cut = failed && status == 2 && length + 1 >= size;
    if (cut)
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 426, 1, static_cast<int>(length));
    if (frame->kind == INPUT_FILE && !cut) {
        frame->unfitRun = 0;
    } else if (frame->kind == INPUT_FILE) {
        /* The texts held in memory pass over the rest themselves. */
        frame->unfitRun += length;
        DefaultReader reader(ctx);
        int skipped = vqlinpskip(ctx, frame->file, &frame->unfitRun, &status);
        if (status == 3)
            return readFailed(ctx);
        if (skipped == INPUT_SKIP_GIVEN_UP) {
            /* The source is over, as at its end; the head is dropped too. */
            frame->unfitRun = 0;
            ctx->endOfInput = 1;
            buffer[0] = '\0';
            return vqlsasinterrupted(ctx) ? NLI_INTERRUPT : 0;
        }
    }
    if (vqlsasinterrupted(ctx))
        return NLI_INTERRUPT;
    if (failed && status == 1)
        return 0;
    return static_cast<int>(length);
}

int vqlnli(ClientContext *ctx, const char *prompt, char *buffer, uint32_t size, int mode)
{
    return vqlnlin(ctx, prompt, buffer, size, mode, nullptr);
}

int vqlnlin(ClientContext *ctx, const char *prompt, char *buffer, uint32_t size, int, uint32_t *lineLength)
{
    if (lineLength != nullptr)
        *lineLength = 0;
    if (size > 0)
        buffer[0] = '\0';
    if (vqlsasinterrupted(ctx))
        return NLI_INTERRUPT;

    /* Every line read passes here: the buffers are the frame's, not the
    ** heap's, and what they held is wiped at the end (a typed line may
    ** carry a password). */
    char raw[kRawLineSize];
    char hidden[kRawLineSize];
    uint32_t rawUsed = 0, hiddenUsed = 0;
    int result = NLI_END;
    bool promptDue = true;
    bool echoDue = false;
    for (;;) {
        if (ctx->exitSeen) {
            result = NLI_END;
            break;
        }
        bool shown = false;
        if (promptDue) {
            if (ctx->silent) {
                if (ctx->scriptDepth < 0 && !ctx->libraryInstance && !svqlflush(ctx))
                    vqlsef(ctx);
            } else if (!ctx->libraryInstance && !(ctx->scriptDepth >= 0 && !ctx->set.echo) &&
                       ctx->pendingLine == nullptr) {
                showPrompt(ctx, prompt);
                shown = true;
            }
        }
        bool fromScript = ctx->scriptDepth >= 0;
        int n = vqlnligtl(ctx, raw, kRawLineSize);
        if (n < 0) {
            result = n;
            break;
        }
        if (n == 0) {
            if (ctx->scriptDepth < 0) {
                svqlcspter(ctx->os);
                result = NLI_END;
                break;
            }
            vqlret(ctx);
            echoDue = shown && ctx->set.termOut;
            if (ctx->scriptDepth == ctx->savedEchoDepth) {
                ctx->set.echo = ctx->savedEcho;
                ctx->savedEchoDepth = -2;
            }
            promptDue = true;
            continue;
        }
        uint32_t length = static_cast<uint32_t>(n);
        if (length + 1 > rawUsed)
            rawUsed = length + 1 < kRawLineSize ? length + 1 : kRawLineSize;
        while (length > 0 && (raw[length - 1] == '\n' || raw[length - 1] == '\r' || raw[length - 1] == ' ' ||
                              raw[length - 1] == '\t'))
            length--;
        raw[length] = '\0';

        /* A COPY line is shown again without its passwords. */
        uint32_t shownLength = length;
        const char *shownText = vqlcpyshw(ctx, raw, length, hidden, kRawLineSize, &shownLength);
        if (shownText == nullptr)
            shownText = raw;
        else if (shownLength + 1 > hiddenUsed)
            hiddenUsed = shownLength + 1 < kRawLineSize ? shownLength + 1 : kRawLineSize;
        bool echoed = false;
        bool echoWanted = ctx->libraryInstance ? ctx->set.echo != 0 : fromScript;
        if ((shown || (echoDue && (ctx->scriptDepth < 0 || ctx->set.echo))) && echoWanted) {
            echoLine(ctx, shownText, shownLength, shown ? static_cast<uint32_t>(std::strlen(prompt)) : 0);
            echoed = true;
        } else if (vqlspoon(ctx) && shown) {
            if (!spoolTypedLine(ctx, shownText, shownLength)) {
                result = NLI_END;
                break;
            }
        }
        echoDue = false;
        if ((echoed || shown) && vqlhtmout(ctx) && !(ctx->webEdition && !ctx->set.echo))
            vqlhtm(ctx, 5);

        const char *first = raw;
        while (*first == ' ' || *first == '\t')
            first++;
        if (*first == '@') {
            int started = vqlstaline(ctx, raw);
            if (started == STA_NEXT_LINE) {
                promptDue = true;
                continue;
            }
            result = started;
            break;
        }
        if (length > size - 1) {
            result = NLI_TOO_LONG;
            break;
        }
        std::memcpy(buffer, raw, length + 1);
        if (lineLength != nullptr)
            *lineLength = length;
        result = NLI_LINE;
        break;
    }
    vqlwipe(raw, rawUsed);
    vqlwipe(hidden, hiddenUsed);
    return result;
}
