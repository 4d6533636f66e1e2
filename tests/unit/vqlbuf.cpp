// The SQL buffer: the working text and its line index across growth, line
// insertion, the growth rules, size checks that must not wrap, failed growth
// that must leave the buffer as it was, and the BufferValue copy, save and
// load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support_counting_os.h"
#include "state/vqlbuf.h"
#include "driver/vqlini.h"

namespace {

using Lines = std::vector<std::string>;

class SqlBuffer : public testsupport::InstanceTest {
protected:
    void beforeInstance() override { setenv("ZENDAL_LANG", charset(), 1); }
    void afterInstance() override { unsetenv("ZENDAL_LANG"); }
    void SetUp() override
    {
        InstanceTest::SetUp();
        ASSERT_EQ(vqlbufini(ctx), 1);
        testsupport::heap().output.clear();
    }
    virtual const char *charset() const { return "AMERICAN_AMERICA.ASCII7"; }

    Lines lines() { return testsupport::bufferLines(ctx); }
    void fill(const Lines &text)
    {
        testsupport::fillBuffer(ctx, text);
    }
    // Empties the working text the way CLEAR BUFFER does.
    void clear()
    {
        ctx->lineCount = 0;
        ctx->bufferEnd = ctx->bufferText;
    }
    std::string output() const { return testsupport::heap().output; }
    // Lets later allocations succeed and be reported again after an
    // injected failure stopped the instance's work.
    void forgetFailure()
    {
        testsupport::heap().failAt = 0;
        ctx->fatalCondition = 0;
        ctx->interruptFlag->flag = 0;
        testsupport::heap().output.clear();
    }
    long allocations() const { return testsupport::heap().allocations; }

};

TEST_F(SqlBuffer, StartsEmptyWithRoomForAHundredBytesAndFiveLines)
{
    EXPECT_EQ(ctx->bufferCapacity, 100u);
    EXPECT_EQ(ctx->bufferLineCapacity, 5u);
    EXPECT_EQ(ctx->lineCount, 0u);
    EXPECT_EQ(ctx->bufferEnd, ctx->bufferText);
    EXPECT_EQ(ctx->currentLine, 0);
    EXPECT_EQ(ctx->currentBuffer, ctx->sqlBuffer);
    EXPECT_STREQ(ctx->currentBufferName, "SQL");
    for (uint32_t i = 0; i < 100; ++i)
        ASSERT_EQ(ctx->bufferText[i], '\0') << i;
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(ctx->bufferLines[i].length == 0 && ctx->bufferLines[i].start == nullptr) << i;
}

TEST_F(SqlBuffer, FailedCreationKeepsNothing)
{
    for (long which : {1, 2}) {
        size_t live = testsupport::heap().live.size();
        char *text = ctx->bufferText;
        testsupport::heap().failAt = allocations() + which;
        EXPECT_EQ(vqlbufini(ctx), 0) << which;
        EXPECT_EQ(testsupport::heap().live.size(), live) << which;
        EXPECT_EQ(ctx->bufferText, text) << which;
        EXPECT_EQ(output(), "") << "the driver reports the start-up failure itself";
        forgetFailure();
    }
    // A second successful call replaces the blocks without leaking them.
    fill({"select 1"});
    EXPECT_EQ(vqlbufini(ctx), 1);
    EXPECT_EQ(ctx->lineCount, 0u);
}

TEST_F(SqlBuffer, LinesAppendedAcrossGrowthOfTextAndIndex)
{
    Lines expected;
    std::vector<uint32_t> indexSizes;
    for (int i = 0; i < 700; ++i) {
        expected.push_back(std::string(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26)) +
                           std::to_string(i));
        ASSERT_EQ(vqlins(ctx, expected.back().c_str(), static_cast<int32_t>(ctx->lineCount)), 1);
        EXPECT_EQ(ctx->currentLine, i);
        if (indexSizes.empty() || indexSizes.back() != ctx->bufferLineCapacity)
            indexSizes.push_back(ctx->bufferLineCapacity);
    }
    EXPECT_EQ(lines(), expected);
    // The index doubles while under 500 entries, then steps by 500.
    EXPECT_EQ(indexSizes, (std::vector<uint32_t>{5, 10, 20, 40, 80, 160, 320, 640, 1140}));
    EXPECT_GT(ctx->bufferCapacity, 40000u);
    EXPECT_EQ(output(), "");
}

