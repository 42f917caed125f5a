#pragma once
// A relay on 127.0.0.1 in front of a plain FTP server's control port that reads the commands it
// carries and lets the test decide each one: pass it on (as it is or rewritten), answer it in the
// server's place, or cut the connection, at once or at the server's next reply. It shows what a
// real server will not do on request: a folder made under another name, a server that dies as
// a transfer starts, a server that refuses active mode. Data connections go to the server directly.

#include <winsock2.h>   // before windows.h
#include <windows.h>

#include "tests/support/LoopbackPort.h"

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>

class CFtpCommandRelay
{
public:
    struct Verdict
    {
        enum Kind
        {
            PASS,           // strText (the command as it came, or rewritten) goes to the server
            ANSWER,         // strText goes back as the reply; the server never sees the command
            CUT,            // the connection ends towards both sides
            CUT_AT_REPLY,   // the command goes on; the connection ends when the server answers
        } kind;
        std::string strText;
    };
    // Called for each command line (without its line end), with the number of the connection
    // (1 for the first) that carries it; calls for one connection come in order.
    typedef std::function<Verdict(int nConnection, const std::string& strCommand)> Rule;

    static Verdict Pass(const std::string& strCommand) { return {Verdict::PASS, strCommand}; }
    static Verdict Answer(const std::string& strReply) { return {Verdict::ANSWER, strReply + "\r\n"}; }
    static Verdict Cut() { return {Verdict::CUT, std::string()}; }
    static Verdict CutAtReply(const std::string& strCommand) { return {Verdict::CUT_AT_REPLY, strCommand}; }

    CFtpCommandRelay(unsigned nTargetPort, Rule rule) : m_nTarget(nTargetPort), m_rule(std::move(rule))
    {
        int nPort = 0;
        m_listen = ListenOnLoopback(8, nPort);
        port = (unsigned)nPort;
        m_accepter = std::thread([this] { Accept(); });
    }
    ~CFtpCommandRelay()
    {
        m_bStop = true;
        ::closesocket(m_listen);
        m_accepter.join();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (SOCKET s : m_open)
                ::shutdown(s, SD_BOTH);
        }
        for (std::thread& pump : m_pumps)
            pump.join();
    }

    // A passive-mode reply that sends the data connection to the port.
    static std::string PassiveReply(unsigned nPort)
    {
        return "227 Entering Passive Mode (127,0,0,1," + std::to_string(nPort >> 8) + "," +
               std::to_string(nPort & 0xFF) + ").";
    }

    int Connections()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_nConnections;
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
    static bool SendAll(SOCKET s, const std::string& strText)
    {
        return strText.empty() || ::send(s, strText.data(), (int)strText.size(), 0) == (int)strText.size();
    }

    void Accept()
    {
        for (;;)
        {
            SOCKET client = ::accept(m_listen, nullptr, nullptr);
            if (client == INVALID_SOCKET)
                return;
            SOCKET server = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            sockaddr_in target = Loopback(m_nTarget);
            std::lock_guard<std::mutex> guard(m_lock);
            const int nConnection = ++m_nConnections;
            m_open.push_back(client);
            m_open.push_back(server);
            if (::connect(server, (sockaddr*)&target, sizeof(target)) != 0)
            {
                ::shutdown(client, SD_BOTH);
                continue;
            }
            m_pumps.emplace_back([this, client, server, nConnection] {
                Pump(nConnection, client, server);
                std::lock_guard<std::mutex> guard(m_lock);
                m_open.remove(client);
                m_open.remove(server);
                ::closesocket(client);
                ::closesocket(server);
            });
        }
    }

    // Replies go back as they come; commands go one line at a time past the rule.
    void Pump(int nConnection, SOCKET client, SOCKET server)
    {
        std::string strCommands;
        bool bCutAtReply = false;
        char buf[65536];
        for (;;)
        {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(client, &readable);
            FD_SET(server, &readable);
            timeval slice = {0, 100000};
            const int nReady = ::select(0, &readable, nullptr, nullptr, &slice);
            if (nReady < 0 || m_bStop)
                break;
            if (nReady == 0)
                continue;
            if (FD_ISSET(server, &readable))
            {
                int n = ::recv(server, buf, sizeof(buf), 0);
                if (n <= 0 || bCutAtReply || ::send(client, buf, n, 0) != n)
                    break;
            }
            if (!FD_ISSET(client, &readable))
                continue;
            int n = ::recv(client, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            strCommands.append(buf, n);
            bool bCut = false;
            for (size_t nEnd; !bCut && (nEnd = strCommands.find("\r\n")) != std::string::npos;)
            {
                const std::string strCommand = strCommands.substr(0, nEnd);
                strCommands.erase(0, nEnd + 2);
                const Verdict verdict = m_rule(nConnection, strCommand);
                if (verdict.kind == Verdict::CUT)
                    bCut = true;
                else if (verdict.kind == Verdict::ANSWER)
                    bCut = !SendAll(client, verdict.strText);
                else
                {
                    bCutAtReply = bCutAtReply || verdict.kind == Verdict::CUT_AT_REPLY;
                    bCut = !SendAll(server, verdict.strText + "\r\n");
                }
            }
            if (bCut)
                break;
        }
        ::shutdown(client, SD_BOTH);
        ::shutdown(server, SD_BOTH);
    }

    unsigned m_nTarget;
    Rule m_rule;
    SOCKET m_listen;
    std::atomic<bool> m_bStop{false};
    std::thread m_accepter;
    std::mutex m_lock;
    int m_nConnections = 0;
    std::list<SOCKET> m_open;
    std::list<std::thread> m_pumps;
};
