#pragma once
// The one way the user's program sends a numbered request to the engine and reads its reply.
//
// Each call writes the request number and the argument into a fresh message, sends it, waits for
// the reply and reads the reply record into the caller's object. The result is 0, the engine's
// own ErrorID for the request, a channel error (ERR_NOT_OPEN when the channel is closed or the
// engine announced its closing, the error of a failed reopening after a time-out), 1 when the
// engine had announced its closing before the request left, ERR_SHORT_TRANSFER for a short
// reply, or the error of a record reader. The reply object is written only as far as the reply
// was read, and not at all when the request failed before a reply came.
//
// Only the argument and reply pairings that the engine serves compile (see engine/KernelCommand.h).

#include "engine/KernelCommand.h"
#include "foundation/BufferStream.h"
#include "foundation/FileInfo.h"
#include "foundation/HostInfo.h"
#include "foundation/OperationStatus.h"
#include "foundation/RestoreTarget.h"
#include "foundation/SharedMemChannel.h"
#include "gui/app/HeldRequestExchange.h"
#include "model/BackupSource.h"
#include "model/StaticProperties.h"

#include <string>
#include <type_traits>
#include <vector>

typedef std::vector<CFileInfo> FileInfoReply;

// Argument forms. A bool is one byte, a string its 32-bit length and its bytes.
ErrorID WriteRequestArgument(CBufferStream& request, bool bArgument);
ErrorID WriteRequestArgument(CBufferStream& request, const std::string& strArgument);
ErrorID WriteRequestArgument(CBufferStream& request, const CStaticProperties& props);
ErrorID WriteRequestArgument(CBufferStream& request, const CBackupFilter& filter);
ErrorID WriteRequestArgument(CBufferStream& request, const CRestoreTarget& target);
ErrorID WriteRequestArgument(CBufferStream& request, const HostInfo& host);
ErrorID WriteRequestArgument(CBufferStream& request, const FileInfoList& items);

// Reply forms. A missing bool byte is ERR_SHORT_TRANSFER. A list empties the caller's vector,
// then appends each record once it is read whole; a count of 0 or less gives an empty list.
ErrorID ReadRequestReply(CBufferStream& reply, bool& bReply);
ErrorID ReadRequestReply(CBufferStream& reply, CStaticProperties& props);
ErrorID ReadRequestReply(CBufferStream& reply, COperationStatus& status);
ErrorID ReadRequestReply(CBufferStream& reply, FileInfoReply& items);

// The request message of one request: the number, then the argument.
template <typename TArgument>
ErrorID BuildKernelRequest(CBufferStream& request, int nCommand, const TArgument& argument)
{
    const int32_t nNumber = nCommand;
    ErrorID nResult = WriteBytes(&request, &nNumber, sizeof(nNumber));
    if (nResult == ERR_OK)
        nResult = WriteRequestArgument(request, argument);
    return nResult;
}

// Sends the request and waits for its reply, both on the calling thread. SendKernelRequest sends
// the requests that need an idle engine through ExchangeHeldRequest instead.
ErrorID ExchangeKernelRequest(CSharedMemChannel& channel, CBufferStream& request, CBufferStream& reply);

template <typename TArgument, typename TReply>
struct IsKernelPairing : std::false_type
{
};
template <> struct IsKernelPairing<bool, CStaticProperties> : std::true_type {};           // 3, 14
template <> struct IsKernelPairing<bool, bool> : std::true_type {};                        // 5
template <> struct IsKernelPairing<bool, COperationStatus> : std::true_type {};            // 6
template <> struct IsKernelPairing<bool, FileInfoReply> : std::true_type {};               // 12
template <> struct IsKernelPairing<std::string, FileInfoReply> : std::true_type {};        // 8
template <> struct IsKernelPairing<std::string, bool> : std::true_type {};                 // 17, 18
template <> struct IsKernelPairing<CStaticProperties, bool> : std::true_type {};           // 1, 2
template <> struct IsKernelPairing<CBackupFilter, bool> : std::true_type {};               // 4, 7
template <> struct IsKernelPairing<CRestoreTarget, bool> : std::true_type {};              // 10, 13
template <> struct IsKernelPairing<HostInfo, bool> : std::true_type {};                    // 11
template <> struct IsKernelPairing<FileInfoList, bool> : std::true_type {};                // 16

template <typename TArgument, typename TReply>
ErrorID SendKernelRequest(CSharedMemChannel& channel, int nCommand, const TArgument& argument, TReply& reply)
{
    // A text literal would otherwise travel as a bool; name the argument's type instead.
    static_assert(IsKernelPairing<TArgument, TReply>::value, "the engine serves no request of this argument and reply");
    CBufferStream request;
    ErrorID nResult = BuildKernelRequest(request, nCommand, argument);
    if (nResult != ERR_OK)
        return nResult;
    CBufferStream replyStream;
    nResult = NeedsIdleEngine(nCommand) ? ExchangeHeldRequest(channel, request, replyStream)
                                        : ExchangeKernelRequest(channel, request, replyStream);
    if (nResult != ERR_OK)
        return nResult;
    return ReadRequestReply(replyStream, reply);
}
