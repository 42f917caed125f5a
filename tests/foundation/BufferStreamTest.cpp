/*
 * Pins down a stream over a shareable byte buffer: writes append at the end, reads advance a
 * separate position, and neither disturbs the other. The tests fill a stream with WriteText, move
 * it with Seek or Read, and check result code, count and position together. A read that cannot
 * deliver all it was asked for returns ERR_END_OF_DATA but still hands over what there was.
 */
#include "foundation/BufferStream.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// An ASSERT in a helper ends only the helper, so the calling test goes on after a failed write.
void WriteText(ISerialStream64Out& stream, const std::string& strText)
{
    // Preset to a wrong count, so that a Write that leaves it untouched is noticed.
    Stream64::Size nWritten = 99;
    ASSERT_EQ(ERR_OK, stream.Write(strText.data(), strText.size(), &nWritten));
    ASSERT_EQ(strText.size(), nWritten);
}

// Uses EXPECT because a gtest ASSERT returns without a value, which does not compile in a function
// that returns one.
Stream64::Size Position(CBufferStream& stream)
{
    Stream64::Size nPosition = 99;
    EXPECT_EQ(ERR_OK, stream.GetPosition(nPosition));
    return nPosition;
}
}

TEST(BufferStream, NewStreamIsEmpty)
{
    CBufferStream stream;
    Stream64::Size nSize = 99, nRead = 99;
    EXPECT_EQ(ERR_OK, stream.GetSize(nSize));
    EXPECT_EQ(0u, nSize);
    char buffer[4];
    EXPECT_EQ(ERR_END_OF_DATA, stream.Read(buffer, 4, &nRead));
    EXPECT_EQ(0u, nRead);
    // Asking for nothing succeeds even at the end: ERR_END_OF_DATA means that requested bytes were
    // missing.
    EXPECT_EQ(ERR_OK, stream.Read(buffer, 0, &nRead));
    EXPECT_EQ(0u, nRead);
}

TEST(BufferStream, ReadsWhatWasWrittenThenReportsTheEnd)
{
    CBufferStream stream;
    WriteText(stream, "0123456789");
    char buffer[32] = {};
    Stream64::Size nRead = 99;
    EXPECT_EQ(ERR_OK, stream.Read(buffer, 4, &nRead));
    EXPECT_EQ(4u, nRead);
    // Stopping exactly at the tenth byte is still ERR_OK; only the next read that wants more
    // reports the end.
    EXPECT_EQ(ERR_OK, stream.Read(buffer + 4, 6, &nRead));
    EXPECT_EQ(6u, nRead);
    EXPECT_EQ("0123456789", std::string(buffer, 10));
    EXPECT_EQ(ERR_END_OF_DATA, stream.Read(buffer, 1, &nRead));
    EXPECT_EQ(0u, nRead);
    EXPECT_EQ(10u, Position(stream));
}

TEST(BufferStream, ShortReadDeliversTheRest)
{
    CBufferStream stream;
    WriteText(stream, "0123456789");
    char buffer[20];
    Stream64::Size nRead = 99;
    EXPECT_EQ(ERR_END_OF_DATA, stream.Read(buffer, 20, &nRead));
    EXPECT_EQ(10u, nRead);
    EXPECT_EQ(10u, Position(stream));
    // A null buffer delivers nothing.
    ASSERT_EQ(ERR_OK, stream.Seek(0, 0));
    // Ten bytes are unread here, so the zero count comes from the null buffer and not from the end
    // of the data.
    EXPECT_EQ(ERR_END_OF_DATA, stream.Read(nullptr, 3, &nRead));
    EXPECT_EQ(0u, nRead);
    EXPECT_EQ(0u, Position(stream));
}

TEST(BufferStream, SeekTargetsAndRefusals)
{
    // Origin 0 counts from the start, 1 from the current position and 2 from the end. A refused
    // seek leaves the position alone: offset 1 from the end aims at 11 of 10 bytes, so a stream at
    // 4 stays at 4.
    struct SeekCase { uint32_t nStartAt; Stream64::Offset nOffset; uint32_t nOrigin; ErrorID nResult; uint32_t nPositionAfter; };
    const SeekCase cases[] = {
        {0, 3, 0, ERR_OK, 3},
        {5, 2, 1, ERR_OK, 7},
        {5, -5, 1, ERR_OK, 0},
        {0, -1, 1, ERR_END_OF_DATA, 0},   // before the start
        {4, -1, 0, ERR_END_OF_DATA, 4},
        {4, 11, 0, ERR_END_OF_DATA, 4},   // past the end
        {4, 10, 0, ERR_OK, 10},           // the end itself, where a full read leaves the position
        {4, 0, 2, ERR_OK, 10},
        {4, -3, 2, ERR_OK, 7},
        {4, 1, 2, ERR_END_OF_DATA, 4},
        {4, 0, 7, ERR_END_OF_DATA, 4},    // no such origin
    };
    for (const SeekCase& c : cases)
    {
        CBufferStream stream;
        WriteText(stream, "0123456789");
        ASSERT_EQ(ERR_OK, stream.Seek(c.nStartAt, 0));
        EXPECT_EQ(c.nResult, stream.Seek(c.nOffset, c.nOrigin)) << c.nStartAt << " " << c.nOffset << " " << c.nOrigin;
        EXPECT_EQ(c.nPositionAfter, Position(stream)) << c.nStartAt << " " << c.nOffset << " " << c.nOrigin;
    }

    CBufferStream stream;
    WriteText(stream, "0123456789");
    ASSERT_EQ(ERR_OK, stream.Seek(3, 0));
    char buffer[2];
    Stream64::Size nRead;
    ASSERT_EQ(ERR_OK, stream.Read(buffer, 2, &nRead));
    EXPECT_EQ("34", std::string(buffer, 2));
}

