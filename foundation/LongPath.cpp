/*
 * Sends each file call to the ANSI function when that can take the path, and otherwise to its wide
 * twin with a "\\?\" path. NeedsLongPathForm makes the choice; CallForPath and CallForPaths carry
 * it out for the plain wrappers, while the full-path, temporary-name and search calls do it
 * themselves because they also return names. Those names are converted back to the file code page,
 * so callers only ever handle narrow strings. A failed conversion is reported as a failed system
 * call, with the last error set.
 */
#include "foundation/LongPath.h"

#include <cstring>
#include <vector>

namespace
{
// The limit of CreateDirectoryA, which leaves room for an 8.3 name below the folder; the other
// ANSI functions stop at MAX_PATH - 1.
const size_t ANSI_PATH_LIMIT = MAX_PATH - 12;

// SetFileApisToOEM can switch the ANSI file functions to the OEM code page. Conversions here must
// follow that setting, or the same bytes would name different files on the two routes.
UINT FileCodePage()
{
    return ::AreFileApisANSI() ? CP_ACP : CP_OEMCP;
}

// An empty result stands for an empty text and for a failed conversion alike. The length is passed
// explicitly, so neither call counts a terminator.
std::wstring ToWide(const std::string& strText)
{
    if (strText.empty())
        return std::wstring();
    const int nLength = ::MultiByteToWideChar(FileCodePage(), 0, strText.data(), (int)strText.size(), nullptr, 0);
    if (nLength <= 0)
        return std::wstring();
    std::wstring strWide((size_t)nLength, L'\0');
    ::MultiByteToWideChar(FileCodePage(), 0, strText.data(), (int)strText.size(), &strWide[0], nLength);
    return strWide;
}

bool StartsWith(const std::wstring& strText, const wchar_t* pszStart)
{
    return strText.compare(0, wcslen(pszStart), pszStart) == 0;
}

// A wide path for the ANSI function's wide twin: the "\\?\" form when the ANSI one would refuse
// the path, else the path as it is.
std::wstring WidePathFor(const std::string& strPath)
{
    return NeedsLongPathForm(strPath) ? ToLongPathForm(strPath) : ToWide(strPath);
}

// The plain form of a "\\?\" path in the file code page: callers keep paths in that form and
// hand them to the calls here again.
bool FromLongPathForm(const std::wstring& strWide, std::string& strPath)
{
    // The longer prefix is tested first, because a "\\?\UNC\" path also starts with "\\?\". For
    // example, "\\?\UNC\server\share\a" loses 8 characters and gets "\\" back, giving
    // "\\server\share\a"; "\\?\C:\a" loses 4 and gives "C:\a".
    const size_t nPrefix = StartsWith(strWide, L"\\\\?\\UNC\\") ? 8 : StartsWith(strWide, L"\\\\?\\") ? 4 : 0;
    std::wstring strPlain = strWide.substr(nPrefix);
    if (nPrefix == 8)
        strPlain.insert(0, L"\\\\");
    if (WideToFileCodePage(strPlain.c_str(), strPath))
        return true;
    ::SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return false;
}

// Fails the call as the ANSI function does for a path it cannot take.
bool RefuseUnconvertible(const std::wstring& strWide)
{
    // ToWide and ToLongPathForm report failure as an empty string, which must not reach a system
    // function as a path.
    if (!strWide.empty())
        return false;
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return true;
}

// The ANSI call for a path that it takes, the wide one on the long form for any other.
template <typename TResult, typename TAnsiCall, typename TWideCall>
TResult CallForPath(const std::string& strPath, TResult failure, TAnsiCall ansiCall, TWideCall wideCall)
{
    // The failure value has to be the system function's own, such as INVALID_HANDLE_VALUE or
    // FALSE, because callers test for that; its type also takes part in deducing TResult.
    if (!NeedsLongPathForm(strPath))
        return ansiCall(strPath.c_str());
    const std::wstring strWide = ToLongPathForm(strPath);
    return RefuseUnconvertible(strWide) ? failure : wideCall(strWide.c_str());
}

// The same for a call of two paths: the wide one as soon as either needs it.
template <typename TAnsiCall, typename TWideCall>
BOOL CallForPaths(const std::string& strFrom, const std::string& strTo, TAnsiCall ansiCall, TWideCall wideCall)
{
    if (!NeedsLongPathForm(strFrom) && !NeedsLongPathForm(strTo))
        return ansiCall(strFrom.c_str(), strTo.c_str());
    // The wide function takes both paths wide, so a short partner is converted too, but without
    // the "\\?\" prefix.
    const std::wstring strWideFrom = WidePathFor(strFrom), strWideTo = WidePathFor(strTo);
    if (RefuseUnconvertible(strWideFrom) || RefuseUnconvertible(strWideTo))
        return FALSE;
    return wideCall(strWideFrom.c_str(), strWideTo.c_str());
}

// Both names are converted and measured before data is touched, so a refused entry leaves it as it
// was. The size tests use >= because the terminator needs a byte: a name of 200 two-byte
// characters takes 400 bytes and cannot go into the 260 of cFileName.
bool CopyFindData(const WIN32_FIND_DATAW& wide, WIN32_FIND_DATAA& data)
{
    std::string strName, strShort;
    if (!WideToFileCodePage(wide.cFileName, strName) || strName.size() >= sizeof(data.cFileName) ||
        !WideToFileCodePage(wide.cAlternateFileName, strShort) || strShort.size() >= sizeof(data.cAlternateFileName))
        return false;
    data.dwFileAttributes = wide.dwFileAttributes;
    data.ftCreationTime = wide.ftCreationTime;
    data.ftLastAccessTime = wide.ftLastAccessTime;
    data.ftLastWriteTime = wide.ftLastWriteTime;
    data.nFileSizeHigh = wide.nFileSizeHigh;
    data.nFileSizeLow = wide.nFileSizeLow;
    data.dwReserved0 = wide.dwReserved0;
    data.dwReserved1 = wide.dwReserved1;
    std::memcpy(data.cFileName, strName.c_str(), strName.size() + 1);
    std::memcpy(data.cAlternateFileName, strShort.c_str(), strShort.size() + 1);
    return true;
}

// The next entry whose name the ANSI callers can hold; one that no ANSI name can carry is
// passed over, as the ANSI search itself would never show it.
BOOL NextConvertible(HANDLE hFind, WIN32_FIND_DATAA& data)
{
    WIN32_FIND_DATAW wide;
    // When the search runs out, the last error is the one FindNextFileW left, which callers use to
    // tell the end from a failure.
    while (::FindNextFileW(hFind, &wide))
        if (CopyFindData(wide, data))
            return TRUE;
    return FALSE;
}
} // namespace

