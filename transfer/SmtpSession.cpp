/*
 * Speaks the client side of SMTP over one blocking socket. Connect reads the greeting and lets
 * Hello settle EHLO or HELO, TLS and login; SendMessage then names sender and recipients and sends
 * the text; Disconnect says QUIT and resets the state. A command goes through Exchange, which
 * drops stale input, sends the line and reads one whole reply into m_strLastReply. The capability
 * check, the login prompts and the error hooks all read that member, so it must be used before the
 * next command overwrites it. The step methods turn the expected reply code into 0, and -1 stands
 * for an exchange that brought no complete reply.
 */
#include "transfer/SmtpSession.h"

#include "foundation/Base64.h"
#include "transfer/SSLSocket.h"
#include "transfer/SyncSocket.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace
{
    const unsigned short DEFAULT_PORT = 25;
    const int DEFAULT_REPLY_TIMEOUT = 30;
    // A reply line is at most 512 bytes by the standard; a server that sends more than this in
    // one line, or a reply without end, is not answering and must not grow memory without bound.
    const size_t MAX_REPLY_LINE = 1024;
    const size_t MAX_REPLY = 64 * 1024;
    // Bounds DropWaitingInput: 64 receives of at most 1024 bytes, so a server that never stops
    // sending cannot hold it there.
    const int MAX_DROPPED_RECEIVES = 64;
    const char MASKED_CREDENTIAL[] = "***\r\n";

    // True for "250-SIZE", false for "250 SIZE" and for a bare "250". The casts matter because
    // isdigit is undefined for negative char values.
    bool IsContinuationLine(const std::string& strLine)
    {
        return strLine.size() >= 4 && isdigit((unsigned char)strLine[0]) && isdigit((unsigned char)strLine[1]) &&
               isdigit((unsigned char)strLine[2]) && strLine[3] == '-';
    }

    // "250 OK" gives 2 * 100 + 5 * 10 + 0 = 250. A line without three leading digits gives 0,
    // which is distinct from the -1 of a reply that never became complete.
    int ReplyCode(const std::string& strLine)
    {
        if (strLine.size() < 3 || !isdigit((unsigned char)strLine[0]) || !isdigit((unsigned char)strLine[1]) ||
            !isdigit((unsigned char)strLine[2]))
            return 0;
        return (strLine[0] - '0') * 100 + (strLine[1] - '0') * 10 + (strLine[2] - '0');
    }

    std::string Base64Line(const std::string& strText)
    {
        CBase64 base64;
        base64.Encode(strText.data(), strText.size());
        return std::string(base64.GetText(), base64.GetTextLength()) + "\r\n";
    }

    void Wipe(std::string& strSecret)
    {
        // SecureZeroMemory is not optimized away as a plain memset could be, and clear alone would
        // leave the characters in the buffer.
        if (!strSecret.empty())
            ::SecureZeroMemory(&strSecret[0], strSecret.size());
        strSecret.clear();
    }

    std::string ComputerName()
    {
        char szName[MAX_COMPUTERNAME_LENGTH + 1] = {};
        DWORD dwSize = sizeof(szName);
        // The greeting command needs an argument, so a fixed name stands in when the system gives
        // none.
        if (!::GetComputerNameA(szName, &dwSize))
            return "localhost";
        return szName;
    }
}

CSmtpSession::CSmtpSession()
    : m_nPort(DEFAULT_PORT), m_bEhloFirst(true), m_nReplyTimeout(DEFAULT_REPLY_TIMEOUT), m_bCanStartTls(false),
      m_bDialogueOpen(false), m_bExtended(false), m_bSecure(false)
{
}

CSmtpSession::~CSmtpSession()
{
    // The derived part is already destroyed here, so the hooks reached through Quit are this
    // class's own. A derived class that wants to hear of the QUIT has to call Disconnect in its
    // own destructor.
    Disconnect();
    Wipe(m_strPassword);
}

// The answer 0 makes AuthLogin give up after a refused login; see there for the other answers.
int CSmtpSession::OnReplyError(int, const std::string&)
{
    return 0;
}

int CSmtpSession::OnError(int, const std::string&)
{
    return 0;
}

void CSmtpSession::OnReply(const char*, int, const std::string&)
{
}

