// CFTPSession: data connections, the transfer loops with their retry policy, and the file
// operations built on them.
#include "transfer/FTPSession.h"

#include "foundation/BufferStream.h"
#include "foundation/PathUtils.h"
#include "foundation/Tracer.h"
#include "transfer/SSLSocket.h"
#include "transfer/SyncSocket.h"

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

void TuneDataSocket(CBaseSocket* pSocket)
{
    // One Read may take what the socket buffer holds: each wait and each file write costs a
    // system round trip on some systems, more than the copying of the bytes.
    static_cast<CBufferSocket*>(pSocket)->SetReadLimit((uint32_t)DataSocketBuffer);
    CSyncSocket* pPlain = static_cast<CSyncSocket*>(static_cast<CBufferSocket*>(pSocket)->GetHandler().get());
    SOCKET s = pPlain->GetSocketHandle();
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, (const char*)&DataSocketBuffer, sizeof(DataSocketBuffer));
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, (const char*)&DataSocketBuffer, sizeof(DataSocketBuffer));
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
    const StreamMarks marks = MarkStreams(pStreamIn, pStreamOut);
    m_bDataMoved = false;
    ErrorID nResult = ProcessTransferRequestImpl(pHandler, request, pStreamIn, pStreamOut);
    if (nResult == ERR_OK || nResult == ERR_CANCELLED)
        return nResult;
    if (m_bDataMoved && !RewindStreams(marks, pStreamIn, pStreamOut))
        return nResult;
    LogRetry("The transfer failed in both modes; logging in again to repeat it.", nResult);
    ErrorID nConnect = ReconnectInFolder();
    if (nConnect != ERR_OK)
        return nConnect;
    m_bDataMoved = false;
    return ProcessTransferRequestImpl(pHandler, request, pStreamIn, pStreamOut);
}

ErrorID CFTPSession::ProcessTransferRequestImpl(IProgressHandler* pHandler, const CFTPRequest& request,
                                                ISerialStream64Out* pStreamIn, ISerialStream64In* pStreamOut)
{
    TRACED_OPERATION("ErrorID CFTPSession::ProcessTransferRequestImpl( IProgressHandler* pHandler, const CFTPRequest& request, ISerialStream64Out* pStreamIn, ISerialStream64In* pStreamOut )");
    const StreamMarks marks = MarkStreams(pStreamIn, pStreamOut);
    ErrorID nResult = ERR_UNEXPECTED;
    for (int nAttempt = 0; nAttempt < 2; ++nAttempt)
    {
        if (nAttempt > 0)
        {
            // A repeated STOR would store only the rest of the file, a repeated RETR append
            // the whole file behind the part already written.
            if (m_bDataMoved && !RewindStreams(marks, pStreamIn, pStreamOut))
                return nResult;
            m_bDataMoved = false;
        }
        nResult = m_bPassive ? ProcessTransferRequestImplPasv(pHandler, request, pStreamIn, pStreamOut)
                             : ProcessTransferRequestImplPort(pHandler, request, pStreamIn, pStreamOut);
        if (nResult == ERR_OK || nResult == ERR_CANCELLED)
            return nResult;
        SettleAfterFailure();
        bool bPassive = !m_bPassive;
        if (nAttempt == 0)
            LogRetry(bPassive ? "The transfer failed in active mode; trying passive mode."
                              : "The transfer failed in passive mode; trying active mode.",
                     nResult);
        if (nAttempt == 0 && !IsConnected())
        {
            // The control connection was given up while settling: the other mode needs a new one.
            ErrorID nConnect = ReconnectInFolder();
            if (nConnect != ERR_OK)
                return nConnect;
        }
        m_bPassive = bPassive;
    }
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
            if (!pControl || !pControl->is_valid() || m_replies.GetLength() > CBufferSocket::MaxBuffered ||
                pControl->wait(SettleSeconds, &nAvailable) != ERR_OK ||
                static_cast<CBufferSocket*>(pControl.get())->Read(m_replies) != ERR_OK)
            {
                DropControl();
                return;
            }
        }
        WriteLog(LOGGER_INFO, response.wholeText.c_str(), ERR_OK);
        if (response.code / 100 != 1)
            return;
    }
}

