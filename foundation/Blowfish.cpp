/*
 * Turns whole 8-byte blocks into ciphertext and back, driven by a key schedule kept in the object.
 * SetKey has to run first: it mixes the key into the initial tables and then lets the cipher
 * rewrite those tables with its own output. Encrypt and Decrypt check the length, pick a loop by
 * mode and pass each block, as two 32-bit halves, through EncryptBlock or DecryptBlock. Those two
 * only read the schedule, so one SetKey serves any number of calls.
 */
#include "foundation/Blowfish.h"
#include "foundation/BlowfishTables.h"

#include <windows.h>

#include <cstring>

namespace {

// Blocks are two big-endian halves whatever the machine's byte order.
inline uint32_t LoadBE(const uint8_t* p)
{
    uint32_t n;
    // memcpy allows an unaligned p. On a little-endian machine the bytes 01 02 03 04 load as
    // 0x04030201 and the swap gives 0x01020304.
    memcpy(&n, p, 4);
    return __builtin_bswap32(n);
}

inline void StoreBE(uint8_t* p, uint32_t n)
{
    n = __builtin_bswap32(n);
    memcpy(p, &n, 4);
}

// Zero needs its own test because 0 % 8 is also 0.
inline bool IsValidLength(uint32_t nLength)
{
    return nLength != 0 && nLength % CBlowfish::BLOCK_SIZE == 0;
}

} // namespace

// The round function reads the tables through local pointers: stores of the output bytes
// could otherwise alias them and force a reload in every round.
#define BF_F(x) (((s0[(x) >> 24] + s1[((x) >> 16) & 0xFF]) ^ s2[((x) >> 8) & 0xFF]) + s3[(x) & 0xFF])
// Expands to the names p and s0 to s3, so BF_TABLES must come first in any function that uses it.
#define BF_ROUND(a, b, n) (a) ^= BF_F(b) ^ p[n]
#define BF_TABLES \
    const uint32_t* const p = m_p; \
    const uint32_t* const s0 = m_s[0]; \
    const uint32_t* const s1 = m_s[1]; \
    const uint32_t* const s2 = m_s[2]; \
    const uint32_t* const s3 = m_s[3]

CBlowfish::CBlowfish()
    : m_nMode(CIPHER_ECB)
{
    memset(m_iv, 0, sizeof(m_iv));
    memset(m_chain, 0, sizeof(m_chain));
    memset(m_p, 0, sizeof(m_p));
    memset(m_s, 0, sizeof(m_s));
}

CBlowfish::~CBlowfish()
{
    // The schedule is as good as the key: leave nothing of it in freed memory.
    SecureZeroMemory(m_p, sizeof(m_p));
    // A plain memset could be optimised away here, since the object is not read again;
    // SecureZeroMemory is not.
    SecureZeroMemory(m_s, sizeof(m_s));
}

// A refused key returns before anything is changed, so an earlier schedule stays usable. An
// accepted one reloads both tables first, so nothing of the previous key remains; the mode is
// kept.
ErrorID CBlowfish::SetKey(const void* pKey, uint32_t nKeyLength, const uint8_t* pIV)
{
    if (nKeyLength == 0 || nKeyLength > MAX_KEY_LENGTH || pKey == nullptr)
        return ERR_BLOWFISH_KEY;

    if (pIV)
        memcpy(m_iv, pIV, BLOCK_SIZE);
    else
        memset(m_iv, 0, BLOCK_SIZE);
    memcpy(m_chain, m_iv, BLOCK_SIZE);

    memcpy(m_p, g_blowfishInitP, sizeof(m_p));
    memcpy(m_s, g_blowfishInitS, sizeof(m_s));

    const uint8_t* pKeyBytes = static_cast<const uint8_t*>(pKey);
    uint32_t nNext = 0;
    // The 18 words take 72 key bytes, so the key is repeated in a ring and even a 56-byte key is
    // used in full. The 3-byte key 01 02 03 gives 0x01020301, then 0x02030102.
    for (uint32_t& nWord : m_p)
    {
        uint32_t nData = 0;
        for (int i = 0; i < 4; ++i)
        {
            nData = (nData << 8) | pKeyBytes[nNext];
            nNext = (nNext + 1) % nKeyLength;
        }
        nWord ^= nData;
    }

    uint32_t nLeft = 0, nRight = 0;
    // Each result replaces two entries and is also the input of the next encryption, which already
    // runs on the changed table. The order and the carried halves are therefore part of the
    // algorithm: resetting them would give a different schedule.
    for (int i = 0; i < 18; i += 2)
    {
        EncryptBlock(nLeft, nRight);
        m_p[i] = nLeft;
        m_p[i + 1] = nRight;
    }
    // Goes on from the last P-array result: 9 encryptions above and 4 * 128 here, 521 in all.
    for (auto& box : m_s)
    {
        for (int i = 0; i < 256; i += 2)
        {
            EncryptBlock(nLeft, nRight);
            box[i] = nLeft;
            box[i + 1] = nRight;
        }
    }
    return ERR_OK;
}

