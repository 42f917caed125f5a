// A stand-in for the crash-report library: its ShowError records the six values it was given
// in "ShowError.txt" beside the library, as "<position>:<length>:<bytes>\n" (length -1 for null).

#include <windows.h>

#include <cstdio>
#include <string>

namespace
{

// Kept from DllMain so that ShowError can ask for the library's own path; a null handle would give
// the path of the program instead.
HMODULE g_hModule = nullptr;

// The length stands before the bytes, so a text containing colons or line breaks can still be read
// back exactly: "abc" at position 2 becomes "2:3:abc".
void Record(FILE* pFile, int nPosition, const char* pszText)
{
    if (pszText == nullptr)
    {
        fprintf(pFile, "%d:-1:\n", nPosition);
        return;
    }
    std::string strText = pszText;
    fprintf(pFile, "%d:%u:", nPosition, (unsigned)strText.size());
    fwrite(strText.data(), 1, strText.size(), pFile);
    fputc('\n', pFile);
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH)
        g_hModule = hInstance;
    return TRUE;
}

extern "C" __declspec(dllexport) void __stdcall ShowError(int nCode, const char* pszExePath, const char* pszAppName,
                                                          const char* pszBuild, const char* pszReportPath,
                                                          const char* pszReportText)
{
    char szPath[MAX_PATH] = {};
    ::GetModuleFileNameA(g_hModule, szPath, MAX_PATH);
    std::string strRecord = szPath;
    // Cuts after the last backslash and keeps it. Without a backslash npos + 1 wraps to 0, leaving
    // a bare file name.
    strRecord = strRecord.substr(0, strRecord.find_last_of('\\') + 1) + "ShowError.txt";
    // Binary mode keeps "\n" as one byte, so the recorded lengths stay true; a later call replaces
    // the earlier record.
    FILE* pFile = fopen(strRecord.c_str(), "wb");
    if (pFile == nullptr)
        return;
    // The code is a number and is written without a length field.
    fprintf(pFile, "1:%d\n", nCode);
    Record(pFile, 2, pszExePath);
    Record(pFile, 3, pszAppName);
    Record(pFile, 4, pszBuild);
    Record(pFile, 5, pszReportPath);
    Record(pFile, 6, pszReportText);
    fclose(pFile);
}
