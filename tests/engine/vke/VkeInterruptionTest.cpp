// The real "vke.exe" ended in the middle of a backup into a local folder: by its Shutdown command
// (the tray menu's, which vkstop posts), by vkstop itself, by the end of the session (after which
// Windows may end the process at once), and by SIGKILL of its Linux process. Whatever the way, the settings file left behind is complete and holds the set that
// was sent, every file it records as backed up is whole at the destination, and the next start
// loads the set, backs it up to the end and restores every file byte for byte. A restore killed
// in the middle leaves downloaded copies in the temporary folder, which the next start removes.
// Killed at any phase of a set's first backup, the set backs up again after the next start (its
// own copy of its settings at the destination is not taken for another set's) and restores
// every file.

#include "VkeFirstStart.h"
#include "engine/BackupItem.h"
#include "foundation/PathUtils.h"
#include "model/StoredPassword.h"
#include "tests/support/FolderContents.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <vector>

using namespace VkeTest;

namespace
{

const char* const PASSWORD = "Vault-Cut-9";

// The set's files are spread over this many folders.
const int SET_FOLDERS = 4;
// The backup is cut once this many files have reached the destination: well before its end, as
// every case's set is large enough that the backup runs on a good while after its first copies.
const int FILES_BEFORE_CUT = 10;
// The engine window's command of its tray menu item "Shutdown".
const WORD SHUTDOWN_COMMAND = 40003;

enum Interruption
{
    BY_SHUTDOWN_COMMAND,
    BY_VKSTOP,
    BY_END_OF_SESSION,
    BY_KILL,
};

struct InterruptionCase
{
    const char* pszName;
    Interruption how;
    int32_t nOptions;
    int nFiles;
};

void PrintTo(const InterruptionCase& interruption, std::ostream* pOut)
{
    *pOut << interruption.pszName;
}

// Every file below the folder, however deep.
int CountFilesBelow(const std::string& strFolder) { return (int)ListFilesBelow(strFolder).size(); }

// Where the helper that kills the engine's Linux process lives; it runs outside wine.
std::string KillHelperCommand()
{
    return std::string("/usr/bin/python3 \"") + VK_KILL_ENGINE_HELPER + "\" \"" + ChannelTest::BinFolder() + "vke.exe\"";
}

// SIGKILL to the Linux process of the engine: no code of the engine runs on the way out.
// Stops every thread of the process where it stands, so that it does no more work while the
// kill (a Linux program that takes its time to start under wine) is on its way.
void FreezeProcess(DWORD dwProcessId)
{
    HANDLE hSnapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE)
        return;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL bMore = ::Thread32First(hSnapshot, &entry); bMore; bMore = ::Thread32Next(hSnapshot, &entry))
    {
        if (entry.th32OwnerProcessID != dwProcessId)
            continue;
        HANDLE hThread = ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        if (hThread != nullptr)
        {
            ::SuspendThread(hThread);
            ::CloseHandle(hThread);
        }
    }
    ::CloseHandle(hSnapshot);
}

bool KillEngineProcess(CEngine& engine)
{
    FreezeProcess(::GetProcessId(engine.Process().Process()));
    // The kill helper is a Linux program: the engine's end tells that it did its work.
    if (!StartWithoutWaiting(KillHelperCommand()))
        return false;
    return engine.WaitForEnd() != STILL_ACTIVE;
}

// The tray menu's "Shutdown", posted as vkstop posts it, but without the time a program takes to
// start under wine.
void PostShutdownCommand(CEngine& engine)
{
    const HWND hWindow = FindEngineWindow();
    ASSERT_NE(nullptr, hWindow);
    ASSERT_TRUE(::PostMessageA(hWindow, WM_COMMAND, MAKEWPARAM(SHUTDOWN_COMMAND, 0), 0));
    EXPECT_EQ(0u, engine.WaitForEnd());
}

// The end of the session as Windows runs it: the query, then the end, after whose answer the
// process may be ended at any moment - here at once.
void EndSession(CEngine& engine)
{
    const HWND hWindow = FindEngineWindow();
    ASSERT_NE(nullptr, hWindow);
    DWORD_PTR nAnswer = 0;
    ASSERT_NE(0, ::SendMessageTimeoutA(hWindow, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK,
                                       START_TIMEOUT_MS, &nAnswer));
    EXPECT_EQ((DWORD_PTR)TRUE, nAnswer);
    ASSERT_NE(0, ::SendMessageTimeoutA(hWindow, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, END_TIMEOUT_MS,
                                       &nAnswer));
    engine.Kill();
}

