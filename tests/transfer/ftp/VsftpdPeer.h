#pragma once
// The vsftpd servers started by tests/transfer/vsftpd.sh and the ProFTPD servers started by
// tests/transfer/proftpd.sh: their ports, the test account, and the servers' folders as this
// (wine) program sees them.

#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "foundation/HostInfo.h"

#include "tests/support/FileContents.h"
#include "tests/support/TempFolder.h"

namespace vsftpd
{
// A Unix path as a path of this program: the Unix root is drive Z:.
inline std::string LocalPath(const std::string& strUnixPath)
{
    std::string strPath = "Z:" + strUnixPath;
    for (char& c : strPath)
        if (c == '/')
            c = '\\';
    return strPath;
}

// Kept for tests written before the shared helpers of tests/support: use ReadWholeFile,
// WriteWholeFile and CTestTempFolder (which also removes its folder) instead.
inline std::string ReadLocalFile(const std::string& strPath) { return ReadWholeFile(strPath); }
inline bool WriteLocalFile(const std::string& strPath, const std::string& strData)
{
    return WriteWholeFile(strPath, strData);
}
inline std::string TempFolder(const char* szName)
{
    char szTemp[MAX_PATH];
    GetTempPathA(MAX_PATH, szTemp);
    std::string strFolder = std::string(szTemp) + szName + "-" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(strFolder.c_str(), nullptr);
    return strFolder;
}

// Written by vsftpd.sh: wine keeps environment variables named VK_* from Windows programs.
inline unsigned PortBase()
{
    static unsigned s_nBase =
        (unsigned)atoi(ReadWholeFile(LocalPath(std::string(VK_VSFTPD_DIR) + "/port-base")).c_str());
    return s_nBase;
}

enum Server
{
    Plain = 1, Explicit = 2, Implicit = 3, Ascii = 4, ActiveOnly = 5,
    // ProFTPD, which demands that data connections resume the control connection's session.
    ProExplicit = 70, ProImplicit = 71, ProActiveOnly = 74,
};

inline bool IsProftpd(Server nServer) { return nServer >= ProExplicit; }

inline HostInfo Host(Server nServer, bool bAnonymous = false)
{
    HostInfo info;
    info.nProtocol = nServer == Explicit || nServer == ProExplicit || nServer == ProActiveOnly
                         ? HostInfo::PROTOCOL_FTP_EXPLICIT_SSL
                     : nServer == Implicit || nServer == ProImplicit ? HostInfo::PROTOCOL_FTP_IMPLICIT_SSL
                                                                      : HostInfo::PROTOCOL_FTP;
    info.strHost = "127.0.0.1";
    info.nPort = (int32_t)(PortBase() + nServer);
    if (!bAnonymous)
    {
        info.strUser = VK_VSFTPD_USER;
        info.strPassword = VK_VSFTPD_PASSWORD;
    }
    return info;
}

// The test user's home on the server, as a local path.
inline std::string HomeFolder(Server nServer = Plain)
{
    return LocalPath(std::string(IsProftpd(nServer) ? VK_PROFTPD_DIR : VK_VSFTPD_DIR) + "/home");
}

// Bytes that show a shifted, dropped or rewritten block: every byte value, CR and LF included.
inline std::string TestBytes(size_t nSize, unsigned nSeed)
{
    std::string strData(nSize, '\0');
    unsigned x = nSeed * 2654435761u + 1;
    for (size_t i = 0; i < nSize; ++i)
    {
        x = x * 1103515245u + 12345u;
        strData[i] = (char)(x >> 16);
    }
    // Line ends that an ASCII-mode transfer would rewrite.
    if (nSize > 8)
        strData.replace(0, 6, "a\nb\r\nc");
    return strData;
}
} // namespace vsftpd