bool CSmtpSession::OnSendProgress(const char*, int, int)
{
    return true;
}

CBaseSocketPtr CSmtpSession::CreateSocket(bool& bCanStartTls)
{
    bCanStartTls = CSSLSocket::IsSupported();
    if (!bCanStartTls)
        return CBaseSocketPtr(new CSyncSocket());
    // Plain until STARTTLS; the server's certificate is then judged as for FTPS, by this name.
    CSSLSocket* pSocket = new CSSLSocket(false);
    pSocket->SetPeerName(m_strHost, m_nPort);
    return CBaseSocketPtr(pSocket);
}

bool CSmtpSession::Connect()
{
    // Also empties m_strPending, so that no bytes of an earlier connection are read as the new
    // greeting.
    Disconnect();
    DWORD dwAddress = 0;
    if (CBaseSocket::GetAddress(m_strHost.c_str(), dwAddress) != ERR_OK)
        return false;
    m_pSocket = CreateSocket(m_bCanStartTls);
    if (!m_pSocket || m_pSocket->create() != ERR_OK)
    {
        m_pSocket = nullptr;
        return false;
    }
    sockaddr_in address;
    CBaseSocket::CreateAddress(dwAddress, m_nPort, address);
    if (m_pSocket->connect(&address) != ERR_OK)
    {
        Disconnect();
        return false;
    }
    // The server speaks first. Only the null command is right here, as Exchange would begin by
    // discarding a greeting that has already arrived.
    int nCode = SendCommand(nullptr);
    if (nCode != 220)
    {
        ReportError(nCode);
        Disconnect();
        return false;
    }
    if (Hello() != 0)
    {
        Disconnect();
        return false;
    }
    return true;
}

void CSmtpSession::Disconnect()
{
    if (m_pSocket)
    {
        // Quit needs the open socket, so it comes before close. It sends nothing when the dialogue
        // never opened or has broken down, and its result does not stop the closing.
        if (m_pSocket->is_valid())
            Quit();
        m_pSocket->close();
        m_pSocket = nullptr;
    }
    m_strPending.clear();
    m_bDialogueOpen = false;
    m_bExtended = false;
    m_bSecure = false;
    m_bCanStartTls = false;
}

int CSmtpSession::SendMessage(CMailMessage& message)
{
    if (message.m_from.strAddress.empty() ||
        (message.m_to.strAddress.empty() && message.m_cc.empty() && message.m_bcc.empty()))
        return -1;
    // A sender or recipient holding a line break would be a second command on the wire.
    if (message.CheckHeaderTexts() != ERR_OK)
        return -1;

    int nResult = MailFrom(message.m_from.strAddress);
    if (nResult != 0)
        return nResult;

    std::vector<const std::string*> recipients;
    if (!message.m_to.strAddress.empty())
        recipients.push_back(&message.m_to.strAddress);
    for (const CMailAddress& cc : message.m_cc)
        recipients.push_back(&cc.strAddress);
    for (const CMailAddress& bcc : message.m_bcc)
        recipients.push_back(&bcc.strAddress);
    // One accepted recipient is enough to send the message: replies of 250, 550 and 250 leave
    // nAccepted at 2 and Data runs. Only when none was accepted is the code of the last refusal
    // reported and returned.
    int nAccepted = 0, nLastFailure = 0;
    for (const std::string* pAddress : recipients)
    {
        int nCode = RcptTo(*pAddress);
        if (nCode == 0)
            ++nAccepted;
        else
            nLastFailure = nCode;
    }
    if (nAccepted == 0)
    {
        ReportError(nLastFailure);
        return nLastFailure;
    }
    return Data(message);
}

int CSmtpSession::SendCommand(const char* szCommand)
{
    if (szCommand == nullptr)
    {
        int nCode = ReadReply();
        if (nCode != -1)
            OnReply(nullptr, nCode, m_strLastReply);
        return nCode;
    }
    // The command is shown to the hooks as it is; a line with a secret must go through Exchange
    // with a masked text instead.
    return Exchange(szCommand, szCommand);
}

int CSmtpSession::Exchange(const std::string& strLine, const char* szShown)
{
    DropWaitingInput();
    if (!SendText(strLine, szShown))
        return -1;
    int nCode = ReadReply();
    if (nCode != -1)
        OnReply(szShown, nCode, m_strLastReply);
    return nCode;
}

