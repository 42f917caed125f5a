/*
 * Pins the byte layout of a stored COperationStatus, the way reading ends early, and the names of
 * the states. The sample record and its expected bytes are built apart from each other, so writer
 * and reader are held to a fixed layout and not merely to mutual agreement. Two lambdas pass the
 * functions under test to the shared record checks, which add cut input and failing streams.
 */
#include "foundation/OperationStatus.h"

#include "RecordBytes.h"

#include <gtest/gtest.h>

namespace {

auto g_write = [](ISerialStream64Out* p, int v, const COperationStatus& r) { return WriteOperationStatus(p, v, r); };
auto g_read = [](ISerialStream64In* p, int v, COperationStatus& r) { return ReadOperationStatus(p, v, r); };

COperationStatus SampleStatus()
{
    COperationStatus status;
    status.nState = OPERATION_BACKUP;
    status.stStart = SYSTEMTIME{2007, 1, 5, 5, 10, 20, 30, 400};
    status.stFinish = SYSTEMTIME{2007, 1, 5, 5, 11, 0, 0, 0};
    status.nRemainingSeconds = 90;
    status.nElapsedSeconds = 60;
    status.dProgress = 0.25;
    status.strStatus = "Uploading a.txt";
    status.dItemProgress = 0.5;
    status.dIdenticalRatio = 0.75;
    return status;
}

// Version 1 takes 4 + 16 + 16 + 4 + 4 + 8 + (4 + 15) + 8 = 79 bytes. Version 2 appends one double
// for 87, and version 3 adds nothing more. The literal 1 fixes the stored number of
// OPERATION_BACKUP, so renumbering the states fails here.
std::string SampleBytes(int nVersion)
{
    const COperationStatus s = SampleStatus();
    CByteBuilder b;
    b.Int(1).Time(s.stStart).Time(s.stFinish).Int(90).Int(60).Dbl(0.25).Str("Uploading a.txt").Dbl(0.5);
    if (nVersion >= 2)
        b.Dbl(0.75);
    return b;
}

} // namespace

TEST(OperationStatus, EveryVersionHasItsExactBytesAndReadsBack)
{
    for (int nVersion = 1; nVersion <= 3; ++nVersion)
    {
        SCOPED_TRACE(nVersion);
        const std::string strBytes = WrittenBytes(g_write, nVersion, SampleStatus());
        EXPECT_EQ(SampleBytes(nVersion), strBytes);
        COperationStatus read;
        EXPECT_EQ(ERR_OK, ReadBytesInto(g_read, nVersion, strBytes, read));
        COperationStatus expected = SampleStatus();
        // Version 1 has no place for the identical ratio, so the 0.75 given to the writer is lost
        // and 0 comes back.
        if (nVersion < 2)
            expected.dIdenticalRatio = 0;
        EXPECT_TRUE(expected == read);
        ExpectDamagedInputRefused<COperationStatus>(g_read, nVersion, strBytes);
    }
    // The empty text still stores its four-byte length: 4 + 32 + 4 + 4 + 8 + 4 + 8 + 8 = 72.
    EXPECT_EQ(72u, WrittenBytes(g_write, 3, COperationStatus()).size());
    ExpectWriteFailuresReported(g_write, 3, SampleStatus());
}

TEST(OperationStatus, ReadingStopsAtEndOfDataAfterACompleteField)
{
    // A stream that reports its end together with the last complete field ends the record there.
    class CEndingStream : public ISerialStream64In
    {
    public:
        explicit CEndingStream(const std::string& s) : m_str(s) {}
        ErrorID Read(void* pBuffer, Stream64::Size nWanted, Stream64::Size* pRead) override
        {
            const size_t n = (size_t)std::min<Stream64::Size>(nWanted, m_str.size() - m_nPos);
            memcpy(pBuffer, m_str.data() + m_nPos, n);
            m_nPos += n;
            *pRead = n;
            return m_nPos == m_str.size() ? ERR_END_OF_DATA : ERR_OK;
        }

    private:
        std::string m_str;
        size_t m_nPos = 0;
    };
    // The stream holds four bytes, just the state. The first read delivers them all together with
    // ERR_END_OF_DATA, so the reader must keep the 7 before it acts on the result, and must leave
    // the later fields alone.
    CEndingStream stream(CByteBuilder().Int(7).Get());
    COperationStatus status;
    EXPECT_EQ(ERR_END_OF_DATA, ReadOperationStatus(&stream, 3, status));
    EXPECT_EQ(7, status.nState);
    EXPECT_EQ(0, status.stStart.wYear);
}

TEST(OperationStatus, NamesCoverReadyToErrorOnly)
{
    // The position in this table is the state number, so the order matters. Numbers outside 0 to 7
    // give an empty name.
    const char* const names[] = {"Ready", "Backup", "Restore", "Refresh", "Verify", "Cleanup", "Finished", "Error"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(names[i], GetOperationName(i));
    EXPECT_EQ("", GetOperationName(OPERATION_CANCELED));
    EXPECT_EQ("", GetOperationName(-1));
}
