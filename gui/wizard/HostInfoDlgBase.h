#pragma once
// The behaviour the destination host pages share. A host page is a child dialog of the Where
// page: Enter and Escape go to that page (so the sheet's default and cancel buttons work), every
// edit tells the page it was modified, and the page's colours are the sheet's.

#include "foundation/HostInfo.h"
#include "ui/Dialog.h"

#include <string>

class CHostInfoDlgBase : public CDialog
{
public:
    explicit CHostInfoDlgBase(UINT nIDTemplate, CWnd* pParent = nullptr) : CDialog(nIDTemplate, pParent) {}

    // Writes the page into the destination record. False when the page cannot be taken; then
    // strProblem says why, or is empty when a message was already shown.
    virtual bool Apply(CString& strProblem) = 0;
    // Reads the destination record into the page, after the Where page changed its kind.
    virtual void Load() = 0;

    // The first values of the page are the record's, not a change of the user's.
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    DECLARE_MESSAGE_MAP()
    // Posted to the Where page on every change of an edit by the user.
    void NotifyParent();
    // Writes the members into the controls. The edits' change notices that this raises are the
    // page's own and do not mark the Where page modified.
    void ShowMembers();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    // The server part shared by the FTP and SFTP pages: an empty user logs in anonymously, a
    // folder gets its one closing "/", and an empty folder becomes the login's home folder. A
    // server that cannot be reached leaves the folder empty and gives the connection's error:
    // "/" in its place would be the server's root, which the user never chose.
    static bool CompleteServerHost(HostInfo& host, CString& strProblem);

private:
    bool m_bShowingMembers = false;
};

// The message a host page posts to its parent when an edit changed (WM_USER + 1).
const UINT WM_HOST_INFO_CHANGED = WM_USER + 1;

// A folder on a server as stored: trailing "/" and blanks cut, one "/" appended; only slashes
// and blanks give "/".
std::string NormalizeServerFolder(const std::string& strFolder);
