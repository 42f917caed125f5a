#pragma once
// The SSH library's socket calls, batched: every Winsock call costs a round trip to the wine
// server, while the library reads at most one packet's worth and sends each packet on its own.
// Receives take all the socket holds (up to a large block) and hand it out from memory; sends are
// gathered and go out together when the block is full or before the library waits for an answer.
// Results follow the library's convention: a byte count, or a negative errno value (-EAGAIN when
// nothing can move yet).

#include <winsock2.h>

#include <windows.h>

#include <atomic>
#include <climits>
#include <cstddef>
#include <vector>

#include <sys/types.h>

class CSshSocketBatch
{
public:
    explicit CSshSocketBatch(unsigned nTimeoutMs);

    ssize_t Send(SOCKET s, const void* pData, size_t nLength);
    ssize_t Receive(SOCKET s, void* pBuffer, size_t nLength);
    // Sends what is gathered, waiting for the socket as long as the time-out allows.
    bool Flush(SOCKET s);
    // Forgets what a previous connection left.
    void Reset();
    unsigned GetTimeoutMs() const { return m_nTimeoutMs; }
    void SetTimeoutMs(unsigned nMs) { m_nTimeoutMs = nMs; }

    enum WaitResult
    {
        READY,
        TIMED_OUT,   // nothing moved either way for the whole time-out
        ABORTED,     // Abort was called
        BROKEN,      // the socket failed
    };
    // Waits until the socket can be read (or, with bWritable, written, or one slice passed: the
    // send is then tried again). The time-out counts from the last byte that moved in either
    // direction, so a slow link that keeps moving never fails for its slowness; the wait is
    // taken in slices, so that Abort ends it at once.
    WaitResult Wait(SOCKET s, bool bWritable);
    // From any thread: every wait ends now and every later one fails at once, until Reset.
    void Abort() { m_bAborted = true; }
    bool IsAborted() const { return m_bAborted; }
    // Why the last send failed.
    WaitResult GetSendFailure() const { return m_nSendFailure; }

    // The longest single system wait.
    static const unsigned WaitSliceMs = 1000;

private:
    void NoteMoved() { m_dwLastMoved = GetTickCount(); }
    // A slice of a wait ended with nothing to read or no room to send: the system may still be
    // sending what it took earlier, which the queue's measure tells (SendQueue.h).
    void NoteQueueShrinking(SOCKET s);

    unsigned m_nTimeoutMs;
    std::atomic<bool> m_bAborted{false};
    DWORD m_dwLastMoved = 0;
    // The last measure of what the system still held to send; above any measure after a send.
    int m_nLastQueued = INT_MAX;
    WaitResult m_nSendFailure = READY;
    std::vector<char> m_in;
    size_t m_nInStart = 0, m_nInEnd = 0;
    std::vector<char> m_out;
    bool m_bFailed = false;
};
