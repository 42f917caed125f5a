#pragma once
// Driving the real "vk.exe" main window from the test's process: its toolbar, status bar, log pane
// and task panel found, clicks posted as the mouse gives them, the task panel's links located,
// and the waits on what the window shows.

#include "VkSession.h"
#include "gui/app/CommandImages.h"
#include "gui/app/MainFrameIds.h"
#include "gui/app/OperationStatusPoller.h"
#include "gui/app/StatusPads.h"
#include "gui/app/TaskPanel.h"
#include "gui/app/vk/VkResource.h"
#include "tests/gui/wizard/PostedMessages.h"
#include "ui/Geometry.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace VkMainWindowDriving
{
using namespace VkeTest;

const UINT kFileBackup = ID_FILE_BACKUP;
const UINT kFileStop = ID_FILE_STOP;
const UINT kFileProperties = ID_FILE_PROPERTIES;
const int kTaskPanelId = 555;
const char kSheetTitle[] = "Backup Properties";

inline HWND FindChildOfClass(HWND hParent, const char* pszClass)
{
    return CWindowDriver::FindChild(hParent, pszClass, nullptr);
}

// The whole text of a window that takes in lines as it is read (the log pane).
inline std::string ReadLongText(HWND hWnd)
{
    return CWindowDriver::ReadText(hWnd);
}

inline size_t CountOf(const std::string& strText, const std::string& strPart)
{
    size_t nCount = 0;
    for (size_t nPos = strText.find(strPart); nPos != std::string::npos; nPos = strText.find(strPart, nPos + 1))
        ++nCount;
    return nCount;
}

// The files below the destination whose relative path ends in the source's: the backed-up copy of
// each source file, by the source's relative path.
inline FileTree CopiesOf(const FileTree& source, const FileTree& stored)
{
    FileTree copies;
    for (const auto& file : source)
        for (const auto& copy : stored)
            if (copy.first.size() >= file.first.size() + 1 &&
                copy.first.compare(copy.first.size() - file.first.size(), std::string::npos, file.first) == 0 &&
                copy.first[copy.first.size() - file.first.size() - 1] == '\\')
                copies[file.first] = copy.second;
    return copies;
}

// A left click as the mouse gives it, posted to a window of another process.
inline void PostClick(HWND hWnd, POINT pt)
{
    const LPARAM lPos = MAKELPARAM(pt.x, pt.y);
    ::PostMessageA(hWnd, WM_MOUSEMOVE, 0, lPos);
    ::PostMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, lPos);
    ::PostMessageA(hWnd, WM_LBUTTONUP, 0, lPos);
}

inline bool ClickRemoteToolbarButton(HWND hToolBar, UINT nCommand)
{
    CRemoteBuffer buffer(hToolBar, sizeof(RECT));
    const LRESULT nIndex = ::SendMessageA(hToolBar, TB_COMMANDTOINDEX, nCommand, 0);
    RECT rc = {};
    if (!buffer.IsValid() || nIndex < 0 || !buffer.Send(TB_GETITEMRECT, (WPARAM)nIndex) ||
        !buffer.Read(0, &rc, sizeof(rc)))
        return false;
    CWindowDriver::PostToolbarClick(hToolBar, {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    return true;
}

// vk's task panel laid out here from the same set and status at the size of vk's panel: the same
// pads put the same texts and links at the same places. Shown, it lies over vk's panel, for a
// picture to compare with vk's.
class CLocalPads
{
public:
    CLocalPads() = default;
    CLocalPads(const CLocalPads&) = delete;
    CLocalPads& operator=(const CLocalPads&) = delete;
    ~CLocalPads()
    {
        if (m_host.m_hWnd != nullptr)
            m_host.DestroyWindow();
    }

    bool Create(HWND hRemotePanel, const CStaticProperties& props, const COperationStatus& status, bool bShown = false)
    {
        CRect rcRemote;
        ::GetClientRect(hRemotePanel, &rcRemote);
        POINT ptOrigin = {0, 0};
        if (bShown)
            ::ClientToScreen(hRemotePanel, &ptOrigin);
        const CRect rcHost(ptOrigin.x, ptOrigin.y, ptOrigin.x + rcRemote.Width(), ptOrigin.y + rcRemote.Height());
        if (!m_host.CreateEx(bShown ? WS_EX_TOPMOST | WS_EX_TOOLWINDOW : 0, RegisterWindowClass(0), "pads",
                             bShown ? WS_POPUP | WS_VISIBLE : WS_POPUP, rcHost, nullptr, 0))
            return false;
        if (!m_panel.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, rcRemote.Width(), rcRemote.Height()),
                            &m_host, 1))
            return false;
        m_panel.SetImage(161);
        // A link with a picture is higher than one without: the pictures of vk's own table.
        InitCommandImages(IDB_MENU_IMAGES, IDB_MENU_IMAGES_DISABLED);
        m_nSummary = m_panel.AddGroup("Backup Summary");
        const int nStatus = m_panel.AddGroup("Backup Status");
        FillSummaryPad(m_panel, m_nSummary, status, props);
        FillStatusPad(m_panel, nStatus, status, SelectionOffer::Nothing);
        m_panel.Refresh();
        return true;
    }
    HWND Host() const { return m_host.m_hWnd; }
    CTaskPanel& Panel() { return m_panel; }
    const TaskGroup& Summary() const { return m_panel.GetGroups()[m_nSummary]; }

private:
    CWnd m_host;
    CTaskPanel m_panel;
    int m_nSummary = -1;
};

