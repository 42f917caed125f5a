#include "transfer/LinkGuard.h"

#include "foundation/FileHandle.h"
#include "foundation/LongPath.h"
#include "foundation/PathUtils.h"

#include <set>
#include <vector>

namespace
{
bool IsAnySeparator(char c)
{
    return c == '\\' || c == '/';
}

// The names of a relative path; empty names (doubled separators) are no step.
std::vector<std::string> SplitSteps(const std::string& strRelative)
{
    std::vector<std::string> steps;
    std::string strName;
    for (char c : strRelative)
    {
        if (!IsAnySeparator(c))
            strName += c;
        else if (!strName.empty())
            steps.push_back(std::move(strName)), strName.clear();
    }
    if (!strName.empty())
        steps.push_back(strName);
    return steps;
}

bool IsMissing(DWORD dwError)
{
    return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND || dwError == ERROR_INVALID_NAME;
}

// The object's own name of an open file, in the form of a long local path ("\\?\C:\..."):
// what the system's final path says, for a path too long for wine's final path call, which
// reads the name into room for MAX_PATH characters only.
bool GetObjectPath(HANDLE hFile, std::wstring& strPath, DWORD& dwError)
{
    typedef LONG(NTAPI * QueryObject)(HANDLE, int, PVOID, ULONG, PULONG);
    const auto pQuery = reinterpret_cast<QueryObject>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "NtQueryObject")));
    const int OBJECT_NAME_INFORMATION_CLASS = 1;
    struct ObjectName
    {
        USHORT nLength;
        USHORT nMaximumLength;
        PWSTR pBuffer;
    };
    std::vector<BYTE> buffer(sizeof(ObjectName) + 0x10000 * sizeof(wchar_t));
    ULONG nReturned = 0;
    if (pQuery == nullptr ||
        pQuery(hFile, OBJECT_NAME_INFORMATION_CLASS, buffer.data(), (ULONG)buffer.size(), &nReturned) < 0)
    {
        dwError = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    const ObjectName* pName = reinterpret_cast<const ObjectName*>(buffer.data());
    const std::wstring strName(pName->pBuffer, pName->nLength / sizeof(wchar_t));
    const std::wstring strLocalPrefix = L"\\??\\";
    if (strName.compare(0, strLocalPrefix.size(), strLocalPrefix) != 0)
    {
        dwError = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    strPath = L"\\\\?\\" + strName.substr(strLocalPrefix.size());
    return true;
}

// Where the open file or folder really is, every link on its way resolved.
bool GetFinalPathOf(HANDLE hFile, std::wstring& strFinal, DWORD& dwError)
{
    std::vector<wchar_t> buffer(0x8000);
    const DWORD nLength = ::GetFinalPathNameByHandleW(hFile, buffer.data(), (DWORD)buffer.size(), FILE_NAME_NORMALIZED);
    if (nLength > 0 && nLength < buffer.size())
        strFinal.assign(buffer.data(), nLength);
    else if (!GetObjectPath(hFile, strFinal, dwError))
        return false;
    while (!strFinal.empty() && strFinal.back() == L'\\')
        strFinal.pop_back();
    return true;
}

// Where the path really leads, every link on the way resolved; false when it cannot be opened
// (dwError tells why).
bool GetFinalPath(const std::string& strPath, std::wstring& strFinal, DWORD& dwError)
{
    CFileHandle file;
    // No access asked: only the name is read. Folders open only with backup semantics.
    file.Attach(CreateFileAnyLength(strPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.IsOpen())
    {
        dwError = ::GetLastError();
        return false;
    }
    return GetFinalPathOf(file, strFinal, dwError);
}

std::wstring Widen(const std::string& strText)
{
    if (strText.empty())
        return std::wstring();
    const int nLength = ::MultiByteToWideChar(CP_ACP, 0, strText.c_str(), (int)strText.size(), nullptr, 0);
    std::wstring strWide(nLength > 0 ? nLength : 0, L'\0');
    if (nLength > 0)
        ::MultiByteToWideChar(CP_ACP, 0, strText.c_str(), (int)strText.size(), &strWide[0], nLength);
    return strWide;
}

// File names compare without regard to case, as the file system compares them.
bool IsSameName(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(a.c_str(), (int)a.size(), b.c_str(), (int)b.size(), TRUE) == CSTR_EQUAL;
}
} // namespace

std::string DescribeLinkRefusal(const std::string& strPath, const char* pszWhat, const std::string& strLink,
                                const std::string& strFolder)
{
    return "'" + strPath + "' was not " + pszWhat + ": " + (strLink == strPath ? "it" : "'" + strLink + "'") +
           " is a link inside the destination folder '" + strFolder + "', and what it leads to is no part of the backup.";
}

std::string DescribeUncheckedRefusal(const std::string& strPath, const char* pszWhat, const std::string& strFolder)
{
    return "'" + strPath + "' was not " + pszWhat + ": '" + strFolder +
           "' on its way could not be looked at for links, so where it leads is not known.";
}

std::string DescribeAmbiguousRefusal(const std::string& strPath, const char* pszWhat, const std::string& strName)
{
    return "'" + strPath + "' was not " + pszWhat + ": the server's listing shows " +
           (strName == strPath ? "it" : "'" + strName + "'") +
           " more than once as different kinds, so whether it is a link is not known.";
}

std::string DescribeUnlisted(const std::string& strPath, const char* pszWhat, const std::string& strUnlisted)
{
    return "'" + strPath + "' was not " + pszWhat + ": " + (strUnlisted == strPath ? "it" : "'" + strUnlisted + "'") +
           " is not in the server's listing of its folder, so it is taken as not there.";
}

bool IsLocalFileLinkedElsewhere(const std::string& strPath)
{
    std::wstring strFinal, strFolder;
    DWORD dwError = 0;
    if (!GetFinalPath(strPath, strFinal, dwError))
        return !IsMissing(dwError);
    const size_t nSlash = strPath.find_last_of("\\/");
    if (nSlash == std::string::npos || !GetFinalPath(strPath.substr(0, nSlash + 1), strFolder, dwError))
        return true;
    return !IsSameName(strFinal, strFolder + L"\\" + Widen(strPath.substr(nSlash + 1)));
}

void CLinkGuard::Reset(const HostInfo& info)
{
    m_info = info;
    m_strFolder = info.GetFolderPath();
    m_strHome.clear();
    m_bHomeAsked = false;
    m_strFinalFolder.clear();
    m_listed.clear();
    m_listedHidden.clear();
}

std::string CLinkGuard::StepPath(size_t nSteps) const
{
    std::string strPath = m_strFolder;
    if (strPath.empty() && m_info.nProtocol != HostInfo::PROTOCOL_LOCAL && !m_strHome.empty())
        strPath = m_info.AppendPathSeparator(m_strHome);
    for (size_t i = 0; i < nSteps; ++i)
        strPath += (i > 0 ? std::string(1, m_info.GetPathSeparator()) : std::string()) + m_steps[i];
    return strPath;
}

std::string CLinkGuard::StepFolder(size_t nSteps) const
{
    const std::string strBase = StepPath(nSteps);
    // An empty destination folder of a server whose login folder is unknown: its listing.
    return strBase.empty() ? strBase : m_info.AppendPathSeparator(strBase);
}

bool CLinkGuard::SplitDestinationFolder(std::string& strParent, std::string& strName) const
{
    const std::string strFolder = m_info.RemovePathSeparator(StepPath(0));
    const size_t nSeparator = strFolder.find_last_of(m_info.GetPathSeparator());
    if (strFolder.empty() || nSeparator == std::string::npos)
        return false;
    strParent = strFolder.substr(0, nSeparator + 1);
    strName = strFolder.substr(nSeparator + 1);
    return true;
}

LinkCheck CLinkGuard::Check(ITransferEngine& impl, const std::string& strPath, PathUse use)
{
    // A path outside the folder is the engine's to refuse; only what lies below the folder counts.
    if (!IsPathConfined(m_strFolder, strPath))
        return LinkCheck();
    m_steps = SplitSteps(strPath.substr(m_strFolder.size()));
    if (m_steps.empty())
        return LinkCheck();
    if (m_info.nProtocol == HostInfo::PROTOCOL_LOCAL)
        return use == Write ? CheckLocalFolders(m_steps.size() - 1) : CheckLocal(m_steps.size());
    return CheckListed(impl, m_steps.size(), use);
}

LinkCheck CLinkGuard::CheckLocalFolders(size_t nSteps)
{
    if (m_strFolder.empty())
        return LinkCheck();
    for (size_t nStep = 1; nStep <= nSteps; ++nStep)
    {
        const DWORD dwAttributes = GetAttributesAnyLength(StepPath(nStep));
        if (dwAttributes == INVALID_FILE_ATTRIBUTES)
        {
            const DWORD dwError = ::GetLastError();
            // Not made yet: nothing lies below it.
            if (IsMissing(dwError))
                return LinkCheck();
            LinkCheck check;
            check.verdict = LinkCheck::Unchecked;
            check.strPath = StepPath(nStep);
            check.nError = ErrorFromWin32((long)dwError);
            return check;
        }
        // Any kind of reparse point is asked where it really leads: some lead nowhere else.
        if ((dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return CheckLocal(nSteps);
    }
    return LinkCheck();
}

bool CLinkGuard::FindFinalFolder(LinkCheck& check)
{
    DWORD dwError = 0;
    if (!m_strFinalFolder.empty() || GetFinalPath(m_strFolder, m_strFinalFolder, dwError))
        return true;
    // Not made yet: nothing lies below it.
    if (IsMissing(dwError))
        return false;
    check.verdict = LinkCheck::Unreachable;
    check.strPath = m_strFolder;
    check.nError = ErrorFromWin32((long)dwError);
    return false;
}

std::wstring CLinkGuard::ExpectedFinalPath(size_t nSteps) const
{
    std::wstring strExpected = m_strFinalFolder;
    for (size_t i = 0; i < nSteps; ++i)
        strExpected += L"\\" + Widen(m_steps[i]);
    return strExpected;
}

LinkCheck CLinkGuard::CheckLocal(size_t nSteps)
{
    LinkCheck check;
    // A folder destination always has its full path; an empty one has no "below".
    if (m_strFolder.empty() || nSteps == 0 || !FindFinalFolder(check))
        return check;
    // The deepest step that exists tells for every step above it: where it really leads is
    // where its names say only when no step on the way is a link. Only names that exist are
    // asked for: a name that does not makes the system search its whole folder on some systems.
    DWORD dwError = 0;
    std::wstring strFinal;
    for (size_t nStep = nSteps; nStep > 0; --nStep)
    {
        if (GetFinalPath(StepPath(nStep), strFinal, dwError))
            return CheckFinalPath(nStep, strFinal);
        if (!IsMissing(dwError))
        {
            check.verdict = LinkCheck::Unchecked;
            check.strPath = StepPath(nStep);
            check.nError = ErrorFromWin32((long)dwError);
            return check;
        }
    }
    return check;
}

LinkCheck CLinkGuard::CheckFinalPath(size_t nSteps, const std::wstring& strFinal)
{
    LinkCheck check;
    if (IsSameName(strFinal, ExpectedFinalPath(nSteps)))
        return check;
    // Name the first step that leads elsewhere.
    check.verdict = LinkCheck::Link;
    check.strPath = StepPath(nSteps);
    DWORD dwError = 0;
    std::wstring strStep;
    for (size_t nStep = 1; nStep < nSteps; ++nStep)
        if (GetFinalPath(StepPath(nStep), strStep, dwError) && !IsSameName(strStep, ExpectedFinalPath(nStep)))
        {
            check.strPath = StepPath(nStep);
            break;
        }
    return check;
}

LinkCheck CLinkGuard::CheckOpenLocalFile(HANDLE hFile, const std::string& strPath)
{
    LinkCheck check;
    if (m_info.nProtocol != HostInfo::PROTOCOL_LOCAL || m_strFolder.empty() || !IsPathConfined(m_strFolder, strPath))
        return check;
    m_steps = SplitSteps(strPath.substr(m_strFolder.size()));
    if (m_steps.empty() || !FindFinalFolder(check))
        return check;
    DWORD dwError = 0;
    std::wstring strFinal;
    if (GetFinalPathOf(hFile, strFinal, dwError))
        return CheckFinalPath(m_steps.size(), strFinal);
    check.verdict = LinkCheck::Unchecked;
    check.strPath = strPath;
    check.nError = ErrorFromWin32((long)dwError);
    return check;
}

namespace
{
// The type of a name that the listing shows more than once as different kinds: no kind of
// CFTPListing, so it is neither a file nor a folder to pass.
const int AmbiguousType = -1;

// The entries (name and type) of a listing.
std::map<std::string, int> EntriesOf(const CFTPListing& listing)
{
    std::map<std::string, int> entries;
    for (const auto* pEntries : {&listing.lstFolders, &listing.lstFiles})
        for (const CFTPListing::FileInfo& entry : *pEntries)
        {
            auto itEntry = entries.emplace(entry.strName, entry.nType).first;
            if (itEntry->second != entry.nType)
                itEntry->second = AmbiguousType;
        }
    return entries;
}

// The entry's type, 0 when the listing does not show the name.
int TypeOf(const std::map<std::string, int>& entries, const std::string& strName)
{
    auto itEntry = entries.find(strName);
    return itEntry == entries.end() ? 0 : itEntry->second;
}
}   // namespace

bool CLinkGuard::GetListedFiles(const std::string& strFolder, std::vector<std::string>& names)
{
    names.clear();
    auto itListed = m_listed.find(strFolder);
    if (itListed != m_listed.end())
    {
        for (const auto& entry : itListed->second.entries)
            if (entry.second == CFTPListing::TypeFile)
                names.push_back(entry.first);
        return true;
    }
    // A folder that an upload is about to make, or one below it, holds nothing yet.
    if (!TakeServerSteps(strFolder))
        return false;
    for (size_t nStep = 0; nStep < m_steps.size(); ++nStep)
    {
        bool bListed = false, bShown = false, bMissing = false;
        for (const KnownFolders* pKnown : {&m_listed, &m_listedHidden})
        {
            auto itParent = pKnown->find(StepFolder(nStep));
            if (itParent == pKnown->end())
                continue;
            bListed = true;
            bShown = bShown || TypeOf(itParent->second.entries, m_steps[nStep]) != 0;
            bMissing = bMissing || itParent->second.bComplete;
        }
        if (!bListed || bShown)
            continue;
        return bMissing;
    }
    return false;
}

bool CLinkGuard::GetListing(ITransferEngine& impl, const std::string& strFolder, const KnownFolder*& pKnown,
                            ErrorID& nError)
{
    auto itListed = m_listed.find(strFolder);
    if (itListed == m_listed.end())
    {
        CFTPListing listing;
        nError = impl.GetList(strFolder, listing);
        if (nError != ERR_OK)
            return false;
        KnownFolder known;
        known.entries = EntriesOf(listing);
        known.bComplete = !known.entries.empty();
        itListed = m_listed.emplace(strFolder, std::move(known)).first;
    }
    pKnown = &itListed->second;
    return true;
}

bool CLinkGuard::GetHiddenListing(IIncompleteListings& incomplete, const std::string& strFolder,
                                  const KnownFolder*& pKnown, ErrorID& nError)
{
    auto itListed = m_listedHidden.find(strFolder);
    if (itListed == m_listedHidden.end())
    {
        CFTPListing listing;
        nError = incomplete.GetListWithHidden(strFolder, listing);
        if (nError != ERR_OK)
            return false;
        KnownFolder known;
        known.entries = EntriesOf(listing);
        known.bComplete = !known.entries.empty();
        itListed = m_listedHidden.emplace(strFolder, std::move(known)).first;
    }
    pKnown = &itListed->second;
    return true;
}

bool CLinkGuard::TakeServerSteps(const std::string& strPath)
{
    if (m_info.nProtocol == HostInfo::PROTOCOL_LOCAL || !IsPathConfined(m_strFolder, strPath))
        return false;
    m_steps = SplitSteps(strPath.substr(m_strFolder.size()));
    return !m_steps.empty();
}

void CLinkGuard::NoteStored(const std::string& strPath)
{
    if (!TakeServerSteps(strPath))
        return;
    std::string strParent, strName;
    if (SplitDestinationFolder(strParent, strName))
        for (KnownFolders* pKnown : {&m_listed, &m_listedHidden})
        {
            auto itParent = pKnown->find(strParent);
            if (itParent != pKnown->end())
                itParent->second.entries[strName] = CFTPListing::TypeFolder;
        }
    for (size_t nStep = 0; nStep < m_steps.size(); ++nStep)
    {
        const bool bFile = nStep + 1 == m_steps.size();
        bool bListed = false, bShown = false;
        for (KnownFolders* pKnown : {&m_listed, &m_listedHidden})
        {
            auto itFolder = pKnown->find(StepFolder(nStep));
            if (itFolder == pKnown->end())
                continue;
            int& nType = itFolder->second.entries[m_steps[nStep]];
            bListed = true;
            bShown = bShown || nType != 0;
            nType = bFile ? CFTPListing::TypeFile : CFTPListing::TypeFolder;
        }
        if (bFile || !bListed || bShown)
            continue;
        // Not there when the run looked, there now: the upload made it, and nothing else is in it.
        KnownFolder made;
        made.bComplete = true;
        for (KnownFolders* pKnown : {&m_listed, &m_listedHidden})
            pKnown->emplace(StepFolder(nStep + 1), made);
    }
}

void CLinkGuard::NoteDeleted(const std::string& strPath)
{
    if (!TakeServerSteps(strPath))
        return;
    const std::string strGone = StepFolder(m_steps.size());
    for (KnownFolders* pKnown : {&m_listed, &m_listedHidden})
    {
        auto itParent = pKnown->find(StepFolder(m_steps.size() - 1));
        if (itParent != pKnown->end())
            itParent->second.entries.erase(m_steps.back());
        // A folder deleted: nothing that the run knew below it is there any more.
        for (auto itGone = pKnown->lower_bound(strGone);
             itGone != pKnown->end() && itGone->first.compare(0, strGone.size(), strGone) == 0;)
            itGone = pKnown->erase(itGone);
    }
}

void CLinkGuard::ForgetWayTo(const std::string& strPath)
{
    if (!TakeServerSteps(strPath))
        return;
    std::string strParent, strName;
    for (KnownFolders* pKnown : {&m_listed, &m_listedHidden})
    {
        if (SplitDestinationFolder(strParent, strName))
            pKnown->erase(strParent);
        for (size_t nStep = 0; nStep < m_steps.size(); ++nStep)
            pKnown->erase(StepFolder(nStep));
    }
}

LinkCheck CLinkGuard::CheckUnlisted(ITransferEngine& impl, IIncompleteListings& incomplete,
                                    const std::string& strParent, size_t nStep, size_t nSteps, PathUse use,
                                    bool bProven, int& nType)
{
    const std::string& strName = m_steps[nStep];
    if (strName[0] == '.')
    {
        const KnownFolder* pHidden = nullptr;
        ErrorID nError = ERR_OK;
        bProven = GetHiddenListing(incomplete, strParent, pHidden, nError) && pHidden->bComplete;
        nType = bProven ? TypeOf(pHidden->entries, strName) : 0;
        if (nType != 0)
            return LinkCheck();
    }
    LinkCheck check;
    // Whatever the server would do with the name: it may lead anywhere.
    if (use == Touch)
    {
        check.verdict = LinkCheck::Unlisted;
        check.strPath = StepPath(nStep + 1);
        return check;
    }
    // An upload makes what is not there. Only a folder on its way could lead elsewhere: its file
    // is only ever made new or replaced by a rename, which replaces a link rather than follow it.
    // One that the listing does not show although the server enters it is not known.
    if (bProven || nStep + 1 >= nSteps)
        return check;
    bool bEntered = false;
    ErrorID nError = incomplete.CanEnterFolder(StepPath(nStep + 1), bEntered);
    if (nError == ERR_OK && !bEntered)
        return check;
    // The upload may have made the folder since its folder was listed, before its partial file.
    if (nError == ERR_OK)
    {
        m_listed.erase(strParent);
        m_listedHidden.erase(strParent);
        const KnownFolder* pKnown = nullptr;
        if (strName[0] == '.' ? GetHiddenListing(incomplete, strParent, pKnown, nError)
                              : GetListing(impl, strParent, pKnown, nError))
            nType = TypeOf(pKnown->entries, strName);
        if (nType != 0)
            return check;
    }
    check.verdict = LinkCheck::Unchecked;
    check.strPath = strParent;
    check.nError = nError != ERR_OK ? nError : ERR_LINK_IN_DESTINATION;
    return check;
}

bool CLinkGuard::IsDestinationFolderMissing(ITransferEngine& impl)
{
    std::string strParent, strName;
    const KnownFolder* pKnown = nullptr;
    ErrorID nError = ERR_OK;
    if (!SplitDestinationFolder(strParent, strName) || !GetListing(impl, strParent, pKnown, nError))
        return false;
    const int nType = TypeOf(pKnown->entries, strName);
    return nType == 0 || nType == CFTPListing::TypeFile;
}

LinkCheck CLinkGuard::CheckListed(ITransferEngine& impl, size_t nSteps, PathUse use)
{
    if (m_strFolder.empty() && !m_bHomeAsked)
    {
        m_bHomeAsked = true;
        if (impl.GetHomeFolder(m_strHome) != ERR_OK)
            m_strHome.clear();
    }
    IIncompleteListings* pIncomplete = dynamic_cast<IIncompleteListings*>(&impl);
    LinkCheck check;
    for (size_t nStep = 0; nStep < nSteps; ++nStep)
    {
        const std::string strParent = StepFolder(nStep);
        const KnownFolder* pKnown = nullptr;
        ErrorID nError = ERR_OK;
        if (!GetListing(impl, strParent, pKnown, nError))
        {
            // Below the destination folder, only a folder that its parent listed as one is listed:
            // it is there and cannot be looked at. The destination folder itself may not be made
            // yet: an upload makes it, and a deletion or read finds nothing there.
            if (nStep == 0 && (use == Write || IsDestinationFolderMissing(impl)))
                return check;
            check.verdict = nStep == 0 ? LinkCheck::Unreachable : LinkCheck::Unchecked;
            check.strPath = strParent;
            check.nError = nError;
            return check;
        }
        int nType = TypeOf(pKnown->entries, m_steps[nStep]);
        if (nType == 0 && pIncomplete != nullptr)
        {
            // An empty listing proves nothing: a folder that cannot be read lists so.
            const LinkCheck unlisted =
                CheckUnlisted(impl, *pIncomplete, strParent, nStep, nSteps, use, pKnown->bComplete, nType);
            if (unlisted.verdict != LinkCheck::Clear)
                return unlisted;
        }
        // Nothing there yet, or a file, below which nothing lies.
        if (nType == 0 || nType == CFTPListing::TypeFile)
            return check;
        if (nType == CFTPListing::TypeLink || nType == AmbiguousType)
        {
            check.verdict = nType == AmbiguousType ? LinkCheck::Ambiguous : LinkCheck::Link;
            check.strPath = StepPath(nStep + 1);
            return check;
        }
    }
    return check;
}
