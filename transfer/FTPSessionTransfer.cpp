// CFTPSession: data connections, the transfer loops with their retry policy, and the file
// operations built on them.
#include "transfer/FTPSession.h"

#include "foundation/BufferStream.h"
#include "foundation/NameLength.h"
#include "foundation/PathUtils.h"
#include "foundation/Tracer.h"
#include "transfer/LeftoverPartials.h"
#include "transfer/SSLSocket.h"
#include "transfer/SyncSocket.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Socket buffers of a data connection: large enough that the sender never waits for this side
// between two receives, each of which costs tens of microseconds on some systems.
const int DataSocketBuffer = 0x100000;
// An upload reads and sends blocks of the socket buffer's size: every file read and every
// send is a round trip to the system on some systems.
const uint32_t SendChunk = (uint32_t)DataSocketBuffer;

// Only the direction the data goes is enlarged: each option costs a system round trip on
// some systems, for every file.
void EnlargeDataSocketBuffer(CBaseSocket* pSocket, int nOption)
{
    CSyncSocket* pPlain = static_cast<CSyncSocket*>(static_cast<CBufferSocket*>(pSocket)->GetHandler().get());
    setsockopt(pPlain->GetSocketHandle(), SOL_SOCKET, nOption, (const char*)&DataSocketBuffer,
               sizeof(DataSocketBuffer));
}

// A receiving socket's buffer is enlarged before it connects, so that the window it offers is
// large from the start; a sending one's only once the file fills a whole block
// (ProcessTransfer): the system's own buffer takes a smaller file in one send.
void TuneDataSocket(CBaseSocket* pSocket, bool bSending)
{
    if (bSending)
        return;
    // One Read may take what the socket buffer holds: each wait and each file write costs a
    // system round trip on some systems, more than the copying of the bytes.
    static_cast<CBufferSocket*>(pSocket)->SetReadLimit((uint32_t)DataSocketBuffer);
    EnlargeDataSocketBuffer(pSocket, SO_RCVBUF);
}

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Six comma-separated decimal numbers at the start of p, each after optional white space.
bool ReadSixNumbers(const char* p, int t[6])
{
    for (int i = 0; i < 6; ++i)
    {
        while (IsWhite(*p))
            ++p;
        if (!isdigit((unsigned char)*p))
            return false;
        long n = 0;
        while (isdigit((unsigned char)*p))
        {
            n = n * 10 + (*p++ - '0');
            if (n > 0xFFFF)
                return false;
        }
        t[i] = (int)n;
        if (i < 5 && *p++ != ',')
            return false;
    }
    return true;
}

// Where the streams stood when a transfer began, so a repeated attempt starts there again.
struct StreamMarks
{
    bool bKnown = false;
    Stream64::Size nIn = 0, nOut = 0;
};

StreamMarks MarkStreams(ISerialStream64Out* pStreamIn, ISerialStream64In* pStreamOut)
{
    StreamMarks marks;
    marks.bKnown = true;
    if (pStreamIn)
    {
        auto* pSeek = dynamic_cast<ISerialStream64Seek*>(pStreamIn);
        marks.bKnown = pSeek && pSeek->GetPosition(marks.nIn) == ERR_OK &&
                       dynamic_cast<ISerialStream64Resize*>(pStreamIn) != nullptr;
    }
    if (pStreamOut && marks.bKnown)
    {
        auto* pSeek = dynamic_cast<ISerialStream64Seek*>(pStreamOut);
        marks.bKnown = pSeek && pSeek->GetPosition(marks.nOut) == ERR_OK;
    }
    return marks;
}

bool RewindStreams(const StreamMarks& marks, ISerialStream64Out* pStreamIn, ISerialStream64In* pStreamOut)
{
    if (!marks.bKnown)
        return false;
    if (pStreamIn)
    {
        auto* pSeek = dynamic_cast<ISerialStream64Seek*>(pStreamIn);
        auto* pResize = dynamic_cast<ISerialStream64Resize*>(pStreamIn);
        if (pResize->SetSize(marks.nIn) != ERR_OK || pSeek->Seek((Stream64::Offset)marks.nIn, 0) != ERR_OK)
            return false;
    }
    if (pStreamOut && dynamic_cast<ISerialStream64Seek*>(pStreamOut)->Seek((Stream64::Offset)marks.nOut, 0) != ERR_OK)
        return false;
    return true;
}
} // namespace

ErrorID CFTPSession::ProcessTransferRequest(IProgressHandler* pHandler, const CFTPRequest& request,
                                            ISerialStream64Out* pStreamIn, ISerialStream64In* pStreamOut)
{
    TRACED_OPERATION("ErrorID CFTPSession::ProcessTransferRequest( IProgressHandler* pHandler, const CFTPRequest& request, ISerialStream64Out* pStreamIn, ISerialStream64In* pStreamOut )");
    if (!request.IsValid())
        return ERR_INVALID_ARG;
    auto sameRequest = [&](const CFTPRequest*& pRequest) {
        pRequest = &request;
        return ERR_OK;
    };
    return TransferWithRetries(pHandler, sameRequest, nullptr, pStreamIn, pStreamOut);
}

