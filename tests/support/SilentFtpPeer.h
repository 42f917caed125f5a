#pragma once
// An FTP server on loopback that greets, accepts any login and then never answers again: an
// operation on a destination there stays busy until it is stopped or the peer closes.

#include "tests/support/LoopbackPort.h"

#include <winsock2.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>

class CSilentFtpPeer
{
public:
    CSilentFtpPeer()
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        m_listener = ListenOnLoopback(8, m_nPort);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CSilentFtpPeer()
    {
        Close();
        ::WSACleanup();
    }
    CSilentFtpPeer(const CSilentFtpPeer&) = delete;
    CSilentFtpPeer& operator=(const CSilentFtpPeer&) = delete;

    // Closes the listener and every connection: the client waiting on a reply sees the peer go.
    void Close()
    {
        m_bClosing = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int Port() const { return m_nPort; }
    // Logins accepted so far.
    int Logins() const { return m_nLogins; }

private:
    void Serve()
    {
        std::map<SOCKET, std::string> clients;   // the bytes of each one's unfinished line
        while (!m_bClosing)
        {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(m_listener, &readable);
            for (const auto& client : clients)
                FD_SET(client.first, &readable);
            timeval wait = {0, 100 * 1000};
            if (::select(0, &readable, nullptr, nullptr, &wait) <= 0)
                continue;
            if (FD_ISSET(m_listener, &readable))
            {
                const SOCKET s = ::accept(m_listener, nullptr, nullptr);
                if (s != INVALID_SOCKET && Say(s, "220 Silent peer ready."))
                    clients[s];
            }
            for (auto it = clients.begin(); it != clients.end();)
                it = FD_ISSET(it->first, &readable) && !ReadCommands(it->first, it->second) ? Drop(clients, it) : ++it;
        }
        for (const auto& client : clients)
            ::closesocket(client.first);
        ::closesocket(m_listener);
    }
    // False when the client went away.
    bool ReadCommands(SOCKET s, std::string& strPending)
    {
        char buffer[512];
        const int nRead = ::recv(s, buffer, sizeof(buffer), 0);
        if (nRead <= 0)
            return false;
        strPending.append(buffer, (size_t)nRead);
        for (size_t nEnd = strPending.find('\n'); nEnd != std::string::npos; nEnd = strPending.find('\n'))
        {
            const std::string strVerb = strPending.substr(0, 4);
            strPending.erase(0, nEnd + 1);
            if (strVerb == "USER")
                Say(s, "331 Any password will do.");
            else if (strVerb == "PASS")
            {
                ++m_nLogins;
                Say(s, "230 Logged in.");
            }
        }
        return true;
    }
    static std::map<SOCKET, std::string>::iterator Drop(std::map<SOCKET, std::string>& clients,
                                                        std::map<SOCKET, std::string>::iterator it)
    {
        ::closesocket(it->first);
        return clients.erase(it);
    }
    static bool Say(SOCKET s, const std::string& strReply)
    {
        const std::string strLine = strReply + "\r\n";
        return ::send(s, strLine.data(), (int)strLine.size(), 0) == (int)strLine.size();
    }

    SOCKET m_listener = INVALID_SOCKET;
    int m_nPort = 0;
    std::atomic<bool> m_bClosing{false};
    std::atomic<int> m_nLogins{0};
    std::thread m_thread;
};
