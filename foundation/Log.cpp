/*
 * Reduces the information, error and printf-style calls to single lines for the virtual Write.
 * LogFormat formats first and then takes the LogError or Log path, depending on the code.
 */
#include "foundation/Log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

void ILog::Log(int nCategory, const char* pszText)
{
    Write(LOGGER_INFO, nCategory, pszText);
}

void ILog::LogError(int nCategory, const char* pszText, ErrorID nCode)
{
    std::string strLine = pszText != nullptr ? pszText : "";
    if (nCode != ERR_OK)
        strLine += " Reason: " + GetErrorText(nCode);
    Write(LOGGER_ERROR, nCategory, strLine.c_str());
}

void ILog::LogFormat(int nCategory, ErrorID nCode, const char* pszFormat, ...)
{
    char szText[LOG_FORMAT_MAX + 1];
    va_list args;
    va_start(args, pszFormat);
    int nLength = std::vsnprintf(szText, sizeof(szText), pszFormat, args);
    va_end(args);
    // A failed format may leave anything in the buffer, so the line goes out empty.
    if (nLength < 0)
        szText[0] = '\0';
    szText[LOG_FORMAT_MAX] = '\0';
    if (nCode != ERR_OK)
        LogError(nCategory, szText, nCode);
    else
        Log(nCategory, szText);
}
