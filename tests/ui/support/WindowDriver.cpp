#include "WindowDriver.h"

#include "PngWriter.h"

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cstring>

namespace
{
struct TopSearch
{
    const char* pszClass;
    const char* pszTitle;
    HWND hFound;
};

bool Matches(HWND hWnd, const char* pszClass, const char* pszText)
{
    if (pszClass)
    {
        char szClass[256] = "";
        ::GetClassNameA(hWnd, szClass, sizeof(szClass));
        if (lstrcmpiA(szClass, pszClass) != 0)
            return false;
    }
    return !pszText || CWindowDriver::ReadText(hWnd) == pszText;
}

BOOL CALLBACK FindTopProc(HWND hWnd, LPARAM lParam)
{
    TopSearch* pSearch = reinterpret_cast<TopSearch*>(lParam);
    if (!Matches(hWnd, pSearch->pszClass, pSearch->pszTitle))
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
    HWND hFound;
};

BOOL CALLBACK FindNewProc(HWND hWnd, LPARAM lParam)
{
    NewWindowSearch* pSearch = reinterpret_cast<NewWindowSearch*>(lParam);
    DWORD nProcess = 0;
    ::GetWindowThreadProcessId(hWnd, &nProcess);
    if (nProcess != ::GetCurrentProcessId() || !::IsWindowVisible(hWnd))
        return TRUE;
    if (std::find(pSearch->pExcept->begin(), pSearch->pExcept->end(), hWnd) != pSearch->pExcept->end())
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

void ReadTreeLevel(HWND hTree, HTREEITEM hItem, int nDepth, std::vector<std::string>& items)
{
    for (; hItem; hItem = TreeView_GetNextSibling(hTree, hItem))
    {
        char szText[512] = "";
        TVITEMA item = {};
        item.mask = TVIF_TEXT;
        item.hItem = hItem;
        item.pszText = szText;
        item.cchTextMax = sizeof(szText);
        ::SendMessageA(hTree, TVM_GETITEMA, 0, (LPARAM)&item);
        items.push_back(std::string(nDepth * 2, ' ') + szText);
        ReadTreeLevel(hTree, TreeView_GetChild(hTree, hItem), nDepth + 1, items);
    }
}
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

HWND CWindowDriver::FindTopWindow(const char* pszClass, const char* pszTitle)
{
    TopSearch search = { pszClass, pszTitle, nullptr };
    ::EnumWindows(&FindTopProc, (LPARAM)&search);
    return search.hFound;
}

HWND CWindowDriver::WaitForTopWindow(const char* pszClass, const char* pszTitle, DWORD nTimeout)
{
    HWND hFound = nullptr;
    WaitFor([&]() { return (hFound = FindTopWindow(pszClass, pszTitle)) != nullptr; }, nTimeout);
    return hFound;
}

HWND CWindowDriver::WaitForNewWindow(const std::vector<HWND>& except, DWORD nTimeout)
{
    NewWindowSearch search = { &except, nullptr };
    WaitFor([&]() {
        ::EnumWindows(&FindNewProc, (LPARAM)&search);
        return search.hFound != nullptr;
    }, nTimeout);
    return search.hFound;
}

std::vector<std::string> CWindowDriver::AnswerMessageBox(HWND hOwner, int nButton)
{
    HWND hBox = WaitForNewWindow({hOwner});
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
    char szText[4096] = "";
    DWORD_PTR nLength = 0;
    if (!::SendMessageTimeoutA(hWnd, WM_GETTEXT, sizeof(szText), (LPARAM)szText, SMTO_ABORTIFHUNG, 5000, &nLength))
        return std::string();
    return std::string(szText, std::min<size_t>(nLength, sizeof(szText) - 1));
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
    if (!::SendMessageA(hToolbar, TB_GETRECT, nCommand, (LPARAM)&rect))
        return false;
    LPARAM point = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    ::PostMessageA(hToolbar, WM_MOUSEMOVE, 0, point);
    ::PostMessageA(hToolbar, WM_LBUTTONDOWN, MK_LBUTTON, point);
    ::PostMessageA(hToolbar, WM_LBUTTONUP, 0, point);
    return true;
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

void CWindowDriver::PressSheetButton(HWND hSheet, int nButton)
{
    ::PostMessageA(hSheet, PSM_PRESSBUTTON, nButton, 0);
}

std::vector<std::string> CWindowDriver::ReadListItems(HWND hList, int nColumn)
{
    std::vector<std::string> items;
    int nCount = (int)::SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < nCount; ++i)
    {
        char szText[512] = "";
        LVITEMA item = {};
        item.iSubItem = nColumn;
        item.pszText = szText;
        item.cchTextMax = sizeof(szText);
        ::SendMessageA(hList, LVM_GETITEMTEXTA, i, (LPARAM)&item);
        items.push_back(szText);
    }
    return items;
}

std::vector<std::string> CWindowDriver::ReadTreeItems(HWND hTree)
{
    std::vector<std::string> items;
    ReadTreeLevel(hTree, TreeView_GetRoot(hTree), 0, items);
    return items;
}

std::string CWindowDriver::ReadStatusPane(HWND hStatusBar, int nPane)
{
    char szText[1024] = "";
    ::SendMessageA(hStatusBar, SB_GETTEXTA, nPane, (LPARAM)szText);
    return szText;
}

UINT CWindowDriver::ReadToolbarButtonState(HWND hToolbar, UINT nCommand)
{
    return (UINT)::SendMessageA(hToolbar, TB_GETSTATE, nCommand, 0);
}

bool CWindowDriver::Capture(HWND hWnd, int& nWidth, int& nHeight, std::vector<DWORD>& pixels)
{
    RECT rc;
    if (!::GetWindowRect(hWnd, &rc))
        return false;
    nWidth = rc.right - rc.left;
    nHeight = rc.bottom - rc.top;
    if (nWidth <= 0 || nHeight <= 0)
        return false;
    // Everything shown must have been painted before the picture is taken.
    ::RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    ::GdiFlush();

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

std::string CWindowDriver::SaveScreenshot(HWND hWnd, const std::string& strName)
{
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    if (!Capture(hWnd, nWidth, nHeight, pixels))
        return std::string();
    ::CreateDirectoryA("screenshots", nullptr);
    std::string strPath = "screenshots\\" + strName + ".png";
    return WritePng(strPath, nWidth, nHeight, pixels.data()) ? strPath : std::string();
}
