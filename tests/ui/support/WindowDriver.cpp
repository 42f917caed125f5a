#include "WindowDriver.h"

#include "PngWriter.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
struct TopSearch
{
    const char* pszClass;
    const char* pszTitle;
    HWND hFound;
    bool bShownOnly;
};

bool Matches(HWND hWnd, const char* pszClass, const char* pszText)
{
    if (pszClass && lstrcmpiA(CWindowDriver::ReadClassName(hWnd).c_str(), pszClass) != 0)
        return false;
    return !pszText || CWindowDriver::ReadText(hWnd) == pszText;
}

BOOL CALLBACK FindTopProc(HWND hWnd, LPARAM lParam)
{
    TopSearch* pSearch = reinterpret_cast<TopSearch*>(lParam);
    if ((pSearch->bShownOnly && !::IsWindowVisible(hWnd)) || !Matches(hWnd, pSearch->pszClass, pSearch->pszTitle))
        return TRUE;
    pSearch->hFound = hWnd;
    return FALSE;
}

struct ChildSearch
{
    const char* pszClass;
    const char* pszText;
    int nID;
    HWND hFound;
};

BOOL CALLBACK FindChildProc(HWND hWnd, LPARAM lParam)
{
    ChildSearch* pSearch = reinterpret_cast<ChildSearch*>(lParam);
    bool bMatch = pSearch->nID ? ::GetDlgCtrlID(hWnd) == pSearch->nID : Matches(hWnd, pSearch->pszClass, pSearch->pszText);
    if (!bMatch)
        return TRUE;
    pSearch->hFound = hWnd;
    return FALSE;
}

struct NewWindowSearch
{
    const std::vector<HWND>* pExcept;
    DWORD nProcessId;
    const char* pszClass;
    HWND hOwner;
    HWND hFound;
};

// Windows that the system shows by itself as the mouse moves or a list drops down: never the
// window that an action opened.
bool IsPassingPopup(HWND hWnd)
{
    const std::string strClass = CWindowDriver::ReadClassName(hWnd);
    for (const char* pszPassing : {"tooltips_class32", "#32768", "ComboLBox", "Auto-Suggest Dropdown", "SysShadow"})
        if (strClass == pszPassing)
            return true;
    return false;
}

// Whether hOwner's top-level window owns hWnd, directly or through a window of its own.
bool IsOwnedBy(HWND hWnd, HWND hOwner)
{
    const HWND hRoot = ::GetAncestor(hOwner, GA_ROOT);
    for (HWND hStep = ::GetWindow(hWnd, GW_OWNER); hStep != nullptr; hStep = ::GetWindow(hStep, GW_OWNER))
        if (hStep == hOwner || hStep == hRoot)
            return true;
    return false;
}

BOOL CALLBACK FindNewProc(HWND hWnd, LPARAM lParam)
{
    NewWindowSearch* pSearch = reinterpret_cast<NewWindowSearch*>(lParam);
    DWORD nProcess = 0;
    ::GetWindowThreadProcessId(hWnd, &nProcess);
    if (nProcess != pSearch->nProcessId || !::IsWindowVisible(hWnd))
        return TRUE;
    if (std::find(pSearch->pExcept->begin(), pSearch->pExcept->end(), hWnd) != pSearch->pExcept->end())
        return TRUE;
    if (pSearch->pszClass ? CWindowDriver::ReadClassName(hWnd) != pSearch->pszClass : IsPassingPopup(hWnd))
        return TRUE;
    if (pSearch->hOwner != nullptr && !IsOwnedBy(hWnd, pSearch->hOwner))
        return TRUE;
    pSearch->hFound = hWnd;
    return FALSE;
}

std::string WithoutAmpersands(const char* pszText)
{
    std::string strText;
    for (const char* p = pszText; *p && *p != '\t'; ++p)
        if (*p != '&')
            strText += *p;
    return strText;
}

int FindMenuItem(HMENU hMenu, const std::string& strText)
{
    int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; ++i)
    {
        char szText[256] = "";
        ::GetMenuStringA(hMenu, i, szText, sizeof(szText), MF_BYPOSITION);
        if (WithoutAmpersands(szText) == strText)
            return i;
    }
    return -1;
}

