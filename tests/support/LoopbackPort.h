#pragma once
// Loopback ports of the tests' own peers, chosen by the system.

#include <winsock2.h>

inline int ClosedLoopbackPort()
{
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, (sockaddr*)&address, sizeof(address));
    int nLength = sizeof(address);
    ::getsockname(s, (sockaddr*)&address, &nLength);
    ::closesocket(s);
    ::WSACleanup();
    return ntohs(address.sin_port);
}

// A socket listening on a loopback port the system chose (nBacklog connections queued); its port
// goes to nPort. The caller has started Winsock and closes the socket.
inline SOCKET ListenOnLoopback(int nBacklog, int& nPort)
{
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, (sockaddr*)&address, sizeof(address));
    ::listen(s, nBacklog);
    int nLength = sizeof(address);
    ::getsockname(s, (sockaddr*)&address, &nLength);
    nPort = ntohs(address.sin_port);
    return s;
}
