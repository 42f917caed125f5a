#include "engine/BackupItem.h"

#include "foundation/ConfigContainer.h"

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

ErrorID WriteConfigExport(ISerialStream64Out* pOut, int nVersion, const CConfigExport& config)
{
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = WriteBackupItem(pOut, nVersion, config.item);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, config.strStoredPassword);
    return nResult;
}

ErrorID ReadConfigExport(ISerialStream64In* pIn, int nVersion, CConfigExport& config)
{
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = ReadBackupItem(pIn, nVersion, config.item);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, config.strStoredPassword);
    return nResult;
}

ErrorID WriteSettingsFile(ISerialStream64Out* pFile, const CBackupItem& item)
{
    return WriteConfigContainer(pFile, [&item](ISerialStream64Out* p, int v) { return WriteBackupItem(p, v, item); });
}

ErrorID WriteConfigExportFile(ISerialStream64Out* pFile, const CConfigExport& config)
{
    return WriteConfigContainer(pFile,
                                [&config](ISerialStream64Out* p, int v) { return WriteConfigExport(p, v, config); });
}

ErrorID SaveSettingsFile(const std::string& strPath, const CBackupItem& item)
{
    return SaveConfigContainerFile(strPath, [&item](ISerialStream64Out* p, int v) { return WriteBackupItem(p, v, item); });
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
        strPath, [&read](ISerialStream64In* p, int v) { return ReadBackupItem(p, v, read); }, pnVersion);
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