const size_t kTextSize = 1024;
// No window of the tests holds a text this long: a window that claims one fails its reads.
const size_t kLongestText = 64 * 1024 * 1024;

// A structure followed by a text buffer in the target, the text read back as a string.
template <class T>
std::string ReadRemoteText(CRemoteBuffer& buffer, T& item, UINT message, WPARAM wParam)
{
    item.pszText = static_cast<char*>(buffer.At(sizeof(T)));
    item.cchTextMax = (int)kTextSize;
    char szText[kTextSize] = "";
    if (!buffer.Write(0, &item, sizeof(item)) || !buffer.Write(sizeof(T), szText, 1))
        return std::string();
    buffer.Send(message, wParam);
    buffer.Read(sizeof(T), szText, sizeof(szText));
    szText[kTextSize - 1] = '\0';
    return szText;
}

void ReadTreeLevel(HWND hTree, CRemoteBuffer& buffer, HTREEITEM hItem, int nDepth, std::vector<std::string>& items)
{
    for (; hItem; hItem = TreeView_GetNextSibling(hTree, hItem))
    {
        TVITEMA item = {};
        item.mask = TVIF_TEXT;
        item.hItem = hItem;
        items.push_back(std::string(nDepth * 2, ' ') +
                        ReadRemoteText(buffer, item, TVM_GETITEMA, 0));
        ReadTreeLevel(hTree, buffer, TreeView_GetChild(hTree, hItem), nDepth + 1, items);
    }
}

// A thread that has just left a long wait counts as hung for a moment: every send waits for
// the answer within the limit instead of giving up at once.
LRESULT SendWithTimeout(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR nResult = 0;
    if (!::SendMessageTimeoutA(hWnd, message, wParam, lParam, SMTO_NORMAL, CWindowDriver::kSendTimeout, &nResult))
        return 0;
    return (LRESULT)nResult;
}

// The window and all its descendants.
std::vector<HWND> WindowAndDescendants(HWND hWnd)
{
    std::vector<HWND> windows{hWnd};
    ::EnumChildWindows(hWnd, [](HWND hChild, LPARAM lParam) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hChild);
        return TRUE;
    }, (LPARAM)&windows);
    return windows;
}

bool HasPendingPaint(HWND hWnd)
{
    for (HWND hEach : WindowAndDescendants(hWnd))
        if (::IsWindowVisible(hEach) && ::GetUpdateRect(hEach, nullptr, FALSE))
            return true;
    return false;
}

// The shown windows that hold a part to paint, each with its class, id and that part, for the
// failure of a picture: the window that never paints is the fault.
std::string DescribePendingPaints(HWND hWnd)
{
    std::string strPending;
    for (HWND hEach : WindowAndDescendants(hWnd))
    {
        RECT rc = {};
        if (!::IsWindowVisible(hEach) || !::GetUpdateRect(hEach, &rc, FALSE))
            continue;
        char szPart[160] = "";
        std::snprintf(szPart, sizeof(szPart), " %p (%s, id %d) at (%ld, %ld, %ld, %ld);", (void*)hEach,
                      CWindowDriver::ReadClassName(hEach).c_str(), ::GetDlgCtrlID(hEach), rc.left, rc.top,
                      rc.right, rc.bottom);
        strPending += szPart;
    }
    return strPending;
}

// Wine hands what a thread painted to the X server only when that thread finds its queue empty,
// and a window the server maps after that (an expose) is handed over again only at the thread's
// next look: the test thread looks twice, for the windows it owns, before each picture.
void ShowWhatThisThreadPainted()
{
    MSG msg;
    for (int i = 0; i < 2; ++i)
    {
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        ::Sleep(10);
    }
}

