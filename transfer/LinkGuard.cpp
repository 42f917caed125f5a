#include "transfer/LinkGuard.h"

#include "foundation/FileHandle.h"
#include "foundation/LongPath.h"
#include "foundation/PathUtils.h"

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
    std::vector<wchar_t> buffer(0x8000);
    const DWORD nLength = ::GetFinalPathNameByHandleW(file, buffer.data(), (DWORD)buffer.size(), FILE_NAME_NORMALIZED);
    if (nLength == 0 || nLength >= buffer.size())
    {
        dwError = ::GetLastError();
        return false;
    }
    strFinal.assign(buffer.data(), nLength);
    while (!strFinal.empty() && strFinal.back() == L'\\')
        strFinal.pop_back();
    return true;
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

std::wstring LowerWide(std::wstring strText)
{
    if (!strText.empty())
        ::CharLowerBuffW(&strText[0], (DWORD)strText.size());
    return strText;
}
} // namespace

std::string DescribeLinkRefusal(const std::string& strPath, const char* pszWhat, const std::string& strLink,
                                const std::string& strFolder)
{
    return "'" + strPath + "' was not " + pszWhat + ": " + (strLink == strPath ? "it" : "'" + strLink + "'") +
           " is a link inside the destination folder '" + strFolder + "', and what it leads to is no part of the backup.";
}

void CLinkGuard::Reset(const HostInfo& info)
{
    m_info = info;
    m_strFolder = info.GetFolderPath();
    m_strHome.clear();
    m_bHomeAsked = false;
    m_strFinalFolder.clear();
    m_plainFolders.clear();
    m_listedLinks.clear();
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

std::string CLinkGuard::FindLink(ITransferEngine& impl, const std::string& strPath)
{
    // A path outside the folder is the engine's to refuse; only what lies below the folder counts.
    if (!IsPathConfined(m_strFolder, strPath))
        return std::string();
    m_steps = SplitSteps(strPath.substr(m_strFolder.size()));
    if (m_steps.empty())
        return std::string();
    if (m_info.nProtocol == HostInfo::PROTOCOL_LOCAL)
        return FindLocalLink(m_steps.size());
    return FindListedLink(impl, m_steps.size());
}

std::string CLinkGuard::FindLocalLink(size_t nSteps)
{
    // A folder destination always has its full path; an empty one has no "below".
    if (m_strFolder.empty())
        return std::string();
    DWORD dwError = 0;
    if (m_strFinalFolder.empty() && !GetFinalPath(m_strFolder, m_strFinalFolder, dwError))
        return std::string();   // not made yet: nothing lies below it
    auto expected = [&](size_t nUpTo) {
        std::wstring strExpected = m_strFinalFolder;
        for (size_t i = 0; i < nUpTo; ++i)
            strExpected += L"\\" + Widen(m_steps[i]);
        return strExpected;
    };
    // The deepest step that exists tells for every step above it: where it really leads is
    // where its names say only when no step on the way is a link.
    size_t nFound = 0;
    std::wstring strFinal;
    for (size_t nStep = nSteps; nStep > 0; --nStep)
    {
        const std::wstring strExpected = expected(nStep);
        if (m_plainFolders.count(LowerWide(strExpected)) != 0)
            return std::string();
        if (GetFinalPath(StepPath(nStep), strFinal, dwError))
        {
            nFound = nStep;
            break;
        }
        // A step that cannot be looked at for another reason is left to the operation itself.
        if (!IsMissing(dwError))
            return std::string();
    }
    if (nFound == 0)
        return std::string();
    if (IsSameName(strFinal, expected(nFound)))
    {
        // Only folders are remembered; a file's own step is looked at each time.
        const DWORD dwAttributes = GetAttributesAnyLength(StepPath(nFound));
        if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            m_plainFolders.insert(LowerWide(expected(nFound)));
        return std::string();
    }
    // Name the first step that leads elsewhere.
    for (size_t nStep = 1; nStep < nFound; ++nStep)
        if (GetFinalPath(StepPath(nStep), strFinal, dwError) && !IsSameName(strFinal, expected(nStep)))
            return StepPath(nStep);
    return StepPath(nFound);
}

std::string CLinkGuard::FindListedLink(ITransferEngine& impl, size_t nSteps)
{
    if (m_strFolder.empty() && !m_bHomeAsked)
    {
        m_bHomeAsked = true;
        if (impl.GetHomeFolder(m_strHome) != ERR_OK)
            m_strHome.clear();
    }
    for (size_t nStep = 0; nStep < nSteps; ++nStep)
    {
        const std::string strBase = StepPath(nStep);
        // An empty destination folder of a server whose login folder is unknown: its listing.
        const std::string strParent = strBase.empty() ? strBase : m_info.AppendPathSeparator(strBase);
        auto itListed = m_listedLinks.find(strParent);
        if (itListed == m_listedLinks.end())
        {
            CFTPListing listing;
            // A folder that cannot be listed is not there yet: nothing below it is either. It is
            // listed again once the operation may have made it.
            if (impl.GetList(strParent, listing) != ERR_OK)
                return std::string();
            std::set<std::string> links;
            for (const CFTPListing::FileInfo& entry : listing.lstFolders)
                if (entry.nType == CFTPListing::TypeLink)
                    links.insert(entry.strName);
            itListed = m_listedLinks.emplace(strParent, std::move(links)).first;
        }
        if (itListed->second.count(m_steps[nStep]) != 0)
            return StepPath(nStep + 1);
    }
    return std::string();
}
