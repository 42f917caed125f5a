#include "foundation/Serialization.h"

#include <clocale>
#include <cstring>

ErrorID WriteBytes(ISerialStream64Out* pOut, const void* pData, uint32_t nSize)
{
    if (!pOut)
        return ERR_NOT_OPEN;
    Stream64::Size nWritten = 0;
    const ErrorID nResult = pOut->Write(pData, nSize, &nWritten);
    if (nResult != ERR_OK)
        return nResult;
    return nWritten < nSize ? ERR_SHORT_TRANSFER : ERR_OK;
}

ErrorID ReadBytes(ISerialStream64In* pIn, void* pData, uint32_t nSize)
{
    if (!pIn)
        return ERR_NOT_OPEN;
    Stream64::Size nRead = 0;
    const ErrorID nResult = pIn->Read(pData, nSize, &nRead);
    if (nResult != ERR_OK && nResult != ERR_END_OF_DATA)
        return nResult;
    return nRead < nSize ? ERR_SHORT_TRANSFER : nResult;
}

namespace {

// The program runs on little-endian machines only, so a value's bytes are its encoding.
template <typename T>
ErrorID WriteValue(ISerialStream64Out* pOut, const T& value)
{
    return WriteBytes(pOut, &value, sizeof(T));
}

// The target changes only when the whole field came.
template <typename T>
ErrorID ReadValue(ISerialStream64In* pIn, T& value)
{
    T read;
    const ErrorID nResult = ReadBytes(pIn, &read, sizeof(T));
    if (nResult == ERR_OK || nResult == ERR_END_OF_DATA)
        value = read;
    return nResult;
}

bool IsTaken(ErrorID nResult)
{
    return nResult == ERR_OK || nResult == ERR_END_OF_DATA;
}

} // namespace

ErrorID WriteInt(ISerialStream64Out* pOut, int32_t nValue) { return WriteValue(pOut, nValue); }
ErrorID ReadInt(ISerialStream64In* pIn, int32_t& nValue) { return ReadValue(pIn, nValue); }
ErrorID WriteUInt(ISerialStream64Out* pOut, uint32_t nValue) { return WriteValue(pOut, nValue); }
ErrorID ReadUInt(ISerialStream64In* pIn, uint32_t& nValue) { return ReadValue(pIn, nValue); }
ErrorID WriteUInt64(ISerialStream64Out* pOut, uint64_t nValue) { return WriteValue(pOut, nValue); }
ErrorID ReadUInt64(ISerialStream64In* pIn, uint64_t& nValue) { return ReadValue(pIn, nValue); }
ErrorID WriteDouble(ISerialStream64Out* pOut, double dValue) { return WriteValue(pOut, dValue); }
ErrorID ReadDouble(ISerialStream64In* pIn, double& dValue) { return ReadValue(pIn, dValue); }

ErrorID WriteBool(ISerialStream64Out* pOut, bool bValue)
{
    const uint8_t nByte = bValue ? 1 : 0;
    return WriteValue(pOut, nByte);
}

ErrorID ReadBool(ISerialStream64In* pIn, bool& bValue)
{
    // A stored byte such as 2 must not become a bool holding 2: that value is neither true
    // nor false to the compiled code.
    uint8_t nByte = 0;
    const ErrorID nResult = ReadValue(pIn, nByte);
    if (IsTaken(nResult))
        bValue = nByte != 0;
    return nResult;
}

ErrorID WriteSystemTime(ISerialStream64Out* pOut, const SYSTEMTIME& time)
{
    static_assert(sizeof(SYSTEMTIME) == 16, "eight 16-bit fields in declaration order");
    return WriteValue(pOut, time);
}

ErrorID ReadSystemTime(ISerialStream64In* pIn, SYSTEMTIME& time)
{
    return ReadValue(pIn, time);
}

ErrorID WriteWinFileTime(ISerialStream64Out* pOut, const WinFileTime& time)
{
    uint8_t bytes[9];
    memcpy(bytes, &time.time.dwLowDateTime, 4);
    memcpy(bytes + 4, &time.time.dwHighDateTime, 4);
    bytes[8] = time.bLocal ? 1 : 0;
    return WriteBytes(pOut, bytes, sizeof(bytes));
}

ErrorID ReadWinFileTime(ISerialStream64In* pIn, WinFileTime& time)
{
    uint8_t bytes[9];
    const ErrorID nResult = ReadBytes(pIn, bytes, sizeof(bytes));
    if (IsTaken(nResult))
    {
        memcpy(&time.time.dwLowDateTime, bytes, 4);
        memcpy(&time.time.dwHighDateTime, bytes + 4, 4);
        time.bLocal = bytes[8] != 0;
    }
    return nResult;
}

ErrorID WriteString(ISerialStream64Out* pOut, const std::string& strText)
{
    if (strText.size() > UINT32_MAX)
        return ERR_INVALID_ARG;
    ErrorID nResult = WriteUInt(pOut, (uint32_t)strText.size());
    if (nResult == ERR_OK && !strText.empty())
        nResult = WriteBytes(pOut, strText.data(), (uint32_t)strText.size());
    return nResult;
}

ErrorID CheckItemCount(ISerialStream64In* pIn, uint32_t nCount, uint32_t nMinItemSize)
{
    ISerialStream64Bounded* pBounded = dynamic_cast<ISerialStream64Bounded*>(pIn);
    if (pBounded == nullptr)
        return ERR_OK;
    return (uint64_t)nCount * nMinItemSize > pBounded->GetRemainingLimit() ? ERR_SHORT_TRANSFER : ERR_OK;
}

ErrorID ReadString(ISerialStream64In* pIn, std::string& strText)
{
    uint32_t nLength = 0;
    ErrorID nResult = ReadUInt(pIn, nLength);
    if (nResult != ERR_OK)
    {
        // End of data right after a length of 0 is still a complete (empty) text.
        if (nResult == ERR_END_OF_DATA && nLength == 0)
            strText.clear();
        return nResult;
    }
    if (nLength > SERIAL_MAX_TEXT_LENGTH)
        return ERR_SHORT_TRANSFER;
    nResult = CheckItemCount(pIn, nLength);
    if (nResult != ERR_OK)
        return nResult;
    if (nLength == 0)
    {
        strText.clear();
        return ERR_OK;
    }

    // Read straight into a heap text: a settings file holds hundreds of thousands of texts, and
    // a page buffer for each would cost a reservation of address space apiece.
    std::string strRead(nLength, '\0');
    nResult = ReadBytes(pIn, &strRead[0], nLength);
    if (!IsTaken(nResult))
        return nResult;
    // A text ends at its first zero byte, as it always has.
    strRead.resize(std::strlen(strRead.c_str()));
    strText.swap(strRead);
    return nResult;
}

bool SetSystemCodePageLocale()
{
    char szCodePage[6] = {0};
    if (::GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, szCodePage, sizeof(szCodePage)) == 0)
        return false;
    const std::string strLocale = std::string(".") + szCodePage;
    return setlocale(LC_ALL, strLocale.c_str()) != nullptr;
}
