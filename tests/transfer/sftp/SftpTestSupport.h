#pragma once
// What the SFTP session and transfer engine tests share besides the helpers of tests/support:
// destinations for each login, and a relay that cuts the connection after a number of bytes, as
// a server killed in the middle of a transfer does.

#include "foundation/HostInfo.h"
#include "foundation/Log.h"
#include "foundation/ProgressHandler.h"
#include "transfer/SftpKnownHosts.h"

#include "tests/support/RecordingLog.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TempFolder.h"
#include "tests/transfer/sftp/SshdPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sshd
{
// Kept for tests written before the shared helpers of tests/support.
using CRecordingLog = ::CRecordingLog;
using CProgressItem = ::CRecordingProgress;
using CLocalFolder = ::CTestTempFolder;

enum Login
{
    LOGIN_PASSWORD,
    LOGIN_KEY,
    LOGIN_KEY_WITH_PASSPHRASE,
    LOGIN_KEY_AND_PASSWORD,
};

inline HostInfo Destination(Login login, unsigned nPort = 0)
{
    HostInfo info;
    info.nProtocol = HostInfo::PROTOCOL_SFTP;
    info.strHost = "127.0.0.1";
    info.strUser = User();
    info.strPassword = Password();
    info.nPort = (int32_t)(nPort != 0 ? nPort : login == LOGIN_KEY_AND_PASSWORD ? BothPort() : Port());
    switch (login)
    {
    case LOGIN_PASSWORD:
        info.nAuthMethod = HostInfo::AUTH_PASSWORD;
        break;
    case LOGIN_KEY:
        info.nAuthMethod = HostInfo::AUTH_PUBLIC_KEY;
        info.strPrivateKeyFile = KeyFile("id_ed25519");
        info.strPublicKeyFile = info.strPrivateKeyFile + ".pub";
        break;
    case LOGIN_KEY_WITH_PASSPHRASE:
        info.nAuthMethod = HostInfo::AUTH_PUBLIC_KEY;
        info.strPrivateKeyFile = KeyFile("id_rsa_pass");
        info.strPublicKeyFile = info.strPrivateKeyFile + ".pub";
        info.strPassphrase = Passphrase();
        break;
    case LOGIN_KEY_AND_PASSWORD:
        info.nAuthMethod = HostInfo::AUTH_BOTH;
        info.strPrivateKeyFile = KeyFile("id_ed25519_pass");
        info.strPassphrase = Passphrase();
        break;
    }
    return info;
}

// Forwards connections to the server one at a time and cuts one, like a server that dies,
// once more than the given number of bytes went up (client to server) or down, or when the test
// drops it. Connection i goes to targets[i] (the last target for all later ones); after the
// last of nConnections the relay refuses connections.
class CRelay
{
public:
    CRelay(unsigned nTargetPort, size_t nUpLimit, size_t nDownLimit)
        : CRelay(std::vector<unsigned>{nTargetPort}, 1, nUpLimit, nDownLimit)
    {
    }
    CRelay(const std::vector<unsigned>& targets, int nConnections, size_t nUpLimit = (size_t)-1,
           size_t nDownLimit = (size_t)-1)
        : m_targets(targets), m_nConnections(nConnections), m_nUpLimit(nUpLimit), m_nDownLimit(nDownLimit)
    {
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr = Address(0);
        bind(m_listener, (sockaddr*)&addr, sizeof(addr));
        listen(m_listener, 4);
        int nLength = sizeof(addr);
        getsockname(m_listener, (sockaddr*)&addr, &nLength);
        m_nPort = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~CRelay()
    {
        CloseListener();
        Drop();
        m_thread.join();
        for (SOCKET s : m_frozen)
            closesocket(s);
    }
    unsigned Port() const { return m_nPort; }
    bool Cut() const { return m_bCut; }
    // Only one connection is cut after the byte limits; the later ones go on whole.
    void CutOnce() { m_bCutOnce = true; }
    // At the limit the connection is held open with nothing forwarded or read any more, as by
    // a server that stops taking data, instead of being cut.
    void FreezeAtLimit() { m_bFreeze = true; }
    int Accepted() const { return m_nAccepted; }
    // Ends the connection being forwarded, as a server that drops its client does.
    void Drop()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (SOCKET s : {m_client, m_server})
            if (s != INVALID_SOCKET)
                shutdown(s, SD_BOTH);
    }

private:
    static sockaddr_in Address(unsigned nPort)
    {
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons((u_short)nPort);
        addr.sin_addr.s_addr = inet_addr("127.0.0.1");
        return addr;
    }

    void CloseListener()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_listener != INVALID_SOCKET)
            closesocket(m_listener);
        m_listener = INVALID_SOCKET;
    }

    void Run()
    {
        for (int i = 0; i < m_nConnections; ++i)
        {
            SOCKET listener;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                listener = m_listener;
            }
            SOCKET client = accept(listener, nullptr, nullptr);
            if (client == INVALID_SOCKET)
                return;
            ++m_nAccepted;
            SOCKET server = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_client = client;
                m_server = server;
            }
            sockaddr_in addr = Address(m_targets[std::min((size_t)i, m_targets.size() - 1)]);
            const bool bLimited = !(m_bCutOnce && m_bCut);
            if (connect(server, (sockaddr*)&addr, sizeof(addr)) == 0)
                Forward(client, server, bLimited);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_client = m_server = INVALID_SOCKET;
            }
            if (m_bFreeze && m_bCut && bLimited)
            {
                m_frozen.push_back(client);
                m_frozen.push_back(server);
                continue;
            }
            closesocket(client);
            closesocket(server);
        }
        // Refused from now on, rather than left waiting in the queue.
        CloseListener();
    }

    void Forward(SOCKET client, SOCKET server, bool bLimited)
    {
        std::vector<char> buffer(65536);
        size_t nUp = 0, nDown = 0;
        for (;;)
        {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(client, &readable);
            FD_SET(server, &readable);
            timeval wait = {30, 0};
            if (select(0, &readable, nullptr, nullptr, &wait) <= 0)
                return;
            for (int nDirection = 0; nDirection < 2; ++nDirection)
            {
                SOCKET from = nDirection == 0 ? client : server, to = nDirection == 0 ? server : client;
                if (!FD_ISSET(from, &readable))
                    continue;
                int n = recv(from, buffer.data(), (int)buffer.size(), 0);
                if (n <= 0)
                    return;
                size_t& nCount = nDirection == 0 ? nUp : nDown;
                nCount += (size_t)n;
                if (bLimited && nCount > (nDirection == 0 ? m_nUpLimit : m_nDownLimit))
                {
                    m_bCut = true;
                    return;
                }
                if (send(to, buffer.data(), n, 0) != n)
                    return;
            }
        }
    }

    std::vector<unsigned> m_targets;
    int m_nConnections;
    std::atomic<bool> m_bCutOnce{false};
    std::atomic<bool> m_bFreeze{false};
    std::vector<SOCKET> m_frozen;
    size_t m_nUpLimit, m_nDownLimit;
    std::mutex m_mutex;
    SOCKET m_listener;
    SOCKET m_client = INVALID_SOCKET, m_server = INVALID_SOCKET;
    unsigned m_nPort = 0;
    std::atomic<bool> m_bCut{false};
    std::atomic<int> m_nAccepted{0};
    std::thread m_thread;
};

