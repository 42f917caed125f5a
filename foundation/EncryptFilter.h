#pragma once
// The encrypted record format: each record is the payload (0 to 65534 bytes), filler up to a
// whole number of cipher blocks, and the payload length as 16-bit little-endian in the last two
// bytes; the whole record is encrypted block by block. A stream is consecutive records, all but
// the last one 65536 bytes long.

#include "foundation/BlockCipher.h"
#include "foundation/Buffer.h"
#include "foundation/StreamFilter.h"

const uint32_t ENCRYPTED_RECORD_SIZE = 65536;
const uint32_t ENCRYPTED_RECORD_PAYLOAD = ENCRYPTED_RECORD_SIZE - 2;

// Makes one record per call.
class CEncryptFilter : public IStreamFilter
{
public:
    explicit CEncryptFilter(IBlockEncryptor* pEncryptor);

    CEncryptFilter(const CEncryptFilter&) = delete;
    CEncryptFilter& operator=(const CEncryptFilter&) = delete;

    uint32_t GetChunkSize() override { return ENCRYPTED_RECORD_PAYLOAD; }
    // More input than one record carries is refused.
    ErrorID Process(const void* pInput, Stream64::Size nLength, Stream64::Size* pConsumed,
                    bool bFinal, ISerialStream64Out* pOut) override;

private:
    IBlockEncryptor* m_pEncryptor;
    CBuffer m_work;
};

// Opens one record per call.
class CDecryptFilter : public IStreamFilter
{
public:
    explicit CDecryptFilter(IBlockDecryptor* pDecryptor);

    CDecryptFilter(const CDecryptFilter&) = delete;
    CDecryptFilter& operator=(const CDecryptFilter&) = delete;

    uint32_t GetChunkSize() override { return ENCRYPTED_RECORD_SIZE; }
    // A record that is longer than 65536 bytes, not a whole number of blocks, or whose length
    // field does not match its size (damage or a wrong key) gives ERR_INVALID_ARG.
    ErrorID Process(const void* pInput, Stream64::Size nLength, Stream64::Size* pConsumed,
                    bool bFinal, ISerialStream64Out* pOut) override;

private:
    IBlockDecryptor* m_pDecryptor;
    CBuffer m_work;
};
