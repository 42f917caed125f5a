// The kernel over the real backup manager, into a local folder: a backup started as the tray
// starts it copies the set, and a change of the names at the destination replaces the old copies
// only once the new ones are complete.

// The transfer headers bring Winsock, which must come before any windows.h.
#include "transfer/BaseSocket.h"

#include "engine/BackupKernel.h"

#include "KernelTestEnvironment.h"
#include "foundation/FindHandle.h"
#include "tests/support/FileContents.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
const DWORD WORKER_WAIT_MS = 60000;

// Every file below the folder, by its path relative to it.
void ListFiles(const std::string& strFolder, const std::string& strRelative, std::set<std::string>& files)
{
    WIN32_FIND_DATAA data;
    CFindHandle find;
    if (!find.FindFirst((strFolder + strRelative + "*").c_str(), data))
        return;
    do
    {
        const std::string strName = data.cFileName;
        if (strName == "." || strName == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFiles(strFolder, strRelative + strName + "\\", files);
        else
            files.insert(strRelative + strName);
    } while (find.FindNext(data));
}

// The state that the kernel's listing of the folder gives the file, or -1 when it is not listed.
int ListedState(CBackupKernel& kernel, const std::string& strFolder, const std::string& strName)
{
    std::vector<CFileInfo> files;
    if (kernel.GetFolderList(strFolder, files) != ERR_OK)
        return -1;
    for (const CFileInfo& info : files)
        if (info.strName == strName)
            return (int)info.nState;
    return -1;
}
} // namespace

TEST(KernelBackup, NewNamesReplaceTheOldCopiesOnlyOnceTheyAreComplete)
{
    CBaseSocket::WSAStartup();
    CKernelTestEnvironment env("kbackup");
    env.Folder().File("src\\a.txt", "alpha");
    env.Folder().File("src\\sub\\b.txt", "beta");
    env.Folder().Folder("dest");
    CBackupKernel kernel(env.Get());

    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = env.Folder().Path("dest\\");
    props.source.AddRoot(env.Folder().Path("src"), false);
    bool bResult = false;
    ASSERT_EQ(ERR_OK, kernel.SetProperties(props, bResult));
    ASSERT_TRUE(kernel.WaitForThreads(WORKER_WAIT_MS));

    ASSERT_EQ(ERR_OK, kernel.Backup());
    ASSERT_TRUE(kernel.WaitForThreads(WORKER_WAIT_MS));
    ASSERT_EQ(OPERATION_FINISHED, kernel.GetProgress().GetState()) << kernel.GetProgress().GetStatusText();
    std::set<std::string> plain;
    ListFiles(props.host.strFolder, "", plain);
    ASSERT_FALSE(plain.empty());
    // The listing shows what the backup recorded.
    EXPECT_EQ(FILE_STATE_BACKED_UP, ListedState(kernel, env.Folder().Path("src"), "a.txt"));

    // Zipped files get other names: the plain copies stay until the zipped ones are all there.
    props.config.nOptions |= BACKUP_ZIP_FILES;
    ASSERT_EQ(ERR_OK, kernel.SetProperties(props, bResult));
    ASSERT_TRUE(kernel.WaitForThreads(WORKER_WAIT_MS));
    EXPECT_TRUE(kernel.HasPendingCleanup());
    std::set<std::string> afterChange;
    ListFiles(props.host.strFolder, "", afterChange);
    EXPECT_EQ(plain, afterChange);

    ASSERT_EQ(ERR_OK, kernel.Backup());
    ASSERT_TRUE(kernel.WaitForThreads(WORKER_WAIT_MS));
    ASSERT_EQ(OPERATION_FINISHED, kernel.GetProgress().GetState()) << kernel.GetProgress().GetStatusText();
    EXPECT_FALSE(kernel.HasPendingCleanup());
    std::set<std::string> zipped;
    ListFiles(props.host.strFolder, "", zipped);
    for (const std::string& strOld : plain)
    {
        // The set's own configuration keeps its name in every layout.
        if (strOld.find("backup.vkd") == std::string::npos)
        {
            EXPECT_EQ(0u, zipped.count(strOld)) << strOld;
        }
    }
    size_t nZips = 0;
    for (const std::string& strFile : zipped)
        nZips += strFile.size() > 4 && strFile.compare(strFile.size() - 4, 4, ".zip") == 0 ? 1 : 0;
    EXPECT_EQ(2u, nZips);
}

TEST(KernelBackup, RestoreBringsTheSetBackIntoAnotherFolderAndRefreshSeesLocalChanges)
{
    CBaseSocket::WSAStartup();
    CKernelTestEnvironment env("krestore");
    env.Folder().File("src\\c.txt", "gamma");
    env.Folder().File("src\\sub\\d.txt", "delta");
    env.Folder().Folder("dest");
    env.Folder().Folder("back");
    CBackupKernel kernel(env.Get());

    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = env.Folder().Path("dest\\");
    props.config.nOptions |= BACKUP_ZIP_FILES;
    props.source.AddRoot(env.Folder().Path("src"), false);
    bool bResult = false;
    ASSERT_EQ(ERR_OK, kernel.SetProperties(props, bResult));
    ASSERT_TRUE(kernel.WaitForThreads(WORKER_WAIT_MS));
    ASSERT_EQ(ERR_OK, kernel.Backup());
    ASSERT_TRUE(kernel.WaitForThreads(WORKER_WAIT_MS));
    ASSERT_EQ(OPERATION_FINISHED, kernel.GetProgress().GetState()) << kernel.GetProgress().GetStatusText();

    // The engine's temporary archives are named after the files: other tests' engines run beside
    // this one, so its files have names of their own.
    // The whole root, chosen as the user's program chooses it: by the record of the folder.
    SourceInfo root;
    ASSERT_EQ(ERR_OK, root.Create(env.Folder().Path("src")));
    std::vector<CFileInfo> roots;
    ASSERT_EQ(ERR_OK, kernel.GetFileInfo({root}, roots));
    ASSERT_EQ(1u, roots.size());
    CRestoreTarget target;
    target.AddItem(roots[0]);
    target.SetDestination(env.Folder().Path("back"));
    ASSERT_EQ(ERR_OK, kernel.Restore(target, bResult));
    ASSERT_TRUE(kernel.WaitForThreads(WORKER_WAIT_MS));
    ASSERT_EQ(OPERATION_FINISHED, kernel.GetProgress().GetState()) << kernel.GetProgress().GetStatusText();
    std::set<std::string> restored;
    ListFiles(env.Folder().Path("back\\"), "", restored);
    std::set<std::string> expected;
    for (const std::string& strFile : restored)
        if (strFile.find("c.txt") != std::string::npos || strFile.find("d.txt") != std::string::npos)
            expected.insert(strFile);
    ASSERT_EQ(2u, expected.size()) << ::testing::PrintToString(restored);
    for (const std::string& strFile : expected)
    {
        const std::string strData = ReadWholeFile(env.Folder().Path("back\\") + strFile);
        EXPECT_EQ(strFile.find("c.txt") != std::string::npos ? "gamma" : "delta", strData) << strFile;
    }

    // A file changed on the disk shows as modified after a refresh.
    ::Sleep(20);
    env.Folder().File("src\\c.txt", "gamma, changed");
    ASSERT_EQ(ERR_OK, kernel.Refresh(CBackupFilter(), bResult));
    ASSERT_TRUE(kernel.WaitForThreads(WORKER_WAIT_MS));
    EXPECT_EQ(FILE_STATE_MODIFIED, ListedState(kernel, env.Folder().Path("src"), "c.txt"));
}