// The limit works out at 260 - 12 = 248 bytes: a path of 247 takes the ANSI route, one of 248 the
// wide one. A path that already has the prefix goes wide at any length.
bool NeedsLongPathForm(const std::string& strPath)
{
    return strPath.size() >= ANSI_PATH_LIMIT || strPath.compare(0, 4, "\\\\?\\") == 0;
}

std::wstring ToLongPathForm(const std::string& strPath)
{
    std::wstring strWide = ToWide(strPath);
    // A path with the prefix is passed on untouched, so its caller must already have made it full
    // and free of "/".
    if (strWide.empty() || StartsWith(strWide, L"\\\\?\\"))
        return strWide;
    // The system does not normalise a "\\?\" path, so a "/" left in it would not act as a
    // separator.
    for (wchar_t& c : strWide)
        if (c == L'/')
            c = L'\\';
    // With no buffer the call returns the size needed, terminator included; the second call
    // returns the length without it. A second result that does not fit, as when the current folder
    // changed in between, counts as a failure.
    const DWORD nRoom = ::GetFullPathNameW(strWide.c_str(), 0, nullptr, nullptr);
    if (nRoom == 0)
        return std::wstring();
    std::vector<wchar_t> full(nRoom + 1);
    const DWORD nLength = ::GetFullPathNameW(strWide.c_str(), (DWORD)full.size(), full.data(), nullptr);
    if (nLength == 0 || nLength >= full.size())
        return std::wstring();
    const std::wstring strFull(full.data(), nLength);
    // The two leading backslashes give way to the prefix: "\\server\share\a" becomes
    // "\\?\UNC\server\share\a".
    if (StartsWith(strFull, L"\\\\"))
        return L"\\\\?\\UNC\\" + strFull.substr(2);
    if (strFull.size() >= 2 && strFull[1] == L':')
        return L"\\\\?\\" + strFull;
    return strFull;
}

