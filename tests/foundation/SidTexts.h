#pragma once
// Security identifiers as their "S-1-..." texts, so tests compare access lists as readable strings.

#include <windows.h>
#include <sddl.h>

#include <string>

inline std::string SidText(PSID pSid)
{
    char* pText = nullptr;
    if (!::ConvertSidToStringSidA(pSid, &pText))
        return "<invalid>";
    std::string strText = pText;
    ::LocalFree(pText);
    return strText;
}

// The user the test process runs as; empty when the token can't be read.
inline std::string ProcessUserSidText()
{
    HANDLE hToken = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &hToken))
        return "";
    BYTE buffer[512];
    DWORD nSize = 0;
    BOOL bOk = ::GetTokenInformation(hToken, TokenUser, buffer, sizeof(buffer), &nSize);
    ::CloseHandle(hToken);
    return bOk ? SidText(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) : "";
}
