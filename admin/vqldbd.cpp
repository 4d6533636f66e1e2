/*
** SHUTDOWN: inside a pluggable database the close of that database; for
** an instance two calls of the legacy stop with the statements that close
** and dismount what the instance serves between them (none after ABORT),
** and then a preliminary session on the stopped instance.
*/
#include "admin/vqldb.h"
#include "driver/vqlcmdtab.h"
#include "exec/vqlcon.h"
#include "exec/vqlses.h"
#include "foundation/vqlerr.h"
#include "platform/legacy/legacy.h"
#include "vqlctx.h"

namespace {

// Mode arguments of legacyShutdown. The keywords choose among the first five; kModeFinal is used
// only for the second call, after the closing statements have run.
constexpr uint32_t kModeNormal = 4, kModeImmediate = 2, kModeAbort = 64, kModeTransactional = 128,
                   kModeTransactionalLocal = 256, kModeFinal = 8;

int32_t run(ClientContext *ctx, const char *text)
{
    uint32_t length = 0;
    while (text[length] != '\0')
        ++length;
    return vqldbcvqlsql(ctx, text, length);
}

/* The statements between the two stop calls, by instance kind; false when
** one failed past what the kind accepts. */
bool closeWhatIsServed(ClientContext *ctx, uint8_t kind)
{
    switch (kind) {
    case INSTANCE_DISKGROUP: {
        // The outcome of disabling the volumes only decides whether message 777 appears; the
        // dismount is attempted either way.
        if (vqloitVolGet(ctx) == VOLUMES_SUPPORTED && run(ctx, "ALTER DISKGROUP ALL DISABLE VOLUME ALL") == 0)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 777, 0);
        int32_t rc = run(ctx, "ALTER DISKGROUP ALL DISMOUNT");
        if (rc == 0)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 775, 0);
        // Error 15100 lets the shutdown go on, but without the success message.
        return rc == 0 || rc == 15100;
    }
    case INSTANCE_KIND4: {
        int32_t rc = run(ctx, "ALTER SYSTEM DISABLE CLIENT ACCESS");
        if (rc == 0)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 697, 0);
        return rc == 0 || rc == 15100;
    }
    case INSTANCE_KIND3:
        if (vqloitVolGet(ctx) == VOLUMES_SUPPORTED && run(ctx, "ALTER DISKGROUP ALL DISABLE VOLUME ALL") == 0)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 777, 0);
        // For this kind no failure holds up the second stop call.
        return true;
    default: {
        int32_t rc = run(ctx, "ALTER DATABASE CLOSE NORMAL");
        if (rc == 0)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 708, 0);
        else if (rc != 1109 && rc != 1507)
            return false;
        // The two accepted errors part here: after 1109 the dismount is still attempted, after
        // 1507 it is skipped. Any other failure of the close has already ended the shutdown.
        if (rc == 1507)
            return true;
        rc = run(ctx, "ALTER DATABASE DISMOUNT");
        if (rc == 0)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 707, 0);
        return rc == 0 || rc == 1507;
    }
    }
}

} // namespace

