// The real "vk.exe" with the real "vke.exe" and a set stored on vsftpd: Backup from the task panel
// fills the server's folder with the set and the log pane shows the run; Properties asks whether
// to keep the data at the old place only when the place changed, not for a new password, and the
// next backup goes to the new place.

#include <winsock2.h>

#include "PictureColours.h"
#include "VkMainWindow.h"
#include "gui/wizard/FtpHostInfoDlgIds.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempFolder.h"
#include "tests/transfer/ftp/VsftpdPeer.h"

#include <gtest/gtest.h>

#include <prsht.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
const int kWherePage = 1;
const char kKeepQuestion[] =
    "Backup Destination was changed.\nWould you like to keep existing backup data at previous location?";

class VkFtpSet : public VkMainWindow
{
protected:
    VkFtpSet() : m_scratch("vkftpset") {}

    void SetUp() override
    {
        VkMainWindow::SetUp();
        if (HasFatalFailure())
            return;
        for (int nFile = 0; nFile < 9; ++nFile)
        {
            char szName[64];
            std::snprintf(szName, sizeof(szName), "data\\part%d\\file%d.bin", nFile % 3, nFile);
            m_scratch.File(szName, vsftpd::TestBytes(100 + 997 * (size_t)nFile, (unsigned)nFile));
        }
        m_strData = m_scratch.Path("data\\");
        m_strPlace = ClaimServerName("vkftpset");
        ASSERT_FALSE(m_strPlace.empty()) << "no free folder name on the server";
        m_strMoved = m_strPlace + "-moved";
        m_props.host = vsftpd::Host(vsftpd::Plain);
        m_props.host.strFolder = "/" + m_strPlace + "/";
        ASSERT_EQ(ERR_OK, m_props.source.AddRoot(m_scratch.Path("data"), false));
        StartEngineWithSet(m_props, &m_status);
    }
    void TearDown() override
    {
        // The engine's log says why a backup failed; the fixture deletes it.
        if (HasFailure())
            std::printf("The engine's log:\n%s\n", ReadWholeFile(GetLogFilePath()).c_str());
        VkMainWindow::TearDown();
        if (m_strPlace.empty())
            return;
        ForgetServerFolders();
        ::RemoveDirectoryA(ClaimFolder(m_strPlace).c_str());
    }

    // The server's folder as this program sees it.
    static std::string ServerFolder(const std::string& strName) { return vsftpd::HomeFolder() + "\\" + strName + "\\"; }
    static std::string ClaimFolder(const std::string& strName)
    {
        return vsftpd::HomeFolder() + "\\" + strName + ".claim";
    }
    // A name for this test's folders on the server that no other test uses. Tests in other
    // display slots share the server, and their processes, each in a prefix of its own, may
    // have the same id: the name is claimed by making a folder beside it, which only one can.
    static std::string ClaimServerName(const std::string& strStem)
    {
        const std::string strOwn = strStem + "-" + std::to_string(::GetCurrentProcessId()) + "-";
        for (int nTry = 0; nTry < 1000; ++nTry)
            if (::CreateDirectoryA(ClaimFolder(strOwn + std::to_string(nTry)).c_str(), nullptr))
                return strOwn + std::to_string(nTry);
        return std::string();
    }
    void ForgetServerFolders()
    {
        CTestTempFolder::RemoveTree(ServerFolder(m_strPlace));
        CTestTempFolder::RemoveTree(ServerFolder(m_strMoved));
    }
    void ExpectServerHoldsTheData(const std::string& strName)
    {
        const FileTree source = ReadTree(m_strData);
        const FileTree copies = CopiesOf(source, ReadTree(ServerFolder(strName)));
        EXPECT_EQ(TreeNames(source), TreeNames(copies));
        EXPECT_TRUE(source == copies) << "a copy on the server differs from its file";
    }
    // A backup from the toolbar into the server's folder strName, until the server holds the data
    // and the title, the state pane and the toolbar all show the idle engine. The backup may be
    // over before the title ever shows it, and the log pane starts anew with a new set's log.
    void BackupFromTheToolbar(const std::string& strName)
    {
        ASSERT_TRUE(ClickRemoteToolbarButton(m_hToolBar, kFileBackup));
        const FileTree source = ReadTree(m_strData);
        EXPECT_TRUE(WaitFor(
            [&] {
                return CopiesOf(source, ReadTree(ServerFolder(strName))) == source &&
                       CWindowDriver::ReadText(m_hFrame) == "Vaultkeep" && StatePane() == "State: Finished" &&
                       IsToolEnabled(kFileBackup) && IsToolEnabled(kFileProperties) && !IsToolEnabled(kFileStop);
            },
            OPERATION_TIMEOUT_MS))
            << StatePane() << "\n"
            << ReadLongText(m_hLog);
    }
    // Properties, the Where page's FTP field typed anew, OK; the texts of the message box that
    // followed (none: empty), waited for when bAsked.
    std::vector<std::string> ChangeDestination(int nField, const std::string& strText, int nAnswer, bool bAsked)
    {
        // The engine's refresh after a backup may still hold Properties back for a moment.
        HWND hSheet = nullptr;
        WaitFor(
            [&] {
                ::PostMessageA(m_hFrame, WM_COMMAND, kFileProperties, 0);
                return (hSheet = WaitForSheet()) != nullptr;
            },
            OPERATION_TIMEOUT_MS);
        EXPECT_NE(nullptr, hSheet);
        if (hSheet == nullptr)
            return {};
        ::SendMessageA(hSheet, PSM_SETCURSEL, kWherePage, 0);
        HWND hField = nullptr;
        EXPECT_TRUE(
            WaitFor([&] { return (hField = FindVisibleChildById(hSheet, nField)) != nullptr; }, START_TIMEOUT_MS));
        if (hField == nullptr)
            return {};
        CWindowDriver::Type(hField, strText);
        EXPECT_TRUE(CWindowDriver::PressSheetButton(hSheet, PSBTN_OK));
        EXPECT_TRUE(WaitFor([&] { return FindVkBox() != nullptr || !::IsWindow(hSheet); }, START_TIMEOUT_MS));
        return AnswerVkBox(bAsked, nAnswer, "vk_ftp_set_message");
    }
    CStaticProperties EnginesSet()
    {
        CClient client;
        Connect(client);
        CStaticProperties held;
        EXPECT_TRUE(WaitFor([&] { return client.Request(KernelCommand::GetProperties, true, held) == ERR_OK; },
                            START_TIMEOUT_MS));
        return held;
    }