bool CSmtpSession::SendText(const std::string& strText, const char* szShown)
{
    if (!m_pSocket)
        return false;
    const int nTotal = (int)strText.size();
    int nSent = 0;
    while (nSent < nTotal)
    {
        // A text of 2500 bytes goes out as 1024, 1024 and 452 when the socket takes each chunk
        // whole. The socket may take less, so the next chunk starts from what was really sent.
        int nChunk = nTotal - nSent < ChunkSize ? nTotal - nSent : ChunkSize;
        int nDone = m_pSocket->send(strText.data() + nSent, nChunk);
        if (nDone <= 0)
            return false;
        nSent += nDone;
        // A hook that answers false makes Exchange return -1. The message is then left half sent,
        // and Data's error report closes the dialogue so that no QUIT lands inside the text.
        if (nTotal > ChunkSize && !OnSendProgress(szShown, nSent, nTotal))
            return false;
    }
    return true;
}

// Reads one whole reply: a multi-line reply ends only with its line "ddd " (or "ddd"), so no
// line of it is left behind to be taken as the answer to the next command.
int CSmtpSession::ReadReply()
{
    // One deadline covers the whole reply, so a server that trickles single bytes cannot stretch
    // the wait. The cast comes before the multiplication to keep it from overflowing an int.
    const ULONGLONG nDeadline = ::GetTickCount64() + (ULONGLONG)m_nReplyTimeout * 1000;
    std::string strReply, strLine;
    for (;;)
    {
        size_t nEnd = m_strPending.find('\n');
        if (nEnd == std::string::npos)
        {
            if (m_strPending.size() >= MAX_REPLY_LINE || !ReceiveMore(nDeadline))
            {
                // What did arrive is kept as the last reply, so that the error hooks can show it.
                m_strLastReply = strReply.empty() ? m_strPending : strReply + "\r\n" + m_strPending;
                m_strPending.clear();
                return -1;
            }
            continue;
        }
        strLine.assign(m_strPending, 0, nEnd);
        // Bytes after the line stay for the next round. With "250-A", CR LF, "250 B", CR LF
        // pending, the first round takes "250-A" and continues, the second takes "250 B", ends the
        // loop and yields 250.
        m_strPending.erase(0, nEnd + 1);
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        if (!strReply.empty())
            strReply += "\r\n";
        strReply += strLine;
        if (!IsContinuationLine(strLine))
            break;
        if (strReply.size() > MAX_REPLY)
        {
            m_strLastReply = strReply;
            return -1;
        }
    }
    m_strLastReply = strReply;
    return ReplyCode(strLine);
}

bool CSmtpSession::ReceiveMore(ULONGLONG nDeadline)
{
    if (!m_pSocket)
        return false;
    for (;;)
    {
        ULONGLONG nNow = ::GetTickCount64();
        if (nNow >= nDeadline)
            return false;
        // Rounded up to whole seconds: 1500 ms left gives 2, and 1 ms gives 1. Rounding down would
        // give 0 in the last second and turn the loop into a busy poll; the price is an overrun of
        // less than a second.
        int nSeconds = (int)((nDeadline - nNow + 999) / 1000);
        ErrorID nError = m_pSocket->wait(nSeconds, nullptr);
        if (nError == ERR_SOCKET_TIMEOUT)
            continue;
        // A closed peer still goes on to recv, because data sent before the close may be waiting;
        // recv itself then tells when nothing is left.
        if (nError != ERR_OK && nError != ERR_PEER_CLOSED)
            return false;
        char buffer[ChunkSize];
        int nReceived = m_pSocket->recv(buffer, sizeof(buffer));
        if (nReceived == -2)
        {
            ::Sleep(1);   // a TLS record is not complete yet
            continue;
        }
        if (nReceived <= 0)
            return false;
        m_strPending.append(buffer, nReceived);
        return true;
    }
}

