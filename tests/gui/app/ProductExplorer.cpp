// Explorer's "Add to Backup Set" with the real programs: the extension installed beside vk.exe
// and registered, driven as Explorer drives it, with files, folders and a drive. With vk not
// running the extension starts it, and the engine's set gets the paths, which the next backup
// takes; with vk running, the new vk hands the paths to the running one, which adds them.
#include "PictureColours.h"
#include "ProductScene.h"

#include "tests/shellext/ExplorerSteps.h"
#include "gui/app/MainFrameIds.h"

#include <tlhelp32.h>

#include <algorithm>
#include <set>

using namespace ProductTest;
using namespace ExplorerSteps;

namespace
{
const UINT kFileBackup = ID_FILE_BACKUP;
const int kSetListId = 1234;

bool EndsWith(const std::string& strText, const std::string& strEnd)
{
    return strText.size() >= strEnd.size() &&
           strText.compare(strText.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

// The state column of the set view's row of that name, or "<none>".
std::string RowState(HWND hList, const std::string& strName)
{
    const std::vector<std::string> names = Driver::ReadListItems(hList, 0);
    const std::vector<std::string> states = Driver::ReadListItems(hList, 1);
    const size_t nRow = std::find(names.begin(), names.end(), strName) - names.begin();
    return nRow < states.size() ? states[nRow] : "<none>";
}

// Running processes of the program file name.
size_t CountProcesses(const char* pszName)
{
    size_t nCount = 0;
    HANDLE hSnapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry = {sizeof(entry)};
    for (BOOL bFound = ::Process32First(hSnapshot, &entry); bFound; bFound = ::Process32Next(hSnapshot, &entry))
        nCount += _stricmp(entry.szExeFile, pszName) == 0;
    ::CloseHandle(hSnapshot);
    return nCount;
}

// vk's main window, shown by a process other than this one.
HWND FindVkFrame()
{
    HWND hFound = nullptr;
    ::EnumWindows(
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            DWORD dwProcess = 0;
            ::GetWindowThreadProcessId(hWnd, &dwProcess);
            if (dwProcess == ::GetCurrentProcessId() || !::IsWindowVisible(hWnd) ||
                Driver::ReadClassName(hWnd).compare(0, 5, "VkWnd") != 0 ||
                Driver::ReadText(hWnd).compare(0, 9, "Vaultkeep") != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(lParam) = hWnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&hFound));
    return hFound;
}

class ProductExplorer : public CProductScene
{
protected:
    void SetUp() override
    {
        CProductScene::SetUp();
        ASSERT_TRUE(::CopyFileA((ChannelTest::BinFolder() + "VKShellExt.dll").c_str(),
                                Program("VKShellExt.dll").c_str(), FALSE));
        ASSERT_EQ(0u, Regsvr32(""));
        m_bRegistered = true;
        m_installed.File("data\\notes.txt", "notes");
        m_installed.File("data\\Docs\\a.txt", "alpha");
        m_installed.File("data\\Docs\\deep\\b.txt", PatternBytes(5000, 7));
        m_installed.File("data\\Pictures\\p.bmp", PatternBytes(3000, 8));
        // The destination is the one thing Explorer's menu cannot give.
        StartEngine({});
    }
    void TearDown() override
    {
        if (HWND hFrame = FindVkFrame())
            CloseVk(hFrame);
        CProductScene::TearDown();
        if (m_bRegistered)
            Regsvr32("/u");
    }

    DWORD Regsvr32(const char* pszOptions) const
    {
        return RunProgramToEnd(std::string("regsvr32.exe /s ") + pszOptions + " \"" + Program("VKShellExt.dll") + "\"");
    }

    // The selection through the extension's menu item, as Explorer hands it over.
    void AddToBackupSet(const std::vector<std::string>& selection)
    {
        ComApartment apartment;
        ComPtr<IDataObject> data;
        ASSERT_EQ(S_OK, CreateShellDataObject(selection, &data.p));
        ComPtr<IShellExtInit> init;
        ASSERT_EQ(S_OK, CreateExtension(&init.p));
        ASSERT_EQ(S_OK, init->Initialize(nullptr, data.p, nullptr));
        EXPECT_EQ("Add to Backup Set", ShowMenuAndPick(init.p));
    }

    // Ends vk as the user does; the channel serves one program at a time, so the test asks the
    // engine only afterwards.
    static void CloseVk(HWND hFrame)
    {
        DWORD dwProcess = 0;
        ::GetWindowThreadProcessId(hFrame, &dwProcess);
        HANDLE hProcess = ::OpenProcess(SYNCHRONIZE, FALSE, dwProcess);
        ::PostMessageA(hFrame, WM_CLOSE, 0, 0);
        EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(hProcess, END_TIMEOUT_MS));
        ::CloseHandle(hProcess);
    }

    std::set<std::string> Roots()
    {
        CClient client;
        EXPECT_EQ(ERR_OK, client.Connect());
        CStaticProperties props;
        EXPECT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, props));
        std::set<std::string> roots;
        for (const auto& root : props.source.m_lstRoots)
            roots.insert(root.strPath);
        return roots;
    }

