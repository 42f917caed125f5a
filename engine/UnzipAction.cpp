/*
 * Extracts a queue of archive entries in the order they were added. Create sets the archive and
 * AddFile fills the queue, both before ActionImpl opens the archive and works through it. An
 * archive that cannot be opened is raised as an error, while a failed entry or a failed close is
 * only reported with its error code.
 */
#include "engine/UnzipAction.h"

#include "engine/ZipReader.h"
#include "foundation/Tracer.h"

CUnzipAction::CUnzipAction(int nLevel, FileStateMap* pStates)
    : CScriptAction(nLevel), m_pStates(pStates)
{
}

void CUnzipAction::Create(CScriptContext* pContext, const std::string& strSource)
{
    TRACED_OPERATION("void CUnzipAction::Create(CScriptContext* pContext, const std::string& strSource)");
    m_strSource = strSource;
    RegisterProgress(pContext, "CUnzipAction", 1, 102400);
}

void CUnzipAction::AddFile(const std::string& strEntry, const std::string& strTargetFolder,
                           const std::string& strRestoredFile, uint64_t nSize)
{
    m_lstEntries.push_back(Entry{strEntry, strTargetFolder, strRestoredFile});
    m_nExtractedSize += nSize;
    // While the sum is 0, the total of 1 from Create stands. Sizes of 0, 500 and 300 give totals
    // of 1, 500 and 800.
    if (m_nExtractedSize > 0)
        SetTotal(m_nExtractedSize);
}

void CUnzipAction::ActionImpl(IProgressHandler* pProgress)
{
    TRACED_OPERATION("void CUnzipAction::ActionImpl(IProgressHandler *pProgress)");
    ReportStatus("Decompressing file(s)...");
    CZipReader reader(pProgress);
    const ErrorID nResult = reader.Open(m_strSource);
    if (nResult != ERR_OK)
        Raise(m_nLevel, nResult, "Failed to open zip file: " + SubjectOr(m_strSource));
    for (const Entry& entry : m_lstEntries)
    {
        ReportStatus("Unzipping file: " + entry.strName);
        const ErrorID nExtract = reader.Extract(entry.strName, entry.strTargetFolder, true);
        if (nExtract != ERR_OK)
            ReportStatus("Failed to unzip file: " + (entry.strRestoredFile.empty() ? entry.strName : entry.strRestoredFile),
                         nExtract);
        // An entry added without strRestoredFile has no key in the map, so its failure shows only
        // in the reported status.
        if (m_pStates != nullptr && !entry.strRestoredFile.empty())
            (*m_pStates)[entry.strRestoredFile] = nExtract == ERR_OK ? ACTION_FINISHED : ACTION_FAILED;
    }
    // The outcomes already recorded for the entries stay as they are when closing fails.
    if (!reader.Close())
        ReportStatus("Failed to close zip file: " + SubjectOr(m_strSource), ERR_UNZIP_READ);
}
