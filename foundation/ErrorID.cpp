#include "foundation/ErrorID.h"

#include <winsock2.h>
#include <windows.h>
#include <cstdio>

ErrorID ErrorFromWin32(long nError)
{
    if (nError > 0)
        return (ErrorID)(0x80070000UL | ((unsigned long)nError & 0xFFFF));
    return nError;
}

ErrorID LastErrorID()
{
    DWORD nError = ::GetLastError();
    return nError == 0 ? ERR_UNSPECIFIED : ErrorFromWin32((long)nError);
}

ErrorID LastSocketErrorID()
{
    int nError = ::WSAGetLastError();
    return nError == 0 ? ERR_UNSPECIFIED : ErrorFromWin32(nError);
}

std::string GetSystemErrorText(ErrorID nError)
{
    char* pText = nullptr;
    DWORD nLength = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, (DWORD)nError, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), (LPSTR)&pText, 0, nullptr);
    std::string strText;
    if (nLength != 0 && pText != nullptr)
        strText.assign(pText, nLength);
    if (pText != nullptr)
        ::LocalFree(pText);
    while (!strText.empty() && (strText.back() == '\r' || strText.back() == '\n'))
        strText.pop_back();
    return strText;
}

std::string FormatErrorCode(ErrorID nError)
{
    char szCode[16];
    std::snprintf(szCode, sizeof(szCode), " (%08lXh)", (unsigned long)nError);
    return szCode;
}

std::string GetErrorText(ErrorID nError)
{
    return GetSystemErrorText(nError) + FormatErrorCode(nError);
}
