#pragma once
// A loopback port whose connects are never answered: a listener with the shortest queue,
// filled by one connection that nobody accepts. The system then drops every further SYN,
// so a connect to the port waits as long as the connecting side lets it.

#include <winsock2.h>
#include <windows.h>

class UnansweredPort
{
public:
    UnansweredPort()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, (sockaddr*)&addr, sizeof(addr));
        ::listen(m_listen, 0);
        int nLen = sizeof(addr);
        ::getsockname(m_listen, (sockaddr*)&addr, &nLen);
        port = ntohs(addr.sin_port);
        // The filler, not blocking; the queue is full once its connect is through.
        m_filler = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        u_long nOn = 1;
        ::ioctlsocket(m_filler, FIONBIO, &nOn);
        ::connect(m_filler, (sockaddr*)&addr, sizeof(addr));
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(m_filler, &writable);
        timeval limit = {20, 0};
        filled = ::select(0, nullptr, &writable, nullptr, &limit) == 1;
    }
    ~UnansweredPort()
    {
        ::closesocket(m_filler);
        ::closesocket(m_listen);
    }
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;

    unsigned port = 0;
    // Whether the filler got through, so that the port takes no further connection.
    bool filled = false;

private:
    SOCKET m_listen = INVALID_SOCKET;
    SOCKET m_filler = INVALID_SOCKET;
};
