// Breaks and the temporary-space bound of running statements; see stops.h.
#include "engine/stops.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "engine/codes.h"
#include "engine/database.h"
#include "engine/faults.h"
#include "engine/session.h"

namespace zeng {

// The file layer of one session: SQLite's default layer with the session's
// temporary files counted.  Its memory is the connection's: the collation
// registered with it frees it once SQLite has closed every file, which
// may be after the session (a statement still open keeps the connection).
struct TempSpace {
    sqlite3_vfs vfs{};
    sqlite3_vfs* base = nullptr;
    std::string name;
    int64_t limit = 0;             // bytes
    std::atomic<int64_t> held{0};  // bytes the open temporary files hold
    std::atomic<int64_t> opened{0};  // temporary files made so far (the statistics' disk sorts)
    int64_t refused = 0;           // the growth last refused, 0 when none
    bool registered = false;
};

namespace {

// Progress calls (each a thousand steps) a write may go on building
// nothing after a soft stop, before the interrupt ends it outright.
constexpr int kSoftStopTicks = 200;
constexpr int64_t kMiB = 1024 * 1024;
// The server counts temporary space in blocks of this size.
constexpr int64_t kTempBlock = 8192;

// The files SQLite makes for a statement's own use or the temporary
// schema.  A statement journal (SQLITE_OPEN_SUBJOURNAL) is not counted:
// it holds what the user's own writes replace, as the schema files do.
constexpr int kCountedFiles = SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB;

// A counted file: this header, then the default layer's file.
struct TempFile {
    sqlite3_file file;
    TempSpace* owner;
    int64_t size;   // the bytes counted: the furthest end written
};

constexpr size_t headerSize() { return (sizeof(TempFile) + 15) & ~size_t{15}; }

sqlite3_file* realFile(sqlite3_file* f) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + headerSize()); }
TempFile* tempFile(sqlite3_file* f) { return reinterpret_cast<TempFile*>(f); }

int tfClose(sqlite3_file* f) {
    TempFile* t = tempFile(f);
    t->owner->held -= t->size;
    t->size = 0;
    sqlite3_file* r = realFile(f);
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}

int tfRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
    sqlite3_file* r = realFile(f);
    return r->pMethods->xRead(r, buf, amount, offset);
}

int tfWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
    TempFile* t = tempFile(f);
    int64_t end = offset + amount;
    if (end > t->size) {
        int64_t growth = end - t->size;
        if (t->owner->held.load() + growth > t->owner->limit) {
            // An ordinary statement error: SQLite undoes the statement
            // alone (SQLITE_FULL would end the whole transaction).
            t->owner->refused = growth;
            return SQLITE_TOOBIG;
        }
        t->owner->held += growth;
        t->size = end;
    }
    sqlite3_file* r = realFile(f);
    return r->pMethods->xWrite(r, buf, amount, offset);
}

int tfTruncate(sqlite3_file* f, sqlite3_int64 size) {
    TempFile* t = tempFile(f);
    if (size < t->size) {
        t->owner->held -= t->size - size;
        t->size = size;
    }
    sqlite3_file* r = realFile(f);
    return r->pMethods->xTruncate(r, size);
}

int tfSync(sqlite3_file* f, int flags) {
    sqlite3_file* r = realFile(f);
    return r->pMethods->xSync(r, flags);
}

int tfFileSize(sqlite3_file* f, sqlite3_int64* size) {
    sqlite3_file* r = realFile(f);
    return r->pMethods->xFileSize(r, size);
}

int tfLock(sqlite3_file* f, int level) {
    sqlite3_file* r = realFile(f);
    return r->pMethods->xLock(r, level);
}

int tfUnlock(sqlite3_file* f, int level) {
    sqlite3_file* r = realFile(f);
    return r->pMethods->xUnlock(r, level);
}

int tfCheckReservedLock(sqlite3_file* f, int* out) {
    sqlite3_file* r = realFile(f);
    return r->pMethods->xCheckReservedLock(r, out);
}

int tfFileControl(sqlite3_file* f, int op, void* arg) {
    // A size hint may grow the file outside xWrite, past the count.
    if (op == SQLITE_FCNTL_SIZE_HINT || op == SQLITE_FCNTL_CHUNK_SIZE) return SQLITE_OK;
    sqlite3_file* r = realFile(f);
    return r->pMethods->xFileControl(r, op, arg);
}

int tfSectorSize(sqlite3_file* f) {
    sqlite3_file* r = realFile(f);
    return r->pMethods->xSectorSize(r);
}