    CTestTempFolder m_scratch;
    std::string m_strData;
    std::string m_strPlace;
    std::string m_strMoved;
    CStaticProperties m_props;
    COperationStatus m_status;
};

bool Contains(const std::vector<std::string>& texts, const std::string& strText)
{
    return std::find(texts.begin(), texts.end(), strText) != texts.end();
}

}   // namespace

TEST_F(VkFtpSet, BackupFromTheTaskPanelStoresTheSetOnTheServer)
{
    StartVk();
    POINT ptBackup = {};
    ASSERT_TRUE(FindPadLink(m_hTasks, m_props, m_status, kFileBackup, ptBackup));
    PostClick(m_hTasks, ptBackup);
    ASSERT_TRUE(WaitForLogInOrder({"Backup Started.", "Backup Finished."})) << ReadLongText(m_hLog);
    const std::string strLog = ReadLongText(m_hLog);
    EXPECT_LT(strLog.find("Backup Started."), strLog.find("Backup Finished."));
    EXPECT_EQ(std::string::npos, strLog.find("Backup failed")) << strLog;
    ASSERT_TRUE(WaitForIdleCommands());
    EXPECT_TRUE(CWindowDriver::WaitForText([&] { return StatePane(); }, "State: Finished", OPERATION_TIMEOUT_MS));
    ExpectServerHoldsTheData(m_strPlace);
    EXPECT_EQ("", PictureColours::FindUnpaintedBlock(m_hFrame)) << "unpainted in vk_ftp_set_after_backup";
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(m_hFrame, "vk_ftp_set_after_backup").empty());
    EXPECT_EQ(0u, CloseVk());
}

TEST_F(VkFtpSet, KeepingTheOldDataIsAskedOnlyWhenThePlaceChanged)
{
    StartVk();
    BackupFromTheToolbar(m_strPlace);
    ExpectServerHoldsTheData(m_strPlace);

    // A new password reaches the same place: nothing is asked.
    const std::string strPassword = m_props.host.strPassword;
    EXPECT_TRUE(ChangeDestination(IDC_HOST_PASSWORD, "another-password", IDOK, false).empty());
    ASSERT_TRUE(WaitForIdleCommands());
    // The right one again, then a new folder: asked.
    EXPECT_TRUE(ChangeDestination(IDC_HOST_PASSWORD, strPassword, IDOK, false).empty());
    ASSERT_TRUE(WaitForIdleCommands());
    const std::vector<std::string> texts = ChangeDestination(IDC_HOST_FOLDER, "/" + m_strMoved + "/", IDNO, true);
    EXPECT_TRUE(Contains(texts, kKeepQuestion)) << ::testing::PrintToString(texts);
    ASSERT_TRUE(WaitForIdleCommands());
    BackupFromTheToolbar(m_strMoved);
    ExpectServerHoldsTheData(m_strMoved);
    EXPECT_EQ(0u, CloseVk());

    const CStaticProperties held = EnginesSet();
    EXPECT_EQ("/" + m_strMoved + "/", held.host.strFolder);
    EXPECT_EQ(strPassword, held.host.strPassword);
}
