// The real "vk.exe" with the real "vke.exe": the backup-set view as a user drives it. A local file
// deleted shows "Missing Locally" and Restore Selected brings it back; Remove From Backup Set
// takes an item out of the engine's set; a folder of 10,000 files; the names and the other cells
// whole in the window as it first opens. Rows are read across the
// process boundary as another program reads them.

#include "PictureColours.h"
#include "VkAgreement.h"
#include "VkSession.h"
#include "tests/support/TempFolder.h"
#include "gui/app/MainFrameIds.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace VkeTest;

namespace
{
typedef CWindowDriver Driver;
const UINT kViewRefresh = ID_VIEW_REFRESH;
const UINT kRestoreSelected = ID_FILE_RESTORE_SELECTED;
const UINT kRemoveFromSet = ID_FILE_REMOVE;
const int kListId = 1234;
const int kPathId = 1235;

class VkSetView : public VkSession
{
protected:
    VkSetView() : m_scratch("vksetview") {}

    void SetUp() override
    {
        VkSession::SetUp();
        m_scratch.Folder("store");
    }

    // The engine with a set of the folder "data", refreshed (and backed up when asked).
    void StartEngine(bool bBackup)
    {
        CStaticProperties props;
        props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        props.host.strFolder = m_scratch.Path("store\\");
        ASSERT_EQ(ERR_OK, props.source.AddRoot(m_scratch.Path("data"), false));
        StartEngineWithSet(props);
        if (HasFatalFailure() || !bBackup)
            return;
        CClient client;
        Connect(client);
        ASSERT_TRUE(WaitFor([&] { return StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()) == ERR_OK; },
                            START_TIMEOUT_MS));
        ASSERT_EQ(6, WaitForEndOf(client, "Backup"));
    }
    void StartVk()
    {
        StartVkFrame();
        if (HasFatalFailure())
            return;
        m_hList = Driver::FindChildById(m_hFrame, kListId);
        m_hPath = Driver::FindChildById(m_hFrame, kPathId);
        ASSERT_NE(nullptr, m_hList);
        ASSERT_NE(nullptr, m_hPath);
        ASSERT_TRUE(WaitFor([&] { return Names() == std::vector<std::string>{"data"}; }, START_TIMEOUT_MS));
    }
    std::vector<std::string> Names() { return Driver::ReadListItems(m_hList, 0); }
    std::string State(const std::string& strName)
    {
        const std::vector<std::string> names = Names();
        const auto it = std::find(names.begin(), names.end(), strName);
        if (it == names.end())
            return "<none>";
        const std::vector<std::string> states = Driver::ReadListItems(m_hList, 1);
        return (size_t)(it - names.begin()) < states.size() ? states[it - names.begin()] : "<none>";
    }
    // Types the path into the path box and confirms it with Enter.
    void Open(const std::string& strPath)
    {
        const HWND hEdit = (HWND)::SendMessageA(m_hPath, CBEM_GETEDITCONTROL, 0, 0);
        ASSERT_NE(nullptr, hEdit);
        ::SendMessageA(hEdit, WM_SETTEXT, 0, (LPARAM)strPath.c_str());
        Driver::PressKey(hEdit, VK_RETURN);
    }
    bool Select(const std::string& strName)
    {
        const std::vector<std::string> names = Names();
        const auto it = std::find(names.begin(), names.end(), strName);
        if (it == names.end())
            return false;
        CRemoteBuffer buffer(m_hList, sizeof(LVITEMA));
        LVITEMA item = {};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        return buffer.Write(0, &item, sizeof(item)) && buffer.Send(LVM_SETITEMSTATE, (WPARAM)(it - names.begin())) != 0;
    }
    std::string Cell(int nItem, int nColumn)
    {
        const size_t nTextSize = 260;
        CRemoteBuffer buffer(m_hList, sizeof(LVITEMA) + nTextSize);
        LVITEMA item = {};
        item.iSubItem = nColumn;
        item.pszText = static_cast<char*>(buffer.At(sizeof(LVITEMA)));
        item.cchTextMax = (int)nTextSize;
        char szText[nTextSize] = "";
        if (!buffer.Write(0, &item, sizeof(item)) || !buffer.Write(sizeof(item), szText, 1))
            return std::string();
        buffer.Send(LVM_GETITEMTEXTA, (WPARAM)nItem);
        buffer.Read(sizeof(item), szText, nTextSize);
        szText[nTextSize - 1] = '\0';
        return szText;
    }
    void Command(UINT nCommand) { ::PostMessageA(m_hFrame, WM_COMMAND, nCommand, 0); }
    // The width of the text in the list's own font, as vk measures it.
    int TextWidth(const std::string& strText)
    {
        CRemoteBuffer buffer(m_hList, strText.size() + 1);
        if (!buffer.Write(0, strText.c_str(), strText.size() + 1))
            return -1;
        return (int)buffer.Send(LVM_GETSTRINGWIDTHA, 0);
    }
    int ColumnWidth(int nColumn) { return (int)::SendMessageA(m_hList, LVM_GETCOLUMNWIDTH, nColumn, 0); }
    // The cells of these rows that do not show whole in their columns, and columns that reach past
    // the list's right edge (the list scrolls sideways, and a vertical scroll bar covers a cell's
    // end): "" when every cell shows whole.
    std::string FindCutCells(const std::vector<int>& rows)
    {
        const int kIcon = 16;   // the row's icon before the first column's text
        const int kInset = 4;   // a cell's text starts this far inside it
        const HWND hHeader = (HWND)::SendMessageA(m_hList, LVM_GETHEADER, 0, 0);
        const int nColumns = (int)::SendMessageA(hHeader, HDM_GETITEMCOUNT, 0, 0);
        std::string strCut;
        int nRowWidth = 0;
        for (int nColumn = 0; nColumn < nColumns; ++nColumn)
        {
            nRowWidth += ColumnWidth(nColumn);
            for (int nItem : rows)
            {
                const std::string strText = Cell(nItem, nColumn);
                const int nRoom = ColumnWidth(nColumn) - kInset - (nColumn == 0 ? kIcon : 0);
                if (nRoom < TextWidth(strText))
                    strCut += "\"" + strText + "\" in column " + std::to_string(nColumn) + "; ";
            }
        }
        RECT rcList = {};
        ::GetClientRect(m_hList, &rcList);
        if (nRowWidth > rcList.right)
            strCut += "the columns take " + std::to_string(nRowWidth) + " px of " + std::to_string(rcList.right);
        return strCut;
    }