// The output is cleared first, so a failure leaves it empty. Null or empty input is a success,
// which CopyFindData relies on for entries without a short name.
bool WideToFileCodePage(const wchar_t* pszWide, std::string& strText)
{
    strText.clear();
    if (pszWide == nullptr || *pszWide == 0)
        return true;
    BOOL bLost = FALSE;
    const UINT nCodePage = FileCodePage();
    // The length of -1 makes the count include the terminator, so a result of 1 would mean no text
    // at all.
    const int nLength = ::WideCharToMultiByte(nCodePage, 0, pszWide, -1, nullptr, 0, nullptr, nullptr);
    if (nLength <= 1)
        return false;
    // For CP_UTF8 the system function fails if it is given a used-default flag, so the flag is
    // passed for other code pages only.
    std::vector<char> text((size_t)nLength);
    ::WideCharToMultiByte(nCodePage, 0, pszWide, -1, text.data(), nLength, nullptr,
                          nCodePage == CP_UTF8 ? nullptr : &bLost);
    // A character was replaced by the default one, and the resulting text would name a different
    // file.
    if (bLost)
        return false;
    strText.assign(text.data());
    return true;
}

HANDLE CreateFileAnyLength(const std::string& strPath, DWORD dwAccess, DWORD dwShareMode,
                           LPSECURITY_ATTRIBUTES pSecurity, DWORD dwDisposition, DWORD dwFlags, HANDLE hTemplate)
{
    auto ansiCall = [&](const char* p) {
        return ::CreateFileA(p, dwAccess, dwShareMode, pSecurity, dwDisposition, dwFlags, hTemplate);
    };
    auto wideCall = [&](const wchar_t* p) {
        return ::CreateFileW(p, dwAccess, dwShareMode, pSecurity, dwDisposition, dwFlags, hTemplate);
    };
    return CallForPath(strPath, INVALID_HANDLE_VALUE, ansiCall, wideCall);
}

DWORD GetAttributesAnyLength(const std::string& strPath)
{
    return CallForPath(strPath, INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA, ::GetFileAttributesW);
}

BOOL GetAttributesExAnyLength(const std::string& strPath, WIN32_FILE_ATTRIBUTE_DATA& data)
{
    return CallForPath(
        strPath, FALSE, [&](const char* p) { return ::GetFileAttributesExA(p, GetFileExInfoStandard, &data); },
        [&](const wchar_t* p) { return ::GetFileAttributesExW(p, GetFileExInfoStandard, &data); });
}

BOOL SetAttributesAnyLength(const std::string& strPath, DWORD dwAttributes)
{
    return CallForPath(
        strPath, FALSE, [&](const char* p) { return ::SetFileAttributesA(p, dwAttributes); },
        [&](const wchar_t* p) { return ::SetFileAttributesW(p, dwAttributes); });
}

BOOL DeleteFileAnyLength(const std::string& strPath)
{
    return CallForPath(strPath, FALSE, ::DeleteFileA, ::DeleteFileW);
}

BOOL MoveFileAnyLength(const std::string& strFrom, const std::string& strTo, DWORD dwFlags)
{
    return CallForPaths(
        strFrom, strTo, [&](const char* a, const char* b) { return ::MoveFileExA(a, b, dwFlags); },
        [&](const wchar_t* a, const wchar_t* b) { return ::MoveFileExW(a, b, dwFlags); });
}

