#include "gui/controls/SysImageList.h"

#include <shellapi.h>

#include <cstring>

CImageList g_SystemImageLists[2];

namespace
{
LONG g_nSystemImageListUsers = -1;
// The thread that has the shell build its lists ahead of their first use, while it runs.
HANDLE g_hPreparation = nullptr;

void WaitForPreparation()
{
    if (g_hPreparation == nullptr)
        return;
    ::WaitForSingleObject(g_hPreparation, INFINITE);
    ::CloseHandle(g_hPreparation);
    g_hPreparation = nullptr;
}

// Destroyed before the lists (same file, made after them): hands the shell's handles back
// should a user outlive the program's exit.
struct CSystemImageListGuard
{
    ~CSystemImageListGuard()
    {
        // A thread ended by the process's exit in the middle of the shell's work would leave the
        // shell's lock taken for its own clean-up.
        WaitForPreparation();
        g_SystemImageLists[1].Detach();
        g_SystemImageLists[0].Detach();
    }
} g_systemImageListGuard;

HIMAGELIST GetShellImageList(UINT nSizeFlag)
{
    SHFILEINFOA info = {};
    return (HIMAGELIST)::SHGetFileInfoA("a.", FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                                        SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | nSizeFlag);
}

bool IsDriveRoot(const std::string& strPath)
{
    return strPath.size() == 2 && strPath[1] == ':';
}

// "\\server" or "\\server\share": a root of the network.
bool IsNetworkRoot(const std::string& strPath)
{
    if (strPath.size() < 3 || strPath.compare(0, 2, "\\\\") != 0)
        return false;
    const size_t nServerEnd = strPath.find('\\', 2);
    return nServerEnd == std::string::npos || strPath.find('\\', nServerEnd + 1) == std::string::npos;
}

std::string DeriveFolderName(std::string strPath)
{
    while (!strPath.empty() && strPath.back() == '\\' && strPath.size() > 2)
        strPath.pop_back();
    if (IsDriveRoot(strPath) || IsNetworkRoot(strPath))
        strPath += '\\';
    return strPath;
}

std::string DeriveFileName(const std::string& strPath)
{
    const size_t nDot = strPath.rfind('.');
    return nDot == std::string::npos ? std::string("a.") : strPath.substr(nDot);
}

std::string SampleName(DWORD dwKind)
{
    switch (dwKind)
    {
    case SYSICON_FOLDER: return "C:\\Program Files";
    case SYSICON_FILE: return "a.";
    case SYSICON_REGISTRY: return "a.reg";
    default: return "a.";
    }
}

std::string DerivedName(DWORD dwKind, const char* pszName)
{
    switch (dwKind)
    {
    case SYSICON_FOLDER: return DeriveFolderName(pszName);
    case SYSICON_FILE: return DeriveFileName(pszName);
    case SYSICON_REGISTRY: return "a.reg";
    default: return "a.";
    }
}
}

void PrepareSystemImageLists()
{
    if (g_hPreparation != nullptr || g_nSystemImageListUsers >= 0)
        return;
    g_hPreparation = ::CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
            GetShellImageList(0);
            GetShellImageList(SHGFI_SMALLICON);
            // The folder icon, which nearly every listing shows, is loaded into the lists too.
            CSysImageListRef::GetSystemIconIndex(SYSICON_SMALL | SYSICON_NAME_PLAIN | SYSICON_FOLDER, nullptr);
            return 0;
        },
        nullptr, 0, nullptr);
}

void InitSystemImageLists()
{
    WaitForPreparation();
    g_SystemImageLists[0].Attach(GetShellImageList(0));
    g_SystemImageLists[1].Attach(GetShellImageList(SHGFI_SMALLICON));
}

void ReleaseSystemImageLists()
{
    g_SystemImageLists[1].Detach();
    g_SystemImageLists[0].Detach();
}

CSysImageListRef::CSysImageListRef()
{
    if (::InterlockedIncrement(&g_nSystemImageListUsers) == 0)
        InitSystemImageLists();
}

CSysImageListRef::~CSysImageListRef()
{
    if (::InterlockedDecrement(&g_nSystemImageListUsers) < 0)
        ReleaseSystemImageLists();
}

std::string CSysImageListRef::GetIconLookupName(DWORD dwSpec, const char* pszName)
{
    const DWORD dwKind = dwSpec & 0xFFFF;
    const DWORD dwSource = dwSpec & 0x30000;
    if (dwSource == SYSICON_NAME_SAMPLE)
        return SampleName(dwKind);
    if (dwSource == SYSICON_NAME_GIVEN && pszName)
        return pszName;
    if (dwSource == SYSICON_NAME_DERIVED && pszName)
        return DerivedName(dwKind, pszName);
    return "a.";
}

int CSysImageListRef::GetSystemIconIndex(DWORD dwSpec, const char* pszName)
{
    const std::string strName = GetIconLookupName(dwSpec, pszName);
    const DWORD dwAttributes = (dwSpec & 0xFFFF) == SYSICON_FOLDER ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    SHFILEINFOA info = {};
    // Bits 18 and 19 are the shell's small-icon and open-icon flags moved up.
    const UINT nFlags =
        SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | ((dwSpec >> 18) & (SHGFI_SMALLICON | SHGFI_OPENICON));
    if (!::SHGetFileInfoA(strName.c_str(), dwAttributes, &info, sizeof(info), nFlags))
        return -1;
    return info.iIcon;
}
