// Test support: an OsContext whose callbacks count every allocation, can be
// told to fail the n-th one, and capture every text sent to the output.
#pragma once

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "vqlctx.h"

namespace testsupport {

struct Heap {
    std::map<void *, uint64_t> live;
    std::vector<uint64_t> requests;     // sizes asked of the allocate callback
    long allocations = 0;
    long failAt = 0;                    // 1-based allocation number to fail; 0 = none
    bool failAll = false;
    std::string output;                 // everything written, all channels
    std::vector<uint32_t> channels;
    struct Write {
        void *file;
        uint32_t channel;
        std::string text;
    };
    std::vector<Write> writes;          // every request, in order
};

inline Heap &heap()
{
    static Heap h;
    return h;
}

inline void reset()
{
    heap() = Heap{};
}

inline void *allocate(OsContext *, uint64_t size)
{
    Heap &h = heap();
    ++h.allocations;
    h.requests.push_back(size);
    if (h.failAll || h.allocations == h.failAt)
        return nullptr;
    void *p = std::malloc(size ? size : 1);
    h.live[p] = size;
    return p;
}

inline void *reallocate(OsContext *, void *block, uint64_t size)
{
    Heap &h = heap();
    if (h.failAll)
        return nullptr;
    void *p = std::realloc(block, size ? size : 1);
    if (p == nullptr)
        return nullptr;
    h.live.erase(block);
    h.live[p] = size;
    return p;
}

inline int release(OsContext *, void *block)
{
    heap().live.erase(block);
    std::free(block);
    return 0;
}

inline int output(OsContext *, OutputRequest *request)
{
    Heap &h = heap();
    h.output.append(request->text, request->length);
    h.channels.push_back(request->channel);
    h.writes.push_back({request->file, request->channel, std::string(request->text, request->length)});
    return 0;
}

inline OsContext *makeOs()
{
    return svqlcxa(OS_RUN_LIBRARY, allocate, reallocate, release, output, nullptr);
}

} // namespace testsupport

namespace testsupport {

// Everything written to one file, concatenated.
inline std::string writtenTo(void *file)
{
    std::string all;
    for (const auto &w : heap().writes)
        if (w.file == file)
            all += w.text;
    return all;
}

} // namespace testsupport

#include <gtest/gtest.h>

#include "state/vqlbuf.h"
#include "driver/vqlini.h"

namespace testsupport {

// The lines of the SQL buffer as its index describes them, after checking
// every invariant of the layout: lines back to back from the start, each
// with its NUL, the used size right after the last, all inside the blocks.
inline std::vector<std::string> bufferLines(const ClientContext *ctx)
{
    std::vector<std::string> out;
    EXPECT_LE(ctx->lineCount, ctx->bufferLineCapacity);
    EXPECT_LE(vqlbufused(ctx), ctx->bufferCapacity);
    uint32_t offset = 0;
    for (uint32_t i = 0; i < ctx->lineCount; ++i) {
        const BufferLineEntry &e = ctx->bufferLines[i];
        EXPECT_EQ(e.start, ctx->bufferText + offset) << "line " << i;
        EXPECT_EQ(ctx->bufferText[offset + e.length], '\0') << "line " << i;
        out.emplace_back(ctx->bufferText + offset, e.length);
        offset += e.length + 1;
    }
    EXPECT_EQ(vqlbufused(ctx), offset);
    return out;
}

// Appends the lines to the SQL buffer one by one.
inline void fillBuffer(ClientContext *ctx, const std::vector<std::string> &text)
{
    for (const std::string &line : text)
        ASSERT_EQ(vqlins(ctx, line.c_str(), static_cast<int32_t>(ctx->lineCount)), 1);
}

// A test with one embedded instance built through the counting callbacks;
// at the end the instance is torn down and nothing may be left allocated.
class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset();
        beforeInstance();
        os = makeOs();
        ASSERT_NE(os, nullptr);
        ctx = vqlini(os);
        ASSERT_NE(ctx, nullptr);
        ctx->libraryInstance = 1;
        heap().requests.clear();
        heap().output.clear();
        heap().writes.clear();
    }
    void TearDown() override
    {
        heap().failAll = false;
        heap().failAt = 0;
        afterInstance();
        if (ctx != nullptr)
            vqlcex(ctx, 1);
        EXPECT_TRUE(heap().live.empty()) << heap().live.size() << " blocks left";
    }
    // Hooks for what a test needs around the instance (environment, records).
    virtual void beforeInstance() {}
    virtual void afterInstance() {}

    OsContext *os = nullptr;
    ClientContext *ctx = nullptr;
};

} // namespace testsupport
