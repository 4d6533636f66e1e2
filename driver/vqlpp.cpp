/*
** The substitution pass (vqlpp) and the list of undefined names a text
** refers to (vqlppname).
**
** The pass walks the text once.  Ordinary bytes are copied; an ESCAPE
** character makes the byte after it literal; at the DEFINE character the
** name after it is read with the store's name scanner and replaced by the
** variable's value, or by the user's reply when the variable is undefined.
** The DEFINE and ESCAPE characters are single bytes, so a multibyte
** character's bytes (all above 0x7f in the sets this library knows) never
** match them and are copied as they stand.
**
** The reply is read from the primary input, not from the script that is
** running: a script asks the person who started it.
*/
#include "driver/vqlpp.h"

#include <cstring>

#include "vqlctx.h"
#include "vqlspool.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlinp.h"
#include "foundation/vqlmem.h"
#include "report/vqlrpt.h"
#include "state/vqlvar.h"
#include "driver/vqldrvi.h"

namespace {

/* Room for the longest reply, its newline and the NUL, so that a reply of
** exactly PP_REPLY_LIMIT characters is read whole. */
constexpr uint32_t kReplySize = PP_REPLY_LIMIT + 2;

struct Pass {
    ClientContext *ctx;
    char *out;
    int32_t size;
    int32_t written = 0;
    bool substituted = false;
    uint32_t *emptyOk;
    uint32_t *aborted;
};

/* The prompt text: the message with the name put in place of its %s (the
** text is the message file's, so it is not used as a format). */
char *buildPrompt(ClientContext *ctx, const char *name, uint32_t *length)
{
    char *message = vqlerrg(ctx, FACILITY_QU2, 240);
    const char *text = message != nullptr ? message : "";
    size_t textLength = std::strlen(text);
    size_t nameLength = std::strlen(name);
    auto *prompt = static_cast<char *>(vqlalo(ctx, textLength + 1 + nameLength));
    if (prompt != nullptr) {
        const char *mark = std::strstr(text, "%s");
        size_t head = mark != nullptr ? static_cast<size_t>(mark - text) : textLength;
        size_t n = 0;
        std::memcpy(prompt, text, head);
        n = head;
        if (mark != nullptr) {
            std::memcpy(prompt + n, name, nameLength);
            n += nameLength;
            size_t tail = textLength - head - 2;
            std::memcpy(prompt + n, mark + 2, tail);
            n += tail;
        }
        prompt[n] = '\0';
        *length = static_cast<uint32_t>(n);
    }
    vqlfre(ctx, message);
    return prompt;
}

/* Copies the reply into the spool file as the user typed it. */
void spoolReply(ClientContext *ctx, const char *reply, size_t length)
{
    if (vqlhtmout(ctx) && ctx->markup->entmapOn) {
        uint64_t mappedSize = 6 * static_cast<uint64_t>(length) + 1;
        auto *mapped = static_cast<char *>(vqlalo(ctx, mappedSize));
        if (mapped != nullptr) {
            vqlhtmemap(ctx, reply, mapped, static_cast<uint32_t>(mappedSize), ctx->markup, nullptr);
            vqlfmtf(ctx, ctx->spool->file, CHANNEL_OUTPUT, "%s\n", mapped);
            vqlfre(ctx, mapped);
            return;
        }
    }
    vqlfmtf(ctx, ctx->spool->file, CHANNEL_OUTPUT, "%s\n", reply);
}

int32_t stop(Pass &p, bool drop, bool empty)
{
    if (drop)
        *p.aborted = 1;
    if (empty)
        *p.emptyOk = 1;
    return 0;
}

/* Asks for the value of an undefined variable and puts the reply in the
** output.  false ends the pass with result 0 (the flags say why). */
bool prompt(Pass &p, const char *name, bool doubled)
{
    ClientContext *ctx = p.ctx;
    vqlerrp(ctx, FACILITY_QU2, ctx->webEdition ? MSG_WEB_PROMPT : MSG_REPORT, 240, 1, name);
    if (!ctx->libraryInstance && !svqlflush(ctx))
        vqlsef(ctx);
    uint32_t ignored = 0;
    svqlpp(ctx->os, &ignored);

    uint32_t promptLength = 0;
    char *promptText = buildPrompt(ctx, name, &promptLength);
    if (promptText == nullptr) {
        stop(p, true, false);
        return false;
    }
    char reply[kReplySize];
    uint32_t length = 0, status = 0;
    int failed = vqlinp(ctx, reply, kReplySize, &length, promptText, promptLength, INPUT_MODE_LINE,
                        ctx->primaryInput.file, &status);
    vqlfre(ctx, promptText);
    /* A last line without its newline is a whole reply; only a line that
    ** filled the buffer is too long. */
    if (failed && status == INPUT_STATUS_NO_NEWLINE && length + 1 < kReplySize)
        failed = 0;
    if (failed) {
        if (status == INPUT_STATUS_END) {
            if (ctx->set.trimSpool)
                ctx->printedLength = 3;
            vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 546, 0);
        } else if (status == INPUT_STATUS_NO_NEWLINE) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 232, 1, static_cast<int>(PP_REPLY_LIMIT));
            /* The rest of the line is read and dropped, never taken for the
            ** next command. */
            while (vqlinp(ctx, reply, kReplySize, &length, nullptr, 0, INPUT_MODE_LINE, ctx->primaryInput.file,
                          &status) == 1 &&
                   status == INPUT_STATUS_NO_NEWLINE && length + 1 >= kReplySize) {
            }
        } else {
            vqlieri(ctx, 2501, 1, 0);
        }
        vqlwipe(reply, sizeof reply);
        stop(p, true, true);
        return false;
    }
    if (vqlsasinterrupted(ctx)) {
        stop(p, false, true);
        return false;
    }
    reply[length] = '\0';
    if (length > 0 && reply[length - 1] == '\n')
        reply[--length] = '\0';

    if (vqlspoon(ctx))
        spoolReply(ctx, reply, length);
    if (vqlhtmout(ctx))
        vqlhtm(ctx, 5);

    if (static_cast<int64_t>(length) > p.size - p.written) {
        stop(p, false, false);
        return false;
    }
    std::memcpy(p.out + p.written, reply, length);
    p.written += static_cast<int32_t>(length);
    p.substituted = true;

    if (doubled) {
        char work[VARIABLE_NAME_LIMIT + 1];
        std::strcpy(work, name);
        VariableSpec spec{};
        spec.name = work;
        spec.type = VAR_CHAR;
        spec.length = static_cast<int16_t>(length);
        spec.capacity = static_cast<int16_t>(length + 1);
        vqlpsv(ctx, &spec, reply);
        if (vqlgsv(ctx, name) == nullptr)
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 241, 1, name);
    }
    if (length == 0)
        *p.emptyOk = 1;
    return true;
}

} // namespace

