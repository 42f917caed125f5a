#include "ui/Dialog.h"

#include "ui/ResourceModule.h"
#include "ui/WinApp.h"

#include "foundation/Tracer.h"

INT_PTR CALLBACK NullDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

namespace
{
// A one-line box keeps its caret where the typing ended, and so shows the end of a long path with
// its start cut off once it is left. Left, it shows its start, as a box the program filled does;
// coming back by Tab selects the whole text anyway.
void ShowStartOfLeftBox(HWND hControl)
{
    char szClass[8] = "";
    if (!::GetClassNameA(hControl, szClass, sizeof(szClass)) || ::lstrcmpiA(szClass, "Edit") != 0 ||
        (::GetWindowLongA(hControl, GWL_STYLE) & ES_MULTILINE) != 0)
        return;
    ::SendMessageA(hControl, EM_SETSEL, 0, 0);
    ::SendMessageA(hControl, EM_SCROLLCARET, 0, 0);
}
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

HWND CDialog::FindOwner() const
{
    if (m_pParentWnd && m_pParentWnd->GetSafeHwnd())
        return ::GetAncestor(m_pParentWnd->m_hWnd, GA_ROOT);
    HWND hActive = ::GetActiveWindow();
    if (hActive)
        return hActive;
    CWnd* pMain = GetMainWnd();
    return pMain ? pMain->GetSafeHwnd() : nullptr;
}

INT_PTR CDialog::DoModal()
{
    TRACED_OPERATION("INT_PTR CDialog::DoModal()");
    HWND hOwner = FindOwner();
    bool bOwnerWasEnabled = hOwner && ::IsWindowEnabled(hOwner);
    m_hModalOwner = hOwner;
    m_bOwnerWasEnabled = bOwnerWasEnabled;

    m_bModal = true;
    m_bEndModal = false;
    m_nModalResult = -1;
    HookCreation(this);
    HWND hDialog = ::CreateDialogParamA(GetResourceModule(), MAKEINTRESOURCEA(m_nIDTemplate), hOwner,
                                        &NullDialogProc, 0);
    UnhookCreation();
    if (!hDialog)
    {
        m_bModal = false;
        return -1;
    }
    m_bCreatedHere = true;

    if (bOwnerWasEnabled)
        ::EnableWindow(hOwner, FALSE);
    // OnInitDialog may have ended the dialog already.
    EnterModalRun();
    if (!m_bEndModal)
    {
        ShowWindow(SW_SHOWNORMAL);
        RunModalLoop();
    }
    LeaveModalRun();
    // The owner may have gone during the run (its window closed under the dialog).
    if (hOwner && !::IsWindow(hOwner))
        hOwner = nullptr;
    EndModalRun(hOwner, bOwnerWasEnabled && hOwner, m_bActiveAtEnd);
    m_bActiveAtEnd = false;
    m_hModalOwner = nullptr;
    m_bOwnerWasEnabled = false;
    m_bModal = false;
    return m_nModalResult;
}

void CDialog::EndModalLoop(int nResult)
{
    m_nModalResult = nResult;
    m_bEndModal = true;
    if (m_hWnd)
        PostMsg(WM_NULL);
}

bool CDialog::RunModalLoop()
{
    while (!m_bEndModal && m_hWnd)
    {
        MSG msg;
        if (::GetMessageA(&msg, nullptr, 0, 0) <= 0)
        {
            ::PostQuitMessage((int)msg.wParam);
            m_nModalResult = IDCANCEL;
            return false;
        }
        if (!PreTranslateThroughParents(&msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    return true;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    HWND hParent = pParentWnd ? pParentWnd->GetSafeHwnd() : SafeHwnd(GetMainWnd());
    HookCreation(this);
    HWND hDialog = ::CreateDialogParamA(GetResourceModule(), MAKEINTRESOURCEA(nIDTemplate), hParent,
                                        &NullDialogProc, 0);
    UnhookCreation();
    if (!hDialog)
        return FALSE;
    m_bCreatedHere = true;
    return TRUE;
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    if (m_bModal)
    {
        m_bEndModal = true;
        m_bActiveAtEnd = m_hWnd != nullptr && ::GetActiveWindow() == m_hWnd;
        const HWND hOwner = m_hModalOwner != nullptr && ::IsWindow(m_hModalOwner) ? m_hModalOwner : nullptr;
        HideForOwner(hOwner, m_bOwnerWasEnabled && hOwner != nullptr);
        PostMsg(WM_NULL);   // wakes the modal loop
    }
    else if (m_hWnd)
        ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == EN_KILLFOCUS && lParam != 0)
        ShowStartOfLeftBox((HWND)lParam);
    return CWnd::OnCommand(wParam, lParam);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    ExecuteDlgInit(m_nIDTemplate);
    return OnInitDialog();
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    try
    {
        DoDataExchange(&dx);
    }
    catch (const CDataExchangeFailure&)
    {
        return FALSE;
    }
    return TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    // A child dialog leaves keyboard navigation to the dialog it sits in.
    if (GetStyle() & WS_CHILD)
        return FALSE;
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST)
        return FALSE;
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

bool CDialog::ExecuteDlgInit(UINT nID)
{
    // Dialog init data: records of WORD control id, WORD message, DWORD length, data; a zero
    // control id ends the list. The messages are the 16-bit forms of CB_ADDSTRING and LB_ADDSTRING.
    const WORD kDialogInitType = 240;
    const WORD kComboAddString16 = 0x0403;
    const WORD kListAddString16 = 0x0401;

    HINSTANCE hModule = GetResourceModule();
    HRSRC hInfo = ::FindResourceA(hModule, MAKEINTRESOURCEA(nID), MAKEINTRESOURCEA(kDialogInitType));
    if (!hInfo)
        return true;
    const BYTE* pData = static_cast<const BYTE*>(::LockResource(::LoadResource(hModule, hInfo)));
    DWORD nSize = ::SizeofResource(hModule, hInfo);
    if (!pData)
        return false;
    for (DWORD nOffset = 0; nOffset + 2 <= nSize;)
    {
        WORD nControl = *reinterpret_cast<const WORD*>(pData + nOffset);
        if (nControl == 0)
            return true;
        if (nOffset + 8 > nSize)
            return false;
        WORD nMessage = *reinterpret_cast<const WORD*>(pData + nOffset + 2);
        DWORD nLength = *reinterpret_cast<const DWORD*>(pData + nOffset + 4);
        nOffset += 8;
        if (nLength > nSize - nOffset)
            return false;
        // The text need not carry its terminator inside the record.
        std::string strText(reinterpret_cast<const char*>(pData + nOffset), nLength);
        strText = strText.c_str();
        nOffset += nLength;
        UINT nRealMessage = nMessage == kComboAddString16 ? CB_ADDSTRING
                          : nMessage == kListAddString16 ? LB_ADDSTRING : 0;
        if (nRealMessage)
            SendItemMsg(nControl, nRealMessage, 0, (LPARAM)strText.c_str());
    }
    return true;
}
