/*
** Lines that begin with '@' or '@@', run by the line input.  The line goes
** through the substitution pass first; @name is START; @@name names a
** script beside the calling one (or, inside a URL script, a location
** relative to it).
*/
#include <cstdio>
#include <cstring>

#include "vqlctx.h"
#include "driver/vqlcmdtab.h"
#include "driver/vqldrv.h"
#include "driver/vqlpp.h"
#include "driver/vqlsta.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "state/vqlvar.h"

namespace {

// Size of each working buffer with its terminating NUL, so a substituted line or a completed name
// holds at most 4999 bytes.
constexpr uint32_t kWorkSize = 5000;

/* The name as a quoted operand, so that START reads it back whole. */
bool quoted(const char *name, char *out, uint32_t size)
{
    uint32_t n = 0;
    // Even an empty name needs three bytes: two quotes and the NUL.
    if (size < 3)
        return false;
    out[n++] = '"';
    for (const char *p = name; *p != '\0'; p++) {
        // The 2 keeps room for the closing quote and the NUL. With size 5000, a plain name of 4997
        // bytes just fits: at its last byte n is 4997, and 4997 + 1 + 2 is not above 5000. An
        // inner quote is doubled and so costs two bytes: a"b becomes "a""b".
        if (n + (*p == '"' ? 2 : 1) + 2 > size)
            return false;
        if (*p == '"')
            out[n++] = '"';
        out[n++] = *p;
    }
    out[n++] = '"';
    out[n] = '\0';
    return true;
}


/* @@name: 0 when the line input is to return 0, else STA_NEXT_LINE. */
int nestedRelative(ClientContext *ctx, const char *rest, char *work)
{
    const char *p = vqlwsk(ctx, rest);
    if (*p == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 556, 0);
        return 0;
    }
    uint32_t fileLocation = 0;
    // A negative scriptDepth means the primary input, which has no entry in inputFrames. The level
    // is tested here as well because vqluriis answers 0 for any name while commandName is
    // "sstart".
    bool currentIsUrl = ctx->scriptDepth >= 0 && ctx->inputFrames[ctx->scriptDepth].kind == INPUT_URL;
    bool url = vqluriis(ctx, p, 1, &fileLocation) != 0;
    // vqluriis has already reported 916 for a name refused here, so the line ends without a second
    // message.
    if (!url && !currentIsUrl && ((ctx->webEdition && std::strcmp(ctx->commandName, "sstart") != 0) || fileLocation))
        return STA_NEXT_LINE;

    int ok = 0;
    // The arguments become variables 1, 2 and so on before the name is completed, so they stay
    // defined even when the script is then not found.
    p = vqlstr(ctx, work, kWorkSize, p, &ok);
    if (!ok || !vqlstaargs(ctx, p))
        return 0;
    if (url || currentIsUrl) {
        // At the primary input vqlurirel returns 0 and leaves work untouched; a full URL typed
        // there goes on as it stands.
        if (!vqlurirel(ctx, work, kWorkSize) && ctx->scriptDepth >= 0) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 556, 0);
            return STA_NEXT_LINE;
        }
    } else {
        const char *caller = ctx->scriptDepth >= 0 ? ctx->inputFrames[ctx->scriptDepth].scriptName
                                                   : ctx->primaryInput.scriptName;
        switch (svqlstaf(ctx->os, work, kWorkSize, caller)) {
        case 2:
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 778, 0);
            return STA_NEXT_LINE;
        case 1:
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 556, 0);
            return STA_NEXT_LINE;
        default:
            break;
        }
    }
    // vqlsta parses its operand again, and an unquoted name with a space would be split into a
    // name and an argument. The real arguments are not passed on, being defined already.
    char operand[kWorkSize];
    if (!quoted(work, operand, sizeof operand)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 778, 0);
        return STA_NEXT_LINE;
    }
    vqlsta(ctx, operand);
    return STA_NEXT_LINE;
}

} // namespace

int vqlstaline(ClientContext *ctx, const char *line)
{
    auto *work = static_cast<char *>(vqlaloe(ctx, kWorkSize));
    if (work == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 146, 1, static_cast<int>(kWorkSize));
        return NLI_END;
    }
    // The line must hold a character other than white space, since the one after it is read
    // unchecked.
    const char *first = vqlwsk(ctx, line);
    bool doubled = first[1] == '@';
    // Asked before the substitution pass, so a refused line is dropped with its variables
    // unexpanded.
    if (!vqlcmxguard(ctx, "start", doubled ? REFUSED_AT_AT : REFUSED_AT)) {
        vqlfre(ctx, work);
        return STA_NEXT_LINE;
    }
    // One terminator is dropped, and only as the very last byte: with ';' set, "@a;" is passed on
    // with length 2.
    size_t length = std::strlen(line);
    if (length > 0 && ctx->special.sqlTerminator != '\0' && line[length - 1] == ctx->special.sqlTerminator)
        length--;

    uint32_t emptyOk = 0, aborted = 0;
    // One byte less than the buffer is offered, which leaves room for the NUL stored below.
    int32_t n = vqlpp(ctx, line, static_cast<int32_t>(length), work, static_cast<int32_t>(kWorkSize) - 1,
                      &emptyOk, &aborted);
    if (n == 0 && !emptyOk) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 341, 2, static_cast<int>(kWorkSize - 1), 1);
        vqlfre(ctx, work);
        return NLI_TOO_LONG;
    }
    // A negative count is used by its magnitude: -12 puts the NUL at work[12].
    uint32_t written = static_cast<uint32_t>(n < 0 ? -n : n);
    work[written] = '\0';

    const char *at = vqlwsk(ctx, work);
    int result = STA_NEXT_LINE;
    if (*at != '@') {
        vqlsta(ctx, "");  /* an empty result: START without a name */
    } else if (at[1] == '@') {
        // nestedRelative writes the name into work while it reads the operands, so the text after
        // @@ must first move to a buffer of its own.
        char *rest = static_cast<char *>(vqlaloe(ctx, kWorkSize));
        if (rest == nullptr) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 146, 1, static_cast<int>(kWorkSize));
            result = NLI_END;
        } else {
            std::snprintf(rest, kWorkSize, "%s", at + 2);
            result = nestedRelative(ctx, rest, work);
            vqlfre(ctx, rest);
        }
    } else if (ctx->scriptDepth >= SCRIPT_LEVELS - 1) {
        // START fills the frame at scriptDepth + 1, and at this depth the stack has none left.
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 309, 1, SCRIPT_LEVELS);
    } else {
        vqlsta(ctx, vqlwsk(ctx, at + 1));
    }
    vqlfre(ctx, work);
    return result;
}
