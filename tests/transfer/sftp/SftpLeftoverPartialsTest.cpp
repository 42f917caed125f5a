// Partial uploads that a cut SFTP connection left on the server are removed by the next
// connection that writes into their folder, and nothing else is.
#include "transfer/BaseSocket.h"
#include "transfer/TransferEngine.h"

#include "tests/transfer/sftp/SftpTestSupport.h"

#include <gtest/gtest.h>

TEST(SftpLeftoverPartials, TheNextRunWritingIntoTheFolderRemovesOnlyItsOwnPartialFiles)
{
    CBaseSocket::WSAStartup();
    const std::string strRemote = sshd::ServerDataFolder() + "/" + sshd::UniqueName("leftovers");
    const std::string strLocalView = sshd::LocalPath(strRemote);
    CTestTempFolder local("sftp-leftovers");
    ASSERT_TRUE(WriteWholeFile(local / "new.zip", "new"));
    // An earlier run made the folder, and its cut connection left partial files.
    {
        CTransferEngine earlier;
        ASSERT_EQ(ERR_OK, earlier.Create(nullptr, sshd::Destination(sshd::LOGIN_PASSWORD)));
        ASSERT_EQ(ERR_OK, earlier.UploadFile(nullptr, local / "new.zip", strRemote + "/first.zip"));
        earlier.Close();
    }
    struct Entry
    {
        const char* name;
        bool bRemoved;
    } entries[] = {{".a.zip.1a2c-5f3e01-2.part", true},
                   {".b c.enc.3-4-5.part", true},
                   {"a.zip", false},
                   {".profile", false},
                   {".a.zip.part", false},
                   {".a.zip.x-y-z.part", false},
                   {"a.zip.1-2-3.part", false},
                   {"a.zip.vkpart", false}};
    for (const Entry& e : entries)
        ASSERT_TRUE(WriteWholeFile(strLocalView + "\\" + e.name, "left"));

    sshd::CRecordingLog log;
    CTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(&log, sshd::Destination(sshd::LOGIN_PASSWORD)));
    ASSERT_EQ(ERR_OK, engine.UploadFile(nullptr, local / "new.zip", strRemote + "/new.zip"));
    for (const Entry& e : entries)
        EXPECT_EQ(e.bRemoved, GetFileAttributesA((strLocalView + "\\" + e.name).c_str()) == INVALID_FILE_ATTRIBUTES)
            << e.name;
    EXPECT_EQ("new", ReadWholeFile(strLocalView + "\\new.zip"));

    for (const char* szName : {"first.zip", "new.zip", "a.zip", ".profile", ".a.zip.part", ".a.zip.x-y-z.part",
                               "a.zip.1-2-3.part", "a.zip.vkpart"})
        engine.DeleteFile(strRemote + "/" + szName);
    engine.DeleteFolder(strRemote + "/");
    engine.Close();
}