// Whatever the server sent beyond its replies (it may not, as we never pipeline) is not the
// answer to the next command.
void CSmtpSession::DropWaitingInput()
{
    m_strPending.clear();
    if (!m_pSocket)
        return;
    for (int i = 0; i < MAX_DROPPED_RECEIVES; ++i)
    {
        unsigned nAvailable = 0;
        // A wait of 0 only polls, so the usual case of no stray input costs no delay.
        if (m_pSocket->wait(0, &nAvailable) != ERR_OK)
            return;
        char buffer[ChunkSize];
        if (m_pSocket->recv(buffer, sizeof(buffer)) <= 0)
            return;
    }
}

std::string CSmtpSession::HelloLine(const char* szVerb) const
{
    return std::string(szVerb) + " " + ComputerName() + "\r\n";
}

int CSmtpSession::Hello()
{
    int nCode = -1;
    if (m_bEhloFirst)
    {
        nCode = SendCommand(HelloLine("EHLO").c_str());
        m_bExtended = nCode == 250;
    }
    // HELO is the fallback for a server that refuses EHLO, and the only greeting when EHLO is
    // switched off. It lists no extensions, so neither STARTTLS nor a login is tried after it.
    if (!m_bEhloFirst || nCode != 250)
    {
        m_bExtended = false;
        nCode = SendCommand(HelloLine("HELO").c_str());
        if (nCode != 250)
        {
            ReportError(nCode);
            return nCode;
        }
    }
    m_bDialogueOpen = true;
    if (m_bExtended)
    {
        // The password must not cross the network in the clear when the server can do better.
        if (m_bCanStartTls && !m_bSecure && ReplyOffers("STARTTLS"))
        {
            // On success StartTls has repeated the EHLO, so m_strLastReply now holds the offers
            // made over TLS.
            nCode = StartTls(HelloLine("EHLO"));
            if (nCode != 0)
                return nCode;
        }
        // The result is not passed on: a refused login does not fail Hello, and MailFrom tries
        // once more if the server insists on one.
        AuthLogin();
    }
    return 0;
}

// Looks through the last reply line by line, skipping the code and its separator. "250-STARTTLS"
// has 12 characters, 4 + 8, and matches; "250-STARTTLSX" has 13 and no blank at position 12, so a
// longer keyword is not mistaken for this one.
bool CSmtpSession::ReplyOffers(const char* szExtension) const
{
    const size_t nLength = std::strlen(szExtension);
    size_t nPos = 0;
    while (nPos < m_strLastReply.size())
    {
        size_t nEnd = m_strLastReply.find("\r\n", nPos);
        if (nEnd == std::string::npos)
            nEnd = m_strLastReply.size();
        // "250-STARTTLS" or "250 STARTTLS", possibly with parameters after a blank
        if (nEnd - nPos >= 4 + nLength && _strnicmp(m_strLastReply.c_str() + nPos + 4, szExtension, nLength) == 0 &&
            (nEnd - nPos == 4 + nLength || m_strLastReply[nPos + 4 + nLength] == ' '))
            return true;
        // After the last line this lies beyond the end of the reply, which ends the loop.
        nPos = nEnd + 2;
    }
    return false;
}

int CSmtpSession::StartTls(const std::string& strHelloLine)
{
    int nCode = SendCommand("STARTTLS\r\n");
    if (nCode != 220)
    {
        ReportError(nCode);
        return nCode;
    }
    // Anything that came with the 220 arrived before the protection and must not be read as
    // a reply later.
    m_strPending.clear();
    if (m_pSocket->StartSSL() != ERR_OK)
    {
        // The last reply is still the 220 that agreed to TLS; left in place, it would be given to
        // the error hook as the reason for the failure.
        m_strLastReply.clear();
        // The code -1 also marks the dialogue as over, so Disconnect sends no QUIT into a
        // half-finished handshake.
        ReportError(-1);
        return -1;
    }
    m_bSecure = true;
    // What the server offers may differ once the channel is protected.
    nCode = SendCommand(strHelloLine.c_str());
    if (nCode != 250)
    {
        ReportError(nCode);
        return nCode;
    }
    return 0;
}

