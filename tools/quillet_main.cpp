// The quillet executable: everything lives in libquillet; main only sets how
// SQLite keeps its memory, builds the OS-layer record and hands the command
// line to the driver.
//
// Test builds (ZENDAL_TEST_HOOKS) also have the allocation-failure road of
// tools/allocsweep: with QUILLET_ALLOC_FAIL=N in the environment the Nth
// allocation fails, counted over the instance's memory callbacks and the
// engine's SQLite allocator together, as an exhausted heap would fail it;
// QUILLET_ALLOC_MARK names a file made when that failure happens, so that
// the sweep knows a run that passed met it (or never got that far).
#include "quillet.h"

#include <sqlite3.h>

#ifdef ZENDAL_TEST_HOOKS
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<long> allocationsSeen{0};
long failAt = 0;
const char *failMark = nullptr;
sqlite3_mem_methods engineHeap{};

bool failsNow()
{
    if (failAt == 0 || ++allocationsSeen != failAt)
        return false;
    if (failMark != nullptr) {
        int fd = ::open(failMark, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    return true;
}

void *instanceAllocate(OsContext *, uint64_t size)
{
    return failsNow() ? nullptr : std::malloc(size ? size : 1);
}

void *instanceReallocate(OsContext *, void *block, uint64_t size)
{
    return failsNow() ? nullptr : std::realloc(block, size ? size : 1);
}

int instanceFree(OsContext *, void *block)
{
    std::free(block);
    return 0;
}

void *engineMalloc(int size)
{
    return failsNow() ? nullptr : engineHeap.xMalloc(size);
}

void *engineRealloc(void *block, int size)
{
    return failsNow() ? nullptr : engineHeap.xRealloc(block, size);
}

} // namespace
#endif

int main(int argc, char **argv)
{
    QuilletAllocate allocate = nullptr;
    QuilletReallocate reallocate = nullptr;
    QuilletFree freeFn = nullptr;
    // Nothing here asks SQLite how much memory it holds: without the count
    // each of its allocations skips a global lock, which halves the parse
    // of a schema of many views (the catalogue's, at every logon).  SQLite
    // takes this only before it starts.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
#ifdef ZENDAL_TEST_HOOKS
    if (const char *n = std::getenv("QUILLET_ALLOC_FAIL"); n != nullptr && std::atol(n) > 0) {
        failAt = std::atol(n);
        failMark = std::getenv("QUILLET_ALLOC_MARK");
        allocate = instanceAllocate;
        reallocate = instanceReallocate;
        freeFn = instanceFree;
        // SQLite takes a new allocator only before it starts.
        sqlite3_config(SQLITE_CONFIG_GETMALLOC, &engineHeap);
        sqlite3_mem_methods failing = engineHeap;
        failing.xMalloc = engineMalloc;
        failing.xRealloc = engineRealloc;
        sqlite3_config(SQLITE_CONFIG_MALLOC, &failing);
    }
#endif
    OsContext *os = svqlcxa(2, allocate, reallocate, freeFn, nullptr, nullptr);
    if (os == nullptr)
        return 1;
    return vqldrv(argc, argv, os, nullptr);
}
