// Whole backups and restores through the real "vke.exe", driven over the channel with the user's
// program's own requests: a set is sent, backed up into a local folder with each kind of stored
// form, listed, restored into another folder and compared byte for byte.

#include "VkeEngine.h"
#include "foundation/FindHandle.h"
#include "model/StoredPassword.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>
#include <string>

using namespace VkeTest;

namespace
{

// Every file below the folder with its content, by relative path.
void ReadTree(const std::string& strFolder, const std::string& strPrefix, std::map<std::string, std::string>& files)
{
    WIN32_FIND_DATAA data;
    CFindHandle find;
    for (bool bFound = find.FindFirst((strFolder + "*").c_str(), data); bFound; bFound = find.FindNext(data))
    {
        const std::string strName = data.cFileName;
        if (strName == "." || strName == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ReadTree(strFolder + strName + "\\", strPrefix + strName + "\\", files);
        else
            files[strPrefix + strName] = ReadWholeFile(strFolder + strName);
    }
}

std::map<std::string, std::string> Tree(const std::string& strFolder)
{
    std::map<std::string, std::string> files;
    ReadTree(strFolder, "", files);
    return files;
}

std::vector<std::string> Names(const std::map<std::string, std::string>& tree)
{
    std::vector<std::string> names;
    for (const auto& file : tree)
        names.push_back(file.first);
    return names;
}

// The same names and, file by file, the same bytes (reported by name only).
void ExpectSameTree(const std::map<std::string, std::string>& expected, const std::map<std::string, std::string>& actual)
{
    ASSERT_EQ(Names(expected), Names(actual));
    for (const auto& file : expected)
        EXPECT_TRUE(file.second == actual.at(file.first)) << file.first << " differs";
}

// Bytes of every value, so that a text or a byte mistake shows.
std::string Binary(size_t nSize, unsigned nSeed)
{
    std::string strData(nSize, '\0');
    for (size_t i = 0; i < nSize; ++i)
    {
        nSeed = nSeed * 1103515245u + 12345u;
        strData[i] = (char)(nSeed >> 16);
    }
    return strData;
}

const char* const PASSWORD = "Vault-Test-7";

// The end of the operation whose status text begins with the name: a status request right after
// the start may still show the end of the operation before it (the comparison of a new set).
int WaitForEndOf(CClient& client, const std::string& strOperation)
{
    int nState = -1;
    WaitFor(
        [&] {
            const COperationStatus status = client.Status();
            nState = status.nState;
            return (nState == 6 || nState == 7 || nState == 8) && status.strStatus.compare(0, strOperation.size(), strOperation) == 0;
        },
        OPERATION_TIMEOUT_MS);
    return nState;
}

struct OptionCase
{
    const char* pszName;
    int32_t nOptions;
};

// Test names and failure lines show the case by its name.
void PrintTo(const OptionCase& optionCase, std::ostream* pOut)
{
    *pOut << optionCase.pszName;
}

class VkeBackup : public ::testing::TestWithParam<OptionCase>
{
protected:
    VkeBackup() : m_scratch("vkebackup") {}

    void SetUp() override
    {
        ASSERT_EQ(nullptr, FindEngineWindow()) << "an engine of another test still runs";
        ForgetEngineData();
        m_strData = m_scratch.Path("data\\");
        m_scratch.File("data\\readme.txt", "The set's first file.\r\n");
        m_scratch.File("data\\empty.txt", "");
        m_scratch.File("data\\docs\\report.bin", Binary(70000, 7));
        m_scratch.File("data\\docs\\deeper\\notes with blanks.txt", "notes");
        m_scratch.Folder("store");
        m_scratch.Folder("restore");
    }
    void TearDown() override
    {
        WriteStoredPassword("");
        ForgetEngineData();
    }

    CStaticProperties LocalSet(int32_t nOptions) const
    {
        CStaticProperties props;
        props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        props.host.strFolder = m_scratch.Path("store\\");
        props.config.nOptions = nOptions;
        props.source.AddRoot(m_scratch.Path("data"), false);
        return props;
    }

    // Sends the set (its password through the registry, as the user's program does).
    void SendSet(CClient& client, const CStaticProperties& props)
    {
        ASSERT_TRUE(WriteStoredPassword((props.config.nOptions & BACKUP_ENCRYPT) ? PASSWORD : ""));
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::SetPropertiesNoCleanup, props));
    }

    // A new set is compared with the record first; the backup starts once that is done.
    void Backup(CClient& client)
    {
        ErrorID nStarted = ERR_NOT_OPEN;
        WaitFor([&] { return (nStarted = client.Request(KernelCommand::StartBackup, CBackupFilter())) != ERR_NOT_OPEN; },
                OPERATION_TIMEOUT_MS);
        ASSERT_EQ(ERR_OK, nStarted);
        ASSERT_EQ(6, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
    }

    // Restores the set's root folder into the restore folder and compares it with the data.
    void ExpectRestoredWhole(CClient& client)
    {
        FileInfoReply roots;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetFolderList, std::string(), roots));
        ASSERT_EQ(1u, roots.size());
        CRestoreTarget target;
        target.AddItem(roots[0]);
        target.SetDestination(m_scratch.Path("restore\\"));
        target.strPassword = PASSWORD;
        ErrorID nStarted = ERR_NOT_OPEN;
        WaitFor([&] { return (nStarted = client.Request(KernelCommand::Restore, target)) != ERR_NOT_OPEN; },
                OPERATION_TIMEOUT_MS);
        ASSERT_EQ(ERR_OK, nStarted);
        ASSERT_EQ(6, WaitForEndOf(client, "Restore")) << client.Status().strStatus;
        ExpectSameTree(Tree(m_strData), Tree(m_scratch.Path("restore\\data\\")));
    }

    CTestTempFolder m_scratch;
    std::string m_strData;
};

} // namespace

TEST_P(VkeBackup, BackupAndRestoreIntoAnotherFolderGiveEveryFileBack)
{
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    SendSet(client, LocalSet(GetParam().nOptions));
    Backup(client);
    EXPECT_FALSE(Tree(m_scratch.Path("store\\")).empty());
    ExpectRestoredWhole(client);
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

INSTANTIATE_TEST_SUITE_P(Options, VkeBackup,
                         ::testing::Values(OptionCase{"Plain", 0}, OptionCase{"ZipEachFile", BACKUP_ZIP_FILES},
                                           OptionCase{"Encrypted", BACKUP_ENCRYPT},
                                           OptionCase{"TimeStamped", BACKUP_TIME_STAMPED},
                                           OptionCase{"ZippedEncryptedTimeStamped",
                                                      BACKUP_ZIP_FILES | BACKUP_ENCRYPT | BACKUP_TIME_STAMPED}),
                         [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.pszName); });
