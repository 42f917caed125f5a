/*
 * Tests a byte buffer that behaves as a value but shares storage: copies point at the same bytes
 * until one of them changes, and the others must not see that change. The tests build buffers with
 * Make, apply an operation and compare through Text, often with a second copy held as witness.
 */
#include "foundation/Buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
// The data pointer of an empty buffer can be null, so an empty literal with length 0 is passed
// instead.
std::string Text(const CBuffer& buffer)
{
    return std::string(buffer.GetData() == nullptr ? "" : buffer.GetData(), buffer.GetLength());
}

CBuffer Make(const std::string& strText)
{
    CBuffer buffer;
    buffer.Append(strText.data(), (uint32_t)strText.size());
    return buffer;
}
}

TEST(Buffer, EmptyBufferHasNoData)
{
    CBuffer buffer;
    EXPECT_EQ(0u, buffer.GetLength());
    EXPECT_EQ(nullptr, buffer.GetData());
    buffer.Release();
    EXPECT_TRUE(buffer.IsEmpty());
}

TEST(Buffer, AppendGrowsAcrossPagesAndMoves)
{
    CBuffer buffer;
    std::string strExpected;
    // The lines add up to 120890 bytes, so the buffer has to outgrow its first 65536 on the way.
    for (int i = 0; i < 12000; ++i)
    {
        std::string strLine = "line " + std::to_string(i) + "\n";
        buffer.Append(strLine.data(), (uint32_t)strLine.size());
        strExpected += strLine;
    }
    ASSERT_GT(strExpected.size(), 0x10000u);   // past the first reservation
    EXPECT_EQ(strExpected, Text(buffer));
}

TEST(Buffer, CopiesShareUntilOneWrites)
{
    CBuffer original = Make("0123456789");
    CBuffer copy = original;
    EXPECT_EQ(original.GetData(), copy.GetData());
    EXPECT_TRUE(original.IsShared());

    // Appending first gives copy bytes of its own, which leaves original as the only holder of the
    // old ones.
    copy.Append("ab", 2);
    EXPECT_EQ("0123456789", Text(original));
    EXPECT_EQ("0123456789ab", Text(copy));
    EXPECT_FALSE(original.IsShared());

    CBuffer third = original;
    // The separation must happen inside this call, since the buffer cannot notice a later write
    // through the pointer.
    third.GetWritableData()[0] = 'X';
    EXPECT_EQ("0123456789", Text(original));
    EXPECT_EQ("X123456789", Text(third));

    third.Resize(3);
    EXPECT_EQ("X12", Text(third));
}

TEST(Buffer, AllocDropsTheOldDataWithoutTouchingCopies)
{
    CBuffer buffer = Make("keep");
    CBuffer copy = buffer;
    buffer.Alloc(100);
    EXPECT_EQ(100u, buffer.GetLength());
    EXPECT_EQ("keep", Text(copy));
}

TEST(Buffer, CopyHeadAndTail)
{
    // n is the count asked for and nResult the count delivered: 20 from 10 bytes gives 10. With
    // bConsume the copied bytes also leave the source at the end they came from, so a tail of 3
    // leaves "0123456".
    struct CopyCase { bool bHead; uint32_t n; bool bConsume; const char* pszOut; const char* pszLeft; uint32_t nResult; };
    const CopyCase cases[] = {
        {true, 4, false, "0123", "0123456789", 4},
        {true, 4, true, "0123", "456789", 4},
        {true, 20, true, "0123456789", "", 10},
        {true, 0, true, "", "0123456789", 0},
        {false, 3, false, "789", "0123456789", 3},
        {false, 3, true, "789", "0123456", 3},
        {false, 11, true, "0123456789", "", 10},
    };
    for (const CopyCase& c : cases)
    {
        CBuffer buffer = Make("0123456789");
        CBuffer shared = buffer;
        // Filled beforehand because a copy must replace what the target held, not append to it.
        CBuffer out = Make("old contents");
        uint32_t nCount = c.bHead ? buffer.CopyHead(out, c.n, c.bConsume) : buffer.CopyTail(out, c.n, c.bConsume);
        EXPECT_EQ(c.nResult, nCount) << c.bHead << c.n;
        EXPECT_EQ(c.pszOut, Text(out)) << c.bHead << c.n;
        EXPECT_EQ(c.pszLeft, Text(buffer)) << c.bHead << c.n;
        EXPECT_EQ("0123456789", Text(shared)) << "a copy must not see the consumption";
    }
    CBuffer empty, out = Make("x");
    EXPECT_EQ(0u, empty.CopyHead(out, 5, true));
    EXPECT_EQ(0u, out.GetLength());
}

TEST(Buffer, RemoveHeadToEmptyRewindsTheBlock)
{
    CBuffer buffer;
    std::string strBig(50000, 'a');
    buffer.Append(strBig.data(), (uint32_t)strBig.size());
    buffer.Append("tail", 4);
    buffer.RemoveHead(50000);
    EXPECT_EQ("tail", Text(buffer));
    // Only 4 bytes are left, so asking for 10 removes those 4 and is not refused.
    buffer.RemoveHead(10);
    EXPECT_EQ(0u, buffer.GetLength());
    buffer.Append("new", 3);
    EXPECT_EQ("new", Text(buffer));
}

TEST(Buffer, CopiesMayBeDroppedOnDifferentThreads)
{
    CBuffer buffer = Make("shared by many threads");
    std::vector<std::thread> threads;
    // Each lambda captures its own copy, so the threads share the bytes and their reference count
    // but no CBuffer object.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([buffer] {
            for (int i = 0; i < 2000; ++i)
            {
                CBuffer copy = buffer;
                CBuffer another(copy);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // The joined threads have dropped their copies; a lost decrement would still show as shared.
    EXPECT_FALSE(buffer.IsShared());
    EXPECT_EQ("shared by many threads", Text(buffer));
}
