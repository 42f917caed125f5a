#pragma once
// Loopback peers for the socket tests: a listening socket on 127.0.0.1 with a port the
// system chooses, and a connected pair of sockets made through it.

#include "transfer/SyncSocket.h"

#include <gtest/gtest.h>

struct WinsockOnce : ::testing::Environment
{
    void SetUp() override { ASSERT_EQ(ERR_OK, CBaseSocket::WSAStartup()); }
};

inline DWORD Loopback() { return ::htonl(INADDR_LOOPBACK); }

// client: connected through our classes; server: the accepted raw socket, owned by the pair.
struct SocketPair
{
    CBaseSocketPtr pListener = new CSyncSocket;
    CBaseSocketPtr pClient = new CSyncSocket;
    CBaseSocketPtr pServer = new CSyncSocket;

    ErrorID Open()
    {
        ErrorID r = pListener->create();
        if (r == ERR_OK) r = pListener->listen(Loopback(), 0);
        if (r == ERR_OK) r = pClient->create();
        if (r == ERR_OK) r = pClient->connect(pListener->get_peer_addr());
        if (r == ERR_OK) r = pListener->accept(pServer.get());
        return r;
    }
    UINT Port() { return ::ntohs(pListener->get_peer_addr()->sin_port); }
    // Sends everything or fails the test.
    void ServerSend(const std::string& data)
    {
        size_t nSent = 0;
        while (nSent < data.size())
        {
            int n = pServer->send(data.data() + nSent, (int)(data.size() - nSent));
            ASSERT_GT(n, 0);
            nSent += (size_t)n;
        }
    }
};
