#pragma once
// A backup wizard or Properties sheet running on a thread of its own over an engine client whose
// configuration the test gives, and the reads the tests of its pages share.

#include "gui/app/EngineClient.h"
#include "gui/wizard/BackupWizard.h"
#include "gui/wizard/WizardIds.h"

#include "model/StoredPassword.h"
#include "support/UiThread.h"
#include "tests/support/SavedRegistryValue.h"
#include "support/WindowDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace WizardTest
{
typedef CWindowDriver Driver;

// The stored encryption password as it was before the test comes back after it.
class CStoredPasswordScope
{
public:
    CStoredPasswordScope() : m_saved(HKEY_CURRENT_USER, GetStoredPasswordValue().strKey, "pwd") {}

private:
    CSavedRegistryValue m_saved;
};

// A dialog or message box that the sheet's thread opened over the sheet, shown or still on its way
// to show (a modal dialog shows once its loop first waits); null when there is none.
inline HWND DialogOver(HWND hSheet)
{
    struct Search
    {
        HWND hSheet;
        HWND hFound;
    } search = {hSheet, nullptr};
    ::EnumThreadWindows(
        ::GetWindowThreadProcessId(hSheet, nullptr),
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            Search* pSearch = reinterpret_cast<Search*>(lParam);
            if (hWnd == pSearch->hSheet || Driver::ReadClassName(hWnd) != "#32770")
                return TRUE;
            for (HWND hOwner = ::GetWindow(hWnd, GW_OWNER); hOwner != nullptr; hOwner = ::GetWindow(hOwner, GW_OWNER))
                if (hOwner == pSearch->hSheet)
                {
                    pSearch->hFound = hWnd;
                    return FALSE;
                }
            return TRUE;
        },
        (LPARAM)&search);
    return search.hFound;
}

enum class SheetKind
{
    NewSet,
    Properties,
    Restore,
};

class CRunningSheet
{
public:
    // pClient: a client connected to an engine, which the sheet uses while it runs; a client of
    // its own, connected to nothing, without one.
    CRunningSheet(const CStaticProperties& props, SheetKind kind, bool bFromFirstPage = true,
                  CEngineClient* pClient = nullptr)
        : m_thread([=]() {
              m_hMarker = MakeMarker(m_nMarks);
              CEngineClient& client = pClient ? *pClient : m_client;
              client.m_props = props;
              m_pWizard.reset(new CBackupWizard(IDS_BACKUP_PROPERTIES, &client, bFromFirstPage));
              m_bWizardMade = true;
              m_bResult = Run(kind);
          })
    {
        m_hSheet = Driver::WaitForNewWindow({});
    }

    HWND Sheet() const { return m_hSheet; }
    bool IsOpen() const { return ::IsWindow(m_hSheet) != FALSE; }
    CBackupWizard& Wizard() { return *m_pWizard; }
    // The control of the active page with the id; null while no page shows one.
    HWND Item(int nID) const
    {
        HWND hPage = (HWND)::SendMessageA(m_hSheet, PSM_GETCURRENTPAGEHWND, 0, 0);
        return hPage ? ::GetDlgItem(hPage, nID) : nullptr;
    }
    bool WaitForItem(int nID) const
    {
        return Driver::WaitFor([&]() { return Item(nID) && Driver::IsVisible(Item(nID)); });
    }
    bool WaitForTitle(const std::string& strTitle) const
    {
        return Driver::WaitFor([&]() { return Driver::ReadText(m_hSheet) == strTitle; });
    }
    int ActiveIndex() const
    {
        return (int)::SendMessageA(m_hSheet, PSM_HWNDTOINDEX, ::SendMessageA(m_hSheet, PSM_GETCURRENTPAGEHWND, 0, 0), 0);
    }
    // Selects the page's tab as a click on it does (the page left is asked first).
    void ChoosePage(CPropertyPage* pPage) { ChooseTab(m_pWizard->GetPageIndex(pPage)); }
    bool IsActive(CPropertyPage* pPage) const { return ActiveIndex() == m_pWizard->GetPageIndex(pPage); }
    void ChooseTab(int nIndex) const
    {
        HWND hTab = (HWND)::SendMessageA(m_hSheet, PSM_GETTABCONTROL, 0, 0);
        ::PostMessageA(hTab, TCM_SETCURFOCUS, nIndex, 0);
    }
    void Press(int nButton) const { Driver::PressSheetButton(m_hSheet, nButton); }
    // Returns once the sheet's thread has taken a message posted after what the test posted
    // before (a click, a key, a page's tab): what that started has run to its end (a page change
    // included), or waits in a dialog it opened, which then exists. A sent message would not do:
    // the thread takes it before the posted ones.
    void WaitUntilIdle() const
    {
        const long nBefore = m_nMarks;
        ::PostMessageA(m_hMarker, WM_APP, 0, 0);
        EXPECT_TRUE(Driver::WaitFor([&]() { return m_nMarks != nBefore; })) << "the sheet's thread took no message";
    }
    // A dialog or message box that the sheet's thread opened over the sheet (see DialogOver);
    // asked after WaitUntilIdle, none means none came.
    HWND WindowOver() const { return DialogOver(m_hSheet); }
    // Ends the sheet's thread; the result of the Run operation.
    bool Finish()
    {
        EXPECT_TRUE(m_thread.WaitDone());
        return m_bResult;
    }
    void Screenshot(const std::string& strName) const { EXPECT_FALSE(Driver::SaveScreenshot(m_hSheet, strName).empty()); }

private:
    bool Run(SheetKind kind)
    {
        switch (kind)
        {
        case SheetKind::NewSet: return m_pWizard->RunNewSetWizard();
        case SheetKind::Properties: return m_pWizard->RunPropertiesSheet();
        case SheetKind::Restore: return m_pWizard->RunRestoreWizard();
        }
        return false;
    }

