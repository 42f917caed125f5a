/*
 * Runs property sheets on the system's PropertySheetA and turns its notifications into virtual
 * calls on page objects. A page fills its PROPSHEETPAGEA when constructed; DoModal copies these
 * into one array, creates the sheet modeless and pumps messages until EndDialog is called or the
 * sheet has no current page. PageDialogProc ties a page's window to its object when the window is
 * made, and OnNotify then maps the sheet's notifications to the overridables and their answers
 * back to the system's codes. The sheet notes the last closing button as it passes, because that
 * becomes DoModal's result.
 */
#include "ui/PropertySheet.h"

#include "ui/ResourceModule.h"
#include "ui/WinApp.h"

#include "foundation/Tracer.h"

// ---- CPropertyPage -----------------------------------------------------------------------------

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate)
{
    m_psp = {};
    m_psp.dwSize = sizeof(m_psp);
    m_psp.dwFlags = PSP_DEFAULT;
    m_psp.hInstance = GetResourceModule();
    m_psp.pszTemplate = MAKEINTRESOURCEA(nIDTemplate);
    m_psp.pfnDlgProc = &CPropertyPage::PageDialogProc;
    // PageDialogProc finds the object through lParam, and pszTitle points into m_strCaption, so
    // the page must stay at its address, caption unchanged, while a sheet uses it.
    m_psp.lParam = (LPARAM)this;
    if (nIDCaption && m_strCaption.LoadFromResource(nIDCaption))
    {
        m_psp.dwFlags |= PSP_USETITLE;
        m_psp.pszTitle = m_strCaption;
    }
}

INT_PTR CALLBACK CPropertyPage::PageDialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The system makes a page's window when the page is first shown; the page object takes it
    // over here and answers everything from then on through its own window procedure.
    if (message != WM_INITDIALOG)
        return FALSE;
    // An exception must not unwind through the system's dialog code, so it is caught here and its
    // report becomes the message's result.
    try
    {
        const PROPSHEETPAGEA* pPageInfo = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
        CPropertyPage* pPage = reinterpret_cast<CPropertyPage*>(pPageInfo->lParam);
        if (!pPage || !pPage->SubclassWindow(hWnd))
            return FALSE;
        // The message is sent again because the page's own window procedure was not yet in place
        // when it first arrived.
        return ::SendMessageA(hWnd, WM_INITDIALOG, wParam, lParam);
    }
    catch (...)
    {
        MSG msg = { hWnd, message, wParam, lParam, 0, {} };
        return ReportWindowProcException(std::current_exception(), msg);
    }
}

BOOL CPropertyPage::OnSetActive()
{
    // The values were shown by OnInitDialog the first time; later visits show them again.
    if (m_bFirstSetActive)
        m_bFirstSetActive = false;
    else
        UpdateData(FALSE);
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    // FALSE from a failed transfer becomes TRUE for PSN_KILLACTIVE in OnNotify, which keeps this
    // page in front.
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply()
{
    // The active page gets PSN_KILLACTIVE before PSN_APPLY, so its fields have already been
    // transferred by now.
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset()
{
    OnCancel();
}

void CPropertyPage::SetModified(BOOL bChanged)
{
    HWND hSheet = ::GetParent(m_hWnd);
    if (hSheet)
        ::SendMessageA(hSheet, bChanged ? PSM_CHANGED : PSM_UNCHANGED, (WPARAM)m_hWnd, 0);
}

CPropertySheet* CPropertyPage::GetParentSheet() const
{
    return dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* pHeader = reinterpret_cast<const NMHDR*>(lParam);
    // Only the sheet's notifications are translated here; those of the page's controls take the
    // usual dialog route.
    if (pHeader->hwndFrom != ::GetParent(m_hWnd))
        return CDialog::OnNotify(wParam, lParam, pResult);

    LRESULT nResult = 0;
    switch (pHeader->code)
    {
    // The codes differ in sense: a FALSE answer becomes -1 here, but TRUE for PSN_KILLACTIVE,
    // PSN_QUERYCANCEL and PSN_WIZFINISH, where a nonzero result means refusal.
    case PSN_SETACTIVE: nResult = OnSetActive() ? 0 : -1; break;
    case PSN_KILLACTIVE: nResult = OnKillActive() ? FALSE : TRUE; break;
    case PSN_APPLY: nResult = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE; break;
    case PSN_RESET: OnReset(); break;
    case PSN_QUERYCANCEL: nResult = OnQueryCancel() ? FALSE : TRUE; break;
    case PSN_WIZBACK: nResult = OnWizardBack(); break;
    case PSN_WIZNEXT: nResult = OnWizardNext(); break;
    case PSN_WIZFINISH: nResult = OnWizardFinish() ? FALSE : TRUE; break;
    default: return CDialog::OnNotify(wParam, lParam, pResult);
    }
    // The sheet reads the answer from the message result (and, for dialogs, from DWLP_MSGRESULT).
    ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, nResult);
    *pResult = nResult;
    return TRUE;
}

// ---- CPropertySheet ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
    ON_MESSAGE(PSM_PRESSBUTTON, OnPressButton)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    if (nIDCaption)
        m_strCaption.LoadFromResource(nIDCaption);
    Construct(pParentWnd, iSelectPage);
}

CPropertySheet::CPropertySheet(const char* pszCaption, CWnd* pParentWnd, UINT iSelectPage) : m_strCaption(pszCaption)
{
    Construct(pParentWnd, iSelectPage);
}

