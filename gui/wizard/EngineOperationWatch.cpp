/*
 * Polls the engine's status for one operation and decides when it is over. An idle state counts as
 * the end only after SetStarted, and an end once seen holds until Reset.
 */
#include "gui/wizard/EngineOperationWatch.h"

#include "gui/app/EngineClient.h"

bool IsIdleEngineState(int nState)
{
    return nState == OPERATION_READY || nState == OPERATION_FINISHED || nState == OPERATION_ERROR ||
           nState == OPERATION_CANCELED;
}

CEngineOperationWatch::CEngineOperationWatch(CEngineClient* pClient)
    : m_pClient(pClient), m_bStarted(false), m_bEnded(false)
{
}

void CEngineOperationWatch::Reset()
{
    // The log mark is left alone here; MarkLogStart replaces it.
    m_bStarted = false;
    m_bEnded = false;
    m_status = COperationStatus();
}

void CEngineOperationWatch::MarkLogStart(const char* pszLogPath)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    m_nLogStart = ::GetFileAttributesExA(pszLogPath, GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0;
}

bool CEngineOperationWatch::Poll()
{
    // After the end no more requests are sent, so the final status is not overwritten by a later
    // operation's.
    if (m_bEnded)
        return true;
    COperationStatus status;
    // A failed request returns before m_status is assigned, which keeps the last status that was
    // read.
    if (SendKernelRequest(m_pClient->m_channel, KernelCommand::GetStatus, true, status) != ERR_OK)
        return false;
    m_status = status;
    m_bEnded = m_bStarted && IsIdleEngineState(status.nState);
    return m_bEnded;
}