TEST_F(SqlBuffer, InsertPositionsAndTheCurrentLine)
{
    const struct {
        int32_t position;
        Lines after;
        int32_t current;
    } cases[] = {
        {0, {"X", "a", "b", "c"}, 0},
        {1, {"a", "X", "b", "c"}, 1},
        {2, {"a", "b", "X", "c"}, 2},
        {3, {"a", "b", "c", "X"}, 3},
        {-7, {"X", "a", "b", "c"}, 0},
        {99, {"a", "b", "c", "X"}, 3},
    };
    for (const auto &c : cases) {
        clear();
        fill({"a", "b", "c"});
        ASSERT_EQ(vqlins(ctx, "X", c.position), 1);
        EXPECT_EQ(lines(), c.after) << c.position;
        EXPECT_EQ(ctx->currentLine, c.current) << c.position;
    }

    // Into an empty buffer any position gives line 0, and empty lines count.
    clear();
    ASSERT_EQ(vqlins(ctx, "only", 5), 1);
    EXPECT_EQ(ctx->currentLine, 0);
    ASSERT_EQ(vqlins(ctx, "", 0), 1);
    EXPECT_EQ(lines(), (Lines{"", "only"}));
}

TEST_F(SqlBuffer, InsertInTheMiddleWhileTheTextGrowsKeepsEveryLine)
{
    // Each insertion near the front moves the whole tail and grows the block.
    Lines expected;
    for (int i = 0; i < 60; ++i) {
        std::string line = "line " + std::to_string(i) + std::string(40, '.');
        size_t at = expected.size() / 2;
        expected.insert(expected.begin() + static_cast<long>(at), line);
        ASSERT_EQ(vqlins(ctx, line.c_str(), static_cast<int32_t>(at)), 1);
        ASSERT_EQ(ctx->currentLine, static_cast<int32_t>(at));
    }
    EXPECT_EQ(lines(), expected);
}

TEST_F(SqlBuffer, ALineOfTheBufferItselfCanBeInserted)
{
    // The source moves twice: with the block when it grows, and up with the
    // tail when it lies after the insertion point.
    fill({"first", "second", std::string(80, 'z')});
    ASSERT_EQ(vqlins(ctx, vqlbufline(ctx, 2), 1), 1);
    ASSERT_EQ(vqlins(ctx, vqlbufline(ctx, 0), 4), 1);
    ASSERT_EQ(vqlins(ctx, vqlbufline(ctx, 1) + 10, 0), 1);
    EXPECT_EQ(lines(), (Lines{std::string(70, 'z'), "first", std::string(80, 'z'), "second",
                              std::string(80, 'z'), "first"}));
}

TEST_F(SqlBuffer, LongLinesGrowTheTextToWhatTheyNeed)
{
    // A line at the read loop's limit, then one far past the 40000-byte step.
    std::string longest(4998, 'q');
    ASSERT_EQ(vqlins(ctx, longest.c_str(), 0), 1);
    EXPECT_EQ(ctx->bufferCapacity, 4999u);
    std::string huge(100000, 'h');
    ASSERT_EQ(vqlins(ctx, huge.c_str(), 0), 1);
    EXPECT_EQ(ctx->bufferCapacity, 105000u);
    EXPECT_EQ(lines(), (Lines{huge, longest}));
}

TEST_F(SqlBuffer, TextGrowthRule)
{
    const struct {
        uint32_t capacity, used, more, grown;
    } cases[] = {
        {100, 0, 150, 200},          // doubles while small
        {100, 0, 250, 250},          // or takes exactly what is needed
        {100, 60, 40, 100},          // fits: no change
        {50000, 50000, 10, 90000},   // large blocks step by 40000, not double
        {30000, 30000, 20000, 60000},
    };
    for (const auto &c : cases) {
        // The used bytes are one line, so the moved block's index is seen.
        auto *block = static_cast<char *>(vqlaloe(ctx, c.capacity));
        std::memset(block, 'k', c.capacity);
        vqlfre(ctx, ctx->bufferText);
        ctx->bufferText = block;
        ctx->bufferCapacity = c.capacity;
        ctx->bufferEnd = block + c.used;
        ctx->lineCount = c.used > 0 ? 1 : 0;
        if (c.used > 0) {
            block[c.used - 1] = '\0';
            ctx->bufferLines[0] = BufferLineEntry{c.used - 1, block};
        }
        ASSERT_EQ(vqlgbb(ctx, c.more), 1);
        EXPECT_EQ(ctx->bufferCapacity, c.grown) << c.capacity << " + " << c.more;
        EXPECT_EQ(vqlbufused(ctx), c.used);
        EXPECT_EQ(lines(), c.used > 0 ? Lines{std::string(c.used - 1, 'k')} : Lines{});
    }
    clear();
}