    CTestTempFolder m_scratch;
    HWND m_hList = nullptr;
    HWND m_hPath = nullptr;
};

}   // namespace

TEST_F(VkSetView, MissingLocallyIsRestoredAndRemovedItemsLeaveTheSet)
{
    m_scratch.File("data\\keep.txt", "keep");
    m_scratch.File("data\\lost.txt", "lost bytes");
    m_scratch.File("data\\sub\\deep.txt", "deep");
    StartEngine(true);
    StartVk();
    Open(m_scratch.Path("data"));
    ASSERT_TRUE(WaitFor(
        [&] {
        return Names() == std::vector<std::string>{"sub", "keep.txt", "lost.txt"};
        },
        START_TIMEOUT_MS));
    EXPECT_EQ("Backed Up", State("lost.txt"));
    EXPECT_EQ("", PictureColours::FindUnpaintedBlock(m_hFrame)) << "unpainted in vk_set_view_backed_up";
    Driver::SaveScreenshot(m_hFrame, "vk_set_view_backed_up");

    ASSERT_TRUE(::DeleteFileA(m_scratch.Path("data\\lost.txt").c_str()));
    Command(kViewRefresh);
    ASSERT_TRUE(WaitFor([&] { return State("lost.txt") == "Missing Locally"; }, OPERATION_TIMEOUT_MS));
    // The row shows while the refresh still runs: the picture waits for its end, with the status
    // bar, the rows and the log's summary of the refresh as the engine left them.
    {
        CClient client;
        Connect(client);
        std::string strWhy;
        EXPECT_TRUE(VkAgreement::WaitForVkToAgree(client, m_hFrame, m_scratch.Path("data"), &strWhy)) << strWhy;
    }
    const HWND hLog = Driver::FindChild(m_hFrame, "RICHEDIT", nullptr);
    EXPECT_TRUE(WaitFor([&] { return Driver::ReadText(hLog).find("1 files are locally missing.") != std::string::npos; },
                        OPERATION_TIMEOUT_MS))
        << Driver::ReadText(hLog);
    EXPECT_EQ("", PictureColours::FindUnpaintedBlock(m_hFrame)) << "unpainted in vk_set_view_missing_locally";
    Driver::SaveScreenshot(m_hFrame, "vk_set_view_missing_locally");

    ASSERT_TRUE(Select("lost.txt"));
    Command(kRestoreSelected);
    ASSERT_TRUE(
        WaitFor([&] { return CTestTempFolder::Exists(m_scratch.Path("data\\lost.txt")); }, OPERATION_TIMEOUT_MS));
    EXPECT_TRUE(WaitFor([&] { return State("lost.txt") == "Backed Up"; }, OPERATION_TIMEOUT_MS));
    EXPECT_EQ("lost bytes", CTestTempFolder::ReadFile(m_scratch.Path("data\\lost.txt")));

    ASSERT_TRUE(Select("keep.txt"));
    std::vector<std::string> texts;
    for (int nTry = 0; nTry < 3 && texts.empty(); ++nTry)   // the restore may still be ending
    {
        Command(kRemoveFromSet);
        texts = Driver::AnswerMessageBox(m_hFrame, IDYES);
    }
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(),
                                     "Removing files will exclude them from backup.\nLocal copies will remain.\n\n"
                                     "Are you sure you want to remove selected files from backup set?"));
    EXPECT_TRUE(WaitFor([&] { return State("keep.txt") == "<none>"; }, OPERATION_TIMEOUT_MS));
    EXPECT_EQ("keep", CTestTempFolder::ReadFile(m_scratch.Path("data\\keep.txt")));
    EXPECT_EQ("", PictureColours::FindUnpaintedBlock(m_hFrame)) << "unpainted in vk_set_view_removed";
    Driver::SaveScreenshot(m_hFrame, "vk_set_view_removed");
}