ErrorID CFTPSession::TransferWithRetries(IProgressHandler* pHandler, const AttemptRequest& attemptRequest,
                                         const AttemptFailed& attemptFailed, ISerialStream64Out* pStreamIn,
                                         ISerialStream64In* pStreamOut)
{
    const StreamMarks marks = MarkStreams(pStreamIn, pStreamOut);
    bool bModeSwitched = false;
    ErrorID nResult = ERR_UNEXPECTED;
    std::string strCommand;
    for (int nAttempt = 0; nAttempt < MaxTransferAttempts; ++nAttempt)
    {
        // A repeated STOR would store only the rest of the file, a repeated RETR append the
        // whole file behind the part already written.
        if (nAttempt > 0 && m_bDataMoved && !RewindStreams(marks, pStreamIn, pStreamOut))
            return nResult;
        m_bDataMoved = false;
        const CFTPRequest* pRequest = nullptr;
        const ErrorID nRequest = attemptRequest(pRequest);
        if (nRequest != ERR_OK)
            return nRequest;
        const CFTPRequest& request = *pRequest;
        strCommand = request.GetText();
        const int nSilentBefore = m_nSilentEvents;
        nResult = ProcessTransferRequestImpl(pHandler, request, pStreamIn, pStreamOut);
        if (nResult == ERR_OK || nResult == ERR_CANCELLED)
            return nResult;
        // The attempt's partial is the next login's to remove, whether or not a retry follows.
        if (attemptFailed)
            attemptFailed();
        // The user's Close ends the transfer, however it failed, and nothing more is waited for.
        if (m_bClosed)
            return ERR_CANCELLED;
        if (nResult == ERR_SOCKET_TIMEOUT)
        {
            // The server was silent for the whole time-out: its late replies are not waited for
            // on top of it. The connection is out of step and goes; a new login repeats the
            // transfer, unless this was the second silence in a row.
            if (m_nSilentEvents == nSilentBefore)
                NoteSilentWait(pStreamOut != nullptr ? "took nothing of the data" : "sent nothing");
            m_bReplyPending = false;
            DropControl();
            if (HasGivenUp())
                return nResult;
        }
        else
            SettleAfterFailure();
        if (m_bClosed)
            return ERR_CANCELLED;
        if (nAttempt + 1 == MaxTransferAttempts || IsMissingPathReply(request) || !PrepareRetry(nResult, bModeSwitched))
            break;
    }
    if (m_nFailure == FailRefused)
    {
        // The refusal may have come while the data connection failed: it is the answer.
        nResult = m_nRefusal;
        WriteLog(LOGGER_ERROR, ("The server refused " + strCommand + ": " + m_strRefusal).c_str(), nResult);
    }
    return nResult;
}

bool CFTPSession::PrepareRetry(ErrorID nResult, bool& bModeSwitched)
{
    // A permanent reply means the same on every connection and in every mode.
    if (m_nFailure == FailRefused || m_bClosed)
        return false;
    // A server that ended the control connection or lost it took the data connection with it:
    // that says nothing about the mode, and the transfer is repeated in it on a new login. Only
    // a server that is still there, or that stayed silent after the failure, speaks of the mode.
    const bool bServerGone = !IsConnected() && !m_bServerSilent;
    const bool bDataFailed = m_nFailure == FailModeRefused || m_nFailure == FailDataConnection;
    if (bDataFailed && !bServerGone && !bModeSwitched)
    {
        LogRetry(m_bPassive ? "The data connection failed in passive mode; trying active mode."
                            : "The data connection failed in active mode; trying passive mode.",
                 nResult);
        m_bPassive = !m_bPassive;
        bModeSwitched = true;
    }
    else if (!IsConnected())
        LogRetry("The connection was lost; logging in again to repeat the transfer.", nResult);
    else
        LogRetry("The transfer failed; repeating it.", nResult);
    // The control connection was lost, or given up while settling. The mode stays as it is:
    // the lost connection says nothing about it.
    if (!IsConnected() && ReconnectInFolder() != ERR_OK)
        return false;
    return true;
}

bool CFTPSession::IsMissingPathReply(const CFTPRequest& request) const
{
    // Some servers (ProFTPD, pure-ftpd) answer the listing of a path that is not there with the
    // transient 450: asked again, they give the same answer.
    return request.type == CFTPRequest::REQ_LIST && m_nFinalReply == 450;
}

void CFTPSession::NoteFailure(TransferFailure nFailure)
{
    if (m_nFailure == FailNone)
        m_nFailure = nFailure;
}

void CFTPSession::NoteFinalReply(const CFTPResponse& reply)
{
    m_nFinalReply = reply.code;
    // 425: the server could not open the data connection, which the other mode may mend.
    if (reply.code == 425)
        NoteFailure(FailDataConnection);
    else if (reply.code / 100 == 5)
    {
        if (m_nFailure == FailNone)
        {
            std::string strText = reply.wholeText;
            while (!strText.empty() && (strText.back() == '\r' || strText.back() == '\n'))
                strText.pop_back();
            m_strRefusal = strText;
            m_nRefusal = reply.GetErrorCode(CFTPRequest::REQ_RETR);
        }
        NoteFailure(FailRefused);
    }
    else
        NoteFailure(FailOther);
}

ErrorID CFTPSession::ProcessTransferRequestImpl(IProgressHandler* pHandler, const CFTPRequest& request,
                                                ISerialStream64Out* pStreamIn, ISerialStream64In* pStreamOut)
{
    TRACED_OPERATION("ErrorID CFTPSession::ProcessTransferRequestImpl( IProgressHandler* pHandler, const CFTPRequest& "
                     "request, ISerialStream64Out* pStreamIn, ISerialStream64In* pStreamOut )");
    m_nFailure = FailNone;
    m_nFinalReply = 0;
    m_strRefusal.clear();
    m_bServerSilent = false;
    ErrorID nResult = m_bPassive ? ProcessTransferRequestImplPasv(pHandler, request, pStreamIn, pStreamOut)
                                 : ProcessTransferRequestImplPort(pHandler, request, pStreamIn, pStreamOut);
    ReleaseDataSockets();
    // Whatever failed once the user closed the session failed because of it.
    if (nResult != ERR_OK && m_bClosed)
        return ERR_CANCELLED;
    if (nResult != ERR_OK)
        NoteFailure(FailOther);
    return nResult;
}

