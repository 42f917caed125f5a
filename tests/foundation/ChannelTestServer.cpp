// The server side of the channel tests, run as a process of its own.
//   ChannelTestServer <name prefix> echo         serve requests until the client closes
//   ChannelTestServer <name prefix> stale        leave a reply signalled before the client comes;
//                                                on "go" send a fresh one, then serve
//   ChannelTestServer <name prefix> close-on-go  close the channel on "go"
//   ChannelTestServer <name prefix> serve-on-go  read the first request only on "go" (a server
//                                                busy with something else), then serve
//   ChannelTestServer <name prefix> many         serve one client after another, as the engine
//                                                does, until a request says CMD_CLOSE
// The test creates the manual-reset events "<prefix>ready" (set here once the channel is open)
// and "<prefix>go".

#include "ChannelTestPeer.h"

using namespace ChannelTest;

namespace
{

const uint32_t STALE_SEED = 1;
const uint32_t FRESH_SEED = 2;
const DWORD GO_TIMEOUT_MS = OPERATION_LIMIT_MS;

bool WaitForGo(const std::string& strPrefix)
{
    return WaitForNamedEvent(GoEventName(strPrefix), GO_TIMEOUT_MS);
}

void SignalReady(const std::string& strPrefix)
{
    SetNamedEvent(ReadyEventName(strPrefix));
}

// Serves one client until it closes, or with bManyClients one client after another until a request
// ends the server: then a closing block is an empty request that nobody waits for, and the next
// client's requests follow.
int ServeRequests(CSharedMemChannel& channel, bool bManyClients, const std::string& strPrefix)
{
    for (;;)
    {
        CBufferStream request;
        if (channel.Receive(request) != 0)
            return EXIT_RECEIVE_FAILED;
        if (request.GetLength() == 0)
        {
            if (bManyClients)
                continue;
            return EXIT_PEER_CLOSED;
        }
        bool bGoOn = true;
        if (Serve(channel, Contents(request), bGoOn, strPrefix) != 0)
            return EXIT_SEND_FAILED;
        if (!bGoOn)
            return EXIT_PEER_CLOSED;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return EXIT_USAGE;
    const std::string strPrefix = argv[1];
    const std::string strMode = argv[2];

    CSharedMemChannel channel;
    channel.SetObjectNamePrefix(strPrefix);
    if (channel.Open(false) != 0)
        return EXIT_OPEN_FAILED;

    if (strMode == "stale" && SendBytes(channel, Pattern(64, STALE_SEED)) != 0)
        return EXIT_SEND_FAILED;
    SignalReady(strPrefix);

    if (strMode == "close-on-go")
    {
        if (!WaitForGo(strPrefix))
            return EXIT_NO_GO;
        channel.Close();
        return EXIT_PEER_CLOSED;
    }
    if (strMode == "many")
        return ServeRequests(channel, true, strPrefix);
    if (strMode == "serve-on-go" && !WaitForGo(strPrefix))
        return EXIT_NO_GO;
    if (strMode == "stale")
    {
        if (!WaitForGo(strPrefix))
            return EXIT_NO_GO;
        // Give a client that wrongly kept the stale signal the time to read it.
        ::Sleep(200);
        if (SendBytes(channel, Pattern(64, FRESH_SEED)) != 0)
            return EXIT_SEND_FAILED;
    }
    return ServeRequests(channel, false, strPrefix);
}
