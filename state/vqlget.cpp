/*
** GET: replaces the lines of the buffer being edited by those of a file and
** lists them.  A last line "/" (or "." in a Kavel block) is dropped, and the
** first statement word of the file decides whether the buffer holds a Kavel
** block.  The lines read are never offered to the command history: they do
** not come from the primary input.  A line longer than the buffer keeps its
** head; the rest of it is passed over.
*/
#include <cstring>

#include "vqlctx.h"
#include "driver/vqlcmdtab.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfop.h"
#include "foundation/vqlinp.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlstr.h"
#include "state/vqlbuf.h"
#include "state/vqledt.h"

namespace {

constexpr uint32_t kNameSize = 513;
constexpr uint32_t kLineSize = 5000;
constexpr KeywordEntry kFile[] = {{"file", 0}, {nullptr, 0}};
constexpr KeywordEntry kChoices[] = {{"list", 0}, {"nolist", 0}, {nullptr, 0}};

enum class Tracking { Looking, WaitHash, WaitCommentEnd, Done };

void track(ClientContext *ctx, Tracking &state, const char *line)
{
    switch (state) {
    case Tracking::Done:
        return;
    case Tracking::WaitHash:
        if (std::strcmp(line, "#") == 0)
            state = Tracking::Looking;
        return;
    case Tracking::WaitCommentEnd:
        if (std::strstr(line, "*/") != nullptr)
            state = Tracking::Looking;
        return;
    case Tracking::Looking:
        break;
    }
    uint32_t row = 0, consumed = 0;
    if (!vqlcmxkwd(ctx, ctx->commandRegistry, line, &row, &consumed))
        return;
    switch (vqlcmxcmdflg(ctx, ctx->commandRegistry, static_cast<int32_t>(row)) & 0xF0) {
    case 0x10:
        ctx->kavelBlock = 0;
        state = Tracking::Done;
        break;
    case 0x20:
        ctx->kavelBlock = 1;
        state = Tracking::Done;
        break;
    case 0x40:
        state = Tracking::WaitHash;
        break;
    case 0x80:
        if (std::strstr(line, "*/") == nullptr)
            state = Tracking::WaitCommentEnd;
        break;
    default:
        break;
    }
}

} // namespace

int vqlgetfil(ClientContext *ctx, const char *name, int list)
{
    char expanded[kNameSize];
    FileHandleRecord record{};
    if (!vqlfop(ctx, name, ctx->suffix, FOP_READ, FOP_DIR_READ, &record, expanded, sizeof expanded)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 160, 1, expanded[0] != '\0' ? expanded : name);
        vqlsef(ctx);
        vqlfcl(ctx, &record);
        return 0;
    }
    auto *line = static_cast<char *>(vqlaloe(ctx, kLineSize));
    if (line == nullptr) {
        vqlfcl(ctx, &record);
        return 0;
    }
    ctx->lineCount = 0;
    ctx->bufferEnd = ctx->bufferText;
    int result = 1;
    uint32_t read = 0;
    uint64_t unfitRun = 0;
    Tracking state = Tracking::Looking;
    for (;;) {
        uint32_t length = 0, status = 0;
        int failed = vqlinp(ctx, line, kLineSize, &length, nullptr, 0, INPUT_MODE_LINE, record.file, &status);
        bool cut = failed && status == INPUT_STATUS_NO_NEWLINE && length + 1 >= kLineSize;
        if (failed && status == INPUT_STATUS_NO_NEWLINE)
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 161, 1, static_cast<int>(ctx->lineCount + 1));
        else if (failed)
            break;
        if (length > 0 && line[length - 1] == '\n')
            line[--length] = '\0';
        if (!vqlins(ctx, line, static_cast<int32_t>(ctx->lineCount))) {
            result = 0;
            break;
        }
        read++;
        track(ctx, state, line);
        /* The rest of a line that did not fit is passed over, never made
        ** lines of its own; a file that yields no line that fits ends here. */
        if (!cut) {
            unfitRun = 0;
        } else {
            unfitRun += length;
            if (vqlinpskip(ctx, record.file, &unfitRun, &status) != INPUT_SKIP_LINE_END)
                break;
        }
    }
    vqlfre(ctx, line);
    /* Reading a file is no end of the user's input. */
    ctx->endOfInput = 0;
    if (!vqlfcl(ctx, &record)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 162, 1, expanded);
        vqlsef(ctx);
        result = 0;
    }
    if (read > 0 && ctx->lineCount > 0) {
        const char *last = ctx->bufferLines[ctx->lineCount - 1].start;
        if (std::strcmp(last, "/") == 0 || (ctx->kavelBlock && std::strcmp(last, ".") == 0)) {
            ctx->currentLine = static_cast<int32_t>(ctx->lineCount - 1);
            vqlcde(ctx, "");
        }
    }
    if (list == GET_LIST)
        vqllis(ctx, "");
    return result;
}

int vqlget(ClientContext *ctx, const char *text)
{
    const char *p = vqlwsk(ctx, text != nullptr ? text : "");
    if (*p == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 105, 0);
        return 0;
    }
    uint32_t consumed = 0;
    /* FILE is the keyword only as a word of its own: "file.sql" is a name,
    ** not the keyword before a hidden ".sql". */
    if (vqlkwd(ctx, p, kFile, &consumed) > 0 && (p[consumed] == '\0' || p[consumed] == ' ' || p[consumed] == '\t'))
        p += consumed;
    p = vqlwsk(ctx, p);
    if (*p == '\0' || (vqlkwd(ctx, p, kFile, &consumed) > 0 && *vqlwsk(ctx, p + consumed) == '\0') ||
        (vqlkwd(ctx, p, kChoices, &consumed) > 0 && *vqlwsk(ctx, p + consumed) == '\0')) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 105, 0);
        return 0;
    }
    char name[kNameSize];
    int ok = 0;
    const char *rest = vqlstr(ctx, name, sizeof name, p, &ok);
    if (!ok || name[0] == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 105, 0);
        return 0;
    }
    rest = vqlwsk(ctx, rest);
    int list = GET_LIST;
    if (*rest != '\0') {
        int row = vqlkwd(ctx, rest, kChoices, &consumed);
        if (row <= 0 || *vqlwsk(ctx, rest + consumed) != '\0') {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 423, 0);
            return 0;
        }
        list = row == 1 ? GET_LIST : GET_NOLIST;
    }
    return vqlgetfil(ctx, name, list);
}