void CFTPSession::SettleAfterFailure()
{
    if (!m_bReplyPending)
        return;
    m_bReplyPending = false;
    // The transfer command's remaining replies are read now, with a short time-out, so that
    // they are never taken as the answer to a later command; a server that stays silent
    // leaves the connection out of step, and it is dropped for a new one.
    for (int nReplies = 0; nReplies < 2; ++nReplies)
    {
        CFTPResponse response;
        while (!response.Parse(m_replies))
        {
            CBaseSocketPtr pControl = GetControl();
            unsigned nAvailable = 0;
            ErrorID nWait = ERR_NOT_OPEN;
            if (!pControl || !pControl->is_valid() || m_replies.GetLength() > CBufferSocket::MaxBuffered ||
                (nWait = pControl->wait(SettleSeconds, &nAvailable)) != ERR_OK ||
                static_cast<CBufferSocket*>(pControl.get())->Read(m_replies) != ERR_OK)
            {
                m_bServerSilent = nWait == ERR_SOCKET_TIMEOUT;
                DropControl();
                return;
            }
        }
        WriteLog(LOGGER_INFO, response.wholeText.c_str(), ERR_OK);
        if (response.code / 100 == 1)
            continue;
        // A server may refuse the command (a missing file) and close its data port before we
        // reach it: the refusal, not the data connection, is what failed.
        if (response.code / 100 == 5 && response.code != 425)
        {
            m_nFailure = FailNone;
            NoteFinalReply(response);
        }
        return;
    }
}

CBaseSocketPtr CFTPSession::MakeDataSocket(bool bStartOnConnect) const
{
    CBaseSocketPtr pSocket;
    if (m_nProtocol == FTP_PROTOCOL_PLAIN)
        pSocket = new CBufferSocket(new CSyncSocket());
    else
    {
        CSSLSocket* pSsl = new CSSLSocket(bStartOnConnect);
        CBaseSocketPtr pTls;
        {
            CCritSecLock lock(m_lock);
            pTls = m_pControlTls;
        }
        pSsl->SetSessionSource(static_cast<CSSLSocket*>(pTls.get()));
        pSocket = new CBufferSocket(pSsl);
    }
    pSocket->SetTimeout(m_nTimeout);
    return pSocket;
}

ErrorID CFTPSession::ProcessTransferRequestImplPasv(IProgressHandler* pHandler, const CFTPRequest& request,
                                                    ISerialStream64Out* pStreamIn, ISerialStream64In* pStreamOut)
{
    TRACED_OPERATION("ErrorID CFTPSession::ProcessTransferRequestImplPasv( IProgressHandler* pHandler, const CFTPRequest& request, ISerialStream64Out* pStreamIn, ISerialStream64In* pStreamOut )");
    // Only the user's Close is a cancel; a connection that was lost is made again.
    if (!IsConnected())
        return m_bClosed ? ERR_CANCELLED : ERR_NOT_OPEN;
    CFTPResponse response;
    UINT nIP = 0;
    int nPort = 0;
    ErrorID nResult = SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_PASV, nullptr), response);
    if (nResult == ERR_OK)
        nResult = ParsePASVReply(response, nIP, nPort);
    if (nResult != ERR_OK)
    {
        // Only the server's own answer to PASV speaks of the mode: a new login on the way, whose
        // return into a folder removed meanwhile was refused, leaves no PASV reply at all.
        if (response.code != 0)
            NoteFailure(FailModeRefused);
        return nResult;
    }
    // Made only now: a new login while PASV was asked gives data connections a new TLS
    // session to resume.
    CBaseSocketPtr pData = MakeDataSocket(false);
    nResult = SendRequest(request);
    m_bReplyPending = nResult == ERR_OK;
    if (nResult == ERR_OK)
        nResult = pData->create();
    if (nResult == ERR_OK)
    {
        HoldDataSockets(nullptr, pData);
        TuneDataSocket(pData.get(), pStreamOut != nullptr);
        // The address in the reply is the server's say; connecting wherever it points would
        // let it aim us at any host. The data connection goes to the control connection's peer.
        CBaseSocketPtr pControl = GetControl();
        DWORD dwServer = pControl ? pControl->get_peer_ip() : 0;
        nResult = pData->connect(dwServer, (UINT)nPort);
        if (nResult != ERR_OK)
        {
            NoteFailure(FailDataConnection);
            LogRetry("The data connection to the server failed or was refused.", nResult);
        }
    }
    CFTPResponse preliminary;
    bool bHavePreliminary = false;
    if (nResult == ERR_OK && m_nProtocol != FTP_PROTOCOL_PLAIN)
        nResult = StartDataTls(static_cast<CBufferSocket*>(pData.get()), request, preliminary, bHavePreliminary);
    // An upload over plain FTP sends its data at once and reads the preliminary reply with the
    // final one: waiting for it first would cost a turn of the server per file. Where the
    // server refuses the command, it never takes the data and its refusal is read all the same.
    const bool bDataFirst = m_nProtocol == FTP_PROTOCOL_PLAIN && pStreamOut != nullptr;
    if (nResult == ERR_OK && !bHavePreliminary && !bDataFirst)
    {
        nResult = GetResponse(preliminary);
        // A negative preliminary reply is the command's last.
        if (nResult == ERR_OK && preliminary.code / 100 != 1)
        {
            m_bReplyPending = false;
            NoteFinalReply(preliminary);
            nResult = preliminary.GetErrorCode(request.type);
        }
    }
    if (nResult != ERR_OK)
    {
        pData->close();
        return nResult;
    }
    return FinishTransfer(static_cast<CBufferSocket*>(pData.get()), pStreamIn, pStreamOut, pHandler, bDataFirst);
}

