/*
 * Checks the page arithmetic of a buffer block: how many 4096-byte pages are reserved and
 * committed, when its bytes move, and how long it lives. The tests grow a block with Reserve, then
 * compare page counts, offset and bytes. GetData already includes the offset, so index 0 is the
 * first byte not yet consumed.
 */
#include "foundation/BufferBlock.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Gives its reference back at the end of the scope, also when an ASSERT leaves the test early.
struct BlockHolder
{
    BlockHolder() : pBlock(AcquireBufferBlock()) {}
    ~BlockHolder() { ReleaseBufferBlock(pBlock); }
    CBufferBlock* operator->() const { return pBlock; }
    CBufferBlock* pBlock;
};
}

TEST(BufferBlock, NewBlockReservesSixtyFourKilobytesAndCommitsNothing)
{
    BlockHolder block;
    ASSERT_NE(nullptr, block.pBlock);
    EXPECT_EQ(16u, block->GetReservedPages());
    EXPECT_EQ(0u, block->GetCommittedPages());
    EXPECT_EQ(0u, block->GetOffset());
}

struct ReserveCase { size_t nBytes; size_t nCommitted; size_t nReserved; };

TEST(BufferBlock, ReserveCommitsOnePageBeyondTheLastByte)
{
    // Above 0 bytes the commit is nBytes / 4096 + 1 pages: 4095 gives 1, 4096 gives 2. Once that
    // passes the 16 reserved, the reservation grows by the larger of 32 and the pages needed.
    const ReserveCase cases[] = {
        {0, 0, 16},
        {1, 1, 16},
        {4095, 1, 16},
        {4096, 2, 16},
        {0xF000, 16, 16},          // the whole first reservation
        {0xF001, 16, 16},
        {0x10000, 17, 16 + 32},    // one page too many: moves, growing by twice the reservation
        {0x20000, 33, 16 + 33},    // growing by what is needed when that is more
    };
    for (const ReserveCase& c : cases)
    {
        BlockHolder block;
        ASSERT_TRUE(block->Reserve(c.nBytes));
        EXPECT_EQ(c.nCommitted, block->GetCommittedPages()) << c.nBytes;
        EXPECT_EQ(c.nReserved, block->GetReservedPages()) << c.nBytes;
    }
}

TEST(BufferBlock, MovingKeepsTheBytesAndTheOffset)
{
    BlockHolder block;
    ASSERT_TRUE(block->Reserve(8192));
    for (int i = 0; i < 8192; ++i)
        block->GetData()[i] = (char)(i * 7);
    block->SetOffset(100);
    ASSERT_TRUE(block->Reserve(0x30000));
    EXPECT_GT(block->GetReservedPages(), 16u);
    EXPECT_EQ(100u, block->GetOffset());
    for (int i = 100; i < 8192; ++i)
        ASSERT_EQ((char)(i * 7), block->GetData()[i - 100]) << i;
    // The new pages are usable to the end of what was asked.
    block->GetData()[0x30000 - 1] = 1;
    // A reservation that grew once grows again by triple steps.
    size_t nReserved = block->GetReservedPages();
    // This needs at least one page more than is reserved. Growing by twice the reservation gives
    // nReserved + 2 * nReserved.
    ASSERT_TRUE(block->Reserve(nReserved * 4096));
    EXPECT_EQ(3 * nReserved, block->GetReservedPages());
}

TEST(BufferBlock, ConsumeMovesTheDataOnlyWhenMoreThanHalfLiesBeforeIt)
{
    struct ConsumeCase { size_t nConsume; size_t nOffsetAfter; } const cases[] = {
        {36864, 36864},   // 9 - 1 = 8 pages is not more than 16 / 2
        {40960, 0},       // 10 - 1 = 9 pages is
    };
    for (const ConsumeCase& c : cases)
    {
        BlockHolder block;
        // 61440 bytes are 15 pages, and the one beyond commits all 16 without a move.
        ASSERT_TRUE(block->Reserve(16 * 4096 - 4096));
        ASSERT_EQ(16u, block->GetCommittedPages());
        std::memcpy(block->GetData() + c.nConsume, "tail", 4);
        block->Consume(c.nConsume);
        EXPECT_EQ(c.nOffsetAfter, block->GetOffset()) << c.nConsume;
        EXPECT_EQ(0, std::memcmp(block->GetData(), "tail", 4)) << c.nConsume;
        EXPECT_EQ(16u, block->GetCommittedPages());
    }
}

TEST(BufferBlock, ReferencesKeepTheBlockAlive)
{
    CBufferBlock* pBlock = AcquireBufferBlock();
    ASSERT_NE(nullptr, pBlock);
    // Two references now exist, so the block must last until the second release.
    pBlock->AddRef();
    ReleaseBufferBlock(pBlock);
    ASSERT_TRUE(pBlock->Reserve(10));   // still alive: one reference left
    pBlock->GetData()[9] = 'x';
    ReleaseBufferBlock(pBlock);
}
