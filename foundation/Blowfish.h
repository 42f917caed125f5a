/*
 * One object holds a single key schedule and offers it through both the encryptor and the
 * decryptor interface. SetKey prepares both directions at once; the mode and the chain are shared
 * by them as well.
 */
#pragma once
// CBlowfish: the system's block cipher (64-bit blocks, 16 rounds, keys of 1 to 56 bytes).

#include "foundation/BlockCipher.h"

#include <cstdint>

// IBlockCipher is a virtual base of both interfaces, so there is one such part and one override of
// each mode method serves both.
class CBlowfish : public IBlockEncryptor, public IBlockDecryptor
{
public:
    static const uint32_t BLOCK_SIZE = 8;
    static const uint32_t MAX_KEY_LENGTH = 56;

    CBlowfish();
    ~CBlowfish() override;

    // Runs the key schedule; the initial vector (8 bytes, all zero when null) also becomes the chain.
    ErrorID SetKey(const void* pKey, uint32_t nKeyLength, const uint8_t* pIV = nullptr);

    uint32_t GetBlockSize() override { return BLOCK_SIZE; }
    ErrorID GetMode(int& nMode) override;
    ErrorID SetMode(int nMode) override;
    ErrorID ResetChain() override;

    ErrorID Encrypt(const void* pIn, void* pOut, uint32_t nLength) override;
    // Works in place because the loops read a whole block before they write it.
    ErrorID Encrypt(void* pData, uint32_t nLength) override { return Encrypt(pData, pData, nLength); }
    ErrorID Decrypt(const void* pIn, void* pOut, uint32_t nLength) override;
    ErrorID Decrypt(void* pData, uint32_t nLength) override { return Decrypt(pData, pData, nLength); }

private:
    CBlowfish(const CBlowfish&) = delete;
    CBlowfish& operator=(const CBlowfish&) = delete;

    void EncryptBlock(uint32_t& nLeft, uint32_t& nRight) const;
    void DecryptBlock(uint32_t& nLeft, uint32_t& nRight) const;
    void EncryptECB(const uint8_t* pIn, uint8_t* pOut, uint32_t nBlocks) const;
    void DecryptECB(const uint8_t* pIn, uint8_t* pOut, uint32_t nBlocks) const;

    // The starting vector as given to SetKey; ResetChain copies it back into m_chain.
    uint8_t m_iv[BLOCK_SIZE];
    uint8_t m_chain[BLOCK_SIZE];
    uint32_t m_p[18];
    uint32_t m_s[4][256];
    int m_nMode;
};
