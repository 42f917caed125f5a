#pragma once
// Small streams that misbehave on purpose, for the tests of writers, readers and chains.

#include "foundation/BufferStream.h"
#include "foundation/Streams.h"
#include "foundation/StreamFilter.h"

#include <cstring>
#include <string>
#include <vector>

inline std::string BytesOf(const CBuffer& buffer)
{
    return std::string(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength());
}

// Bytes as hex digits, so a failed comparison of binary output reads.
inline std::string Hex(const std::string& s)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string h;
    for (unsigned char c : s)
    {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

// Keeps every Write as one block; fails every Write from the nFailAt-th on (0: never), and
// accepts at most nAcceptLimit bytes of one call (0: all) while still answering success.
class CRecordingOutStream : public ISerialStream64Out
{
public:
    ErrorID Write(const void* pData, Stream64::Size nSize, Stream64::Size* pWritten) override
    {
        ++nCalls;
        if (pWritten)
            *pWritten = 0;
        if (nFailAt != 0 && nCalls >= nFailAt)
            return nFailWith;
        Stream64::Size nTaken = nSize;
        if (nAcceptLimit != 0 && nTaken > nAcceptLimit)
            nTaken = nAcceptLimit;
        if (bAcceptNothing)
            nTaken = 0;
        blocks.push_back(std::string(static_cast<const char*>(pData), (size_t)nTaken));
        if (pWritten)
            *pWritten = nTaken;
        return ERR_OK;
    }

    std::string All() const
    {
        std::string s;
        for (const std::string& b : blocks)
            s += b;
        return s;
    }

    std::vector<std::string> blocks;
    int nCalls = 0;
    int nFailAt = 0;
    ErrorID nFailWith = (ErrorID)0x80070070;   // disk full
    Stream64::Size nAcceptLimit = 0;
    bool bAcceptNothing = false;
};

// Serves its bytes at most nPerRead at a time, reporting end of data with every short read
// (as a stage of a chain may do in the middle of its data), and can fail from a given read on.
class CDribbleInStream : public ISerialStream64In
{
public:
    CDribbleInStream(const std::string& strData, Stream64::Size nMaxPerRead)
        : m_strData(strData), m_nPerRead(nMaxPerRead) {}

    ErrorID Read(void* pBuffer, Stream64::Size nWanted, Stream64::Size* pRead) override
    {
        ++nCalls;
        *pRead = 0;
        if (nFailAt != 0 && nCalls >= nFailAt)
            return nFailWith;
        Stream64::Size n = nWanted;
        if (n > m_nPerRead)
            n = m_nPerRead;
        if (n > m_strData.size() - m_nPosition)
            n = m_strData.size() - m_nPosition;
        if (pBuffer && n)
            memcpy(pBuffer, m_strData.data() + m_nPosition, (size_t)n);
        m_nPosition += (size_t)n;
        *pRead = n;
        return n == nWanted ? ERR_OK : ERR_END_OF_DATA;
    }

    int nCalls = 0;
    int nFailAt = 0;
    ErrorID nFailWith = (ErrorID)0x8007001E;   // read fault

private:
    std::string m_strData;
    Stream64::Size m_nPerRead;
    size_t m_nPosition = 0;
};

// Passes its input through unchanged and remembers every call; can fail from a given call on,
// and can be told to give back only part of each input (as a record decrypter gives 65534 of
// 65536 bytes).
class CRecordingFilter : public IStreamFilter
{
public:
    struct Call { Stream64::Size nLength; bool bFinal; };

    explicit CRecordingFilter(uint32_t nChunkSize) : m_nChunkSize(nChunkSize) {}

    uint32_t GetChunkSize() override { return m_nChunkSize; }
    ErrorID Process(const void* pInput, Stream64::Size nLength, Stream64::Size* pConsumed,
                    bool bFinal, ISerialStream64Out* pOut) override
    {
        calls.push_back({nLength, bFinal});
        *pConsumed = 0;
        if (nFailAt != 0 && (int)calls.size() >= nFailAt)
            return nFailWith;
        Stream64::Size nOut = nLength > nDropPerCall ? nLength - nDropPerCall : 0;
        Stream64::Size nWritten = 0;
        if (nOut != 0)
        {
            const ErrorID nResult = pOut->Write(pInput, nOut, &nWritten);
            if (nResult != ERR_OK)
                return nResult;
        }
        if (bFinal && !strTrailer.empty())
            pOut->Write(strTrailer.data(), strTrailer.size(), &nWritten);
        *pConsumed = nLength;
        return ERR_OK;
    }

    std::vector<Call> calls;
    int nFailAt = 0;
    ErrorID nFailWith = (ErrorID)0x80070017;   // CRC error
    Stream64::Size nDropPerCall = 0;
    std::string strTrailer;

private:
    uint32_t m_nChunkSize;
};
