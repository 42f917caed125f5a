#pragma once
// A backup wizard or Properties sheet running on a thread of its own over an engine client whose
// configuration the test gives, and the reads the tests of its pages share.

#include "gui/app/EngineClient.h"
#include "gui/wizard/BackupWizard.h"
#include "gui/wizard/WizardIds.h"

#include "support/UiThread.h"
#include "support/WindowDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace WizardTest
{
typedef CWindowDriver Driver;

enum class SheetKind
{
    NewSet,
    Properties,
};

class CRunningSheet
{
public:
    CRunningSheet(const CStaticProperties& props, SheetKind kind, bool bFromFirstPage = true) : m_thread([=]() {
        m_client.m_props = props;
        m_pWizard.reset(new CBackupWizard(IDS_BACKUP_PROPERTIES, &m_client, bFromFirstPage));
        m_bWizardMade = true;
        m_bResult = kind == SheetKind::NewSet ? m_pWizard->RunNewSetWizard() : m_pWizard->RunPropertiesSheet();
    })
    {
        m_hSheet = Driver::WaitForNewWindow({});
    }

    HWND Sheet() const { return m_hSheet; }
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
    // Selects the tab as a click on it does (the page left is asked first).
    void ChooseTab(int nIndex) const
    {
        HWND hTab = (HWND)::SendMessageA(m_hSheet, PSM_GETTABCONTROL, 0, 0);
        ::PostMessageA(hTab, TCM_SETCURFOCUS, nIndex, 0);
    }
    void Press(int nButton) const { Driver::PressSheetButton(m_hSheet, nButton); }
    // Ends the sheet's thread; the result of the Run operation.
    bool Finish()
    {
        EXPECT_TRUE(m_thread.WaitDone());
        return m_bResult;
    }
    void Screenshot(const std::string& strName) const { EXPECT_FALSE(Driver::SaveScreenshot(m_hSheet, strName).empty()); }

private:
    CEngineClient m_client;
    std::unique_ptr<CBackupWizard> m_pWizard;
    std::atomic<bool> m_bWizardMade{ false };
    std::atomic<bool> m_bResult{ false };
    CUiThread m_thread;
    HWND m_hSheet = nullptr;
};

inline bool Contains(const std::vector<std::string>& texts, const std::string& strText)
{
    for (const std::string& strItem : texts)
        if (strItem == strText)
            return true;
    return false;
}

} // namespace WizardTest
