/*
 * Packs a list of source files into one new archive, naming each entry relative to the root
 * folders. Create sets the target and roots, AddFile collects sources and adds up the progress
 * total, and ActionImpl writes the archive. A source that cannot be read or packed is marked
 * failed and the rest go on; failing to open or close the archive itself is raised.
 */
#include "engine/ZipAction.h"

#include "engine/ZipWriter.h"
#include "foundation/FileStream.h"
#include "foundation/FileUtils.h"
#include "foundation/NameLength.h"
#include "foundation/PathUtils.h"
#include "foundation/TempFile.h"
#include "foundation/Tracer.h"

#include <windows.h>

namespace
{
// Whether the path begins with the root, case ignored as the system compares names.
bool StartsWithRoot(const std::string& strPath, const std::string& strRoot)
{
    // The root must be strictly shorter than the path. A root therefore never matches itself,
    // which is what lets the recursion in GetZipEntryName end.
    return strRoot.size() < strPath.size() &&
           ::CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, strPath.data(), (int)strRoot.size(),
                            strRoot.data(), (int)strRoot.size()) == CSTR_EQUAL;
}
}

// The entry name is the root's own name followed by the rest of the path. With the root "C:\Data",
// the file "C:\Data\Work\a.txt" becomes "Data\Work\a.txt". The root is named by the same function,
// so a root inside another root keeps the outer folder in its name. A path under no root is
// reduced to its bare file name.
std::string GetZipEntryName(const std::string& strPath, const StringList& lstRootFolders)
{
    for (const std::string& strRoot : lstRootFolders)
    {
        if (StartsWithRoot(strPath, strRoot))
            return GetZipEntryName(strRoot, lstRootFolders) + strPath.substr(strRoot.size());
    }
    return GetFileNamePart(strPath);
}

CZipAction::CZipAction(int nLevel, FileStateMap* pStates)
    : CScriptAction(nLevel), m_pStates(pStates)
{
}

void CZipAction::Create(CScriptContext* pContext, const std::string& strTarget, const StringList& lstRootFolders)
{
    TRACED_OPERATION("void CZipAction::Create( CScriptContext* pContext, const std::string& strTarget, const StringList& lstRootFolders )");
    m_strTarget = strTarget;
    RegisterProgress(pContext, "CZipAction", 0, 102400);
    m_lstRootFolders = lstRootFolders;
    // Sorting puts a root ahead of longer ones that begin with the same text, so the outer folder
    // is matched first.
    m_lstRootFolders.sort();
}

void CZipAction::AddFile(const std::string& strSource)
{
    TRACED_OPERATION("void CZipAction::AddFile(const std::string& strSource)");
    m_lstSources.push_back(strSource);
    const uint64_t nSize = QueryFileSize(strSource);
    // UINT64_MAX stands for a size that could not be read and would wrap the total. The source
    // stays in the list, and AddSource deals with it when it opens the file.
    if (nSize != UINT64_MAX)
        SetTotal(m_status.nTotal + nSize);
}

void CZipAction::AddSource(CZipWriter& writer, const std::string& strSource)
{
    const std::string strEntry = GetZipEntryName(strSource, m_lstRootFolders);
    ReportStatus("Compressing file: " + strEntry);
    CFileStream source;
    // Sharing for reading only makes this fail while another program has the file open for
    // writing; such a file is skipped.
    ErrorID nResult = source.Create(strSource.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (nResult != ERR_OK)
    {
        if (m_pStates != nullptr)
            (*m_pStates)[strSource] = ACTION_FAILED;
        ReportStatus("Skipping file: " + strSource, nResult);
        return;
    }
    FILETIME written;
    // Without its write time the file is not passed to the writer at all and counts as failed.
    if (!::GetFileTime(source, nullptr, nullptr, &written))
        nResult = LastErrorID();
    else
        nResult = writer.AddFile(strEntry, &source, &written);
    if (m_pStates != nullptr)
        (*m_pStates)[strSource] = nResult != ERR_OK ? ACTION_FAILED : ACTION_FINISHED;
    if (nResult != ERR_OK)
        ReportStatus("Failed to zip file: " + strSource, nResult);
}

void CZipAction::ActionImpl(IProgressHandler* pProgress)
{
    TRACED_OPERATION("void CZipAction::ActionImpl(IProgressHandler *pProgress)");
    if (m_lstSources.size() >= 2)
        ReportStatus("Compressing files...");
    // The archive holds the user's data: it stays only while the script needs it.
    if (m_pContext != nullptr)
        m_pContext->AddTemporaryFile(m_strTarget);
    // Declared before the writer, so on an early exit it is destroyed after it, when the writer no
    // longer needs the partial archive.
    CTempFile unfinished;
    unfinished.Adopt(m_strTarget);

    CZipWriter writer(pProgress);
    const ErrorID nResult = writer.Open(m_strTarget, false);
    if (nResult != ERR_OK && IsNameTooLong(m_strTarget))
        Raise(m_nLevel, ErrorFromWin32(ERROR_FILENAME_EXCED_RANGE),
              "The name is too long for the temporary folder: " + m_strTarget);
    if (nResult != ERR_OK)
        Raise(m_nLevel, nResult, "Failed to open zip file: " + m_strTarget);
    for (const std::string& strSource : m_lstSources)
        AddSource(writer, strSource);
    if (!writer.Close())
        Raise(m_nLevel, ERR_ZIP_WRITE, "Failed to close zip file: " + m_strTarget);
    // Reached only after Close has succeeded; from here the archive outlives this method.
    unfinished.Detach();
}

// Removes the archive even when ActionImpl completed, since by then unfinished has let go of it.
void CZipAction::Rollback()
{
    TRACED_OPERATION("void CZipAction::Rollback()");
    DeleteFileForce(m_strTarget);
}
