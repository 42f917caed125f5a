#pragma once
// "Connection Closed": shown when the engine went away without a word. It waits for a running
// engine to take the client again (once a second, and on "Retry"); "Close" gives up. It never
// starts the engine itself.

#include "foundation/SharedMemChannel.h"
#include "ui/Dialog.h"

class CConnectionClosedDlg : public CDialog
{
public:
    CConnectionClosedDlg(CSharedMemChannel& channel, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnTimer(UINT_PTR nIDEvent);

private:
    bool Reopen();

    CSharedMemChannel& m_channel;
};
