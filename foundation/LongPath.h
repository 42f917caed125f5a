#pragma once
// File calls for paths of any length a user can make. The ANSI file functions refuse a path of
// MAX_PATH characters or more (a name of 240 characters in a folder of 30 is one), and a folder
// cannot be made beyond MAX_PATH - 12. Such a path goes to the wide functions in the "\\?\" form,
// which has no such limit; a shorter path takes the ANSI function as it always did.
//
// Each call returns what its system function returns and leaves the last error as it does.

#include <windows.h>

#include <string>

// True when the ANSI functions cannot take the path.
bool NeedsLongPathForm(const std::string& strPath);
// The wide "\\?\" form of the path: made full ("." and ".." resolved, "/" made "\"), a drive path
// as "\\?\C:\...", a network path as "\\?\UNC\server\share\...". Empty when it cannot be made.
std::wstring ToLongPathForm(const std::string& strPath);
// A wide text in the code page of the ANSI file functions; false when it has no such form.
bool WideToFileCodePage(const wchar_t* pszWide, std::string& strText);

HANDLE CreateFileAnyLength(const std::string& strPath, DWORD dwAccess, DWORD dwShareMode,
                           LPSECURITY_ATTRIBUTES pSecurity, DWORD dwDisposition, DWORD dwFlags, HANDLE hTemplate);
DWORD GetAttributesAnyLength(const std::string& strPath);
BOOL GetAttributesExAnyLength(const std::string& strPath, WIN32_FILE_ATTRIBUTE_DATA& data);
BOOL SetAttributesAnyLength(const std::string& strPath, DWORD dwAttributes);
BOOL DeleteFileAnyLength(const std::string& strPath);
BOOL MoveFileAnyLength(const std::string& strFrom, const std::string& strTo, DWORD dwFlags);
BOOL CopyFileAnyLength(const std::string& strFrom, const std::string& strTo, BOOL* pbCancel, DWORD dwFlags);
BOOL CreateFolderAnyLength(const std::string& strPath);
BOOL RemoveFolderAnyLength(const std::string& strPath);
// The full path of strPath; false (with the last error set) when there is none.
bool GetFullPathAnyLength(const std::string& strPath, std::string& strFull);
// A new empty file of a unique name "<prefix>XXXX.tmp" in the folder, as GetTempFileName makes it.
bool GetTempFileNameAnyLength(const std::string& strFolder, const char* pszPrefix, std::string& strPath);
// A folder search; bWide tells FindNextAnyLength which kind of search it continues.
HANDLE FindFirstAnyLength(const std::string& strPattern, WIN32_FIND_DATAA& data, bool& bWide);
BOOL FindNextAnyLength(HANDLE hFind, bool bWide, WIN32_FIND_DATAA& data);