int vqldbdsh(ClientContext *ctx, const char *text)
{
    // The type is set anew only when the release is at least 12.0, so it is reset here; otherwise
    // a type left from an earlier command could lead into the pluggable branch.
    ctx->containerType = CONTAINER_NONE;
    uint32_t mode = kModeNormal;
    uint8_t count[6] = {};   /* by token - 100 */
    char word[DBA_WORD_SIZE];
    const char *p = text != nullptr ? text : "";
    for (;;) {
        int32_t token = DBA_END;
        p = vqldbcgtk(ctx, p, kShutdownKeywords, &token, word, sizeof word);
        if (token == DBA_END)
            break;
        // Words, numbers and '=' have negative tokens, so this test must come before the token is
        // used as an index.
        if (token < DBA_ABORT || token > DBA_LOCAL) {
            vqldbcppe(ctx, 717);
            return 0;
        }
        uint8_t &seen = count[token - 100];
        // A keyword may appear once, and LOCAL only after TRANSACTIONAL: TRANSACTIONAL LOCAL is
        // accepted, LOCAL TRANSACTIONAL is not.
        if (seen > 0 || (token == DBA_LOCAL && count[DBA_TRANSACTIONAL - 100] == 0)) {
            vqldbcppe(ctx, 715);
            return 0;
        }
        ++seen;
        mode = token == DBA_ABORT       ? kModeAbort
               : token == DBA_IMMEDIATE ? kModeImmediate
               : token == DBA_NORMAL    ? kModeNormal
               : token == DBA_LOCAL     ? kModeTransactionalLocal
                                        : kModeTransactional;
    }
    bool abort = count[DBA_ABORT - 100] > 0;
    // ABORT, IMMEDIATE and NORMAL exclude one another: IMMEDIATE NORMAL adds up to 2 and is
    // refused with 715.
    if ((abort ? 1 : 0) + count[DBA_IMMEDIATE - 100] + count[DBA_NORMAL - 100] > 1) {
        vqldbcppe(ctx, 715);
        return 0;
    }

    if (vqldbsat12(ctx, 2500))
        vqloitpdbChk(ctx);
    if (ctx->containerType == CONTAINER_PLUGGABLE || ctx->containerType == CONTAINER_APPLICATION_ROOT) {
        // Only ABORT and IMMEDIATE change the statement; NORMAL, TRANSACTIONAL and LOCAL all
        // become the plain close. This branch makes no legacy stop call and no new logon.
        const char *close = abort ? "ALTER PLUGGABLE DATABASE CLOSE ABORT"
                            : count[DBA_IMMEDIATE - 100] > 0 ? "ALTER PLUGGABLE DATABASE CLOSE IMMEDIATE"
                                                             : "ALTER PLUGGABLE DATABASE CLOSE";
        if (run(ctx, close) != 0)
            return 0;
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, ctx->set.pdb121 ? 704 : 1544, 0);
        return 1;
    }
    // The cached kind is cleared before the inquiry. The answer is fetched while the instance is
    // still up, because the messages after the stop depend on it.
    ctx->instanceTypeCache = 0;
    uint8_t kind = vqloitGet(ctx);
    SessionRecord *session = ctx->session;

    // ABORT skips this whole block and makes the single call below with mode 64. Other shutdowns
    // call with the chosen mode, run the closing statements, and call again with mode 8.
    if (!abort) {
        if (session->mode & SESMODE_PRELIM) {
            // Cleared before the attempt, so that the flag tested after a failure belongs to this
            // logon.
            if (kind == INSTANCE_DATABASE)
                ctx->relogonFailed = 0;
            // A preliminary session is first exchanged for a full one, before the stop call and
            // the closing statements.
            if (!vqldbslog(ctx, 0)) {
                if (kind != INSTANCE_DATABASE || !ctx->relogonFailed)
                    vqldbcerr(ctx, 1);
                // When the full logon fails, the preliminary session is set up again and its state
                // recorded, so the user is not left without one; the command still returns 0.
                int32_t again = vqlcntses(ctx, session->credentialKind, session->mode | SESMODE_PRELIM);
                if (again == 0 || again == 1)
                    vqlsessvar(ctx, session, SESVAR_STATE, SESSION_PRELIMINARY);
                return 0;
            }
        }
        vqldbcs2h(ctx);
        if (legacyShutdown(ctx->hostDataArea, mode) != 0) {
            if (kind != INSTANCE_DATABASE)
                vqldbch2s(ctx);
            vqldbcerr(ctx, 0);
            return 0;
        }
        vqldbch2s(ctx);
        // A refused statement ends the command before the final stop call is made.
        if (!closeWhatIsServed(ctx, kind))
            return 0;
        mode = kModeFinal;
    }

    vqldbcs2h(ctx);
    if (legacyShutdown(ctx->hostDataArea, mode) != 0) {
        vqldbcerr(ctx, 0);
        return 0;
    }
    vqldbch2s(ctx);
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO,
            kind == INSTANCE_DISKGROUP ? 774 : kind == INSTANCE_KIND4 ? 698 : kind == INSTANCE_KIND3 ? 700 : 704, 0);
    // The command's result is that of the preliminary logon, so it can be 0 although the instance
    // has stopped.
    return vqldbslog(ctx, 1);
}