TEST_F(SqlBuffer, IndexGrowthRule)
{
    const struct {
        uint32_t capacity, count, more, grown;
    } cases[] = {
        {5, 5, 1, 10},
        {5, 3, 2, 5},
        {5, 0, 20, 20},
        {600, 600, 1, 1100},   // steps by 500 above 500 entries, not 1200
        {400, 400, 1, 800},
    };
    for (const auto &c : cases) {
        auto *index = static_cast<BufferLineEntry *>(vqlaloe(ctx, c.capacity * sizeof(BufferLineEntry)));
        for (uint32_t i = 0; i < c.capacity; ++i)
            index[i] = BufferLineEntry{i, ctx->bufferText + i};
        vqlfre(ctx, ctx->bufferLines);
        ctx->bufferLines = index;
        ctx->bufferLineCapacity = c.capacity;
        ctx->lineCount = c.count;
        ASSERT_EQ(vqlgbl(ctx, c.more), 1);
        EXPECT_EQ(ctx->bufferLineCapacity, c.grown) << c.capacity;
        for (uint32_t i = 0; i < c.count; ++i)
            ASSERT_TRUE(ctx->bufferLines[i].length == i && ctx->bufferLines[i].start == ctx->bufferText + i) << i;
    }
    ctx->lineCount = 0;
}

TEST_F(SqlBuffer, SizesThatWouldPassThirtyTwoBitsAreRefusedWithoutAllocating)
{
    fill({"select *", "from dual"});
    Lines before = lines();
    char *text = ctx->bufferText;
    long made = allocations();

    EXPECT_EQ(vqlgbb(ctx, UINT32_MAX), 0);
    EXPECT_EQ(vqlgbb(ctx, UINT32_MAX - vqlbufused(ctx)), 0);
    EXPECT_NE(output().find("QU2-0029"), std::string::npos) << output();
    testsupport::heap().output.clear();

    EXPECT_EQ(vqlgbl(ctx, UINT32_MAX - 2), 0);
    EXPECT_NE(output().find("QU2-0030"), std::string::npos) << output();
    testsupport::heap().output.clear();

    // An index already at the signed limit does not grow; only the counts
    // are looked at on that road.
    uint32_t capacity = ctx->bufferLineCapacity, count = ctx->lineCount;
    ctx->bufferLineCapacity = ctx->lineCount = INT32_MAX;
    EXPECT_EQ(vqlgbl(ctx, 1), 0);
    ctx->bufferLineCapacity = capacity;
    ctx->lineCount = count;
    EXPECT_NE(output().find("QU2-0030"), std::string::npos) << output();
    testsupport::heap().output.clear();

    // A line that would carry the used size past 32 bits, with a used size
    // faked near the limit: refused before anything moves.
    char *end = ctx->bufferEnd;
    ctx->bufferEnd = ctx->bufferText + (UINT32_MAX - 5);
    EXPECT_EQ(vqlins(ctx, "abcdef", 0), 0);
    ctx->bufferEnd = end;
    EXPECT_NE(output().find("QU2-0029"), std::string::npos) << output();

    EXPECT_EQ(allocations(), made);
    EXPECT_EQ(ctx->bufferText, text);
    EXPECT_EQ(lines(), before);
    EXPECT_EQ(ctx->fatalCondition, 0) << "a refused size is no memory failure";
}