// The screen's pixels under the window's rectangle (a round trip to the display).
bool GrabScreen(const RECT& rc, std::vector<DWORD>& pixels)
{
    int nWidth = rc.right - rc.left, nHeight = rc.bottom - rc.top;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = nWidth;
    info.bmiHeader.biHeight = -nHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    HDC hScreen = ::GetDC(nullptr);
    HDC hMemory = ::CreateCompatibleDC(hScreen);
    HBITMAP hBitmap = ::CreateDIBSection(hScreen, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
    bool bCaptured = false;
    if (hBitmap && hMemory)
    {
        HGDIOBJ hOld = ::SelectObject(hMemory, hBitmap);
        // The display as it shows the window: its children and owned pop-ups included. The
        // window tests of one display run one at a time, so nothing else covers it.
        bCaptured = ::BitBlt(hMemory, 0, 0, nWidth, nHeight, hScreen, rc.left, rc.top, SRCCOPY) != FALSE;
        ::GdiFlush();
        if (bCaptured)
        {
            const DWORD* pPixels = static_cast<const DWORD*>(pBits);
            pixels.assign(pPixels, pPixels + (size_t)nWidth * nHeight);
            for (DWORD& nPixel : pixels)
                nPixel &= 0x00FFFFFF;
        }
        ::SelectObject(hMemory, hOld);
    }
    if (hBitmap)
        ::DeleteObject(hBitmap);
    if (hMemory)
        ::DeleteDC(hMemory);
    ::ReleaseDC(nullptr, hScreen);
    return bCaptured;
}
}

// ---- CRemoteBuffer -----------------------------------------------------------------------------

