#pragma once
// Follows the engine by polling: asks for its status, keeps the last answer for every window to
// read, and tells a listener when the state or the progress changed, or when an idle engine's
// answer changed at all (an operation began and ended between two polls).
//
// A failed status request is no answer: the last answer stays as it was, nobody is told, and
// IsEngineIdle says no, so that nothing takes an unreachable engine for an idle one.

#include "gui/app/EngineClient.h"

#include <string>

class IStatusListener
{
public:
    virtual ~IStatusListener() {}
    // oldState == newState when only the progress moved, or when an operation ran between two
    // polls of an idle engine.
    virtual void OnStateChanged(int nOldState, int nNewState) = 0;
    // Another answer came and is about to be kept and shown (the texts too, which change without
    // OnStateChanged): what the listener shows beside the status is brought up to the same moment
    // first, so that nothing shown runs ahead of it.
    virtual void OnAnswerComing() {}
};

// "Ready", "Backing up...", ... "Canceled" for the states 0 to 8; "" for any other value.
const char* GetOperationStateText(int nState);

class COperationStatusPoller
{
public:
    COperationStatusPoller();

    // Keeps both and polls once at once.
    void StartPolling(CEngineClient* pClient, IStatusListener* pListener);
    // One status request. Nothing without a client; the request's result otherwise.
    ErrorID PollStatus();

    // The engine's last answer, but for the start time: the engine keeps the last backup's start
    // through every other operation, so while another one runs the start is that operation's own,
    // taken from its elapsed time when it was first seen.
    const COperationStatus& GetStatus() const { return m_status; }
    // The result of the last poll (ERR_NOT_OPEN before the first).
    ErrorID GetLastPollResult() const { return m_nLastResult; }
    // Whether the last poll's outcome differs from the one before: another answer, an answer
    // after a failure or a failure after an answer.
    bool HasLastPollChanged() const { return m_bLastPollChanged; }
    // True only when the last poll succeeded and the engine was Ready, Finished, Error or
    // Canceled.
    bool IsEngineIdle() const;
    // True when the engine's last answer was Backup, Restore, Refresh, Verify or Cleanup: a failed
    // poll since leaves that answer standing, as it stands in the pads. An engine that never
    // answered is neither idle nor busy.
    bool IsEngineBusy() const;
    // The engine went away without a notice: an operation it ran is over, cut off, and the
    // answer counts as failed until the next poll gets through. True when it ran one.
    bool MarkEngineLost();
    // Whether the status says what the engine does: its last poll was answered, or the engine
    // went away during an operation, which is then known to be over. An engine that never
    // answered, or whose polls fail now, is in a state that nobody can tell.
    bool IsStateKnown() const { return m_nLastResult == ERR_OK || m_bCutOff; }

    // The texts of the last answer: "%d seconds" of the elapsed and remaining seconds, the start
    // and finish times ("N/A" without one), the status text and the state text.
    std::string m_strElapsed;
    std::string m_strFinished;
    std::string m_strLeft;
    std::string m_strStarted;
    std::string m_strStatusText;
    std::string m_strState;
    // Progress of the whole operation and of the current item, 0 to 100, cut.
    int m_nProgress;
    int m_nItemProgress;

private:
    void UpdateTexts();
    void TakeOperationStart(int nPreviousState);

    CEngineClient* m_pClient;
    IStatusListener* m_pListener;
    int m_nLastNotifiedState;
    COperationStatus m_status;
    COperationStatus m_answer;   // the engine's answer as it came
    SYSTEMTIME m_stOperationStart = {};
    ErrorID m_nLastResult;
    bool m_bLastPollChanged = false;
    bool m_bCutOff = false;
};
