#include "ui/CommonControls.h"

#include <windows.h>

#include <commctrl.h>

#include <mutex>

void EnsureCommonControls()
{
    static std::once_flag once;
    std::call_once(once, []() {
        INITCOMMONCONTROLSEX init = { sizeof(init), ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_USEREX_CLASSES |
                                                    ICC_COOL_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS |
                                                    ICC_UPDOWN_CLASS | ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES |
                                                    ICC_TAB_CLASSES | ICC_STANDARD_CLASSES | ICC_LINK_CLASS };
        ::InitCommonControlsEx(&init);
        // Rich edit controls live in their own library, loaded once and kept.
        ::LoadLibraryA("riched20.dll");
    });
}