int tfDeviceCharacteristics(sqlite3_file* f) {
    sqlite3_file* r = realFile(f);
    return r->pMethods->xDeviceCharacteristics(r);
}

// Version 1: no shared memory and no memory mapping, which temporary
// files never need (SQLite reads them through xRead instead).
constexpr sqlite3_io_methods kTempMethods = {
    1,
    tfClose,
    tfRead,
    tfWrite,
    tfTruncate,
    tfSync,
    tfFileSize,
    tfLock,
    tfUnlock,
    tfCheckReservedLock,
    tfFileControl,
    tfSectorSize,
    tfDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr,   // shared memory
    nullptr, nullptr,                     // memory mapping
};

TempSpace* spaceOf(sqlite3_vfs* v) { return static_cast<TempSpace*>(v->pAppData); }

int vOpen(sqlite3_vfs* v, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    TempSpace* t = spaceOf(v);
    // Every other file is the default layer's own, in place.
    if (!(flags & kCountedFiles)) return t->base->xOpen(t->base, name, f, flags, outFlags);
    f->pMethods = nullptr;
    sqlite3_file* r = realFile(f);
    r->pMethods = nullptr;
    int rc = t->base->xOpen(t->base, name, r, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (r->pMethods) r->pMethods->xClose(r);
        return rc;
    }
    TempFile* tf = tempFile(f);
    tf->owner = t;
    tf->size = 0;
    ++t->opened;
    f->pMethods = &kTempMethods;
    return SQLITE_OK;
}

int vDelete(sqlite3_vfs* v, const char* name, int syncDir) {
    sqlite3_vfs* b = spaceOf(v)->base;
    return b->xDelete(b, name, syncDir);
}
int vAccess(sqlite3_vfs* v, const char* name, int flags, int* out) {
    sqlite3_vfs* b = spaceOf(v)->base;
    return b->xAccess(b, name, flags, out);
}
int vFullPathname(sqlite3_vfs* v, const char* name, int size, char* out) {
    sqlite3_vfs* b = spaceOf(v)->base;
    return b->xFullPathname(b, name, size, out);
}
void* vDlOpen(sqlite3_vfs* v, const char* name) {
    sqlite3_vfs* b = spaceOf(v)->base;
    return b->xDlOpen(b, name);
}
void vDlError(sqlite3_vfs* v, int size, char* out) {
    sqlite3_vfs* b = spaceOf(v)->base;
    b->xDlError(b, size, out);
}
void (*vDlSym(sqlite3_vfs* v, void* handle, const char* symbol))(void) {
    sqlite3_vfs* b = spaceOf(v)->base;
    return b->xDlSym(b, handle, symbol);
}
void vDlClose(sqlite3_vfs* v, void* handle) {
    sqlite3_vfs* b = spaceOf(v)->base;
    b->xDlClose(b, handle);
}
int vRandomness(sqlite3_vfs* v, int size, char* out) {
    sqlite3_vfs* b = spaceOf(v)->base;
    return b->xRandomness(b, size, out);
}
int vSleep(sqlite3_vfs* v, int micros) {
    sqlite3_vfs* b = spaceOf(v)->base;
    return b->xSleep(b, micros);
}
int vCurrentTime(sqlite3_vfs* v, double* out) {
    sqlite3_vfs* b = spaceOf(v)->base;
    return b->xCurrentTime(b, out);
}
int vGetLastError(sqlite3_vfs* v, int size, char* out) {
    sqlite3_vfs* b = spaceOf(v)->base;
    return b->xGetLastError ? b->xGetLastError(b, size, out) : 0;
}
int vCurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* out) {
    sqlite3_vfs* b = spaceOf(v)->base;
    if (b->iVersion >= 2 && b->xCurrentTimeInt64) return b->xCurrentTimeInt64(b, out);
    double day = 0;
    int rc = b->xCurrentTime(b, &day);
    *out = static_cast<sqlite3_int64>(day * 86400000.0);
    return rc;
}

void freeSpace(TempSpace* t) {
    if (t->registered) sqlite3_vfs_unregister(&t->vfs);
    delete t;
}

// Called by SQLite when the connection is finally closed, its files first.
void connectionClosed(void* arg) { freeSpace(static_cast<TempSpace*>(arg)); }

int neverCompares(void*, int, const void*, int, const void*) { return 0; }

}  // namespace

