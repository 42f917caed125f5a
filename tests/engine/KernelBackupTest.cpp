// The kernel over the real backup manager, into a local folder: a backup started as the tray
// starts it copies the set, and a change of the names at the destination replaces the old copies
// only once the new ones are complete.

// The transfer headers bring Winsock, which must come before any windows.h.
#include "tests/support/OperationLimit.h"
#include "transfer/BaseSocket.h"

#include "engine/BackupKernel.h"

#include "KernelTestEnvironment.h"
#include "tests/support/FileContents.h"
#include "tests/support/FolderContents.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
const DWORD WORKER_WAIT_MS = OPERATION_LIMIT_MS;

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
// A set of the folder "src" of the environment, stored into its folder "dest".
CStaticProperties LocalSet(CKernelTestEnvironment& env, int32_t nOptions)
{
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = env.Folder().Path("dest\\");
    props.config.nOptions |= nOptions;
    props.source.AddRoot(env.Folder().Path("src"), false);
    return props;
}

void Apply(CBackupKernel& kernel, const CStaticProperties& props)
{
    bool bResult = false;
    ASSERT_EQ(ERR_OK, kernel.SetProperties(props, bResult));
    ASSERT_TRUE(kernel.WaitForThreads(WORKER_WAIT_MS));
}

// The operation just started has ended, and finished well.
void AwaitFinished(CBackupKernel& kernel)
{
    ASSERT_TRUE(kernel.WaitForThreads(WORKER_WAIT_MS));
    ASSERT_EQ(OPERATION_FINISHED, kernel.GetProgress().GetState()) << kernel.GetProgress().GetStatusText();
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

    CStaticProperties props = LocalSet(env, 0);
    ASSERT_NO_FATAL_FAILURE(Apply(kernel, props));
    ASSERT_EQ(ERR_OK, kernel.Backup());
    ASSERT_NO_FATAL_FAILURE(AwaitFinished(kernel));
    const std::set<std::string> plain = ListFilesBelow(props.host.strFolder);
    ASSERT_FALSE(plain.empty());
    // The listing shows what the backup recorded.
    EXPECT_EQ(FILE_STATE_BACKED_UP, ListedState(kernel, env.Folder().Path("src"), "a.txt"));

    // Zipped files get other names: the plain copies stay until the zipped ones are all there.
    props.config.nOptions |= BACKUP_ZIP_FILES;
    ASSERT_NO_FATAL_FAILURE(Apply(kernel, props));
    EXPECT_TRUE(kernel.HasPendingCleanup());
    EXPECT_EQ(plain, ListFilesBelow(props.host.strFolder));

    ASSERT_EQ(ERR_OK, kernel.Backup());
    ASSERT_NO_FATAL_FAILURE(AwaitFinished(kernel));
    EXPECT_FALSE(kernel.HasPendingCleanup());
    const std::set<std::string> zipped = ListFilesBelow(props.host.strFolder);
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

    ASSERT_NO_FATAL_FAILURE(Apply(kernel, LocalSet(env, BACKUP_ZIP_FILES)));
    ASSERT_EQ(ERR_OK, kernel.Backup());
    ASSERT_NO_FATAL_FAILURE(AwaitFinished(kernel));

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
    bool bResult = false;
    ASSERT_EQ(ERR_OK, kernel.Restore(target, bResult));
    ASSERT_NO_FATAL_FAILURE(AwaitFinished(kernel));
    const std::set<std::string> restored = ListFilesBelow(env.Folder().Path("back\\"));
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
