/*
 * Converts between bytes and Base64 text, with one buffer for each form. Encode copies its input
 * to the data buffer and fills the text buffer; Decode copies its text without white space and
 * fills the data buffer. Both work in groups of three bytes to four characters. The buffers are
 * reused and grow as needed, so pointers from GetData and GetText hold only until the next Encode
 * or Decode.
 */
#include "foundation/Base64.h"

#include <cstdlib>
#include <cstring>

namespace {

const char g_szAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const unsigned char PAD_VALUE = 255;
const unsigned char NOT_IN_ALPHABET = 254;

unsigned char g_decodeTable[256];
volatile bool g_bDecodeTableBuilt = false;

// Capacity grows in 4 KB steps and always exceeds the content, so a zero byte follows it.
template <typename T>
void AllocCleared(T*& pBuffer, size_t& nCapacity, size_t& nLength, size_t n)
{
    if (nCapacity < n + 1)
    {
        free(pBuffer);
        // The old content is dropped, not carried over. For n = 4095 this gives 4096, for n = 4096
        // it gives 8192, so room for the closing zero remains.
        nCapacity = ((n / 4096) + 1) * 4096;
        pBuffer = static_cast<T*>(malloc(nCapacity));
        if (!pBuffer)
            abort();
    }
    // Clears the whole capacity, so nothing of a longer earlier content is left behind the new
    // one.
    memset(pBuffer, 0, nCapacity);
    nLength = 0;
}

} // namespace

void BuildBase64DecodeTable()
{
    // Concurrent builders write the same values, so no lock is needed.
    memset(g_decodeTable, NOT_IN_ALPHABET, sizeof(g_decodeTable));
    for (unsigned char i = 0; i < 64; ++i)
    {
        const unsigned char c = (unsigned char)g_szAlphabet[i];
        g_decodeTable[c] = i;
        // The second entry makes a character with its top bit set decode like the plain one.
        g_decodeTable[c | 0x80] = i;
    }
    g_decodeTable[(unsigned char)'='] = PAD_VALUE;
    g_decodeTable[(unsigned char)'=' | 0x80] = PAD_VALUE;
    // Set last, since Decode takes the flag to mean that the table is filled.
    g_bDecodeTableBuilt = true;
}

CBase64::CBase64()
    : m_pData(nullptr), m_nDataCapacity(0), m_nDataLength(0),
      m_pText(nullptr), m_nTextCapacity(0), m_nTextLength(0)
{
}

CBase64::~CBase64()
{
    free(m_pData);
    free(m_pText);
}

void CBase64::Encode(const char* pszText)
{
    if (pszText)
        Encode(pszText, strlen(pszText));
}

void CBase64::Encode(const void* pData, size_t nLength)
{
    SetData(pData, nLength);
    // Twice the input covers four characters for each three bytes. Only a single byte needs more,
    // 4 instead of 2, and the smallest buffer of 4096 holds that.
    AllocText(2 * nLength);
    const unsigned char* pIn = m_pData;
    size_t nLeft = nLength;
    for (; nLeft >= 3; nLeft -= 3, pIn += 3)
    {
        EncodeQuantum(pIn, 3, m_pText + m_nTextLength);
        m_nTextLength += 4;
    }
    if (nLeft > 0)
    {
        EncodeQuantum(pIn, (int)nLeft, m_pText + m_nTextLength);
        m_nTextLength += 4;
    }
}

void CBase64::Decode(const char* pszText)
{
    if (pszText)
        Decode(pszText, strlen(pszText));
}

