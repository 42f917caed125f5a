#pragma once
// Follows one engine operation that a request has just started, until it ends. The engine keeps
// showing the end of the operation before it (idle) for a moment after a start, and a short
// operation may end between two looks: an idle state counts as the end only once a busy state was
// seen since the start, or once the status differs from the one noted before the request. A
// status that cannot be read is no end either.

#include "gui/app/WaitDlg.h"
#include "foundation/OperationStatus.h"

class CEngineClient;

class CEngineOperationWatch
{
public:
    explicit CEngineOperationWatch(CEngineClient* pClient);

    // The status before the request that starts the operation.
    void NoteStart();
    // Reads the status once; true when the operation has ended.
    bool Poll();
    bool HasEnded() const { return m_bEnded; }
    // The last status read.
    const COperationStatus& GetStatus() const { return m_status; }

private:
    CEngineClient* m_pClient;
    COperationStatus m_before;
    COperationStatus m_status;
    bool m_bSeenBusy;
    bool m_bEnded;
};

// The wait dialog's condition: the engine's operation has ended.
class CEngineIdleCondition : public IWaitCondition
{
public:
    explicit CEngineIdleCondition(CEngineOperationWatch* pWatch) : m_pWatch(pWatch) {}
    bool IsDone() override { return m_pWatch->Poll(); }

private:
    CEngineOperationWatch* m_pWatch;
};

// Ready, Finished, Error or Canceled.
bool IsIdleEngineState(int nState);