int openSessionConnection(Session& s, const std::string& path, bool create, Diag& d) {
    ensureIoFaultLayer();  // under the session's layer when a test arms it
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    if (!base) return raise(d, code::kInternal, "no file layer");
    auto* t = new (std::nothrow) TempSpace;
    if (!t) return raise(d, code::kOutOfMemory);
    char name[48];
    std::snprintf(name, sizeof name, "zdl-session-%p", static_cast<void*>(t));
    t->name = name;
    t->base = base;
    t->limit = static_cast<int64_t>(s.db->tempSpaceMb) * kMiB;
    sqlite3_vfs& v = t->vfs;
    v.iVersion = 2;
    v.szOsFile = static_cast<int>(headerSize()) + base->szOsFile;
    v.mxPathname = base->mxPathname;
    v.zName = t->name.c_str();
    v.pAppData = t;
    v.xOpen = vOpen;
    v.xDelete = vDelete;
    v.xAccess = vAccess;
    v.xFullPathname = vFullPathname;
    v.xDlOpen = vDlOpen;
    v.xDlError = vDlError;
    v.xDlSym = vDlSym;
    v.xDlClose = vDlClose;
    v.xRandomness = vRandomness;
    v.xSleep = vSleep;
    v.xCurrentTime = vCurrentTime;
    v.xGetLastError = vGetLastError;
    v.xCurrentTimeInt64 = vCurrentTimeInt64;
    if (sqlite3_vfs_register(&v, 0) != SQLITE_OK) {
        delete t;
        return raise(d, code::kInternal, "the session's file layer cannot be registered");
    }
    t->registered = true;
    if (openSchemaFile(path, create, s.conn, d, t->name.c_str()) != kOk) {
        freeSpace(t);
        return kError;
    }
    // The collation is never named (the dialect has no COLLATE); its
    // destructor is what ends the file layer with the connection.
    if (sqlite3_create_collation_v2(s.conn.get(), "ZDL$FILES", SQLITE_UTF8, t, neverCompares, connectionClosed) !=
        SQLITE_OK) {
        s.conn.reset();
        freeSpace(t);
        return raise(d, code::kInternal, "the session's file layer cannot be tied to its connection");
    }
    s.stops.temp = t;
    return kOk;
}

int64_t tempFilesOpened(const Session& s) { return s.stops.temp ? s.stops.temp->opened.load() : 0; }

bool breakPending(Session& s) {
    if (s.breakRequested.load(std::memory_order_relaxed)) return true;
    if (!s.stops.interruptWord) return false;
    // The word's owner stores into it from a signal handler or another
    // thread; the exchange takes one request up exactly once.
    std::atomic_ref<uint32_t> word(*s.stops.interruptWord);
    if (word.load(std::memory_order_relaxed) == 0 || word.exchange(0, std::memory_order_relaxed) == 0) return false;
    s.breakRequested.store(true);
    return true;
}

int progressStop(Session& s) {
    if (!breakPending(s)) return 0;
    RunStops& r = s.stops;
    if (r.writing == 0) return 1;
    if (!r.lowered) {
        r.savedLengthLimit = sqlite3_limit(s.conn.get(), SQLITE_LIMIT_LENGTH, 1);
        r.lowered = true;
        r.softStop = true;
        r.softTicks = 0;
        return 0;
    }
    return ++r.softTicks < kSoftStopTicks ? 0 : 1;
}

void resetStops(Session& s) {
    s.stops.softStop = false;
    s.stops.softTicks = 0;
    if (s.stops.temp) s.stops.temp->refused = 0;
}

bool raiseStop(Session& s, Diag& d, int rc) {
    // Both stops fail the statement with the code of an ordinary error.
    if ((rc & 0xff) != SQLITE_TOOBIG) return false;
    if (TempSpace* t = s.stops.temp; t && t->refused > 0) {
        int64_t blocks = (t->refused + kTempBlock - 1) / kTempBlock;
        t->refused = 0;
        raise(d, code::kTempSpace, std::to_string(blocks));
        return true;
    }
    if (s.stops.softStop) {
        raise(d, code::kCancelled);
        return true;
    }
    return false;
}

WriteStep::WriteStep(Session& s) : s_(s) { ++s_.stops.writing; }

WriteStep::~WriteStep() {
    RunStops& r = s_.stops;
    if (--r.writing > 0 || !r.lowered) return;
    sqlite3_limit(s_.conn.get(), SQLITE_LIMIT_LENGTH, r.savedLengthLimit);
    r.lowered = false;
}

}  // namespace zeng
