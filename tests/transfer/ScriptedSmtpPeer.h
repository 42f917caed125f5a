#pragma once
// A scripted SMTP server inside the test, on 127.0.0.1 and a port of the system's choice, for
// the dialogues a real server will not hold: refusals, split and delayed replies, silence.

#include "tests/support/LoopbackPort.h"

#include <winsock2.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

class CScriptedSmtpPeer
{
public:
    struct Step
    {
        enum Kind { Send, ReadLine, ReadData, Pause, Silence } kind;
        std::string strText;
        int nMilliseconds;
    };
    static Step Send(const std::string& strText) { return {Step::Send, strText, 0}; }
    // Reads one command line (recorded without its CR LF).
    static Step Line() { return {Step::ReadLine, "", 0}; }
    // Reads message data up to and with its end mark (recorded as it came).
    static Step Data() { return {Step::ReadData, "", 0}; }
    static Step Pause(int nMilliseconds) { return {Step::Pause, "", nMilliseconds}; }
    // Answers nothing more, and waits until the client closes.
    static Step Silence() { return {Step::Silence, "", 0}; }
    // Reads a command and answers it: the usual step.
    static std::vector<Step> Answer(const std::string& strReply) { return {Line(), Send(strReply)}; }

    // After the script, QUIT is answered with 221 and anything else with 502, until the client closes.
    explicit CScriptedSmtpPeer(const std::vector<Step>& script)
        : m_script(script), m_listener(INVALID_SOCKET), m_nPort(0)
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        int nPort = 0;
        m_listener = ListenOnLoopback(1, nPort);
        m_nPort = (unsigned short)nPort;
        m_thread = std::thread([this] { Run(); });
    }

    ~CScriptedSmtpPeer()
    {
        Finish();
        ::WSACleanup();
    }

    unsigned short Port() const { return m_nPort; }

    // Waits until the client has closed; then the recorded commands may be read.
    const std::vector<std::string>& Finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener != INVALID_SOCKET)
            ::closesocket(m_listener);
        m_listener = INVALID_SOCKET;
        return m_received;
    }

    bool Received(const std::string& strPrefix)
    {
        for (const std::string& strLine : Finish())
            if (strLine.compare(0, strPrefix.size(), strPrefix) == 0)
                return true;
        return false;
    }

private:
    void Run()
    {
        SOCKET s = ::accept(m_listener, nullptr, nullptr);
        if (s == INVALID_SOCKET)
            return;
        DWORD dwTimeout = 20000;   // a test that went wrong must still end
        ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&dwTimeout, sizeof(dwTimeout));
        for (const Step& step : m_script)
        {
            bool bGoOn = true;
            switch (step.kind)
            {
            case Step::Send:
                ::send(s, step.strText.data(), (int)step.strText.size(), 0);
                break;
            case Step::ReadLine:
                bGoOn = ReadUntil(s, "\r\n", false);
                break;
            case Step::ReadData:
                bGoOn = ReadUntil(s, "\r\n.\r\n", true);
                break;
            case Step::Pause:
                ::Sleep(step.nMilliseconds);
                break;
            case Step::Silence:
                while (ReadUntil(s, "\r\n", false)) {}
                bGoOn = false;
                break;
            }
            if (!bGoOn)
                break;
        }
        while (ReadUntil(s, "\r\n", false))
        {
            bool bQuit = m_received.back() == "QUIT";
            const char* szReply = bQuit ? "221 bye\r\n" : "502 not in the script\r\n";
            ::send(s, szReply, (int)strlen(szReply), 0);
            if (bQuit)
                break;
        }
        ::shutdown(s, SD_SEND);
        ::closesocket(s);
    }

    bool ReadUntil(SOCKET s, const char* szEnd, bool bKeepEnd)
    {
        size_t nEnd;
        while ((nEnd = m_strPending.find(szEnd)) == std::string::npos)
        {
            char buffer[4096];
            int nReceived = ::recv(s, buffer, sizeof(buffer), 0);
            if (nReceived <= 0)
                return false;
            m_strPending.append(buffer, nReceived);
        }
        size_t nLength = nEnd + strlen(szEnd);
        m_received.push_back(m_strPending.substr(0, bKeepEnd ? nLength : nEnd));
        m_strPending.erase(0, nLength);
        return true;
    }

    std::vector<Step> m_script;
    SOCKET m_listener;
    unsigned short m_nPort;
    std::thread m_thread;
    std::string m_strPending;
    std::vector<std::string> m_received;
};
