#pragma once
// The status poller's hidden dialog: its timer polls the engine every 500 ms and its controls
// hold the texts of the last answer, written again only when the answer changed. The main view
// creates it once and never shows it; every window reads the last status from it.

#include "gui/app/OperationStatusPoller.h"
#include "ui/Dialog.h"
#include "ui/Gdi.h"
#include "ui/QuietTimer.h"

class COperationStatusDlg : public CDialog, public IQuietTimer
{
public:
    explicit COperationStatusDlg(CWnd* pParent = nullptr);

    // Keeps both, polls once at once, then every 500 ms.
    void StartPolling(CEngineClient* pClient, IStatusListener* pListener);
    void PollStatus();
    // The engine went away without a notice: see COperationStatusPoller::MarkEngineLost.
    bool MarkEngineLost();

    const COperationStatus& GetStatus() const { return m_poller.GetStatus(); }
    const COperationStatusPoller& GetPoller() const { return m_poller; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // A poll that brought the same answer as the one before.
    bool IsQuietTick(UINT_PTR nIDEvent) const override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnTimer(UINT_PTR nIDEvent);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void OnSize(UINT nType, int cx, int cy);

private:
    CBrush m_whiteBrush;
    COperationStatusPoller m_poller;
    CEngineClient* m_pClient = nullptr;
    bool m_bPolling = false;
};
