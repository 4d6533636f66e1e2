/*
** EDIT: runs the editor named by _EDITOR (vi when it is undefined) on a
** named file, or on the buffer being edited: the buffer is saved into the
** EDITFILE work file, the editor runs, and GET loads the file back.
**
** The work file has a fixed, predictable name, so it is made owner-only and
** never through a symbolic link before SAVE writes it.  The editor gets the
** file name as an argument of its own, never through a shell.
*/
#include <cstdio>
#include <cstring>

#include "vqlctx.h"
#include "driver/vqlcmdtab.h"
#include "foundation/svqlwrk.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfop.h"
#include "foundation/vqlstr.h"
#include "state/vqledt.h"
#include "state/vqlvar.h"

namespace {

constexpr uint32_t kNameSize = 513;
constexpr uint32_t kCommandSize = 5000;

int cannotEdit(ClientContext *ctx)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 645, 0);
    vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 646, 0);
    return 0;
}

} // namespace

int vqledt(ClientContext *ctx, const char *text)
{
    char argument[kNameSize];
    std::snprintf(argument, sizeof argument, "%s", vqlwsk(ctx, text != nullptr ? text : ""));
    vqltrw(ctx, argument);
    bool named = argument[0] != '\0';

    char file[kNameSize];
    uint32_t length;
    if (named) {
        if (!svqlfnvc(ctx->os, argument, FNV_EDIT)) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 556, 0);
            vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 646, 0);
            return 0;
        }
        length = svqledx(ctx->os, file, sizeof file, argument, ctx->suffix);
    } else {
        length = svqledx(ctx->os, file, sizeof file, ctx->editFileName != nullptr ? ctx->editFileName : "vqledt.buf",
                         ctx->suffix);
    }
    /* Only a complete name is used: a partly expanded one could name another
    ** file. */
    if (length == 0 || file[0] == '\0')
        return cannotEdit(ctx);

    char editor[kCommandSize];
    SubstitutionVariable *v = vqlgsv(ctx, "_EDITOR");
    if (v != nullptr && v->value != nullptr && v->length > 0 && v->type == VAR_CHAR)
        std::snprintf(editor, sizeof editor, "%.*s", static_cast<int>(v->length), v->value);
    else
        std::snprintf(editor, sizeof editor, "%s", "vi");
    if (std::strlen(editor) + 1 + std::strlen(file) >= kCommandSize)
        return cannotEdit(ctx);

    if (named) {
        if (svqledb(ctx->os) != 0)
            return cannotEdit(ctx);
        if (svqledr(ctx, editor, file) != 0)
            return cannotEdit(ctx);
        return svqleda(ctx->os, nullptr, 1) != 0 ? cannotEdit(ctx) : 1;
    }

    if (ctx->lineCount == 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 107, 0);
        return 0;
    }
    if (svqlwrkprep(ctx, file) != 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 110, 1, file);
        vqlsef(ctx);
        return 0;
    }
    char save[kNameSize + 16];
    std::snprintf(save, sizeof save, "\"%s\" replace", file);
    if (!vqlcsv(ctx, save))
        return 0;
    if (svqledb(ctx->os) != 0)
        return cannotEdit(ctx);
    if (svqledr(ctx, editor, file) != 0)
        return cannotEdit(ctx);
    char get[kNameSize + 4];
    std::snprintf(get, sizeof get, "\"%s\"", file);
    int result = vqlget(ctx, get);
    if (svqleda(ctx->os, nullptr, 0) != 0)
        return cannotEdit(ctx);
    return result;
}
