/*
** Preparing a session that has just begun: the credentials kept in the
** session record, _USER and _PRIVILEGE, and the per-connection settings;
** then the profiles and the built-in COLUMN settings after CONNECT.
**
** STAND-IN parts: the _USER query needs the internal statement runner,
** SERVEROUTPUT, APPINFO, the NLS adoption, the connect identifier,
** ERRORLOGGING's properties, START and COLUMN are not built yet.  Until they
** are, _USER is the upper-cased user name (the answer the query's failure
** road gives too), and those settings are not sent.
*/
#include <cstring>

#include "exec/vqlcid.h"
#include "driver/vqlcmdtab.h"
#include "exec/vqlcon.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "exec/vqlexec.h"
#include "exec/vqlses.h"
#include "foundation/vqlstr.h"

namespace {

struct PrivilegeName {
    uint32_t bit;
    const char *user;
    const char *privilege;
};

constexpr PrivilegeName kPrivilegeNames[] = {
    {SESMODE_SYSDBA, "SYS", "AS SYSDBA"},          {SESMODE_SYSOPER, "PUBLIC", "AS SYSOPER"},
    {SESMODE_SYSSTG, "SYS", "AS SYSSTG"},          {SESMODE_SYSBACKUP, "SYSBACKUP", "AS SYSBACKUP"},
    {SESMODE_SYSSBY, "SYSSBY", "AS SYSSBY"},       {SESMODE_SYSKM, "SYSKM", "AS SYSKM"},
    {SESMODE_SYSCLU, "SYSCLU", "AS SYSCLU"},
};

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

void setUserText(ClientContext *ctx, const char *text)
{
    size_t n = std::strlen(text);
    if (n >= sizeof ctx->set.userVariableText)
        n = sizeof ctx->set.userVariableText - 1;
    std::memcpy(ctx->set.userVariableText, text, n);
    ctx->set.userVariableText[n] = '\0';
}

uint32_t sessionKind(const SessionRecord *s)
{
    return s->state & 0xF;
}

} // namespace

int vqlcongun(ClientContext *ctx, const char *user)
{
    SessionRecord *s = ctx->session;
    if (user == nullptr || user[0] == '\0') {
        setUserText(ctx, "");
        vqldf1(ctx, "_USER", "");
        vqldf1(ctx, "_PRIVILEGE", "");
        return 1;
    }
    uint32_t kind = sessionKind(s);
    bool privileged = (s->mode & SESMODE_PRIVILEGED) != 0;
    if (kind != SESSION_IDLE_INSTANCE && kind != SESSION_PRELIMINARY && !privileged) {
        /* The query's failure road: the user name as given, in upper case. */
        setUserText(ctx, user);
        size_t n = std::strlen(ctx->set.userVariableText);
        if (n > 512)
            n = 512;
        vqlcca(ctx, ctx->set.userVariableText, static_cast<uint32_t>(n), CASE_UPPER);
        vqldf1(ctx, "_USER", ctx->set.userVariableText);
        vqldf1(ctx, "_PRIVILEGE", "");
        return 1;
    }
    for (const PrivilegeName &p : kPrivilegeNames)
        if (s->mode & p.bit) {
            setUserText(ctx, p.user);
            vqldf1(ctx, "_USER", p.user);
            vqldf1(ctx, "_PRIVILEGE", p.privilege);
            return 1;
        }
    return 1;
}

int vqlconset(ClientContext *ctx)
{
    SessionRecord *s = ctx->session;
    if (!vqlsesconnected(s))
        return 0;
    /* The read-only probe is for releases before 9.2; every release this
    ** library talks to is later. */
    s->readOnlyDatabase = 0;
    return 1;
}

int vqlcntset(ClientContext *ctx, char *user, char *password, char *edition, const char *)
{
    SessionRecord *s = ctx->session;
    if (!vqlsesconnected(s))
        return 0;
    ctx->sqlcode = 0;
    vqlsesaut(ctx, s, user, static_cast<uint32_t>(std::strlen(user)), password,
              password != nullptr ? static_cast<uint32_t>(std::strlen(password)) : 0, edition,
              static_cast<uint32_t>(std::strlen(edition)));
    if (!vqlcongun(ctx, user))
        return 0;
    vqlciddef(ctx);
    uint32_t kind = sessionKind(s);
    if (kind == SESSION_IDLE_INSTANCE || kind == SESSION_PRELIMINARY) {
        vqldf1(ctx, "_Z_VERSION", "");
        vqldf1(ctx, "_Z_RELEASE", "");
        return 1;
    }
    if (!vqlconset(ctx))
        return 0;
    s->connectedBefore = 1;
    return 1;
}

void vqlconsfiles(ClientContext *ctx)
{
    if (!vqlsesconnected(ctx->session) || !ctx->compatAtLeast10)
        return;
    vqlconsfiles2(ctx);
}

void vqlconsfiles2(ClientContext *ctx)
{
    /* STAND-IN: START and COLUMN are not built yet.  The profiles are not
    ** pushed and the built-in formats not applied; handing them to the
    ** stand-in handlers would only print that those commands are missing. */
    (void)ctx;
    (void)kBuiltinColumnFormats;
}
