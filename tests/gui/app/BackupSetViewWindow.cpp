// The backup-set view in a window of the test against the real engine program: the top level and
// the folders of a set with their states, texts and colours; browsing by opening, going up and
// typing a path; sorting; the selection commands and their enabling; the times of the records in
// local time; and requests the busy engine refuses. Against a scripted engine: a listing taken in
// the middle of a refresh. Runs with TZ=Asia/Tokyo and the en_US locale.

#include <winsock2.h>

#include "PictureColours.h"
#include "ScriptedEngineRun.h"
#include "SetViewEngine.h"
#include "foundation/BufferStream.h"
#include "foundation/FileHandle.h"
#include "gui/app/BackupSetItems.h"
#include "gui/app/BackupSetView.h"
#include "gui/app/BackupSetViewIds.h"
#include "gui/app/DisplayFormat.h"
#include "gui/app/MainFrameIds.h"
#include "support/WindowDriver.h"
#include "tests/support/SilentFtpPeer.h"
#include "tests/support/TempFolder.h"
#include "ui/CmdUI.h"
#include "ui/WinApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using namespace SetViewTest;

namespace
{
typedef CWindowDriver Driver;

// The main view's stand-in: counts the view's selection notices.
class CMainHost : public CWnd
{
public:
    int m_nNotices = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SET_VIEW_SELECTION_CHANGED)
            ++m_nNotices;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The view with the folder question answered by the test; its message boxes stay real.
class CTestSetView : public CBackupSetView
{
public:
    std::string m_strRestoreFolder;

protected:
    bool AskRestoreFolder(std::string& strFolder) override
    {
        strFolder = m_strRestoreFolder;
        return !strFolder.empty();
    }
};

DWORD Pixel(COLORREF colour)
{
    return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

FILETIME UtcFileTime(WORD wYear, WORD wMonth, WORD wDay, WORD wHour, WORD wMinute, WORD wSecond)
{
    SYSTEMTIME st = {};
    st.wYear = wYear;
    st.wMonth = wMonth;
    st.wDay = wDay;
    st.wHour = wHour;
    st.wMinute = wMinute;
    st.wSecond = wSecond;
    FILETIME ft;
    ::SystemTimeToFileTime(&st, &ft);
    return ft;
}

bool SetWriteTime(const std::string& strPath, const FILETIME& ft)
{
    HANDLE hFile = ::CreateFileA(strPath.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    const BOOL bSet = ::SetFileTime(hFile, nullptr, nullptr, &ft);
    ::CloseHandle(hFile);
    return bSet != FALSE;
}

class BackupSetViewWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(nullptr, VkeTest::FindEngineWindow()) << "an engine of another test still runs";
        CSharedEngine::Start();
    }
    static void TearDownTestSuite() { CSharedEngine::Stop(); }

    void SetUp() override
    {
        ASSERT_TRUE(CSharedEngine::IsStarted());
        ASSERT_TRUE(m_engine.Connect());
        m_data.Folder("dest");
    }
    void TearDown() override
    {
        if (m_host.m_hWnd)
            m_host.DestroyWindow();
        m_app.m_pMainWnd = nullptr;
    }

    // The view in a visible window of its own, showing the top level; of the shared engine unless
    // another client is given.
    void OpenView(CEngineClient* pClient = nullptr)
    {
        m_host.CreateEx(0, nullptr, "Backup set view", WS_POPUP | WS_VISIBLE, 10, 10, 720, 360, nullptr, nullptr);
        m_app.m_pMainWnd = &m_host;
        m_stack.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 720, 360, m_host.m_hWnd, (HMENU)123);
        ASSERT_TRUE(m_view.Create(&m_stack, pClient != nullptr ? pClient : &m_engine.Client()));
        m_view.MoveWindow(0, 0, 720, 360);
        Pump();
    }
    HWND List() { return m_view.GetList().m_hWnd; }
    HWND Combo() { return m_view.GetPathCombo().m_hWnd; }
    std::vector<std::string> Column(int nPos) { return Driver::ReadListItems(List(), nPos); }
    std::vector<std::string> Names() { return Column(0); }
    // The path combo's items, indented by two blanks per level.
    std::vector<std::string> ComboItems()
    {
        std::vector<std::string> items;
        const int nCount = (int)::SendMessageA(Combo(), CB_GETCOUNT, 0, 0);
        for (int i = 0; i < nCount; ++i)
        {
            char szText[MAX_PATH] = "";
            COMBOBOXEXITEMA item = {};
            item.mask = CBEIF_TEXT | CBEIF_INDENT;
            item.iItem = i;
            item.pszText = szText;
            item.cchTextMax = sizeof(szText);
            EXPECT_TRUE(m_view.GetPathCombo().GetItem(&item));
            items.push_back(std::string(item.iIndent * 2, ' ') + szText);
        }
        return items;
    }
    std::string ComboText() { return Driver::ReadText(m_view.GetPathCombo().GetEditHwnd()); }

