// The runtime's entry points: the status area and the record of every
// call's outcome, the default connection, the named connections (CONNECT and
// the RELEASE forms of COMMIT and ROLLBACK), the last error's text, and the
// dispatch of a table entry to the statement that runs it.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/codes.h"
#include "engine/diag.h"
#include "platform/esql/esql_internal.h"

namespace zesql::detail {

namespace {

// Cuts at 70 bytes; the buffer has one byte more, so the NUL fits even then. A 200-byte text
// leaves textLength 70 and the NUL at text[70].
void setShortText(StatusArea& s, std::string_view text) {
    size_t n = text.size() < kShortTextSize ? text.size() : kShortTextSize;
    std::memcpy(s.text, text.data(), n);
    s.text[n] = '\0';
    s.textLength = static_cast<uint16_t>(n);
}

// "user/password" or "/...": the two parts; the password may hold '/'.
void splitUser(const char* text, std::string& user, std::string& password) {
    // Only the first slash splits: "ann/a/b" gives user "ann" and password "a/b". Without a slash
    // the whole text is the user and the password is empty; null reads as empty text.
    std::string_view t = text ? text : "";
    size_t slash = t.find('/');
    // A leading slash yields the user "/", which connect tests for to choose local authentication;
    // whatever follows the slash is dropped.
    if (slash == 0) {
        user = "/";
        password.clear();
        return;
    }
    user.assign(t.substr(0, slash));
    password.assign(slash == std::string_view::npos ? std::string_view{} : t.substr(slash + 1));
}

// The comparison is case-sensitive: "default" in lower case counts as the name of a named
// connection.
bool isDefaultName(const char* database) {
    return database == nullptr || *database == '\0' || std::strcmp(database, "DEFAULT") == 0;
}

// The writes go through a volatile pointer because the compiler could otherwise drop them as
// stores to a string that is cleared right after.
void wipe(std::string& s) {
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = '\0';
    s.clear();
}

#ifdef ZENDAL_TEST_HOOKS
// Test builds: ZENDAL_ESQL_FAULT="kind:calls that pass:error number" makes
// the next call of that statement kind fail with the engine's text of the
// number, so that a test sees what a copy leaves behind when a statement
// fails part way.
void armFromEnvironment(Runtime& rt) {
    const char* spec = std::getenv("ZENDAL_ESQL_FAULT");
    if (!spec || !*spec) return;
    std::string_view s = spec;
    // When the first colon is missing, b takes npos from a, so the one test below covers both
    // colons. For "fetch:2:1555" a is 5 and b is 7, which gives the kind "fetch", skip 2 and code
    // 1555.
    size_t a = s.find(':'), b = a == std::string_view::npos ? a : s.find(':', a + 1);
    if (b == std::string_view::npos) return;
    zeng::FaultRule r;
    r.function.assign(s.substr(0, a));
    r.skip = static_cast<uint32_t>(std::strtoul(std::string(s.substr(a + 1, b - a - 1)).c_str(), nullptr, 10));
    r.times = 1;
    r.status = -1;
    r.code = static_cast<int32_t>(std::strtol(std::string(s.substr(b + 1)).c_str(), nullptr, 10));
    rt.faults.arm(std::move(r));
}

// These strings are the keys a fault is armed under, so they must stay equal to the names that
// esqlTestInjectFault and ZENDAL_ESQL_FAULT accept.
const char* kindName(Kind k) {
    switch (k) {
    case Kind::connect: return "connect";
    case Kind::prepare: return "prepare";
    case Kind::describeSelect: return "describe";
    case Kind::open: return "open";
    case Kind::close: return "close";
    case Kind::fetch: return "fetch";
    case Kind::executeUsing: return "execute-using";
    case Kind::execute: return "execute";
    case Kind::executeImmediate: return "execute-immediate";
    case Kind::commit: return "commit";
    case Kind::commitRelease: return "commit-release";
    case Kind::rollbackRelease: return "rollback-release";
    case Kind::allocateRowid: return "allocate";
    case Kind::freeRowid: return "free";
    }
    return "";
}
#endif

}  // namespace

// The static is initialised once, even when threads race to the first call, and a fault from the
// environment is armed before any caller sees the runtime.
Runtime& runtime() {
    // Never destroyed: a named connection a program left open must not be
    // torn down after the engine's own statics are gone.
    static Runtime* rt = [] {
        auto* r = new Runtime;
#ifdef ZENDAL_TEST_HOOKS
        armFromEnvironment(*r);
#endif
        return r;
    }();
    return *rt;
}

// Resets just the code and the parse offset. The short text, lastError and the row count keep what
// earlier calls left, so a caller looks at the code before the text.
int32_t succeed(Runtime& rt) {
    rt.status.code = 0;
    rt.status.parseOffset = -1;
    return 0;
}

// Turns the engine's positive error number into the negative status code: 1555 in the record
// becomes -1555. The full text goes to lastError and its first 70 bytes to the status area.
int32_t failFrom(Runtime& rt, ZDXError* err, ZDXStmt* stmt, int32_t fallbackCode) {
    int32_t code = 0;
    char text[2048] = "";
    // A missing handle, an unreadable record and a record with code 0 all take the fallback;
    // otherwise a failed call could answer 0, which means success.
    if (!err || ZDXErrorGet(err, 1, nullptr, &code, text, sizeof text, ZDX_HTYPE_ERROR) != ZDX_SUCCESS || code == 0)
        return failWith(rt, fallbackCode);
    rt.status.code = -code;
    rt.lastError = text;
    setShortText(rt.status, rt.lastError);
    // The offset stays -1 unless the attribute read succeeds. That read is given the same error
    // handle, so it comes after the text has been copied out.
    rt.status.parseOffset = -1;
    if (stmt) {
        uint16_t offset = 0;
        if (ZDXAttrGet(stmt, ZDX_HTYPE_STMT, &offset, nullptr, ZDX_ATTR_PARSE_ERROR_OFFSET, err) == ZDX_SUCCESS)
            rt.status.parseOffset = offset;
    }
    return rt.status.code;
}

// Builds the text in a local diagnostic record, without any client handle, so it also serves when
// no connection exists. A detail, when given, is passed on to the engine's message.
int32_t failWith(Runtime& rt, int32_t code, const char* detail) {
    zeng::Diag d;
    if (detail) zeng::raise(d, code, detail);
    else zeng::raise(d, code);
    rt.status.code = -code;
    rt.lastError = zeng::formatRecord(d.records.front());
    setShortText(rt.status, rt.lastError);
    rt.status.parseOffset = -1;
    return rt.status.code;
}

Connection* connectionOf(Runtime& rt, const char* database) {
    // haveDefault decides, not the contents of defaultConnection: the object always exists, but
    // its handles are null until a program registers some.
    if (isDefaultName(database)) return rt.haveDefault ? &rt.defaultConnection : nullptr;
    auto it = rt.named.find(database);
    return it == rt.named.end() ? nullptr : it->second.get();
}

// Must run while the connection's handles are still valid. Clearing the map destroys the Statement
// entries, so no reference to one may be kept across this call.
void releaseStatements(Connection& c) {
    for (auto& [key, st] : c.statements)
        if (st.handle) ZDXStmtRelease(st.handle, nullptr, nullptr, 0, 0);
    c.statements.clear();
}

int32_t connect(Runtime& rt, const Call& call) {
    // The default connection is registered through esqlSetDefaultConnection and never opened here.
    // A name already in use is refused as well, which leaves its open connection untouched.
    if (isDefaultName(call.database)) return failWith(rt, zeng::code::kAlreadyAttached);
    if (rt.named.count(call.database)) return failWith(rt, zeng::code::kAlreadyAttached);
    // The environment is made once, shared by the named connections and kept even if the rest of
    // this CONNECT fails. Resetting it to null on failure lets the next CONNECT try again.
    if (!rt.env && ZDXEnvCreate(&rt.env, ZDX_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr) != ZDX_SUCCESS) {
        rt.env = nullptr;
        return failWith(rt, zeng::code::kOutOfMemory);
    }
    auto c = std::make_unique<Connection>();
    c->env = rt.env;
    ZDXHandleAlloc(rt.env, reinterpret_cast<void**>(&c->err), ZDX_HTYPE_ERROR, 0, nullptr);
    ZDXHandleAlloc(rt.env, reinterpret_cast<void**>(&c->server), ZDX_HTYPE_SERVER, 0, nullptr);
    ZDXHandleAlloc(rt.env, reinterpret_cast<void**>(&c->svc), ZDX_HTYPE_SVCCTX, 0, nullptr);
    ZDXHandleAlloc(rt.env, reinterpret_cast<void**>(&c->session), ZDX_HTYPE_SESSION, 0, nullptr);
    // Frees what this connection allocated; the environment is left out because other named
    // connections use it.
    auto freeAll = [&] {
        ZDXHandleFree(c->session, ZDX_HTYPE_SESSION);
        ZDXHandleFree(c->svc, ZDX_HTYPE_SVCCTX);
        ZDXHandleFree(c->server, ZDX_HTYPE_SERVER);
        ZDXHandleFree(c->err, ZDX_HTYPE_ERROR);
    };
    std::string identifier = call.identifier ? call.identifier : "";
    int32_t rc = ZDXServerAttach(c->server, c->err, identifier.c_str(), static_cast<int32_t>(identifier.size()), 0);
    if (rc != ZDX_SUCCESS) {
        // The error is read before freeAll, which frees the error handle that holds it.
        int32_t code = failFrom(rt, c->err, nullptr, zeng::code::kNotConnected);
        freeAll();
        return code;
    }
    std::string user, password;
    splitUser(call.user, user, password);
    bool local = user == "/";
    // The service context needs its server, and the session its user and password, before
    // ZDXSessionBegin. With local authentication no name or password is set and the credential
    // type says so instead.
    ZDXAttrSet(c->svc, ZDX_HTYPE_SVCCTX, c->server, 0, ZDX_ATTR_SERVER, c->err);
    if (!local) {
        ZDXAttrSet(c->session, ZDX_HTYPE_SESSION, user.data(), static_cast<uint32_t>(user.size()), ZDX_ATTR_USERNAME,
                   c->err);
        ZDXAttrSet(c->session, ZDX_HTYPE_SESSION, password.data(), static_cast<uint32_t>(password.size()),
                   ZDX_ATTR_PASSWORD, c->err);
    }
    wipe(password);
    ZDXAttrSet(c->svc, ZDX_HTYPE_SVCCTX, c->session, 0, ZDX_ATTR_SESSION, c->err);
    rc = ZDXSessionBegin(c->svc, c->err, c->session, local ? ZDX_CRED_EXT : ZDX_CRED_RDBMS, 0);
    // A logon that succeeds with information counts as a success, and the connection is kept.
    if (rc != ZDX_SUCCESS && rc != ZDX_SUCCESS_WITH_INFO) {
        int32_t code = failFrom(rt, c->err, nullptr, zeng::code::kInvalidLogon);
        // The server is attached but no session began, so the undo is a detach and the frees,
        // without a session end.
        ZDXServerDetach(c->server, nullptr, 0);
        freeAll();
        return code;
    }
    // The connection becomes visible under its name only now, so a failed CONNECT leaves the name
    // free for another try. From here the map owns it and releaseConnection frees its handles.
    rt.named.emplace(call.database, std::move(c));
    return succeed(rt);
}

int32_t releaseConnection(Runtime& rt, const char* database, bool commit) {
    if (isDefaultName(database)) {
        // The default connection is the program's: only its transaction ends.
        Connection* c = connectionOf(rt, database);
        if (!c) return failWith(rt, zeng::code::kNotLoggedOn);
        releaseStatements(*c);
        int32_t rc = commit ? ZDXTransCommit(c->svc, c->err, 0) : ZDXTransRollback(c->svc, c->err, 0);
        // The connection stays registered and its session open; the next statement at it is simply
        // prepared anew.
        return rc == ZDX_SUCCESS ? succeed(rt) : failFrom(rt, c->err, nullptr, zeng::code::kNotLoggedOn);
    }
    auto it = rt.named.find(database);
    if (it == rt.named.end()) return failWith(rt, zeng::code::kNotLoggedOn);
    Connection& c = *it->second;
    releaseStatements(c);
    int32_t rc = commit ? ZDXTransCommit(c.svc, c.err, 0) : ZDXTransRollback(c.svc, c.err, 0);
    // The outcome is recorded now because the error handle is freed below. A named connection is
    // closed even when the commit failed, and the caller still gets the commit's error.
    int32_t code = rc == ZDX_SUCCESS ? succeed(rt) : failFrom(rt, c.err, nullptr, zeng::code::kNotLoggedOn);
    // A session end commits; after a failed commit the work is rolled back first.
    if (rc != ZDX_SUCCESS) ZDXTransRollback(c.svc, nullptr, 0);
    ZDXSessionEnd(c.svc, nullptr, c.session, 0);
    ZDXServerDetach(c.server, nullptr, 0);
    ZDXHandleFree(c.session, ZDX_HTYPE_SESSION);
    ZDXHandleFree(c.svc, ZDX_HTYPE_SVCCTX);
    ZDXHandleFree(c.server, ZDX_HTYPE_SERVER);
    ZDXHandleFree(c.err, ZDX_HTYPE_ERROR);
    // Erasing destroys the Connection that c refers to, so this comes last and only the saved code
    // is used afterwards.
    rt.named.erase(it);
    return code;
}

}  // namespace zesql::detail

