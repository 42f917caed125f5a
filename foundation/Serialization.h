#pragma once
// The binary form of every shared record: little-endian primitives without padding, texts and
// lists led by a 32-bit count. Records carry no version; the context gives it.
//
// Record writers and readers follow one pattern: Write<Record>(pOut, nVersion, record) and
// Read<Record>(pIn, nVersion, record) return an ErrorID, do nothing for a version of 0 or less,
// and touch a field only when the version carries it. Readers stop at the first non-zero result;
// ERR_END_OF_DATA after a complete field ends the record there.

#include "foundation/ErrorID.h"
#include "foundation/Streams.h"
#include "foundation/WinFileTime.h"

#include <windows.h>

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The version the program writes everywhere, and the newest it reads.
const int SERIAL_VERSION = 3;
const int SERIAL_MAX_VERSION = 3;
// Longer texts are refused before anything is allocated.
const uint32_t SERIAL_MAX_TEXT_LENGTH = 0x100000;

// One Write of n bytes; fewer bytes taken gives ERR_SHORT_TRANSFER.
ErrorID WriteBytes(ISerialStream64Out* pOut, const void* pData, uint32_t nSize);
// One Read of n bytes; a stream failure is returned unchanged, fewer bytes than n give
// ERR_SHORT_TRANSFER, the full count gives the stream's result (0 or ERR_END_OF_DATA).
ErrorID ReadBytes(ISerialStream64In* pIn, void* pData, uint32_t nSize);

ErrorID WriteInt(ISerialStream64Out* pOut, int32_t nValue);
ErrorID ReadInt(ISerialStream64In* pIn, int32_t& nValue);
ErrorID WriteUInt(ISerialStream64Out* pOut, uint32_t nValue);
ErrorID ReadUInt(ISerialStream64In* pIn, uint32_t& nValue);
ErrorID WriteBool(ISerialStream64Out* pOut, bool bValue);
// Any byte other than 0 reads as true.
ErrorID ReadBool(ISerialStream64In* pIn, bool& bValue);
ErrorID WriteUInt64(ISerialStream64Out* pOut, uint64_t nValue);
ErrorID ReadUInt64(ISerialStream64In* pIn, uint64_t& nValue);
ErrorID WriteDouble(ISerialStream64Out* pOut, double dValue);
ErrorID ReadDouble(ISerialStream64In* pIn, double& dValue);
ErrorID WriteSystemTime(ISerialStream64Out* pOut, const SYSTEMTIME& time);
ErrorID ReadSystemTime(ISerialStream64In* pIn, SYSTEMTIME& time);
ErrorID WriteWinFileTime(ISerialStream64Out* pOut, const WinFileTime& time);
ErrorID ReadWinFileTime(ISerialStream64In* pIn, WinFileTime& time);

// 32-bit length, then the bytes, no terminator.
ErrorID WriteString(ISerialStream64Out* pOut, const std::string& strText);
// A length above SERIAL_MAX_TEXT_LENGTH gives ERR_SHORT_TRANSFER; the text ends at an embedded
// zero byte, though all its bytes are consumed.
ErrorID ReadString(ISerialStream64In* pIn, std::string& strText);

template <typename TEnum>
ErrorID WriteEnum(ISerialStream64Out* pOut, TEnum value)
{
    return WriteInt(pOut, (int32_t)value);
}

template <typename TEnum>
ErrorID ReadEnum(ISerialStream64In* pIn, TEnum& value)
{
    int32_t n = 0;
    const ErrorID nResult = ReadInt(pIn, n);
    if (nResult == ERR_OK || nResult == ERR_END_OF_DATA)
        value = (TEnum)n;
    return nResult;
}

// A stream that knows how many bytes it can deliver at most from here on: a reader of outside
// input (the settings container) puts a ceiling on what it expands.
class ISerialStream64Bounded
{
public:
    virtual ~ISerialStream64Bounded() {}
    virtual Stream64::Size GetRemainingLimit() = 0;
};

// ERR_SHORT_TRANSFER when nCount items of at least nMinItemSize bytes each cannot come from what
// the stream can still deliver (a stream without a bound can deliver anything). Readers check a
// count read from the data before they spend time or memory on it.
ErrorID CheckItemCount(ISerialStream64In* pIn, uint32_t nCount, uint32_t nMinItemSize = 1);

// Lists: 32-bit count, then the elements, each by writeItem(pOut, item).
template <typename TContainer, typename TWriteItem>
ErrorID WriteList(ISerialStream64Out* pOut, const TContainer& items, TWriteItem writeItem)
{
    ErrorID nResult = WriteUInt(pOut, (uint32_t)items.size());
    for (auto it = items.begin(); nResult == ERR_OK && it != items.end(); ++it)
        nResult = writeItem(pOut, *it);
    return nResult;
}

// The target is emptied first; elements read before a failure stay in it. A count that the
// stream cannot hold is refused before any element is read.
template <typename TContainer, typename TReadItem>
ErrorID ReadList(ISerialStream64In* pIn, TContainer& items, TReadItem readItem)
{
    items.clear();
    uint32_t nCount = 0;
    ErrorID nResult = ReadUInt(pIn, nCount);
    if (nResult == ERR_OK)
        nResult = CheckItemCount(pIn, nCount);
    for (uint32_t i = 0; nResult == ERR_OK && i < nCount; ++i)
    {
        typename TContainer::value_type item;
        nResult = readItem(pIn, item);
        if (nResult == ERR_OK || nResult == ERR_END_OF_DATA)
            items.push_back(item);
    }
    return nResult;
}

// Maps: 32-bit count, then key and value of each entry in ascending key order.
template <typename TMap, typename TWriteKey, typename TWriteValue>
ErrorID WriteMap(ISerialStream64Out* pOut, const TMap& items, TWriteKey writeKey, TWriteValue writeValue)
{
    ErrorID nResult = WriteUInt(pOut, (uint32_t)items.size());
    for (auto it = items.begin(); nResult == ERR_OK && it != items.end(); ++it)
    {
        nResult = writeKey(pOut, it->first);
        if (nResult == ERR_OK)
            nResult = writeValue(pOut, it->second);
    }
    return nResult;
}

// A key met twice keeps its first value.
template <typename TMap, typename TReadKey, typename TReadValue>
ErrorID ReadMap(ISerialStream64In* pIn, TMap& items, TReadKey readKey, TReadValue readValue)
{
    items.clear();
    uint32_t nCount = 0;
    ErrorID nResult = ReadUInt(pIn, nCount);
    if (nResult == ERR_OK)
        nResult = CheckItemCount(pIn, nCount, 2);
    for (uint32_t i = 0; nResult == ERR_OK && i < nCount; ++i)
    {
        typename TMap::key_type key;
        typename TMap::mapped_type value;
        nResult = readKey(pIn, key);
        if (nResult != ERR_OK)
            break;
        nResult = readValue(pIn, value);
        if (nResult == ERR_OK || nResult == ERR_END_OF_DATA)
            items.emplace(std::move(key), std::move(value));
    }
    return nResult;
}

// Sets the C runtime's locale to the system's ANSI code page, so that case conversions of paths
// follow it; each engine worker calls it when it starts. False when the code page is unknown.
bool SetSystemCodePageLocale();
