// Environments, handles, descriptors and error records.
#include <cstring>

#include "engine/codes.h"
#include "platform/zdx/zdx_internal.h"
#include "platform/zdx/zdx_objects.h"

namespace zdxi {

// Keeps the handles of the interface: creating and freeing environments, handles and descriptors,
// and collecting the error records that callers read back. Each handle made by ZDXHandleAlloc or
// ZDXDescriptorAlloc is entered by adopt into its environment's set of children and leaves it
// through release, or all at once through freeEnv. Entry points elsewhere call begin first, which
// checks the error handle and empties it, then add records through report or fail, and ZDXErrorGet
// reads them until the next begin. The environment's mutex guards the set of children and the
// deletion of single handles.
bool begin(ZDXError* err) {
    if (!as<ZDXError>(err, ZDX_HTYPE_ERROR)) return false;
    err->records.clear();
    return true;
}

// Appends to what is already there and returns `status` unchanged, so a caller can report and
// return in one statement. A null `err` loses the records but not the status.
int32_t report(ZDXError* err, const zeng::Diag& d, int32_t status) {
    if (err)
        for (const auto& r : d.records) err->records.push_back(r);
    return status;
}

int32_t fail(ZDXError* err, int32_t code, std::string_view detail) {
    zeng::Diag d;
    if (detail.empty()) zeng::raise(d, code);
    else zeng::raise(d, code, detail);
    return report(err, d, ZDX_ERROR);
}

// Sets the owner before the handle enters the set, since release finds the set again through
// h->env.
void adopt(ZDXEnv* env, Header* h) {
    h->env = env;
    std::lock_guard<std::recursive_mutex> lock(env->mutex);
    env->children.insert(h);
}

// Not for environments: their env field points to themselves, so the lock guard would outlive the
// mutex it holds. They go through freeEnv.
void release(Header* h) {
    if (!h) return;
    if (ZDXEnv* env = h->env) {
        // Deleted under the lock, so that a break from another thread never
        // meets a half-freed handle.
        std::lock_guard<std::recursive_mutex> lock(env->mutex);
        env->children.erase(h);
        delete h;
        return;
    }
    delete h;
}

zeng::Session* sessionOf(ZDXSvcCtx* svc, ZDXError* err) {
    if (!svc->session || !svc->session->engine) {
        fail(err, zeng::code::kNotLoggedOn);
        return nullptr;
    }
    return svc->session->engine.get();
}

zeng::Session* liveSession(ZDXStmt* st, ZDXError* err) {
    ZDXSvcCtx* svc = st->svc;
    // Being logged on is not enough: the service context must still hold the session the statement
    // was prepared on, and that session must be in the same generation. A statement that recorded
    // generation 3 is refused once its session has moved on to 4.
    if (!st->st || !svc || !svc->session || svc->session != st->session || st->session->generation != st->generation ||
        !st->session->engine) {
        fail(err, zeng::code::kNotLoggedOn);
        return nullptr;
    }
    return st->session->engine.get();
}

// A null value clears the target whatever the size; otherwise exactly `size` bytes are taken, with
// no terminating zero needed.
void setText(std::string& target, const void* value, uint32_t size) {
    if (!value) {
        target.clear();
        return;
    }
    target.assign(static_cast<const char*>(value), size);
}

#ifdef ZENDAL_TEST_HOOKS
bool injected(ZDXEnv* env, const char* function, ZDXError* err, int32_t& status) {
    if (!env) return false;
    int32_t code = 0;
    if (!env->faults.take(function, status, code)) return false;
    if (err && as<ZDXError>(err, ZDX_HTYPE_ERROR)) {
        err->records.clear();
        // A fault with code 0 gives its status alone and leaves the error handle empty.
        if (code != 0) {
            zeng::Diag d;
            zeng::raise(d, code);
            if (d.records.front().text == zeng::standardText(0)) d.records.front().text = "injected fault";
            report(err, d, status);
        }
    }
    return true;
}
#endif

}  // namespace zdxi

using namespace zdxi;

ZDXSession::~ZDXSession() {
    zeng::closeSession(engine);
    // Done in the body, since the members are destroyed only after it, and the password's memory
    // would by then be released unwiped.
    zeng::wipe(password);
    delete lastLogon;
}

ZDXStmt::~ZDXStmt() {
    // Binds and defines belong to the statement and are not in the environment's set. Slots of
    // `defines` that were never defined are null, which delete accepts.
    for (auto* b : binds) delete b;
    for (auto* d : defines) delete d;
}