    bool m_bRegistered = false;
};
}   // namespace

TEST_F(ProductExplorer, FilesFoldersAndADriveReachTheSetWithVkClosedAndWithVkRunning)
{
    // vk not running: the extension starts it, it adds the paths and opens its window.
    AddToBackupSet({m_installed / "data\\notes.txt", m_installed / "data\\Docs"});
    HWND hFrame = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (hFrame = FindVkFrame()) != nullptr; }, START_TIMEOUT_MS));
    EXPECT_EQ("", PictureColours::FindUnpaintedBlock(hFrame)) << "unpainted in vk_opened_by_add_to_backup_set";
    Driver::SaveScreenshot(hFrame, "vk_opened_by_add_to_backup_set");
    CloseVk(hFrame);
    const std::set<std::string> first = Roots();
    EXPECT_TRUE(first.count(m_installed / "data\\notes.txt")) << ::testing::PrintToString(first);
    EXPECT_TRUE(first.count(m_installed / "data\\Docs\\")) << ::testing::PrintToString(first);

    // The next backup takes them.
    {
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
        ASSERT_EQ(6, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
    }
    const FileTree backup = ReadTree(m_installed / "dest\\");
    const auto holds = [&](const std::string& strEnd, const std::string& strData) {
        return std::any_of(backup.begin(), backup.end(), [&](const FileTree::value_type& file) {
            return EndsWith(file.first, strEnd) && file.second == strData;
        });
    };
    EXPECT_TRUE(holds("notes.txt", "notes")) << ::testing::PrintToString(TreeNames(backup));
    EXPECT_TRUE(holds("Docs\\a.txt", "alpha")) << ::testing::PrintToString(TreeNames(backup));
    EXPECT_TRUE(holds("Docs\\deep\\b.txt", PatternBytes(5000, 7))) << ::testing::PrintToString(TreeNames(backup));

    // vk running: the vk the extension starts hands the paths to it and ends; the running vk's
    // set view shows them, read as another program reads it, and its next backup takes them.
    StartVk();
    Driver::WaitForPainted(m_hFrame);
    const HWND hList = Driver::FindChildById(m_hFrame, kSetListId);
    ASSERT_NE(nullptr, hList);
    const auto shows = [&](const std::string& strName) {
        return WaitFor(
            [&] {
            const std::vector<std::string> names = Driver::ReadListItems(hList, 0);
            return std::find(names.begin(), names.end(), strName) != names.end();
            },
            START_TIMEOUT_MS);
    };
    ASSERT_TRUE(shows("Docs")) << ::testing::PrintToString(Driver::ReadListItems(hList, 0));
    AddToBackupSet({m_installed / "data\\Pictures"});
    ASSERT_TRUE(WaitFor([] { return CountProcesses("vk.exe") == 1; }, START_TIMEOUT_MS));
    EXPECT_TRUE(shows("Pictures")) << ::testing::PrintToString(Driver::ReadListItems(hList, 0));
    EXPECT_EQ("", PictureColours::FindUnpaintedBlock(m_hFrame)) << "unpainted in vk_set_view_after_add_to_backup_set";
    Driver::SaveScreenshot(m_hFrame, "vk_set_view_after_add_to_backup_set");
    ::PostMessageA(m_hFrame, WM_COMMAND, kFileBackup, 0);
    EXPECT_TRUE(WaitFor(
        [&] {
        const FileTree stored = ReadTree(m_installed / "dest\\");
        return std::any_of(stored.begin(), stored.end(), [&](const FileTree::value_type& file) {
            return EndsWith(file.first, "Pictures\\p.bmp") && file.second == PatternBytes(3000, 8);
        });
        },
        OPERATION_TIMEOUT_MS))
        << ::testing::PrintToString(TreeNames(ReadTree(m_installed / "dest\\")));
    EXPECT_TRUE(WaitFor([&] { return RowState(hList, "Pictures") == "Backed Up"; }, OPERATION_TIMEOUT_MS))
        << RowState(hList, "Pictures");

    // Wine's drive of the whole file system: a drive that holds none of the set's other roots.
    const std::string strDrive = "Z:\\";
    AddToBackupSet({strDrive});
    ASSERT_TRUE(WaitFor([] { return CountProcesses("vk.exe") == 1; }, START_TIMEOUT_MS));
    EXPECT_TRUE(shows("disk_Z")) << ::testing::PrintToString(Driver::ReadListItems(hList, 0));
    EXPECT_TRUE(::IsWindow(m_hFrame));
    CloseVk(m_hFrame);
    const std::set<std::string> second = Roots();
    for (const std::string& strRoot :
         {m_installed / "data\\notes.txt", m_installed / "data\\Docs\\", m_installed / "data\\Pictures\\", strDrive})
        EXPECT_TRUE(second.count(strRoot)) << strRoot << " in " << ::testing::PrintToString(second);
}