    // Runs the window's messages (timers included) for a while.
    static void Pump(DWORD nMilliseconds = 100)
    {
        for (const DWORD dwStart = ::GetTickCount(); ::GetTickCount() - dwStart < nMilliseconds; ::Sleep(5))
        {
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
        }
    }
    // Pumps until the condition holds; false after the limit.
    static bool PumpUntil(const std::function<bool()>& condition, DWORD nTimeout = VkeTest::OPERATION_TIMEOUT_MS)
    {
        for (const DWORD dwStart = ::GetTickCount(); !condition(); Pump(20))
            if (::GetTickCount() - dwStart >= nTimeout)
                return false;
        return true;
    }

    void Select(const std::vector<std::string>& names)
    {
        m_view.GetList().ClearSelection();
        const std::vector<std::string> shown = Names();
        for (const std::string& strName : names)
        {
            const auto it = std::find(shown.begin(), shown.end(), strName);
            ASSERT_NE(shown.end(), it) << strName;
            LVITEMA item = {};
            item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            item.state = LVIS_SELECTED | LVIS_FOCUSED;
            m_view.GetList().SendMsg(LVM_SETITEMSTATE, it - shown.begin(), (LPARAM)&item);
        }
        Pump(150);
    }
    void Command(UINT nCommand) { m_view.SendMsg(WM_COMMAND, nCommand, 0); }
    // A command that asks with a message box: the box's texts once answered.
    std::vector<std::string> CommandAnswered(UINT nCommand, int nButton)
    {
        std::vector<std::string> texts;
        std::thread answer([&] { texts = Driver::AnswerMessageBox(m_host.m_hWnd, nButton); });
        Command(nCommand);
        answer.join();
        return texts;
    }
    bool IsEnabled(UINT nCommand)
    {
        CTestCmdUI state(nCommand);
        state.DoUpdate(&m_view, TRUE);
        return state.m_bEnabled != FALSE;
    }
    void Reload()
    {
        m_view.Reload();
        Pump();
    }
    std::string Cell(const std::string& strName, int nPos)
    {
        const std::vector<std::string> names = Names();
        const auto it = std::find(names.begin(), names.end(), strName);
        return it == names.end() ? "<none>" : Column(nPos)[it - names.begin()];
    }

    CWinApp m_app{"Vaultkeep"};
    CSetClient m_engine;
    CTestTempFolder m_data{"setview"};
    CMainHost m_host;
    CWnd m_stack;
    CTestSetView m_view;
};

// The view of the scripted engine, which answers each request with the next reply of its script:
// listings that the real engine gives only for a moment.
class BackupSetViewScripted : public BackupSetViewWindow
{
protected:
    BackupSetViewScripted() : m_strPrefix(NextPrefix()), m_scripted(m_strPrefix)
    {
        m_client.m_channel.SetObjectNamePrefix(m_strPrefix);
    }
    void TearDown() override
    {
        BackupSetViewWindow::TearDown();
        m_client.m_channel.Close();
    }
    void Connect()
    {
        ASSERT_TRUE(m_scripted.Start());
        ASSERT_EQ(ERR_OK, m_client.m_channel.Open(true));
    }
    // The engine's reply to a listing request: the count, then the records.
    static std::string ListingBytes(const std::vector<CFileInfo>& records)
    {
        CBufferStream stream;
        EXPECT_EQ(ERR_OK, WriteInt(&stream, (int32_t)records.size()));
        for (const CFileInfo& record : records)
            EXPECT_EQ(ERR_OK, WriteFileInfo(&stream, SERIAL_VERSION, record));
        return std::string(stream.GetData() ? stream.GetData() : "", stream.GetLength());
    }
    static CFileInfo FolderRecord(const std::string& strName, int32_t nState)
    {
        CFileInfo record;
        record.strLocalPath = "C:\\" + strName;
        record.strName = strName;
        record.nType = SourceInfo::Folder;
        record.nState = nState;
        return record;
    }

private:
    static std::string NextPrefix()
    {
        static int s_nCount = 0;
        return "VaultkeepTest_SetView_" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(++s_nCount) +
               "_";
    }

    std::string m_strPrefix;

protected:
    CScriptedEngine m_scripted;
    CEngineClient m_client;
};

}   // namespace

TEST(BackupSetViewEnvironment, TimeZoneAndLocaleArePinned)
{
    TIME_ZONE_INFORMATION tzi;
    ::GetTimeZoneInformation(&tzi);
    ASSERT_EQ(-540, tzi.Bias) << "TZ=Asia/Tokyo did not reach the program";
    ASSERT_EQ(0x409u, ::GetUserDefaultLCID()) << "LC_ALL=en_US.UTF-8 did not reach the program";
}