ErrorID CFTPSession::StartDataTls(CBufferSocket* pData, const CFTPRequest& request, CFTPResponse& preliminary,
                                  bool& bHavePreliminary)
{
    CBaseSocketPtr pControl = GetControl();
    if (!pControl)
        return ERR_NOT_OPEN;
    CSSLSocket* pTls = static_cast<CSSLSocket*>(pData->GetHandler().get());
    SOCKET hControl =
        static_cast<CSyncSocket*>(static_cast<CBufferSocket*>(pControl.get())->GetHandler().get())->GetSocketHandle();
    pTls->SetHandshakeWatch(hControl, [&](bool& bKeepWatching) {
        // One reply is read: a preliminary one lets the handshake go on, any other ends it.
        bKeepWatching = false;
        bHavePreliminary = true;
        ErrorID nResult = GetResponse(preliminary);
        if (nResult != ERR_OK || preliminary.code / 100 == 1)
            return nResult;
        m_bReplyPending = false;
        NoteFinalReply(preliminary);
        nResult = preliminary.GetErrorCode(request.type);
        return nResult != ERR_OK ? nResult : ERR_FTP_REPLY;
    });
    ErrorID nResult = pData->StartSSL();
    pTls->SetHandshakeWatch(INVALID_SOCKET, nullptr);
    if (nResult != ERR_OK)
        NoteFailure(FailDataConnection);
    return nResult;
}

ErrorID CFTPSession::ProcessTransferRequestImplPort(IProgressHandler* pHandler, const CFTPRequest& request,
                                                    ISerialStream64Out* pStreamIn, ISerialStream64In* pStreamOut)
{
    TRACED_OPERATION("ErrorID CFTPSession::ProcessTransferRequestImplPort( IProgressHandler* pHandler, const CFTPRequest& request, ISerialStream64Out* pStreamIn, ISerialStream64In* pStreamOut )");
    // Only the user's Close is a cancel; a connection that was lost is made again.
    if (!IsConnected())
        return m_bClosed ? ERR_CANCELLED : ERR_NOT_OPEN;
    CBaseSocketPtr pControl = GetControl();
    // The listener starts no TLS by itself: the caller is checked before any handshake.
    CBaseSocketPtr pListen = MakeDataSocket(false);
    ErrorID nResult = pListen->create();
    HoldDataSockets(pListen, nullptr);
    sockaddr_in local = {};
    int nLocal = sizeof(local);
    if (nResult == ERR_OK)
        nResult = pControl ? pControl->get_local_addr((SOCKADDR*)&local, &nLocal) : ERR_NOT_OPEN;
    if (nResult == ERR_OK)
        nResult = pListen->listen(local.sin_addr.s_addr, 0);
    if (nResult == ERR_OK)
    {
        const sockaddr_in* pBound = pListen->get_peer_addr();
        const unsigned char* a = (const unsigned char*)&pBound->sin_addr.s_addr;
        unsigned nPort = ntohs(pBound->sin_port);
        char szAddress[64];
        snprintf(szAddress, sizeof(szAddress), "%u,%u,%u,%u,%u,%u", a[0], a[1], a[2], a[3], nPort >> 8, nPort & 0xFF);
        CFTPResponse response;
        nResult = SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_PORT, szAddress), response);
        if (nResult != ERR_OK && response.code >= 400)
            NoteFailure(FailModeRefused);
        if (nResult == ERR_OK)
        {
            // Never repeated on a new login by itself: without its PORT it would fail there.
            m_bReplyPending = true;
            nResult = SendRequestGetResponseImpl(request, response);
            if (nResult != ERR_OK || response.code / 100 != 1)
                m_bReplyPending = false;
            if (response.code != 0 && response.code / 100 != 1)
                NoteFinalReply(response);
        }
    }
    // Made only now, for the TLS session of the control connection as it is after a new login.
    CBaseSocketPtr pData = MakeDataSocket(true);
    if (nResult == ERR_OK)
        nResult = pData->create();
    if (nResult == ERR_OK)
    {
        nResult = AcceptDataConnection(pListen, pData, pStreamOut != nullptr);
        if (nResult != ERR_OK)
        {
            NoteFailure(FailDataConnection);
            LogRetry("The data connection from the server failed or was refused.", nResult);
        }
    }
    ErrorID nClose = pListen->close();
    if (nResult == ERR_OK)
        nResult = nClose;
    if (nResult != ERR_OK)
    {
        pData->close();
        return nResult;
    }
    return FinishTransfer(static_cast<CBufferSocket*>(pData.get()), pStreamIn, pStreamOut, pHandler);
}

ErrorID CFTPSession::AcceptDataConnection(const CBaseSocketPtr& pListenSocket, const CBaseSocketPtr& pDataSocket,
                                          bool bSending)
{
    CBufferSocket* pListen = static_cast<CBufferSocket*>(pListenSocket.get());
    CBufferSocket* pData = static_cast<CBufferSocket*>(pDataSocket.get());
    ErrorID nResult = pListen->accept(pData, AcceptSeconds);
    if (nResult != ERR_OK)
        return nResult;
    HoldDataSockets(pListenSocket, pDataSocket);
    TuneDataSocket(pData, bSending);
    // Only the server may deliver the data; anyone else who found the port is turned away.
    CSyncSocket* pPlain = static_cast<CSyncSocket*>(pData->GetHandler().get());
    sockaddr_in peer = {};
    int nPeer = sizeof(peer);
    CBaseSocketPtr pControl = GetControl();
    if (getpeername(pPlain->GetSocketHandle(), (SOCKADDR*)&peer, &nPeer) != 0 || !pControl ||
        peer.sin_addr.s_addr != pControl->get_peer_ip())
    {
        WriteLog(LOGGER_ERROR, "A data connection from another address than the server's was refused.",
                 ERR_ACCESS_DENIED);
        pData->close();
        return ERR_ACCESS_DENIED;
    }
    if (m_nProtocol != FTP_PROTOCOL_PLAIN)
        nResult = pData->StartSSL();
    return nResult;
}