// A set of many small files in a local folder, and the engine's data of a first start.
class VkeCut : public CFirstStartTest
{
protected:
    VkeCut(int32_t nOptions, int nFiles) : CFirstStartTest("vkecut"), m_nOptions(nOptions), m_nFiles(nFiles) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CFirstStartTest::SetUp());
        for (int nFolder = 0; nFolder < SET_FOLDERS; ++nFolder)
            for (int nFile = 0; nFile < m_nFiles / SET_FOLDERS; ++nFile)
            {
                char szName[64];
                std::snprintf(szName, sizeof(szName), "data\\part%d\\cut%03d.bin", nFolder, nFile);
                m_scratch.File(szName, PatternBytes(4000 + 97 * (size_t)nFile, (unsigned)(nFolder * 1000 + nFile)));
            }
        m_strData = m_scratch.Path("data\\");
        m_strStore = m_scratch.Path("store\\");
        m_scratch.Folder("store");
    }

    CStaticProperties LocalSet() const
    {
        CStaticProperties props;
        props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        props.host.strFolder = m_strStore;
        props.config.nOptions = m_nOptions;
        props.source.AddRoot(m_scratch.Path("data"), false);
        return props;
    }

    // The set with its password in the registry, as the user's program sends it.
    void SendSet(CClient& client, const CStaticProperties& props)
    {
        ASSERT_TRUE(WriteStoredPassword((props.config.nOptions & BACKUP_ENCRYPT) ? PASSWORD : ""));
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::SetPropertiesNoCleanup, props));
    }

    // Every file recorded as backed up is at the destination whole; the count of them.
    int ExpectRecordsMatchDestination(CBackupItem& item)
    {
        int nBackedUp = 0;
        item.fileInfo.ForEach([&](CFileInfo& info) {
            if (info.nType != 1 || info.nState != FILE_STATE_BACKED_UP)
                return;
            ++nBackedUp;
            const std::string strStored = m_strStore + info.strRemotePath;
            const std::string strContent = ReadWholeFile(strStored);
            EXPECT_EQ(info.nRemoteSize, (uint64_t)strContent.size()) << strStored;
            if (m_nOptions == 0)
            {
                EXPECT_TRUE(strContent == ReadWholeFile(info.strLocalPath)) << strStored << " differs";
            }
        });
        return nBackedUp;
    }

    // The set's root folder into the scratch folder of that name.
    void StartRestore(CClient& client, const std::string& strFolder = "restore")
    {
        m_scratch.Folder(strFolder);
        StartRestoreOfTheRoot(client, m_scratch.Path(strFolder + "\\"), PASSWORD);
    }

    // A first start of the engine that is sent the set and asked to back it up.
    void StartFirstBackup(CEngine& engine, CClient& client, const CStaticProperties& props)
    {
        ASSERT_TRUE(engine.Start());
        ASSERT_EQ(ERR_OK, client.Connect());
        SendSet(client, props);
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
    }

    void ExpectRestoredWhole(CClient& client, const std::string& strFolder = "restore")
    {
        StartRestore(client, strFolder);
        ASSERT_EQ(6, WaitForEndOf(client, "Restore")) << client.Status().strStatus;
        ExpectSameTree(ReadTree(m_strData), ReadTree(m_scratch.Path(strFolder + "\\data\\")));
    }

    const int32_t m_nOptions;
    const int m_nFiles;
    std::string m_strData;
    std::string m_strStore;
};

class VkeInterruption : public VkeCut, public ::testing::WithParamInterface<InterruptionCase>
{
protected:
    VkeInterruption() : VkeCut(GetParam().nOptions, GetParam().nFiles) {}

    void Interrupt(CEngine& engine)
    {
        switch (GetParam().how)
        {
        case BY_SHUTDOWN_COMMAND:
            PostShutdownCommand(engine);
            break;
        case BY_VKSTOP:
            ASSERT_TRUE(RunVkStop());
            EXPECT_EQ(0u, engine.WaitForEnd());
            break;
        case BY_END_OF_SESSION:
            EndSession(engine);
            break;
        case BY_KILL:
            ASSERT_TRUE(KillEngineProcess(engine)) << "the engine did not end by " << KillHelperCommand();
            break;
        }
    }
};

// The moments of a set's first backup at which the engine is killed.
enum FirstBackupPhase
{
    KILLED_AS_IT_STARTS,
    KILLED_WHILE_COPYING,
    KILLED_RIGHT_AFTER_THE_SETTINGS_COPY,
    KILLED_IN_THE_CLOSING_REFRESH,
};