ErrorID CBlowfish::GetMode(int& nMode)
{
    nMode = m_nMode;
    return ERR_OK;
}

ErrorID CBlowfish::SetMode(int nMode)
{
    m_nMode = nMode;
    return ERR_OK;
}

ErrorID CBlowfish::ResetChain()
{
    memcpy(m_chain, m_iv, BLOCK_SIZE);
    return ERR_OK;
}

// The rounds change r and l in turn instead of swapping them after each round. The halves are
// crossed once at the end, where p[17] goes onto the new left half.
void CBlowfish::EncryptBlock(uint32_t& nLeft, uint32_t& nRight) const
{
    BF_TABLES;
    uint32_t l = nLeft ^ p[0];
    uint32_t r = nRight;
    BF_ROUND(r, l, 1);  BF_ROUND(l, r, 2);
    BF_ROUND(r, l, 3);  BF_ROUND(l, r, 4);
    BF_ROUND(r, l, 5);  BF_ROUND(l, r, 6);
    BF_ROUND(r, l, 7);  BF_ROUND(l, r, 8);
    BF_ROUND(r, l, 9);  BF_ROUND(l, r, 10);
    BF_ROUND(r, l, 11); BF_ROUND(l, r, 12);
    BF_ROUND(r, l, 13); BF_ROUND(l, r, 14);
    BF_ROUND(r, l, 15); BF_ROUND(l, r, 16);
    nLeft = r ^ p[17];
    nRight = l;
}

// The same network with the subkeys taken from 17 down to 0. Because encryption crossed the
// halves, l here starts as the encryptor's final r, and the first round removes p[16] from the
// other half.
void CBlowfish::DecryptBlock(uint32_t& nLeft, uint32_t& nRight) const
{
    BF_TABLES;
    uint32_t l = nLeft ^ p[17];
    uint32_t r = nRight;
    BF_ROUND(r, l, 16); BF_ROUND(l, r, 15);
    BF_ROUND(r, l, 14); BF_ROUND(l, r, 13);
    BF_ROUND(r, l, 12); BF_ROUND(l, r, 11);
    BF_ROUND(r, l, 10); BF_ROUND(l, r, 9);
    BF_ROUND(r, l, 8);  BF_ROUND(l, r, 7);
    BF_ROUND(r, l, 6);  BF_ROUND(l, r, 5);
    BF_ROUND(r, l, 4);  BF_ROUND(l, r, 3);
    BF_ROUND(r, l, 2);  BF_ROUND(l, r, 1);
    nLeft = r ^ p[0];
    nRight = l;
}

void CBlowfish::EncryptECB(const uint8_t* pIn, uint8_t* pOut, uint32_t nBlocks) const
{
    for (uint32_t i = 0; i < nBlocks; ++i, pIn += BLOCK_SIZE, pOut += BLOCK_SIZE)
    {
        // Both halves are loaded before either is stored, so pIn may equal pOut.
        uint32_t l = LoadBE(pIn), r = LoadBE(pIn + 4);
        EncryptBlock(l, r);
        StoreBE(pOut, l);
        StoreBE(pOut + 4, r);
    }
}

