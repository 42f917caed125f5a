#pragma once
// Follows one engine operation from the request that started it to its end. The engine keeps
// showing the end of the operation before (an idle state) until its worker begins, so an idle
// state means nothing by itself. The restore operations are shown busy before the engine answers
// the request that starts them: once the engine has said "started", the next idle state is the
// end of that operation, however short it was. Before that answer, and for a status that cannot
// be read, the operation has not ended.

#include "gui/app/WaitDlg.h"
#include "foundation/OperationStatus.h"

class CEngineClient;

class CEngineOperationWatch
{
public:
    explicit CEngineOperationWatch(CEngineClient* pClient);

    // No operation is followed any more.
    void Reset();
    // Remembers how far the engine's log reaches now, before the operation is asked for: what the
    // operation writes into it comes after (a restore adds its lines to the log of the download
    // before it).
    void MarkLogStart(const char* pszLogPath);
    // That length in bytes; 0 when the log was missing or not marked.
    DWORD GetLogStart() const { return m_nLogStart; }
    // The engine answered that it started the operation.
    void SetStarted() { m_bStarted = true; }
    bool HasStarted() const { return m_bStarted; }
    // Reads the status once; true when the operation has ended.
    bool Poll();
    bool HasEnded() const { return m_bEnded; }
    // The last status read.
    const COperationStatus& GetStatus() const { return m_status; }

private:
    CEngineClient* m_pClient;
    COperationStatus m_status;
    bool m_bStarted;
    bool m_bEnded;
    DWORD m_nLogStart = 0;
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
