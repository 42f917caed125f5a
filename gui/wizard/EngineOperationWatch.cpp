#include "gui/wizard/EngineOperationWatch.h"

#include "gui/app/EngineClient.h"

bool IsIdleEngineState(int nState)
{
    return nState == OPERATION_READY || nState == OPERATION_FINISHED || nState == OPERATION_ERROR ||
           nState == OPERATION_CANCELED;
}

CEngineOperationWatch::CEngineOperationWatch(CEngineClient* pClient)
    : m_pClient(pClient), m_bSeenBusy(false), m_bEnded(false)
{
}

void CEngineOperationWatch::NoteStart()
{
    m_bSeenBusy = false;
    m_bEnded = false;
    m_before = COperationStatus();
    if (SendKernelRequest(m_pClient->m_channel, KernelCommand::GetStatus, true, m_before) != ERR_OK)
        m_before = COperationStatus();
    m_status = m_before;
}

bool CEngineOperationWatch::Poll()
{
    if (m_bEnded)
        return true;
    COperationStatus status;
    if (SendKernelRequest(m_pClient->m_channel, KernelCommand::GetStatus, true, status) != ERR_OK)
        return false;
    m_status = status;
    if (!IsIdleEngineState(status.nState))
        m_bSeenBusy = true;
    else if (m_bSeenBusy || status != m_before)
        m_bEnded = true;
    return m_bEnded;
}
