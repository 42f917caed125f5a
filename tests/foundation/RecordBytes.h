#pragma once
// Expected bytes of serialized records, built field by field, and the damaged-input checks that
// every record reader must pass.

#include "foundation/BufferStream.h"
#include "foundation/Serialization.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

class CByteBuilder
{
public:
    CByteBuilder& Int(int32_t n) { return Raw(&n, 4); }
    CByteBuilder& U64(uint64_t n) { return Raw(&n, 8); }
    CByteBuilder& Dbl(double d) { return Raw(&d, 8); }
    CByteBuilder& Bool(bool b) { m_str += (char)(b ? 1 : 0); return *this; }
    CByteBuilder& Str(const std::string& s) { Int((int32_t)s.size()); m_str += s; return *this; }
    CByteBuilder& Time(const SYSTEMTIME& st) { return Raw(&st, 16); }
    CByteBuilder& FileTime(DWORD dwLow, DWORD dwHigh, bool bLocal)
    {
        Raw(&dwLow, 4);
        Raw(&dwHigh, 4);
        return Bool(bLocal);
    }
    CByteBuilder& Bytes(const std::string& s) { m_str += s; return *this; }
    const std::string& Get() const { return m_str; }
    operator std::string() const { return m_str; }

private:
    CByteBuilder& Raw(const void* p, size_t n)
    {
        m_str.append(static_cast<const char*>(p), n);
        return *this;
    }
    std::string m_str;
};

inline std::string StreamBytes(const CBufferStream& stream)
{
    return std::string(stream.GetData() ? stream.GetData() : "", stream.GetLength());
}

// The bytes a writer produces; the writer must succeed.
template <typename TRecord, typename TWrite>
std::string WrittenBytes(TWrite write, int nVersion, const TRecord& record)
{
    CBufferStream stream;
    EXPECT_EQ(ERR_OK, write(&stream, nVersion, record));
    return StreamBytes(stream);
}

inline void FillStream(CBufferStream& stream, const std::string& strBytes)
{
    Stream64::Size n = 0;
    stream.Write(strBytes.data(), strBytes.size(), &n);
}

// Reads the bytes into the record; the result of the reader.
template <typename TRecord, typename TRead>
ErrorID ReadBytesInto(TRead read, int nVersion, const std::string& strBytes, TRecord& record)
{
    CBufferStream stream;
    FillStream(stream, strBytes);
    return read(&stream, nVersion, record);
}

// Every cut of a complete record (its last byte always missing) fails with a short read, and
// a version of 0 or less neither reads nor changes anything.
template <typename TRecord, typename TRead>
void ExpectDamagedInputRefused(TRead read, int nVersion, const std::string& strComplete)
{
    for (size_t nLength = 0; nLength < strComplete.size(); ++nLength)
    {
        TRecord record;
        EXPECT_EQ(ERR_SHORT_TRANSFER, ReadBytesInto(read, nVersion, strComplete.substr(0, nLength), record))
            << "cut at " << nLength << " of " << strComplete.size();
    }
    for (int nBadVersion : {0, -1, -0x7FFFFFFF})
    {
        CBufferStream stream;
        FillStream(stream, strComplete);
        TRecord record;
        EXPECT_EQ(ERR_OK, read(&stream, nBadVersion, record));
        Stream64::Size nPosition = 1;
        stream.GetPosition(nPosition);
        EXPECT_EQ(0u, nPosition) << "version " << nBadVersion << " read from the stream";
    }
}

// The writer stops at the first failing write with the stream's error, and reports a stream
// that takes fewer bytes than it was given.
template <typename TRecord, typename TWrite>
void ExpectWriteFailuresReported(TWrite write, int nVersion, const TRecord& record)
{
    class CFailingOut : public ISerialStream64Out
    {
    public:
        CFailingOut(int nFailAt, bool bShort) : m_nFailAt(nFailAt), m_bShort(bShort) {}
        ErrorID Write(const void*, Stream64::Size nSize, Stream64::Size* pWritten) override
        {
            *pWritten = nSize;
            if (++m_nCalls < m_nFailAt)
                return ERR_OK;
            if (m_bShort)
            {
                *pWritten = nSize - 1;
                return ERR_OK;
            }
            *pWritten = 0;
            return (ErrorID)0x80070070;
        }
        int m_nCalls = 0;

    private:
        int m_nFailAt;
        bool m_bShort;
    };
    CFailingOut counter(0x7FFFFFFF, false);
    ASSERT_EQ(ERR_OK, write(&counter, nVersion, record));
    for (int nFailAt = 1; nFailAt <= counter.m_nCalls; ++nFailAt)
    {
        CFailingOut failing(nFailAt, false);
        EXPECT_EQ((ErrorID)0x80070070, write(&failing, nVersion, record)) << "write " << nFailAt;
        EXPECT_EQ(nFailAt, failing.m_nCalls);
    }
    CFailingOut shortOut(1, true);
    EXPECT_EQ(ERR_SHORT_TRANSFER, write(&shortOut, nVersion, record));
}
