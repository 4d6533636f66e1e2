// The allocation layer, the scratch arena and DynamicText, on a real instance
// whose callbacks count and can fail allocations.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support_counting_os.h"

namespace {

using Memory = testsupport::InstanceTest;

TEST_F(Memory, ReportingAllocationRoundsToSpareBytes)
{
    // The size is rounded up to a multiple of 4 and 12 bytes are added: 5 becomes 8 + 12 = 20, and
    // 0 still asks for 12.
    const struct { uint64_t asked, requested; } cases[] = {{0, 12}, {1, 16}, {4, 16}, {5, 20}, {100, 112}};
    for (const auto &c : cases) {
        testsupport::heap().requests.clear();
        void *a = vqlaloe(ctx, c.asked);
        void *b = vqlalo(ctx, c.asked);
        ASSERT_EQ(testsupport::heap().requests.size(), 2u);
        EXPECT_EQ(testsupport::heap().requests[0], c.requested) << c.asked;
        EXPECT_EQ(testsupport::heap().requests[1], c.requested) << c.asked;
        vqlfre(ctx, a);
        vqlfre(ctx, b);
    }
    testsupport::heap().requests.clear();
    // vqlaloi works from the OS context, before any instance is needed, and passes the size on
    // unchanged.
    void *c = vqlaloi(os, 5);
    EXPECT_EQ(testsupport::heap().requests.back(), 5u);
    vqlfre(ctx, c);
}

TEST_F(Memory, FailureIsReportedOncePerInstance)
{
    testsupport::heap().failAll = true;
    // The report names the 4242 bytes the caller asked for, not the padded request. It also raises
    // the interrupt flag, and a raised flag keeps later failures silent.
    EXPECT_EQ(vqlaloe(ctx, 4242), nullptr);
    EXPECT_EQ(ctx->fatalCondition, 1);
    EXPECT_EQ(ctx->interruptFlag->flag, 1u);
    std::string first = testsupport::heap().output;
    EXPECT_NE(first.find("0591"), std::string::npos) << first;
    EXPECT_NE(first.find("4242"), std::string::npos) << first;

    EXPECT_EQ(vqlaloe(ctx, 7), nullptr);
    // A failed resize must not cost the instance its old block, so formatBuffer is still set
    // afterwards.
    EXPECT_EQ(vqlalor(ctx, ctx->formatBuffer, 1u << 20), nullptr);
    EXPECT_EQ(testsupport::heap().output, first) << "later failures must stay silent";
    EXPECT_NE(ctx->formatBuffer, nullptr);
}

TEST_F(Memory, NoReportWhileAnInterruptIsPendingOrForTheQuietAllocator)
{
    testsupport::heap().failAll = true;
    // vqlalo leaves the failure to its caller: it returns null without a message and without
    // setting fatalCondition.
    EXPECT_EQ(vqlalo(ctx, 10), nullptr);
    EXPECT_EQ(ctx->fatalCondition, 0);
    ctx->interruptFlag->flag = 1;
    EXPECT_EQ(vqlaloe(ctx, 10), nullptr);
    EXPECT_EQ(ctx->fatalCondition, 0);
    EXPECT_TRUE(testsupport::heap().output.empty());
    // The test raised the flag itself, so it lowers it again before the teardown uses the
    // instance.
    ctx->interruptFlag->flag = 0;
}

TEST_F(Memory, FreeOfNullNeverReachesTheCallback)
{
    size_t before = testsupport::heap().live.size();
    vqlfre(ctx, nullptr);
    EXPECT_EQ(testsupport::heap().live.size(), before);
}

/* A wipe clears exactly the bytes it is given, of any length and
** alignment, and passes over a null block. */
TEST_F(Memory, WipeClearsTheGivenBytesOnly)
{
    for (size_t offset : {0u, 1u, 7u}) {
        for (size_t size : {0u, 1u, 31u, 4097u}) {
            // The 16 spare bytes leave untouched ones behind the wiped part at every offset. With
            // offset 7 and size 31, bytes 7 to 37 of 47 are cleared and 38 to 46 must still hold
            // 0xA5.
            std::vector<unsigned char> block(size + 16, 0xA5);
            vqlwipe(block.data() + offset, size);
            for (size_t i = 0; i < block.size(); ++i)
                ASSERT_EQ(block[i], i >= offset && i < offset + size ? 0 : 0xA5)
                    << "offset " << offset << " size " << size << " byte " << i;
        }
    }
    vqlwipe(nullptr, 16);
}

TEST_F(Memory, ArenaAllocatesInEightsAndReleasesToAMark)
{
    // The arena's size is itself rounded up to a multiple of 8, and the rounded size is returned.
    // The arena is then ended with vqlqme before one of another size is set up.
    ASSERT_EQ(vqlqms(ctx, 20001), 20008);
    vqlqme(ctx);
    ASSERT_EQ(vqlqms(ctx, SCRATCH_ARENA_SIZE), SCRATCH_ARENA_SIZE);

    char *start = vqlqmp(ctx);
    // A request for nothing returns the current top and uses no space, while a single byte below
    // costs a full 8.
    EXPECT_EQ(vqlqma(ctx, 0), start);
    EXPECT_EQ(vqlqmi(ctx), SCRATCH_ARENA_SIZE);
    vqlqma(ctx, 1);
    EXPECT_EQ(vqlqmi(ctx), SCRATCH_ARENA_SIZE - 8);

    char *mark = vqlqmp(ctx);
    int32_t atMark = vqlqmi(ctx);
    // These take 16, 104 and 8 bytes. Going back to the mark releases all 128 at once, with no
    // need to know the separate sizes.
    vqlqma(ctx, 10);
    vqlqma(ctx, 100);
    vqlqma(ctx, 3);
    vqlqmd(ctx, mark);
    EXPECT_EQ(vqlqmi(ctx), atMark);
    EXPECT_EQ(vqlqmp(ctx), mark);

    // A request for exactly what is left succeeds. The next one fails and must leave the top where
    // it was.
    EXPECT_NE(vqlqma(ctx, vqlqmi(ctx)), nullptr);
    EXPECT_EQ(vqlqmi(ctx), 0);
    char *top = vqlqmp(ctx);
    EXPECT_EQ(vqlqma(ctx, 1), nullptr);
    EXPECT_EQ(vqlqmp(ctx), top);

    vqlqmr(ctx);
    EXPECT_EQ(vqlqmi(ctx), SCRATCH_ARENA_SIZE);
    EXPECT_EQ(vqlqmp(ctx), ctx->scratch.base);
}

TEST_F(Memory, ArenaRefusesSizesThatWouldMoveTopBackwards)
{
    ASSERT_EQ(vqlqms(ctx, 64), 64);
    char *top = vqlqmp(ctx);
    // Negative sizes would lower the top. The two large ones overflow when rounded up to 8:
    // INT32_MAX - 6 is the smallest value for which adding 7 passes the 32-bit limit.
    for (int32_t n : {-1, -8, INT32_MAX, INT32_MAX - 6}) {
        EXPECT_EQ(vqlqma(ctx, n), nullptr) << n;
        EXPECT_EQ(vqlqmp(ctx), top) << n;
        EXPECT_EQ(vqlqmi(ctx), 64) << n;
    }
    vqlqma(ctx, 8);
    // vqlqmf gives back by size and returns the new top. Only 8 bytes are in use, so giving back
    // 16 changes nothing and 56 of the 64 stay free.
    EXPECT_EQ(vqlqmf(ctx, 16), vqlqmp(ctx)) << "giving back more than was taken is refused";
    EXPECT_EQ(vqlqmi(ctx), 56);
    EXPECT_EQ(vqlqmf(ctx, 8), ctx->scratch.base);
    vqlqme(ctx);
    EXPECT_EQ(vqlqms(ctx, -5), 0);
    EXPECT_EQ(ctx->scratch.base, nullptr);
}

TEST_F(Memory, DynamicTextGrowsOnlyByTheReserve)
{
    DynamicText *t = vqlddtini(ctx);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(vqlddtapp(ctx, t, "abc", 3, 0), nullptr);
    // The capacity is the old length plus the added bytes, the reserve and one for the terminator:
    // 0 + 3 + 0 + 1 here, then 3 + 1 + 0 + 1. The length leaves the terminator out.
    EXPECT_EQ(t->capacity, 4u);
    EXPECT_EQ(t->length, 3u);
    vqlddtapp(ctx, t, "d", 1, 0);
    EXPECT_EQ(t->capacity, 5u);
    EXPECT_STREQ(t->data, "abcd");
    // An empty addition is a way to reserve room: the text stays the same while the capacity rises
    // to 105.
    vqlddtapp(ctx, t, "", 0, 100);
    EXPECT_EQ(t->capacity, 4u + 0 + 101);
    EXPECT_STREQ(t->data, "abcd");

    uint32_t length = 0;
    // The caller gets the text's own block and not a copy, so it goes away with vqlddtfre and
    // isn't freed separately.
    EXPECT_EQ(vqlddtget(ctx, t, &length), t->data);
    EXPECT_EQ(length, 4u);
    vqlddtfre(ctx, t);
}

TEST_F(Memory, DynamicTextInsertAndTruncate)
{
    DynamicText *t = vqlddtini(ctx);
    vqlddtapp(ctx, t, "held", 4, 0);
    // The last two arguments are the length and the position. Any position from 0 to the text's
    // length is accepted, the length itself meaning an append; one past it is refused with the
    // text unchanged.
    ASSERT_NE(vqlddtput(ctx, t, "XY", 2, 2), nullptr);
    EXPECT_STREQ(t->data, "heXYld");
    ASSERT_NE(vqlddtput(ctx, t, "!", 1, t->length), nullptr);
    EXPECT_STREQ(t->data, "heXYld!");
    ASSERT_NE(vqlddtput(ctx, t, ">", 1, 0), nullptr);
    EXPECT_STREQ(t->data, ">heXYld!");
    EXPECT_EQ(vqlddtput(ctx, t, "?", 1, t->length + 1), nullptr);
    EXPECT_STREQ(t->data, ">heXYld!");

    vqlddttnc(ctx, t, 3);
    EXPECT_STREQ(t->data, ">he");
    testsupport::heap().output.clear();
    // A cut beyond the capacity is reported as an internal error and leaves the text alone.
    vqlddttnc(ctx, t, t->capacity + 1);
    EXPECT_NE(testsupport::heap().output.find("2272"), std::string::npos);
    EXPECT_STREQ(t->data, ">he");

    DynamicText *empty = vqlddtini(ctx);
    vqlddttnc(ctx, empty, 0);
    EXPECT_EQ(empty->length, 0u);
    // A text that never received data has nothing to add, so the result is null, but the target
    // keeps its content.
    EXPECT_EQ(vqlddtcat(ctx, t, empty), nullptr);
    EXPECT_STREQ(t->data, ">he");
    vqlddtfre(ctx, empty);
    vqlddtfre(ctx, t);
}

TEST_F(Memory, DynamicTextMisuseIsAnInternalError)
{
    DynamicText *t = vqlddtini(ctx);
    EXPECT_EQ(vqlddtapp(ctx, nullptr, "a", 1, 0), nullptr);
    // The output is read once after both calls, so the check doesn't say which of them wrote 2270.
    // A null source with a length, below, has its own number and must not allocate anything.
    EXPECT_EQ(vqlddtapp(ctx, t, nullptr, 0, 0), nullptr);
    EXPECT_NE(testsupport::heap().output.find("2270"), std::string::npos);
    EXPECT_EQ(vqlddtapp(ctx, t, nullptr, 3, 10), nullptr);
    EXPECT_NE(testsupport::heap().output.find("2271"), std::string::npos);
    EXPECT_EQ(t->data, nullptr);
    vqlddtfre(ctx, t);
}

TEST_F(Memory, FailedGrowthEmptiesTheTextWithoutLeakingIt)
{
    DynamicText *t = vqlddtini(ctx);
    vqlddtapp(ctx, t, "keep", 4, 0);
    testsupport::heap().failAll = true;
    // The text needs 9 bytes and holds 5, so it has to grow. When that fails the old content is
    // given up, and callers can't count on "keep" still being there.
    EXPECT_EQ(vqlddtapp(ctx, t, "more", 4, 0), nullptr);
    testsupport::heap().failAll = false;
    EXPECT_EQ(t->data, nullptr);
    EXPECT_EQ(t->length, 0u);
    EXPECT_EQ(t->capacity, 0u);
    ASSERT_NE(vqlddtapp(ctx, t, "again", 5, 0), nullptr) << "an emptied text can be appended to";
    EXPECT_STREQ(t->data, "again");
    vqlddtfre(ctx, t);
    // TearDown checks that no block is left: the old block was given back.
}

TEST_F(Memory, DynamicTextRefusesACapacityBeyondItsCounter)
{
    DynamicText *t = vqlddtini(ctx);
    vqlddtapp(ctx, t, "x", 1, 0);
    // The sum 1 + 1 + UINT32_MAX + 1 wraps to 2 in 32 bits, too small even for "xy" and its
    // terminator. It has to be caught before any block is touched, which is why the text survives
    // here, unlike after a failed allocation.
    EXPECT_EQ(vqlddtapp(ctx, t, "y", 1, UINT32_MAX), nullptr);
    EXPECT_STREQ(t->data, "x") << "an impossible growth leaves the text as it was";
    vqlddtfre(ctx, t);
}

} // namespace
