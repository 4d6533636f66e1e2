// Fault table and the engine's I/O-failure road of the test builds; see
// faults.h.
#include "engine/faults.h"

#ifdef ZENDAL_TEST_HOOKS

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file/io_fault.h"

namespace zeng {

// Rules stay in arming order and the same function may have several: take() looks at the earliest
// first, so a later one waits until that one is used up.
void FaultTable::arm(FaultRule r) {
    std::lock_guard<std::mutex> lock(mutex_);
    rules_.push_back(std::move(r));
}

void FaultTable::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    rules_.clear();
}

// The first rule whose name matches decides the call alone. With skip 2 and times 1, calls one and
// two pass, the third fails and removes the rule, and the fourth passes. On false, status and code
// are left as the caller had them.
bool FaultTable::take(std::string_view function, int32_t& status, int32_t& code) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        if (it->function != function) continue;
        // Returning here, instead of looking further, keeps a later rule for the same function
        // from counting this call against its own skip.
        if (it->skip > 0) {
            --it->skip;
            return false;
        }
        status = it->status;
        code = it->code;
        // The erase invalidates `it`, so status and code are copied out first and the loop is left
        // at once. A rule with times 0 matches neither branch and stays until clear().
        if (it->times == 1) rules_.erase(it);
        else if (it->times > 1) --it->times;
        return true;
    }
    return false;
}

namespace {

// The failing file layer: SQLite's default one, each file behind a small
// header, with every write and sync drawn from the road's count.  A write
// fails as a full disk fails it in SQLite's own layer (SQLITE_FULL), a
// sync as a failing one (SQLITE_IOERR_FSYNC).
struct FaultFile {
    // Must stay the first member: SQLite knows only a sqlite3_file*, and inner() casts that same
    // address to FaultFile.
    sqlite3_file file;
    sqlite3_file* real;  // the default layer's file, just after the header
};

// Set before the layer is registered and not changed afterwards, so the fv functions use it
// without a lock or a null check.
sqlite3_vfs* faultBase = nullptr;

// Rounded up to a multiple of 16 to keep the inner file's alignment: a 16-byte struct gives 16, a
// 24-byte one would give 32.
constexpr size_t faultHeader() { return (sizeof(FaultFile) + 15) & ~size_t{15}; }

sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->real; }

// Nothing is freed here: the header and the inner file share one block, which SQLite owns.
int ffClose(sqlite3_file* f) {
    sqlite3_file* r = inner(f);
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int ffRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
    return inner(f)->pMethods->xRead(inner(f), buf, amount, offset);
}
// The fault is drawn before the inner call, so a chosen write leaves the file untouched instead of
// partly written. ioWrite() draws on the same kind, so both sorts of write advance it.
int ffWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
    if (int e = zfile::ioFaultTake(zfile::IoKind::kWrite)) {
        errno = e;
        return SQLITE_FULL;
    }
    return inner(f)->pMethods->xWrite(inner(f), buf, amount, offset);
}
int ffTruncate(sqlite3_file* f, sqlite3_int64 size) { return inner(f)->pMethods->xTruncate(inner(f), size); }
// A chosen sync never reaches the inner file, though writes passed on earlier have already been
// made.
int ffSync(sqlite3_file* f, int flags) {
    if (int e = zfile::ioFaultTake(zfile::IoKind::kSync)) {
        errno = e;
        return SQLITE_IOERR_FSYNC;
    }
    return inner(f)->pMethods->xSync(inner(f), flags);
}
int ffFileSize(sqlite3_file* f, sqlite3_int64* size) { return inner(f)->pMethods->xFileSize(inner(f), size); }
int ffLock(sqlite3_file* f, int level) { return inner(f)->pMethods->xLock(inner(f), level); }
int ffUnlock(sqlite3_file* f, int level) { return inner(f)->pMethods->xUnlock(inner(f), level); }
int ffCheckReservedLock(sqlite3_file* f, int* out) {
    return inner(f)->pMethods->xCheckReservedLock(inner(f), out);
}
int ffFileControl(sqlite3_file* f, int op, void* arg) { return inner(f)->pMethods->xFileControl(inner(f), op, arg); }
int ffSectorSize(sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); }
int ffDeviceCharacteristics(sqlite3_file* f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); }
// The four shared-memory calls are in the tables from version 2 up, so they are reached only when
// the inner file has them too.
int ffShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return inner(f)->pMethods->xShmMap(inner(f), page, size, extend, out);
}
int ffShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags);
}
void ffShmBarrier(sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); }
int ffShmUnmap(sqlite3_file* f, int deleteFlag) { return inner(f)->pMethods->xShmUnmap(inner(f), deleteFlag); }
int ffFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return inner(f)->pMethods->xFetch(inner(f), offset, amount, out);
}
int ffUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return inner(f)->pMethods->xUnfetch(inner(f), offset, page);
}

// One table per version of the default layer's file methods, so that
// SQLite sees the shared memory and mapping of a file exactly when the
// file itself has them.
constexpr sqlite3_io_methods methodsOf(int version) {
    // The initialisers are positional and must follow the member order of sqlite3_io_methods.
    // Version 1 leaves the last six pointers null.
    return {version,          ffClose,    ffRead,       ffWrite,      ffTruncate,
            ffSync,           ffFileSize, ffLock,       ffUnlock,     ffCheckReservedLock,
            ffFileControl,    ffSectorSize, ffDeviceCharacteristics,
            version >= 2 ? ffShmMap : nullptr,     version >= 2 ? ffShmLock : nullptr,
            version >= 2 ? ffShmBarrier : nullptr, version >= 2 ? ffShmUnmap : nullptr,
            version >= 3 ? ffFetch : nullptr,      version >= 3 ? ffUnfetch : nullptr};
}
constexpr sqlite3_io_methods kFaultMethods[3] = {methodsOf(1), methodsOf(2), methodsOf(3)};

