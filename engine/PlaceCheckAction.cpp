/*
 * Examines the settings copies at a destination to tell whether they belong to the backup set with
 * the given identity. ActionImpl takes the listed copies first and then, if needed, those in
 * version folders. Examine notes an own copy in m_bOwnCopy and raises an error for another set's.
 * With m_bRequireOwn the test turns round: another set's copy is passed over, and finding no own
 * copy is the error.
 */
#include "engine/PlaceCheckAction.h"

#include "engine/DestinationCopy.h"
#include "engine/TimeStampCleanupAction.h"
#include "foundation/AppPaths.h"
#include "transfer/TransferEngine.h"

const char kAnotherSetsCopyText[] =
    "The destination folder already holds the backups of another backup set; they are kept. Choose another "
    "folder for this set.";

ErrorID GetAnotherSetsCopyError()
{
    return ErrorFromWin32(ERROR_ALREADY_EXISTS);
}

CPlaceCheckAction::CPlaceCheckAction(CScriptContext* pContext, std::vector<std::string> copies,
                                     const std::string& strIdentity, const HostInfo& host,
                                     const CTimeStampConfig* pVersions, bool& bOwnCopy)
    : CScriptAction(ACTION_LEVEL_OPERATION), m_copies(std::move(copies)), m_strIdentity(strIdentity), m_host(host),
      m_bVersions(pVersions != nullptr), m_bOwnCopy(bOwnCopy)
{
    m_bOwnCopy = false;
    // Without versions this is not filled in; m_bVersions is then false, which keeps ActionImpl
    // from calling ExamineVersions, where the template is read.
    if (pVersions != nullptr)
        m_versions = *pVersions;
    RegisterProgress(pContext, "CPlaceCheckAction", 1, 1);
}

void CPlaceCheckAction::Examine(const std::string& strCopy)
{
    CBackupItem copy;
    const SettingsCopyOwner owner = FindSettingsCopyOwner(*m_pContext->pEngine, strCopy, m_strIdentity, &copy);
    if (owner == COPY_OWN)
        m_bOwnCopy = true;
    // The listing is taken from the one chosen copy; an own copy at another path just sets the
    // flag. An owner that is neither of the two cases raises nothing.
    if (owner == COPY_OWN && m_pListed != nullptr && strCopy == m_strListedCopy)
        m_pListed->Take(copy, m_host);
    else if (owner == COPY_OTHER && !m_bRequireOwn)
        Raise(ACTION_LEVEL_OPERATION, GetAnotherSetsCopyError(),
              "The destination folder already holds the backups of another backup set (" + strCopy +
                  "); they are kept. Choose another folder for this set. Operation stopped.");
}

// Versions of another set on other days lie in folders this set would never write; a set that
// has not stored here yet must not start beside them, or the versions of both would mingle.
void CPlaceCheckAction::ExamineVersions()
{
    const std::string strFolder = m_host.GetFolderPath();
    CFTPListing listing;
    m_pContext->pEngine->GetList(strFolder, listing);
    for (const CFTPListing::FileInfo& entry : listing.lstFolders)
    {
        CTimeStamp time;
        // Folders whose names do not fit the version template are ignored. The entry's name is
        // joined straight on, so the folder path has to end with a separator.
        if (entry.nType == CFTPListing::TypeFolder && IsVersionName(m_versions.strTemplate, entry.strName, time))
            Examine(strFolder + entry.strName + "\\" + GetDataFileName());
    }
}

void CPlaceCheckAction::ActionImpl(IProgressHandler* /*pProgress*/)
{
    for (const std::string& strCopy : m_copies)
        Examine(strCopy);
    // One own copy among those listed is enough to skip reading the destination's folder list.
    if (m_bVersions && !m_bOwnCopy && !m_bRequireOwn)
        ExamineVersions();
    SetProgress(1);
    // Tested last, since an own copy may turn up anywhere in the list.
    if (m_bRequireOwn && !m_bOwnCopy)
        Raise(ACTION_LEVEL_OPERATION, ERR_FILE_NOT_FOUND,
              "The destination '" + m_host.GetFolderPath() +
                  "' holds no copy of this backup set's settings: its files may be somebody else's, so nothing was "
                  "deleted there. Operation stopped.");
}
