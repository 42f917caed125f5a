#pragma once
// The OpenSSH servers started by tests/transfer/sshd.sh: their ports, the test account, its
// keys, and the server's data folder as this program sees it.

#include "foundation/Streams.h"

#include "tests/support/FileContents.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace sshd
{
std::string LocalPath(const std::string& strUnixPath);

// Written by sshd.sh: wine keeps environment variables named VK_* from Windows programs.
inline unsigned PortBase()
{
    static unsigned s_nBase = (unsigned)atoi(ReadWholeFile(LocalPath(std::string(VK_SSHD_DIR) + "/port-base")).c_str());
    return s_nBase;
}
// Password or key.
inline unsigned Port() { return PortBase() + 40; }
// Key and then password.
inline unsigned BothPort() { return PortBase() + 41; }
// The same accounts behind other host keys.
inline unsigned OtherKeyPort() { return PortBase() + 42; }
// Password or key, on a server that refuses the atomic rename extension.
inline unsigned NoAtomicRenamePort() { return PortBase() + 43; }
// Key only, for CappedReadUser(): every read is answered with at most 64 KB.
inline unsigned CappedReadPort() { return PortBase() + 44; }

inline const char* User() { return VK_SSHD_USER; }
inline const char* Password() { return VK_SSHD_PASSWORD; }
inline const char* Passphrase() { return VK_SSHD_PASSPHRASE; }
inline const char* CappedReadUser() { return VK_SSHD_USER "cap"; }

// The server's own path of its data folder (the SFTP start folder), as sshd.sh chose it.
inline std::string ServerDataFolder()
{
    static std::string s_strFolder = [] {
        std::string strPath = ReadWholeFile(LocalPath(std::string(VK_SSHD_DIR) + "/data-path"));
        while (!strPath.empty() && (strPath.back() == '\n' || strPath.back() == '\r'))
            strPath.pop_back();
        return strPath;
    }();
    return s_strFolder;
}

// A server path as a path of this (wine) program: the Unix root is drive Z:.
inline std::string LocalPath(const std::string& strUnixPath)
{
    std::string strPath = "Z:" + strUnixPath;
    for (char& c : strPath)
        if (c == '/')
            c = '\\';
    return strPath;
}

// Kept for tests written before the shared helpers of tests/support: use ReadWholeFile and
// WriteWholeFile, and CTestTempFolder for scratch files, instead.
inline std::string ReadLocalFile(const std::string& strPath) { return ReadWholeFile(strPath); }
inline bool WriteLocalFile(const std::string& strPath, const std::string& strData)
{
    return WriteWholeFile(strPath, strData);
}
inline std::string TempFile(const char* szPrefix)
{
    char szFolder[MAX_PATH];
    GetTempPathA(MAX_PATH, szFolder);
    return std::string(szFolder) + szPrefix + "-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(GetTickCount());
}

inline std::string KeyFile(const char* szName) { return LocalPath(std::string(VK_SSHD_DIR) + "/keys/" + szName); }

// Bytes that show a shifted or dropped block: a counter mixed with the position.
inline std::string TestBytes(size_t nSize, unsigned nSeed)
{
    std::string strData(nSize, '\0');
    unsigned x = nSeed * 2654435761u + 1;
    for (size_t i = 0; i < nSize; ++i)
    {
        x = x * 1103515245u + 12345u;
        strData[i] = (char)(x >> 16);
    }
    return strData;
}

// A folder name of this test program and process, so parallel programs never meet.
inline std::string UniqueName(const char* szPrefix)
{
    return std::string(szPrefix) + "-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(GetTickCount());
}

// Memory streams of plain strings: what the engine writes, and what it is to read.
class CStringOut : public ISerialStream64Out
{
public:
    ErrorID Write(const void* pData, Stream64::Size nSize, Stream64::Size* pWritten) override
    {
        m_strData.append(static_cast<const char*>(pData), (size_t)nSize);
        *pWritten = nSize;
        return 0;
    }
    std::string m_strData;
};

class CStringIn : public ISerialStream64In
{
public:
    explicit CStringIn(const std::string& strData) : m_strData(strData) {}
    ErrorID Read(void* pBuffer, Stream64::Size nWanted, Stream64::Size* pRead) override
    {
        size_t n = std::min((size_t)nWanted, m_strData.size() - m_nPos);
        memcpy(pBuffer, m_strData.data() + m_nPos, n);
        m_nPos += n;
        *pRead = n;
        return n == nWanted ? 0 : ERR_END_OF_DATA;
    }
    std::string m_strData;
    size_t m_nPos = 0;
};
}