namespace {

// Accepts an environment or any handle that belongs to one, so that new handles can be allocated
// from either. A null parent or one without the mark gives null.
ZDXEnv* envOf(const void* parent) {
    if (!parent) return nullptr;
    auto* h = static_cast<Header*>(const_cast<void*>(parent));
    if (h->mark != kMark) return nullptr;
    if (h->type == ZDX_HTYPE_ENV) return static_cast<ZDXEnv*>(h);
    return h->env;
}

int32_t createEnv(ZDXEnv** envp, uint32_t mode) {
    if (!envp) return ZDX_INVALID_HANDLE;
    auto* env = new ZDXEnv;
    env->type = ZDX_HTYPE_ENV;
    // An environment is its own owner, so code that goes through Header::env works for it as for
    // other handles.
    env->env = env;
    env->mode = mode;
    *envp = env;
    return ZDX_SUCCESS;
}

// Frees everything under an environment: statements first, since they
// hold on to their sessions' connections.
void freeEnv(ZDXEnv* env) {
    std::vector<Header*> all;
    {
        // The set is copied and emptied under the lock, and the deletes follow after the lock is
        // gone. It has to be released before the end, because the mutex is a member of the
        // environment deleted there.
        std::lock_guard<std::recursive_mutex> lock(env->mutex);
        all.assign(env->children.begin(), env->children.end());
        env->children.clear();
    }
    std::vector<Header*> order[3];
    // Three groups are deleted in turn: statements, sessions, then the rest. With a service
    // context, a session and two statements, both statements go first, then the session, then the
    // context.
    for (auto* h : all) order[h->type == ZDX_HTYPE_STMT ? 0 : h->type == ZDX_HTYPE_SESSION ? 1 : 2].push_back(h);
    for (auto& group : order)
        for (auto* h : group) delete h;
    delete env;
}

}  // namespace

