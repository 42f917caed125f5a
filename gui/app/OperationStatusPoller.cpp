/*
 * Turns the engine's replies to a status request into a kept status, display texts and listener
 * calls. A poll reads into a local copy and compares it with the last raw answer; only a changed
 * one gets its start time corrected, its texts rebuilt and, if state or progress moved, the
 * listener told. Two statuses are held: the raw answer, which serves the comparison, and the shown
 * one, which can differ from it in start time or after the engine was lost.
 */
#include "gui/app/OperationStatusPoller.h"

#include "engine/KernelCommand.h"
#include "gui/app/DisplayFormat.h"

#include <cstring>

namespace
{

std::string SecondsText(int nSeconds)
{
    return std::to_string(nSeconds) + " seconds";
}

std::string TimeText(const SYSTEMTIME& st)
{
    // SYSTEMTIME is eight WORDs without padding, so comparing the bytes is enough to find a time
    // that was not set.
    static const SYSTEMTIME s_null = {};
    return std::memcmp(&st, &s_null, sizeof(st)) == 0 ? "N/A" : FormatSystemTime(st);
}

} // namespace

const char* GetOperationStateText(int nState)
{
    static const char* const s_texts[] = {"Ready",         "Backing up...", "Restoring...", "Refreshing...", "Verifying...",
                                          "Cleaning up...", "Finished",      "Error",        "Canceled"};
    if (nState < 0 || nState >= (int)(sizeof(s_texts) / sizeof(s_texts[0])))
        return "";
    return s_texts[nState];
}

COperationStatusPoller::COperationStatusPoller()
    : m_nProgress(0), m_nItemProgress(0), m_pClient(nullptr), m_pListener(nullptr), m_nLastNotifiedState(0),
      m_nLastResult(ERR_NOT_OPEN)
{
}

// Both pointers are set before the first poll, so the listener can already be called before this
// returns.
void COperationStatusPoller::StartPolling(CEngineClient* pClient, IStatusListener* pListener)
{
    m_pClient = pClient;
    m_pListener = pListener;
    PollStatus();
}

ErrorID COperationStatusPoller::PollStatus()
{
    if (m_pClient == nullptr)
        return ERR_NOT_OPEN;
    // Read into a copy: a failed or cut reply must neither show nor count as the engine's state.
    COperationStatus status;
    // Read before the request overwrites the last result; the tests below need the outcome of the
    // previous poll.
    const bool bAnsweredBefore = m_nLastResult == ERR_OK;
    m_nLastResult = SendKernelRequest(m_pClient->m_channel, KernelCommand::GetStatus, true, status);
    if (m_nLastResult != ERR_OK)
    {
        // A failure is news only after an answer; a second failure in a row changes nothing, even
        // with another error code.
        m_bLastPollChanged = bAnsweredBefore;
        return m_nLastResult;
    }
    m_bCutOff = false;
    // Compared with the raw answer, not with m_status: the start time put in there would make
    // equal answers look different. After a failure or a lost engine an equal answer still counts
    // as changed, which replaces the error state set by MarkEngineLost.
    m_bLastPollChanged = !bAnsweredBefore || status != m_answer;
    if (!m_bLastPollChanged)
        return ERR_OK;
    if (m_pListener != nullptr)
        m_pListener->OnAnswerComing();
    m_answer = status;
    // An idle engine whose answer changed ran a whole operation between two polls (a small
    // backup takes less than one interval): its finish time, figures and records are new although
    // the state reads the same.
    const bool bOperationPassed =
        bAnsweredBefore && IsIdleOperationState(m_status.nState) && IsIdleOperationState(status.nState);
    const double dPreviousProgress = m_status.dProgress;
    // -1 matches no state, so an operation met after a failed poll gets its start worked out
    // afresh.
    const int nPreviousState = bAnsweredBefore ? m_status.nState : -1;
    m_status = status;
    TakeOperationStart(nPreviousState);
    UpdateTexts();
    if (m_status.nState != m_nLastNotifiedState || m_status.dProgress != dPreviousProgress || bOperationPassed)
    {
        const int nOldState = m_nLastNotifiedState;
        // Stored before the call, so that a poll made from inside the listener compares with the
        // new state.
        m_nLastNotifiedState = m_status.nState;
        if (m_pListener != nullptr)
            m_pListener->OnStateChanged(nOldState, m_status.nState);
    }
    return ERR_OK;
}

