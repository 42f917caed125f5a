/*
 * Turns an unhandled exception into a text report. Once installed, the filter lets one failing
 * thread through to WriteFailureReport, which gathers the facts into one struct, formats the text
 * from them alone, writes it to disk and then hands it to the library. The formatting functions
 * take their input as parameters, so they can be run without a failure. The state shared between
 * calls is the previous filter, kept for restoring, and the id of the failing thread, which is not
 * cleared once set.
 */
#include "foundation/CrashHandler.h"

#include "foundation/AppPaths.h"
#include "foundation/Module.h"
#include "foundation/Tracer.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace
{

// Null stands for the system's default handling, so restoring it works even when no filter was set
// before.
LPTOP_LEVEL_EXCEPTION_FILTER g_pPreviousFilter = nullptr;
// The thread that is writing the report; 0 while no thread failed.
volatile LONG g_nFailingThread = 0;

const char* const REPORT_FILE_NAME = "failure.log";
const char* const LIBRARY_FILE_NAME = "Faultview.dll";
const size_t REPORT_WIDTH = 80;

// The calling convention and the parameter order must match the library's function, since nothing
// checks them at run time.
typedef void(__stdcall* ShowErrorProc)(int nCode, const char* pszExePath, const char* pszAppName,
                                        const char* pszBuild, const char* pszReportPath, const char* pszReportText);

// Declared apart from the body to carry the attribute: the compiler checks the values, from
// parameter 2 on, against the format in parameter 1.
std::string Format(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* pszFormat, ...)
{
    char szText[256];
    va_list args;
    va_start(args, pszFormat);
    // A longer result is cut to 255 characters and still terminated, so this suits short lines;
    // paths and thread dumps are appended as strings instead.
    vsnprintf(szText, sizeof(szText), pszFormat, args);
    va_end(args);
    return szText;
}

// "****", the title centred in a line of 80 characters, "****".
std::string TitleLine(const std::string& strTitle)
{
    // Signed, so that a long title gives negative padding, which becomes 0 below instead of a huge
    // count. A title of 20 characters gets 25 padding spaces on both sides: 4 + 25 + 1 + 20 + 1 +
    // 25 + 4 = 80.
    long nLength = (long)strTitle.size();
    long nBefore = (80 - nLength) / 2 - 5;
    long nAfter = (70 - nLength) / 2;
    return "\n****" + std::string(nBefore > 0 ? nBefore : 0, ' ') + " " + strTitle + " " +
           std::string(nAfter > 0 ? nAfter : 0, ' ') + "****\n";
}

std::string ProgramPath()
{
    char szPath[MAX_PATH + 1] = {};
    // A failed call returns 0 and gives an empty path; the report name then has no folder and
    // CallShowError loads nothing.
    DWORD nLength = ::GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    return std::string(szPath, nLength < MAX_PATH ? nLength : MAX_PATH);
}

// Text mode: each "\n" becomes a carriage return and a line feed in the file.
void WriteReportFile(const std::string& strPath, const std::string& strText)
{
    // Replaces an earlier report. A file that cannot be opened is passed over, as the text still
    // goes to ShowError.
    FILE* pFile = fopen(strPath.c_str(), "wt");
    if (pFile == nullptr)
        return;
    fwrite(strText.data(), 1, strText.size(), pFile);
    fclose(pFile);
}

} // namespace

bool InstallCrashFilter()
{
    g_pPreviousFilter = ::SetUnhandledExceptionFilter(CrashExceptionFilter);
    atexit(RemoveCrashFilter);
    return true;
}

void RemoveCrashFilter()
{
    ::SetUnhandledExceptionFilter(g_pPreviousFilter);
}

LONG WINAPI CrashExceptionFilter(EXCEPTION_POINTERS* pExceptionPointers)
{
    // One report per process. A second thread that fails meanwhile waits for the process to end;
    // a failure inside the report itself goes straight on to the end.
    LONG nThread = (LONG)::GetCurrentThreadId();
    // Claims the report in one atomic step: the id is stored only if the variable holds 0, and the
    // old value comes back. So 0 means this thread writes the report, its own id means the report
    // itself failed, and another id means another thread got here first.
    LONG nOwner = ::InterlockedCompareExchange(&g_nFailingThread, nThread, 0);
    if (nOwner == nThread)
        return EXCEPTION_CONTINUE_SEARCH;
    if (nOwner != 0)
        ::Sleep(INFINITE);

    WriteFailureReport(pExceptionPointers != nullptr ? pExceptionPointers->ExceptionRecord : nullptr);
    ::SetErrorMode(SEM_NOGPFAULTERRORBOX);
    // The system goes on with its own handling, which ends the process; the error mode set just
    // before keeps its fault box away.
    return EXCEPTION_CONTINUE_SEARCH;
}

void WriteFailureReport(const EXCEPTION_RECORD* pExceptionRecord)
{
    // Read first, because the calls that gather the facts can change the thread's last error.
    DWORD dwLastError = ::GetLastError();
    FailureReportFacts facts;
    facts.nClock = (long)clock();
    facts.strThreads = DumpAllTracedThreads();
    facts.strProgramPath = ProgramPath();
    facts.strReportPath = GetFailureReportPath(facts.strProgramPath);
    facts.strBuildDate = GetBuildDate();
    facts.strTitle = std::string(GetProductTitle()) + " Failure Report";
    ::GetSystemTime(&facts.utcTime);
    facts.strOSVersion = GetOSVersionText();
    if (pExceptionRecord != nullptr)
    {
        facts.bHasException = true;
        facts.dwExceptionCode = pExceptionRecord->ExceptionCode;
        facts.pExceptionAddress = pExceptionRecord->ExceptionAddress;
    }

    std::string strReport = FormatFailureReport(facts);
    // The file comes before the library, so a failure inside ShowError still finds the report on
    // disk.
    WriteReportFile(facts.strReportPath, strReport);
    CallShowError((int)dwLastError, facts.strProgramPath.c_str(), GetProductTitle(), facts.strBuildDate.c_str(),
                  facts.strReportPath.c_str(), strReport.c_str());
}

