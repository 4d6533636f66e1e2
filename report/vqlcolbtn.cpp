/*
** The COLUMN settings of the system's own queries: the columns of the plan
** and XQUERY reports, SHOW SGA, SHOW PARAMETERS and SPPARAMETERS, SHOW
** RECYCLEBIN, SHOW EDITION and the container listings name their columns
** with fixed aliases, and these commands give those aliases their headings
** and formats.  They run after every connect and at start-up through the
** COLUMN handler, as typed commands would; a second run finds each record
** in place and replaces it there, so the list does not grow.
*/
#include <iterator>

#include "report/vqlcol.h"

const char *const BuiltinColumnFormats[] = {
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
static_assert(std::size(BuiltinColumnFormats) == BUILTIN_COLUMN_FORMAT_COUNT);

void vqlcolbuiltin(ClientContext *ctx)
{
    for (const char *command : BuiltinColumnFormats)
        vqlcol(ctx, command);
}