// A loopback connection of the test's own, standing for another connection of the program.
class CTcpPair
{
public:
    class Listener
    {
    public:
        Listener()
        {
            m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            sockaddr_in addr = {};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = inet_addr("127.0.0.1");
            bind(m_socket, (sockaddr*)&addr, sizeof(addr));
            listen(m_socket, 8);
            int nLength = sizeof(addr);
            getsockname(m_socket, (sockaddr*)&addr, &nLength);
            m_nPort = ntohs(addr.sin_port);
        }
        ~Listener() { closesocket(m_socket); }
        SOCKET m_socket;
        unsigned m_nPort = 0;
    };

    explicit CTcpPair(const Listener& listener)
    {
        m_client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons((u_short)listener.m_nPort);
        addr.sin_addr.s_addr = inet_addr("127.0.0.1");
        connect(m_client, (sockaddr*)&addr, sizeof(addr));
        m_accepted = accept(listener.m_socket, nullptr, nullptr);
    }
    ~CTcpPair()
    {
        closesocket(m_client);
        closesocket(m_accepted);
    }
    CTcpPair(const CTcpPair&) = delete;
    CTcpPair& operator=(const CTcpPair&) = delete;

    SOCKET m_client, m_accepted;
};

// A local scratch folder with files of test bytes, and a log, for the transfer engine's tests.
class CLocalFiles
{
public:
    explicit CLocalFiles(const char* szFolder) : m_local(szFolder) {}
    std::string MakeLocalFile(const std::string& strName, size_t nSize, unsigned nSeed)
    {
        const std::string strPath = m_local.Path(strName);
        if (!WriteWholeFile(strPath, TestBytes(nSize, nSeed)))
            ADD_FAILURE() << "cannot write " << strPath;
        return strPath;
    }

    CTestTempFolder m_local;
    CRecordingLog m_log;
};

// Winsock for the relay and a known-hosts store of the test program's own.
class CSftpTestEnvironment
{
public:
    CSftpTestEnvironment() : m_scratch("vk-known-hosts"), m_strKnownHosts(m_scratch / "known_hosts")
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        CSftpKnownHosts::SetDefaultFile(m_strKnownHosts);
    }
    CTestTempFolder m_scratch;
    std::string m_strKnownHosts;
};
}
