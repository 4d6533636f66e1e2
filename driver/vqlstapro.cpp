/*
** The profiles (vqlstaprofiles), at start-up and after every CONNECT: the
** user profile login.sql is pushed, the program's own report columns get
** their COLUMN settings, and the site profile is pushed last, so that it
** runs first.  The pushes run in the silent start mode: a profile that is
** not found is passed over without a word.
*/
#include <cstdio>
#include <cstring>

#include "vqlctx.h"
#include "driver/vqlcmdtab.h"
#include "driver/vqldrv.h"
#include "driver/vqlsta.h"

namespace {

constexpr const char *kBuiltinColumnFormats[] = {
    "ROWLABEL FORMAT A15",
    "LINE/COL FORMAT A8",
    "ERROR FORMAT A65 WORD_WRAPPED",
    "name_col_quillet_show_sga FORMAT a24",
    "units_col_quillet_show_sga FORMAT a15",
    "name_col_quillet_show_param FORMAT a36 HEADING NAME",
    "value_col_quillet_show_param FORMAT a30 HEADING VALUE",
    "NAME_COL_QUILLET_SHOW_SPPARAM FORMAT a29 word_wrapped HEADING NAME",
    "VALUE_COL_QUILLET_SHOW_SPPARAM FORMAT a28 word_wrapped HEADING VALUE",
    "SID_COL_QUILLET_SHOW_SPPARAM FORMAT a8 word_wrapped HEADING SID",
    "origname_quillet_show_recyc FORMAT a16 HEADING 'ORIGINAL NAME'",
    "objectname_quillet_show_recyc FORMAT a30 HEADING 'RECYCLEBIN NAME'",
    "objtype_quillet_show_recyc FORMAT a12 HEADING 'OBJECT TYPE'",
    "droptime_quillet_show_recyc FORMAT a19 HEADING 'DROP TIME'",
    "id_quillet_exp FORMAT 990 HEADING i",
    "parent_id_quillet_exp FORMAT 990 HEADING p",
    "plan_quillet_exp FORMAT a60",
    "object_node_quillet_exp FORMAT a8",
    "other_tag_quillet_exp FORMAT a29",
    "other_quillet_exp FORMAT a44",
    "result_quillet_xquery HEADING 'Result Sequence'",
    "NAME_COL_QUILLET_SHOW_EDITION FORMAT a30 word_wrapped HEADING EDITION",
    "NAME_COL_QUILLET_PDB_CONTAINER FORMAT a30 word_wrapped HEADING CON_NAME",
    "NAME_COL_QUILLET_PDB_CONTAINERID FORMAT a30 word_wrapped HEADING CON_ID",
    "NAME_COL_QUILLET_PDB_CON_ID HEADING 'CON_ID'",
    "NAME_COL_QUILLET_PDB_NAME FORMAT A30 word_wrapped HEADING CON_NAME",
    "NAME_COL_QUILLET_PDB_OPEN_MODE FORMAT A10 HEADING 'OPEN MODE'",
    "NAME_COL_QUILLET_PDB_RESTRICTED FORMAT A10 HEADING 'RESTRICTED'",
    "NAME_COL_PDB_APP_ROOT FORMAT A4 word_wrapped HEADING 'APP|ROOT'",
    "NAME_COL_PDB_APP_PDB FORMAT A3 word_wrapped HEADING 'APP|PDB'",
    "NAME_COL_PDB_APP_SEED FORMAT A4 word_wrapped HEADING 'APP|SEED'",
    "NAME_COL_PDB_PROXY_PDB FORMAT A3 word_wrapped HEADING 'PXY|PDB'",
    "NAME_COL_PDBD_NAME FORMAT A28 word_wrapped HEADING CON_NAME",
    "NAME_COL_PDBD_CON_ID format 9999 HEADING 'CONID'",
    "NAME_COL_PDB_APP_ROOT_CLONE FORMAT A5 word_wrapped HEADING 'APP|ROOT|CLONE'",
    "NAME_COL_PDBD_RESTRICTED FORMAT A4 HEADING 'REST'",
    "NAME_COL_PDB_APP_ROOT_CON_ID FORMAT 9999 HEADING 'APP|ROOT|CONID'",
};
static_assert(sizeof kBuiltinColumnFormats / sizeof kBuiltinColumnFormats[0] == 37);

} // namespace

void vqlstaprofiles(ClientContext *ctx)
{
    char saved[COMMAND_NAME_SIZE];
    std::memcpy(saved, ctx->commandName, sizeof saved);
    std::snprintf(ctx->commandName, sizeof ctx->commandName, "%s", "sstart");
    if (!ctx->webEdition && vqlcmxtlg(ctx, ctx->commandRegistry) && ctx->runProfiles)
        vqlsta(ctx, svqldrvl(ctx));
    for (const char *format : kBuiltinColumnFormats)
        vqlcol(ctx, format);
    if (ctx->runProfiles) {
        char site[64];
        vqlsta(ctx, svqldrvgl(ctx, site, sizeof site));
    }
    std::memcpy(ctx->commandName, saved, sizeof saved);
}
