#include "foundation/EncryptFilter.h"
#include "foundation/Serialization.h"

#include <windows.h>

#include <cstring>

namespace {

const uint32_t CIPHER_BLOCK = 8;

// The payload, its 16-bit length and the filler up to a whole number of cipher blocks.
uint32_t RecordSizeFor(uint32_t nPayload)
{
    return (nPayload + 2 + CIPHER_BLOCK - 1) / CIPHER_BLOCK * CIPHER_BLOCK;
}

// The filler carries no meaning; it only keeps equal short records from looking alike.
void FillPseudoRandom(uint8_t* p, uint32_t n)
{
    uint32_t x = ::GetTickCount();
    for (uint32_t i = 0; i < n; ++i)
    {
        x = x * 1664525u + 1013904223u;
        p[i] = (uint8_t)(x >> 16);
    }
}

} // namespace

CEncryptFilter::CEncryptFilter(IBlockEncryptor* pEncryptor)
    : m_pEncryptor(pEncryptor)
{
    m_work.Alloc(ENCRYPTED_RECORD_SIZE);
}

ErrorID CEncryptFilter::Process(const void* pInput, Stream64::Size nLength, Stream64::Size* pConsumed,
                                bool /*bFinal*/, ISerialStream64Out* pOut)
{
    *pConsumed = 0;
    if (!m_pEncryptor)
        return ERR_NOT_OPEN;
    if (nLength > ENCRYPTED_RECORD_PAYLOAD)
        return ERR_INVALID_ARG;

    const uint32_t n = (uint32_t)nLength;
    const uint32_t nRecord = RecordSizeFor(n);
    uint8_t* pWork = reinterpret_cast<uint8_t*>(m_work.GetWritableData());
    if (n != 0)
        memcpy(pWork, pInput, n);
    FillPseudoRandom(pWork + n, nRecord - n);
    pWork[nRecord - 2] = (uint8_t)(n & 0xFF);
    pWork[nRecord - 1] = (uint8_t)(n >> 8);
    *pConsumed = n;

    const ErrorID nResult = m_pEncryptor->Encrypt(pWork, nRecord);
    if (nResult != ERR_OK)
        return nResult;
    return WriteBytes(pOut, pWork, nRecord);
}

CDecryptFilter::CDecryptFilter(IBlockDecryptor* pDecryptor)
    : m_pDecryptor(pDecryptor)
{
    m_work.Alloc(ENCRYPTED_RECORD_SIZE);
}

ErrorID CDecryptFilter::Process(const void* pInput, Stream64::Size nLength, Stream64::Size* pConsumed,
                                bool /*bFinal*/, ISerialStream64Out* pOut)
{
    *pConsumed = 0;
    if (nLength == 0)
        return ERR_OK;
    if (!m_pDecryptor)
        return ERR_NOT_OPEN;
    if (nLength % CIPHER_BLOCK != 0 || nLength > ENCRYPTED_RECORD_SIZE)
        return ERR_INVALID_ARG;

    const uint32_t n = (uint32_t)nLength;
    uint8_t* pWork = reinterpret_cast<uint8_t*>(m_work.GetWritableData());
    memcpy(pWork, pInput, n);
    *pConsumed = n;

    const ErrorID nResult = m_pDecryptor->Decrypt(pWork, n);
    if (nResult != ERR_OK)
        return nResult;
    // The writer makes every record exactly as long as its payload needs: a length field that
    // does not give back this record's size means damage or a wrong key.
    const uint32_t nPayload = pWork[n - 2] | ((uint32_t)pWork[n - 1] << 8);
    if (RecordSizeFor(nPayload) != n)
        return ERR_INVALID_ARG;
    return nPayload != 0 ? WriteBytes(pOut, pWork, nPayload) : ERR_OK;
}
