// Servers, sessions, passwords, releases, transactions and breaks.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/codes.h"
#include "engine/logon.h"
#include "engine/privileges.h"
#include "platform/zdx/zdx_internal.h"

using namespace zdxi;

namespace {

// A null pointer gives an empty string whatever the length says, and a negative length means the
// text ends at its NUL. The length is 64 bits wide so that a uint32_t length handed in by a caller
// stays positive and is taken as a byte count.
std::string textOf(const char* p, int64_t length) {
    if (!p) return {};
    if (length < 0) return std::string(p);
    return std::string(p, static_cast<size_t>(length));
}

// The session-begin mode bits of a password-change mode.
uint32_t sessionModeOfChangeMode(uint32_t m) {
    uint32_t out = 0;
    // Both bits of 0x800040 must be set; 0x40 alone does not count. When they are, bits 0x10 and
    // 0x20 are not looked at: 0x800050 gives kSysstg alone, while 0x30 gives kSysdba and kSysoper
    // together.
    if ((m & 0x800040) == 0x800040) out |= zeng::priv::kSysstg;
    else {
        if (m & 0x10) out |= zeng::priv::kSysdba;
        if (m & 0x20) out |= zeng::priv::kSysoper;
    }
    // These three bits are tested whichever branch ran above, so they add to its result: 0x800140
    // gives kSysstg and kSyssby.
    if (m & 0x80) out |= zeng::priv::kSysbackup;
    if (m & 0x100) out |= zeng::priv::kSyssby;
    if (m & 0x200) out |= zeng::priv::kSyskm;
    return out;
}

// Replaces the session's record of its previous logon. The old descriptor is freed and the pointer
// cleared first, so an empty or unreadable time leaves null rather than the value of an earlier
// logon.
void setLastLogon(ZDXSession* ses, const std::string& iso) {
    delete ses->lastLogon;
    ses->lastLogon = nullptr;
    if (iso.empty()) return;
    zdate::DateTime v;
    if (zdate::dateFromIso(iso, v) != zdate::Status::ok) return;
    // The time is labelled as UTC with offset 0 and not shifted, so the text passed in has to be
    // in UTC already.
    v.hasZone = true;
    v.zoneMinutes = 0;
    std::strncpy(v.zoneAbbrev, "UTC", sizeof v.zoneAbbrev - 1);
    auto* dt = new ZDXDateTime;
    dt->type = ZDX_DTYPE_DATETIME;
    dt->env = ses->env;
    dt->value = v;
    ses->lastLogon = dt;
}

// The last step of both ways to log on, ZDXSessionBegin and the ZDX_AUTH form of
// ZDXPasswordChange, once the credentials are accepted. Callers have checked that the server has a
// database and that the session has no engine yet. If the engine session cannot be opened, neither
// handle is changed. The status passed in is what the caller gets on success, so an outcome with
// information keeps its messages in d.
int32_t openEngineSession(ZDXSvcCtx* svc, ZDXSession* ses, const zeng::LogonOutcome& outcome, int32_t status,
                          zeng::Diag& d, ZDXError* err) {
    std::unique_ptr<zeng::Session> engine;
    if (zeng::openSession(svc->server->db, outcome, engine, d) != zeng::kOk) return report(err, d, ZDX_ERROR);
    {
        // A break from another thread reads the session under this lock.
        std::lock_guard<std::recursive_mutex> lock(svc->env->mutex);
        // Set before the engine is handed to the session, so that a break finds it complete.
        engine->stops.interruptWord = svc->env->interruptWord;
        ses->engine = std::move(engine);
        // Statements note this number when they are prepared. A changed number tells
        // ZDXStmtPrepare2 and ZDXStmtRelease that a statement belongs to an engine session that is
        // gone, although the session handle is the same.
        ++ses->generation;
    }
    ses->server = svc->server;
    // From here the service context leads to this session: ZDXSessionEnd without a session,
    // ZDXBreak and ZDXLogoff all find it through this pointer.
    svc->session = ses;
    setLastLogon(ses, outcome.previousLogon);
    // The session has begun: the clear password is no longer kept.
    zeng::wipe(ses->password);
    return report(err, d, status);
}

}  // namespace

