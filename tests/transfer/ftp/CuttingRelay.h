#pragma once
// A relay on 127.0.0.1 in front of a server's control port that can cut the connection it
// carries, as a server's idle time-out or a broken link does. Data connections go to the
// server directly (the client connects to the address it reached the relay at).

#include <winsock2.h>   // before windows.h
#include <windows.h>

#include "tests/support/LoopbackPort.h"

#include <atomic>
#include <mutex>
#include <thread>

class CCuttingRelay
{
public:
    explicit CCuttingRelay(unsigned nTargetPort) : m_nTarget(nTargetPort)
    {
        int nPort = 0;
        m_listen = ListenOnLoopback(4, nPort);
        port = (unsigned)nPort;
        m_thread = std::thread([this] { Run(); });
    }
    ~CCuttingRelay()
    {
        m_bStop = true;
        ::closesocket(m_listen);
        Cut();
        m_thread.join();
    }
    // Ends the connection being relayed, towards both sides.
    void Cut()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bCut = true;
        for (SOCKET& s : m_pair)
        {
            if (s != INVALID_SOCKET)
                ::shutdown(s, SD_BOTH);
        }
    }

    unsigned port = 0;

private:
    static sockaddr_in Loopback(unsigned nPort)
    {
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons((u_short)nPort);
        return addr;
    }
    void Run()
    {
        while (!m_bStop)
        {
            SOCKET client = ::accept(m_listen, nullptr, nullptr);
            if (client == INVALID_SOCKET)
                return;
            SOCKET server = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            sockaddr_in target = Loopback(m_nTarget);
            if (::connect(server, (sockaddr*)&target, sizeof(target)) == 0)
            {
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    m_pair[0] = client;
                    m_pair[1] = server;
                }
                Pump(client, server);
                m_bCut = false;
                std::lock_guard<std::mutex> guard(m_lock);
                m_pair[0] = m_pair[1] = INVALID_SOCKET;
            }
            ::closesocket(client);
            ::closesocket(server);
        }
    }
    // Both ways until either side ends or the connection is cut.
    void Pump(SOCKET a, SOCKET b)
    {
        char buf[65536];
        while (!m_bCut)
        {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(a, &readable);
            FD_SET(b, &readable);
            timeval slice = {0, 100000};
            int nReady = ::select(0, &readable, nullptr, nullptr, &slice);
            if (nReady < 0)
                return;
            for (SOCKET from : {a, b})
            {
                if (!FD_ISSET(from, &readable))
                    continue;
                int n = ::recv(from, buf, sizeof(buf), 0);
                if (n <= 0 || ::send(from == a ? b : a, buf, n, 0) != n)
                    return;
            }
        }
    }

    unsigned m_nTarget;
    SOCKET m_listen;
    SOCKET m_pair[2] = {INVALID_SOCKET, INVALID_SOCKET};
    std::mutex m_lock;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bCut{false};
    std::thread m_thread;
};
