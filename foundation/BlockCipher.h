#pragma once
// Block cipher seams: the cipher filters work through these and know nothing of the algorithm.

#include "foundation/ErrorID.h"

#include <cstdint>

enum CipherMode
{
    CIPHER_ECB = 0,   // the only mode the system uses
    CIPHER_CBC = 1,
    CIPHER_CFB = 2,   // 64-bit feedback
};

class IBlockCipher
{
public:
    virtual ~IBlockCipher() {}
    virtual uint32_t GetBlockSize() = 0;
    virtual ErrorID GetMode(int& nMode) = 0;
    virtual ErrorID SetMode(int nMode) = 0;
    virtual ErrorID ResetChain() = 0;
};

class IBlockEncryptor : public virtual IBlockCipher
{
public:
    // nLength must be a non-zero multiple of the block size.
    virtual ErrorID Encrypt(const void* pIn, void* pOut, uint32_t nLength) = 0;
    virtual ErrorID Encrypt(void* pData, uint32_t nLength) = 0;
};

class IBlockDecryptor : public virtual IBlockCipher
{
public:
    virtual ErrorID Decrypt(const void* pIn, void* pOut, uint32_t nLength) = 0;
    virtual ErrorID Decrypt(void* pData, uint32_t nLength) = 0;
};
