#pragma once
// Reads of what a window shows: how many of its pixels are near a colour, or coloured at all, so a
// test can tell a picture from an empty button, or a greyed one, without depending on the exact
// blending of its edges; and where a toolbar button of another process lies.

#include "support/WindowDriver.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace PictureColours
{
// The drawings' own colours (resources/draw_images.py).
const COLORREF kGreen = RGB(40, 160, 72);
const COLORREF kRed = RGB(200, 48, 40);
const COLORREF kBlue = RGB(40, 96, 200);
const COLORREF kFolderYellow = RGB(236, 200, 90);

inline bool IsNear(DWORD dwPixel, COLORREF cr)
{
    const int nTolerance = 12;
    return std::abs((int)((dwPixel >> 16) & 0xFF) - (int)GetRValue(cr)) <= nTolerance &&
           std::abs((int)((dwPixel >> 8) & 0xFF) - (int)GetGValue(cr)) <= nTolerance &&
           std::abs((int)(dwPixel & 0xFF) - (int)GetBValue(cr)) <= nTolerance;
}

// Pixels of the window on the display near cr; -1 when it could not be captured.
inline int CountShown(HWND hWnd, COLORREF cr)
{
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    if (!CWindowDriver::Capture(hWnd, nWidth, nHeight, pixels))
        return -1;
    int nCount = 0;
    for (DWORD dwPixel : pixels)
        nCount += IsNear(dwPixel, cr) ? 1 : 0;
    return nCount;
}
// Pixels of the rectangle (screen coordinates) of the display with a colour of their own, not a
// grey; -1 when it could not be captured.
inline int CountColouredShown(const RECT& rc)
{
    std::vector<DWORD> pixels;
    if (!CWindowDriver::CaptureDisplay(rc, pixels))
        return -1;
    int nCount = 0;
    for (DWORD dwPixel : pixels)
    {
        const int r = (dwPixel >> 16) & 0xFF, g = (dwPixel >> 8) & 0xFF, b = dwPixel & 0xFF;
        nCount += std::max({r, g, b}) - std::min({r, g, b}) > 40 ? 1 : 0;
    }
    return nCount;
}

// A toolbar button of any process, in screen coordinates; empty when it could not be read.
inline RECT ToolbarButtonRect(HWND hToolBar, UINT nCommand)
{
    RECT rc = {};
    CRemoteBuffer buffer(hToolBar, sizeof(RECT));
    if (!buffer.IsValid() || !buffer.Send(TB_GETRECT, nCommand) || !buffer.Read(0, &rc, sizeof(RECT)))
        return RECT{};
    ::MapWindowPoints(hToolBar, nullptr, (POINT*)&rc, 2);
    return rc;
}

// Where the client area of hWnd, as the display shows it (nothing painted anew), holds a square of
// kUnpainted x kUnpainted pure black pixels: a part that no window painted shows the display's
// black (or what it showed before), while the product's own drawing has no black area that large.
// "" when there is none.
const int kUnpainted = 4;
inline std::string FindUnpaintedBlock(HWND hWnd)
{
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    if (!CWindowDriver::CaptureShown(hWnd, nWidth, nHeight, pixels))
        return "no capture";
    RECT rcWindow = {}, rcClient = {};
    ::GetWindowRect(hWnd, &rcWindow);
    ::GetClientRect(hWnd, &rcClient);
    ::MapWindowPoints(hWnd, nullptr, reinterpret_cast<POINT*>(&rcClient), 2);
    const int nLeft = std::max(0, (int)(rcClient.left - rcWindow.left));
    const int nTop = std::max(0, (int)(rcClient.top - rcWindow.top));
    const int nRight = std::min(nWidth, (int)(rcClient.right - rcWindow.left));
    const int nBottom = std::min(nHeight, (int)(rcClient.bottom - rcWindow.top));
    // Per column: the rows above that end a horizontal black run of the block's width.
    std::vector<int> rows(nWidth, 0);
    for (int y = nTop; y < nBottom; ++y)
    {
        int nRun = 0;
        for (int x = nLeft; x < nRight; ++x)
        {
            nRun = pixels[(size_t)y * nWidth + x] == 0 ? nRun + 1 : 0;
            rows[x] = nRun >= kUnpainted ? rows[x] + 1 : 0;
            if (rows[x] >= kUnpainted)
                return "at (" + std::to_string(x - kUnpainted + 1 - nLeft) + ", " +
                       std::to_string(y - kUnpainted + 1 - nTop) + ") of the client area";
        }
    }
    return std::string();
}

// What tells that a window's content changed: its text's length and its first visible line.
inline std::pair<LRESULT, LRESULT> ContentMark(HWND hWnd)
{
    return {::SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0), ::SendMessageA(hWnd, EM_GETFIRSTVISIBLELINE, 0, 0)};
}

