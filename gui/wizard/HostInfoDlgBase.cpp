// The transfer headers reach Winsock, which must come before the Windows headers.
#include <winsock2.h>

#include "gui/wizard/HostInfoDlgBase.h"

#include "transfer/FTPSession.h"
#include "transfer/TransferEngine.h"
#include "ui/FileDialog.h"
#include "ui/WindowMessages.h"

BEGIN_MESSAGE_MAP(CHostInfoDlgBase, CDialog)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

void CHostInfoDlgBase::OnOK()
{
    ::PostMessageA(::GetParent(m_hWnd), WM_KEYDOWN, VK_RETURN, 0);
}

// CDialog's own handler is not called, here or in OnOK, so neither key ends the child dialog by
// itself.
void CHostInfoDlgBase::OnCancel()
{
    ::PostMessageA(::GetParent(m_hWnd), WM_KEYDOWN, VK_ESCAPE, 0);
}

BOOL CHostInfoDlgBase::OnInitDialog()
{
    // Filling the edits raises their change notices before the base call returns, so the flag has
    // to be up around it for NotifyParent to drop them.
    m_bShowingMembers = true;
    const BOOL bResult = CDialog::OnInitDialog();
    m_bShowingMembers = false;
    return bResult;
}

void CHostInfoDlgBase::NotifyParent()
{
    if (!m_bShowingMembers)
        ::PostMessageA(::GetParent(m_hWnd), WM_HOST_INFO_CHANGED, 0, 0);
}

void CHostInfoDlgBase::ShowMembers()
{
    m_bShowingMembers = true;
    UpdateData(FALSE);
    m_bShowingMembers = false;
}

// The page's own answer to the same colour message, so that a child looks like the page.
HBRUSH CHostInfoDlgBase::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // The colour messages are numbered in the order of the control types: an edit (1) gives
    // WM_CTLCOLORMSGBOX + 1, which is WM_CTLCOLOREDIT.
    const UINT message = WM_CTLCOLORMSGBOX + nCtlColor;
    // Sent, not posted, because the brush is the return value and the device context is good only
    // during this message.
    if (HBRUSH hBrush = (HBRUSH)::SendMessageA(::GetParent(m_hWnd), message, (WPARAM)pDC->GetSafeHdc(),
                                               (LPARAM)(pWnd ? pWnd->m_hWnd : m_hWnd)))
        return hBrush;
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

std::string NormalizeServerFolder(const std::string& strFolder)
{
    // "/pub/ /" is cut to "/pub" and becomes "/pub/"; an empty string gives "/".
    std::string strResult = strFolder;
    while (!strResult.empty() && (strResult.back() == '/' || strResult.back() == ' ' || strResult.back() == '\t'))
        strResult.pop_back();
    return strResult + "/";
}

bool CHostInfoDlgBase::CompleteServerHost(HostInfo& host, CString& strProblem)
{
    // A password entered without a user name is replaced too.
    if (host.strUser.empty())
    {
        host.strUser = "anonymous";
        host.strPassword = GetAnonymousPassword();
    }
    // A given folder is taken without connecting, so a wrong server or login does not show here.
    if (!host.strFolder.empty())
    {
        host.strFolder = NormalizeServerFolder(host.strFolder);
        return true;
    }
    CWaitCursor wait;
    CTransferEngine engine;
    std::string strHome;
    ErrorID nResult = engine.Create(nullptr, host);
    if (nResult == ERR_OK)
        nResult = engine.GetHomeFolder(strHome);
    if (nResult == ERR_OK && !strHome.empty())
    {
        host.strFolder = NormalizeServerFolder(strHome);
        return true;
    }
    // A connection that works but names no home folder also fails, reported as ERR_MISSING.
    strProblem = ("Failed to connect to the server to find the login's home folder.\nReason: " +
                  GetErrorText(nResult == ERR_OK ? ERR_MISSING : nResult))
                     .c_str();
    return false;
}