// Where the status pad's link lies in vk's task panel.
inline bool FindPadLink(HWND hRemotePanel, const CStaticProperties& props, const COperationStatus& status, int nCommand,
                        POINT& ptLink)
{
    CLocalPads pads;
    RECT rc = {};
    if (!pads.Create(hRemotePanel, props, status) || !pads.Panel().GetItemRect(nCommand, &rc))
        return false;
    ptLink = {rc.left + 8, (rc.top + rc.bottom) / 2};
    return true;
}

// The display's pixels of the rectangle of the window (client coordinates) as it shows them once
// the window's pending paints are done, nothing painted anew: a part that nothing redrew is seen as
// it was left. Empty when the window did not finish painting.
inline std::vector<DWORD> CaptureClientPart(HWND hWnd, RECT rc)
{
    std::vector<DWORD> pixels;
    if (!CWindowDriver::WaitForPainted(hWnd))
        return pixels;
    ::MapWindowPoints(hWnd, nullptr, reinterpret_cast<POINT*>(&rc), 2);
    CWindowDriver::CaptureDisplay(rc, pixels);
    return pixels;
}

// The texts of vk's summary pad as they should look for the set and the status, captured from the
// screen as vk's are. rcTexts: the summary group's texts in the panel, below its caption and above
// its links (whose pictures come from vk's own lists).
inline std::vector<DWORD> ExpectedSummary(HWND hRemotePanel, const CStaticProperties& props,
                                          const COperationStatus& status, RECT& rcTexts,
                                          const char* pszPicture = "vk_properties_expected_pads")
{
    CLocalPads pads;
    if (!pads.Create(hRemotePanel, props, status, true))
        return {};
    const TaskGroup& group = pads.Summary();
    const auto separator = std::find_if(group.lstItems.begin(), group.lstItems.end(),
                                        [](const TaskItem& item) { return item.nKind == TaskItemKind::Separator; });
    if (separator == group.lstItems.end())
        return {};
    rcTexts = group.rcGroup;
    rcTexts.top = group.rcHeader.bottom;
    rcTexts.bottom = separator->rcItem.top;
    const std::vector<DWORD> pixels = CaptureClientPart(pads.Panel().m_hWnd, rcTexts);
    CWindowDriver::SaveScreenshot(pads.Host(), pszPicture);
    return pixels;
}

// Waits until vk's summary pad shows what ExpectedSummary draws for the set and the status that
// readStatus gives at each look: an engine may move on by itself (it refreshes a changed set), and
// vk's pad follows it.
inline bool WaitForSummaryPad(HWND hRemotePanel, const CStaticProperties& props,
                              const std::function<COperationStatus()>& readStatus,
                              const char* pszPicture = "vk_properties_expected_pads")
{
    RECT rcTexts = {};
    return WaitFor(
        [&] {
        const std::vector<DWORD> expected = ExpectedSummary(hRemotePanel, props, readStatus(), rcTexts, pszPicture);
        return !expected.empty() && expected == CaptureClientPart(hRemotePanel, rcTexts);
        },
        START_TIMEOUT_MS);
}

