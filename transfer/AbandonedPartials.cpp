#include "transfer/AbandonedPartials.h"

#include "foundation/CritSec.h"
#include "foundation/RegistryKey.h"
#include "model/RegistryValue.h"

#include <windows.h>
// After windows.h, whose types it takes.
#include <bcrypt.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace
{
struct KeptPartials
{
    CCritSec lock;
    std::map<std::string, std::vector<std::string>> byServer;
    bool bForLaterRuns = false;
    std::string strOwnerTag;
};

// The value beside the stored paths that holds the engine's tag; no stored path's name is like
// it, as each of those begins with its server ("user@host:port/...|").
const char OWNER_TAG_VALUE[] = "OwnerTag";
const size_t OWNER_TAG_LENGTH = 16;

std::string NewOwnerTag()
{
    unsigned char bytes[OWNER_TAG_LENGTH / 2] = {};
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, sizeof(bytes), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    {
        // Still apart from every other program's: the moment and the process.
        LARGE_INTEGER counter = {};
        ::QueryPerformanceCounter(&counter);
        const DWORD dwMixed = (DWORD)counter.LowPart ^ (::GetCurrentProcessId() << 16);
        memcpy(bytes, &dwMixed, sizeof(dwMixed));
        const DWORD dwTick = ::GetTickCount();
        memcpy(bytes + sizeof(dwMixed), &dwTick, sizeof(dwTick));
    }
    static const char HEX[] = "0123456789abcdef";
    std::string strTag;
    for (unsigned char byte : bytes)
    {
        strTag += HEX[byte >> 4];
        strTag += HEX[byte & 0x0F];
    }
    return strTag;
}

bool IsOwnerTag(const std::string& strTag)
{
    return strTag.size() == OWNER_TAG_LENGTH && std::all_of(strTag.begin(), strTag.end(), [](char c) {
               return isdigit((unsigned char)c) || (c >= 'a' && c <= 'f');
           });
}

// The engine's tag, made at its first need and kept; an unusable registry gives a tag for this run.
std::string StoredOwnerTag()
{
    CRegistryKey key;
    if (key.Create(HKEY_CURRENT_USER, CAbandonedPartials::StoredKeyPath().c_str(), KEY_QUERY_VALUE | KEY_SET_VALUE) !=
        ERROR_SUCCESS)
        return NewOwnerTag();
    std::string strTag;
    if (key.QueryString(OWNER_TAG_VALUE, strTag) == ERROR_SUCCESS && IsOwnerTag(strTag))
        return strTag;
    strTag = NewOwnerTag();
    key.SetString(OWNER_TAG_VALUE, strTag.c_str());
    return strTag;
}

KeptPartials& Kept()
{
    static KeptPartials s_kept;
    return s_kept;
}

// The key that keeps them for the next run of the program has one value for each, named by its
// server and path, whose data names the server again, so that a server whose name begins like
// another's never takes the other's files.
std::string StoredName(const std::string& strServer, const std::string& strPath)
{
    return strServer + "|" + strPath;
}

void Store(const std::string& strServer, const std::vector<std::string>& partials)
{
    CRegistryKey key;
    if (key.Create(HKEY_CURRENT_USER, CAbandonedPartials::StoredKeyPath().c_str(), KEY_SET_VALUE) != ERROR_SUCCESS)
        return;
    for (const std::string& strPath : partials)
        key.SetString(StoredName(strServer, strPath).c_str(), strServer.c_str());
}

// The paths stored for the server, each no longer stored. One that another process took first is
// that process's to remove.
std::vector<std::string> TakeStored(const std::string& strServer)
{
    std::vector<std::string> taken;
    CRegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, CAbandonedPartials::StoredKeyPath().c_str(), KEY_QUERY_VALUE | KEY_SET_VALUE) !=
        ERROR_SUCCESS)
        return taken;
    const std::string strPrefix = StoredName(strServer, std::string());
    std::vector<std::string> names;
    std::string strName;
    DWORD dwType = 0;
    for (DWORD dwIndex = 0; key.EnumValue(dwIndex, strName, dwType) == ERROR_SUCCESS; ++dwIndex)
    {
        std::string strStoredServer;
        if (strName.size() > strPrefix.size() && strName.compare(0, strPrefix.size(), strPrefix) == 0 &&
            key.QueryString(strName.c_str(), strStoredServer) == ERROR_SUCCESS && strStoredServer == strServer)
            names.push_back(strName);
    }
    for (const std::string& strStored : names)
        if (key.DeleteValue(strStored.c_str()) == ERROR_SUCCESS)
            taken.push_back(strStored.substr(strPrefix.size()));
    return taken;
}

void AddNew(std::vector<std::string>& list, const std::vector<std::string>& partials)
{
    for (const std::string& strPartial : partials)
        if (std::find(list.begin(), list.end(), strPartial) == list.end())
            list.push_back(strPartial);
}
}   // namespace

void CAbandonedPartials::Keep(const std::string& strServer, const std::vector<std::string>& partials) noexcept
{
    if (partials.empty())
        return;
    try
    {
        KeptPartials& kept = Kept();
        CCritSecLock lock(kept.lock);
        AddNew(kept.byServer[strServer], partials);
        if (kept.bForLaterRuns)
            Store(strServer, partials);
    }
    catch (...)
    {
        // Left for the next upload into their folder, which removes what it finds there.
    }
}

std::vector<std::string> CAbandonedPartials::Take(const std::string& strServer)
{
    KeptPartials& kept = Kept();
    CCritSecLock lock(kept.lock);
    std::vector<std::string> partials;
    auto found = kept.byServer.find(strServer);
    if (found != kept.byServer.end())
    {
        partials.swap(found->second);
        kept.byServer.erase(found);
    }
    if (kept.bForLaterRuns)
        AddNew(partials, TakeStored(strServer));
    return partials;
}

void CAbandonedPartials::KeepForLaterRuns()
{
    KeptPartials& kept = Kept();
    CCritSecLock lock(kept.lock);
    kept.bForLaterRuns = true;
    kept.strOwnerTag.clear();
}

std::string CAbandonedPartials::OwnerTag()
{
    KeptPartials& kept = Kept();
    CCritSecLock lock(kept.lock);
    if (kept.strOwnerTag.empty())
        kept.strOwnerTag = kept.bForLaterRuns ? StoredOwnerTag() : NewOwnerTag();
    return kept.strOwnerTag;
}

std::string CAbandonedPartials::StoredKeyPath()
{
    return GetAppRegValue("AbandonedPartials", nullptr).strKey;
}
