#pragma once
// What a connected socket still holds to send. Winsock has no call for it (nor has wine), but a
// socket whose send buffer is set below what it holds reports room to send only once the queue
// has shrunk to about two thirds of that buffer (the system counts its own overhead in): the
// smallest buffer under which the socket is writable at once measures the queue. A queue that
// shrinks tells that the peer took data, which a sender that handed the system a whole block at
// once cannot see otherwise.

#include <winsock2.h>

namespace SendQueue
{
// The precision of a measure, in buffer bytes.
const int Step = 2048;
// Measures up to here; a larger queue is reported as this.
const int Ceiling = 0x1000000;

// Sets the socket's send buffer; false when the system refused.
bool SetBuffer(SOCKET s, int nBytes);
// Whether the socket can take more to send now, without waiting.
bool IsWritableNow(SOCKET s);
// The queue's measure (see above), a buffer size; the socket's send buffer is then set to
// nBufferAfter. A measure costs a few system calls per halving of the range: for waits that
// have already lasted, not for every send.
int Measure(SOCKET s, int nBufferAfter);
}   // namespace SendQueue