int32_t vqlpp(ClientContext *ctx, const char *text, int32_t length, char *output, int32_t size, uint32_t *emptyOk,
              uint32_t *aborted)
{
    *aborted = 0;
    *emptyOk = 1;
    ctx->hiddenSubstituted = 0;
    if (length <= 0 || text == nullptr)
        return 0;
    *emptyOk = 0;
    if (size < 0)
        return 0;

    const char define = ctx->special.define;
    const char escape = ctx->special.escape;
    if ((define == '\0' && escape == '\0') || !ctx->set.scan) {
        if (length > size)
            return 0;
        std::memcpy(output, text, static_cast<size_t>(length));
        output[length] = '\0';
        return length;
    }

    Pass p{ctx, output, size, 0, false, emptyOk, aborted};
    const char *in = text;
    const char *end = text + length;
    while (in < end) {
        if (define == '\0' || *in != define) {
            if (escape != '\0' && *in == escape &&
                (!ctx->escapeBeforeDefineOnly || (in + 1 < end && in[1] == define && define != '\0'))) {
                in++;
                /* An ESCAPE character at the very end escapes nothing and
                ** disappears. */
                if (in >= end)
                    break;
            }
            if (p.written >= p.size)
                return stop(p, false, false);
            output[p.written++] = *in++;
            /* The ordinary bytes up to the next DEFINE or ESCAPE character
            ** go over as one run: most text has neither. */
            const char *run = in;
            while (run < end && (define == '\0' || *run != define) && (escape == '\0' || *run != escape))
                ++run;
            if (run > in) {
                auto n = static_cast<int32_t>(run - in);
                if (n > p.size - p.written)
                    return stop(p, false, false);
                std::memcpy(output + p.written, in, static_cast<size_t>(n));
                p.written += n;
                in = run;
            }
            continue;
        }
        if (p.written >= p.size)
            return stop(p, false, false);
        bool doubled = in + 1 < end && in[1] == define;
        const char *nameStart = in + (doubled ? 2 : 1);
        char name[VARIABLE_NAME_LIMIT + 1];
        const char *after = vqlsym(ctx, name, nameStart, 1);
        if (name[0] == '\0' || after > end) {
            int copies = doubled ? 2 : 1;
            if (p.written + copies > p.size)
                return stop(p, false, false);
            for (int i = 0; i < copies; i++)
                output[p.written++] = define;
            in = nameStart;
            continue;
        }
        in = after;
        SubstitutionVariable *v = vqlgsv(ctx, name);
        if (v != nullptr) {
            int32_t width = vqlfvl(ctx, v, "");
            if (width < 0 || width > p.size - p.written)
                return stop(p, false, false);
            vqlfmv(ctx, v, output + p.written, "", width);
            p.written += width;
            p.substituted = true;
            if (v->hidden)
                ctx->hiddenSubstituted = 1;
            continue;
        }
        if (!prompt(p, name, doubled))
            return 0;
    }
    output[p.written] = '\0';
    if (p.written == 0)
        return 0;
    return p.substituted ? -p.written : p.written;
}