CBaseSocketPtr CFTPSession::MakeDataSocket(bool bStartOnConnect) const
{
    if (m_nProtocol == FTP_PROTOCOL_PLAIN)
        return new CBufferSocket(new CSyncSocket());
    CSSLSocket* pSsl = new CSSLSocket(bStartOnConnect);
    CBaseSocketPtr pTls;
    {
        CCritSecLock lock(m_lock);
        pTls = m_pControlTls;
    }
    pSsl->SetSessionSource(static_cast<CSSLSocket*>(pTls.get()));
    return new CBufferSocket(pSsl);
}

ErrorID CFTPSession::ProcessTransferRequestImplPasv(IProgressHandler* pHandler, const CFTPRequest& request,
                                                    ISerialStream64Out* pStreamIn, ISerialStream64In* pStreamOut)
{
    TRACED_OPERATION("ErrorID CFTPSession::ProcessTransferRequestImplPasv( IProgressHandler* pHandler, const CFTPRequest& request, ISerialStream64Out* pStreamIn, ISerialStream64In* pStreamOut )");
    // Only the user's Close is a cancel; a connection that was lost is made again.
    if (!IsConnected())
        return m_bClosed ? ERR_CANCELLED : ERR_NOT_OPEN;
    CBaseSocketPtr pControl = GetControl();
    CBaseSocketPtr pData = MakeDataSocket(true);
    CFTPResponse response;
    UINT nIP = 0;
    int nPort = 0;
    ErrorID nResult = SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_PASV, nullptr), response);
    if (nResult == ERR_OK)
        nResult = ParsePASVReply(response, nIP, nPort);
    if (nResult == ERR_OK)
    {
        nResult = SendRequest(request);
        m_bReplyPending = nResult == ERR_OK;
    }
    if (nResult == ERR_OK)
        nResult = pData->create();
    if (nResult == ERR_OK)
    {
        TuneDataSocket(pData.get());
        // The address in the reply is the server's say; connecting wherever it points would
        // let it aim us at any host. The data connection goes to the control connection's peer.
        pControl = GetControl();
        DWORD dwServer = pControl ? pControl->get_peer_ip() : 0;
        nResult = pData->connect(dwServer, (UINT)nPort);
        if (nResult != ERR_OK)
            LogRetry("The data connection to the server failed or was refused.", nResult);
    }
    if (nResult == ERR_OK)
    {
        CFTPResponse preliminary;
        nResult = GetResponse(preliminary);
        if (nResult == ERR_OK)
        {
            nResult = preliminary.GetErrorCode(request.type);
            // A negative preliminary reply is the command's last.
            if (preliminary.code / 100 != 1)
                m_bReplyPending = false;
        }
    }
    if (nResult != ERR_OK)
    {
        pData->close();
        return nResult;
    }
    return FinishTransfer(static_cast<CBufferSocket*>(pData.get()), pStreamIn, pStreamOut, pHandler);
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
    if (nResult == ERR_OK)
    {
        // Another program must not be able to take over our port.
        BOOL bReuse = FALSE;
        CSyncSocket* pPlain = static_cast<CSyncSocket*>(
            static_cast<CBufferSocket*>(pListen.get())->GetHandler().get());
        setsockopt(pPlain->GetSocketHandle(), SOL_SOCKET, SO_REUSEADDR, (const char*)&bReuse, sizeof(bReuse));
    }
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
        if (nResult == ERR_OK)
        {
            m_bReplyPending = true;
            nResult = SendRequestGetResponse(request, response);
            if (nResult != ERR_OK || response.code / 100 != 1)
                m_bReplyPending = false;
        }
    }
    CBaseSocketPtr pData = MakeDataSocket(true);
    if (nResult == ERR_OK)
        nResult = pData->create();
    if (nResult == ERR_OK)
    {
        nResult = AcceptDataConnection(static_cast<CBufferSocket*>(pListen.get()),
                                       static_cast<CBufferSocket*>(pData.get()));
        if (nResult != ERR_OK)
            LogRetry("The data connection from the server failed or was refused.", nResult);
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

ErrorID CFTPSession::AcceptDataConnection(CBufferSocket* pListen, CBufferSocket* pData)
{
    ErrorID nResult = pListen->accept(pData, AcceptSeconds);
    if (nResult != ERR_OK)
        return nResult;
    TuneDataSocket(pData);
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
                                    ISerialStream64In* pStreamOut, IProgressHandler* pHandler)
{
    ErrorID nResult = ERR_OK;
    if (pStreamIn)
        nResult = ProcessTransfer(pHandler, pData, pStreamIn);
    else if (pStreamOut)
        nResult = ProcessTransfer(pHandler, pData, pStreamOut);
    pData->close();
    if (nResult != ERR_OK)
        return nResult;
    CFTPResponse final;
    m_bReplyPending = false;
    nResult = GetResponse(final);
    if (nResult != ERR_OK)
        return nResult;
    return final.GetErrorCode(CFTPRequest::REQ_RETR);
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
    // The file goes up under a name of its own beside the target and replaces it only when
    // complete: a failed or cut upload must never destroy the previous good copy.
    const std::string strTarget = szFileName;
    const std::string strPartial = PartialUploadName(strTarget);
    CFTPRequest request;
    nResult = request.Create(CFTPRequest::REQ_STOR, strPartial.c_str());
    if (nResult != ERR_OK)
        return nResult;
    nResult = ProcessTransferRequest(pHandler, request, nullptr, pStream);
    if (nResult == ERR_OK)
        nResult = RenameOver(strPartial, strTarget);
    if (nResult != ERR_OK && nResult != ERR_CANCELLED && IsConnected())
    {
        CFTPResponse response;
        SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_DELE, strPartial.c_str()), response);
    }
    return nResult;
}

