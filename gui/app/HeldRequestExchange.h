#pragma once
// A request that needs an idle engine may be held there for seconds: one that arrives as an
// operation reports its end waits for the operation's worker to finish its last steps. Such a
// request is exchanged on a thread of its own, so that the window thread stays responsive
// meanwhile: it paints, answers the messages other threads and programs send to its windows and
// shows the wait cursor. Input, timers and posted messages wait in the queue until the reply has
// come, so that nothing else reaches the channel, which carries one request at a time.
//
// A channel that closes during the exchange is reported to its observer afterwards, on the
// window thread, as it would have been without the thread.

#include "foundation/BufferStream.h"
#include "foundation/SharedMemChannel.h"

// As ExchangeKernelRequest; on a thread without windows the exchange is made in place.
ErrorID ExchangeHeldRequest(CSharedMemChannel& channel, CBufferStream& request, CBufferStream& reply);