// Waits until vk's summary pad shows what ExpectedSummary draws for the set and the status.
inline bool WaitForSummaryPad(HWND hRemotePanel, const CStaticProperties& props, const COperationStatus& status,
                              const char* pszPicture = "vk_properties_expected_pads")
{
    return WaitForSummaryPad(hRemotePanel, props, [&] { return status; }, pszPicture);
}

// The rows of a picture of nWidth pixels that hold a pixel far from the picture's most common
// colour (its background): the rows of its texts, bars and lines.
inline int CountMarkedRows(const std::vector<DWORD>& pixels, int nWidth)
{
    if (nWidth <= 0 || pixels.empty())
        return 0;
    std::map<DWORD, size_t> counts;
    for (DWORD dwPixel : pixels)
        ++counts[dwPixel & 0xFFFFFF];
    const DWORD dwBack = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                             return a.second < b.second;
                         })->first;
    const auto distance = [](DWORD a, DWORD b) {
        return std::abs((int)((a >> 16) & 0xFF) - (int)((b >> 16) & 0xFF)) +
               std::abs((int)((a >> 8) & 0xFF) - (int)((b >> 8) & 0xFF)) + std::abs((int)(a & 0xFF) - (int)(b & 0xFF));
    };
    int nRows = 0;
    for (size_t nRow = 0; (nRow + 1) * (size_t)nWidth <= pixels.size(); ++nRow)
        for (size_t x = 0; x < (size_t)nWidth; ++x)
            if (distance(pixels[nRow * nWidth + x] & 0xFFFFFF, dwBack) > 200)
            {
                ++nRows;
                break;
            }
    return nRows;
}

// The captions of vk's pads whose body shows (next to) nothing: the bodies as the pads lay them
// out for the set and the status, each of which must show a few lines. "" when all show theirs.
inline std::string FindBlankPads(HWND hRemotePanel, const CStaticProperties& props, const COperationStatus& status)
{
    const int kFewLines = 24;
    CLocalPads pads;
    if (!pads.Create(hRemotePanel, props, status))
        return "no pads to compare with";
    std::string strBlank;
    for (const TaskGroup& group : pads.Panel().GetGroups())
    {
        const RECT rcBody = {group.rcGroup.left + 1, group.rcHeader.bottom, group.rcGroup.right - 1,
                             group.rcGroup.bottom - 1};
        const int nRows = CountMarkedRows(CaptureClientPart(hRemotePanel, rcBody), rcBody.right - rcBody.left);
        if (group.bExpanded && nRows < kFewLines)
            strBlank += std::string(strBlank.empty() ? "" : ", ") + group.strCaption.GetString() + " (" +
                        std::to_string(nRows) + " rows)";
    }
    return strBlank;
}

}   // namespace VkMainWindowDriving

using namespace VkMainWindowDriving;

class VkMainWindow : public VkSession
{
protected:
    // Starts vk.exe of the build and waits for its painted frame and idle commands.
    void StartVk()
    {
        StartVkFrame();
        if (HasFatalFailure())
            return;
        m_hToolBar = FindChildOfClass(m_hFrame, TOOLBARCLASSNAMEA);
        m_hStatusBar = FindChildOfClass(m_hFrame, STATUSCLASSNAMEA);
        m_hLog = FindChildOfClass(m_hFrame, "RICHEDIT");
        m_hTasks = CWindowDriver::FindChildById(m_hFrame, kTaskPanelId);
        ASSERT_NE(nullptr, m_hToolBar);
        ASSERT_NE(nullptr, m_hLog);
        ASSERT_NE(nullptr, m_hTasks);
        ASSERT_TRUE(WaitForIdleCommands());
    }
    DWORD CloseVk()
    {
        ::PostMessageA(m_hFrame, WM_CLOSE, 0, 0);
        return m_vk.Wait(END_TIMEOUT_MS);
    }

