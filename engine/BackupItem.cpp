#include "engine/BackupItem.h"

#include "foundation/ConfigContainer.h"
#include "foundation/Serialization.h"

#include <bcrypt.h>

#include <cstring>
#include <utility>

CBackupItem::CBackupItem()
{
    std::memset(&stLastRun, 0, sizeof(stLastRun));
}

ErrorID WriteBackupItem(ISerialStream64Out* pOut, int nVersion, const CBackupItem& item)
{
    return WriteBackupItem(pOut, nVersion, item.props, item.fileInfo, item.stLastRun);
}

ErrorID WriteBackupItem(ISerialStream64Out* pOut, int nVersion, const CStaticProperties& props,
                        const CFileInfoManager& records, const SYSTEMTIME& stLastRun)
{
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = WriteStaticProperties(pOut, nVersion, props);
    if (nResult == ERR_OK)
        nResult = WriteFileInfoMap(pOut, nVersion, records);
    if (nResult == ERR_OK)
        nResult = WriteSystemTime(pOut, stLastRun);
    return nResult;
}

ErrorID ReadBackupItem(ISerialStream64In* pIn, int nVersion, CBackupItem& item)
{
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = ReadStaticProperties(pIn, nVersion, item.props);
    if (nResult == ERR_OK)
        nResult = ReadFileInfoMap(pIn, nVersion, item.fileInfo);
    if (nResult == ERR_OK)
        nResult = ReadSystemTime(pIn, item.stLastRun);
    return nResult;
}

namespace
{
// An identity is a short text; anything longer is damaged data.
const uint32_t MAX_IDENTITY_LENGTH = 256;

// The identity ends the record. A file written before it existed ends right where it would
// start: nothing there means no identity, while a field that starts and breaks off is damage.
ErrorID ReadTrailingIdentity(ISerialStream64In* pIn, std::string& strIdentity)
{
    strIdentity.clear();
    uint32_t nLength = 0;
    Stream64::Size nRead = 0;
    const ErrorID nResult = pIn->Read(&nLength, sizeof(nLength), &nRead);
    if (nResult != ERR_OK && nResult != ERR_END_OF_DATA)
        return nResult;
    if (nRead == 0)
        return ERR_OK;
    if (nRead < sizeof(nLength))
        return ERR_SHORT_TRANSFER;
    if (nLength > MAX_IDENTITY_LENGTH)
        return ERR_INVALID_DATA;
    std::string strRead(nLength, '\0');
    if (nLength > 0)
    {
        const ErrorID nTextResult = ReadBytes(pIn, &strRead[0], nLength);
        if (nTextResult != ERR_OK && nTextResult != ERR_END_OF_DATA)
            return nTextResult;
    }
    strIdentity = std::move(strRead);
    return ERR_OK;
}
}   // namespace

std::string MakeSetIdentity()
{
    unsigned char bytes[16] = {};
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, sizeof(bytes), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    {
        // Still different from every other set of this computer: the moment and the process.
        FILETIME ftNow;
        ::GetSystemTimeAsFileTime(&ftNow);
        const DWORD dwProcess = ::GetCurrentProcessId();
        std::memcpy(bytes, &ftNow, sizeof(ftNow));
        std::memcpy(bytes + sizeof(ftNow), &dwProcess, sizeof(dwProcess));
    }
    static const char HEX[] = "0123456789abcdef";
    std::string strIdentity;
    for (unsigned char byte : bytes)
    {
        strIdentity += HEX[byte >> 4];
        strIdentity += HEX[byte & 0x0F];
    }
    return strIdentity;
}

ErrorID WriteSettingsRecord(ISerialStream64Out* pOut, int nVersion, const CStaticProperties& props,
                            const CFileInfoManager& records, const SYSTEMTIME& stLastRun,
                            const std::string& strIdentity)
{
    ErrorID nResult = WriteBackupItem(pOut, nVersion, props, records, stLastRun);
    if (nResult == ERR_OK && nVersion > 0)
        nResult = WriteString(pOut, strIdentity);
    return nResult;
}

ErrorID ReadSettingsRecord(ISerialStream64In* pIn, int nVersion, CBackupItem& item)
{
    ErrorID nResult = ReadBackupItem(pIn, nVersion, item);
    if (nResult == ERR_OK && nVersion > 0)
        nResult = ReadTrailingIdentity(pIn, item.strIdentity);
    return nResult;
}

ErrorID WriteConfigExport(ISerialStream64Out* pOut, int nVersion, const CConfigExport& config)
{
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = WriteBackupItem(pOut, nVersion, config.item);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, config.strStoredPassword);
    // The configuration loaded again finds the copies the set left at its destination as its own.
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, config.item.strIdentity);
    return nResult;
}

ErrorID ReadConfigExport(ISerialStream64In* pIn, int nVersion, CConfigExport& config)
{
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = ReadBackupItem(pIn, nVersion, config.item);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, config.strStoredPassword);
    if (nResult == ERR_OK)
        nResult = ReadTrailingIdentity(pIn, config.item.strIdentity);
    return nResult;
}

ErrorID WriteSettingsFile(ISerialStream64Out* pFile, const CBackupItem& item)
{
    return WriteConfigContainer(pFile, [&item](ISerialStream64Out* p, int v) {
        return WriteSettingsRecord(p, v, item.props, item.fileInfo, item.stLastRun, item.strIdentity);
    });
}

ErrorID WriteConfigExportFile(ISerialStream64Out* pFile, const CConfigExport& config)
{
    return WriteConfigContainer(pFile,
                                [&config](ISerialStream64Out* p, int v) { return WriteConfigExport(p, v, config); });
}

ErrorID SaveSettingsFile(const std::string& strPath, const CBackupItem& item)
{
    return SaveConfigContainerFile(strPath, [&item](ISerialStream64Out* p, int v) {
        return WriteSettingsRecord(p, v, item.props, item.fileInfo, item.stLastRun, item.strIdentity);
    });
}

ErrorID SaveConfigExportFile(const std::string& strPath, const CConfigExport& config)
{
    return SaveConfigContainerFile(
        strPath, [&config](ISerialStream64Out* p, int v) { return WriteConfigExport(p, v, config); });
}

ErrorID LoadSettingsFile(const std::string& strPath, CBackupItem& item, int* pnVersion)
{
    CBackupItem read;
    const ErrorID nResult = LoadConfigContainerFile(
        strPath, [&read](ISerialStream64In* p, int v) { return ReadSettingsRecord(p, v, read); }, pnVersion);
    if (nResult == ERR_OK)
        item = std::move(read);
    return nResult;
}

ErrorID LoadConfigExportFile(const std::string& strPath, CConfigExport& config, int* pnVersion)
{
    CConfigExport read;
    const ErrorID nResult = LoadConfigContainerFile(
        strPath, [&read](ISerialStream64In* p, int v) { return ReadConfigExport(p, v, read); }, pnVersion);
    if (nResult == ERR_OK)
        config = std::move(read);
    return nResult;
}
