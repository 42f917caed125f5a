#include "engine/UnzipAction.h"

#include "engine/ZipReader.h"
#include "foundation/Tracer.h"

CUnzipAction::CUnzipAction(int nLevel)
    : CScriptAction(nLevel)
{
}

void CUnzipAction::Create(CScriptContext* pContext, const std::string& strSource)
{
    TRACED_OPERATION("void CUnzipAction::Create(CScriptContext* pContext, const std::string& strSource)");
    m_strSource = strSource;
    RegisterProgress(pContext, "CUnzipAction", 1, 102400);
}

void CUnzipAction::AddFile(const std::string& strEntry, const std::string& strTargetFolder)
{
    m_lstEntries.emplace_back(strEntry, strTargetFolder);
}

void CUnzipAction::ActionImpl(IProgressHandler* pProgress)
{
    TRACED_OPERATION("void CUnzipAction::ActionImpl(IProgressHandler *pProgress)");
    ReportStatus("Decompressing file(s)...");
    CZipReader reader(pProgress);
    const ErrorID nResult = reader.Open(m_strSource);
    if (nResult != ERR_OK)
        Raise(m_nLevel, nResult, "Failed to open zip file: " + m_strSource);
    for (const auto& entry : m_lstEntries)
    {
        ReportStatus("Unzipping file: " + entry.first);
        const ErrorID nExtract = reader.Extract(entry.first, entry.second, true);
        if (nExtract != ERR_OK)
            ReportStatus("Failed to unzip file: " + entry.first, nExtract);
    }
    if (!reader.Close())
        ReportStatus("Failed to close zip file: " + m_strSource, ERR_UNZIP_READ);
}
