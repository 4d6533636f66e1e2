/*
** Preparing a session that has just begun: the credentials kept in the
** session record, _USER and _PRIVILEGE, and the per-connection settings
** (SERVEROUTPUT, the session's language, APPINFO), ending with a commit so
** that the session's work starts in a transaction of its own; then the
** profiles and the built-in COLUMN settings after CONNECT.
**
** STAND-IN part: ERRORLOGGING's properties are not built yet and are not
** reset here.
*/
#include <cstring>

#include "admin/vqladm.h"
#include "exec/vqlcid.h"
#include "driver/vqlini.h"
#include "driver/vqlcmdtab.h"
#include "driver/vqlsta.h"
#include "exec/vqlcon.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlpoe.h"
#include "exec/vqlexec.h"
#include "exec/vqlses.h"
#include "exec/vqlsop.h"
#include "exec/vqlstm.h"
#include "foundation/vqlstr.h"
#include "vqlzdx.h"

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

/* The server's name for the session's user; DECODE keeps a light-weight
** application user's name in place of its no-user placeholder. */
constexpr char kUserQuery[] =
    "SELECT DECODE(USER, 'XS$NULL',  XS_SYS_CONTEXT('XS$SESSION','USERNAME'), USER) FROM SYS.DUAL";

/* Define callback of the _USER query: column 1 as text into userVariableText. */
int defineUserText(ClientContext *ctx, StatementContext *statement, void *indicator)
{
    ZDXDefine *define = nullptr;
    CallRequest r{};
    r.opcode = ZOP_DEFINE_BY_POS2;
    r.args.defineByPos2 = {static_cast<ZDXStmt *>(statement->statementHandle),
                           &define,
                           static_cast<ZDXError *>(ctx->handles->error),
                           1,
                           ctx->set.userVariableText,
                           sizeof ctx->set.userVariableText,
                           ZDX_EXT_STRING,
                           indicator,
                           nullptr,
                           nullptr,
                           0};
    return vqlzdx(ctx, &r) == ZDX_SUCCESS ? 1 : 0;
}

/* The failures of the _USER query that end the connection: printed; 1. */
int endsConnection(ClientContext *ctx, int32_t code)
{
    void *errors = ctx->handles->error;
    bool ends = (code == 604 && vqlpoeFndErrorCode(ctx, errors, ZDX_HTYPE_ERROR, ZDX_ERROR, "ZDL-03172")) ||
                ((code == 1017 || code == 65231) && vqlpoeFndErrorCode(ctx, errors, ZDX_HTYPE_ERROR, ZDX_ERROR, "ZDL-02063")) ||
                code == 3172 || code == 12514;
    if (!ends)
        return 0;
    vqlpoepzdxe(ctx, errors, ZDX_HTYPE_ERROR);
    if (code == 1017)
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 235, 0);
    return 1;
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
        int32_t code = 0;
        int16_t indicator = 0;
        ctx->set.userVariableText[0] = '\0';
        if (vqlssti(ctx, kUserQuery, static_cast<uint32_t>(sizeof kUserQuery), STATEMENT_INTERNAL_QUERY, nullptr,
                    nullptr, defineUserText, &indicator, nullptr, nullptr, 1, &code, 1)) {
            if (indicator == -1)
                ctx->set.userVariableText[0] = '\0';
            ctx->set.userVariableText[sizeof ctx->set.userVariableText - 1] = '\0';
            vqldf1(ctx, "_USER", ctx->set.userVariableText);
            vqldf1(ctx, "_PRIVILEGE", "");
            return 1;
        }
        if (endsConnection(ctx, code))
            return 0;
        /* Any other failure: the user name as given, in upper case. */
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
    /* SET SERVEROUTPUT ON given before the first connection takes effect
    ** now; every later connection starts with it off. */
    if (!s->connectedBefore && (s->mode & SESMODE_PRIVILEGED) == 0) {
        if (!vqlsopset(ctx, ctx->set.serverOutput.on, ctx->set.serverOutput.size))
            vqlsopinit(ctx);
    } else {
        vqlsopinit(ctx);
    }
    vqlserclear(ctx);
    vqlinls(ctx);
    if (AppInfoStack *stack = ctx->appInfoStack) {
        if ((s->mode & SESMODE_PRIVILEGED) != 0) {
            stack->on = 0;
        } else {
            int32_t depth = ctx->scriptDepth;
            const char *script = depth >= 0 ? ctx->inputFrames[depth].scriptName : nullptr;
            if (!vqlaiset(ctx, stack, static_cast<int>(stack->on), script, static_cast<uint32_t>(depth + 1)))
                stack->on = 0;
        }
    }
    return 1;
}

int vqlcntset(ClientContext *ctx, char *user, char *password, char *edition, const char *)
{
    SessionRecord *s = ctx->session;
    if (!vqlsesconnected(s))
        return 0;
    ctx->sqlcode = 0;
    /* The instance of the new session is asked its kind afresh. */
    ctx->instanceTypeCache = 0;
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
    vql3com(ctx);
    return 1;
}

void vqlconsfiles(ClientContext *ctx)
{
    if (!vqlsesconnected(ctx->session) || !ctx->compatAtLeast10)
        return;
    int32_t depth = ctx->scriptDepth;
    vqlconsfiles2(ctx);
    /* The profiles run without echo; the script stack puts ECHO back when
    ** it returns to this depth. */
    if (ctx->scriptDepth > depth && ctx->savedEchoDepth == -2) {
        ctx->savedEchoDepth = depth;
        ctx->savedEcho = ctx->set.echo;
        ctx->set.echo = 0;
    }
}

void vqlconsfiles2(ClientContext *ctx)
{
    vqlstaprofiles(ctx);
}
