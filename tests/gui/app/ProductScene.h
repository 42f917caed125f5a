#pragma once
// The installed product as a user has it: vk.exe, vke.exe, vkstop.exe, vkfirstrun.exe and
// Faultview.dll in one folder; the engine started from there with a set that was backed up once,
// and vk.exe open beside it. A Simple MAPI stand-in lies beside the programs and a recording mail client is the
// prefix's "mailto:" handler, so a failure report's "Send" is seen and goes nowhere.

#include "ProcessWindows.h"
#include "VkeOperations.h"
#include "support/WindowDriver.h"

#include "model/RegistryValue.h"
#include "model/StaticProperties.h"
#include "tests/faultview/MapiRecord.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SavedRegistryValue.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ProductTest
{
using namespace VkeTest;
typedef CWindowDriver Driver;

// Makes the process fail as a fault in its own code would: a thread of it runs at an address
// that holds no code. The programs are the build's own, unchanged.
inline bool InjectFault(HANDLE hProcess)
{
    HANDLE hThread = ::CreateRemoteThread(
        hProcess, nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>((uintptr_t)0x10), nullptr, 0, nullptr);
    if (hThread == nullptr)
        return false;
    ::CloseHandle(hThread);
    return true;
}

// The main window's placement and bar settings, which a frame that closes by itself saves.
inline void ForgetFrameSettings()
{
    for (const char* pszSub : {"\\Main", "\\View"})
        ::RegDeleteTreeA(HKEY_CURRENT_USER, (std::string("SOFTWARE\\Halvorix\\Vaultkeep\\Settings") + pszSub).c_str());
}

inline bool HasPlacementSetting()
{
    DWORD dwValue = 0;
    return RegReadDword(HKEY_CURRENT_USER, "SOFTWARE\\Halvorix\\Vaultkeep\\Settings\\Main", "wp.left", dwValue);
}

// The programs installed in a scratch folder, with the stand-ins for mail; no engine yet.
class CProductScene : public ::testing::Test
{
protected:
    CProductScene()
        : m_installed("product"), m_mailHandler(HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command", nullptr),
          m_vkMapi(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\vk.exe\\DllOverrides", "mapi32"),
          m_vkeMapi(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\vke.exe\\DllOverrides", "mapi32")
    {
    }

    void SetUp() override
    {
        ASSERT_EQ(nullptr, FindEngineWindow()) << "an engine of another test still runs";
        ForgetEngineData();
        const std::string strBin = ChannelTest::BinFolder();
        for (const char* pszFile : {"vk.exe", "vke.exe", "vkstop.exe", "vkfirstrun.exe", "Faultview.dll"})
            ASSERT_TRUE(::CopyFileA((strBin + pszFile).c_str(), Program(pszFile).c_str(), FALSE)) << pszFile;
        // Windows takes a MAPI32.DLL beside the program before its own; wine only when told so.
        ASSERT_TRUE(::CopyFileA((strBin + "MapiStandIn.dll").c_str(), Program("MAPI32.DLL").c_str(), FALSE));
        m_vkMapi.SetText("native");
        m_vkeMapi.SetText("native");
        ASSERT_TRUE(::CopyFileA((strBin + "CommandRecorder.exe").c_str(), MailClient().c_str(), FALSE));
        m_mailHandler.SetText("\"" + MailClient() + "\" \"%1\"");
    }

    void TearDown() override
    {
        m_vk.Kill();
        if (FindEngineWindow() != nullptr)
            RunVkStop();
        WaitFor([] { return FindEngineWindow() == nullptr; }, END_TIMEOUT_MS);
        ForgetEngineData();
    }

    // The engine started from the installed folder with a set of the roots and a local
    // destination.
    void StartEngine(const std::vector<std::string>& roots)
    {
        CClient client;
        StartEngine(roots, client);
    }
    // The same through the caller's client, which stays connected: a second client that connects
    // at once while the engine still ends the first one's connection may see its request fail.
    void StartEngine(const std::vector<std::string>& roots, CClient& client)
    {
        m_installed.Folder("dest");
        m_pEngine.reset(new CEngine);
        ASSERT_TRUE(m_pEngine->Start(m_installed.Path()));
        ASSERT_EQ(ERR_OK, client.Connect());
        m_set.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        m_set.host.strFolder = m_installed / "dest\\";
        for (const std::string& strRoot : roots)
            m_set.source.AddRoot(strRoot, false);
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::SetPropertiesNoCleanup, m_set));
    }

    // The engine with a set of two files, backed up once.
    void StartEngineWithBackedUpSet()
    {
        m_installed.File("data\\Docs\\a.txt", "alpha");
        m_installed.File("data\\Docs\\deep\\b.txt", PatternBytes(70000, 36));
        CClient client;
        StartEngine({m_installed / "data\\Docs\\"}, client);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
        ASSERT_EQ(6, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
        m_backup = ReadTree(m_installed / "dest\\");
        ASSERT_FALSE(m_backup.empty()) << ReadWholeFile(GetLogFilePath());
    }

    // vk.exe started from the installed folder, until its main window shows.
    void StartVk()
    {
        ASSERT_TRUE(m_vk.Start(Program("vk.exe"), "", m_installed.Path()));
        m_hFrame = Driver::WaitForNewWindow({}, START_TIMEOUT_MS, ::GetProcessId(m_vk.Process()));
        ASSERT_NE(nullptr, m_hFrame);
    }

    std::string Program(const std::string& strName) const { return m_installed / strName; }
    std::string MailClient() const { return m_installed / "mail.exe"; }
    std::string ReportPath() const { return m_installed / "failure.log"; }
    void SetMapiResult(ULONG nResult) const { WriteWholeFile(Program("MAPI32.DLL.result"), std::to_string(nResult)); }

    // The failure report dialog of the process once it appeared, or null.
    static HWND WaitForReportDialog(HANDLE hProcess)
    {
        HWND hDialog = nullptr;
        Driver::WaitFor(
            [&] { return (hDialog = FindWindowOf(::GetProcessId(hProcess), "#32770", "Vaultkeep")) != nullptr; },
            START_TIMEOUT_MS);
        return hDialog;
    }

    // The set as the engine has it now, compared with the one the test gave it, and the backup
    // in the destination as it was after the first backup.
    void ExpectSetKept()
    {
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        CStaticProperties props;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, props));
        EXPECT_EQ(m_set.host.strFolder, props.host.strFolder);
        ASSERT_EQ(1u, props.source.m_lstRoots.size());
        EXPECT_EQ(m_set.source.m_lstRoots.front().strPath, props.source.m_lstRoots.front().strPath);
        ExpectSameTree(m_backup, ReadTree(m_installed / "dest\\"));
    }

    CTestTempFolder m_installed;
    CSavedRegistryValue m_mailHandler;
    CSavedRegistryValue m_vkMapi;
    CSavedRegistryValue m_vkeMapi;
    std::unique_ptr<CEngine> m_pEngine;
    ChannelTest::CChildProcess m_vk;
    HWND m_hFrame = nullptr;
    CStaticProperties m_set;
    FileTree m_backup;
};

// The engine with a set backed up once, and vk open beside it.
class CRunningProduct : public CProductScene
{
protected:
    void SetUp() override
    {
        CProductScene::SetUp();
        if (!HasFatalFailure())
            StartEngineWithBackedUpSet();
        if (!HasFatalFailure())
            StartVk();
    }
};

}   // namespace ProductTest
