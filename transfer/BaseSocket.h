#pragma once
// The socket family: CBaseSocket is the interface of every socket operation. Its own
// implementation forwards each call to a handler socket, which lets CBufferSocket sit on a
// plain or a TLS socket alike. Every operation blocks the calling thread.

#include "transfer/RefCounted.h"

#include <winsock2.h>
#include <windows.h>

class CBaseSocket;

// Counted pointer; objects start with count 0 and live while a CBaseSocketPtr holds them.
class CBaseSocketPtr
{
public:
    CBaseSocketPtr() : m_p(nullptr) {}
    CBaseSocketPtr(CBaseSocket* p);
    CBaseSocketPtr(const CBaseSocketPtr& other);
    ~CBaseSocketPtr();
    // Takes the new reference before dropping the old, so self-assignment is safe.
    CBaseSocketPtr& operator=(const CBaseSocketPtr& other);
    CBaseSocketPtr& operator=(CBaseSocket* p);

    CBaseSocket* get() const { return m_p; }
    CBaseSocket* operator->() const { return m_p; }
    CBaseSocket& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    CBaseSocket* m_p;
};

class CBaseSocket : public CRefCounted
{
public:
    CBaseSocket() {}

    // How long a connection waits for its peer unless told otherwise.
    static const int DefaultTimeoutSeconds = 300;

    // Each forwards to the handler; without a handler they throw ErrorIDException(0x80040007).
    virtual ErrorID create();
    virtual ErrorID close();
    virtual ErrorID connect(const sockaddr_in* addr);
    virtual ErrorID listen(DWORD dwIP, UINT nPort);
    // Waits until readable; 0 with data, 0x80070027 readable without data, 0x8007274C time-out.
    virtual ErrorID wait(int nSeconds, unsigned* pAvailable);
    virtual ErrorID accept(CBaseSocket* pSocket);
    // Bytes sent, or -1 on a Winsock failure.
    virtual int send(const char* pData, int nLength);
    // Bytes received, 0 when the peer closed, -1 on a Winsock failure, -2 when a TLS socket
    // has nothing to give yet.
    virtual int recv(char* pBuffer, int nSize);
    virtual void attach(SOCKET s, const sockaddr_in* pPeer);
    virtual bool is_valid();
    virtual const sockaddr_in* get_peer_addr();
    // Network byte order.
    virtual DWORD get_peer_ip();
    virtual ErrorID get_local_addr(SOCKADDR* lpSockAddr, int* lpSockAddrLen);
    virtual ErrorID get_available(unsigned* pCount);
    virtual ErrorID StartSSL();
    // Whether a receive that got less than it asked for took everything that was waiting (a
    // plain socket; a TLS layer gives a record at a time).
    virtual bool ReceiveTakesAllWaiting();
    // The longest any single send or receive of the connection may wait for its peer.
    virtual void SetTimeout(int nSeconds);
    // Ends the connection at once, from any thread and without a farewell to the peer: the
    // call that waits on it in another thread fails within one wait slice, and a peer that
    // stopped reading cannot hold the caller.
    virtual ErrorID Abort();

    // Returns the previous handler.
    CBaseSocketPtr SetHandler(const CBaseSocketPtr& pHandler);
    const CBaseSocketPtr& GetHandler() const { return m_pHandler; }

    ErrorID connect(DWORD dwIP, UINT nPort);
    ErrorID connect(LPCSTR szHost, UINT nPort);

    // A dotted address is converted directly, anything else is resolved; network byte order.
    static ErrorID GetAddress(LPCTSTR szAddr, DWORD& dwAddr);
    static ErrorID CreateAddress(DWORD dwIP, UINT nPort, sockaddr_in& addr);
    // Winsock 2.2 exactly; once per program at start-up.
    static ErrorID WSAStartup();

protected:
    CBaseSocket* Handler() const;

private:
    CBaseSocketPtr m_pHandler;
};

inline CBaseSocketPtr::CBaseSocketPtr(CBaseSocket* p) : m_p(p)
{
    if (m_p != nullptr)
        m_p->AddRef();
}

inline CBaseSocketPtr::CBaseSocketPtr(const CBaseSocketPtr& other) : CBaseSocketPtr(other.m_p) {}

inline CBaseSocketPtr::~CBaseSocketPtr()
{
    if (m_p != nullptr)
        m_p->Release();
}

inline CBaseSocketPtr& CBaseSocketPtr::operator=(CBaseSocket* p)
{
    if (p != nullptr)
        p->AddRef();
    CBaseSocket* pOld = m_p;
    m_p = p;
    if (pOld != nullptr)
        pOld->Release();
    return *this;
}

inline CBaseSocketPtr& CBaseSocketPtr::operator=(const CBaseSocketPtr& other)
{
    return *this = other.m_p;
}