// Opens the default layer's file in the space behind the header, then gives the outer file the
// method table that matches it.
int fvOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* ff = reinterpret_cast<FaultFile*>(f);
    // SQLite calls xClose even after a failed open if pMethods is set. It stays null until
    // success, so the failure path below has to close the inner file itself.
    f->pMethods = nullptr;
    ff->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + faultHeader());
    ff->real->pMethods = nullptr;
    int rc = faultBase->xOpen(faultBase, name, ff->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (ff->real->pMethods) ff->real->pMethods->xClose(ff->real);
        return rc;
    }
    int version = ff->real->pMethods->iVersion;
    // Clamped to the tables there are: version 0 takes index 0, and version 4 takes index 2. The
    // choice is made per file, since one VFS may give different files different methods.
    f->pMethods = &kFaultMethods[(version < 1 ? 1 : version > 3 ? 3 : version) - 1];
    return SQLITE_OK;
}
int fvDelete(sqlite3_vfs*, const char* name, int syncDir) { return faultBase->xDelete(faultBase, name, syncDir); }
int fvAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return faultBase->xAccess(faultBase, name, flags, out);
}
int fvFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return faultBase->xFullPathname(faultBase, name, size, out);
}
void* fvDlOpen(sqlite3_vfs*, const char* name) { return faultBase->xDlOpen(faultBase, name); }
void fvDlError(sqlite3_vfs*, int size, char* out) { faultBase->xDlError(faultBase, size, out); }
// A function that returns a pointer to a function, the form xDlSym requires.
void (*fvDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return faultBase->xDlSym(faultBase, handle, symbol);
}
void fvDlClose(sqlite3_vfs*, void* handle) { faultBase->xDlClose(faultBase, handle); }
int fvRandomness(sqlite3_vfs*, int size, char* out) { return faultBase->xRandomness(faultBase, size, out); }
int fvSleep(sqlite3_vfs*, int micros) { return faultBase->xSleep(faultBase, micros); }
int fvCurrentTime(sqlite3_vfs*, double* out) { return faultBase->xCurrentTime(faultBase, out); }
int fvGetLastError(sqlite3_vfs*, int size, char* out) {
    return faultBase->xGetLastError ? faultBase->xGetLastError(faultBase, size, out) : 0;
}
// This member exists only from VFS version 2 on, which is why ensureIoFaultLayer() turns down an
// older base.
int fvCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return faultBase->xCurrentTimeInt64(faultBase, out);
}

// Static because SQLite keeps the pointer it is given and links the object into its VFS list.
sqlite3_vfs faultLayer{};

}  // namespace

void ensureIoFaultLayer() {
    static std::once_flag installed;
    // Tested outside call_once, so a call made while the road is unarmed does not use up the flag
    // and a later armed call still installs the layer.
    if (!zfile::ioFaultArmed()) return;
    std::call_once(installed, [] {
        // Null asks for the current default. A second run would find faultLayer itself and make it
        // forward to itself without end; the once flag prevents that.
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        if (!base || base->iVersion < 2) return;  // the road then reaches SQLite's files no further
        faultBase = base;
        faultLayer.iVersion = 2;
        // SQLite allocates this many bytes per open file: a header of 16 and a base size of 120
        // would make 136.
        faultLayer.szOsFile = static_cast<int>(faultHeader()) + base->szOsFile;
        faultLayer.mxPathname = base->mxPathname;
        faultLayer.zName = "zdl-io-faults";
        faultLayer.xOpen = fvOpen;
        faultLayer.xDelete = fvDelete;
        faultLayer.xAccess = fvAccess;
        faultLayer.xFullPathname = fvFullPathname;
        faultLayer.xDlOpen = fvDlOpen;
        faultLayer.xDlError = fvDlError;
        faultLayer.xDlSym = fvDlSym;
        faultLayer.xDlClose = fvDlClose;
        faultLayer.xRandomness = fvRandomness;
        faultLayer.xSleep = fvSleep;
        faultLayer.xCurrentTime = fvCurrentTime;
        faultLayer.xGetLastError = fvGetLastError;
        faultLayer.xCurrentTimeInt64 = fvCurrentTimeInt64;
        // Comes last, when every pointer is filled in, because other threads can open files
        // through the layer from here on. The 1 makes it the default; connections already open
        // keep their old VFS.
        sqlite3_vfs_register(&faultLayer, 1);
    });
}

// Keeps the contract of write(2): -1 with errno set on a fault, otherwise the system's own result,
// which may be a short count.
ssize_t ioWrite(int fd, const void* bytes, size_t length) {
    if (int e = zfile::ioFaultTake(zfile::IoKind::kWrite)) {
        errno = e;
        return -1;
    }
    return ::write(fd, bytes, length);
}

int ioSync(int fd) {
    if (int e = zfile::ioFaultTake(zfile::IoKind::kSync)) {
        errno = e;
        return -1;
    }
    return ::fsync(fd);
}

// A chosen failure comes before the system call, so both names stay as they were.
int ioRename(const char* from, const char* to) {
    if (int e = zfile::ioFaultTake(zfile::IoKind::kRename)) {
        errno = e;
        return -1;
    }
    return ::rename(from, to);
}

}  // namespace zeng

#endif