    bool IsToolEnabled(UINT nCommand)
    {
        return (CWindowDriver::ReadToolbarButtonState(m_hToolBar, nCommand) & TBSTATE_ENABLED) != 0;
    }
    // Backup and Properties enabled, Stop not: the view saw the engine idle.
    bool WaitForIdleCommands()
    {
        return WaitFor(
            [&] { return IsToolEnabled(kFileBackup) && IsToolEnabled(kFileProperties) && !IsToolEnabled(kFileStop); },
            OPERATION_TIMEOUT_MS);
    }
    bool WaitForLog(const std::string& strPart, size_t nCount = 1)
    {
        return WaitFor([&] { return CountOf(ReadLongText(m_hLog), strPart) >= nCount; }, OPERATION_TIMEOUT_MS);
    }
    // Whether the pane shows each part, in this order. A pane that finds much new log at once
    // shows its last screen first and puts the older lines in above it with its next ticks, so an
    // operation's last line can show before its first: a check of the lines between waits for both.
    bool WaitForLogInOrder(const std::vector<std::string>& parts)
    {
        return WaitFor(
            [&] {
            const std::string strLog = ReadLongText(m_hLog);
            size_t nAt = 0;
            for (const std::string& strPart : parts)
                if ((nAt = strLog.find(strPart, nAt)) == std::string::npos)
                    return false;
            return true;
            },
            OPERATION_TIMEOUT_MS);
    }
    bool WaitForTitle(const std::string& strTitle)
    {
        return WaitFor([&] { return CWindowDriver::ReadText(m_hFrame) == strTitle; }, OPERATION_TIMEOUT_MS);
    }

    // vk's message box, when one shows.
    HWND FindVkBox() { return FindWindowOf(Pid(), "#32770", "Vaultkeep"); }
    // Whether vk's thread takes messages again (in its own loop or a box's) within the road's
    // time limit, and not only once the machine's load lets it within a fixed moment.
    bool WaitForVkToAnswer()
    {
        DWORD_PTR nAnswer = 0;
        return ::SendMessageTimeoutA(m_hFrame, WM_NULL, 0, 0, SMTO_NORMAL, START_TIMEOUT_MS, &nAnswer) != 0;
    }
    // vk's message box, also before it shows: a box's own loop shows it only once vk's queue is
    // empty.
    HWND FindVkBoxMade()
    {
        return FindTopWindowOf(Pid(), [](HWND hWnd) {
            return CWindowDriver::ReadClassName(hWnd) == "#32770" && CWindowDriver::ReadText(hWnd) == "Vaultkeep";
        });
    }
    // Whether vk has taken every message posted to it before, in its own loop or in a box's: it
    // takes them in order, and a change posted to its log pane behind them is seen. A sent message
    // would not do: it overtakes the posted ones, and vk answers it also in the middle of a command,
    // while it waits for the engine (hence the operation's limit).
    bool WaitForVkToTakeWhatWasPosted() { return WaitForPostedMessages(m_hLog, OPERATION_TIMEOUT_MS); }
    // After a command that may ask or report something in a box: with bAsked, the box once it
    // shows; without, the box vk made by the time it took what was posted after the command (a
    // question or a report of a command comes before vk goes back to its loop, so none then means
    // none at all, however long the command took). The box's texts (none: empty), its picture
    // saved, the box answered with the button.
    std::vector<std::string> AnswerVkBox(bool bAsked, int nButton, const std::string& strPicture)
    {
        HWND hBox = nullptr;
        if (bAsked)
            WaitFor([&] { return (hBox = FindVkBox()) != nullptr; }, START_TIMEOUT_MS);
        else
        {
            EXPECT_TRUE(WaitForVkToTakeWhatWasPosted()) << "vk did not take the messages posted after the command";
            hBox = FindVkBoxMade();
            if (hBox != nullptr)
            {
                EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(hBox) != FALSE; }, START_TIMEOUT_MS))
                    << "vk's box was made and did not show";
            }
        }
        if (hBox == nullptr)
            return {};
        CWindowDriver::WaitForPainted(hBox);
        EXPECT_FALSE(CWindowDriver::SaveScreenshot(hBox, strPicture).empty()) << strPicture;
        const std::vector<std::string> texts = CWindowDriver::ReadChildTexts(hBox);
        CWindowDriver::Click(::GetDlgItem(hBox, nButton));
        return texts;
    }

    std::string StatePane() { return CWindowDriver::ReadStatusPane(m_hStatusBar, 1); }
    HWND WaitForSheet()
    {
        HWND hSheet = nullptr;
        WaitFor([&] { return (hSheet = FindWindowOf(Pid(), nullptr, kSheetTitle)) != nullptr; }, START_TIMEOUT_MS);
        return hSheet;
    }

    HWND m_hToolBar = nullptr;
    HWND m_hStatusBar = nullptr;
    HWND m_hLog = nullptr;
    HWND m_hTasks = nullptr;
};
