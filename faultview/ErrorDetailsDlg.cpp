#include "faultview/ErrorDetailsDlg.h"

#include "faultview/FaultviewResource.h"

#include <cstring>

namespace
{
// Another program (a clipboard viewer reading what was just copied) may hold the clipboard for a
// moment; the copy waits for it instead of being lost. Counted in tries, so that a loaded machine
// that stretches each pause does not shorten the wait.
const int kClipboardTries = 100;
const DWORD kClipboardPause = 20;

bool OpenClipboardWhenFree(HWND hOwner)
{
    for (int nTry = 0; nTry < kClipboardTries; ++nTry)
    {
        if (::OpenClipboard(hOwner))
            return true;
        ::Sleep(kClipboardPause);
    }
    return false;
}
}   // namespace

CErrorDetailsDlg::CErrorDetailsDlg(const std::string* pReportText, CWnd* pOwner)
    : CDialog(IDD_ERROR_DETAILS, pOwner), m_pReportText(pReportText)
{
}

BEGIN_MESSAGE_MAP(CErrorDetailsDlg, CDialog)
    ON_BN_CLICKED(IDC_COPY_REPORT, OnCopyToClipboard)
END_MESSAGE_MAP()

BOOL CErrorDetailsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetItemText(IDC_REPORT_TEXT, m_pReportText->c_str());
    return TRUE;
}

void CErrorDetailsDlg::OnCopyToClipboard()
{
    if (!OpenClipboardWhenFree(m_hWnd))
        return;
    ::EmptyClipboard();
    const std::string& strText = *m_pReportText;
    HGLOBAL hCopy = ::GlobalAlloc(GMEM_MOVEABLE, strText.size() + 1);
    if (void* pCopy = hCopy ? ::GlobalLock(hCopy) : nullptr)
    {
        std::memcpy(pCopy, strText.c_str(), strText.size() + 1);
        ::GlobalUnlock(hCopy);
        // The clipboard owns the memory once it took it.
        if (!::SetClipboardData(CF_TEXT, hCopy))
            ::GlobalFree(hCopy);
    }
    else if (hCopy)
        ::GlobalFree(hCopy);
    ::CloseClipboard();
}
