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

#include <atomic>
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

// Forwards one connection to the server and cuts it, like a server that dies, once more than
// the given number of bytes went up (client to server) or down.
class CRelay
{
public:
    CRelay(unsigned nTargetPort, size_t nUpLimit, size_t nDownLimit)
        : m_nTargetPort(nTargetPort), m_nUpLimit(nUpLimit), m_nDownLimit(nDownLimit)
    {
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr = Address(0);
        bind(m_listener, (sockaddr*)&addr, sizeof(addr));
        listen(m_listener, 1);
        int nLength = sizeof(addr);
        getsockname(m_listener, (sockaddr*)&addr, &nLength);
        m_nPort = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~CRelay()
    {
        closesocket(m_listener);
        m_thread.join();
    }
    unsigned Port() const { return m_nPort; }
    bool Cut() const { return m_bCut; }

private:
    static sockaddr_in Address(unsigned nPort)
    {
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons((u_short)nPort);
        addr.sin_addr.s_addr = inet_addr("127.0.0.1");
        return addr;
    }

    void Run()
    {
        SOCKET client = accept(m_listener, nullptr, nullptr);
        if (client == INVALID_SOCKET)
            return;
        SOCKET server = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr = Address(m_nTargetPort);
        if (connect(server, (sockaddr*)&addr, sizeof(addr)) == 0)
            Forward(client, server);
        closesocket(client);
        closesocket(server);
    }

    void Forward(SOCKET client, SOCKET server)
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
                if (nCount > (nDirection == 0 ? m_nUpLimit : m_nDownLimit))
                {
                    m_bCut = true;
                    return;
                }
                if (send(to, buffer.data(), n, 0) != n)
                    return;
            }
        }
    }

    unsigned m_nTargetPort;
    size_t m_nUpLimit, m_nDownLimit;
    SOCKET m_listener;
    unsigned m_nPort = 0;
    std::atomic<bool> m_bCut{false};
    std::thread m_thread;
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
