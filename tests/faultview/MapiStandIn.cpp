// A stand-in for the system's Simple MAPI library, copied as "MAPI32.DLL" beside a program: its
// MAPISendMail records what it was handed in "MAPI32.DLL.txt" beside itself (one "name=value"
// line each, line breaks of texts written as "\n", a "---" line after each call) and returns
// the number in "MAPI32.DLL.result" (0 when there is none).

#include <windows.h>

#include <mapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
HMODULE g_hModule = nullptr;

std::string OwnPath()
{
    char szPath[MAX_PATH] = {};
    ::GetModuleFileNameA(g_hModule, szPath, MAX_PATH);
    return szPath;
}

std::string Escaped(const char* pszText)
{
    if (!pszText)
        return "<null>";
    std::string strText;
    for (const char* p = pszText; *p; ++p)
        strText += *p == '\n' ? std::string("\\n") : *p == '\r' ? std::string("\\r") : std::string(1, *p);
    return strText;
}
} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH)
        g_hModule = hInstance;
    return TRUE;
}

extern "C" ULONG WINAPI MAPISendMail(LHANDLE lhSession, ULONG_PTR ulUIParam, lpMapiMessage lpMessage, FLAGS flFlags, ULONG)
{
    const std::string strPath = OwnPath();
    // The result is read before the call is recorded: a test that sees the record may already
    // set the result of the next call.
    ULONG nResult = SUCCESS_SUCCESS;
    if (FILE* pFile = std::fopen((strPath + ".result").c_str(), "rb"))
    {
        char szNumber[16] = {};
        std::fread(szNumber, 1, sizeof(szNumber) - 1, pFile);
        std::fclose(pFile);
        nResult = (ULONG)std::strtoul(szNumber, nullptr, 10);
    }
    std::string strRecord;
    strRecord += "session=" + std::to_string((unsigned long long)lhSession) + "\n";
    strRecord += "parent=" + std::to_string((unsigned long long)ulUIParam) + "\n";
    strRecord += "flags=" + std::to_string(flFlags) + "\n";
    strRecord += "subject=" + Escaped(lpMessage->lpszSubject) + "\n";
    strRecord += "note=" + Escaped(lpMessage->lpszNoteText) + "\n";
    strRecord += "recipients=" + std::to_string(lpMessage->nRecipCount) + "\n";
    for (ULONG i = 0; i < lpMessage->nRecipCount; ++i)
    {
        strRecord += "recipient.class=" + std::to_string(lpMessage->lpRecips[i].ulRecipClass) + "\n";
        strRecord += "recipient.name=" + Escaped(lpMessage->lpRecips[i].lpszName) + "\n";
        strRecord += "recipient.address=" + Escaped(lpMessage->lpRecips[i].lpszAddress) + "\n";
    }
    strRecord += "files=" + std::to_string(lpMessage->nFileCount) + "\n";
    for (ULONG i = 0; i < lpMessage->nFileCount; ++i)
    {
        strRecord += "file.position=" + std::to_string(lpMessage->lpFiles[i].nPosition) + "\n";
        strRecord += "file.path=" + Escaped(lpMessage->lpFiles[i].lpszPathName) + "\n";
        strRecord += "file.name=" + Escaped(lpMessage->lpFiles[i].lpszFileName) + "\n";
    }
    strRecord += "---\n";
    if (FILE* pFile = std::fopen((strPath + ".txt").c_str(), "ab"))
    {
        std::fwrite(strRecord.data(), 1, strRecord.size(), pFile);
        std::fclose(pFile);
    }
    return nResult;
}
