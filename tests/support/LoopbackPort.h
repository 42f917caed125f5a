#pragma once
// A loopback port that nothing listens on: taken from the system, then let go.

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