struct PhaseCase
{
    const char* pszName;
    FirstBackupPhase phase;
};

void PrintTo(const PhaseCase& phase, std::ostream* pOut)
{
    *pOut << phase.pszName;
}

class VkeKilledFirstBackup : public VkeCut, public ::testing::WithParamInterface<PhaseCase>
{
protected:
    // The closing refresh of a few hundred files is over before a look at the status sees it.
    VkeKilledFirstBackup() : VkeCut(0, GetParam().phase == KILLED_IN_THE_CLOSING_REFRESH ? 1600 : 200) {}

    bool HasSettingsCopy() const
    {
        return ::GetFileAttributesA((m_strStore + GetDataFileName()).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    static bool IsRefreshing(CClient& client)
    {
        if (client.Status().nState == OPERATION_REFRESH)
            return true;
        const std::string strLog = ReadWholeFile(GetLogFilePath());
        return strLog.find("Refresh started.") != std::string::npos &&
               strLog.find("Refresh finished") == std::string::npos;
    }

    // Waits for the phase; false when it never came.
    bool WaitForPhase(CClient& client)
    {
        switch (GetParam().phase)
        {
        case KILLED_AS_IT_STARTS: return true;
        case KILLED_WHILE_COPYING:
            return WaitFor([&] { return CountFilesBelow(m_strStore) >= FILES_BEFORE_CUT; }, OPERATION_TIMEOUT_MS);
        case KILLED_RIGHT_AFTER_THE_SETTINGS_COPY:
            return WaitFor([&] { return HasSettingsCopy(); }, OPERATION_TIMEOUT_MS);
        case KILLED_IN_THE_CLOSING_REFRESH:
            return WaitFor([&] { return HasSettingsCopy() && IsRefreshing(client); }, OPERATION_TIMEOUT_MS);
        }
        return false;
    }
};

// Names of copies into the destination that were cut before they replaced their target.
std::vector<std::string> CutCopiesBelow(const std::string& strFolder)
{
    std::vector<std::string> cut;
    for (const std::string& strFile : ListFilesBelow(strFolder))
    {
        const std::string strName = GetFileNamePart(strFile);
        const bool bTemporaryName = strName.size() > 7 && _strnicmp(strName.c_str(), "vkc", 3) == 0 &&
                                    _stricmp(strName.c_str() + strName.size() - 4, ".tmp") == 0;
        const bool bPartialName = strName.size() > 7 && strName.compare(strName.size() - 7, 7, ".vkpart") == 0;
        if (bTemporaryName || bPartialName)
            cut.push_back(strFile);
    }
    return cut;
}

// A restore of a zipped and encrypted set downloads and decrypts each archive in the temporary
// folder first.
class VkeKilledRestore : public VkeCut
{
protected:
    VkeKilledRestore() : VkeCut(BACKUP_ZIP_FILES | BACKUP_ENCRYPT, 160) {}
};

// The names in the engine's temporary folder that carry the process's number.
std::vector<std::string> TempEntriesOf(DWORD dwProcessId)
{
    const std::string strPrefix = std::to_string(dwProcessId);
    std::vector<std::string> entries;
    WIN32_FIND_DATAA data;
    CFindHandle find;
    for (bool bFound = find.FindFirst((GetTempFolder() + "*").c_str(), data); bFound; bFound = find.FindNext(data))
    {
        const std::string strName = data.cFileName;
        if (strName.compare(0, strPrefix.size(), strPrefix) == 0 &&
            (strName.size() == strPrefix.size() || strName[strPrefix.size()] == '-'))
            entries.push_back(strName);
    }
    return entries;
}

} // namespace

TEST_P(VkeInterruption, TheNextStartLoadsTheSetBacksItUpAndRestoresEveryFile)
{
    const CStaticProperties sent = LocalSet();
    {
        CEngine engine;
        CClient client;
        StartFirstBackup(engine, client, sent);
        ASSERT_TRUE(WaitFor([&] { return CountFilesBelow(m_strStore) >= FILES_BEFORE_CUT; }, OPERATION_TIMEOUT_MS));
        Interrupt(engine);
        ASSERT_NE(STILL_ACTIVE, engine.WaitForEnd(0));
    }
    // Cut before its end: not every file reached the destination.
    EXPECT_LT(CountFilesBelow(m_strStore), m_nFiles) << ReadWholeFile(GetLogFilePath());

    // What the engine left: a whole settings file with the set that was sent and records that
    // claim no file the destination does not hold.
    CBackupItem saved;
    ASSERT_EQ(ERR_OK, LoadSettingsFile(GetDataFilePath(), saved));
    EXPECT_TRUE(saved.props == sent);
    EXPECT_LT(ExpectRecordsMatchDestination(saved), m_nFiles);

    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    CStaticProperties loaded;
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, loaded));
    EXPECT_TRUE(loaded == sent);
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
    ASSERT_EQ(6, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
    ExpectRestoredWhole(client);
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());

    ASSERT_EQ(ERR_OK, LoadSettingsFile(GetDataFilePath(), saved));
    EXPECT_EQ(m_nFiles, ExpectRecordsMatchDestination(saved));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, VkeInterruption,
    ::testing::Values(InterruptionCase{"ShutdownCommand", BY_SHUTDOWN_COMMAND, 0, 600},
                      InterruptionCase{"EndOfSession", BY_END_OF_SESSION, 0, 600},
                      InterruptionCase{"Kill", BY_KILL, 0, 600},
                      InterruptionCase{"KillZippedEncrypted", BY_KILL, BACKUP_ZIP_FILES | BACKUP_ENCRYPT, 160},
                      InterruptionCase{"VkStopZippedEncrypted", BY_VKSTOP, BACKUP_ZIP_FILES | BACKUP_ENCRYPT, 160}),
    [](const ::testing::TestParamInfo<InterruptionCase>& info) { return std::string(info.param.pszName); });