int CSmtpSession::AuthLogin()
{
    if (m_strUser.empty())
        return 0;
    // Each round is one login attempt, and the inner loop answers the server's prompts in whatever
    // order they come. User name and password are encoded afresh each time, so a reply hook may
    // set new ones before it asks for another try.
    for (;;)
    {
        int nCode = SendCommand("AUTH LOGIN\r\n");
        if (nCode != 334)
        {
            ReportReplyError(nCode);
            return nCode;
        }
        while (nCode == 334)
        {
            CBase64 prompt;
            // The prompt follows the code and a blank, hence the offset of 4.
            prompt.Decode(m_strLastReply.size() > 4 ? m_strLastReply.c_str() + 4 : "");
            const char* szPrompt = (const char*)prompt.GetData();
            if (_stricmp(szPrompt, "Username:") == 0)
            {
                std::string strLine = Base64Line(m_strUser);
                nCode = Exchange(strLine, strLine.c_str());
            }
            else if (_stricmp(szPrompt, "Password:") == 0)
            {
                std::string strLine = Base64Line(m_strPassword);
                // The hooks get the mask in place of the password line, and the encoded copy is
                // wiped once sent.
                nCode = Exchange(strLine, MASKED_CREDENTIAL);
                Wipe(strLine);
            }
            else
            {
                ReportError(334);
                return 334;
            }
        }
        if (nCode == 535)
        {
            // The hook's answer decides: 1 starts a new attempt, 0 reports and returns the 535,
            // and any other value is reported and returned in its place. There is no limit on
            // attempts here, so the hook has to stop answering 1 at some point.
            int nAnswer = ReportReplyError(535);
            if (nAnswer == 1)
                continue;
            if (nAnswer == 0)
            {
                ReportError(535);
                return 535;
            }
            ReportError(nAnswer);
            return nAnswer;
        }
        if (nCode == 235)
            return 0;
        ReportError(nCode);
        return nCode;
    }
}

int CSmtpSession::MailFrom(const std::string& strAddress)
{
    const std::string strCommand = "MAIL FROM: <" + strAddress + ">\r\n";
    int nCode = SendCommand(strCommand.c_str());
    if (nCode == 530)   // authentication required
    {
        // The outcome of the login is not examined, since the reply to the repeated command shows
        // whether it helped. This happens once per call, so a second 530 is final.
        AuthLogin();
        nCode = SendCommand(strCommand.c_str());
    }
    if (nCode != 250)
    {
        ReportError(nCode);
        return nCode;
    }
    return 0;
}

int CSmtpSession::RcptTo(const std::string& strAddress)
{
    const std::string strCommand = "RCPT TO: <" + strAddress + ">\r\n";
    int nCode = SendCommand(strCommand.c_str());
    // 251 means that the user is not local but the server will forward the message, so it counts
    // as accepted.
    if (nCode == 250 || nCode == 251)
        return 0;
    // Goes to the reply hook and not to OnError, because one refused recipient does not end the
    // message; SendMessage judges that after the whole list.
    ReportReplyError(nCode);
    return nCode;
}

int CSmtpSession::Data(CMailMessage& message)
{
    std::string strText;
    if (message.Compose(strText) != ERR_OK)
        return -1;   // checked before anything is sent, so DATA is never left open
    int nCode = SendCommand("DATA\r\n");
    if (nCode != 354)
    {
        ReportError(nCode);
        return nCode;
    }
    // A line with a single dot ends the message. The leading CR LF closes the last line of the
    // text, without which the dot would belong to it.
    strText += "\r\n.\r\n";
    nCode = Exchange(strText, strText.c_str());
    if (nCode != 250)
    {
        ReportError(nCode);
        return nCode;
    }
    return 0;
}

int CSmtpSession::Quit()
{
    if (!m_bDialogueOpen)
        return 0;
    int nCode = SendCommand("QUIT\r\n");
    if (nCode != 221)
        ReportError(nCode);
    // Cleared whatever the server answered, so a second Quit sends nothing.
    m_bDialogueOpen = false;
    return nCode == 221 ? 0 : nCode;
}

void CSmtpSession::ReportError(int nCode)
{
    // Without a complete reply the two sides may be out of step. Marking the dialogue as over
    // spares Disconnect a QUIT and another wait for its reply, and it is done first so that the
    // hook already sees the new state.
    if (nCode == -1)
        m_bDialogueOpen = false;
    OnError(nCode, m_strLastReply);
}

int CSmtpSession::ReportReplyError(int nCode)
{
    return OnReplyError(nCode, m_strLastReply);
}
