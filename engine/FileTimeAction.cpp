/*
 * Puts a stored time back on a file that an earlier step has written. The action first looks the
 * target up in that step's results, if it was given them, and only then opens the file.
 */
#include "engine/FileTimeAction.h"

#include "foundation/FileHandle.h"
#include "foundation/PathUtils.h"
#include "foundation/Tracer.h"

void CFileTimeAction::Create(CScriptContext* pContext, const std::string& strTarget,
                             const std::string& strOriginalLocation, const WinFileTime& newTime)
{
    TRACED_OPERATION("void CFileTimeAction::Create(CScriptContext* pContext, const std::string& strTarget, const std::string& strOriginalLocation, const WinFileTime& newTime)");
    m_strTarget = strTarget;
    m_strOriginalLocation = strOriginalLocation;
    m_newTime = newTime;
    RegisterProgress(pContext, "CFileTimeAction", 1, 1);
}

void CFileTimeAction::ActionImpl(IProgressHandler* /*pProgress*/)
{
    TRACED_OPERATION("void CFileTimeAction::ActionImpl(IProgressHandler *pProgress)");
    const std::string strName = GetFileNamePart(m_strTarget);
    if (m_pStates != nullptr)
    {
        // The lookup needs the path exactly as the writing step recorded it. A target without an
        // entry is not taken as failed; opening it then decides.
        const auto it = m_pStates->find(m_strTarget);
        if (it != m_pStates->end() && it->second == ACTION_FAILED)
            Raise(m_nLevel, ERR_UNZIP_READ, "Failed to restore file: " + m_strTarget);
    }
    ReportStatus("Updating file time: " + strName);
    ErrorID nResult;
    {
        CFileHandle file;
        // OPEN_EXISTING makes a missing file an error instead of leaving an empty one in its
        // place.
        nResult = file.Create(m_strTarget.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        // The stored value is the file system's own: it goes back unchanged.
        const FILETIME& time = m_newTime.time;
        // The error code is fetched at once, while the handle is still open, because later system
        // calls may replace it.
        if (nResult == ERR_OK && !::SetFileTime(file, &time, &time, &time))
            nResult = LastErrorID();
    }
    if (nResult != ERR_OK)
        Raise(m_nLevel, nResult, "Failed to update file time: " + strName);
    SetProgress(1);
}
