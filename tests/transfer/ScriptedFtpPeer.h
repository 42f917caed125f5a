#pragma once
// A scripted FTP server on 127.0.0.1 for what a real server will not do: replies split or
// joined, hostile passive addresses, text injected after AUTH TLS, transfers cut off midway.
// The script runs on a thread of its own against one control connection.

#include <winsock2.h>
#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

class ScriptedFtpPeer
{
public:
    class Connection
    {
    public:
        void Send(const std::string& strText) { ::send(m_control, strText.data(), (int)strText.size(), 0); }
        // The next command line, without its line end; empty when the client closed.
        std::string ReadLine()
        {
            for (;;)
            {
                size_t nEnd = m_pending.find("\r\n");
                if (nEnd != std::string::npos)
                {
                    std::string strLine = m_pending.substr(0, nEnd);
                    m_pending.erase(0, nEnd + 2);
                    commands.push_back(strLine);
                    return strLine;
                }
                char buf[4096];
                int n = ::recv(m_control, buf, sizeof(buf), 0);
                if (n <= 0)
                    return std::string();
                m_pending.append(buf, n);
            }
        }
        // Reads one command and answers it; false when the command did not start as expected.
        bool Expect(const std::string& strPrefix, const std::string& strReply)
        {
            std::string strLine = ReadLine();
            if (strLine.compare(0, strPrefix.size(), strPrefix) != 0)
                return false;
            Send(strReply);
            return true;
        }
        void LogIn()
        {
            Send("220 scripted\r\n");
            Expect("USER", "331 go on\r\n");
            Expect("PASS", "230 in\r\n");
            Expect("PWD", "257 \"/\"\r\n");
            Expect("TYPE I", "200 binary\r\n");
        }
        // A new login after a failed upload, which first deletes the partial files that the upload
        // left: each DELE is answered, and the next command is left for the script to read.
        void LogInAgain()
        {
            LogIn();
            for (std::string strLine = ReadLine(); !strLine.empty(); strLine = ReadLine())
            {
                if (strLine.compare(0, 5, "DELE ") != 0)
                {
                    commands.pop_back();
                    m_pending.insert(0, strLine + "\r\n");
                    return;
                }
                Send("250 deleted\r\n");
            }
        }
        // A passive data port; the reply text names nAdvertised as its address.
        std::string OpenPassive(const char* szAdvertised = "127,0,0,1")
        {
            m_listen = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            sockaddr_in addr = {};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(m_listen, (sockaddr*)&addr, sizeof(addr));
            ::listen(m_listen, 1);
            int nLen = sizeof(addr);
            ::getsockname(m_listen, (sockaddr*)&addr, &nLen);
            unsigned nPort = ntohs(addr.sin_port);
            return "227 Entering Passive Mode (" + std::string(szAdvertised) + "," + std::to_string(nPort >> 8) +
                   "," + std::to_string(nPort & 255) + ").\r\n";
        }
        bool AcceptData()
        {
            m_data = ::accept(m_listen, nullptr, nullptr);
            ::closesocket(m_listen);
            m_listen = INVALID_SOCKET;
            return m_data != INVALID_SOCKET;
        }
        // Connects to the client's PORT address from the given local address.
        bool ConnectData(const std::string& strPortCommand, const char* szFrom)
        {
            unsigned a[6] = {};
            if (sscanf(strPortCommand.c_str(), "PORT %u,%u,%u,%u,%u,%u", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]) != 6)
                return false;
            m_data = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            sockaddr_in from = {};
            from.sin_family = AF_INET;
            from.sin_addr.s_addr = inet_addr(szFrom);
            ::bind(m_data, (sockaddr*)&from, sizeof(from));
            sockaddr_in to = {};
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = htonl((a[0] << 24) | (a[1] << 16) | (a[2] << 8) | a[3]);
            to.sin_port = htons((u_short)(a[4] * 256 + a[5]));
            return ::connect(m_data, (sockaddr*)&to, sizeof(to)) == 0;
        }
        void SendData(const std::string& strData) { ::send(m_data, strData.data(), (int)strData.size(), 0); }
        std::string ReceiveData()
        {
            std::string strData;
            char buf[65536];
            int n;
            while ((n = ::recv(m_data, buf, sizeof(buf), 0)) > 0)
                strData.append(buf, n);
            return strData;
        }
        // An abortive close, as when a server or a link dies in the middle of a transfer.
        void ResetData()
        {
            linger l = {1, 0};
            ::setsockopt(m_data, SOL_SOCKET, SO_LINGER, (const char*)&l, sizeof(l));
            CloseData();
        }
        // The server's session dies: its data connection is reset and its control connection
        // ends, as when its process is killed.
        void Die()
        {
            ResetData();
            ::shutdown(m_control, SD_BOTH);
        }
        void CloseData()
        {
            if (m_data != INVALID_SOCKET)
                ::closesocket(m_data);
            m_data = INVALID_SOCKET;
        }
        ~Connection()
        {
            CloseData();
            if (m_listen != INVALID_SOCKET)
                ::closesocket(m_listen);
        }

        SOCKET m_control = INVALID_SOCKET;
        SOCKET m_listen = INVALID_SOCKET;
        SOCKET m_data = INVALID_SOCKET;
        std::string m_pending;
        std::vector<std::string> commands;
    };

    typedef std::function<void(Connection&)> Script;

    // Serves one connection per script, in order.
    explicit ScriptedFtpPeer(std::vector<Script> scripts) : m_scripts(std::move(scripts))
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        m_listen = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, (sockaddr*)&addr, sizeof(addr));
        ::listen(m_listen, 4);
        int nLen = sizeof(addr);
        ::getsockname(m_listen, (sockaddr*)&addr, &nLen);
        port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~ScriptedFtpPeer()
    {
        ::closesocket(m_listen);
        if (m_thread.joinable())
            m_thread.join();
    }
    // Waits until every script has run (or the listener was closed).
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    unsigned port = 0;
    std::vector<std::string> commands;   // every command received, in order

private:
    void Run()
    {
        for (Script& script : m_scripts)
        {
            SOCKET s = ::accept(m_listen, nullptr, nullptr);
            if (s == INVALID_SOCKET)
                return;
            Connection connection;
            connection.m_control = s;
            script(connection);
            // Whatever the client still sends is read, so it never meets a reset.
            while (!connection.ReadLine().empty())
            {
            }
            ::closesocket(s);
            commands.insert(commands.end(), connection.commands.begin(), connection.commands.end());
        }
    }

    SOCKET m_listen;
    std::vector<Script> m_scripts;
    std::thread m_thread;
};
