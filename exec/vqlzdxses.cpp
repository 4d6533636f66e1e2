/*
** Gateway calls on servers and sessions, transactions, the break and the
** version queries.  Attach and detach take their server handle from the
** request header, the one field outside the argument block.
*/
#include "foundation/vqlerr.h"
#include "vqlzdx.h"
#include "vqlzdxgrp.h"

// Makes the calls that open, use and close a connection, each from the argument block its opcode
// names. The order of calls is the caller's business: no state is kept between requests, and
// nothing here checks that a server is attached before a session begins. Statuses return
// untouched, so callers must test and report them.
int32_t vqlzdxsescall(ClientContext *ctx, CallRequest *r)
{
    switch (r->opcode) {
    // The server handle must be set in r->server as well as the block being filled; the block has
    // no field for it. Detach reads the same header field.
    case ZOP_SERVER_ATTACH: {
        const ZopServerAttach &a = r->args.serverAttach;
        return ZDXServerAttach(r->server, a.err, a.identifier, a.length, a.mode);
    }
    case ZOP_SERVER_DETACH:
        return ZDXServerDetach(r->server, r->args.serverDetach.err, r->args.serverDetach.mode);
    case ZOP_SESSION_END: {
        const ZopSessionEnd &a = r->args.sessionEnd;
        return ZDXSessionEnd(a.svc, a.err, a.session, a.mode);
    }
    case ZOP_SESSION_BEGIN: {
        const ZopSessionBegin &a = r->args.sessionBegin;
        return ZDXSessionBegin(a.svc, a.err, a.session, a.credentials, a.mode);
    }
    case ZOP_PASSWORD_CHANGE: {
        const ZopPasswordChange &a = r->args.passwordChange;
        return ZDXPasswordChange(a.svc, a.err, a.user, a.userLength, a.oldPassword, a.oldLength, a.newPassword,
                                 a.newLength, a.mode);
    }
    // Commit and rollback share the type ZopTrans but not the member: flags stored in transCommit
    // are not read by a rollback.
    case ZOP_TRANS_COMMIT: {
        const ZopTrans &a = r->args.transCommit;
        return ZDXTransCommit(a.svc, a.err, a.flags);
    }
    case ZOP_TRANS_ROLLBACK: {
        const ZopTrans &a = r->args.transRollback;
        return ZDXTransRollback(a.svc, a.err, a.flags);
    }
    case ZOP_BREAK:
        return ZDXBreak(r->args.breakCall.handle, r->args.breakCall.err);
    case ZOP_LOGON: {
        const ZopLogon &a = r->args.logon;
        return ZDXLogon(a.env, a.err, a.svc, a.user, a.userLength, a.password, a.passwordLength, a.database,
                        a.databaseLength);
    }
    case ZOP_LOGOFF:
        return ZDXLogoff(r->args.logoff.svc, r->args.logoff.err);
    case ZOP_SERVER_RELEASE: {
        const ZopServerRelease &a = r->args.serverRelease;
        return ZDXServerRelease(a.handle, a.err, a.buffer, a.bufferSize, a.type, a.version);
    }
    case ZOP_SERVER_RELEASE2: {
        const ZopServerRelease2 &a = r->args.serverRelease2;
        return ZDXServerRelease2(a.handle, a.err, a.buffer, a.bufferSize, a.type, a.version, a.mode);
    }
    // No handle of any kind is passed, not even one for errors, so the status is all a caller has
    // to judge a failure by.
    case ZOP_CLIENT_VERSION: {
        const ZopClientVersion &a = r->args.clientVersion;
        return ZDXClientVersion(a.major, a.minor, a.update, a.patch, a.portUpdate);
    }
    case ZOP_IS_CONNECTSTRING_BEQ: {
        ZopIsConnectstringBEQ &a = r->args.isConnectstringBEQ;
        const uint32_t answer = ZDXPIsConnectstringBEQ(a.connectString);
        // The answer is kept apart from the status: an answer of 1 is stored through the pointer
        // while the function returns 0. A null pointer discards it.
        if (a.answer != nullptr)
            *a.answer = answer;
        return 0;
    }
    // A new session code needs both an entry in makeTable and a case here; with the entry alone it
    // ends up in this branch.
    default:
        vqlieri(ctx, 2140, 1, 1, r->opcode);
        return 0;
    }
}