ErrorID CFTPSession::FinishTransfer(CBufferSocket* pData, ISerialStream64Out* pStreamIn,
                                    ISerialStream64In* pStreamOut, IProgressHandler* pHandler, bool bPreliminaryUnread)
{
    ErrorID nResult = ERR_OK;
    if (pStreamIn)
        nResult = ProcessTransfer(pHandler, pData, pStreamIn);
    else if (pStreamOut)
        nResult = ProcessTransfer(pHandler, pData, pStreamOut);
    // The system took the upload's last bytes long before the server had them all, and the
    // server's final reply follows only then: its time-out counts from the moment the data
    // stopped moving, not from the last send.
    if (nResult == ERR_OK && pStreamOut)
        nResult = static_cast<CSyncSocket*>(pData->GetHandler().get())->WaitUntilTaken();
    pData->close();
    if (nResult != ERR_OK)
        return nResult;
    CFTPResponse final;
    if (bPreliminaryUnread)
    {
        CFTPResponse preliminary;
        nResult = GetResponse(preliminary);
        if (nResult != ERR_OK)
            return nResult;
        // A refusal is the command's only reply.
        if (preliminary.code / 100 != 1)
            final = preliminary;
    }
    m_bReplyPending = false;
    if (final.code == 0)
        nResult = GetResponse(final);
    if (nResult != ERR_OK)
        return nResult;
    nResult = final.GetErrorCode(CFTPRequest::REQ_RETR);
    if (nResult != ERR_OK)
        NoteFinalReply(final);
    return nResult;
}

ErrorID CFTPSession::ProcessTransfer(IProgressHandler* pHandler, CBufferSocket* socket, ISerialStream64Out* pStream)
{
    TRACED_OPERATION("ErrorID CFTPSession::ProcessTransfer(IProgressHandler* pHandler, CBufferSocket* socket, ISerialStream64Out* pStream)");
    CBaseSocketPtr pControl = GetControl();
    if (socket->is_valid())
    {
        Stream64::Size nDone = 0;
        // One buffer for the whole file: a fresh one per read would reserve and free memory
        // every time.
        CBuffer chunk;
        while (pControl && pControl->is_valid())
        {
            chunk.RemoveHead(chunk.GetLength());
            ErrorID nRead = socket->Read(chunk);
            if (nRead != ERR_OK && nRead != ERR_PEER_CLOSED)
                return nRead;
            if (!chunk.IsEmpty())
            {
                m_bDataMoved = true;
                Stream64::Size nWritten = 0;
                ErrorID nWrite = pStream->Write(chunk.GetData(), chunk.GetLength(), &nWritten);
                nDone += nWritten;
                if (nWrite == ERR_OK && nWritten != chunk.GetLength())
                    nWrite = ERR_SHORT_TRANSFER;
                if (pHandler)
                    pHandler->SetProgress(nDone);
                if (nWrite != ERR_OK)
                    return nWrite;
            }
            else if (pHandler)
                pHandler->SetProgress(nDone);
            if (nRead == ERR_PEER_CLOSED)
                return ERR_OK;
            if (!socket->is_valid())
                break;
        }
    }
    return pControl && pControl->is_valid() ? ERR_OK : ERR_CANCELLED;
}

ErrorID CFTPSession::ProcessTransfer(IProgressHandler* pHandler, CBufferSocket* socket, ISerialStream64In* pStream)
{
    TRACED_OPERATION("ErrorID CFTPSession::ProcessTransfer(IProgressHandler* pHandler, CBufferSocket* socket, ISerialStream64In* pStream)");
    CBaseSocketPtr pControl = GetControl();
    CBuffer& chunk = m_sendBlock;
    if (socket->is_valid())
    {
        Stream64::Size nDone = 0;
        do
        {
            if (!pControl || !pControl->is_valid())
                break;
            chunk.Resize(SendChunk);
            Stream64::Size nRead = 0;
            ErrorID nResult = pStream->Read(chunk.GetWritableData(), SendChunk, &nRead);
            if (nResult != ERR_OK && nResult != ERR_END_OF_DATA)
                return nResult;
            if (nRead == 0)
                break;
            if (nDone == 0 && nRead == SendChunk)
                EnlargeDataSocketBuffer(socket, SO_SNDBUF);
            m_bDataMoved = true;
            nResult = socket->Write(chunk, (uint32_t)nRead);
            nDone += nRead;
            if (pHandler)
                pHandler->SetProgress(nDone);
            if (nResult != ERR_OK)
                return nResult;
        } while (socket->is_valid());
    }
    return pControl && pControl->is_valid() ? ERR_OK : ERR_CANCELLED;
}

ErrorID CFTPSession::ParsePASVReply(const CFTPResponse& response, int t[6]) const
{
    TRACED_OPERATION("ErrorID CFTPSession::ParsePASVReply(const CFTPResponse& response, int t[6]) const");
    const std::string& s = response.wholeText;
    // First reading: the numbers in parentheses.
    size_t nOpen = s.find('(');
    if (nOpen != std::string::npos && nOpen > 0 && ReadSixNumbers(s.c_str() + nOpen + 1, t))
        return ERR_OK;
    // Second reading: the last word of the reply, trimmed to its digits.
    std::string rest = s.size() > 4 ? s.substr(4) : std::string();
    while (!rest.empty() && strchr("\r\n\t]}).,; ", rest.back()))
        rest.pop_back();
    size_t nBlank = rest.rfind(' ');
    if (nBlank != std::string::npos)
        rest.erase(0, nBlank + 1);
    while (!rest.empty() && !isdigit((unsigned char)rest.back()))
        rest.pop_back();
    size_t nFirst = 0;
    while (nFirst < rest.size() && !isdigit((unsigned char)rest[nFirst]))
        ++nFirst;
    rest.erase(0, nFirst);
    return ReadSixNumbers(rest.c_str(), t) ? ERR_OK : ERR_FTP_REPLY;
}

