#pragma once
// A slow line between the program and a server on loopback: a relay that moves the data of each
// connection in small pieces at a steady pace, in both directions, as a throttling proxy does. It
// listens on its own loopback address, so that it can take the server's own port numbers: the
// program connects a passive FTP data connection to the port that the server named, at the
// address of the control connection, which is then the relay's. Every connection goes on to the
// same port (or the one given) on 127.0.0.1, where the server is.

#include <winsock2.h>

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CThrottledRelay
{
public:
    // A port to listen on (0: one the system chooses) and the server's port behind it (0: the same).
    struct Route
    {
        unsigned nListen;
        unsigned nTarget;
    };

    // At most nPiece bytes go each way once every dwIntervalMs.
    CThrottledRelay(const std::string& strAddress, const std::vector<Route>& routes, int nPiece, DWORD dwIntervalMs)
        : m_strAddress(strAddress), m_nPiece(nPiece), m_dwInterval(dwIntervalMs)
    {
        for (const Route& route : routes)
        {
            SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            sockaddr_in address = Address(strAddress, route.nListen);
            if (::bind(s, (sockaddr*)&address, sizeof(address)) != 0 || ::listen(s, 8) != 0)
            {
                ::closesocket(s);
                continue;
            }
            int nLength = sizeof(address);
            ::getsockname(s, (sockaddr*)&address, &nLength);
            const unsigned nPort = ntohs(address.sin_port);
            m_listeners.push_back({s, nPort, route.nTarget != 0 ? route.nTarget : nPort});
        }
        m_accepter = std::thread([this] { Accept(); });
    }
    ~CThrottledRelay()
    {
        m_bStop = true;
        m_accepter.join();
        for (const Listener& listener : m_listeners)
            ::closesocket(listener.s);
        for (std::thread& pump : m_pumps)
            pump.join();
    }
    // Whether every port of the routes could be taken.
    bool IsListening(size_t nRoutes) const { return m_listeners.size() == nRoutes; }
    // The port of the first route.
    unsigned Port() const { return m_listeners.empty() ? 0 : m_listeners.front().nPort; }
    int Connections() const { return m_nConnections; }
    // Each connection that has carried more than nBytes to the server from now on stops: nothing
    // more is moved or read either way, and it stays open, as a server that went silent.
    void FreezeAfter(uint64_t nBytes) { m_nFreezeAfter = nBytes; }
    // The connections that froze.
    int Frozen() const { return m_nFrozen; }
    // Bytes moved from the program to the server, and back, over all connections.
    uint64_t Up() const { return m_nUp; }
    uint64_t Down() const { return m_nDown; }

private:
    struct Listener
    {
        SOCKET s;
        unsigned nPort;
        unsigned nTarget;
    };

    static sockaddr_in Address(const std::string& strAddress, unsigned nPort)
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons((u_short)nPort);
        address.sin_addr.s_addr = inet_addr(strAddress.c_str());
        return address;
    }

    void Accept()
    {
        while (!m_bStop)
        {
            fd_set readable;
            FD_ZERO(&readable);
            for (const Listener& listener : m_listeners)
                FD_SET(listener.s, &readable);
            timeval wait = {0, 50000};
            if (m_listeners.empty() || ::select(0, &readable, nullptr, nullptr, &wait) <= 0)
            {
                ::Sleep(m_listeners.empty() ? 50 : 0);
                continue;
            }
            for (const Listener& listener : m_listeners)
            {
                if (!FD_ISSET(listener.s, &readable))
                    continue;
                SOCKET client = ::accept(listener.s, nullptr, nullptr);
                if (client == INVALID_SOCKET)
                    continue;
                ++m_nConnections;
                const unsigned nTarget = listener.nTarget;
                m_pumps.emplace_back([this, client, nTarget] { Pump(client, nTarget); });
            }
        }
    }

    // Small system buffers on both of the relay's sockets: the program's side feels the pace at
    // once instead of filling a large buffer here.
    static void KeepBuffersSmall(SOCKET s)
    {
        int nSize = 32768;
        ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, (const char*)&nSize, sizeof(nSize));
        ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, (const char*)&nSize, sizeof(nSize));
    }

    void Pump(SOCKET client, unsigned nTarget)
    {
        SOCKET server = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        KeepBuffersSmall(client);
        KeepBuffersSmall(server);
        sockaddr_in address = Address("127.0.0.1", nTarget);
        if (::connect(server, (sockaddr*)&address, sizeof(address)) != 0)
        {
            ::closesocket(server);
            ::closesocket(client);
            return;
        }
        std::vector<char> piece((size_t)m_nPiece);
        bool bOpen[2] = {true, true};
        uint64_t nUp = 0;
        while (!m_bStop && (bOpen[0] || bOpen[1]))
        {
            if (nUp > m_nFreezeAfter)
            {
                ++m_nFrozen;
                while (!m_bStop)
                    ::Sleep(20);
                break;
            }
            for (int nWay = 0; nWay < 2; ++nWay)
            {
                if (!bOpen[nWay])
                    continue;
                SOCKET from = nWay == 0 ? client : server, to = nWay == 0 ? server : client;
                fd_set readable;
                FD_ZERO(&readable);
                FD_SET(from, &readable);
                timeval none = {0, 0};
                if (::select(0, &readable, nullptr, nullptr, &none) <= 0)
                    continue;
                const int n = ::recv(from, piece.data(), m_nPiece, 0);
                if (n <= 0)
                {
                    // The end of one way goes on to the other side; the other way still flows.
                    ::shutdown(to, SD_SEND);
                    bOpen[nWay] = false;
                    continue;
                }
                int nSent = 0;
                while (nSent < n)
                {
                    const int k = ::send(to, piece.data() + nSent, n - nSent, 0);
                    if (k <= 0)
                        break;
                    nSent += k;
                }
                (nWay == 0 ? m_nUp : m_nDown) += (uint64_t)nSent;
                if (nWay == 0)
                    nUp += (uint64_t)nSent;
                if (nSent < n)
                    bOpen[0] = bOpen[1] = false;
            }
            ::Sleep(m_dwInterval);
        }
        ::closesocket(server);
        ::closesocket(client);
    }

    std::string m_strAddress;
    int m_nPiece;
    DWORD m_dwInterval;
    std::vector<Listener> m_listeners;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nConnections{0};
    std::atomic<uint64_t> m_nFreezeAfter{UINT64_MAX};
    std::atomic<int> m_nFrozen{0};
    std::atomic<uint64_t> m_nUp{0}, m_nDown{0};
    std::list<std::thread> m_pumps;
    std::thread m_accepter;
};
