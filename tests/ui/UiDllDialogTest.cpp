// A dialog kept in a DLL: its template comes from the DLL's resources, it is centred over its
// owner, and a child button subclassed by an object of the DLL answers with its own map.
#include "support/UiThread.h"
#include "support/WindowDriver.h"

#include "ui/Wnd.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
typedef CWindowDriver Driver;
typedef INT_PTR(__stdcall* ShowReportProc)(HWND, int*);
}

TEST(UiDllDialogTest, DialogFromALibraryIsCentredOverItsOwnerAndItsSubclassedChildAnswers)
{
    HMODULE hLibrary = ::LoadLibraryA("UiDialogDll.dll");
    ASSERT_NE(nullptr, hLibrary);
    auto pfnShowReport = reinterpret_cast<ShowReportProc>(reinterpret_cast<void*>(::GetProcAddress(hLibrary, "ShowReport")));
    ASSERT_NE(nullptr, pfnShowReport);

    int nMouseMoves = 0;
    INT_PTR nResult = 0;
    std::atomic<HWND> hOwner{ nullptr };
    CUiThread thread([&]() {
        CWnd owner;
        if (!owner.CreateEx(0, nullptr, "Owner", WS_POPUP | WS_VISIBLE, 100, 100, 600, 400, nullptr, nullptr))
            return;
        hOwner = owner.m_hWnd;
        nResult = pfnShowReport(owner.m_hWnd, &nMouseMoves);
    });
    HWND hDialog = Driver::WaitForShownWindow("#32770", "Report");
    ASSERT_NE(nullptr, hDialog);

    RECT owner, dialog;
    ::GetWindowRect(hOwner, &owner);
    ::GetWindowRect(hDialog, &dialog);
    EXPECT_NEAR((owner.left + owner.right) / 2, (dialog.left + dialog.right) / 2, 1);
    EXPECT_NEAR((owner.top + owner.bottom) / 2, (dialog.top + dialog.bottom) / 2, 1);
    EXPECT_FALSE(Driver::IsEnabled(hOwner));   // modal over its owner

    HWND hLink = Driver::FindChildById(hDialog, 1005);
    ASSERT_NE(nullptr, hLink);
    ::SendMessageA(hLink, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_FALSE(Driver::SaveScreenshot(hDialog, "DllReportDialog").empty());

    Driver::Click(::GetDlgItem(hDialog, IDOK));
    ASSERT_TRUE(thread.WaitDone());
    EXPECT_EQ(IDOK, nResult);
    EXPECT_EQ(1, nMouseMoves);
    ::FreeLibrary(hLibrary);
}