// Where the window, as the display shows it now, differs from what it draws when painted anew,
// borders and scroll bars included: paint an earlier picture left behind (old lines in the band
// where a scroll bar came, a thumb where it no longer is). "" when the two agree; otherwise the
// picture as shown is saved as strStalePicture. The blinking caret is left out, and the two are
// taken again when the window's content changed in between (new lines came).
inline std::string FindStalePaint(HWND hWnd, const std::string& strStalePicture)
{
    RECT rc = {};
    std::vector<DWORD> shown, repainted;
    for (int nTry = 0; nTry < 5; ++nTry)
    {
        const auto mark = ContentMark(hWnd);
        if (!CWindowDriver::WaitForPainted(hWnd) || !::GetWindowRect(hWnd, &rc) ||
            !CWindowDriver::CaptureDisplay(rc, shown))
            return "no capture";
        ::RedrawWindow(hWnd, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        if (!CWindowDriver::WaitForPainted(hWnd) || !CWindowDriver::CaptureDisplay(rc, repainted) ||
            repainted.size() != shown.size())
            return "no capture";
        if (ContentMark(hWnd) == mark)
            break;
    }
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof(thread);
    RECT rcCaret = {0, 0, 0, 0};
    if (::GetGUIThreadInfo(::GetWindowThreadProcessId(hWnd, nullptr), &thread) && thread.hwndCaret != nullptr)
    {
        rcCaret = thread.rcCaret;
        ::MapWindowPoints(thread.hwndCaret, nullptr, reinterpret_cast<POINT*>(&rcCaret), 2);
        ::OffsetRect(&rcCaret, -rc.left, -rc.top);
    }
    const int nWidth = rc.right - rc.left;
    RECT rcStale = {nWidth, rc.bottom - rc.top, -1, -1};
    size_t nStale = 0;
    for (size_t n = 0; n < shown.size(); ++n)
    {
        const POINT pt = {(LONG)(n % (size_t)nWidth), (LONG)(n / (size_t)nWidth)};
        if (shown[n] == repainted[n] || ::PtInRect(&rcCaret, pt))
            continue;
        ++nStale;
        rcStale = {std::min(rcStale.left, pt.x), std::min(rcStale.top, pt.y), std::max(rcStale.right, pt.x + 1),
                   std::max(rcStale.bottom, pt.y + 1)};
    }
    if (nStale == 0)
        return std::string();
    CWindowDriver::SavePicture(hWnd, strStalePicture, nWidth, rc.bottom - rc.top, shown);
    return std::to_string(nStale) + " pixels in (" + std::to_string(rcStale.left) + ", " + std::to_string(rcStale.top) +
           ") to (" + std::to_string(rcStale.right) + ", " + std::to_string(rcStale.bottom) + ") of the " +
           std::to_string(nWidth) + " x " + std::to_string(rc.bottom - rc.top) + " window";
}
// The words the frame's menu bar shows on the display, from its left: runs of text-coloured (dark
// or grey, not coloured) pixel columns in the bar's row, right above the client area, split where
// no such column comes for a few pixels. A bar that shows its titles gives one run per title; an
// icon alone gives at most one. -1 when it could not be captured.
inline int CountMenuBarWordsShown(HWND hFrame, int nLeftWidth)
{
    RECT rcWindow = {};
    POINT ptClient = {0, 0};
    if (!::GetWindowRect(hFrame, &rcWindow) || !::ClientToScreen(hFrame, &ptClient))
        return -1;
    const RECT rcBar = {rcWindow.left + 4, ptClient.y - ::GetSystemMetrics(SM_CYMENU) + 2, rcWindow.left + nLeftWidth,
                        ptClient.y - 2};
    std::vector<DWORD> pixels;
    if (!CWindowDriver::CaptureDisplay(rcBar, pixels))
        return -1;
    const int nWidth = rcBar.right - rcBar.left, nHeight = rcBar.bottom - rcBar.top;
    const int kWordGap = 6;
    int nWords = 0, nGap = kWordGap;
    for (int x = 0; x < nWidth; ++x)
    {
        bool bInk = false;
        for (int y = 0; y < nHeight && !bInk; ++y)
        {
            const DWORD dwPixel = pixels[(size_t)y * nWidth + x];
            const int r = (dwPixel >> 16) & 0xFF, g = (dwPixel >> 8) & 0xFF, b = dwPixel & 0xFF;
            bInk = std::max({r, g, b}) <= 0x90 && std::max({r, g, b}) - std::min({r, g, b}) <= 24;
        }
        if (bInk && nGap >= kWordGap)
            ++nWords;
        nGap = bInk ? 0 : nGap + 1;
    }
    return nWords;
}
}   // namespace PictureColours
