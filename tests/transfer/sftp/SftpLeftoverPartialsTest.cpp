// Partial uploads that a cut SFTP connection of this program left on the server (named with its
// tag) are removed by the next connection that writes into their folder, and nothing else is: not
// a user's file named alike, nor another computer's partial upload.
#include "transfer/AbandonedPartials.h"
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
    const std::string strOwn = CAbandonedPartials::OwnerTag();
    struct Entry
    {
        std::string name;
        bool bRemoved;
    } entries[] = {{".a.zip." + strOwn + "-5f3e01-2.part", true},
                   {".b c.enc." + strOwn + "-4-5.part", true},
                   {".a.zip.1a2c-5f3e01-2.part", false},
                   {".b c.enc.3-4-5.part", false},
                   {".a.zip.0123456789abcdef-5f3e01-2.part", false},
                   {"a.zip", false},
                   {".profile", false},
                   {".a.zip.part", false},
                   {".a.zip.x-y-z.part", false},
                   {"a.zip." + strOwn + "-1-2.part", false},
                   {"a.zip." + strOwn + "-1-2.vkpart", false},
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

    for (const Entry& e : entries)
        engine.DeleteFile(strRemote + "/" + e.name);
    for (const char* szName : {"first.zip", "new.zip"})
        engine.DeleteFile(strRemote + "/" + szName);
    engine.DeleteFolder(strRemote + "/");
    engine.Close();
}