    // A window of the sheet's thread that counts the messages posted to it.
    static HWND MakeMarker(std::atomic<long>& nMarks)
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = [](HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message == WM_APP)
                ++*reinterpret_cast<std::atomic<long>*>(::GetWindowLongPtrA(hWnd, GWLP_USERDATA));
            return ::DefWindowProcA(hWnd, message, wParam, lParam);
        };
        windowClass.hInstance = ::GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "WizardTestMarker";
        ::RegisterClassA(&windowClass);
        HWND hMarker = ::CreateWindowExA(0, windowClass.lpszClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                         windowClass.hInstance, nullptr);
        ::SetWindowLongPtrA(hMarker, GWLP_USERDATA, (LONG_PTR)&nMarks);
        return hMarker;
    }

    std::atomic<long> m_nMarks{0};
    std::atomic<HWND> m_hMarker{nullptr};
    CEngineClient m_client;
    std::unique_ptr<CBackupWizard> m_pWizard;
    std::atomic<bool> m_bWizardMade{ false };
    std::atomic<bool> m_bResult{ false };
    CUiThread m_thread;
    HWND m_hSheet = nullptr;
};

// A modal dialog run on a thread of its own; the window it opened.
class CRunningDialog
{
public:
    explicit CRunningDialog(std::function<INT_PTR()> run) : m_thread([this, run]() { m_nResult = run(); })
    {
        m_hDialog = Driver::WaitForNewWindow({});
    }
    HWND Dialog() const { return m_hDialog; }
    HWND Item(int nID) const { return ::GetDlgItem(m_hDialog, nID); }
    // Ends the thread; the dialog's result.
    INT_PTR Finish()
    {
        EXPECT_TRUE(m_thread.WaitDone());
        return m_nResult;
    }
    void Screenshot(const std::string& strName) const { EXPECT_FALSE(Driver::SaveScreenshot(m_hDialog, strName).empty()); }

private:
    std::atomic<INT_PTR> m_nResult{ -2 };
    CUiThread m_thread;
    HWND m_hDialog = nullptr;
};

// The window an action opened over the windows the test knows (a dialog, a message box).
inline HWND WaitForDialogOver(const std::vector<HWND>& known)
{
    return Driver::WaitForNewWindow(known);
}

// The message box an action opened over the known windows: saved as a screenshot, answered with
// the button; its texts, empty when none came.
inline std::vector<std::string> AnswerBox(const std::vector<HWND>& known, const std::string& strScreenshot, int nButton = IDOK)
{
    HWND hBox = Driver::WaitForNewWindow(known);
    if (!hBox)
        return {};
    std::vector<std::string> texts = Driver::ReadChildTexts(hBox);
    EXPECT_FALSE(Driver::SaveScreenshot(hBox, strScreenshot).empty());
    Driver::Click(::GetDlgItem(hBox, nButton));
    Driver::WaitFor([&]() { return !::IsWindow(hBox); });
    return texts;
}

// The visible host page of the Where page (a child dialog of the active page).
inline HWND VisibleHostPage(const CRunningSheet& run)
{
    HWND hPage = (HWND)::SendMessageA(run.Sheet(), PSM_GETCURRENTPAGEHWND, 0, 0);
    for (HWND hChild = ::GetWindow(hPage, GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
    {
        char szClass[32] = "";
        ::GetClassNameA(hChild, szClass, sizeof(szClass));
        if (std::string(szClass) == "#32770" && ::IsWindowVisible(hChild))
            return hChild;
    }
    return nullptr;
}

inline bool Contains(const std::vector<std::string>& texts, const std::string& strText)
{
    for (const std::string& strItem : texts)
        if (strItem == strText)
            return true;
    return false;
}

} // namespace WizardTest