ErrorID CFTPSession::ParsePASVReply(const CFTPResponse& response, UINT& nIP, int& nPort) const
{
    TRACED_OPERATION("ErrorID CFTPSession::ParsePASVReply(const CFTPResponse& response, UINT & nIP, int & nPort) const");
    nIP = 0;
    nPort = 0;
    int t[6];
    ErrorID nResult = ParsePASVReply(response, t);
    if (nResult != ERR_OK)
        return nResult;
    for (int i = 0; i < 6; ++i)
        if (t[i] > 255)
            return ERR_FTP_REPLY;
    nIP = (UINT)t[0] | ((UINT)t[1] << 8) | ((UINT)t[2] << 16) | ((UINT)t[3] << 24);
    nPort = t[4] * 256 + t[5];
    return ERR_OK;
}

ErrorID CFTPSession::Upload(IProgressHandler* pHandler, LPCTSTR szFileName, ISerialStream64In* pStream)
{
    TRACED_OPERATION("ErrorID CFTPSession::Upload(IProgressHandler* pHandler, LPCTSTR szFileName, ISerialStream64In* pStream)");
    std::string strFolder = GetFolderPart(szFileName);
    ErrorID nResult = CreatePath(strFolder.c_str());
    if (nResult != ERR_OK)
        return nResult;
    RemoveAbandonedPartials();
    // The file goes up under a name of its own beside the target and replaces it only when
    // complete: a failed or cut upload must never destroy the previous good copy. Each attempt
    // has a name of its own: a server session given up as silent may still write into the file
    // it opened, and that must never be the file that a later attempt completes and renames.
    const std::string strTarget = szFileName;
    std::string strPartial;
    CFTPRequest request;
    auto attemptRequest = [&](const CFTPRequest*& pRequest) {
        strPartial = PartialUploadName(strTarget);
        pRequest = &request;
        const ErrorID nChecked = m_writeCheck ? m_writeCheck(strPartial) : ERR_OK;
        return nChecked != ERR_OK ? nChecked : request.Create(CFTPRequest::REQ_STOR, strPartial.c_str());
    };
    // Listed before any new login, which removes the listed partial files first.
    auto attemptFailed = [&] { m_abandonedPartials.push_back(strPartial); };
    nResult = TransferWithRetries(pHandler, attemptRequest, attemptFailed, nullptr, pStream);
    if (nResult == ERR_OK)
    {
        nResult = RenameOver(strPartial, strTarget);
        if (nResult != ERR_OK && nResult != ERR_CANCELLED)
            m_abandonedPartials.push_back(strPartial);
    }
    // A stop cut the attempt under way: its partial file is the next login's to remove, by this
    // session or, once it has ended, by the next one to the server.
    if (nResult == ERR_CANCELLED && !strPartial.empty() &&
        std::find(m_abandonedPartials.begin(), m_abandonedPartials.end(), strPartial) == m_abandonedPartials.end())
        m_abandonedPartials.push_back(strPartial);
    // Without a connection now, the partial files go once the session has one again.
    if (nResult != ERR_CANCELLED && IsConnected())
        RemoveAbandonedPartials();
    if (nResult == ERR_OK)
        m_nSilentWaits = 0;
    return nResult;
}

void CFTPSession::RemoveAbandonedPartials()
{
    // Taken out of the list first: a DELE that loses the connection logs in again, which
    // comes back here.
    std::vector<std::string> pending, kept;
    pending.swap(m_abandonedPartials);
    for (const std::string& strPartial : pending)
    {
        if (!IsConnected())
        {
            kept.push_back(strPartial);
            continue;
        }
        WriteLog(LOGGER_INFO, ("Removing the partial file that a failed upload left: " + strPartial).c_str(), ERR_OK);
        CFTPResponse response;
        // A refusal means there is nothing to remove (the upload never made the file) or that it
        // cannot be removed at all; only a lost connection leaves it for the next try.
        if (SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_DELE, strPartial.c_str()), response) != ERR_OK &&
            response.code / 100 != 5)
            kept.push_back(strPartial);
    }
    m_abandonedPartials.insert(m_abandonedPartials.end(), kept.begin(), kept.end());
}

std::string CFTPSession::PartialUploadName(const std::string& strTarget)
{
    // Unique to the attempt across processes and runs: no two attempts ever write into one file.
    return PartialNameFor(strTarget);
}

ErrorID CFTPSession::Rename(const std::string& strFrom, const std::string& strTo)
{
    const CFTPRequest from(CFTPRequest::REQ_RNFR, strFrom.c_str());
    const CFTPRequest to(CFTPRequest::REQ_RNTO, strTo.c_str());
    // Both commands go out in one write, so the rename costs one wait for the server instead
    // of two. An RNTO behind a refused RNFR renames nothing: the server refuses it as well.
    ErrorID nResult = SendRequests({&from, &to});
    CFTPResponse fromReply, toReply;
    if (nResult == ERR_OK)
        nResult = GetResponse(fromReply);
    // Both replies are read whatever the first says, so that none is left to answer a later command.
    ErrorID nTo = nResult == ERR_OK ? GetResponse(toReply) : nResult;
    if (nResult == ERR_OK)
        nResult = fromReply.GetErrorCode(from.type);
    if (nResult == ERR_OK && nTo == ERR_OK)
        nTo = toReply.GetErrorCode(to.type);
    if (nResult == ERR_OK)
        nResult = nTo;
    if (nResult == ERR_OK || IsConnected() || m_bRecovering || m_bClosed)
        return nResult;
    // The connection was lost on the way: the rename is made again, one command at a time, on
    // a new login.
    nResult = SendRequestGetResponse(from, fromReply);
    if (nResult == ERR_OK)
        nResult = SendRequestGetResponse(to, toReply);
    return nResult;
}

