/*
** The COLUMN settings of the system's own queries: the columns of the plan
** and XQUERY reports, SHOW SGA, SHOW PARAMETERS and SPPARAMETERS, SHOW
** RECYCLEBIN, SHOW EDITION and the container listings name their columns
** with fixed aliases, and these commands give those aliases their headings
** and formats.  They run after every connect and at start-up, each as the
** typed command would (merged into a record the user gave the same name);
** a second run finds each record in place and replaces it there, so the
** list does not grow.  They are kept already read, so that start-up and
** connect do not read the same 37 commands every time; a unit test holds
** them equal to what COLUMN makes of the commands as typed.
*/
#include <iterator>

#include "report/vqlcol.h"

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
