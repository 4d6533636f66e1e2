// A Quillet instance for the benchmarks of the client's own modules: plain
// heap callbacks and an output that is counted and dropped, so what a
// benchmark times is the module's own work.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "driver/vqlini.h"
#include "quillet.h"
#include "vqlctx.h"

namespace bench {

inline uint64_t &outputBytes()
{
    static uint64_t bytes = 0;
    return bytes;
}

inline void *allocate(OsContext *, uint64_t size) { return std::malloc(size ? size : 1); }
inline void *reallocate(OsContext *, void *block, uint64_t size) { return std::realloc(block, size ? size : 1); }
inline int release(OsContext *, void *block)
{
    std::free(block);
    return 0;
}
inline int output(OsContext *, OutputRequest *request)
{
    outputBytes() += request->length;
    return 0;
}

// An embedded instance; null (after a message) when it cannot be built.
inline ClientContext *makeInstance()
{
    OsContext *os = svqlcxa(OS_RUN_LIBRARY, allocate, reallocate, release, output, nullptr);
    ClientContext *ctx = os != nullptr ? vqlini(os) : nullptr;
    if (ctx == nullptr) {
        std::fprintf(stderr, "the instance could not be built\n");
        return nullptr;
    }
    ctx->libraryInstance = 1;
    return ctx;
}

inline void endInstance(ClientContext *ctx) { vqlcex(ctx, 1); }

inline double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace bench