TEST_F(BackupSetViewWindow, TopLevelListsEveryRootButTheComboOnlyTheFolderRoots)
{
    m_data.File("Docs\\a.txt", "alpha");
    m_data.File("note.txt", "a note");
    m_engine.UseSet({m_data / "note.txt", m_data / "Docs"}, CSetClient::LocalHost(m_data / "dest\\"));
    ASSERT_EQ(OPERATION_FINISHED, m_engine.Backup());
    OpenView();

    EXPECT_TRUE(m_view.IsAtRoot());
    EXPECT_EQ((std::vector<std::string>{"Docs", "note.txt"}), Names());   // folders first
    EXPECT_EQ((std::vector<std::string>{"Backed Up", "Backed Up"}), Column(1));
    EXPECT_EQ("6.00 B", Column(4)[1]);
    EXPECT_EQ((std::vector<std::string>{"Backup Set", "  " + m_data / "Docs\\"}), ComboItems());
    EXPECT_EQ("Backup Set", ComboText());
    // Local Path, Remote Path and Type start hidden.
    EXPECT_EQ(5, (int)::SendMessageA(ListView_GetHeader(List()), HDM_GETITEMCOUNT, 0, 0));
    Driver::SaveScreenshot(m_host.m_hWnd, "set_view_top_level");
}

TEST_F(BackupSetViewWindow, BrowsingOpensFoldersGoesUpAndTakesATypedPath)
{
    m_data.File("Docs\\b.txt", "bb");
    m_data.File("Docs\\A.txt", "a");
    m_data.File("Docs\\c.txt", "cccc");
    m_data.File("Docs\\sub\\deep.txt", "deep");
    m_engine.UseSet({m_data / "Docs"}, CSetClient::LocalHost(m_data / "dest\\"));
    ASSERT_EQ(OPERATION_FINISHED, m_engine.Backup());
    OpenView();

    // Enter on the list opens the selected folder; names sort without regard to case, folders first.
    Select({"Docs"});
    ::SendMessageA(List(), WM_KEYDOWN, VK_RETURN, 0);
    Pump();
    EXPECT_EQ(m_data / "Docs\\", m_view.GetPath());
    EXPECT_EQ((std::vector<std::string>{"sub", "A.txt", "b.txt", "c.txt"}), Names());
    EXPECT_EQ((std::vector<std::string>{"Backup Set", "  " + m_data / "Docs\\"}), ComboItems());

    // The reversed sort keeps the folder first; by size the larger ones come first.
    m_view.GetList().SortByColumn(SET_COLUMN_NAME);
    EXPECT_EQ((std::vector<std::string>{"sub", "c.txt", "b.txt", "A.txt"}), Names());
    m_view.GetList().SortByColumn(SET_COLUMN_SIZE);
    EXPECT_EQ((std::vector<std::string>{"sub", "c.txt", "b.txt", "A.txt"}), Names());
    m_view.GetList().SortByColumn(SET_COLUMN_SIZE);
    EXPECT_EQ((std::vector<std::string>{"sub", "A.txt", "b.txt", "c.txt"}), Names());

    Select({"sub"});
    Command(ID_SET_VIEW_OPEN);
    EXPECT_EQ((std::vector<std::string>{"deep.txt"}), Names());
    EXPECT_EQ((std::vector<std::string>{"Backup Set", "  " + m_data / "Docs\\", "    sub"}), ComboItems());
    EXPECT_EQ(2, (int)::SendMessageA(Combo(), CB_GETCURSEL, 0, 0));
    Driver::SaveScreenshot(m_host.m_hWnd, "set_view_subfolder");
    EXPECT_GT(PictureColours::CountShown(m_view.GetUpButton().m_hWnd, PictureColours::kGreen), 12) << "the up arrow";

    // Up twice reaches the top level; Backspace there does nothing.
    m_view.SendMsg(WM_COMMAND, MAKEWPARAM(IDC_SET_VIEW_UP, BN_CLICKED), (LPARAM)m_view.GetUpButton().m_hWnd);
    EXPECT_EQ(m_data / "Docs\\", m_view.GetPath());
    ::SendMessageA(List(), WM_KEYDOWN, VK_BACK, 0);
    Pump();
    EXPECT_TRUE(m_view.IsAtRoot());
    ::SendMessageA(List(), WM_KEYDOWN, VK_BACK, 0);
    Pump();
    EXPECT_TRUE(m_view.IsAtRoot());
    EXPECT_EQ((std::vector<std::string>{"Docs"}), Names());

    // A typed path opens; the root's caption in another case is taken as a path, the exact one
    // as the top level.
    const HWND hEdit = m_view.GetPathCombo().GetEditHwnd();
    for (const std::string& strTyped : {m_data / "Docs\\sub", std::string("backup set"), std::string("Backup Set")})
    {
        ::SetWindowTextA(hEdit, strTyped.c_str());
        m_view.SendMsg(WM_KEYDOWN, VK_RETURN, 0);
        Pump();
    }
    EXPECT_TRUE(m_view.IsAtRoot());
    EXPECT_EQ((std::vector<std::string>{"Docs"}), Names());
    ::SetWindowTextA(hEdit, "backup set");
    m_view.SendMsg(WM_KEYDOWN, VK_RETURN, 0);
    Pump();
    EXPECT_EQ("backup set", m_view.GetPath());
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ((std::vector<std::string>{"Backup Set", "  " + m_data / "Docs\\"}), ComboItems());
    EXPECT_EQ(0, (int)::SendMessageA(Combo(), CB_GETCURSEL, 0, 0));
    EXPECT_EQ("backup set", ComboText());
}

