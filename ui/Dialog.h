#pragma once
// CDialog: a dialog from a template of the resource module, modal (DoModal, with a message loop
// of its own so that PreTranslateMessage keeps working in it) or modeless (Create). Values live
// in members tied to the controls by DoDataExchange; UpdateData(TRUE) reads and validates them,
// UpdateData(FALSE) shows them. OK reads the controls and closes only when they are valid.
// The combo boxes of a template are filled from its dialog init data (resource type 240 with
// the template's id) before OnInitDialog runs.

#include "ui/DataExchange.h"
#include "ui/Wnd.h"

class CDialog : public CWnd
{
public:
    CDialog() {}
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr)
        : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

    // IDOK, IDCANCEL or the value given to EndDialog; -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    // Modeless: the window lives until DestroyWindow (a child dialog when the template says so).
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Ends the modal loop with nResult (a modeless dialog is hidden).
    void EndDialog(int nResult);
    bool IsModal() const { return m_bModal; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange*) {}
    // FALSE when a control's value was refused (the control has the focus then).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    // The message shown when data exchange refuses a value; strDefault is the library's text.
    virtual CString GetRefusalText(ExchangeRefusal, const CString& strDefault) { return strDefault; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

    void GotoDlgCtrl(CWnd* pWnd) { SendMsg(WM_NEXTDLGCTL, (WPARAM)SafeHwnd(pWnd), TRUE); }
    void NextDlgCtrl() { SendMsg(WM_NEXTDLGCTL, 0, FALSE); }
    void PrevDlgCtrl() { SendMsg(WM_NEXTDLGCTL, 1, FALSE); }
    void SetDefID(UINT nID) { SendMsg(DM_SETDEFID, nID); }
    // Fills combo and list boxes from the dialog init data of template nID; false when it is
    // malformed (a missing resource is no error).
    bool ExecuteDlgInit(UINT nID);

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    DECLARE_MESSAGE_MAP()
    // A one-line edit box that loses the focus shows the start of its text again.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT HandleInitDialog(WPARAM, LPARAM);
    void EndModalLoop(int nResult) override;
    // The owner of a modal dialog: the parent's top-level window, else the active window.
    HWND FindOwner() const;
    // Runs until EndDialog; false when WM_QUIT came first (it is posted again for the outer loop).
    bool RunModalLoop();

private:
    bool m_bModal = false;
    bool m_bEndModal = false;
    bool m_bActiveAtEnd = false;   // the modal dialog was the active window when it ended
    HWND m_hModalOwner = nullptr;   // the window disabled for the modal run, or null
    bool m_bOwnerWasEnabled = false;
    int m_nModalResult = -1;
};

// The dialog procedure of the system's dialog class: everything reaches the object through its
// window procedure first, so there is nothing left to do here.
INT_PTR CALLBACK NullDialogProc(HWND, UINT, WPARAM, LPARAM);
