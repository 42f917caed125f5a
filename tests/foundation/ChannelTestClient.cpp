// The client side of the channel tests, run as a process of its own against a server in the
// test program.
//   ChannelTestClient <name prefix> rounds   echo requests of sizes around the inline limit and
//                                            a large one, check each reply, then close
//   ChannelTestClient <name prefix> held     one exchange of a request the server holds until
//                                            the test's "go" (the test ends this client meanwhile)
// Exits with 0 when every reply was right.

#include "ChannelTestPeer.h"

using namespace ChannelTest;

int main(int argc, char** argv)
{
    if (argc != 3 || (std::string(argv[2]) != "rounds" && std::string(argv[2]) != "held"))
        return EXIT_USAGE;

    CSharedMemChannel channel;
    channel.SetObjectNamePrefix(argv[1]);
    if (channel.Open(true) != 0)
        return EXIT_OPEN_FAILED;
    if (std::string(argv[2]) == "held")
    {
        CBufferStream request;
        Fill(request, Request(CMD_HELD_ECHO, 0, Pattern(40, 7)));
        CBufferStream reply;
        return channel.Exchange(request, reply) == 0 ? EXIT_PEER_CLOSED : EXIT_RECEIVE_FAILED;
    }

    // Request sizes are these plus the 8 bytes of the request head: 8, 108, 65532, 65533, 3 MB.
    const uint32_t extraSizes[] = {0, 100, 65524, 65525, 3u << 20};
    uint32_t nSeed = 0;
    for (uint32_t nExtra : extraSizes)
    {
        Bytes request = Request(CMD_ECHO, (int32_t)nExtra, Pattern(nExtra, ++nSeed));
        if (SendBytes(channel, request) != 0)
            return EXIT_SEND_FAILED;
        CBufferStream reply;
        if (channel.Receive(reply) != 0)
            return EXIT_RECEIVE_FAILED;
        if (Contents(reply) != request)
            return EXIT_WRONG_REPLY;
    }
    channel.Close();
    return EXIT_PEER_CLOSED;
}