CRemoteBuffer::CRemoteBuffer(HWND hWnd, size_t nSize) : m_hWnd(hWnd), m_nSize(nSize)
{
    DWORD nProcessId = 0;
    ::GetWindowThreadProcessId(hWnd, &nProcessId);
    if (nProcessId == 0)
        return;
    m_hProcess = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, nProcessId);
    if (m_hProcess)
        m_pRemote = ::VirtualAllocEx(m_hProcess, nullptr, nSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

CRemoteBuffer::~CRemoteBuffer()
{
    if (m_pRemote)
        ::VirtualFreeEx(m_hProcess, m_pRemote, 0, MEM_RELEASE);
    if (m_hProcess)
        ::CloseHandle(m_hProcess);
}

bool CRemoteBuffer::Write(size_t nOffset, const void* pData, size_t nSize)
{
    SIZE_T nWritten = 0;
    return m_pRemote && nOffset + nSize <= m_nSize &&
           ::WriteProcessMemory(m_hProcess, At(nOffset), pData, nSize, &nWritten) && nWritten == nSize;
}

bool CRemoteBuffer::Read(size_t nOffset, void* pData, size_t nSize) const
{
    SIZE_T nRead = 0;
    return m_pRemote && nOffset + nSize <= m_nSize &&
           ::ReadProcessMemory(m_hProcess, At(nOffset), pData, nSize, &nRead) && nRead == nSize;
}

LRESULT CRemoteBuffer::Send(UINT message, WPARAM wParam, size_t nOffset) const
{
    return m_pRemote ? SendWithTimeout(m_hWnd, message, wParam, (LPARAM)At(nOffset)) : 0;
}

bool CWindowDriver::WaitFor(const std::function<bool()>& condition, DWORD nTimeout)
{
    DWORD nStart = ::GetTickCount();
    for (;;)
    {
        if (condition())
            return true;
        if (::GetTickCount() - nStart >= nTimeout)
            return false;
        ::Sleep(10);
    }
}

::testing::AssertionResult CWindowDriver::WaitForText(const std::function<std::string()>& read,
                                                      const std::string& strExpected, DWORD nTimeout)
{
    std::string strRead;
    if (WaitFor([&]() { return (strRead = read()) == strExpected; }, nTimeout))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << nTimeout << " ms for the text \"" << strExpected
                                         << "\"; the last text read was \"" << strRead << "\"";
}

::testing::AssertionResult CWindowDriver::WaitForText(HWND hWnd, const std::string& strExpected, DWORD nTimeout)
{
    return WaitForText([hWnd]() { return ReadText(hWnd); }, strExpected, nTimeout);
}

HWND CWindowDriver::FindTopWindow(const char* pszClass, const char* pszTitle)
{
    TopSearch search = { pszClass, pszTitle, nullptr, false };
    ::EnumWindows(&FindTopProc, (LPARAM)&search);
    return search.hFound;
}

HWND CWindowDriver::WaitForTopWindow(const char* pszClass, const char* pszTitle, DWORD nTimeout)
{
    HWND hFound = nullptr;
    WaitFor([&]() { return (hFound = FindTopWindow(pszClass, pszTitle)) != nullptr; }, nTimeout);
    return hFound;
}

HWND CWindowDriver::WaitForShownWindow(const char* pszClass, const char* pszTitle, DWORD nTimeout)
{
    TopSearch search = { pszClass, pszTitle, nullptr, true };
    WaitFor([&]() {
        ::EnumWindows(&FindTopProc, (LPARAM)&search);
        return search.hFound != nullptr;
    }, nTimeout);
    return search.hFound;
}

HWND CWindowDriver::WaitForNewWindow(const std::vector<HWND>& except, DWORD nTimeout, DWORD nProcessId,
                                     const char* pszClass, HWND hOwner)
{
    NewWindowSearch search = {&except, nProcessId ? nProcessId : ::GetCurrentProcessId(), pszClass, hOwner, nullptr};
    WaitFor([&]() {
        ::EnumWindows(&FindNewProc, (LPARAM)&search);
        return search.hFound != nullptr;
    }, nTimeout);
    return search.hFound;
}

std::vector<std::string> CWindowDriver::AnswerMessageBox(HWND hOwner, int nButton)
{
    DWORD nProcessId = 0;
    ::GetWindowThreadProcessId(hOwner, &nProcessId);
    HWND hBox = WaitForNewWindow({hOwner}, kDefaultTimeout, nProcessId, "#32770", hOwner);
    if (hBox == nullptr)
        return {};
    std::vector<std::string> texts = ReadChildTexts(hBox);
    Click(::GetDlgItem(hBox, nButton));
    WaitFor([&]() { return !::IsWindow(hBox); });
    return texts;
}

HWND CWindowDriver::FindChild(HWND hParent, const char* pszClass, const char* pszText)
{
    ChildSearch search = { pszClass, pszText, 0, nullptr };
    ::EnumChildWindows(hParent, &FindChildProc, (LPARAM)&search);
    return search.hFound;
}

HWND CWindowDriver::FindChildById(HWND hParent, int nID)
{
    ChildSearch search = { nullptr, nullptr, nID, nullptr };
    ::EnumChildWindows(hParent, &FindChildProc, (LPARAM)&search);
    return search.hFound;
}

std::string CWindowDriver::ReadText(HWND hWnd)
{
    // Texts of any length, a failure report's details say. The length asked for first is a hint
    // only: the window's thread may change the text before it answers WM_GETTEXT. A copy that left
    // room in the buffer is the whole text; one that filled it is read again into a larger one.
    DWORD_PTR nLength = 0;
    if (!::SendMessageTimeoutA(hWnd, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kSendTimeout, &nLength))
        return std::string();
    for (size_t nSize = nLength + kTextSize;; nSize *= 2)
    {
        std::vector<char> text(nSize, '\0');
        DWORD_PTR nCopied = 0;
        if (!::SendMessageTimeoutA(hWnd, WM_GETTEXT, nSize, (LPARAM)text.data(), SMTO_NORMAL, kSendTimeout, &nCopied))
            return std::string();
        // The terminating zero says how much came: a copy for another process may count otherwise.
        const size_t nRead = ::strnlen(text.data(), nSize);
        if (nRead + 1 < nSize || nSize >= kLongestText)
            return std::string(text.data(), nRead);
    }
}

std::vector<std::string> CWindowDriver::ReadChildTexts(HWND hParent)
{
    std::vector<std::string> texts;
    ::EnumChildWindows(hParent, [](HWND hWnd, LPARAM lParam) -> BOOL {
        reinterpret_cast<std::vector<std::string>*>(lParam)->push_back(ReadText(hWnd));
        return TRUE;
    }, (LPARAM)&texts);
    return texts;
}

int CWindowDriver::ReadCheck(HWND hWnd)
{
    return (int)::SendMessageA(hWnd, BM_GETCHECK, 0, 0);
}

HWND CWindowDriver::ReadFocus(HWND hWnd)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(hWnd, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

void CWindowDriver::Click(HWND hButton)
{
    ::PostMessageA(hButton, BM_CLICK, 0, 0);
}

bool CWindowDriver::ClickToolbarButton(HWND hToolbar, UINT nCommand)
{
    RECT rect = {};
    CRemoteBuffer buffer(hToolbar, sizeof(rect));
    if (!buffer.Send(TB_GETRECT, nCommand) || !buffer.Read(0, &rect, sizeof(rect)))
        return false;
    PostToolbarClick(hToolbar, {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    return true;
}

void CWindowDriver::PostToolbarClick(HWND hToolbar, POINT pt)
{
    const LPARAM point = MAKELPARAM(pt.x, pt.y);
    ::PostMessageA(hToolbar, WM_MOUSEMOVE, 0, point);
    ::PostMessageA(hToolbar, WM_LBUTTONDOWN, MK_LBUTTON, point);
    ::PostMessageA(hToolbar, WM_LBUTTONUP, 0, point);
    // Taken after the click, within the loop of the dialog that the command opened, if any.
    ::PostMessageA(hToolbar, WM_MOUSELEAVE, 0, 0);
}

bool CWindowDriver::ChooseMenu(HWND hWnd, const std::vector<std::string>& path)
{
    HMENU hMenu = ::GetMenu(hWnd);
    for (size_t i = 0; hMenu && i < path.size(); ++i)
    {
        int nPos = FindMenuItem(hMenu, path[i]);
        if (nPos < 0)
            return false;
        if (i + 1 == path.size())
        {
            UINT nID = ::GetMenuItemID(hMenu, nPos);
            // As the system does when the user picks it: the popup is initialised first, so
            // that a disabled item stays without effect.
            ::SendMessageA(hWnd, WM_INITMENUPOPUP, (WPARAM)hMenu, MAKELPARAM(0, FALSE));
            if (::GetMenuState(hMenu, nPos, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED))
                return false;
            return ::PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(nID, 0), 0) != FALSE;
        }
        hMenu = ::GetSubMenu(hMenu, nPos);
    }
    return false;
}

UINT CWindowDriver::ReadMenuState(HWND hWnd, UINT nCommand)
{
    HMENU hBar = ::GetMenu(hWnd);
    int nCount = ::GetMenuItemCount(hBar);
    for (int i = 0; i < nCount; ++i)
    {
        HMENU hPopup = ::GetSubMenu(hBar, i);
        if (!hPopup || ::GetMenuState(hPopup, nCommand, MF_BYCOMMAND) == (UINT)-1)
            continue;
        ::SendMessageA(hWnd, WM_INITMENUPOPUP, (WPARAM)hPopup, MAKELPARAM(i, FALSE));
        return ::GetMenuState(hPopup, nCommand, MF_BYCOMMAND);
    }
    return (UINT)-1;
}

void CWindowDriver::Type(HWND hEdit, const std::string& strText)
{
    ::SendMessageA(hEdit, EM_SETSEL, 0, -1);
    ::SendMessageA(hEdit, WM_CLEAR, 0, 0);
    for (char ch : strText)
        ::SendMessageA(hEdit, WM_CHAR, (WPARAM)(unsigned char)ch, 1);
}

void CWindowDriver::PressKey(HWND hWnd, UINT nVirtualKey, bool bControl)
{
    // Posted, so that the message passes the target thread's message loop and its
    // pre-translation (accelerators, dialog navigation) as a real key press does.
    if (bControl)
        ::PostMessageA(hWnd, WM_KEYDOWN, VK_CONTROL, 1);
    ::PostMessageA(hWnd, WM_KEYDOWN, nVirtualKey, 1);
    ::PostMessageA(hWnd, WM_KEYUP, nVirtualKey, 0xC0000001);
    if (bControl)
        ::PostMessageA(hWnd, WM_KEYUP, VK_CONTROL, 0xC0000001);
}

bool CWindowDriver::PressSheetButton(HWND hSheet, int nButton)
{
    const int kApplyNow = 0x3021;
    int nID = nButton == PSBTN_OK ? IDOK : nButton == PSBTN_CANCEL ? IDCANCEL : nButton == PSBTN_APPLYNOW ? kApplyNow : 0;
    if (nID == 0)
    {
        // The wizard's buttons change places and visibility as pages go: the sheet presses them.
        return ::PostMessageA(hSheet, PSM_PRESSBUTTON, nButton, 0) != FALSE;
    }
    HWND hButton = ::GetDlgItem(hSheet, nID);
    if (!hButton || !::IsWindowVisible(hButton) || !::IsWindowEnabled(hButton))
        return false;
    Click(hButton);
    return true;
}

std::vector<std::string> CWindowDriver::ReadListItems(HWND hList, int nColumn)
{
    std::vector<std::string> items;
    CRemoteBuffer buffer(hList, sizeof(LVITEMA) + kTextSize);
    int nCount = (int)SendWithTimeout(hList, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < nCount; ++i)
    {
        LVITEMA item = {};
        item.iSubItem = nColumn;
        items.push_back(ReadRemoteText(buffer, item, LVM_GETITEMTEXTA, i));
    }
    return items;
}

std::vector<std::string> CWindowDriver::ReadTreeItems(HWND hTree)
{
    std::vector<std::string> items;
    CRemoteBuffer buffer(hTree, sizeof(TVITEMA) + kTextSize);
    ReadTreeLevel(hTree, buffer, TreeView_GetRoot(hTree), 0, items);
    return items;
}

namespace
{
// SB_GETTEXT and TB_GETBUTTONTEXT copy the whole text into the target's buffer with no size to
// keep to: the length asked for first sizes the buffer, with room for a text that grows before
// the copy. A copy that reaches the room's end is read again into a larger buffer.
const size_t kGrowthRoom = 64 * 1024;

std::string ReadWholeRemoteText(HWND hWnd, UINT nLengthMessage, UINT nTextMessage, WPARAM wParam,
                                const std::function<size_t(LRESULT)>& length)
{
    size_t nRoom = length(SendWithTimeout(hWnd, nLengthMessage, wParam, 0)) + kGrowthRoom;
    for (;; nRoom *= 2)
    {
        CRemoteBuffer buffer(hWnd, nRoom);
        std::vector<char> text(nRoom, '\0');
        if (!buffer.Write(0, text.data(), nRoom))
            return std::string();
        buffer.Send(nTextMessage, wParam);
        if (!buffer.Read(0, text.data(), nRoom))
            return std::string();
        const size_t nRead = ::strnlen(text.data(), nRoom);
        if (nRead + 1 < nRoom || nRoom >= kLongestText)
            return std::string(text.data(), nRead);
    }
}
} // namespace

std::string CWindowDriver::ReadStatusPane(HWND hStatusBar, int nPane)
{
    return ReadWholeRemoteText(hStatusBar, SB_GETTEXTLENGTHA, SB_GETTEXTA, nPane,
                               [](LRESULT nResult) { return (size_t)LOWORD(nResult); });
}

std::string CWindowDriver::ReadToolbarButtonText(HWND hToolbar, UINT nCommand)
{
    // Asked without a buffer, the toolbar answers the length, or -1 for a button it lacks.
    if (SendWithTimeout(hToolbar, TB_GETBUTTONTEXTA, nCommand, 0) < 0)
        return std::string();
    return ReadWholeRemoteText(hToolbar, TB_GETBUTTONTEXTA, TB_GETBUTTONTEXTA, nCommand,
                               [](LRESULT nResult) { return nResult > 0 ? (size_t)nResult : 0; });
}

std::vector<std::string> CWindowDriver::ReadComboItems(HWND hCombo)
{
    // The system copies a combo box's item texts across processes itself (as it does WM_GETTEXT):
    // the buffer is the caller's.
    std::vector<std::string> items;
    int nCount = (int)SendWithTimeout(hCombo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < nCount; ++i)
    {
        // Wide: under wine the copy for another process comes back wide even to the ANSI call.
        wchar_t szText[kTextSize] = L"";
        char szAnsi[kTextSize * 2] = "";
        DWORD_PTR nLength = 0;
        if (::SendMessageTimeoutW(hCombo, CB_GETLBTEXTLEN, i, 0, SMTO_NORMAL, CWindowDriver::kSendTimeout, &nLength) &&
            nLength < kTextSize)
            ::SendMessageTimeoutW(hCombo, CB_GETLBTEXT, i, (LPARAM)szText, SMTO_NORMAL, CWindowDriver::kSendTimeout,
                                  &nLength);
        szText[kTextSize - 1] = L'\0';
        ::WideCharToMultiByte(CP_ACP, 0, szText, -1, szAnsi, sizeof(szAnsi), nullptr, nullptr);
        items.push_back(szAnsi);
    }
    return items;
}

bool CWindowDriver::ChooseComboItem(HWND hCombo, int nIndex)
{
    if (nIndex < 0 || nIndex >= (int)SendWithTimeout(hCombo, CB_GETCOUNT, 0, 0))
        return false;
    if (SendWithTimeout(hCombo, CB_SETCURSEL, nIndex, 0) != nIndex)
        return false;
    HWND hParent = ::GetParent(hCombo);
    WORD nID = (WORD)::GetDlgCtrlID(hCombo);
    ::PostMessageA(hParent, WM_COMMAND, MAKEWPARAM(nID, CBN_SELCHANGE), (LPARAM)hCombo);
    ::PostMessageA(hParent, WM_COMMAND, MAKEWPARAM(nID, CBN_SELENDOK), (LPARAM)hCombo);
    return true;
}

UINT CWindowDriver::ReadToolbarButtonState(HWND hToolbar, UINT nCommand)
{
    return (UINT)::SendMessageA(hToolbar, TB_GETSTATE, nCommand, 0);
}

bool CWindowDriver::WaitForPainted(HWND hWnd, DWORD nTimeout)
{
    DWORD nStart = ::GetTickCount();
    auto timeLeft = [&]() { return ::GetTickCount() - nStart < nTimeout; };
    // A picture that fails says which wait ran out, and for which window (named without a message
    // to it: its thread may be the one that does not answer).
    auto fail = [&](const char* pszWait) {
        std::printf("The window %p (%s) did not finish painting within %lu ms: %s.\n", (void*)hWnd,
                    ReadClassName(hWnd).c_str(), (unsigned long)nTimeout, pszWait);
        std::fflush(stdout);
        return false;
    };
    // Paints still pending are done now (for another thread's window the paint is sent to it);
    // then the window's thread goes back to its queue between two answers, and there it hands
    // what it painted to the display. A paint that came up meanwhile starts it over. A window
    // that keeps changing (a running operation's progress) may have a new paint pending at any
    // look: only one still pending when the time ran out fails.
    bool bPending = false;
    do
    {
        while (HasPendingPaint(hWnd) && timeLeft())
        {
            ::RedrawWindow(hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            ::Sleep(10);
        }
        for (int i = 0; i < 2; ++i)
        {
            const DWORD nElapsed = ::GetTickCount() - nStart;
            if (nElapsed >= nTimeout ||
                !::SendMessageTimeoutA(hWnd, WM_NULL, 0, 0, SMTO_NORMAL, nTimeout - nElapsed, nullptr))
                return fail("its thread did not answer");
        }
    } while ((bPending = HasPendingPaint(hWnd)) && timeLeft());
    if (bPending)
        return fail(("it kept a part to paint:" + DescribePendingPaints(hWnd)).c_str());
    ::GdiFlush();
    // The display has it when two pictures in a row agree (each is a round trip to the server).
    RECT rc;
    if (!::GetWindowRect(hWnd, &rc) || rc.right <= rc.left || rc.bottom <= rc.top)
        return fail("it has no area on the display");
    std::vector<DWORD> before, after;
    ShowWhatThisThreadPainted();
    if (!GrabScreen(rc, before))
        return fail("the display gave no picture");
    while (timeLeft())
    {
        ShowWhatThisThreadPainted();
        if (!GrabScreen(rc, after))
            return fail("the display gave no picture");
        if (after == before)
            return true;
        before.swap(after);
    }
    return fail("its picture on the display kept changing");
}

bool CWindowDriver::CaptureDisplay(const RECT& rc, std::vector<DWORD>& pixels)
{
    return GrabScreen(rc, pixels);
}

bool CWindowDriver::Capture(HWND hWnd, int& nWidth, int& nHeight, std::vector<DWORD>& pixels)
{
    // Everything shown is painted anew, and the picture is taken once it is finished.
    ::RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    return CaptureShown(hWnd, nWidth, nHeight, pixels);
}

bool CWindowDriver::CaptureShown(HWND hWnd, int& nWidth, int& nHeight, std::vector<DWORD>& pixels)
{
    RECT rc;
    if (!::GetWindowRect(hWnd, &rc))
        return false;
    nWidth = rc.right - rc.left;
    nHeight = rc.bottom - rc.top;
    if (nWidth <= 0 || nHeight <= 0 || !WaitForPainted(hWnd))
        return false;
    return GrabScreen(rc, pixels);
}

namespace
{
std::string CurrentFolder()
{
    char szFolder[MAX_PATH] = "";
    const DWORD nLength = ::GetCurrentDirectoryA(MAX_PATH, szFolder);
    return nLength > 0 && nLength < MAX_PATH ? std::string(szFolder) + "\\" : std::string();
}

// The folder the program started in, the test's build folder: a test, or a file dialog it drives,
// may make a scratch folder current, and the pictures would go with it.
const std::string g_strStartFolder = CurrentFolder();

// The test that runs now as ctest names it (suite.name), or the program's name outside a test.
std::string CurrentTestName()
{
    const ::testing::TestInfo* pTest = ::testing::UnitTest::GetInstance()->current_test_info();
    if (pTest)
        return std::string(pTest->test_suite_name()) + "." + pTest->name();
    char szPath[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, szPath, sizeof(szPath));
    const char* pszName = std::strrchr(szPath, '\\');
    return pszName ? pszName + 1 : szPath;
}
}

std::string CWindowDriver::ReadClassName(HWND hWnd)
{
    char szClass[256] = "";
    ::GetClassNameA(hWnd, szClass, sizeof(szClass));
    return szClass;
}

std::string CWindowDriver::SaveScreenshot(HWND hWnd, const std::string& strName)
{
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    if (!Capture(hWnd, nWidth, nHeight, pixels))
        return std::string();
    return SavePicture(hWnd, strName, nWidth, nHeight, pixels);
}

std::string CWindowDriver::SavePicture(HWND hWnd, const std::string& strName)
{
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    if (!CaptureShown(hWnd, nWidth, nHeight, pixels))
        return std::string();
    return SavePicture(hWnd, strName, nWidth, nHeight, pixels);
}

std::string CWindowDriver::SavePicture(HWND hWnd, const std::string& strName, int nWidth, int nHeight,
                                       const std::vector<DWORD>& pixels)
{
    if (nWidth <= 0 || nHeight <= 0 || pixels.size() != (size_t)nWidth * nHeight)
        return std::string();
    const std::string strFolder = g_strStartFolder + "screenshots";
    ::CreateDirectoryA(strFolder.c_str(), nullptr);
    std::string strPath = strFolder + "\\" + strName + ".png";
    // The gallery (scripts/gallery.py) lists each picture with the test that took it.
    const PngTexts texts = {
        {"Test", CurrentTestName()},
        {"Title", ReadText(hWnd)},
        {"Class", ReadClassName(hWnd)},
    };
    return WritePng(strPath, nWidth, nHeight, pixels.data(), texts) ? strPath : std::string();
}
