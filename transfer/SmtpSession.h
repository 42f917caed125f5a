#pragma once
// CSmtpSession: sends mail through an SMTP server. A blocking client: every call waits for the
// server's reply, up to the reply time-out each. Winsock must have been started by the program.
//
// Use: set host, port, user and password; Connect; SendMessage (one or more); Disconnect.

#include "transfer/BaseSocket.h"
#include "transfer/MailMessage.h"

#include <windows.h>
#include <string>

class CSmtpSession
{
public:
    CSmtpSession();
    virtual ~CSmtpSession();

    CSmtpSession(const CSmtpSession&) = delete;
    CSmtpSession& operator=(const CSmtpSession&) = delete;

    // Hooks for a derived class. A reply error hook answering 1 after a refused login makes
    // AuthLogin try again.
    virtual int OnReplyError(int nCode, const std::string& strReply);
    virtual int OnError(int nCode, const std::string& strReply);
    // The command as sent (null for the greeting); credentials are shown masked.
    virtual void OnReply(const char* szCommand, int nCode, const std::string& strReply);
    // After each chunk of a text longer than one chunk; false stops the send.
    virtual bool OnSendProgress(const char* szText, int nSent, int nTotal);

    void SetHost(const std::string& strHost) { m_strHost = strHost; }
    void SetPort(unsigned short nPort) { m_nPort = nPort; }
    // An empty user name means no authentication.
    void SetUser(const std::string& strUser) { m_strUser = strUser; }
    void SetPassword(const std::string& strPassword) { m_strPassword = strPassword; }
    void SetEhloFirst(bool bEhloFirst) { m_bEhloFirst = bEhloFirst; }
    void SetReplyTimeout(int nSeconds) { m_nReplyTimeout = nSeconds; }

    // True when the server greeted with 220 and accepted HELO or EHLO.
    bool Connect();
    // QUIT when the dialogue is open, then the connection is closed.
    void Disconnect();

    // 0 when the server accepted the message; -1 when it has no sender or no recipient, holds a
    // header text that could forge lines, or the connection failed; else the failing reply code.
    int SendMessage(CMailMessage& message);

    // The reply code, or -1. Without a command only a reply is read.
    int SendCommand(const char* szCommand);

    int Hello();
    int AuthLogin();
    int MailFrom(const std::string& strAddress);
    int RcptTo(const std::string& strAddress);
    int Data(CMailMessage& message);
    int Quit();

    void ReportError(int nCode);
    int ReportReplyError(int nCode);

    // Every line of the last reply, joined by CR LF.
    const std::string& GetLastReply() const { return m_strLastReply; }
    bool IsConnected() const { return (bool)m_pSocket; }
    bool IsDialogueOpen() const { return m_bDialogueOpen; }
    bool IsExtended() const { return m_bExtended; }
    // The connection was upgraded to TLS.
    bool IsSecure() const { return m_bSecure; }

    // One chunk of a send; replies are read in receives of this size too.
    static const int ChunkSize = 1024;

protected:
    // The connection's socket; one that can start TLS when the TLS engine is there.
    virtual CBaseSocketPtr CreateSocket(bool& bCanStartTls);

private:
    int Exchange(const std::string& strLine, const char* szShown);
    bool SendText(const std::string& strText, const char* szShown);
    int ReadReply();
    bool ReceiveMore(ULONGLONG nDeadline);
    void DropWaitingInput();
    bool ReplyOffers(const char* szExtension) const;
    int StartTls(const std::string& strHelloLine);
    std::string HelloLine(const char* szVerb) const;

    std::string m_strHost;
    unsigned short m_nPort;
    std::string m_strUser;
    std::string m_strPassword;

    bool m_bEhloFirst;
    int m_nReplyTimeout;
    CBaseSocketPtr m_pSocket;
    bool m_bCanStartTls;
    std::string m_strPending;      // received bytes after the last complete reply line
    std::string m_strLastReply;
    bool m_bDialogueOpen;
    bool m_bExtended;
    bool m_bSecure;
};