// The system reads the cancel flag while it copies, so the variable behind pbCancel must live
// until the call returns.
BOOL CopyFileAnyLength(const std::string& strFrom, const std::string& strTo, BOOL* pbCancel, DWORD dwFlags)
{
    return CallForPaths(
        strFrom, strTo,
        [&](const char* a, const char* b) { return ::CopyFileExA(a, b, nullptr, nullptr, pbCancel, dwFlags); },
        [&](const wchar_t* a, const wchar_t* b) { return ::CopyFileExW(a, b, nullptr, nullptr, pbCancel, dwFlags); });
}

// Only the last folder of the path is made; its parents must exist.
BOOL CreateFolderAnyLength(const std::string& strPath)
{
    return CallForPath(
        strPath, FALSE, [](const char* p) { return ::CreateDirectoryA(p, nullptr); },
        [](const wchar_t* p) { return ::CreateDirectoryW(p, nullptr); });
}

BOOL RemoveFolderAnyLength(const std::string& strPath)
{
    return CallForPath(strPath, FALSE, ::RemoveDirectoryA, ::RemoveDirectoryW);
}

bool GetFullPathAnyLength(const std::string& strPath, std::string& strFull)
{
    if (!NeedsLongPathForm(strPath))
    {
        char szFull[MAX_PATH];
        const DWORD nLength = ::GetFullPathNameA(strPath.c_str(), MAX_PATH, szFull, nullptr);
        // A result of MAX_PATH or more is the size needed, not a length. A short relative path
        // below a deep current folder ends up there and goes on to the wide route.
        if (nLength != 0 && nLength < MAX_PATH)
        {
            strFull = szFull;
            return true;
        }
    }
    const std::wstring strWide = ToLongPathForm(strPath);
    return !RefuseUnconvertible(strWide) && FromLongPathForm(strWide, strFull);
}

bool GetTempFileNameAnyLength(const std::string& strFolder, const char* pszPrefix, std::string& strPath)
{
    // The name made is "<prefix><4 hex digits>.tmp" below the folder.
    const size_t nNameRoom = 1 + 3 + 4 + 4;
    // A folder of 246 bytes is the longest for the ANSI call: 246 + 12 + 2 = 260.
    if (strFolder.size() + nNameRoom + 2 <= MAX_PATH && strFolder.compare(0, 4, "\\\\?\\") != 0)
    {
        char szPath[MAX_PATH];
        if (!::GetTempFileNameA(strFolder.c_str(), pszPrefix, 0, szPath))
            return false;
        strPath = szPath;
        return true;
    }
    const std::wstring strWideFolder = ToLongPathForm(strFolder), strWidePrefix = ToWide(pszPrefix);
    if (RefuseUnconvertible(strWideFolder))
        return false;
    std::vector<wchar_t> path(strWideFolder.size() + nNameRoom + 16);
    // The unique number 0 makes the system choose a free name and create the file.
    if (!::GetTempFileNameW(strWideFolder.c_str(), strWidePrefix.c_str(), 0, path.data()))
        return false;
    return FromLongPathForm(path.data(), strPath);
}

HANDLE FindFirstAnyLength(const std::string& strPattern, WIN32_FIND_DATAA& data, bool& bWide)
{
    bWide = NeedsLongPathForm(strPattern);
    if (!bWide)
        return ::FindFirstFileA(strPattern.c_str(), &data);
    const std::wstring strWide = ToLongPathForm(strPattern);
    if (RefuseUnconvertible(strWide))
        return INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW wide;
    HANDLE hFind = ::FindFirstFileW(strWide.c_str(), &wide);
    // The order of the tests matters: a failed search returns with its own error, and later
    // entries are tried only when the first cannot be converted. If none can, the search is closed
    // and the error set after that, since FindClose may change it.
    if (hFind == INVALID_HANDLE_VALUE || CopyFindData(wide, data) || NextConvertible(hFind, data))
        return hFind;
    ::FindClose(hFind);
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

BOOL FindNextAnyLength(HANDLE hFind, bool bWide, WIN32_FIND_DATAA& data)
{
    // A wide search has to continue through NextConvertible, which applies the same name test as
    // the first entry had.
    return bWide ? NextConvertible(hFind, data) : ::FindNextFileA(hFind, &data);
}