std::string FormatFailureReport(const FailureReportFacts& facts)
{
    const std::string strStars(REPORT_WIDTH, '*');
    std::string strText = strStars + TitleLine(facts.strTitle) + strStars + "\n\n";
    // The month comes first and the time is UTC. The clock is padded to twelve digits: 5321
    // becomes 000000005321.
    strText += Format("Generated On: %02d/%02d/%04d %02d:%02d:%02d (%012ld)\n\n", facts.utcTime.wMonth,
                      facts.utcTime.wDay, facts.utcTime.wYear, facts.utcTime.wHour, facts.utcTime.wMinute,
                      facts.utcTime.wSecond, facts.nClock);
    strText += "Unhandled Exception in Application:\n" + facts.strProgramPath;
    strText += "\nBuild: " + facts.strBuildDate;
    strText += "\n\nLog File Generated:\n" + facts.strReportPath;
    strText += "\n\nOS Version: " + facts.strOSVersion + "\n\n";
    if (facts.bHasException)
    {
        // At least eight digits, and all of them for an address above 4 GB.
        strText += Format("Exception Code: %08lX\nException Address: 0x%08llX\n\n",
                          (unsigned long)facts.dwExceptionCode,
                          (unsigned long long)(uintptr_t)facts.pExceptionAddress);
    }
    strText += facts.strThreads;
    return strText;
}

std::string GetFailureReportPath(const std::string& strProgramPath)
{
    size_t nSlash = strProgramPath.find_last_of('\\');
    if (nSlash == std::string::npos)
        return strProgramPath + REPORT_FILE_NAME;
    // For C:\Tools\app.exe the last backslash is at index 8, so the first 9 characters, C:\Tools\,
    // stay in front of the name.
    return strProgramPath.substr(0, nSlash + 1) + REPORT_FILE_NAME;
}

// The library comes from the program's own folder by its full path: a "Faultview.dll" in the
// current folder or on the search path must never run inside a failing program.
void CallShowError(int nLastError, const char* pszProgramPath, const char* pszProductTitle,
                   const char* pszBuildDate, const char* pszReportPath, const char* pszReportText)
{
    std::string strProgramPath = pszProgramPath != nullptr ? pszProgramPath : "";
    size_t nSlash = strProgramPath.find_last_of('\\');
    if (nSlash == std::string::npos)
        return;
    std::string strLibrary = strProgramPath.substr(0, nSlash + 1) + LIBRARY_FILE_NAME;
    CModule library;
    if (library.Load(strLibrary.c_str()) != ERR_OK)
        return;
    ShowErrorProc pShowError = library.GetProc<ShowErrorProc>("ShowError");
    if (pShowError == nullptr)
        return;
    pShowError(nLastError, strProgramPath.c_str(), pszProductTitle != nullptr ? pszProductTitle : "",
               pszBuildDate != nullptr ? pszBuildDate : "", pszReportPath != nullptr ? pszReportPath : "",
               pszReportText != nullptr ? pszReportText : "");
}

std::string GetOSVersionText()
{
    OSVERSIONINFOA version = {};
    // The call fails unless the structure's size is filled in beforehand.
    version.dwOSVersionInfoSize = sizeof(version);
    if (!::GetVersionExA(&version))
        return "";
    return FormatOSVersion(version);
}

std::string FormatOSVersion(const OSVERSIONINFOA& version)
{
    std::string strText = "Windows";
    if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
    {
        switch (version.dwMinorVersion)
        {
        case 0: strText += version.szCSDVersion[0] == 'C' ? " 95 (OSR2)" : " 95"; break;
        case 10: strText += version.szCSDVersion[0] == 'A' ? " 98 (SE)" : " 98"; break;
        case 90: strText += " Me"; break;
        default: strText += " 9x/Me"; break;
        }
        // On this platform the high word repeats the version: 0x040A08AE holds 4 and 10 above the
        // build 0x08AE, shown as 2222.
        return strText + FormatBuildNumber(version.dwBuildNumber & 0xFFFF);
    }
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return "";
    // Version 5.1, build 2600 with Service Pack 2 gives "Windows XP (build 2600) (Service Pack
    // 2)"; major versions from 6 up take the default.
    switch (version.dwMajorVersion)
    {
    case 3: strText += " NT 3.x"; break;
    case 4: strText += " NT 4.0"; break;
    case 5: strText += version.dwMinorVersion == 0 ? " 2000" : " XP"; break;
    default: strText += " (NT-based)"; break;
    }
    strText += FormatBuildNumber(version.dwBuildNumber);
    if (version.szCSDVersion[0] != '\0')
        strText += " (" + std::string(version.szCSDVersion) + ")";
    return strText;
}

std::string FormatBuildNumber(unsigned long nBuild)
{
    return nBuild == 0 ? "" : Format(" (build %lu)", nBuild);
}