TEST_F(SqlBuffer, FailedGrowthLeavesTheBufferAsItWas)
{
    // Five lines fill the index; the sixth needs a new text block first
    // (when the line is long) and a new index in any case.
    fill({"a", "b", "c", "d", "e"});
    const struct {
        const char *what;
        size_t lineLength;
        long failing;      // which allocation of the insert fails
        const char *message;
    } cases[] = {
        {"text", 200, 1, "QU2-0029"},
        {"index after the text grew", 200, 2, "QU2-0030"},
        {"index alone", 3, 1, "QU2-0030"},
    };
    for (const auto &c : cases) {
        Lines before = lines();
        std::string bytes(ctx->bufferText, vqlbufused(ctx));
        int32_t current = ctx->currentLine;
        BufferLineEntry *index = ctx->bufferLines;
        uint32_t lineCapacity = ctx->bufferLineCapacity;

        std::string line(c.lineLength, 'n');
        testsupport::heap().failAt = allocations() + c.failing;
        EXPECT_EQ(vqlins(ctx, line.c_str(), 2), 0) << c.what;
        EXPECT_NE(output().find(c.message), std::string::npos) << c.what << ": " << output();
        EXPECT_NE(output().find("QU2-0591"), std::string::npos) << "the allocator reports first";

        EXPECT_EQ(lines(), before) << c.what;
        EXPECT_EQ(std::string(ctx->bufferText, vqlbufused(ctx)), bytes) << c.what;
        EXPECT_EQ(ctx->currentLine, current) << c.what;
        EXPECT_EQ(ctx->bufferLines, index) << c.what;
        EXPECT_EQ(ctx->bufferLineCapacity, lineCapacity) << c.what;
        forgetFailure();
    }
    // The same insert works once memory is back.
    ASSERT_EQ(vqlins(ctx, "X", 2), 1);
    EXPECT_EQ(lines(), (Lines{"a", "b", "X", "c", "d", "e"}));
}

TEST_F(SqlBuffer, SaveAndLoadRoundTrips)
{
    Lines statement{"select ename,", "", "  from emp", "where deptno = 10"};
    fill(statement);
    ASSERT_EQ(vqldeb(ctx, ctx->sqlBuffer, ctx->sqlBufferName), 1);
    EXPECT_EQ(ctx->sqlBuffer->length, static_cast<int32_t>(vqlbufused(ctx)));
    EXPECT_EQ(ctx->sqlBuffer->capacity, ctx->sqlBuffer->length) << "saved values get no spare room";
    EXPECT_EQ(std::memcmp(ctx->sqlBuffer->data, ctx->bufferText, vqlbufused(ctx)), 0);

    // Switch to the command buffer and back, the way SET BUFFER does.
    ASSERT_EQ(vqlleb(ctx, ctx->commandBuffer), 1);
    EXPECT_EQ(ctx->lineCount, 0u);
    EXPECT_EQ(ctx->currentLine, -1);
    fill({"prompt hello"});
    ASSERT_EQ(vqldeb(ctx, ctx->commandBuffer, "command"), 1);
    ASSERT_EQ(vqlleb(ctx, ctx->sqlBuffer), 1);
    EXPECT_EQ(lines(), statement);
    EXPECT_EQ(ctx->currentLine, 3) << "the last line is current";
    EXPECT_EQ(ctx->bufferLength, ctx->sqlBuffer->length);

    // A value saved while the buffer was small loads back exactly after the
    // buffer grew and filled with other lines.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(vqlins(ctx, "padding padding padding", 0), 1);
    ASSERT_EQ(vqlleb(ctx, ctx->commandBuffer), 1);
    EXPECT_EQ(lines(), (Lines{"prompt hello"}));
    EXPECT_EQ(ctx->currentLine, 0);
    EXPECT_EQ(ctx->bufferText[vqlbufused(ctx)], '\0');
}

