#pragma once
// The LAN host page of the Where page: a local or network folder, a mapped drive's path turned
// into the share's own (the engine runs without the user's drive mappings), and the account for
// the share, edited through the "different user name" link. Only a full path is taken: a
// relative one would be resolved against whatever folder the engine happens to run in.

#include "foundation/HostInfo.h"
#include "gui/controls/LinkLabel.h"
#include "gui/controls/ThemeButton.h"
#include "gui/wizard/HostInfoDlgBase.h"

class CLanHostInfoDlg : public CHostInfoDlgBase
{
public:
    CLanHostInfoDlg(int* pMode, HostInfo* pHost, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void Load() override;
    bool Apply(CString& strProblem) override;
    void ToUncPath();

    // A folder as stored: trailing "\" and blanks cut, one "\" appended; nothing left stays empty.
    static std::string NormalizeFolder(const std::string& strFolder);

    CString m_strFolder;
    CString m_strUser;
    CString m_strPassword;

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnBrowse();
    void OnEditChanged() { NotifyParent(); }
    void OnFolderKillFocus() { ToUncPath(); }
    void EditCredentials();

private:
    int* m_pMode;
    HostInfo* m_pHost;
    CLinkLabel m_wndLink;
    CThemeButton m_btnBrowse;
};
