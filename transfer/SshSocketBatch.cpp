#include "transfer/SshSocketBatch.h"

#include "transfer/SendQueue.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace
{
// Large enough that a stream of 32 KB packets costs one call per several packets.
const size_t BATCH_SIZE = 256 * 1024;
// The send buffer that a measure of the queue leaves behind (the system's own growing of the
// buffer ends with the first measure): room for several upload blocks in flight.
const int MEASURED_SEND_BUFFER = 4 * 1024 * 1024;

ssize_t SocketFailure()
{
    const int nError = WSAGetLastError();
    if (nError == WSAEWOULDBLOCK || nError == WSAEINTR)
        return -EAGAIN;
    return nError == WSAENOTSOCK ? -EBADF : -EIO;
}
}

CSshSocketBatch::CSshSocketBatch(unsigned nTimeoutMs) : m_nTimeoutMs(nTimeoutMs), m_in(BATCH_SIZE)
{
    m_out.reserve(BATCH_SIZE);
}

void CSshSocketBatch::Reset()
{
    m_nInStart = m_nInEnd = 0;
    m_out.clear();
    m_bFailed = false;
    m_bAborted = false;
    m_nSendFailure = READY;
    m_nLastQueued = INT_MAX;
    NoteMoved();
}

CSshSocketBatch::WaitResult CSshSocketBatch::Wait(SOCKET s, bool bWritable)
{
    for (;;)
    {
        if (m_bAborted)
            return ABORTED;
        const DWORD dwSilent = GetTickCount() - m_dwLastMoved;
        if (dwSilent >= m_nTimeoutMs)
            return TIMED_OUT;
        // The socket alone in one set: each slice costs one call and nothing else.
        const DWORD dwSlice = std::min<DWORD>(m_nTimeoutMs - dwSilent, WaitSliceMs);
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(s, &ready);
        timeval wait = {(long)(dwSlice / 1000), (long)(dwSlice % 1000) * 1000};
        const int nReady =
            bWritable ? ::select(0, nullptr, &ready, nullptr, &wait) : ::select(0, &ready, nullptr, nullptr, &wait);
        if (nReady == SOCKET_ERROR)
            return BROKEN;
        if (nReady > 0)
            return m_bAborted ? ABORTED : READY;
        NoteQueueShrinking(s);
        // The system reports room to send only once a third of its buffer is free, while a
        // send takes bytes as soon as the peer took any: after each slice the sender tries
        // again, so a slow peer that keeps taking data renews the time-out.
        if (bWritable)
            return m_bAborted ? ABORTED : READY;
    }
}

void CSshSocketBatch::NoteQueueShrinking(SOCKET s)
{
    // An upload's requests are acknowledged only once the server has them whole, and the system
    // took them long before: while it still sends them, the server is not silent.
    const int nQueued = SendQueue::Measure(s, MEASURED_SEND_BUFFER);
    if (nQueued < m_nLastQueued)
        NoteMoved();
    m_nLastQueued = nQueued;
}

bool CSshSocketBatch::Flush(SOCKET s)
{
    size_t nSent = 0;
    while (!m_bFailed && nSent < m_out.size())
    {
        int n = ::send(s, m_out.data() + nSent, (int)(m_out.size() - nSent), 0);
        if (n > 0)
        {
            nSent += (size_t)n;
            NoteMoved();
            m_nLastQueued = INT_MAX;
            continue;
        }
        m_nSendFailure = BROKEN;
        if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
        {
            m_nSendFailure = Wait(s, true);
            if (m_nSendFailure == READY)
                continue;
        }
        m_bFailed = true;
    }
    m_out.clear();
    return !m_bFailed;
}

ssize_t CSshSocketBatch::Send(SOCKET s, const void* pData, size_t nLength)
{
    if (m_bFailed)
        return -EIO;
    const char* p = static_cast<const char*>(pData);
    m_out.insert(m_out.end(), p, p + nLength);
    if (m_out.size() >= BATCH_SIZE && !Flush(s))
        return -EIO;
    return (ssize_t)nLength;
}

ssize_t CSshSocketBatch::Receive(SOCKET s, void* pBuffer, size_t nLength)
{
    // The library reads when it waits for the peer: everything it said must be out by then.
    if (!m_out.empty() && !Flush(s))
        return -EIO;
    if (m_nInStart == m_nInEnd)
    {
        int n = ::recv(s, m_in.data(), (int)m_in.size(), 0);
        if (n == 0)
            return 0;
        if (n < 0)
            return SocketFailure();
        NoteMoved();
        m_nInStart = 0;
        m_nInEnd = (size_t)n;
    }
    const size_t nTaken = nLength < m_nInEnd - m_nInStart ? nLength : m_nInEnd - m_nInStart;
    memcpy(pBuffer, m_in.data() + m_nInStart, nTaken);
    m_nInStart += nTaken;
    return (ssize_t)nTaken;
}
