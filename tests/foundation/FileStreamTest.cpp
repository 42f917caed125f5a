/*
 * Runs a file stream against real files in a temporary folder and checks its return codes together
 * with the counts, sizes and positions it stores. The fixture supplies the folder and small
 * helpers that open a file or ask the stream for its state. Every operation moves or reads one
 * shared file position, so the order of the calls within a test matters. Failures are checked for
 * their side effects too, such as the count being set to 0.
 */
#include "foundation/FileStream.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class FileStreamTest : public ::testing::Test
{
protected:
    FileStreamTest() : m_folder("FileStream") {}

    // ASSERT_EQ leaves only this helper when it fails, so the calling test carries on with a
    // stream that is not open.
    void OpenExisting(CFileStream& stream, const std::string& strName, DWORD dwAccess = GENERIC_READ)
    {
        ASSERT_EQ(ERR_OK, stream.Create((m_folder / strName).c_str(), dwAccess, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    }

    Stream64::Size Position(CFileStream& stream)
    {
        // The odd start value exposes a call that reports success without storing a result.
        Stream64::Size nPosition = 99;
        EXPECT_EQ(ERR_OK, stream.GetPosition(nPosition));
        return nPosition;
    }

    Stream64::Size Size(CFileStream& stream)
    {
        Stream64::Size nSize = 99;
        EXPECT_EQ(ERR_OK, stream.GetSize(nSize));
        return nSize;
    }

    CTestTempFolder m_folder;
};
}

TEST_F(FileStreamTest, ShortReadAtTheEndOfTheFile)
{
    CTestTempFolder::WriteFile(m_folder / "six.bin", "abcdef");
    CFileStream stream;
    OpenExisting(stream, "six.bin");
    char buffer[10];
    Stream64::Size nRead = 99;
    // Ten bytes are asked for and six exist. The six are delivered along with ERR_END_OF_DATA, so
    // a caller must look at the count before discarding the buffer.
    EXPECT_EQ(ERR_END_OF_DATA, stream.Read(buffer, 10, &nRead));
    EXPECT_EQ(6u, nRead);
    EXPECT_EQ("abcdef", std::string(buffer, 6));
    // The position is now at the end, and the count must drop from the earlier 6 to 0.
    EXPECT_EQ(ERR_END_OF_DATA, stream.Read(buffer, 10, &nRead));
    EXPECT_EQ(0u, nRead);
    // A request for nothing is fully met even at the end of the file, so it is no end-of-data
    // case.
    EXPECT_EQ(ERR_OK, stream.Read(buffer, 0, &nRead));
    EXPECT_EQ(0u, nRead);
    // The count pointer may be left out.
    ASSERT_EQ(ERR_OK, stream.Seek(0, 0));
    EXPECT_EQ(ERR_OK, stream.Read(buffer, 6, nullptr));
}

TEST_F(FileStreamTest, WritesSeeksAndAppends)
{
    std::string strPath = m_folder / "log.txt";
    {
        CFileStream stream;
        // This stream lives in its own block because its share mode admits other readers only. The
        // second open for writing would be refused while this handle was still open.
        ASSERT_EQ(ERR_OK, stream.Create(strPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        Stream64::Size nWritten = 99;
        ASSERT_EQ(ERR_OK, stream.Write("first\n", 6, &nWritten));
        EXPECT_EQ(6u, nWritten);
        EXPECT_EQ(ERR_OK, stream.Write("", 0, nullptr));
    }
    {
        // Appending: open or create, then seek to 0 from the end.
        CFileStream stream;
        ASSERT_EQ(ERR_OK, stream.Create(strPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_EQ(ERR_OK, stream.Seek(0, 2));
        EXPECT_EQ(6u, Position(stream));
        ASSERT_EQ(ERR_OK, stream.Write("second\n", 7, nullptr));
        EXPECT_EQ(13u, Size(stream));
        // From the end the offset counts forward, as the system does.
        ASSERT_EQ(ERR_OK, stream.Seek(-3, 2));
        // The file holds 13 bytes, 6 from the first line and 7 from the second, and 13 - 3 = 10.
        EXPECT_EQ(10u, Position(stream));
        // Origin 1 counts from the current position, so 10 + 2 = 12.
        ASSERT_EQ(ERR_OK, stream.Seek(2, 1));
        EXPECT_EQ(12u, Position(stream));
    }
    EXPECT_EQ("first\nsecond\n", CTestTempFolder::ReadFile(strPath));
}

TEST_F(FileStreamTest, SetSizeCutsOrExtendsAndLeavesThePositionThere)
{
    CTestTempFolder::WriteFile(m_folder / "data.bin", "0123456789");
    CFileStream stream;
    OpenExisting(stream, "data.bin", GENERIC_READ | GENERIC_WRITE);
    // The position starts at 0, so finding it at 4 afterwards shows that SetSize moves it to the
    // new end. Code that goes on reading or writing must seek first.
    ASSERT_EQ(ERR_OK, stream.SetSize(4));
    EXPECT_EQ(4u, Size(stream));
    EXPECT_EQ(4u, Position(stream));
    ASSERT_EQ(ERR_OK, stream.SetSize(0));
    EXPECT_EQ(0u, Size(stream));
    EXPECT_EQ(0u, Position(stream));
    ASSERT_EQ(ERR_OK, stream.SetSize(100));
    EXPECT_EQ(100u, Size(stream));
}

TEST_F(FileStreamTest, SizesAndPositionsBeyondFourGigabytes)
{
    // A sparse-free way to reach the 0xFFFFFFFF low part: positions need no data behind them.
    CFileStream stream;
    ASSERT_EQ(ERR_OK, stream.Create((m_folder / "big.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    // The first and last values have the low half that SetFilePointer also returns for failure, so
    // only the last error tells the two apart. The middle one has high half 1 and low half 5, and
    // would come back as 5 if the high half were lost.
    const Stream64::Size positions[] = {0xFFFFFFFFull, 0x100000005ull, 0x1FFFFFFFFull};
    for (Stream64::Size nPosition : positions)
    {
        // A stale last-error must not turn a valid 0xFFFFFFFF low part into a failure.
        ::SetLastError(ERROR_ACCESS_DENIED);
        ASSERT_EQ(ERR_OK, stream.Seek((Stream64::Offset)nPosition, 0));
        ::SetLastError(ERROR_ACCESS_DENIED);
        EXPECT_EQ(nPosition, Position(stream));
    }
    ::SetLastError(ERROR_ACCESS_DENIED);
    // Seeking past the end does not grow a file. Nothing was written, so the size is still 0.
    EXPECT_EQ(0u, Size(stream));
}

TEST_F(FileStreamTest, ClosedStreamAndBadArguments)
{
    CFileStream stream;
    // The failed open leaves the stream closed, and the next calls depend on that state.
    EXPECT_EQ(ERR_FILE_NOT_FOUND, stream.Create((m_folder / "missing.bin").c_str(), GENERIC_READ, 0, nullptr,
                                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_FALSE(stream.IsOpen());
    char buffer[4];
    Stream64::Size nCount = 99;
    EXPECT_EQ(ERR_NOT_OPEN, stream.Read(buffer, 4, &nCount));
    // A refused call also resets the count, so a caller that looks only at the count does not see
    // the stale 99.
    EXPECT_EQ(0u, nCount);
    nCount = 99;
    EXPECT_EQ(ERR_NOT_OPEN, stream.Write(buffer, 4, &nCount));
    EXPECT_EQ(0u, nCount);
    Stream64::Size nSize;
    // Only failure is required of these two, not a particular code.
    EXPECT_NE(ERR_OK, stream.GetSize(nSize));
    EXPECT_NE(ERR_OK, stream.GetPosition(nSize));

    CTestTempFolder::WriteFile(m_folder / "data.bin", "abc");
    OpenExisting(stream, "data.bin");
    EXPECT_EQ(ERR_INVALID_ARG, stream.Read(nullptr, 4, &nCount));
    // The handle is read-only, yet the answer is not ERR_ACCESS_DENIED as it is for the valid
    // buffer below: the argument is checked before the system is asked to write.
    EXPECT_EQ(ERR_INVALID_ARG, stream.Write(nullptr, 4, &nCount));
    // Writing through a read-only handle is the system's failure, passed on.
    EXPECT_EQ(ERR_ACCESS_DENIED, stream.Write("x", 1, &nCount));
    // The origins used are 0 for the start, 1 for the current position and 2 for the end; 7 is
    // none of them.
    EXPECT_EQ(ERR_INVALID_ARG, stream.Seek(0, 7));
    stream.Close();
    EXPECT_EQ(ERR_NOT_OPEN, stream.Read(buffer, 1, &nCount));
}

TEST_F(FileStreamTest, ReadsThroughTheStreamInterfaces)
{
    CTestTempFolder::WriteFile(m_folder / "data.bin", "payload");
    CFileStream file;
    OpenExisting(file, "data.bin");
    ISerialStream64RandomIn& in = file;
    Stream64::Size nSize, nRead;
    ASSERT_EQ(ERR_OK, in.GetSize(nSize));
    std::string strText(nSize, '\0');
    // Asking for exactly the 7 bytes that remain is a complete read and gives ERR_OK.
    // ERR_END_OF_DATA appears only when fewer bytes arrive than were asked for.
    ASSERT_EQ(ERR_OK, in.Read(&strText[0], nSize, &nRead));
    EXPECT_EQ("payload", strText);
}