namespace zdxi {

// Closes the engine session and opens another under the same session handle, for ZDXStmtExecute
// when the database was opened or closed beneath it. The stored logon outcome is used again, so no
// authentication takes place; the password could not serve, as it was wiped at logon. Without a
// running session there is nothing to do and the result is success.
int32_t rebeginSession(ZDXSvcCtx* svc, ZDXError* err) {
    ZDXSession* ses = svc->session;
    if (!ses || !ses->engine) return ZDX_SUCCESS;
    // A copy, because the engine that holds the original is closed before the new one is opened.
    zeng::LogonOutcome outcome = ses->engine->logon;
    // Statements of the session die with it, as at its end.
    for (auto* st : svc->cache) release(st);
    svc->cache.clear();
    {
        // ZDXBreak takes the same lock, so it cannot reach an engine that is being closed.
        std::lock_guard<std::recursive_mutex> lock(svc->env->mutex);
        zeng::closeSession(ses->engine);
    }
    zeng::Diag d;
    std::unique_ptr<zeng::Session> engine;
    if (zeng::openSession(svc->server->db, outcome, engine, d) != zeng::kOk) return report(err, d, ZDX_ERROR);
    // The new engine was opened outside the lock; only handing it over needs it, so a break does
    // not wait for the opening.
    std::lock_guard<std::recursive_mutex> lock(svc->env->mutex);
    engine->stops.interruptWord = svc->env->interruptWord;
    ses->engine = std::move(engine);
    // Statements prepared before the reopening keep the old number and are no longer taken for
    // statements of this session.
    ++ses->generation;
    return ZDX_SUCCESS;
}

}  // namespace zdxi

namespace {

// Packs a dotted release into 32 bits. Parts missing from the text stay 0; text that does not
// begin with a number returns false and leaves packed as it was.
bool packedRelease(const std::string& release, uint32_t& packed) {
    unsigned p[5] = {0, 0, 0, 0, 0};
    int n = std::sscanf(release.c_str(), "%u.%u.%u.%u.%u", &p[0], &p[1], &p[2], &p[3], &p[4]);
    if (n < 1) return false;
    // The first part decides the widths of the fields: 8, 8, 4, 8 and 4 bits from 18 on, 8, 4, 8,
    // 4 and 8 before. Parts 23, 1, 0, 2, 3 give 0x17010023, and 17, 1, 0, 2, 3 give 0x11100203.
    // The masks keep an oversized part from spilling into its neighbour.
    if (p[0] >= 18)
        packed = (p[0] << 24) | ((p[1] & 255) << 16) | ((p[2] & 15) << 12) | ((p[3] & 255) << 4) | (p[4] & 15);
    else
        packed = (p[0] << 24) | ((p[1] & 15) << 20) | ((p[2] & 255) << 12) | ((p[3] & 15) << 8) | (p[4] & 255);
    return true;
}

// Null covers several cases: a handle that is not of the given type, a type that leads to no
// server, and a service context that has none set yet.
ZDXServer* serverOfHandle(void* handle, uint8_t type) {
    if (type == ZDX_HTYPE_SVCCTX) {
        auto* svc = as<ZDXSvcCtx>(handle, ZDX_HTYPE_SVCCTX);
        return svc ? svc->server : nullptr;
    }
    if (type == ZDX_HTYPE_SERVER) return as<ZDXServer>(handle, ZDX_HTYPE_SERVER);
    return nullptr;
}

}  // namespace

