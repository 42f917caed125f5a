#pragma once
// Finding the windows of another process, as a user sees them.

#include <windows.h>

#include <functional>
#include <string>

// A visible top-level window of the process with this class (null: any) and text.
inline HWND FindWindowOf(DWORD dwProcess, const char* pszClass, const char* pszText)
{
    struct Search
    {
        DWORD dwProcess;
        const char* pszClass;
        const char* pszText;
        HWND hFound;
    } search = {dwProcess, pszClass, pszText, nullptr};
    ::EnumWindows(
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            Search* pSearch = reinterpret_cast<Search*>(lParam);
            DWORD dwProcess = 0;
            ::GetWindowThreadProcessId(hWnd, &dwProcess);
            char szClass[64] = {0};
            char szText[256] = {0};
            ::GetClassNameA(hWnd, szClass, sizeof(szClass));
            ::GetWindowTextA(hWnd, szText, sizeof(szText));
            if (dwProcess == pSearch->dwProcess && ::IsWindowVisible(hWnd) &&
                (pSearch->pszClass == nullptr || std::string(szClass) == pSearch->pszClass) &&
                std::string(szText) == pSearch->pszText)
            {
                pSearch->hFound = hWnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

// The first top-level window of the process, shown or hidden, that the caller accepts.
inline HWND FindTopWindowOf(DWORD dwProcess, const std::function<bool(HWND)>& accept)
{
    struct Search
    {
        DWORD dwProcess;
        const std::function<bool(HWND)>* pAccept;
        HWND hFound;
    } search = {dwProcess, &accept, nullptr};
    ::EnumWindows(
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            Search* pSearch = reinterpret_cast<Search*>(lParam);
            DWORD dwOwner = 0;
            ::GetWindowThreadProcessId(hWnd, &dwOwner);
            if (dwOwner != pSearch->dwProcess || !(*pSearch->pAccept)(hWnd))
                return TRUE;
            pSearch->hFound = hWnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

// The visible child of the id (pages of one sheet and host pages of one page share ids: the
// hidden ones are passed over).
inline HWND FindVisibleChildById(HWND hParent, int nId)
{
    struct Search
    {
        int nId;
        HWND hFound;
    } search = {nId, nullptr};
    ::EnumChildWindows(
        hParent,
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            Search* pSearch = reinterpret_cast<Search*>(lParam);
            if (::GetDlgCtrlID(hWnd) != pSearch->nId || !::IsWindowVisible(hWnd))
                return TRUE;
            pSearch->hFound = hWnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}