void COperationStatusPoller::TakeOperationStart(int nPreviousState)
{
    // An idle engine and a running backup keep the start that the engine sent.
    if (IsIdleOperationState(m_status.nState) || m_status.nState == OPERATION_BACKUP)
        return;
    if (m_status.nState != nPreviousState)
    {
        // Now less the elapsed seconds, once per operation: taken again at every answer, the
        // whole seconds would make the start wander by one.
        SYSTEMTIME stNow = {};
        ::GetLocalTime(&stNow);
        FILETIME ftNow = {};
        ::SystemTimeToFileTime(&stNow, &ftNow);
        // FILETIME holds its 64 bits in two halves; joined here, the subtraction can borrow across
        // them.
        ULARGE_INTEGER nTime = {};
        nTime.LowPart = ftNow.dwLowDateTime;
        nTime.HighPart = ftNow.dwHighDateTime;
        // FILETIME counts units of 100 ns, ten million to the second: 90 elapsed seconds take off
        // 900,000,000. A negative elapsed time counts as 0.
        nTime.QuadPart -= (ULONGLONG)(m_status.nElapsedSeconds > 0 ? m_status.nElapsedSeconds : 0) * 10000000ULL;
        ftNow.dwLowDateTime = nTime.LowPart;
        ftNow.dwHighDateTime = nTime.HighPart;
        if (!::FileTimeToSystemTime(&ftNow, &m_stOperationStart))
            m_stOperationStart = stNow;
    }
    // Set at each answer of the operation, because PollStatus has just overwritten m_status with
    // the engine's own start.
    m_status.stStart = m_stOperationStart;
}

bool COperationStatusPoller::MarkEngineLost()
{
    // Set for an idle engine too, so that IsEngineIdle says no until a poll succeeds.
    m_nLastResult = ERR_NOT_OPEN;
    if (IsIdleOperationState(m_status.nState))
        return false;
    m_bCutOff = true;
    m_status.nState = OPERATION_ERROR;
    m_status.strStatus = "The engine ended while the operation ran.";
    m_status.dProgress = 0;
    m_status.dItemProgress = 0;
    m_status.nRemainingSeconds = 0;
    // The listener is not called from here; the caller learns of the change from the return value.
    // The next answer is then compared with the error state.
    m_nLastNotifiedState = m_status.nState;
    UpdateTexts();
    return true;
}

bool COperationStatusPoller::IsEngineIdle() const
{
    return m_nLastResult == ERR_OK && IsIdleOperationState(m_status.nState);
}

bool COperationStatusPoller::IsEngineBusy() const
{
    return !IsIdleOperationState(m_status.nState);
}

void COperationStatusPoller::UpdateTexts()
{
    m_strElapsed = SecondsText(m_status.nElapsedSeconds);
    m_strFinished = TimeText(m_status.stFinish);
    m_strLeft = m_status.nRemainingSeconds == REMAINING_SECONDS_UNKNOWN ? std::string()
                                                                        : SecondsText(m_status.nRemainingSeconds);
    m_strStarted = TimeText(m_status.stStart);
    m_strStatusText = m_status.strStatus;
    m_strState = GetOperationStateText(m_status.nState);
    // Fractions become whole percents by cutting: 0.427 gives 42, and 100 appears only once the
    // fraction reaches 1.
    m_nProgress = (int)(m_status.dProgress * 100);
    m_nItemProgress = (int)(m_status.dItemProgress * 100);
}
