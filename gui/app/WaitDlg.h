#pragma once
// A modal wait for the engine: one line of text and "&Abort". The condition is asked once a
// second (the first time a second after the dialog opened); DoModal gives IDOK when it was met
// and IDCANCEL when the user aborted and confirmed. There is no time limit.

#include "ui/Dialog.h"
#include "ui/String.h"

class IWaitCondition
{
public:
    virtual ~IWaitCondition() {}
    virtual bool IsDone() = 0;
};

class CWaitDlg : public CDialog
{
public:
    CWaitDlg(IWaitCondition* pCondition, const CString& strCaption, const CString& strText,
             const CString& strAbortQuestion, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    // "&Abort", Escape and the close box: asks the abort question; Yes ends the wait.
    void OnCancel() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnTimer(UINT_PTR nIDEvent);

private:
    CString m_strCaption;
    CString m_strText;
    CString m_strAbortQuestion;
    IWaitCondition* m_pCondition;
};