extern "C" {

int32_t ZDXServerAttach(ZDXServer* server, ZDXError* err, const char* identifier, int32_t length, uint32_t) {
    if (!as<ZDXServer>(server, ZDX_HTYPE_SERVER) || !begin(err)) return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(server->env, "ZDXServerAttach", err);
    // A server handle holds one database at a time and must be detached before it can be attached
    // again.
    if (server->attached) return fail(err, zeng::code::kAlreadyAttached);
    zeng::Diag d;
    std::unique_ptr<zeng::Database> db;
    // Opened into a local pointer, so a failure leaves the handle unattached and the call can be
    // repeated on it.
    if (zeng::openDatabase(textOf(identifier, length), db, d) != zeng::kOk) return report(err, d, ZDX_ERROR);
    server->db = std::move(db);
    server->attached = true;
    return ZDX_SUCCESS;
}

// Drops the database without looking at sessions that were begun on it; they have to be ended
// first, which is the order ZDXLogoff keeps.
int32_t ZDXServerDetach(ZDXServer* server, ZDXError* err, uint32_t) {
    if (!as<ZDXServer>(server, ZDX_HTYPE_SERVER) || !begin(err)) return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(server->env, "ZDXServerDetach", err);
    if (!server->attached) return fail(err, zeng::code::kNotConnected);
    server->attached = false;
    server->db.reset();
    return ZDX_SUCCESS;
}

// Checks the credentials stored in the session handle against the server's database, then opens
// the engine session. The service context needs an attached server before this call, and the
// session handle needs its user and password.
int32_t ZDXSessionBegin(ZDXSvcCtx* svc, ZDXError* err, ZDXSession* ses, uint32_t credentials, uint32_t mode) {
    if (!as<ZDXSvcCtx>(svc, ZDX_HTYPE_SVCCTX) || !as<ZDXSession>(ses, ZDX_HTYPE_SESSION) || !begin(err))
        return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(svc->env, "ZDXSessionBegin", err);
    if (!svc->server || !svc->server->attached || !svc->server->db) return fail(err, zeng::code::kNotConnected);
    // One engine session per handle: it must be ended before the handle can begin another.
    if (ses->engine) return fail(err, zeng::code::kSessionActive);
    zeng::LogonRequest req;
    req.user = ses->user;
    req.password = ses->password;
    req.edition = ses->edition;
    req.credentialKind = static_cast<int>(credentials);
    req.mode = mode;
    req.osUser = ::geteuid();
    zeng::LogonOutcome outcome;
    zeng::Diag d;
    int rc = zeng::authenticate(*svc->server->db, req, outcome, d);
    // Success with information is still a logon. It goes on to open the session, and the caller
    // gets ZDX_SUCCESS_WITH_INFO with the messages in the error handle.
    if (rc != zeng::kOk && rc != zeng::kSuccessWithInfo) return report(err, d, ZDX_ERROR);
    return openEngineSession(svc, ses, outcome, rc == zeng::kSuccessWithInfo ? ZDX_SUCCESS_WITH_INFO : ZDX_SUCCESS,
                             d, err);
}

int32_t ZDXSessionEnd(ZDXSvcCtx* svc, ZDXError* err, ZDXSession* ses, uint32_t) {
    if (!as<ZDXSvcCtx>(svc, ZDX_HTYPE_SVCCTX) || !begin(err)) return ZDX_INVALID_HANDLE;
    // No session given means the service context's own. That may be null as well, so the handle is
    // checked only after this.
    if (!ses) ses = svc->session;
    if (!as<ZDXSession>(ses, ZDX_HTYPE_SESSION)) return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(svc->env, "ZDXSessionEnd", err);
    if (!ses->engine) return fail(err, zeng::code::kNotLoggedOn);
    // A session that ends normally keeps its work, as a logoff does.
    zeng::Diag d;
    int32_t status = ZDX_SUCCESS;
    // A preliminary session has no transaction to commit. A failed commit does not stop the
    // ending: the session is closed all the same and the error is reported at the end.
    if (!ses->engine->logon.preliminary && zeng::commitTransaction(*ses->engine, d) != zeng::kOk) status = ZDX_ERROR;
    // Statements of the session die with it.
    for (auto* st : svc->cache) release(st);
    svc->cache.clear();
    {
        // Closed under the lock ZDXBreak takes, so that a break sees the engine either whole or
        // gone.
        std::lock_guard<std::recursive_mutex> lock(svc->env->mutex);
        zeng::closeSession(ses->engine);
    }
    return report(err, d, status);
}

// Works in two ways. With ZDX_AUTH there must be no engine session yet: the old password proves
// the user, and the change then opens the session. Without it the change is made through the
// session already running.
int32_t ZDXPasswordChange(ZDXSvcCtx* svc, ZDXError* err, const char* user, uint32_t userLength,
                          const char* oldPassword, uint32_t oldLength, const char* newPassword, uint32_t newLength,
                          uint32_t mode) {
    if (!as<ZDXSvcCtx>(svc, ZDX_HTYPE_SVCCTX) || !begin(err)) return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(svc->env, "ZDXPasswordChange", err);
    // The passwords are copied here and wiped at the end. For that reason the branches below set
    // status instead of returning; an early return would leave clear passwords in freed memory.
    std::string u = textOf(user, userLength), o = textOf(oldPassword, oldLength), n = textOf(newPassword, newLength);
    zeng::Diag d;
    zeng::LogonOutcome outcome;
    int32_t status = ZDX_ERROR;
    if (mode & ZDX_AUTH) {
        ZDXSession* ses = svc->session;
        if (!svc->server || !svc->server->db || !as<ZDXSession>(ses, ZDX_HTYPE_SESSION)) {
            status = fail(err, zeng::code::kNotConnected);
        } else if (ses->engine) {
            status = fail(err, zeng::code::kSessionActive);
        } else {
            // Without a user name the one set in the session handle is meant; on the other path it
            // is the user logged on.
            if (u.empty()) u = ses->user;
            // A successful change fills outcome, which opens the session directly without a
            // separate call to authenticate.
            int rc = zeng::changePassword(*svc->server->db, u, o, n, true, sessionModeOfChangeMode(mode), nullptr,
                                          outcome, d);
            if (rc == zeng::kOk || rc == zeng::kSuccessWithInfo)
                status = openEngineSession(svc, ses, outcome, rc == zeng::kOk ? ZDX_SUCCESS : ZDX_SUCCESS_WITH_INFO,
                                           d, err);
            else
                status = report(err, d, ZDX_ERROR);
        }
    } else {
        zeng::Session* s = sessionOf(svc, err);
        if (s) {
            if (u.empty()) u = s->user();
            int rc = zeng::changePassword(*s->db, u, o, n, false, 0, &s->logon, outcome, d);
            status = report(err, d, rc == zeng::kOk ? ZDX_SUCCESS : ZDX_ERROR);
        } else {
            status = ZDX_ERROR;
        }
    }
    zeng::wipe(o);
    zeng::wipe(n);
    return status;
}

// Does in one call what ZDXServerAttach and ZDXSessionBegin do on handles made by hand. The caller
// gets only the service context; the server and session handles hang from it, and ZDXLogoff frees
// all three.
int32_t ZDXLogon(ZDXEnv* env, ZDXError* err, ZDXSvcCtx** svcOut, const char* user, uint32_t userLength,
                 const char* password, uint32_t passwordLength, const char* database, uint32_t databaseLength) {
    if (!as<ZDXEnv>(env, ZDX_HTYPE_ENV) || !svcOut || !begin(err)) return ZDX_INVALID_HANDLE;
    void *svc = nullptr, *srv = nullptr, *ses = nullptr;
    ZDXHandleAlloc(env, &svc, ZDX_HTYPE_SVCCTX, 0, nullptr);
    ZDXHandleAlloc(env, &srv, ZDX_HTYPE_SERVER, 0, nullptr);
    ZDXHandleAlloc(env, &ses, ZDX_HTYPE_SESSION, 0, nullptr);
    auto* s = static_cast<ZDXSvcCtx*>(svc);
    int32_t rc = ZDXServerAttach(static_cast<ZDXServer*>(srv), err, database, static_cast<int32_t>(databaseLength), 0);
    if (rc == ZDX_SUCCESS) {
        // ZDXSessionBegin refuses a service context without an attached server, so this comes
        // first.
        s->server = static_cast<ZDXServer*>(srv);
        auto* session = static_cast<ZDXSession*>(ses);
        session->user = textOf(user, userLength);
        session->password = textOf(password, passwordLength);
        rc = ZDXSessionBegin(s, err, session, ZDX_CRED_RDBMS, 0);
    }
    // Reached by a failed attach as well as a failed logon. All three handles are freed here, and
    // the error handle is the caller's, so the reason can still be read.
    if (rc != ZDX_SUCCESS && rc != ZDX_SUCCESS_WITH_INFO) {
        ZDXHandleFree(ses, ZDX_HTYPE_SESSION);
        ZDXHandleFree(srv, ZDX_HTYPE_SERVER);
        ZDXHandleFree(svc, ZDX_HTYPE_SVCCTX);
        *svcOut = nullptr;
        return rc;
    }
    *svcOut = s;
    return rc;
}

// Ends the session, detaches the server and frees the handles the service context points to, so
// none of them may be used afterwards. The result is that of ZDXSessionEnd, and the handles are
// freed even when it reports an error.
int32_t ZDXLogoff(ZDXSvcCtx* svc, ZDXError* err) {
    if (!as<ZDXSvcCtx>(svc, ZDX_HTYPE_SVCCTX) || !begin(err)) return ZDX_INVALID_HANDLE;
    // Both pointers are read now, while the service context still exists.
    ZDXSession* ses = svc->session;
    ZDXServer* srv = svc->server;
    int32_t rc = ZDX_SUCCESS;
    if (ses && ses->engine) rc = ZDXSessionEnd(svc, err, ses, 0);
    if (srv && srv->attached) ZDXServerDetach(srv, nullptr, 0);
    if (ses) ZDXHandleFree(ses, ZDX_HTYPE_SESSION);
    if (srv) ZDXHandleFree(srv, ZDX_HTYPE_SERVER);
    ZDXHandleFree(svc, ZDX_HTYPE_SVCCTX);
    return rc;
}

int32_t ZDXServerRelease(void* handle, ZDXError* err, char* buffer, uint32_t bufferSize, uint8_t type,
                         uint32_t* version) {
    return ZDXServerRelease2(handle, err, buffer, bufferSize, type, version, 0);
}

int32_t ZDXServerRelease2(void* handle, ZDXError* err, char* buffer, uint32_t bufferSize, uint8_t type,
                          uint32_t* version, uint32_t) {
    ZDXServer* srv = serverOfHandle(handle, type);
    // Only a null handle is invalid here. Any other handle that leads to no server falls to the
    // next check and is reported as not connected.
    if ((!srv && !handle) || !begin(err)) return ZDX_INVALID_HANDLE;
    if (!srv || !srv->attached || !srv->db) return fail(err, zeng::code::kNotConnected);
    ZDX_FAULT_POINT(srv->env, "ZDXServerRelease2", err);
    const std::string& release = srv->db->release;
    std::string banner = "Zendal Embedded Database Release " + release + " - Production\nVersion " + release;
    if (buffer && bufferSize > 0) {
        // Cuts the text to the buffer with room for the NUL: a bufferSize of 8 takes 7 characters.
        // The test for a size above 0 keeps the unsigned subtraction from wrapping.
        size_t n = banner.size() < bufferSize - 1 ? banner.size() : bufferSize - 1;
        std::memcpy(buffer, banner.data(), n);
        buffer[n] = '\0';
    }
    uint32_t packed = 0;
    // A release text without a leading number falls back to the default release, so a version can
    // still be given.
    if (!packedRelease(release, packed)) packedRelease(zeng::kDefaultRelease, packed);
    if (version) *version = packed;
    return ZDX_SUCCESS;
}

// Looks only at the attached flag. It runs nothing in the engine and needs no session.
int32_t ZDXPing(ZDXSvcCtx* svc, ZDXError* err, uint32_t) {
    if (!as<ZDXSvcCtx>(svc, ZDX_HTYPE_SVCCTX) || !begin(err)) return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(svc->env, "ZDXPing", err);
    if (!svc->server || !svc->server->attached) return fail(err, zeng::code::kNotConnected);
    return ZDX_SUCCESS;
}

int32_t ZDXBreak(void* handle, ZDXError* err) {
    // Called from another thread while a call runs on the same handles: it
    // writes nothing into the error handle unless it fails.
    auto* hdr = static_cast<Header*>(handle);
    // The handle may be of three types, so its mark is checked directly. This has to happen before
    // locking, since the lock is found through the handle's environment.
    if (!hdr || hdr->mark != kMark || !hdr->env) return ZDX_INVALID_HANDLE;
    // Handles are not freed while this lock is held, nor sessions ended.
    std::lock_guard<std::recursive_mutex> lock(hdr->env->mutex);
    ZDXSession* ses = nullptr;
    // A server handle is accepted too, but names no session: the call then succeeds without
    // stopping anything.
    if (auto* svc = as<ZDXSvcCtx>(handle, ZDX_HTYPE_SVCCTX)) ses = svc->session;
    else if (auto* s = as<ZDXSession>(handle, ZDX_HTYPE_SESSION)) ses = s;
    else if (!as<ZDXServer>(handle, ZDX_HTYPE_SERVER)) return ZDX_INVALID_HANDLE;
    // The running call may be using this error handle, so it is only checked and not passed to
    // begin.
    if (!as<ZDXError>(err, ZDX_HTYPE_ERROR)) return ZDX_INVALID_HANDLE;
    // A session that has not begun or has ended has nothing to stop, which is no error.
    if (ses && as<ZDXSession>(ses, ZDX_HTYPE_SESSION) && ses->engine) zeng::requestBreak(*ses->engine);
    return ZDX_SUCCESS;
}

// Fixed numbers of the client side, independent of the database attached; ZDXServerRelease gives
// the server's. Null pointers are passed over.
int32_t ZDXClientVersion(int32_t* major, int32_t* minor, int32_t* update, int32_t* patch, int32_t* portUpdate) {
    if (major) *major = 23;
    if (minor) *minor = 1;
    if (update) *update = 0;
    if (patch) *patch = 0;
    if (portUpdate) *portUpdate = 0;
    return ZDX_SUCCESS;
}

// Compares a copy without white space and in upper case, so that (protocol = beq) is recognised
// too. A slash anywhere gives 1 before the protocol is looked for.
uint32_t ZDXPIsConnectstringBEQ(const char* connectString) {
    if (!connectString) return 0;
    std::string s;
    for (const char* p = connectString; *p; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p))) s.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*p))));
    if (s.find('/') != std::string::npos) return 1;
    if (s.find("(PROTOCOL=BEQ)") != std::string::npos || s.find("(PRO=BEQ)") != std::string::npos) return 1;
    return 0;
}

