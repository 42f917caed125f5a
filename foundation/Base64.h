#pragma once
// CBase64: bytes to Base64 text (RFC 4648 alphabet and padding, no line breaks) and back.
// Decoding skips white space and never fails.

#include <cstddef>

class CBase64
{
public:
    CBase64();
    virtual ~CBase64();

    virtual void Encode(const char* pszText);
    virtual void Encode(const void* pData, size_t nLength);
    virtual void Decode(const char* pszText);
    virtual void Decode(const char* pText, size_t nLength);

    // Never null; the content is always followed by zero bytes.
    virtual const unsigned char* GetData();
    virtual const char* GetText();

    virtual void AllocText(size_t n);
    virtual void AllocData(size_t n);
    virtual void SetText(const char* pText, size_t nLength);
    virtual void SetData(const void* pData, size_t nLength);

    virtual void EncodeQuantum(const unsigned char* pGroup, int nCount, char* pOut);
    virtual void DecodeQuantum(const unsigned char* pValues, unsigned char* pOut);
    virtual void SplitQuantum(const unsigned char* pGroup, unsigned char* pValues);
    virtual void JoinQuantum(const unsigned char* pValues, unsigned char* pOut);
    virtual bool IsSpace(char c);

    // A decode gives whole groups of 3 bytes: padding places count as zero bytes.
    size_t GetDataLength() const { return m_nDataLength; }
    size_t GetTextLength() const { return m_nTextLength; }

private:
    CBase64(const CBase64&) = delete;
    CBase64& operator=(const CBase64&) = delete;

    unsigned char* m_pData;
    size_t m_nDataCapacity;
    size_t m_nDataLength;
    char* m_pText;
    size_t m_nTextCapacity;
    size_t m_nTextLength;
};

// Builds the shared decode table; a decode does it on first use.
void BuildBase64DecodeTable();
