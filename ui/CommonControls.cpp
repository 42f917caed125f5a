#include "ui/CommonControls.h"

#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <mutex>

HMODULE LoadSystemLibrary(const char* pszName)
{
    char szPath[MAX_PATH] = "";
    UINT nLength = ::GetSystemDirectoryA(szPath, MAX_PATH);
    if (nLength == 0 || nLength + 1 + std::strlen(pszName) >= MAX_PATH)
        return nullptr;
    std::strcat(szPath, "\\");
    std::strcat(szPath, pszName);
    return ::LoadLibraryExA(szPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void EnsureCommonControls()
{
    static std::once_flag once;
    std::call_once(once, []() {
        INITCOMMONCONTROLSEX init = { sizeof(init), ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_USEREX_CLASSES |
                                                    ICC_COOL_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS |
                                                    ICC_UPDOWN_CLASS | ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES |
                                                    ICC_TAB_CLASSES | ICC_STANDARD_CLASSES | ICC_LINK_CLASS };
        ::InitCommonControlsEx(&init);
        // Rich edit controls live in their own library, loaded once and kept, from the system
        // folder only: a file of that name beside the program or in the current folder never runs.
        LoadSystemLibrary("riched20.dll");
    });
}
