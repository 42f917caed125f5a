#pragma once
// CBufferedOutStream: collects written bytes and passes them on in blocks of a threshold.
//
// Most bytes reach the target only when the writer is finished, so a finish that fails must be
// seen: call Finish and check its result. The destructor finishes a writer that was not
// finished, but can only drop its result.

#include "foundation/Buffer.h"
#include "foundation/Streams.h"

class CBufferedOutStream : public ISerialStream64Out
{
public:
    CBufferedOutStream(ISerialStream64Out* pTarget, uint32_t nThreshold);
    ~CBufferedOutStream() override;

    CBufferedOutStream(const CBufferedOutStream&) = delete;
    CBufferedOutStream& operator=(const CBufferedOutStream&) = delete;

    ErrorID Write(const void* pData, Stream64::Size nSize, Stream64::Size* pWritten) override;

    // Passes on the block to the target; bFinal says that no more blocks follow.
    virtual ErrorID WriteBlock(const void* pBlock, Stream64::Size nLength, bool bFinal, Stream64::Size* pCount);
    // Passes on whole blocks; with bAll also the rest, leaving nothing pending.
    virtual ErrorID Flush(Stream64::Size* pCount, bool bAll);

    // Passes on everything pending and returns the first error the writer met. Afterwards the
    // writer takes no more bytes. Finishing again returns the same result.
    ErrorID Finish();
    bool IsFinished() const { return m_bFinished; }

    uint32_t GetThreshold() const { return m_nThreshold; }
    uint32_t GetPendingLength() const { return m_pending.GetLength(); }

protected:
    CBuffer m_pending;
    uint32_t m_nThreshold;
    ISerialStream64Out* m_pTarget;

private:
    ErrorID Remember(ErrorID nResult);

    ErrorID m_nFirstError;
    bool m_bFinished;
};