TEST_F(BackupSetViewWindow, StatesShowTheirTextsInTheirColours)
{
    m_data.File("Docs\\kept.txt", "kept");
    m_data.File("Docs\\changed.txt", "before");
    m_data.File("Docs\\gone.txt", "gone");
    m_engine.UseSet({m_data / "Docs"}, CSetClient::LocalHost(m_data / "dest\\"));
    ASSERT_EQ(OPERATION_FINISHED, m_engine.Backup());
    m_data.File("Docs\\added.txt", "new");
    m_data.File("Docs\\changed.txt", "after, and longer");
    ASSERT_TRUE(::DeleteFileA((m_data / "Docs\\gone.txt").c_str()));
    m_engine.Refresh();
    OpenView();
    Select({"Docs"});
    Command(ID_SET_VIEW_OPEN);
    Pump(200);

    struct Row
    {
        const char* pszName;
        const char* pszState;
        COLORREF crText;
    };
    const Row rows[] = {
        {"added.txt", "Missing in Backup", RGB(200, 0, 200)},
        {"changed.txt", "Modified", RGB(200, 0, 200)},
        {"gone.txt", "Missing Locally", RGB(0, 128, 0)},
        {"kept.txt", "Backed Up", RGB(0, 0, 128)},
    };
    ASSERT_EQ((std::vector<std::string>{"added.txt", "changed.txt", "gone.txt", "kept.txt"}), Names());
    m_view.GetList().ClearSelection();
    ::RedrawWindow(m_host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(Driver::Capture(m_host.m_hWnd, nWidth, nHeight, pixels));
    Driver::SaveScreenshot(m_host.m_hWnd, "set_view_states");
    POINT ptList = {0, 0};
    ::MapWindowPoints(List(), m_host.m_hWnd, &ptList, 1);
    for (int i = 0; i < (int)std::size(rows); ++i)
    {
        EXPECT_EQ(rows[i].pszState, Column(1)[i]);
        RECT rcRow = {LVIR_BOUNDS, 0, 0, 0};
        ASSERT_TRUE(::SendMessageA(List(), LVM_GETITEMRECT, i, (LPARAM)&rcRow));
        int nMatching = 0, nBlack = 0;
        for (int y = rcRow.top; y < rcRow.bottom; ++y)
            for (int x = rcRow.left; x < rcRow.right; ++x)
            {
                const DWORD dwPixel = pixels[(size_t)(y + ptList.y) * nWidth + x + ptList.x];
                nMatching += dwPixel == Pixel(rows[i].crText);
                nBlack += dwPixel == 0;
            }
        EXPECT_GT(nMatching, 20) << rows[i].pszName;
        EXPECT_EQ(0, nBlack) << rows[i].pszName;   // no cell of the row in the default colour
    }
}

// The engine's records hold the file system's UTC times under the local flag: shown as they are,
// they would be off by the time-zone offset (nine hours here).
TEST_F(BackupSetViewWindow, RecordTimesAreShownInLocalTime)
{
    m_data.File("Docs\\dated.txt", "dated");
    ASSERT_TRUE(SetWriteTime(m_data / "Docs\\dated.txt", UtcFileTime(2006, 10, 10, 8, 5, 9)));
    m_engine.UseSet({m_data / "Docs"}, CSetClient::LocalHost(m_data / "dest\\"));
    ASSERT_EQ(OPERATION_FINISHED, m_engine.Backup());
    OpenView();
    Select({"Docs"});
    Command(ID_SET_VIEW_OPEN);

    ASSERT_EQ((std::vector<std::string>{"dated.txt"}), Names());
    EXPECT_EQ("10/10/2006 5:05:09 PM", Column(2)[0]);
    // The last run is now: the local date and hour of the clock.
    SYSTEMTIME stNow;
    ::GetLocalTime(&stNow);
    char szToday[32];
    std::snprintf(szToday, sizeof(szToday), "%d/%d/%d ", stNow.wMonth, stNow.wDay, stNow.wYear);
    const std::string strLastRun = Column(3)[0];
    EXPECT_EQ(0u, strLastRun.find(szToday)) << strLastRun;
    const int nHour12 = stNow.wHour % 12 == 0 ? 12 : stNow.wHour % 12;
    const std::string strHour = std::to_string(nHour12) + ":";
    const std::string strHourBefore = std::to_string(nHour12 == 1 ? 12 : nHour12 - 1) + ":";
    const std::string strTime = strLastRun.substr(std::string(szToday).size());
    EXPECT_TRUE(strTime.rfind(strHour, 0) == 0 || strTime.rfind(strHourBefore, 0) == 0) << strLastRun;
}

// The time columns keep a full date and time whole in a list as narrow as the main window's.
TEST_F(BackupSetViewWindow, AFullDateAndTimeFitsItsColumn)
{
    m_data.File("Docs\\late.txt", "late");
    // 10:58:58 PM on 12/28/2026 in Tokyo: two-digit month, day and hour.
    ASSERT_TRUE(SetWriteTime(m_data / "Docs\\late.txt", UtcFileTime(2026, 12, 28, 13, 58, 58)));
    m_engine.UseSet({m_data / "Docs"}, CSetClient::LocalHost(m_data / "dest\\"));
    ASSERT_EQ(OPERATION_FINISHED, m_engine.Backup());
    OpenView();
    // The window as narrow as the view, so that the picture shows the view alone.
    m_host.MoveWindow(10, 10, 520, 360);
    m_stack.MoveWindow(0, 0, 520, 360);
    m_view.MoveWindow(0, 0, 520, 360);
    Select({"Docs"});
    Command(ID_SET_VIEW_OPEN);
    ASSERT_EQ((std::vector<std::string>{"late.txt"}), Names());
    ASSERT_EQ("12/28/2026 10:58:58 PM", Column(2)[0]);
    ::RedrawWindow(List(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    Driver::SaveScreenshot(m_host.m_hWnd, "set_view_full_date_time");

    CClientDC dc(&m_view.GetList());
    CGdiSelection selectFont(dc.m_hDC, (HGDIOBJ)m_view.GetList().SendMsg(WM_GETFONT));
    for (int nPos : {2, 3})
    {
        const std::string strText = Column(nPos)[0];
        EXPECT_FALSE(m_view.GetList().IsCellTruncated(0, nPos)) << strText;
        EXPECT_GT(m_view.GetList().GetColumnWidth(nPos), dc.GetTextExtent(CString(strText.c_str())).cx + 4) << strText;
    }
}

// The Size column keeps a size of three digits before the point and its unit whole ("381.46 MB",
// not "381.46 .."), and in a list as wide as the main window's first one every column shows
// with no sideways scrolling.
TEST_F(BackupSetViewWindow, ASizeFitsItsColumn)
{
    // 400,000,000 bytes without writing them: the file is sparse.
    const std::string strBig = m_data / "big.bin";
    {
        CFileHandle file;
        ASSERT_EQ(ERR_OK, file.Create(strBig.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
        LARGE_INTEGER size = {};
        size.QuadPart = 400000000;
        ASSERT_TRUE(::SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && ::SetEndOfFile(file));
    }
    m_engine.UseSet({strBig}, CSetClient::LocalHost(m_data / "dest\\"));
    ASSERT_EQ(OPERATION_FINISHED, m_engine.Refresh());
    OpenView();
    m_host.MoveWindow(10, 10, 550, 360);
    m_stack.MoveWindow(0, 0, 550, 360);
    m_view.MoveWindow(0, 0, 550, 360);
    ASSERT_TRUE(PumpUntil([&] { return Names() == std::vector<std::string>{"big.bin"}; }));
    const int nSizePos = 4;
    ASSERT_EQ("381.46 MB", Column(nSizePos)[0]);
    ::RedrawWindow(List(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    Driver::SaveScreenshot(m_host.m_hWnd, "set_view_size");

    CClientDC dc(&m_view.GetList());
    CGdiSelection selectFont(dc.m_hDC, (HGDIOBJ)m_view.GetList().SendMsg(WM_GETFONT));
    EXPECT_FALSE(m_view.GetList().IsCellTruncated(0, nSizePos));
    EXPECT_GT(m_view.GetList().GetColumnWidth(nSizePos), dc.GetTextExtent(CString("381.46 MB")).cx + 4);
    CRect rcList;
    m_view.GetList().GetClientRect(&rcList);
    int nRow = 0;
    for (int nPos = 0; nPos <= nSizePos; ++nPos)
        nRow += m_view.GetList().GetColumnWidth(nPos);
    EXPECT_LE(nRow, rcList.Width()) << "the list scrolls sideways";
}

// In a window too narrow for the columns the list scrolls sideways; no column is cut below its
// header ("N..."), apart from a time column without a date in any row, which gives its room down
// to its yield width first ("Last ...").
TEST_F(BackupSetViewWindow, ANarrowViewKeepsEveryHeaderWhole)
{
    m_data.File("Docs\\kept.txt", "kept");
    m_engine.UseSet({m_data / "Docs"}, CSetClient::LocalHost(m_data / "dest\\"));
    OpenView();
    m_host.MoveWindow(10, 10, 280, 200);
    m_stack.MoveWindow(0, 0, 280, 200);
    m_view.MoveWindow(0, 0, 280, 200);
    Pump();
    Driver::SaveScreenshot(m_host.m_hWnd, "set_view_narrow");
    CClientDC dc(&m_view.GetList());
    CGdiSelection selectFont(dc.m_hDC, (HGDIOBJ)m_view.GetList().SendMsg(WM_GETFONT));
    CHeaderCtrl* pHeader = static_cast<CHeaderCtrl*>(CWnd::FromHandle(m_view.GetList().GetHeaderCtrl()));
    for (int nPos = 0; nPos < pHeader->GetItemCount(); ++nPos)
    {
        char szText[64] = "";
        HDITEMA item = {};
        item.mask = HDI_TEXT;
        item.pszText = szText;
        item.cchTextMax = sizeof(szText);
        ASSERT_TRUE(pHeader->GetItem(nPos, &item));
        const CListColumn* pColumn = m_view.GetList().GetColumnAt(nPos);
        ASSERT_NE(nullptr, pColumn);
        if (pColumn->nYieldWidth >= 0)
            EXPECT_GE(m_view.GetList().GetColumnWidth(nPos), pColumn->nYieldWidth) << szText;
        else
            EXPECT_GT(m_view.GetList().GetColumnWidth(nPos), dc.GetTextExtent(CString(szText)).cx + 28) << szText;
    }
}

TEST_F(BackupSetViewWindow, SelectionCommandsAreEnabledByTheSelectionAndTheEnginesState)
{
    m_data.File("Docs\\kept.txt", "kept");
    m_data.File("Docs\\gone.txt", "gone");
    m_data.File("Docs\\sub\\x.txt", "x");
    m_engine.UseSet({m_data / "Docs"}, CSetClient::LocalHost(m_data / "dest\\"));
    ASSERT_EQ(OPERATION_FINISHED, m_engine.Backup());
    m_data.File("Docs\\added.txt", "new");
    ASSERT_TRUE(::DeleteFileA((m_data / "Docs\\gone.txt").c_str()));
    m_engine.Refresh();
    OpenView();
    Select({"Docs"});
    Command(ID_SET_VIEW_OPEN);
    ASSERT_EQ((std::vector<std::string>{"sub", "added.txt", "gone.txt", "kept.txt"}), Names());

    struct Case
    {
        std::vector<std::string> selection;
        bool bBackup, bSelection, bOpen, bMissingLocally;
    };
    const Case cases[] = {
        {{}, false, false, false, false},
        {{"added.txt"}, true, true, false, false},
        {{"kept.txt"}, false, true, false, false},
        {{"gone.txt"}, false, true, false, true},
        {{"added.txt", "gone.txt"}, false, true, false, false},
        {{"sub"}, false, true, true, false},   // its file is backed up
        {{"sub", "kept.txt"}, false, true, true, false},
    };
    for (const Case& c : cases)
    {
        Select(c.selection);
        const std::string strCase = ::testing::PrintToString(c.selection);
        EXPECT_EQ(c.bBackup, IsEnabled(ID_FILE_BACKUP_SELECTED)) << strCase;
        for (UINT nCommand : {ID_FILE_RESTORE_SELECTED, ID_FILE_RESTORE_SELECTED_TO, ID_FILE_REMOVE})
            EXPECT_EQ(c.bSelection, IsEnabled(nCommand)) << strCase << " " << nCommand;
        EXPECT_EQ(c.bOpen, IsEnabled(ID_SET_VIEW_OPEN)) << strCase;
        EXPECT_EQ(c.bMissingLocally, m_view.IsSelectionMissingLocally()) << strCase;
    }

    // A change of a flag tells the main view.
    Select({"kept.txt"});
    const int nNotices = m_host.m_nNotices;
    Select({"sub"});
    EXPECT_GT(m_host.m_nNotices, nNotices);

    // While an operation runs only Open stays.
    Select({"sub"});
    m_view.SetEngineBusy(true);
    for (UINT nCommand :
         {ID_FILE_BACKUP_SELECTED, ID_FILE_RESTORE_SELECTED, ID_FILE_RESTORE_SELECTED_TO, ID_FILE_REMOVE})
        EXPECT_FALSE(IsEnabled(nCommand)) << nCommand;
    EXPECT_TRUE(IsEnabled(ID_SET_VIEW_OPEN));
    m_view.SetEngineBusy(false);
    EXPECT_TRUE(IsEnabled(ID_FILE_REMOVE));

    // The engine's state changes reload the folder while rows are selected (also while a question
    // about them is open): the rows still listed stay selected, also when the listing changed.
    Select({"kept.txt", "gone.txt"});
    Reload();
    EXPECT_EQ(2u, m_view.GetList().GetSelectedCount());
    m_data.File("Docs\\gone.txt", "back");
    ASSERT_TRUE(::DeleteFileA((m_data / "Docs\\kept.txt").c_str()));
    ASSERT_EQ(OPERATION_FINISHED, m_engine.Refresh());
    Reload();
    EXPECT_EQ("Missing Locally", Cell("kept.txt", 1));
    EXPECT_EQ(2u, m_view.GetList().GetSelectedCount());
    // Another folder starts with nothing selected.
    Select({"sub"});
    Command(ID_SET_VIEW_OPEN);
    EXPECT_EQ(0u, m_view.GetList().GetSelectedCount());
}

// Every change of the engine's state reloads the shown folder, mostly to what is shown already:
// then neither the list nor the path combo is drawn anew.
TEST_F(BackupSetViewWindow, AReloadThatFindsWhatIsShownDrawsNothingAnew)
{
    m_data.File("Docs\\a.txt", "alpha");
    m_engine.UseSet({m_data / "Docs"}, CSetClient::LocalHost(m_data / "dest\\"));
    ASSERT_EQ(OPERATION_FINISHED, m_engine.Backup());
    OpenView();
    Select({"Docs"});
    Command(ID_SET_VIEW_OPEN);
    ASSERT_EQ((std::vector<std::string>{"a.txt"}), Names());
    const HWND hComboBox = (HWND)m_view.GetPathCombo().SendMsg(CBEM_GETCOMBOCONTROL);
    const HWND windows[] = {List(), Combo(), hComboBox, m_view.GetPathCombo().GetEditHwnd()};
    const std::string strPath = ComboText();
    ::RedrawWindow(m_host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);

    Reload();
    for (HWND hWnd : windows)
        EXPECT_FALSE(::GetUpdateRect(hWnd, nullptr, FALSE)) << Driver::ReadClassName(hWnd);
    EXPECT_EQ(strPath, ComboText());

    m_data.File("Docs\\b.txt", "bravo");
    ASSERT_EQ(OPERATION_FINISHED, m_engine.Refresh());
    Reload();
    EXPECT_EQ((std::vector<std::string>{"a.txt", "b.txt"}), Names());
    EXPECT_EQ("Missing in Backup", Cell("b.txt", 1));
}

TEST_F(BackupSetViewWindow, BackupRestoreAndRemoveTheSelectedItems)
{
    m_data.File("Docs\\kept.txt", "kept");
    m_data.File("Docs\\lost.txt", "lost bytes");
    m_data.File("Docs\\other.txt", "other");
    m_engine.UseSet({m_data / "Docs"}, CSetClient::LocalHost(m_data / "dest\\"));
    ASSERT_EQ(OPERATION_FINISHED, m_engine.Backup());
    m_data.File("Docs\\added.txt", "added");
    ASSERT_EQ(OPERATION_FINISHED, m_engine.Refresh());
    OpenView();
    Select({"Docs"});
    Command(ID_SET_VIEW_OPEN);

    // Backup Selected backs up the new file alone.
    Select({"added.txt"});
    Command(ID_FILE_BACKUP_SELECTED);
    ASSERT_EQ(OPERATION_FINISHED, m_engine.WaitForEndOf("Backup"));
    EXPECT_EQ("added", CTestTempFolder::ReadFile(m_data / "dest\\Docs\\added.txt"));
    EXPECT_TRUE(PumpUntil([&] { return Cell("added.txt", 1) == "Backed Up"; }));

    // A file deleted here shows Missing Locally; Restore Selected brings it back.
    ASSERT_TRUE(::DeleteFileA((m_data / "Docs\\lost.txt").c_str()));
    ASSERT_EQ(OPERATION_FINISHED, m_engine.Refresh());
    Reload();
    EXPECT_EQ("Missing Locally", Cell("lost.txt", 1));
    Select({"lost.txt"});
    Command(ID_FILE_RESTORE_SELECTED);
    ASSERT_EQ(OPERATION_FINISHED, m_engine.WaitForEndOf("Restore"));
    EXPECT_EQ("lost bytes", CTestTempFolder::ReadFile(m_data / "Docs\\lost.txt"));
    EXPECT_TRUE(PumpUntil([&] { return Cell("lost.txt", 1) == "Backed Up"; }));

    // Restore Selected To writes into the chosen folder.
    ASSERT_EQ(OPERATION_FINISHED, m_engine.Refresh());
    m_data.Folder("elsewhere");
    m_view.m_strRestoreFolder = m_data / "elsewhere";
    Select({"other.txt"});
    Command(ID_FILE_RESTORE_SELECTED_TO);
    ASSERT_EQ(OPERATION_FINISHED, m_engine.WaitForEndOf("Restore"));
    const VkeTest::FileTree restored = VkeTest::ReadTree(m_data / "elsewhere\\");
    ASSERT_EQ(1u, restored.size());
    EXPECT_EQ("other", restored.begin()->second);

    // Remove asks first: No keeps the item, Yes takes it out of the engine's set.
    ASSERT_EQ(OPERATION_FINISHED, m_engine.Refresh());
    Select({"kept.txt"});
    EXPECT_TRUE(CommandAnswered(ID_FILE_REMOVE, IDNO).size() > 0);
    Pump();
    EXPECT_EQ("Backed Up", Cell("kept.txt", 1));
    Select({"kept.txt"});
    const std::vector<std::string> texts = CommandAnswered(ID_FILE_REMOVE, IDYES);
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(),
                                     "Removing files will exclude them from backup.\nLocal copies will remain.\n\n"
                                     "Are you sure you want to remove selected files from backup set?"));
    EXPECT_TRUE(PumpUntil([&] { return Cell("kept.txt", 1) == "<none>"; }));
    EXPECT_EQ("kept", CTestTempFolder::ReadFile(m_data / "Docs\\kept.txt"));
    const CStaticProperties set = m_engine.Set();
    EXPECT_EQ(set.source.m_lstRoots.size(), m_engine.Client().m_props.source.m_lstRoots.size());
    SourceList lstFiles, lstFolders;
    ASSERT_EQ(1u, set.source.m_lstRoots.size());
    set.source.m_lstRoots.front().EnumChildren(lstFiles, lstFolders, true);
    for (const SourceInfo& file : lstFiles)
        EXPECT_NE("kept.txt", file.strName);
    Driver::SaveScreenshot(m_host.m_hWnd, "set_view_after_commands");
}

// The engine refuses a restore, a removal or a backup of the selection while an operation runs: the user is told that nothing
// was applied and the view shows the set as the engine holds it.
TEST_F(BackupSetViewWindow, RequestsTheBusyEngineRefusesAreReportedAndTheSetReadAgain)
{
    m_data.File("Docs\\a.txt", "alpha");
    CSilentFtpPeer server;
    HostInfo host;
    host.nProtocol = HostInfo::PROTOCOL_FTP;
    host.strHost = "127.0.0.1";
    host.nPort = server.Port();
    host.strUser = "nobody";
    host.strPassword = "secret";
    host.strFolder = "/";
    m_engine.UseSet({m_data / "Docs"}, host);
    OpenView();
    ASSERT_EQ((std::vector<std::string>{"Docs"}), Names());
    ASSERT_EQ(ERR_OK, m_engine.RequestWhenIdle(KernelCommand::StartBackup, CBackupFilter()));
    ASSERT_TRUE(
        VkeTest::WaitFor([&] { return m_engine.Status().nState == OPERATION_BACKUP; }, VkeTest::START_TIMEOUT_MS))
        << "the backup did not start: " << m_engine.Status().strStatus;

    const std::string strRefused = "The backup engine did not accept the request, so nothing was applied.";
    auto isRefusal = [&](const std::vector<std::string>& texts) {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& strText) { return strText.rfind(strRefused, 0) == 0; });
    };
    ASSERT_EQ(OPERATION_BACKUP, m_engine.Status().nState) << "the silent server no longer holds the engine";
    Select({"Docs"});
    std::vector<std::string> confirmTexts, refusalTexts;
    std::thread answer([&] {
        confirmTexts = Driver::AnswerMessageBox(m_host.m_hWnd, IDYES);
        refusalTexts = Driver::AnswerMessageBox(m_host.m_hWnd, IDOK);
    });
    Command(ID_FILE_REMOVE);
    answer.join();
    EXPECT_FALSE(isRefusal(confirmTexts));
    EXPECT_TRUE(isRefusal(refusalTexts)) << ::testing::PrintToString(refusalTexts);
    // The engine kept its set, and so does the view's copy and list.
    EXPECT_EQ(1u, m_engine.Set().source.m_lstRoots.size());
    EXPECT_EQ(1u, m_engine.Client().m_props.source.m_lstRoots.size());
    EXPECT_EQ((std::vector<std::string>{"Docs"}), Names());

    ASSERT_EQ(OPERATION_BACKUP, m_engine.Status().nState) << "the silent server no longer holds the engine";
    Select({"Docs"});
    const std::vector<std::string> restoreTexts = CommandAnswered(ID_FILE_RESTORE_SELECTED, IDOK);
    EXPECT_TRUE(isRefusal(restoreTexts)) << ::testing::PrintToString(restoreTexts);
    Driver::SaveScreenshot(m_host.m_hWnd, "set_view_refused");

    ASSERT_EQ(OPERATION_BACKUP, m_engine.Status().nState) << "the silent server no longer holds the engine";
    Select({"Docs"});
    const std::vector<std::string> backupTexts = CommandAnswered(ID_FILE_BACKUP_SELECTED, IDOK);
    EXPECT_TRUE(isRefusal(backupTexts)) << ::testing::PrintToString(backupTexts);

    server.Close();
    m_engine.Request(KernelCommand::StopBackup, true);
    EXPECT_NE(-1, m_engine.WaitForEndOf("Backup"));
}

// A listing taken while the engine refreshes the folder shows the refresh's outcome once it has one,
// without a poll that tells of it: a refresh shorter than the polls' interval passes unseen, and the
// refresh after a backup ends with the backup's outcome, so the engine's status reads as before it.
TEST_F(BackupSetViewScripted, AListingTakenDuringARefreshIsReadAgainUntilItHasTheOutcome)
{
    m_scripted.Reply(ListingBytes({FolderRecord("Docs", FILE_STATE_REFRESHING)}));
    m_scripted.Reply(ListingBytes({FolderRecord("Docs", FILE_STATE_REFRESHING)}));
    m_scripted.Reply(ListingBytes({FolderRecord("Docs", FILE_STATE_BACKED_UP)}));
    Connect();
    OpenView(&m_client);
    ASSERT_EQ("Refreshing", Cell("Docs", 1));
    EXPECT_TRUE(PumpUntil([&] { return Cell("Docs", 1) == "Backed Up"; }, VkeTest::START_TIMEOUT_MS))
        << Cell("Docs", 1);
    // Once it has the outcome, no further reading is due.
    EXPECT_FALSE(::KillTimer(m_view.m_hWnd, CBackupSetView::kReloadTimer));
}
