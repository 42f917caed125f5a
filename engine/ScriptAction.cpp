/*
 * Runs one step of a script and keeps its status, progress item and log lines in agreement. Run
 * wraps the derived ActionImpl between a start and an end that it records itself, and a failure
 * travels out as a ScriptException, which Raise throws after logging it. RegisterProgress supplies
 * the context and the progress item; while they are null, logging, the stop flag and the
 * destination check are passed over.
 */
#include "engine/ScriptAction.h"

#include "engine/BasicProgressControl.h"
#include "foundation/Log.h"

#include <cstring>


int ProgressKeyOf(const char* pszKeyText)
{
    uint32_t nKey = 0;
    // The unsigned char cast keeps a character above 0x7F from sign-extending over the higher
    // bytes. "AB" gives 0x41 | 0x42 << 8 = 0x4241, and the bytes of missing characters stay zero.
    for (int i = 0; i < 4 && pszKeyText[i] != '\0'; ++i)
        nKey |= (uint32_t)(unsigned char)pszKeyText[i] << (8 * i);
    return (int)nKey;
}

CScriptAction::CScriptAction()
    : CScriptAction(ACTION_LEVEL_LOW)
{
}

CScriptAction::CScriptAction(int nLevel)
    : m_nLevel(nLevel), m_pProgress(nullptr), m_pContext(nullptr), m_pObserver(nullptr)
{
    AddRef();
}

long CScriptAction::Release()
{
    return CRefCounted::Release();
}

uint64_t CScriptAction::GetTotalSize()
{
    return GetStatus()->nTotal;
}

CActionStatus* CScriptAction::GetStatus()
{
    // The estimate is refreshed on reading only while the action runs; afterwards the last one,
    // made by Complete, stands.
    if (m_status.nState == ACTION_PROCESSING)
        m_status.Estimate();
    return &m_status;
}

void CScriptAction::RegisterProgress(CScriptContext* pContext, const char* pszKeyText, uint64_t nTotal,
                                     double dBytesPerSecond)
{
    m_pContext = pContext;
    if (pContext != nullptr && pContext->pProgressControl != nullptr)
        m_pProgress = pContext->pProgressControl->AddItem(ProgressKeyOf(pszKeyText), nTotal, dBytesPerSecond);
    m_status.nTotal = nTotal;
}

void CScriptAction::SetTotal(uint64_t nTotal)
{
    if (nTotal == UINT64_MAX)
        return;
    if (m_pProgress != nullptr)
        m_pProgress->SetTotal(nTotal);
    m_status.nTotal = nTotal;
}

void CScriptAction::SetProgress(uint64_t nDone)
{
    if (nDone == UINT64_MAX)
        return;
    if (m_pProgress != nullptr)
        m_pProgress->SetProgress(nDone);
    m_status.nDone = nDone;
}

void CScriptAction::ReportStatus(const std::string& strText, ErrorID nCode)
{
    ILog* pLog = m_pContext != nullptr ? m_pContext->pLog : nullptr;
    if (pLog != nullptr)
    {
        if (nCode != ERR_OK)
            pLog->LogError(LOG_CATEGORY_ACTION, strText.c_str(), nCode);
        else
            pLog->Log(LOG_CATEGORY_ACTION, strText.c_str());
    }
    m_status.strText = strText;
    if (m_pProgress != nullptr)
        m_pProgress->SetText(strText);
}

void CScriptAction::Raise(int nLevel, ErrorID nCode, const std::string& strMessage)
{
    m_status.nState = ACTION_FAILED;
    ReportStatus(strMessage, nCode);
    // The exception carries the level passed in, which need not be the action's own m_nLevel.
    throw ScriptException(nCode, nLevel, this, strMessage);
}

bool CScriptAction::CheckInDestination(const std::string& strRemotePath, const char* pszWhat)
{
    // Without a context there is no folder to compare with, so the path is accepted.
    if (m_pContext == nullptr || m_pContext->IsInDestination(strRemotePath))
        return true;
    ++m_pContext->nRefusedPaths;
    ILog* pLog = m_pContext->pLog;
    if (pLog != nullptr)
        pLog->LogError(LOG_CATEGORY_ACTION,
                       ("'" + strRemotePath + "' was not " + pszWhat + ": it lies outside the destination folder '" +
                        m_pContext->GetDestinationFolder() + "'.")
                           .c_str(),
                       ERR_OUTSIDE_DESTINATION);
    return false;
}

ErrorID CScriptAction::CountLinkRefusal(ErrorID nResult)
{
    if (nResult == ERR_LINK_IN_DESTINATION && m_pContext != nullptr)
    {
        ++m_pContext->nRefusedPaths;
        ++m_pContext->nRefusedLinks;
    }
    return nResult;
}

void CScriptAction::Complete()
{
    if (m_pProgress != nullptr)
        m_pProgress->End();
    m_status.nFinishTime = ActionClockNow();
    m_status.Estimate();
}

void CScriptAction::Run()
{
    // A stop before the start leaves the status untouched and the observer uncalled.
    if (IsStopRequested())
        return;
    m_status.nState = ACTION_PROCESSING;
    m_status.strText = "Processing";
    m_status.nStartTime = ActionClockNow();
    if (m_pProgress != nullptr)
        m_pProgress->Begin();
    try
    {
        ActionImpl(m_pProgress);
        // Reached only when ActionImpl returns normally: the item then shows its full total even
        // if the body reported less.
        SetProgress(m_status.nTotal);
    }
    catch (ScriptException&)
    {
        Complete();
        // Raise has set this already for the action's own failures, but an exception that
        // ActionImpl lets through from elsewhere has not.
        m_status.nState = ACTION_FAILED;
        if (m_pObserver != nullptr)
            m_pObserver->OnActionCompleted(this);
        throw;
    }
    Complete();
    // A body that returned normally but set another state keeps that state and its text.
    if (m_status.nState == ACTION_PROCESSING)
    {
        m_status.nState = ACTION_FINISHED;
        m_status.strText = "Finished";
    }
    if (m_pObserver != nullptr)
        m_pObserver->OnActionCompleted(this);
}