std::string CFTPSession::PartialUploadName(const std::string& strTarget)
{
    return strTarget + ".vkpart";
}

ErrorID CFTPSession::Rename(const std::string& strFrom, const std::string& strTo)
{
    CFTPResponse response;
    ErrorID nResult = SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_RNFR, strFrom.c_str()), response);
    if (nResult == ERR_OK)
        nResult = SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_RNTO, strTo.c_str()), response);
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
    if (nResult != ERR_OK)
        return nResult;
    return ProcessTransferRequest(pHandler, request, pStream, nullptr);
}

ErrorID CFTPSession::GetList(LPCTSTR szFolder, ISerialStream64Out* pStream)
{
    TRACED_OPERATION("ErrorID CFTPSession::GetList(LPCTSTR szFolder, ISerialStream64Out* pStream)");
    // Some servers split LIST's argument at blanks and answer with an empty listing, so such a
    // folder is entered and listed without an argument. A path that cannot be entered (a file)
    // is listed as it is.
    LPCTSTR szArgument = szFolder;
    if (szFolder && strpbrk(szFolder, " \t") && ChangeDirectory(szFolder) == ERR_OK)
        szArgument = nullptr;
    CFTPRequest request;
    ErrorID nResult = request.Create(CFTPRequest::REQ_LIST, szArgument);
    if (nResult != ERR_OK)
        return nResult;
    return ProcessTransferRequest(nullptr, request, pStream, nullptr);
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
    // Many uploads go to one folder: when it is the current one already, no round trip.
    if (szFolder && szFolder[0] == '/' && AppendPathSeparator(szFolder, '/') == m_strCurrentFolder && IsConnected())
        return ERR_OK;
    if (ChangeDirectory(szFolder) == ERR_OK)
        return ERR_OK;
    std::string strPath = AppendPathSeparator(szFolder ? szFolder : "", '/');
    size_t nStart = 0;
    for (size_t i = 0; i < strPath.size(); ++i)
    {
        if (strPath[i] != '/')
            continue;
        std::string strComponent = i == 0 ? std::string("/") : strPath.substr(nStart, i - nStart);
        nStart = i + 1;
        if (ChangeDirectory(strComponent.c_str()) == ERR_OK)
            continue;
        ErrorID nResult = CreateDirectory(strComponent.c_str());
        if (nResult == ERR_OK)
            nResult = ChangeDirectory(strComponent.c_str());
        if (nResult != ERR_OK)
            return nResult;
    }
    return ERR_OK;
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
    return GetSize(szRemoteFile.c_str(), info.nSize);
}