int32_t ZDXTransCommit(ZDXSvcCtx* svc, ZDXError* err, uint32_t) {
    if (!as<ZDXSvcCtx>(svc, ZDX_HTYPE_SVCCTX) || !begin(err)) return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(svc->env, "ZDXTransCommit", err);
    zeng::Session* s = sessionOf(svc, err);
    if (!s) return ZDX_ERROR;
    // A preliminary session has no transaction, so there is nothing to do and that counts as
    // success.
    if (s->logon.preliminary) return ZDX_SUCCESS;
    zeng::Diag d;
    // Clears a break left from an earlier call, which would otherwise stop this one.
    zeng::clearBreak(*s);
    return report(err, d, zeng::commitTransaction(*s, d) == zeng::kOk ? ZDX_SUCCESS : ZDX_ERROR);
}

int32_t ZDXTransRollback(ZDXSvcCtx* svc, ZDXError* err, uint32_t) {
    if (!as<ZDXSvcCtx>(svc, ZDX_HTYPE_SVCCTX) || !begin(err)) return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(svc->env, "ZDXTransRollback", err);
    zeng::Session* s = sessionOf(svc, err);
    if (!s) return ZDX_ERROR;
    if (s->logon.preliminary) return ZDX_SUCCESS;
    zeng::Diag d;
    // As in ZDXTransCommit, an old break must not stop the rollback.
    zeng::clearBreak(*s);
    return report(err, d, zeng::rollbackTransaction(*s, d) == zeng::kOk ? ZDX_SUCCESS : ZDX_ERROR);
}

}  // extern "C"