TEST(BufferStream, SetSizeKeepsTheHeadAndTheReadPosition)
{
    CBufferStream stream;
    WriteText(stream, "0123456789");
    ASSERT_EQ(ERR_OK, stream.Seek(8, 0));
    CBuffer before = stream;   // a copy taken before the change keeps the old bytes

    ASSERT_EQ(ERR_OK, stream.SetSize(4));
    Stream64::Size nSize;
    ASSERT_EQ(ERR_OK, stream.GetSize(nSize));
    EXPECT_EQ(4u, nSize);
    EXPECT_EQ("0123", std::string(stream.GetData(), 4));
    // Shrinking to 4 does not pull the position back from 8; reads there find nothing until the
    // data reaches beyond it again.
    EXPECT_EQ(8u, Position(stream));
    char buffer[4];
    Stream64::Size nRead = 99;
    EXPECT_EQ(ERR_END_OF_DATA, stream.Read(buffer, 1, &nRead));
    EXPECT_EQ(0u, nRead);

    EXPECT_EQ("0123456789", std::string(before.GetData(), before.GetLength()));

    ASSERT_EQ(ERR_OK, stream.SetSize(70000));
    ASSERT_EQ(ERR_OK, stream.GetSize(nSize));
    EXPECT_EQ(70000u, nSize);
    EXPECT_EQ("0123", std::string(stream.GetData(), 4));

    CBufferStream fresh;
    ASSERT_EQ(ERR_OK, fresh.SetSize(5));
    ASSERT_EQ(ERR_OK, fresh.GetSize(nSize));
    EXPECT_EQ(5u, nSize);
}

TEST(BufferStream, WriteAppendsWhateverThePosition)
{
    CBufferStream stream;
    WriteText(stream, "abc");
    ASSERT_EQ(ERR_OK, stream.Seek(1, 0));
    WriteText(stream, "de");
    EXPECT_EQ("abcde", std::string(stream.GetData(), stream.GetLength()));
    // The write went behind "abc", not to position 1, and left that position where the next read
    // expects it.
    EXPECT_EQ(1u, Position(stream));
}

TEST(BufferStream, HandsItsBytesOnWithoutCopying)
{
    CBufferStream writer;
    WriteText(writer, "message");
    CBufferStream reader(writer);
    // Equal pointers show that the bytes are shared. The reader needs no seek, because writing
    // left the position at 0.
    EXPECT_EQ(writer.GetData(), reader.GetData());
    Stream64::Size nSize, nRead;
    ASSERT_EQ(ERR_OK, reader.GetSize(nSize));
    std::string strText(nSize, '\0');
    ASSERT_EQ(ERR_OK, reader.Read(&strText[0], nSize, &nRead));
    EXPECT_EQ("message", strText);
}

TEST(BufferStream, ServesAsEveryInterface)
{
    CBufferStream stream;
    // The three references must reach one buffer and one position: bytes written through out are
    // counted through in and read through inOut.
    ISerialStream64RandomOut& out = stream;
    ISerialStream64RandomIn& in = stream;
    ISerialStream64InOut& inOut = stream;
    WriteText(out, "xyz");
    Stream64::Size nSize;
    ASSERT_EQ(ERR_OK, in.GetSize(nSize));
    EXPECT_EQ(3u, nSize);
    char buffer[3];
    Stream64::Size nRead;
    ASSERT_EQ(ERR_OK, inOut.Read(buffer, 3, &nRead));
    EXPECT_EQ("xyz", std::string(buffer, 3));
    // One object behind every path: deleting through any interface is sound.
    ISerialStream64In* pOwned = new CBufferStream;
    // This needs a virtual destructor in the interface; without one, deleting the derived object
    // through this pointer is undefined.
    delete pOwned;
}