TEST_F(VkeKilledRestore, TheNextStartRemovesTheCopiesTheKilledEngineLeftInTheTemporaryFolder)
{
    const CStaticProperties sent = LocalSet();
    DWORD dwKilled = 0;
    {
        CEngine engine;
        ASSERT_TRUE(engine.Start());
        dwKilled = ::GetProcessId(engine.Process().Process());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        SendSet(client, sent);
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
        ASSERT_EQ(6, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
        StartRestore(client);
        ASSERT_TRUE(WaitFor([&] { return CountFilesBelow(m_scratch.Path("restore\\")) >= FILES_BEFORE_CUT; },
                            OPERATION_TIMEOUT_MS));
        ASSERT_TRUE(KillEngineProcess(engine)) << "the engine did not end by " << KillHelperCommand();
    }
    // Cut in the middle, with the copies downloaded so far waiting in the temporary folder.
    ASSERT_LT(CountFilesBelow(m_scratch.Path("restore\\")), m_nFiles);
    EXPECT_FALSE(TempEntriesOf(dwKilled).empty());

    CEngine engine;
    ASSERT_TRUE(engine.Start());
    EXPECT_EQ(std::vector<std::string>(), TempEntriesOf(dwKilled));
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    ExpectRestoredWhole(client, "restore again");
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

// Killed at any moment of its first backup, the set backs up again after the next start and
// restores every file; once the copy of its settings reached the destination, the set's own
// record holds what that copy holds, so a restore needs no second backup.
TEST_P(VkeKilledFirstBackup, TheNextStartBacksTheSetUpAndRestoresEveryFile)
{
    const CStaticProperties sent = LocalSet();
    {
        CEngine engine;
        CClient client;
        StartFirstBackup(engine, client, sent);
        ASSERT_TRUE(WaitForPhase(client)) << client.Status().strStatus;
        ASSERT_TRUE(KillEngineProcess(engine)) << "the engine did not end by " << KillHelperCommand();
    }

    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    if (HasSettingsCopy())
        ExpectRestoredWhole(client, "restore before the backup");
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
    ASSERT_EQ(6, WaitForEndOf(client, "Backup")) << client.Status().strStatus << "\n"
                                                 << ReadWholeFile(GetLogFilePath());
    ExpectRestoredWhole(client);
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
    EXPECT_EQ(std::vector<std::string>(), CutCopiesBelow(m_strStore));
}

INSTANTIATE_TEST_SUITE_P(
    Phases, VkeKilledFirstBackup,
    ::testing::Values(PhaseCase{"AsItStarts", KILLED_AS_IT_STARTS}, PhaseCase{"WhileCopying", KILLED_WHILE_COPYING},
                      PhaseCase{"RightAfterTheSettingsCopy", KILLED_RIGHT_AFTER_THE_SETTINGS_COPY},
                      PhaseCase{"InTheClosingRefresh", KILLED_IN_THE_CLOSING_REFRESH}),
    [](const ::testing::TestParamInfo<PhaseCase>& info) { return std::string(info.param.pszName); });