TEST_F(VkSetView, AFolderOfTenThousandFiles)
{
    const int kFiles = 10000;
    m_scratch.Folder("data\\big");
    for (int n = 0; n < kFiles; ++n)
    {
        char szName[64];
        std::snprintf(szName, sizeof(szName), "data\\big\\file%05d.dat", n);
        CTestTempFolder::WriteFile(m_scratch.Path(szName), szName);
    }
    StartEngine(false);
    StartVk();
    Open(m_scratch.Path("data\\big"));
    ASSERT_TRUE(WaitFor([&] { return ::SendMessageA(m_hList, LVM_GETITEMCOUNT, 0, 0) == kFiles; }, START_TIMEOUT_MS));
    Driver::WaitForPainted(m_hFrame);
    // Two rows read across the processes: all of them would take minutes under the emulator.
    EXPECT_EQ("file00000.dat", Cell(0, 0));
    EXPECT_EQ("file09999.dat", Cell(kFiles - 1, 0));
    EXPECT_EQ("Missing in Backup", Cell(0, 1));
    // Beside the vertical scroll bar, with no run to show a time of: the empty column gives way.
    EXPECT_EQ("", Cell(0, 3)) << "the set was never backed up";
    EXPECT_EQ("", FindCutCells({0, kFiles - 1}));
    EXPECT_EQ("", PictureColours::FindUnpaintedBlock(m_hFrame)) << "unpainted in vk_set_view_10000_files";
    Driver::SaveScreenshot(m_hFrame, "vk_set_view_10000_files");
}

