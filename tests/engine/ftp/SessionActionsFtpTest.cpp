// The session actions against a real FTP server: the same script road as for a local folder.
#include "engine/MainScript.h"
#include "engine/DeleteRemoteAction.h"
#include "engine/InitializeAction.h"
#include "engine/TransAction.h"
#include "engine/UnitializeAction.h"
#include "foundation/AppPaths.h"
#include "engine/BackupItem.h"
#include "transfer/BaseSocket.h"

#include "../ScriptTestSupport.h"
#include "../../transfer/ftp/VsftpdPeer.h"

#include <gtest/gtest.h>

// Builds one script of upload, download, file delete, folder delete and closing step, runs it
// against a live FTP server and checks the outcome. The steps share one context and run as a
// chain: the download reads what the upload stored, and the deletes clear it before the closing
// step gets the settings item. Results are then read straight from the server's home folder, not
// through FTP.
TEST(SessionActionsFtp, ScriptUploadsDownloadsDeletesAndLeavesTheConfigurationCopy)
{
    CBaseSocket::WSAStartup();
    CTestTempFolder localFolder("vk-session-ftp");
    const std::string strLocal = localFolder.Path();
    const std::string strData = vsftpd::TestBytes(300000, 14);
    ASSERT_TRUE(WriteWholeFile(strLocal + "a.bin", strData));
    // The process id keeps runs apart. The trailing slash matters, because the remote paths below
    // are built by plain concatenation.
    const std::string strRemoteFolder = "/session-" + std::to_string(GetCurrentProcessId()) + "/";

    CBackupItem item;
    item.props.host = vsftpd::Host(vsftpd::Plain);
    item.props.host.strFolder = strRemoteFolder;

    CTestScriptContext context;
    // The transfer actions keep their outcome here through a pointer, so the map has to outlive
    // the run.
    FileStateMap states;
    CTopLevelScript* pScript = new CTopLevelScript(&context);
    CInitializeAction* pInit = new CInitializeAction(ACTION_LEVEL_OPERATION);
    pInit->Create(&context, item.props.host);
    pScript->AddAction(pInit);
    CTransAction* pUp = new CTransAction(&states);
    pUp->Create(&context, OPERATION_UPLOAD, strLocal + "a.bin", strRemoteFolder + "Docs/a.bin", 0);
    pScript->AddAction(pUp);
    CTransAction* pDown = new CTransAction(&states);
    pDown->Create(&context, OPERATION_DOWNLOAD, strRemoteFolder + "Docs/a.bin", strLocal + "back\\a.bin", 0);
    pScript->AddAction(pDown);
    CDeleteRemoteAction* pDelete = new CDeleteRemoteAction(ACTION_LEVEL_LOW);
    pDelete->Create(&context, strRemoteFolder + "Docs/a.bin", true);
    pScript->AddAction(pDelete);
    // The folder comes after its only file because an FTP server normally refuses to remove a
    // directory that still has content.
    CDeleteRemoteAction* pFolder = new CDeleteRemoteAction(ACTION_LEVEL_LOW);
    pFolder->Create(&context, strRemoteFolder + "Docs/", false);
    pScript->AddAction(pFolder);
    CUnitializeAction* pEnd = new CUnitializeAction(ACTION_LEVEL_LOW);
    pEnd->Create(&context, &item, true, strRemoteFolder);
    pScript->AddAction(pEnd);

    EXPECT_EQ(ERR_OK, pScript->Run(&context));
    EXPECT_EQ(nullptr, context.pEngine);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing 300000 bytes.
    EXPECT_TRUE(strData == ReadWholeFile(strLocal + "back\\a.bin"));
    // Drops the trailing slash, so "/session-12/" becomes "/session-12" and the backslash paths
    // below join cleanly.
    const std::string strServerFolder = vsftpd::HomeFolder() + strRemoteFolder.substr(0, strRemoteFolder.size() - 1);
    EXPECT_FALSE(GetFileAttributesA((strServerFolder + "\\Docs").c_str()) != INVALID_FILE_ATTRIBUTES);
    CBackupItem copy;
    EXPECT_EQ(ERR_OK, LoadSettingsFile(strServerFolder + "\\" + GetDataFileName(), copy, nullptr));
    // The copy left at the server must not carry the host password.
    EXPECT_EQ("", copy.props.host.strPassword);
    // The key is the upload's local source path; the download writes to back\a.bin instead.
    EXPECT_EQ(ACTION_FINISHED, states[strLocal + "a.bin"]);
    pScript->Release();
}