extern "C" {

// The caller's memory functions and user memory are ignored; handles come from new.
int32_t ZDXEnvCreate(ZDXEnv** envp, uint32_t mode, void*, ZDXMallocFn, ZDXReallocFn, ZDXFreeFn, size_t, void**) {
    return createEnv(envp, mode);
}

int32_t ZDXEnvNlsCreate(ZDXEnv** envp, uint32_t mode, void*, ZDXMallocFn, ZDXReallocFn, ZDXFreeFn, size_t, void**,
                        uint16_t, uint16_t) {
    // Both character sets are UTF-8 whatever the ids say.
    return createEnv(envp, mode);
}

int32_t ZDXHandleAlloc(const void* parent, void** handle, uint32_t type, size_t, void**) {
    ZDXEnv* env = envOf(parent);
    if (!env || !handle) return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(env, "ZDXHandleAlloc", nullptr);
    Header* h = nullptr;
    switch (type) {
    case ZDX_HTYPE_ERROR: h = new ZDXError; break;
    case ZDX_HTYPE_SVCCTX: h = new ZDXSvcCtx; break;
    case ZDX_HTYPE_STMT: h = new ZDXStmt; break;
    case ZDX_HTYPE_DESCRIBE: h = new ZDXDescribe; break;
    case ZDX_HTYPE_SERVER: h = new ZDXServer; break;
    case ZDX_HTYPE_SESSION: h = new ZDXSession; break;
    // An unknown type leaves before anything is allocated or adopted, and `*handle` keeps its old
    // value.
    default: return ZDX_INVALID_HANDLE;
    }
    h->type = type;
    adopt(env, h);
    *handle = h;
    return ZDX_SUCCESS;
}

int32_t ZDXHandleFree(void* handle, uint32_t type) {
    if (type == ZDX_HTYPE_ENV) {
        auto* env = as<ZDXEnv>(handle, ZDX_HTYPE_ENV);
        if (!env) return ZDX_INVALID_HANDLE;
        freeEnv(env);
        return ZDX_SUCCESS;
    }
    auto* h = static_cast<Header*>(handle);
    // The type named by the caller must match the one stored at allocation, so a handle cannot be
    // freed as another kind.
    if (!h || h->mark != kMark || h->type != type) return ZDX_INVALID_HANDLE;
    if (type == ZDX_HTYPE_SVCCTX) {
        auto* svc = static_cast<ZDXSvcCtx*>(h);
        // The statements cached by a service context go with it. release does not touch the cache
        // list, so the loop can walk it and clear it afterwards.
        for (auto* st : svc->cache) release(st);
        svc->cache.clear();
    }
    if (type == ZDX_HTYPE_STMT) {
        auto* st = static_cast<ZDXStmt*>(h);
        // A cached statement is taken off its context's list first; otherwise the list would keep
        // a pointer to freed memory, and freeing the context would release it again.
        if (st->inCache && st->svc) st->svc->cache.remove(st);
    }
    release(h);
    return ZDX_SUCCESS;
}

int32_t ZDXDescriptorAlloc(const void* parent, void** descriptor, uint32_t type, size_t, void**) {
    ZDXEnv* env = envOf(parent);
    if (!env || !descriptor) return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(env, "ZDXDescriptorAlloc", nullptr);
    Header* h = nullptr;
    switch (type) {
    // LOB and file locators share one class, and only the type stored below tells them apart
    // later.
    case ZDX_DTYPE_LOB:
    case ZDX_DTYPE_FILE: h = new ZDXLobLocator; break;
    case ZDX_DTYPE_RSET: h = new ZDXResultSet; break;
    case ZDX_DTYPE_DATETIME: h = new ZDXDateTime; break;
    case ZDX_DTYPE_PSTREAM: h = newPickleStream(); break;
    default: return ZDX_INVALID_HANDLE;
    }
    h->type = type;
    adopt(env, h);
    *descriptor = h;
    return ZDX_SUCCESS;
}

int32_t ZDXDescriptorFree(void* descriptor, uint32_t type) {
    auto* h = static_cast<Header*>(descriptor);
    // A result set stays one to free after it has become a statement handle.
    if (type == ZDX_DTYPE_RSET && resultSet(h)) h = resultSet(h);
    else if (!h || h->mark != kMark || h->type != type) return ZDX_INVALID_HANDLE;
    if (type == ZDX_DTYPE_PARAM) return ZDX_SUCCESS;   // parameter descriptors belong to their statement
    release(h);
    return ZDX_SUCCESS;
}

int32_t ZDXErrorGet(void* handle, uint32_t recordNumber, char* sqlState, int32_t* errorCode, char* buffer,
                    uint32_t bufferSize, uint32_t type) {
    const std::vector<zeng::DiagRecord>* records = nullptr;
    if (type == ZDX_HTYPE_ERROR) {
        auto* err = as<ZDXError>(handle, ZDX_HTYPE_ERROR);
        if (!err) return ZDX_INVALID_HANDLE;
        records = &err->records;
    } else if (type == ZDX_HTYPE_ENV) {
        auto* env = as<ZDXEnv>(handle, ZDX_HTYPE_ENV);
        if (!env) return ZDX_INVALID_HANDLE;
        records = &env->records;
    } else {
        return ZDX_INVALID_HANDLE;
    }
#ifdef ZENDAL_TEST_HOOKS
    // A fault here (say -3123, still executing) leaves the records alone.
    if (ZDXEnv* env = static_cast<Header*>(handle)->env) {
        int32_t status = 0, code = 0;
        if (env->faults.take("ZDXErrorGet", status, code)) return status;
    }
#endif
    if (sqlState) sqlState[0] = '\0';
    // Records count from 1 and are not removed by reading, so a caller loops upwards until
    // ZDX_NO_DATA. In that case only the SQL state has been written, as an empty string.
    if (recordNumber == 0 || recordNumber > records->size()) return ZDX_NO_DATA;
    const auto& r = (*records)[recordNumber - 1];
    if (errorCode) *errorCode = r.code;
    if (buffer && bufferSize > 0) {
        std::string text = zeng::formatRecord(r);
        // Room is kept for the terminating zero: a text of 25 bytes in a buffer of 10 gives 9
        // bytes and the zero. The test for a size above 0 keeps bufferSize - 1 from wrapping.
        size_t n = text.size() < bufferSize - 1 ? text.size() : bufferSize - 1;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return ZDX_SUCCESS;
}

#ifdef ZENDAL_TEST_HOOKS
int32_t ZDXTestInjectFault(ZDXEnv* env, const char* function, uint32_t skip, uint32_t times, int32_t status,
                           int32_t errorCode) {
    if (!as<ZDXEnv>(env, ZDX_HTYPE_ENV)) return ZDX_INVALID_HANDLE;
    // A null function name disarms all faults of the environment.
    if (!function) {
        env->faults.clear();
        return ZDX_SUCCESS;
    }
    zeng::FaultRule r;
    r.function = function;
    r.skip = skip;
    r.times = times;
    r.status = status;
    r.code = errorCode;
    env->faults.arm(std::move(r));
    return ZDX_SUCCESS;
}
#endif

}  // extern "C"