// In the main window as it first opens, beside a state, two dates (one of them empty before the
// first backup) and a size, a file's usual name shows whole, and so does every other cell, with no
// sideways scrolling.
TEST_F(VkSetView, AUsualNameAndEveryOtherCellShowWholeAtTheFirstSize)
{
    const std::vector<std::string> names = {"Big & Heavy.bin", "IMG_1234.JPG", "readme.txt"};
    for (const std::string& strName : names)
        m_scratch.File("data\\" + strName, std::string(40000, 'b'));
    StartEngine(false);
    StartVk();
    Open(m_scratch.Path("data"));
    ASSERT_TRUE(WaitFor([&] { return Names() == names; }, START_TIMEOUT_MS)) << ::testing::PrintToString(Names());
    Driver::WaitForPainted(m_hFrame);
    Driver::SaveScreenshot(m_hFrame, "vk_set_view_names_whole");

    const HWND hHeader = (HWND)::SendMessageA(m_hList, LVM_GETHEADER, 0, 0);
    const int nColumns = (int)::SendMessageA(hHeader, HDM_GETITEMCOUNT, 0, 0);
    ASSERT_EQ(5, nColumns) << "Name, State, Last Modified, Last Run Time, Size";
    // A cell's text starts 4 px inside it; in the first column after the row's icon as well.
    const int kIcon = 16;
    const int kInset = 4;
    int nRow = 0;
    for (int nColumn = 0; nColumn < nColumns; ++nColumn)
    {
        nRow += ColumnWidth(nColumn);
        for (size_t nItem = 0; nItem < names.size(); ++nItem)
        {
            const std::string strText = Cell((int)nItem, nColumn);
            const int nRoom = ColumnWidth(nColumn) - kInset - (nColumn == 0 ? kIcon : 0);
            EXPECT_GE(nRoom, TextWidth(strText)) << "\"" << strText << "\" is cut in column " << nColumn;
        }
    }
    EXPECT_EQ("", Cell(0, 3)) << "the set was never backed up";
    RECT rcList = {};
    ::GetClientRect(m_hList, &rcList);
    EXPECT_LE(nRow, rcList.right) << "the list scrolls sideways";
    EXPECT_EQ(0, ::GetWindowLongA(m_hList, GWL_STYLE) & WS_HSCROLL);
}

// In a folder of more rows than the list shows, whose vertical scroll bar takes room, the names,
// states, dates and sizes show whole with no sideways scrolling: the Last Run Time column, empty
// before the first backup, gives the room.
TEST_F(VkSetView, EveryCellShowsWholeInAFolderOfMoreRowsThanTheListShows)
{
    const int kRows = 45;
    for (int nFile = 0; nFile < kRows; ++nFile)
        m_scratch.File("data\\IMG_" + std::to_string(1200 + nFile) + ".JPG", std::string(5000 + nFile * 37, 'p'));
    std::vector<int> rows;
    for (int nRow = 0; nRow < kRows; ++nRow)
        rows.push_back(nRow);
    StartEngine(false);
    StartVk();
    Open(m_scratch.Path("data"));
    ASSERT_TRUE(WaitFor([&] { return Names().size() == (size_t)kRows; }, START_TIMEOUT_MS)) << Names().size();
    Driver::WaitForPainted(m_hFrame);
    EXPECT_EQ("", Cell(0, 3)) << "the set was never backed up";
    EXPECT_TRUE(WaitFor([&] { return FindCutCells(rows).empty(); }, START_TIMEOUT_MS)) << FindCutCells(rows);
    EXPECT_EQ(0, ::GetWindowLongA(m_hList, GWL_STYLE) & WS_HSCROLL);
    Driver::SaveScreenshot(m_hFrame, "vk_set_view_45_rows");
}
