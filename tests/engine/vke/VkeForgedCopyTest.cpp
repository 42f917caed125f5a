// The real "vke.exe" restoring from a destination whose copy of the settings was forged: a stored
// path or a version folder name that climbs out of the destination folder. The restore reads
// nothing outside the destination, says which files it refused, and ends with errors; the files
// that are stored where they belong come back.

#include "VkeFirstStart.h"
#include "engine/BackupItem.h"
#include "foundation/PathUtils.h"
#include "tests/support/FolderContents.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace VkeTest;

namespace
{

const char SECRET[] = "Outside the destination.\r\n";

struct ForgeryCase
{
    const char* pszName;
    int32_t nOptions;
    // Changes the copy that the destination holds.
    std::function<void(CBackupItem& copy)> forge;
    // The files expected back, by their path below the restored "data" folder.
    std::vector<std::string> restored;
};

class VkeForgedCopy : public CFirstStartTest
{
protected:
    VkeForgedCopy() : CFirstStartTest("vkeforged") {}
};

// The record of a file of the set, found by its name.
CFileInfo* FindRecord(CBackupItem& item, const std::string& strName)
{
    CFileInfo* pFound = nullptr;
    item.fileInfo.ForEach([&](CFileInfo& record) {
        if (record.strName == strName)
            pFound = &record;
    });
    return pFound;
}

}   // namespace

TEST_F(VkeForgedCopy, RestoreReadsNothingOutsideTheDestinationAndSaysWhatItRefused)
{
    // The destination lies two folders down, so that "..\..\" reaches the scratch folder.
    m_scratch.File("outside\\secret.txt", SECRET);
    const ForgeryCase cases[] = {
        {"stored path climbs out", 0,
         [](CBackupItem& copy) {
             CFileInfo* pRecord = FindRecord(copy, "one.txt");
             ASSERT_NE(nullptr, pRecord);
             pRecord->strRemotePath = "..\\..\\outside\\secret.txt";
         },
         {"two.txt"}},
        {"version folder climbs out", BACKUP_TIME_STAMPED,
         [&](CBackupItem& copy) {
             // What a read from the forged version folder would find there.
             m_scratch.File("outside2\\data\\one.txt", SECRET);
             m_scratch.File("outside2\\data\\two.txt", SECRET);
             copy.fileInfo.SetLastTimeStamp("..\\..\\outside2");
         },
         {}},
    };
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    for (const ForgeryCase& forgery : cases)
    {
        SCOPED_TRACE(forgery.pszName);
        const std::string strCase = std::to_string(&forgery - cases);
        const std::string strData = m_scratch.Path("set" + strCase + "\\data");
        m_scratch.File("set" + strCase + "\\data\\one.txt", "first file");
        m_scratch.File("set" + strCase + "\\data\\two.txt", "second file");
        const std::string strStore = m_scratch.Path("dest\\store" + strCase + "\\");
        m_scratch.Folder("dest\\store" + strCase);

        CStaticProperties props;
        props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        props.host.strFolder = strStore;
        props.config.nOptions = forgery.nOptions;
        props.source.AddRoot(strData, false);
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup, props));
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
        ASSERT_EQ(6, WaitForEndOf(client, "Backup")) << client.Status().strStatus;

        // The copy that a restore from the destination's folder finds.
        std::string strCopy = strStore + GetDataFileName();
        if (forgery.nOptions & BACKUP_TIME_STAMPED)
        {
            // The run's version folder is the only folder there.
            WIN32_FIND_DATAA data;
            CFindHandle find;
            std::string strVersion;
            for (bool bFound = find.FindFirst((strStore + "*").c_str(), data); bFound; bFound = find.FindNext(data))
                if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && data.cFileName[0] != '.')
                    strVersion = data.cFileName;
            ASSERT_FALSE(strVersion.empty());
            ASSERT_TRUE(
                ::CopyFileA((strStore + strVersion + "\\" + GetDataFileName()).c_str(), strCopy.c_str(), FALSE));
        }
        CBackupItem copy;
        ASSERT_EQ(ERR_OK, LoadSettingsFile(strCopy, copy));
        forgery.forge(copy);
        ASSERT_EQ(ERR_OK, SaveSettingsFile(strCopy, copy));

        HostInfo remote = props.host;
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::GetRemoteConfig, remote));
        ASSERT_EQ(6, WaitForEndOf(client, CONFIG_DOWNLOAD)) << client.Status().strStatus;
        FileInfoReply roots;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetRemoteConfigRoots, true, roots));
        ASSERT_EQ(1u, roots.size());
        CRestoreTarget target;
        target.AddItem(roots[0]);
        const std::string strRestore = "restore" + strCase;
        m_scratch.Folder(strRestore);
        target.SetDestination(m_scratch.Path(strRestore + "\\"));
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::RestoreRemote, target));
        EXPECT_EQ(7, WaitForEndOf(client, "Restore")) << client.Status().strStatus;

        const std::string strLog = ReadWholeFile(GetLogFilePath());
        EXPECT_NE(std::string::npos, strLog.find("would lead outside the destination folder")) << strLog;
        EXPECT_EQ(std::string::npos, strLog.find("Restore finished successfully.")) << strLog;
        std::vector<std::string> restored;
        for (const std::string& strFile : ListFilesBelow(m_scratch.Path(strRestore + "\\")))
        {
            EXPECT_NE(SECRET, ReadWholeFile(m_scratch.Path(strRestore + "\\" + strFile))) << strFile;
            restored.push_back(GetFileNamePart(strFile));
        }
        EXPECT_EQ(forgery.restored, restored);
    }
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}
