/*
** The COLUMN settings of the system's own queries: the columns of the plan
** and XQUERY reports, SHOW SGA, SHOW PARAMETERS and SPPARAMETERS, SHOW
** RECYCLEBIN, SHOW EDITION and the container listings name their columns
** with fixed aliases, and these commands give those aliases their headings
** and formats.  They run after every connect and at start-up, each as the
** typed command would (merged into a record the user gave the same name);
** a second run finds each record in place and replaces it there, so the
** list does not grow.  They are kept twice: as the commands, the reference,
** and already read, which is what runs, so that start-up and connect do not
** read the same 37 commands every time; a unit test holds the two equal.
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

const ColumnSetting BuiltinColumnSettings[] = {
    {"ROWLABEL", "A15", nullptr, COLFMT_WRAP_UNSET},
    {"LINE/COL", "A8", nullptr, COLFMT_WRAP_UNSET},
    {"ERROR", "A65", nullptr, COLFMT_WORD_WRAPPED},
    {"name_col_quillet_show_sga", "a24", nullptr, COLFMT_WRAP_UNSET},
    {"units_col_quillet_show_sga", "a15", nullptr, COLFMT_WRAP_UNSET},
    {"name_col_quillet_show_param", "a36", "NAME", COLFMT_WRAP_UNSET},
    {"value_col_quillet_show_param", "a30", "VALUE", COLFMT_WRAP_UNSET},
    {"NAME_COL_QUILLET_SHOW_SPPARAM", "a29", "NAME", COLFMT_WORD_WRAPPED},
    {"VALUE_COL_QUILLET_SHOW_SPPARAM", "a28", "VALUE", COLFMT_WORD_WRAPPED},
    {"SID_COL_QUILLET_SHOW_SPPARAM", "a8", "SID", COLFMT_WORD_WRAPPED},
    {"origname_quillet_show_recyc", "a16", "ORIGINAL NAME", COLFMT_WRAP_UNSET},
    {"objectname_quillet_show_recyc", "a30", "RECYCLEBIN NAME", COLFMT_WRAP_UNSET},
    {"objtype_quillet_show_recyc", "a12", "OBJECT TYPE", COLFMT_WRAP_UNSET},
    {"droptime_quillet_show_recyc", "a19", "DROP TIME", COLFMT_WRAP_UNSET},
    {"id_quillet_exp", "990", "i", COLFMT_WRAP_UNSET},
    {"parent_id_quillet_exp", "990", "p", COLFMT_WRAP_UNSET},
    {"plan_quillet_exp", "a60", nullptr, COLFMT_WRAP_UNSET},
    {"object_node_quillet_exp", "a8", nullptr, COLFMT_WRAP_UNSET},
    {"other_tag_quillet_exp", "a29", nullptr, COLFMT_WRAP_UNSET},
    {"other_quillet_exp", "a44", nullptr, COLFMT_WRAP_UNSET},
    {"result_quillet_xquery", nullptr, "Result Sequence", COLFMT_WRAP_UNSET},
    {"NAME_COL_QUILLET_SHOW_EDITION", "a30", "EDITION", COLFMT_WORD_WRAPPED},
    {"NAME_COL_QUILLET_PDB_CONTAINER", "a30", "CON_NAME", COLFMT_WORD_WRAPPED},
    {"NAME_COL_QUILLET_PDB_CONTAINERID", "a30", "CON_ID", COLFMT_WORD_WRAPPED},
    {"NAME_COL_QUILLET_PDB_CON_ID", nullptr, "CON_ID", COLFMT_WRAP_UNSET},
    {"NAME_COL_QUILLET_PDB_NAME", "A30", "CON_NAME", COLFMT_WORD_WRAPPED},
    {"NAME_COL_QUILLET_PDB_OPEN_MODE", "A10", "OPEN MODE", COLFMT_WRAP_UNSET},
    {"NAME_COL_QUILLET_PDB_RESTRICTED", "A10", "RESTRICTED", COLFMT_WRAP_UNSET},
    {"NAME_COL_PDB_APP_ROOT", "A4", "APP|ROOT", COLFMT_WORD_WRAPPED},
    {"NAME_COL_PDB_APP_PDB", "A3", "APP|PDB", COLFMT_WORD_WRAPPED},
    {"NAME_COL_PDB_APP_SEED", "A4", "APP|SEED", COLFMT_WORD_WRAPPED},
    {"NAME_COL_PDB_PROXY_PDB", "A3", "PXY|PDB", COLFMT_WORD_WRAPPED},
    {"NAME_COL_PDBD_NAME", "A28", "CON_NAME", COLFMT_WORD_WRAPPED},
    {"NAME_COL_PDBD_CON_ID", "9999", "CONID", COLFMT_WRAP_UNSET},
    {"NAME_COL_PDB_APP_ROOT_CLONE", "A5", "APP|ROOT|CLONE", COLFMT_WORD_WRAPPED},
    {"NAME_COL_PDBD_RESTRICTED", "A4", "REST", COLFMT_WRAP_UNSET},
    {"NAME_COL_PDB_APP_ROOT_CON_ID", "9999", "APP|ROOT|CONID", COLFMT_WRAP_UNSET},
};
static_assert(std::size(BuiltinColumnSettings) == BUILTIN_COLUMN_FORMAT_COUNT);

void vqlcolbuiltin(ClientContext *ctx)
{
    /* A record this pass adds goes to the head of the list with a name of
    ** the table and no alias, and the table's names differ from one another
    ** (a unit test holds them apart), so the records added so far never
    ** answer to a later row: the lookup starts after them. */
    uint32_t added = 0;
    for (const ColumnSetting &setting : BuiltinColumnSettings) {
        bool isNew = false;
        vqlcolsetting(ctx, &setting, added, &isNew);
        added += isNew ? 1 : 0;
    }
}
