// The commit mark of a schema file; see commitmark.h.
#include "engine/commitmark.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <strings.h>

namespace zeng {

namespace {

// The size of a region of the shared memory, the one every connection maps.
constexpr int kShmRegionBytes = 32768;

void copyHeader(const CommitMark& m, unsigned char* out) {
    for (std::size_t i = 0; i < kCommitMarkBytes; ++i) out[i] = m.header[i];
    std::atomic_thread_fence(std::memory_order_acquire);
}

// SQLite's mapping of the first region, when the file is in WAL mode and
// the connection has mapped it; never maps anything itself (bExtend 0, and
// only after the journal mode says WAL, whose first read mapped it).
const volatile unsigned char* mappedHeader(sqlite3* db) {
    sqlite3_stmt* q = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db, "PRAGMA main.journal_mode", -1, &q, nullptr) == SQLITE_OK &&
        sqlite3_step(q) == SQLITE_ROW) {
        const unsigned char* mode = sqlite3_column_text(q, 0);
        wal = mode && strcasecmp(reinterpret_cast<const char*>(mode), "wal") == 0;
    }
    sqlite3_finalize(q);
    if (!wal) return nullptr;
    sqlite3_file* f = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods ||
        f->pMethods->iVersion < 2 || !f->pMethods->xShmMap)
        return nullptr;
    void volatile* region = nullptr;
    if (f->pMethods->xShmMap(f, 0, kShmRegionBytes, 0, &region) != SQLITE_OK) return nullptr;
    return static_cast<const volatile unsigned char*>(region);
}

}  // namespace

bool commitMarkStands(const CommitMark& m) {
    if (!m.known || !m.header) return false;
    // Read a word at a time (every statement looks): the mapping starts on
    // a page, and a read torn by a commit under way differs from `seen`
    // wherever the commit has already written.
    static_assert(kCommitMarkBytes % sizeof(uint64_t) == 0);
    const volatile uint64_t* now = reinterpret_cast<const volatile uint64_t*>(m.header);
    bool same = true;
    for (std::size_t i = 0; i < kCommitMarkBytes / sizeof(uint64_t); ++i) {
        uint64_t seen;
        std::memcpy(&seen, m.seen + i * sizeof(uint64_t), sizeof seen);
        same = same && now[i] == seen;
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    return same;
}

void commitMarkTake(sqlite3* db, CommitMark& m) {
    m.known = false;
    if (!m.probed) {
        m.probed = true;
        m.header = mappedHeader(db);
    }
    if (!m.header) return;
    copyHeader(m, m.seen);
    m.known = true;
}

void commitMarkForget(CommitMark& m) {
    m.known = false;
}

}  // namespace zeng
