#pragma once
// The process-wide unhandled-exception filter: it writes the failure report "failure.log" next
// to the program and hands the same text to the crash-report library's ShowError.
//
// A program installs it before its entry function runs:
//     static const bool g_bCrashFilter = InstallCrashFilter();

#include <windows.h>

#include <string>

// Sets CrashExceptionFilter and arranges for the previous filter to come back at process exit.
// Always true (the value only gives static initialisation something to hold).
bool InstallCrashFilter();
void RemoveCrashFilter();
LONG WINAPI CrashExceptionFilter(EXCEPTION_POINTERS* pExceptionPointers);

// Builds the report, writes it and calls ShowError. The exception record may be null.
void WriteFailureReport(const EXCEPTION_RECORD* pExceptionRecord);

// Loads "Faultview.dll" from the program's own folder and calls its ShowError; nothing happens
// when the library or the function is missing. Texts are never null.
void CallShowError(int nLastError, const char* pszProgramPath, const char* pszProductTitle,
                   const char* pszBuildDate, const char* pszReportPath, const char* pszReportText);

// What the report is made of, gathered at the failure.
struct FailureReportFacts
{
    std::string strTitle;        // product title + " Failure Report"
    SYSTEMTIME utcTime = {};
    long nClock = 0;             // milliseconds since the process started
    std::string strProgramPath;
    std::string strBuildDate;
    std::string strReportPath;
    std::string strOSVersion;
    bool bHasException = false;
    DWORD dwExceptionCode = 0;
    const void* pExceptionAddress = nullptr;
    std::string strThreads;      // the tracer's blocks of every registered thread
};

std::string FormatFailureReport(const FailureReportFacts& facts);
// The program's folder + "failure.log" (the whole path + "failure.log" without a backslash).
std::string GetFailureReportPath(const std::string& strProgramPath);

std::string GetOSVersionText();
std::string FormatOSVersion(const OSVERSIONINFOA& version);
std::string FormatBuildNumber(unsigned long nBuild);