ErrorID CFTPSession::RenameOver(const std::string& strFrom, const std::string& strTo)
{
    ErrorID nResult = Rename(strFrom, strTo);
    if (nResult == ERR_OK || !IsConnected())
        return nResult;
    // Some servers refuse to rename onto an existing file; only for them is the old copy
    // deleted first, when the new one is complete.
    LogRetry("The server did not replace the file by renaming; deleting the old copy first.", nResult);
    if (DeleteFile(strTo.c_str()) != ERR_OK)
        return nResult;
    return Rename(strFrom, strTo);
}

ErrorID CFTPSession::Download(IProgressHandler* pHandler, LPCTSTR szFileName, ISerialStream64Out* pStream)
{
    TRACED_OPERATION("ErrorID CFTPSession::Download(IProgressHandler* pHandler, LPCTSTR szFileName, ISerialStream64Out* pStream)");
    CFTPRequest request;
    ErrorID nResult = request.Create(CFTPRequest::REQ_RETR, szFileName);
    if (nResult == ERR_OK)
        nResult = ProcessTransferRequest(pHandler, request, pStream, nullptr);
    if (nResult == ERR_OK)
        m_nSilentWaits = 0;
    return nResult;
}

ErrorID CFTPSession::GetList(LPCTSTR szFolder, ISerialStream64Out* pStream)
{
    TRACED_OPERATION("ErrorID CFTPSession::GetList(LPCTSTR szFolder, ISerialStream64Out* pStream)");
    return ListWithOptions(nullptr, szFolder, pStream);
}

ErrorID CFTPSession::ListWithOptions(LPCTSTR szOptions, LPCTSTR szFolder, ISerialStream64Out* pStream)
{
    // Some servers split LIST's argument at blanks and answer with an empty listing, so such a
    // folder is entered and listed without an argument. A path that cannot be entered (a file)
    // is listed as it is.
    std::string strArgument = szFolder ? szFolder : "";
    if (szFolder && strpbrk(szFolder, " \t") && ChangeDirectory(szFolder) == ERR_OK)
        strArgument.clear();
    if (szOptions)
        strArgument = strArgument.empty() ? std::string(szOptions) : std::string(szOptions) + " " + strArgument;
    CFTPRequest request;
    ErrorID nResult = request.Create(CFTPRequest::REQ_LIST, strArgument.empty() ? nullptr : strArgument.c_str());
    if (nResult != ERR_OK)
        return nResult;
    return ProcessTransferRequest(nullptr, request, pStream, nullptr);
}

ErrorID CFTPSession::GetListWithHidden(LPCTSTR szFolder, CFTPListing& listing)
{
    TRACED_OPERATION("ErrorID CFTPSession::GetListWithHidden(LPCTSTR szFolder, CFTPListing& listing)");
    // "-a", as the listing programs of Unix take it, which servers that hide names read alike.
    CBufferStream stream;
    ErrorID nResult = ListWithOptions("-a", szFolder, &stream);
    if (nResult != ERR_OK)
        return nResult;
    return listing.Parse(stream);
}

ErrorID CFTPSession::GetList(LPCTSTR szFolder, CFTPListing& listing)
{
    TRACED_OPERATION("ErrorID CFTPSession::GetList(LPCTSTR szFolder, CFTPListing& listing)");
    CBufferStream stream;
    ErrorID nResult = GetList(szFolder, &stream);
    if (nResult != ERR_OK)
        return nResult;
    return listing.Parse(stream);
}

ErrorID CFTPSession::CreatePath(LPCTSTR szFolder)
{
    TRACED_OPERATION("ErrorID CFTPSession::CreatePath(LPCTSTR szFolder)");
    const std::string strFolder = AppendPathSeparator(
        szFolder && szFolder[0] == '/' ? std::string(szFolder) : m_strCurrentFolder + (szFolder ? szFolder : ""), '/');
    // Many uploads go to one folder: when it is the current one already, no round trip.
    if (strFolder == m_strCurrentFolder && IsConnected())
        return ERR_OK;
    if (ChangeDirectory(strFolder.c_str()) == ERR_OK)
        return ERR_OK;
    // Each folder is named by its whole path: some servers (pure-ftpd) make a relative name that
    // begins with a blank under another name, but never a whole path.
    std::string strMade = "/";
    for (size_t nStart = 1, nEnd; (nEnd = strFolder.find('/', nStart)) != std::string::npos; nStart = nEnd + 1)
    {
        if (nEnd == nStart)
            continue;
        const std::string strNext = strMade + strFolder.substr(nStart, nEnd - nStart);
        if (ChangeDirectory(strNext.c_str()) != ERR_OK)
        {
            ErrorID nResult = MakeFolder(strNext);
            if (nResult == ERR_OK)
                nResult = ChangeDirectory(strNext.c_str());
            if (nResult != ERR_OK)
                return nResult;
        }
        strMade = AppendPathSeparator(strNext, '/');
    }
    return ERR_OK;
}