namespace zesql {

using namespace detail;

// Returns the live area, not a copy: the next call changes what the reference shows.
const StatusArea& esqlStatus() {
    return runtime().status;
}

int32_t esqlSetDefaultConnection(void* environment, void* serviceContext, void* error, uint32_t flag) {
    Runtime& rt = runtime();
    std::lock_guard<std::recursive_mutex> lock(rt.mutex);
    if (flag == 0) {
        rt.status = StatusArea{};
        rt.lastError.clear();
    }
    // Handles of another session replace the old ones; statements made on
    // those are gone with them.
    if (rt.haveDefault && (rt.defaultConnection.svc != serviceContext || rt.defaultConnection.env != environment))
        releaseStatements(rt.defaultConnection);
    auto* env = static_cast<ZDXEnv*>(environment);
    auto* svc = static_cast<ZDXSvcCtx*>(serviceContext);
    auto* err = static_cast<ZDXError*>(error);
    uint32_t cache = 0;
    // The cache size itself is not used; the read only probes the service context. Any result
    // other than ZDX_INVALID_HANDLE passes, and the null tests come first so that no null handle
    // reaches the call.
    bool valid = env && svc && err && ZDXAttrGet(svc, ZDX_HTYPE_SVCCTX, &cache, nullptr, ZDX_ATTR_STMTCACHESIZE, err) !=
                                          ZDX_INVALID_HANDLE;
    if (!valid) {
        rt.haveDefault = false;
        // Forgets the handles without freeing them, since they belong to the program.
        rt.defaultConnection = Connection{};
        return -1;
    }
    rt.defaultConnection.borrowed = true;
    rt.defaultConnection.env = env;
    rt.defaultConnection.svc = svc;
    rt.defaultConnection.err = err;
    rt.haveDefault = true;
    return 0;
}

void esqlErrorMessage(void*, char* text, size_t size, size_t* length) {
    Runtime& rt = runtime();
    std::lock_guard<std::recursive_mutex> lock(rt.mutex);
    size_t n = 0;
    if (text && size > 0) {
        // One byte is kept for the NUL: with size 10 and a 50-byte text, 9 bytes are copied and
        // *length is 9. With no room, *length is 0, not the size needed.
        n = rt.lastError.size() < size - 1 ? rt.lastError.size() : size - 1;
        std::memcpy(text, rt.lastError.data(), n);
        text[n] = '\0';
    }
    if (length) *length = n;
}

void scpygm(char* text, size_t* size, size_t* length) {
    // *size is only read; a null size means no room, so nothing is written to text.
    esqlErrorMessage(nullptr, text, size ? *size : 0, length);
}

void esqlFinish(void*, void*, void*) {
    Runtime& rt = runtime();
    std::lock_guard<std::recursive_mutex> lock(rt.mutex);
    // The statements go first, while the connection is still known. No transaction is ended here,
    // and the status area and last error stay readable.
    if (rt.haveDefault) releaseStatements(rt.defaultConnection);
    rt.defaultConnection = Connection{};
    rt.haveDefault = false;
}

#ifdef ZENDAL_TEST_HOOKS
void esqlTestInjectFault(const char* kind, uint32_t skip, int32_t code) {
    Runtime& rt = runtime();
    std::lock_guard<std::recursive_mutex> lock(rt.mutex);
    if (!kind) {
        rt.faults.clear();
        return;
    }
    zeng::FaultRule r;
    r.function = kind;
    r.skip = skip;
    // The rule fires once; after that failure, calls of the kind pass again.
    r.times = 1;
    r.status = -1;
    r.code = code;
    rt.faults.arm(std::move(r));
}
#endif

int32_t esqlExecute(void*, const Unit* unit, const Call* call, const TableEntry* table) {
    Runtime& rt = runtime();
    // The mutex is held for the whole call, so the entry runs to its end before another thread can
    // change the connections or the status.
    std::lock_guard<std::recursive_mutex> lock(rt.mutex);
    if (!call || !table) return failWith(rt, zeng::code::kArgumentInvalid, "statement record");
    const TableEntry& entry = table[call->entry];
    // Cleared on each call so that the flag speaks of this call, not of an earlier fetch.
    rt.status.truncated = 0;
#ifdef ZENDAL_TEST_HOOKS
    int32_t status = 0, code = 0;
    // Taken before the dispatch, so a call made to fail has no effect on the connection or its
    // statements.
    if (rt.faults.take(kindName(entry.kind), status, code)) return failWith(rt, code);
#endif
    // The kinds handled here need no open connection or look theirs up themselves. The others,
    // plain COMMIT included, go on to runStatement.
    switch (entry.kind) {
    case Kind::connect: return connect(rt, *call);
    case Kind::commitRelease: return releaseConnection(rt, call->database, true);
    case Kind::rollbackRelease: return releaseConnection(rt, call->database, false);
    case Kind::allocateRowid:
        if (!call->rowid) return failWith(rt, zeng::code::kArgumentInvalid, "ROWID descriptor");
        *call->rowid = static_cast<Rowid*>(std::calloc(1, sizeof(Rowid)));
        return *call->rowid ? succeed(rt) : failWith(rt, zeng::code::kOutOfMemory);
    case Kind::freeRowid:
        // The caller's pointer is nulled after the free, so a second FREE of it does nothing and
        // succeeds.
        if (call->rowid) {
            std::free(*call->rowid);
            *call->rowid = nullptr;
        }
        return succeed(rt);
    default: break;
    }
    Connection* c = connectionOf(rt, call->database);
    if (!c) return failWith(rt, zeng::code::kNotLoggedOn);
    return runStatement(rt, *c, unit, entry, *call);
}

}  // namespace zesql
