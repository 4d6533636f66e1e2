/*
** SAVE: writes the lines of the buffer being edited into a file, creating
** it (the default), replacing it or appending to it.  A file saved from the
** SQL buffer ends with a line "/", which GET drops again.
*/
#include <cstdio>
#include <cstring>

#include "vqlctx.h"
#include "driver/vqlcmdtab.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlfop.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlstr.h"
#include "state/vqledt.h"

namespace {

// Parses an optional FILE, a name and an optional mode, then opens the file accordingly and writes
// the indexed lines of the working text to it. The name buffer is shared between the two steps: it
// goes in as typed and comes back as the name that was opened, which the messages then show.
// Parsing finishes before a file is touched, so a malformed command creates or changes none.
constexpr uint32_t kNameSize = 513;
constexpr KeywordEntry kFile[] = {{"file", 0}, {nullptr, 0}};
// One-based positions in kModes, as vqlkwd returns them. They must follow the order of that table
// and are translated by modeOfRow.
enum : int { ROW_APPEND = 1, ROW_CREATE, ROW_REPLACE };
constexpr KeywordEntry kModes[] = {{"append", 2}, {"create", 2}, {"replace", 3}, {nullptr, 0}};

bool endsWord(char c)
{
    return c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int modeOfRow(int row)
{
    return row == ROW_APPEND ? SAVE_APPEND : row == ROW_REPLACE ? SAVE_REPLACE : SAVE_CREATE;
}

} // namespace

int vqlcsvsavfil(ClientContext *ctx, char *name, uint32_t size, int mode)
{
    if (ctx->lineCount == 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 107, 0);
        return 0;
    }
    // vqlfop writes the opened name into name, so the typed one is kept apart. The second open of
    // APPEND and CREATE must start from the typed name again.
    char given[kNameSize];
    std::snprintf(given, sizeof given, "%s", name);
    FileHandleRecord record{};
    switch (mode) {
    case SAVE_APPEND:
        if (!vqlfop(ctx, given, ctx->suffix, FOP_APPEND, FOP_DIR_WRITE, &record, name, size)) {
            vqlfcl(ctx, &record);
            record = FileHandleRecord{};
            // Set after the reset, which would clear it, and before the open that receives the
            // record.
            record.replaceWhole = 1;
            if (!vqlfop(ctx, given, ctx->suffix, FOP_WRITE_REPLACE, FOP_DIR_WRITE, &record, name, size)) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 109, 1, name);
                vqlsef(ctx);
                vqlfcl(ctx, &record);
                return 0;
            }
        }
        break;
    case SAVE_CREATE: {
        FileHandleRecord probe{};
        // Success means that the file exists, so CREATE stops here. Otherwise it continues into
        // the same open as REPLACE.
        if (vqlfop(ctx, given, ctx->suffix, FOP_READ, FOP_DIR_READ, &probe, name, size)) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 540, 1, name);
            vqlfcl(ctx, &probe);
            return 0;
        }
        vqlfcl(ctx, &probe);
        [[fallthrough]];
    }
    default:
        record.replaceWhole = 1;
        if (!vqlfop(ctx, given, ctx->suffix, FOP_WRITE_REPLACE, FOP_DIR_WRITE, &record, name, size)) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 110, 1, name);
            vqlsef(ctx);
            vqlfcl(ctx, &record);
            return 0;
        }
        break;
    }
    // Each line is printed up to its NUL. It is passed as an argument and not as the format, so a
    // % in the text is written unchanged.
    for (uint32_t i = 0; i < ctx->lineCount; i++)
        vqlfmtf(ctx, record.file, CHANNEL_OUTPUT, "%s\n", ctx->bufferLines[i].start);
    // Buffers with another name get no closing "/" line.
    if (std::strcmp(ctx->currentBufferName, ctx->sqlBufferName) == 0)
        vqlfmtf(ctx, record.file, CHANNEL_OUTPUT, "%s", "/\n");
    // The close is checked because buffered output can fail as late as this; such a save is
    // reported as failed even though all lines were handed over.
    if (!vqlfcl(ctx, &record)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 111, 1, name);
        vqlsef(ctx);
        return 0;
    }
    return 1;
}

int vqlcsv(ClientContext *ctx, const char *text)
{
    const char *p = vqlwsk(ctx, text != nullptr ? text : "");
    if (*p == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 105, 0);
        return 0;
    }
    uint32_t consumed = 0;
    /* FILE is the keyword only as a word of its own: "file.sql" is a name,
    ** not the keyword before a hidden ".sql". */
    if (vqlkwd(ctx, p, kFile, &consumed) > 0 && endsWord(p[consumed]))
        p += consumed;
    p = vqlwsk(ctx, p);
    // SAVE REPLACE has a mode where the name belongs and is refused, while replace.sql passes as a
    // name because a dot does not end the word.
    if (*p == '\0' || (vqlkwd(ctx, p, kModes, &consumed) > 0 && endsWord(p[consumed]))) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 108, 0);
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
    int mode = SAVE_CREATE;
    if (*rest != '\0') {
        int row = vqlkwd(ctx, rest, kModes, &consumed);
        // An unknown word is refused, and so is anything after a valid mode, as in "x replace y".
        if (row <= 0 || *vqlwsk(ctx, rest + consumed) != '\0') {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 116, 0);
            return 0;
        }
        mode = modeOfRow(row);
    }
    if (!vqlcsvsavfil(ctx, name, sizeof name, mode))
        return 0;
    // The confirmation depends on the mode asked for, so an APPEND that had to create its file
    // still reports 113.
    uint32_t number = mode == SAVE_APPEND ? 113 : mode == SAVE_REPLACE ? 117 : 114;
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, number, 2, "file", name);
    return 1;
}
