#pragma once
// Property sheets and their pages, in tab mode or wizard mode (SetWizardMode). The sheet runs
// modal with a message loop of its own (the system's sheet is made modeless underneath), so the
// pre-translation chain works in it as in dialogs. DoModal gives IDOK or IDCANCEL, or
// ID_WIZFINISH when a wizard was finished.
//
// A page is a dialog whose overridables answer the sheet's notifications: OnSetActive (FALSE
// refuses the page), OnKillActive (FALSE keeps it), OnApply (FALSE keeps the sheet open),
// OnWizardBack and OnWizardNext (0 for the neighbour, -1 to stay, or a page's template id),
// OnWizardFinish (FALSE keeps the wizard open), OnQueryCancel, OnReset.

#include "ui/Dialog.h"

#include <commctrl.h>
#include <prsht.h>

#include <vector>

class CPropertySheet;

class CPropertyPage : public CDialog
{
public:
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);

    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    virtual void OnReset();
    virtual BOOL OnQueryCancel() { return TRUE; }
    virtual LRESULT OnWizardBack() { return 0; }
    virtual LRESULT OnWizardNext() { return 0; }
    virtual BOOL OnWizardFinish() { return TRUE; }
    // Pages have no OK and Cancel of their own: the sheet's buttons come as notifications.
    void OnOK() override {}
    void OnCancel() override {}

    // Enables (or disables, when nothing else changed) the sheet's Apply button.
    void SetModified(BOOL bChanged = TRUE);
    CPropertySheet* GetParentSheet() const;

    PROPSHEETPAGEA m_psp;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    static INT_PTR CALLBACK PageDialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    CString m_strCaption;
    bool m_bFirstSetActive = true;
};

class CPropertySheet : public CWnd
{
public:
    explicit CPropertySheet(UINT nIDCaption = 0, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    explicit CPropertySheet(const char* pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);

    void AddPage(CPropertyPage* pPage) { m_pages.push_back(pPage); }
    int GetPageCount() const { return (int)m_pages.size(); }
    CPropertyPage* GetPage(int nPage) const { return m_pages.at(nPage); }
    int GetPageIndex(CPropertyPage* pPage) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }
    void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
    bool IsWizard() const { return (m_psh.dwFlags & (PSH_WIZARD | PSH_WIZARD97)) != 0; }
    // PSWIZB_BACK, PSWIZB_NEXT, PSWIZB_FINISH, PSWIZB_DISABLEDFINISH (posted, as the system does).
    void SetWizardButtons(DWORD dwFlags) { PostMsg(PSM_SETWIZBUTTONS, 0, dwFlags); }
    void SetFinishText(const char* pszText) { SendMsg(PSM_SETFINISHTEXTA, 0, (LPARAM)pszText); }
    void PressButton(int nButton) { PostMsg(PSM_PRESSBUTTON, nButton); }
    void SetTitle(const char* pszTitle) { m_strCaption = pszTitle; if (m_hWnd) SendMsg(PSM_SETTITLEA, 0, (LPARAM)pszTitle); }
    // Closes a running sheet with nResult.
    void EndDialog(int nResult);

    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog() { return TRUE; }
    BOOL PreTranslateMessage(MSG* pMsg) override;

    PROPSHEETHEADERA m_psh;
    CWnd* m_pParentWnd = nullptr;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT HandleInitDialog(WPARAM, LPARAM);
    LRESULT OnPressButton(WPARAM wParam, LPARAM lParam);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void EndModalLoop(int nResult) override { EndDialog(nResult); }

private:
    void Construct(CWnd* pParentWnd, UINT iSelectPage);
    std::vector<CPropertyPage*> m_pages;
    CString m_strCaption;
    int m_nLastButton = IDCANCEL;
    bool m_bEnded = false;
    int m_nEndResult = IDCANCEL;
};