void CBlowfish::DecryptECB(const uint8_t* pIn, uint8_t* pOut, uint32_t nBlocks) const
{
    for (uint32_t i = 0; i < nBlocks; ++i, pIn += BLOCK_SIZE, pOut += BLOCK_SIZE)
    {
        uint32_t l = LoadBE(pIn), r = LoadBE(pIn + 4);
        DecryptBlock(l, r);
        StoreBE(pOut, l);
        StoreBE(pOut + 4, r);
    }
}

// CBC and CFB start every call from the stored chain and leave it as it was, so each call is a
// message of its own.
ErrorID CBlowfish::Encrypt(const void* pIn, void* pOut, uint32_t nLength)
{
    // Nothing is written for a refused length: 24 bytes are 3 blocks, 20 bytes are an error.
    if (!IsValidLength(nLength))
        return ERR_INVALID_ARG;
    const uint8_t* pSrc = static_cast<const uint8_t*>(pIn);
    uint8_t* pDst = static_cast<uint8_t*>(pOut);
    const uint32_t nBlocks = nLength / BLOCK_SIZE;

    uint32_t cl = LoadBE(m_chain), cr = LoadBE(m_chain + 4);
    switch (m_nMode)
    {
    case CIPHER_CBC:
        for (uint32_t i = 0; i < nBlocks; ++i, pSrc += BLOCK_SIZE, pDst += BLOCK_SIZE)
        {
            // After each pass cl and cr hold the ciphertext just made, which is what the next
            // block must be mixed with.
            cl ^= LoadBE(pSrc);
            cr ^= LoadBE(pSrc + 4);
            EncryptBlock(cl, cr);
            StoreBE(pDst, cl);
            StoreBE(pDst + 4, cr);
        }
        break;
    case CIPHER_CFB:
        for (uint32_t i = 0; i < nBlocks; ++i, pSrc += BLOCK_SIZE, pDst += BLOCK_SIZE)
        {
            // The chain is encrypted, not the data; the data is then mixed in, and the resulting
            // ciphertext is the next chain.
            EncryptBlock(cl, cr);
            cl ^= LoadBE(pSrc);
            cr ^= LoadBE(pSrc + 4);
            StoreBE(pDst, cl);
            StoreBE(pDst + 4, cr);
        }
        break;
    default:
        EncryptECB(pSrc, pDst, nBlocks);
        break;
    }
    return ERR_OK;
}

ErrorID CBlowfish::Decrypt(const void* pIn, void* pOut, uint32_t nLength)
{
    if (!IsValidLength(nLength))
        return ERR_INVALID_ARG;
    const uint8_t* pSrc = static_cast<const uint8_t*>(pIn);
    uint8_t* pDst = static_cast<uint8_t*>(pOut);
    const uint32_t nBlocks = nLength / BLOCK_SIZE;

    uint32_t cl = LoadBE(m_chain), cr = LoadBE(m_chain + 4);
    switch (m_nMode)
    {
    case CIPHER_CBC:
        for (uint32_t i = 0; i < nBlocks; ++i, pSrc += BLOCK_SIZE, pDst += BLOCK_SIZE)
        {
            // Read the ciphertext before the output may overwrite it (in place).
            const uint32_t l = LoadBE(pSrc), r = LoadBE(pSrc + 4);
            uint32_t pl = l, pr = r;
            DecryptBlock(pl, pr);
            StoreBE(pDst, pl ^ cl);
            StoreBE(pDst + 4, pr ^ cr);
            // The next block needs this block's ciphertext, not its plain text, hence the copies l
            // and r.
            cl = l;
            cr = r;
        }
        break;
    case CIPHER_CFB:
        for (uint32_t i = 0; i < nBlocks; ++i, pSrc += BLOCK_SIZE, pDst += BLOCK_SIZE)
        {
            const uint32_t l = LoadBE(pSrc), r = LoadBE(pSrc + 4);
            // EncryptBlock is right for decryption too: both directions must derive the same mask
            // from the previous ciphertext, and a second xor with it restores the data.
            EncryptBlock(cl, cr);
            StoreBE(pDst, l ^ cl);
            StoreBE(pDst + 4, r ^ cr);
            cl = l;
            cr = r;
        }
        break;
    default:
        DecryptECB(pSrc, pDst, nBlocks);
        break;
    }
    return ERR_OK;
}