TEST_F(SqlBuffer, EmptyValuesAndTheCopyCapacityRule)
{
    // Saving an empty working text keeps the destination's old block.
    fill({"0123456789abcdefghijklmnopqrstuvwxyz123"});   // 40 bytes with its NUL
    ASSERT_EQ(vqldeb(ctx, ctx->sqlBuffer, "SQL"), 1);
    char *block = ctx->sqlBuffer->data;
    clear();
    ASSERT_EQ(vqldeb(ctx, ctx->sqlBuffer, "SQL"), 1);
    EXPECT_EQ(ctx->sqlBuffer->length, 0);
    EXPECT_EQ(ctx->sqlBuffer->data, block);
    EXPECT_EQ(ctx->sqlBuffer->capacity, 40);

    // Copying an empty value into an empty one allocates nothing.
    BufferValue empty{0, 0, nullptr};
    long made = allocations();
    ASSERT_EQ(vqlcbv(ctx, &empty, ctx->commandBuffer, "command"), 1);
    EXPECT_EQ(allocations(), made);
    EXPECT_EQ(ctx->commandBuffer->data, nullptr);

    // 10 bytes into capacity 30 keep 30; 40 bytes make it exactly 40.
    char ten[10] = "abcdefghi", forty[40] = {};
    std::memset(forty, 'f', 39);
    BufferValue small{10, 10, ten}, big{40, 40, forty};
    BufferValue dest{0, 30, static_cast<char *>(vqlaloe(ctx, 30))};
    ASSERT_EQ(vqlcbv(ctx, &small, &dest, "x"), 1);
    EXPECT_EQ(dest.capacity, 30);
    EXPECT_EQ(dest.length, 10);
    ASSERT_EQ(vqlcbv(ctx, &big, &dest, "x"), 1);
    EXPECT_EQ(dest.capacity, 40);
    EXPECT_EQ(std::memcmp(dest.data, forty, 40), 0);
    vqlfre(ctx, dest.data);
}

TEST_F(SqlBuffer, FailedCopyLeavesTheDestinationAlone)
{
    fill({"select 1 from dual", "union all select 2 from dual"});
    BufferValue dest{4, 4, static_cast<char *>(vqlaloe(ctx, 4))};
    std::memcpy(dest.data, "old", 4);
    char *block = dest.data;
    testsupport::heap().failAt = allocations() + 1;
    EXPECT_EQ(vqldeb(ctx, &dest, "MYBUF"), 0);
    EXPECT_NE(output().find("QU2-0022"), std::string::npos) << output();
    EXPECT_NE(output().find("MYBUF"), std::string::npos) << output();
    EXPECT_EQ(dest.data, block);
    EXPECT_EQ(dest.length, 4);
    EXPECT_EQ(dest.capacity, 4);
    EXPECT_STREQ(dest.data, "old");
    EXPECT_EQ(lines(), (Lines{"select 1 from dual", "union all select 2 from dual"}));
    vqlfre(ctx, dest.data);
}

TEST_F(SqlBuffer, LoadingAValueLargerThanTheBufferGrowsItInsteadOfOverrunning)
{
    // No value saved by the instance is ever this large for its buffer; one
    // that is must still not be written past the blocks.
    std::string bytes;
    Lines expected;
    for (int i = 0; i < 12; ++i) {
        expected.push_back(std::string(30, static_cast<char>('a' + i)));
        bytes += expected.back();
        bytes += '\0';
    }
    bytes += "tail";   // a last line without its NUL
    expected.push_back("tail");
    BufferValue value{static_cast<int32_t>(bytes.size()), static_cast<int32_t>(bytes.size()), bytes.data()};
    ASSERT_EQ(vqlleb(ctx, &value), 1);
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(ctx->currentLine, 12);
    EXPECT_GE(ctx->bufferCapacity, bytes.size() + 1);
}

class SqlBufferUtf8 : public SqlBuffer {
protected:
    const char *charset() const override { return "AMERICAN_AMERICA.UTF8"; }
};

TEST_F(SqlBufferUtf8, LinesKeepEveryByteEvenACutCharacter)
{
    // A script line may end in the middle of a character; the line keeps
    // all its bytes and the next line still starts right after its NUL.
    const Lines text{"select '\xe2\x82\xac' from dual", "ab\xe2\x82", "\xc3\xa9t\xc3\xa9"};
    fill(text);
    EXPECT_EQ(ctx->bufferLines[1].length, 4u);
    EXPECT_EQ(lines(), text);
    ASSERT_EQ(vqldeb(ctx, ctx->sqlBuffer, "SQL"), 1);
    clear();
    ASSERT_EQ(vqlleb(ctx, ctx->sqlBuffer), 1);
    EXPECT_EQ(lines(), text);
}

} // namespace