void CPropertySheet::Construct(CWnd* pParentWnd, UINT iSelectPage)
{
    m_pParentWnd = pParentWnd;
    m_psh = {};
    m_psh.dwSize = sizeof(m_psh);
    m_psh.dwFlags = PSH_PROPSHEETPAGE;
    m_psh.hInstance = GetResourceModule();
    m_psh.nStartPage = iSelectPage;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] == pPage)
            return (int)i;
    return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    if (!m_hWnd)
        return nullptr;
    return dynamic_cast<CPropertyPage*>(CWnd::FromHandlePermanent((HWND)SendMsg(PSM_GETCURRENTPAGEHWND)));
}

int CPropertySheet::GetActiveIndex() const
{
    if (!m_hWnd)
        return (int)m_psh.nStartPage;
    return (int)SendMsg(PSM_HWNDTOINDEX, SendMsg(PSM_GETCURRENTPAGEHWND));
}

BOOL CPropertySheet::SetActivePage(int nPage)
{
    if (!m_hWnd)
    {
        // Without a window the choice is only stored, unchecked; DoModal brings it into range.
        m_psh.nStartPage = nPage;
        return TRUE;
    }
    return (BOOL)SendMsg(PSM_SETCURSEL, nPage);
}

void CPropertySheet::EndDialog(int nResult)
{
    m_nEndResult = nResult;
    m_bEnded = true;
    // The empty message wakes GetMessageA, since DoModal's loop tests m_bEnded only between
    // messages.
    PostMsg(WM_NULL);
}

LRESULT CPropertySheet::HandleInitDialog(WPARAM, LPARAM)
{
    // The system's own setup runs first, so OnInitDialog finds the sheet's controls in place.
    LRESULT nResult = Default();
    OnInitDialog();
    return nResult;
}

LRESULT CPropertySheet::OnPressButton(WPARAM wParam, LPARAM)
{
    // A button pressed by a message may not pass WM_COMMAND through this window.
    if (wParam == PSBTN_OK)
        m_nLastButton = IDOK;
    else if (wParam == PSBTN_CANCEL)
        m_nLastButton = IDCANCEL;
    else if (wParam == PSBTN_FINISH)
        m_nLastButton = ID_WIZFINISH;
    return Default();
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The button that may end the sheet; the system's own handling decides whether it does.
    UINT nID = LOWORD(wParam);
    if (nID == IDOK || nID == IDCANCEL || nID == ID_WIZFINISH)
        m_nLastButton = nID == ID_WIZFINISH ? ID_WIZFINISH : (int)nID;
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg)
{
    // Only keyboard messages are offered to the sheet's dialog handling; the rest are left to
    // normal dispatch.
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST)
        return FALSE;
    return (BOOL)SendMsg(PSM_ISDIALOGMESSAGE, 0, (LPARAM)pMsg);
}

INT_PTR CPropertySheet::DoModal()
{
    TRACED_OPERATION("INT_PTR CPropertySheet::DoModal()");
    std::vector<PROPSHEETPAGEA> pages;
    for (CPropertyPage* pPage : m_pages)
        pages.push_back(pPage->m_psp);
    if (pages.empty())
        return -1;

    // The top-level ancestor is taken, because disabling a mere child would leave the rest of its
    // window usable.
    HWND hOwner = m_pParentWnd && m_pParentWnd->GetSafeHwnd() ? ::GetAncestor(m_pParentWnd->m_hWnd, GA_ROOT)
                                                              : ::GetActiveWindow();
    if (!hOwner && GetMainWnd())
        hOwner = GetMainWnd()->GetSafeHwnd();
    // The header is completed in a copy, so m_psh never keeps a pointer to the local page array.
    PROPSHEETHEADERA header = m_psh;
    header.dwFlags |= PSH_PROPSHEETPAGE | PSH_MODELESS;
    header.hwndParent = hOwner;
    header.pszCaption = m_strCaption;
    header.nPages = (UINT)pages.size();
    header.ppsp = pages.data();
    // With 3 pages, a start page of 3 opens page 0, and so does the -1 that GetPageIndex gives for
    // a foreign page, which is 4294967295 as a UINT.
    if (header.nStartPage >= header.nPages)
        header.nStartPage = 0;

    m_bEnded = false;
    // IDCANCEL stands until a button is noted, so a sheet that closes without one counts as
    // cancelled.
    m_nLastButton = IDCANCEL;
    m_nEndResult = IDCANCEL;
    // The system makes the sheet's window, so its creation is hooked for this object just around
    // the call; the loop below depends on m_hWnd.
    HookCreation(this);
    HWND hSheet = (HWND)::PropertySheetA(&header);
    UnhookCreation();
    if (!hSheet || hSheet == (HWND)-1)
        return -1;
    m_bCreatedHere = true;

    // An owner that was already disabled, say by an outer modal window, must not be enabled when
    // this sheet ends.
    bool bOwnerWasEnabled = hOwner && ::IsWindowEnabled(hOwner);
    if (bOwnerWasEnabled)
        ::EnableWindow(hOwner, FALSE);
    // A modeless sheet stays until it is destroyed; it is done when it has no current page.
    INT_PTR nResult = -1;
    EnterModalRun();
    while (!m_bEnded && m_hWnd && SendMsg(PSM_GETCURRENTPAGEHWND))
    {
        MSG msg;
        if (::GetMessageA(&msg, nullptr, 0, 0) <= 0)
        {
            ::PostQuitMessage((int)msg.wParam);
            // WM_QUIT has been posted again for the outer loop to see, and the sheet itself ends
            // as cancelled.
            m_nLastButton = IDCANCEL;
            break;
        }
        if (!PreTranslateThroughParents(&msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    LeaveModalRun();
    nResult = m_bEnded ? m_nEndResult : m_nLastButton;
    // The owner may have been destroyed while the sheet ran.
    if (hOwner && !::IsWindow(hOwner))
        hOwner = nullptr;
    EndModalRun(hOwner, bOwnerWasEnabled && hOwner);
    return nResult;
}
