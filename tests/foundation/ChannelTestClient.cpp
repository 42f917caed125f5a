// The client side of the channel tests, run as a process of its own against a server in the
// test program.
//   ChannelTestClient <name prefix> rounds       echo requests of sizes around the inline limit and
//                                                a large one, check each reply, then close
//   ChannelTestClient <name prefix> held         one exchange of a request the server holds until
//                                                the test's "go"
//   ChannelTestClient <name prefix> echo <ms>    one exchange of an echo, waiting that long for the
//                                                clients' lock
// Exits with 0 when every reply was right, EXIT_TIMED_OUT when the exchange ran out of time.

#include "ChannelTestPeer.h"

#include <cstdlib>

using namespace ChannelTest;

namespace
{

int ExchangeOnce(CSharedMemChannel& channel, const Bytes& request)
{
    CBufferStream requestStream;
    Fill(requestStream, request);
    CBufferStream reply;
    const ErrorID nResult = channel.Exchange(requestStream, reply);
    if (nResult == ErrorFromWin32(ERROR_TIMEOUT))
        return EXIT_TIMED_OUT;
    if (nResult != 0)
        return EXIT_RECEIVE_FAILED;
    return Contents(reply) == request ? EXIT_PEER_CLOSED : EXIT_WRONG_REPLY;
}

}   // namespace

int main(int argc, char** argv)
{
    const std::string strMode = argc >= 3 ? argv[2] : "";
    if (!(argc == 3 && (strMode == "rounds" || strMode == "held")) && !(argc == 4 && strMode == "echo"))
        return EXIT_USAGE;

    CSharedMemChannel channel;
    channel.SetObjectNamePrefix(argv[1]);
    if (strMode == "echo")
        channel.SetClientLockTimeout((DWORD)std::strtoul(argv[3], nullptr, 10));
    // The held request is answered once the test says "go", which may take long on a busy machine.
    if (strMode == "held")
        channel.SetReplyLimit(120000);
    if (channel.Open(true) != 0)
        return EXIT_OPEN_FAILED;
    if (strMode == "held")
        return ExchangeOnce(channel, Request(CMD_HELD_ECHO, 0, Pattern(40, 7)));
    if (strMode == "echo")
        return ExchangeOnce(channel, Request(CMD_ECHO, 0, Pattern(50, 8)));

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