int vqlppname(ClientContext *ctx, const char *text, int32_t length, UndefinedName **head)
{
    const char define = ctx->special.define;
    const char escape = ctx->special.escape;
    if (length <= 0 || text == nullptr || (define == '\0' && escape == '\0') || !ctx->set.scan)
        return 0;
    const char *in = text;
    const char *end = text + length;
    while (in < end) {
        if (escape != '\0' && *in == escape) {
            in += 2;
            continue;
        }
        if (define == '\0' || *in != define) {
            in++;
            continue;
        }
        in++;
        bool permanent = in < end && *in == define;
        if (permanent)
            in++;
        char name[VARIABLE_NAME_LIMIT + 1];
        in = vqlsym(ctx, name, in, 1);
        if (name[0] == '\0')
            return 1;
        if (vqlgsv(ctx, name) != nullptr)
            continue;

        auto *node = static_cast<UndefinedName *>(vqlaloe(ctx, sizeof(UndefinedName)));
        size_t n = std::strlen(name);
        char *copy = node != nullptr ? static_cast<char *>(vqlaloe(ctx, n + 1)) : nullptr;
        if (copy == nullptr) {
            vqlfre(ctx, node);
            return 1;
        }
        std::memcpy(copy, name, n + 1);
        node->name = copy;
        node->permanent = permanent ? 1 : 0;
        node->next = nullptr;

        UndefinedName **link = head;
        while (*link != nullptr && std::strcmp((*link)->name, copy) != 0)
            link = &(*link)->next;
        if (*link != nullptr) {
            UndefinedName *old = *link;
            node->permanent |= old->permanent;
            node->next = old->next;
            *link = node;
            vqlfre(ctx, old->name);
            vqlfre(ctx, old);
        } else {
            *link = node;
        }
    }
    return 0;
}

void vqlppnamefree(ClientContext *ctx, UndefinedName **head)
{
    while (*head != nullptr) {
        UndefinedName *next = (*head)->next;
        vqlfre(ctx, (*head)->name);
        vqlfre(ctx, *head);
        *head = next;
    }
}
