// The real "vke.exe" as a new user meets it: a full backup, one file changed in one folder, a
// second backup, then the whole set restored into another folder. Whatever the stored form, every
// file comes back byte for byte and none is reported as not restored: the second backup rewrote
// one folder's copy only, and the copies of the other folders are still at the destination.

#include "VkeFirstStart.h"
#include "model/StoredPassword.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using namespace VkeTest;

namespace
{

const char* const PASSWORD = "Whole-Set-4";

struct OptionCase
{
    const char* pszName;
    int32_t nOptions;
};

class VkeWholeSetRestore : public CFirstStartTest
{
protected:
    VkeWholeSetRestore() : CFirstStartTest("vkewhole") {}

    // Files at the root and in three folders, one of them nested.
    void MakeData(const std::string& strData)
    {
        m_scratch.File(strData + "\\top.txt", "At the top of the set.\r\n");
        for (int nFile = 0; nFile < 3; ++nFile)
        {
            const std::string strName = "file" + std::to_string(nFile) + ".bin";
            m_scratch.File(strData + "\\one\\" + strName, PatternBytes(3000 + 111 * nFile, 10 + nFile));
            m_scratch.File(strData + "\\two\\" + strName, PatternBytes(5000 + 37 * nFile, 20 + nFile));
            m_scratch.File(strData + "\\two\\deep\\" + strName, PatternBytes(700 + nFile, 30 + nFile));
        }
    }

    CStaticProperties MakeSet(const std::string& strData, const std::string& strStore, int32_t nOptions) const
    {
        CStaticProperties props;
        props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        props.host.strFolder = m_scratch.Path(strStore + "\\");
        props.config.nOptions = nOptions;
        props.source.AddRoot(m_scratch.Path(strData), false);
        return props;
    }

    void Backup(CClient& client)
    {
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
        ASSERT_EQ(6, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
    }

    // The set's root folder into a new folder.
    void RestoreAll(CClient& client, const std::string& strRestore)
    {
        m_scratch.Folder(strRestore);
        StartRestoreOfTheRoot(client, m_scratch.Path(strRestore + "\\"), PASSWORD);
        EXPECT_EQ(6, WaitForEndOf(client, "Restore")) << client.Status().strStatus;
    }
};

}   // namespace

TEST_F(VkeWholeSetRestore, AfterAnIncrementalBackupEveryFileOfEveryStoredFormComesBack)
{
    const OptionCase cases[] = {
        {"plain", 0},
        {"zip_each_file", BACKUP_ZIP_FILES},
        {"zip_each_folder", BACKUP_ZIP_FOLDERS},
        {"one_archive", BACKUP_SINGLE_ARCHIVE},
        {"encrypted", BACKUP_ENCRYPT},
        {"zip_each_file_encrypted", BACKUP_ZIP_FILES | BACKUP_ENCRYPT},
        {"zip_each_folder_encrypted", BACKUP_ZIP_FOLDERS | BACKUP_ENCRYPT},
        {"one_archive_encrypted", BACKUP_SINGLE_ARCHIVE | BACKUP_ENCRYPT},
        {"time_stamped", BACKUP_TIME_STAMPED},
    };
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    for (const OptionCase& options : cases)
    {
        SCOPED_TRACE(options.pszName);
        const std::string strData = std::string("data_") + options.pszName;
        MakeData(strData);
        ASSERT_TRUE(WriteStoredPassword((options.nOptions & BACKUP_ENCRYPT) ? PASSWORD : ""));
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup,
                                        MakeSet(strData, std::string("store_") + options.pszName, options.nOptions)));
        Backup(client);
        m_scratch.File(strData + "\\two\\file1.bin", PatternBytes(6123, 99));
        Backup(client);

        const std::string strRestore = std::string("restore_") + options.pszName;
        RestoreAll(client, strRestore);
        ExpectSameTree(ReadTree(m_scratch.Path(strData + "\\")),
                       ReadTree(m_scratch.Path(strRestore + "\\" + strData + "\\")));
        const std::string strLog = ReadWholeFile(GetLogFilePath());
        EXPECT_EQ(std::string::npos, strLog.find("not restored")) << strLog;
        EXPECT_EQ(std::string::npos, strLog.find("not in the last backup")) << strLog;
    }
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}
