#include "helpers/vkfirstrun/FirstInstallPage.h"

#include "helpers/vkfirstrun/FirstRunResource.h"

#include <shellapi.h>

#include <vector>

namespace FirstRun
{

RegValueInfo GetInstalledFlagValue()
{
    return GetAppRegValue(nullptr, "installed");
}

bool OpenPageOnFirstRun()
{
    CRegistryValue flag(GetInstalledFlagValue());
    DWORD dwInstalled = 0;
    flag.ReadDword(dwInstalled, 0);
    if (dwInstalled != 0)
        return false;
    // A flag that cannot be written only means the page opens again next time.
    flag.SetDword(1);
    OpenFirstInstallPage();
    return true;
}

std::string GetFirstInstallAddress()
{
    const std::string strQuery = LoadResourceString(IDS_FIRST_INSTALL_QUERY);
    std::string strAddress = LoadResourceString(IDS_FIRST_INSTALL_PAGE);
    if (!strQuery.empty())
        strAddress += "?" + strQuery;
    return strAddress;
}

void OpenFirstInstallPage()
{
    const std::string strAddress = GetFirstInstallAddress();
    // Without an address there is nothing to open (the shell would show the current folder).
    if (strAddress.empty())
        return;
    ::ShellExecuteA(nullptr, "open", strAddress.c_str(), nullptr, "", SW_SHOWNORMAL);
}

std::string LoadResourceString(UINT nId)
{
    // LoadStringA cuts a longer text to the buffer: a text that leaves less than two characters
    // free may have been cut, so the buffer grows until it is clearly big enough.
    std::vector<char> buffer;
    int nLength = 0;
    for (int nSize = 256;; nSize += 256)
    {
        buffer.assign(nSize, '\0');
        nLength = LoadStringIfPresent(nId, buffer.data(), nSize);
        if (nSize - nLength > 2)
            break;
    }
    return std::string(buffer.data(), nLength);
}

int LoadStringIfPresent(UINT nId, char* pszBuffer, int nBufferSize)
{
    HMODULE hModule = ::GetModuleHandleA(nullptr);
    if (::FindResourceA(hModule, MAKEINTRESOURCEA(nId / 16 + 1), (LPCSTR)RT_STRING) != nullptr)
    {
        const int nLength = ::LoadStringA(hModule, nId, pszBuffer, nBufferSize);
        if (nLength != 0)
            return nLength;
    }
    if (nBufferSize > 0)
        pszBuffer[0] = '\0';
    return 0;
}

} // namespace FirstRun