// The decoded length grows by whole groups of three, padding included: "TQ==" gives the byte 4D
// and two zeros, with length 3.
void CBase64::Decode(const char* pText, size_t nLength)
{
    if (!g_bDecodeTableBuilt)
        BuildBase64DecodeTable();
    SetText(pText, nLength);
    AllocData(nLength);

    unsigned char values[4];
    size_t i = 0;
    for (; i + 4 <= m_nTextLength; i += 4)
    {
        for (int k = 0; k < 4; ++k)
            values[k] = g_decodeTable[(unsigned char)m_pText[i + k]];
        // Padding can stand only in the last two places of a group; it counts as zero bits.
        for (int k = 2; k < 4; ++k)
            if (values[k] == PAD_VALUE)
                values[k] = 0;
        DecodeQuantum(values, m_pData + m_nDataLength);
        m_nDataLength += 3;
    }
    // Text whose padding was left off ends in a short group. The missing values are taken as 0, so
    // "TQ" decodes like "TQ==".
    if (i < m_nTextLength)
    {
        memset(values, 0, sizeof(values));
        for (size_t k = 0; i + k < m_nTextLength; ++k)
        {
            const unsigned char v = g_decodeTable[(unsigned char)m_pText[i + k]];
            values[k] = v == PAD_VALUE ? 0 : v;
        }
        DecodeQuantum(values, m_pData + m_nDataLength);
        m_nDataLength += 3;
    }
}

// Never null: before any data there is an empty string to point to.
const unsigned char* CBase64::GetData()
{
    return m_pData ? m_pData : reinterpret_cast<const unsigned char*>("");
}

const char* CBase64::GetText()
{
    return m_pText ? m_pText : "";
}

void CBase64::AllocText(size_t n)
{
    AllocCleared(m_pText, m_nTextCapacity, m_nTextLength, n);
}

void CBase64::AllocData(size_t n)
{
    AllocCleared(m_pData, m_nDataCapacity, m_nDataLength, n);
}

// The source must not lie in this object's text buffer, because AllocText clears it before the
// copying. nLength is the upper bound; the stored length counts only what is not white space.
void CBase64::SetText(const char* pText, size_t nLength)
{
    AllocText(nLength);
    for (size_t i = 0; i < nLength; ++i)
        if (!IsSpace(pText[i]))
            m_pText[m_nTextLength++] = pText[i];
}

// The source must not lie in the data buffer, which is cleared first.
void CBase64::SetData(const void* pData, size_t nLength)
{
    AllocData(nLength);
    if (nLength)
        memcpy(m_pData, pData, nLength);
    m_nDataLength = nLength;
}

// Missing bytes count as zero, and their characters are then overwritten with "=". The single byte
// 4D gives the values 19, 16, 0, 0, so "TQAA" becomes "TQ==".
void CBase64::EncodeQuantum(const unsigned char* pGroup, int nCount, char* pOut)
{
    unsigned char group[3] = {0, 0, 0};
    memcpy(group, pGroup, nCount);
    unsigned char values[4];
    SplitQuantum(group, values);
    for (int k = 0; k < 4; ++k)
        pOut[k] = g_szAlphabet[values[k]];
    if (nCount < 3)
        pOut[3] = '=';
    if (nCount < 2)
        pOut[2] = '=';
}

void CBase64::DecodeQuantum(const unsigned char* pValues, unsigned char* pOut)
{
    JoinQuantum(pValues, pOut);
}

// Cuts 24 bits into four values of six bits: 4D 61 6E gives 19, 22, 5, 46, which is "TWFu".
void CBase64::SplitQuantum(const unsigned char* pGroup, unsigned char* pValues)
{
    pValues[0] = pGroup[0] >> 2;
    pValues[1] = ((pGroup[0] & 0x03) << 4) | (pGroup[1] >> 4);
    pValues[2] = ((pGroup[1] & 0x0F) << 2) | (pGroup[2] >> 6);
    pValues[3] = pGroup[2] & 0x3F;
}

// The reverse of SplitQuantum: 19, 22, 5, 46 gives 4D 61 6E again.
void CBase64::JoinQuantum(const unsigned char* pValues, unsigned char* pOut)
{
    const unsigned char a = pValues[0] & 0x3F, b = pValues[1] & 0x3F;
    const unsigned char c = pValues[2] & 0x3F, d = pValues[3] & 0x3F;
    pOut[0] = (unsigned char)((a << 2) | (b >> 4));
    pOut[1] = (unsigned char)(((b & 0x0F) << 4) | (c >> 2));
    pOut[2] = (unsigned char)(((c & 0x03) << 6) | d);
}

// Codes 7 to 13 take in tab and both line end characters, so text broken into lines decodes as one
// run.
bool CBase64::IsSpace(char c)
{
    return (c >= 7 && c <= 13) || c == 32;
}