ErrorID CFTPSession::MakeFolder(const std::string& strPath)
{
    CFTPResponse response;
    ErrorID nResult = SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_MKD, strPath.c_str()), response);
    std::string strName;
    if (nResult != ERR_OK || !ReadQuotedName(response, strName) || strName.empty())
        return nResult;
    // The reply names the folder as the server made it, whole or relative to the folder asked in.
    if (strName[0] != '/')
        strName = GetFolderPart(strPath) + strName;
    strName = RemovePathSeparator(strName, '/');
    if (strName == strPath)
        return ERR_OK;
    // The record of what was stored, and every later restore, name the folder as asked: a copy
    // put under the server's name would be reported as stored and never found again. The folder
    // is refused, and the one made is removed again while it is still empty.
    WriteLog(LOGGER_ERROR,
             ("The server made the folder \"" + strPath + "\" as \"" + strName +
              "\"; nothing is stored there, since the copies would not be found under the name asked for.")
                 .c_str(),
             ERR_FTP_OTHER_FOLDER);
    CFTPResponse removed;
    SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_RMD, strName.c_str()), removed);
    // The server did as asked and said so: it refused nothing, the name is what went wrong.
    return ERR_FTP_OTHER_FOLDER;
}

ErrorID CFTPSession::CreateDirectory(LPCTSTR szFolder)
{
    TRACED_OPERATION("ErrorID CFTPSession::CreateDirectory(LPCTSTR szFolder)");
    CFTPResponse response;
    return SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_MKD, szFolder), response);
}

ErrorID CFTPSession::DeleteFile(LPCTSTR szPath)
{
    TRACED_OPERATION("ErrorID CFTPSession::DeleteFile(LPCTSTR szPath)");
    CFTPResponse response;
    return SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_DELE, szPath), response);
}

ErrorID CFTPSession::DeleteFolder(LPCTSTR szPath)
{
    TRACED_OPERATION("ErrorID CFTPSession::DeleteFolder(LPCTSTR szPath)");
    CFTPResponse response;
    return SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_RMD, szPath), response);
}

ErrorID CFTPSession::GetSize(LPCTSTR szPath, Stream64::Size& size)
{
    TRACED_OPERATION("ErrorID CFTPSession::GetSize(LPCTSTR szPath, Stream64::Size& size)");
    CFTPResponse response;
    ErrorID nResult = SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_SIZE, szPath), response);
    if (nResult != ERR_OK)
        return nResult;
    const char* p = response.text.c_str();
    while (*p == ' ')
        ++p;
    Stream64::Size n = 0;
    while (isdigit((unsigned char)*p))
        n = n * 10 + (Stream64::Size)(*p++ - '0');
    size = n;
    return ERR_OK;
}

ErrorID CFTPSession::GetFileInfo(const std::string& szRemoteFile, CFTPListing::FileInfo& info)
{
    TRACED_OPERATION("ErrorID CFTPSession::GetFileInfo( const std::string& szRemoteFile, CFTPListing::FileInfo& info )");
    info.strName = GetFileNamePart(szRemoteFile);
    ErrorID nResult = GetSize(szRemoteFile.c_str(), info.nSize);
    if (nResult != ERR_OK || !m_bModifiedTimeUsable)
        return nResult;
    // The date is a help, not a condition: a server that has none for the file still gave its size.
    FILETIME ftUtc, ftLocal;
    SYSTEMTIME st;
    if (GetModifiedTime(szRemoteFile.c_str(), ftUtc) == ERR_OK && ::FileTimeToLocalFileTime(&ftUtc, &ftLocal) &&
        ::FileTimeToSystemTime(&ftLocal, &st))
    {
        info.date = {st.wYear, (uint8_t)st.wMonth, (uint8_t)st.wDay};
        info.time = {(uint8_t)st.wHour, (uint8_t)st.wMinute, (uint8_t)st.wSecond, 0};
    }
    return ERR_OK;
}

ErrorID CFTPSession::GetModifiedTime(LPCTSTR szPath, FILETIME& ftUtc)
{
    TRACED_OPERATION("ErrorID CFTPSession::GetModifiedTime(LPCTSTR szPath, FILETIME& ftUtc)");
    CFTPResponse response;
    ErrorID nResult = SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_MDTM, szPath), response);
    // A server without the command is not asked again.
    if (response.code == 500 || response.code == 502)
        m_bModifiedTimeUsable = false;
    if (nResult != ERR_OK)
        return nResult;
    return ParseModifiedTime(response.text, ftUtc);
}

ErrorID CFTPSession::ParseModifiedTime(const std::string& strText, FILETIME& ftUtc)
{
    // "YYYYMMDDHHMMSS", perhaps with fractions of a second behind it (RFC 3659), in UTC.
    size_t nStart = strText.find_first_not_of(' ');
    if (nStart == std::string::npos || strText.size() < nStart + 14)
        return ERR_FTP_REPLY;
    int nValues[6] = {};
    const int nWidths[6] = {4, 2, 2, 2, 2, 2};
    size_t nPos = nStart;
    for (int i = 0; i < 6; ++i)
        for (int n = 0; n < nWidths[i]; ++n, ++nPos)
        {
            if (!isdigit((unsigned char)strText[nPos]))
                return ERR_FTP_REPLY;
            nValues[i] = nValues[i] * 10 + (strText[nPos] - '0');
        }
    if (nPos < strText.size() && isdigit((unsigned char)strText[nPos]))
        return ERR_FTP_REPLY;
    SYSTEMTIME st = {};
    st.wYear = (WORD)nValues[0];
    st.wMonth = (WORD)nValues[1];
    st.wDay = (WORD)nValues[2];
    st.wHour = (WORD)nValues[3];
    st.wMinute = (WORD)nValues[4];
    st.wSecond = (WORD)nValues[5];
    return ::SystemTimeToFileTime(&st, &ftUtc) ? ERR_OK : ERR_FTP_REPLY;
}
