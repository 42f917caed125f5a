// The request thread of the kernel: one exchange at a time over the channel, and the table of
// the numbered requests with their argument and reply records.
//
// Every argument comes from another process and is read as outside input: the reader sees only
// the bytes of the message, every count and length is checked against what is left of it, and a
// record that ends early is refused with ERR_SHORT_TRANSFER. A refused request is answered with
// the channel's control block and the next request is served as usual.

#include "engine/BackupKernel.h"

#include "engine/KernelCommand.h"
#include "engine/KernelRequestStream.h"
#include "foundation/BufferStream.h"
#include "foundation/FileInfo.h"
#include "foundation/OperationStatus.h"
#include "foundation/Serialization.h"
#include "foundation/Tracer.h"
#include "model/BackupSourceRecord.h"

namespace
{
// A record that ended at a field boundary reads as complete for stored files; a request must
// carry its whole argument.
ErrorID RequireWholeRecord(ErrorID nResult)
{
    return nResult == ERR_END_OF_DATA ? ERR_SHORT_TRANSFER : nResult;
}

ErrorID ReadArgument(ISerialStream64In& in, bool& bValue)
{
    return RequireWholeRecord(ReadBool(&in, bValue));
}

ErrorID ReadArgument(ISerialStream64In& in, std::string& strValue)
{
    return RequireWholeRecord(ReadString(&in, strValue));
}

ErrorID ReadArgument(ISerialStream64In& in, CStaticProperties& props)
{
    return RequireWholeRecord(ReadStaticProperties(&in, SERIAL_VERSION, props));
}

ErrorID ReadArgument(ISerialStream64In& in, CBackupFilter& filter)
{
    return RequireWholeRecord(ReadBackupFilter(&in, SERIAL_VERSION, filter));
}

ErrorID ReadArgument(ISerialStream64In& in, SourceList& lstSources)
{
    return RequireWholeRecord(ReadSourceList(&in, SERIAL_VERSION, lstSources));
}

ErrorID ReadArgument(ISerialStream64In& in, CRestoreTarget& target)
{
    return RequireWholeRecord(ReadRestoreTarget(&in, SERIAL_VERSION, target));
}

ErrorID ReadArgument(ISerialStream64In& in, HostInfo& host)
{
    return RequireWholeRecord(ReadHostInfo(&in, SERIAL_VERSION, host));
}

ErrorID ReadArgument(ISerialStream64In& in, FileInfoList& lstItems)
{
    return RequireWholeRecord(ReadFileInfoList(&in, SERIAL_VERSION, lstItems));
}

ErrorID WriteReply(ISerialStream64Out& out, bool bValue)
{
    return WriteBool(&out, bValue);
}

ErrorID WriteReply(ISerialStream64Out& out, const CStaticProperties& props)
{
    return WriteStaticProperties(&out, SERIAL_VERSION, props);
}

ErrorID WriteReply(ISerialStream64Out& out, const COperationStatus& status)
{
    return WriteOperationStatus(&out, SERIAL_VERSION, status);
}

ErrorID WriteReply(ISerialStream64Out& out, const std::vector<CFileInfo>& items)
{
    return WriteFileInfoVector(&out, SERIAL_VERSION, items);
}

// Reads the argument, calls the serving operation and writes its reply; nothing is written when
// the argument or the operation failed.
template <typename TArgument, typename TReply>
ErrorID Serve(CBackupKernel& kernel, ErrorID (CBackupKernel::*pServe)(const TArgument&, TReply&),
              ISerialStream64In& request, ISerialStream64Out& reply)
{
    TArgument argument{};
    ErrorID nResult = ReadArgument(request, argument);
    if (nResult != ERR_OK)
        return nResult;
    TReply result{};
    nResult = (kernel.*pServe)(argument, result);
    if (nResult != ERR_OK)
        return nResult;
    return WriteReply(reply, result);
}
} // namespace

unsigned CBackupKernel::ProcessMessages()
{
    TRACED_OPERATION("unsigned CBackupKernel::ProcessMessages()");
    while (ProcessMessage(m_channel) == ERR_OK)
    {
    }
    return 0;
}

ErrorID CBackupKernel::ProcessMessage(CSharedMemChannel& channel)
{
    CKernelRequestStream request;
    CBufferStream reply;
    ErrorID nResult = channel.Receive(request);
    // The channel's own blocks begin with -1 or -2 where a request has its number, so a request
    // numbered -1 or -2 reaches us as a block the channel refuses. The channel stays usable: the
    // request is answered as any unknown number is, and the next one is served.
    if (nResult == ERR_INVALID_DATA)
        return channel.SendControl(ERR_INVALID_ARG);
    if (nResult != ERR_OK)
        return nResult;
    // A client that closed leaves an empty request. Nobody waits for its answer, and a client that
    // connected meanwhile would read that answer as the reply to its own first request.
    if (request.GetLength() == 0)
        return ERR_OK;
    nResult = DispatchCommand(request, reply);
    if (nResult != ERR_OK)
        return channel.SendControl(nResult);
    return channel.Send(reply);
}

ErrorID CBackupKernel::DispatchCommand(ISerialStream64In& request, ISerialStream64Out& reply)
{
    int32_t nCommand = 0;
    ErrorID nResult = RequireWholeRecord(ReadInt(&request, nCommand));
    if (nResult != ERR_OK)
        return nResult;
    try
    {
        switch (nCommand)
        {
        case KernelCommand::SetProperties: return Serve(*this, &CBackupKernel::SetProperties, request, reply);
        case KernelCommand::SetPropertiesNoCleanup:
            return Serve(*this, &CBackupKernel::SetPropertiesNoCleanup, request, reply);
        case KernelCommand::GetProperties: return Serve(*this, &CBackupKernel::GetProperties, request, reply);
        case KernelCommand::StartBackup: return Serve(*this, &CBackupKernel::StartBackup, request, reply);
        case KernelCommand::StopBackup: return Serve(*this, &CBackupKernel::StopBackup, request, reply);
        case KernelCommand::GetStatus: return Serve(*this, &CBackupKernel::GetStatus, request, reply);
        case KernelCommand::Refresh: return Serve(*this, &CBackupKernel::Refresh, request, reply);
        case KernelCommand::GetFolderList: return Serve(*this, &CBackupKernel::GetFolderList, request, reply);
        case KernelCommand::GetFileInfo: return Serve(*this, &CBackupKernel::GetFileInfo, request, reply);
        case KernelCommand::Restore: return Serve(*this, &CBackupKernel::Restore, request, reply);
        case KernelCommand::GetRemoteConfig: return Serve(*this, &CBackupKernel::GetRemoteConfig, request, reply);
        case KernelCommand::GetRemoteConfigRoots:
            return Serve(*this, &CBackupKernel::GetRemoteConfigRoots, request, reply);
        case KernelCommand::RestoreRemote: return Serve(*this, &CBackupKernel::RestoreRemote, request, reply);
        case KernelCommand::GetRemoteProperties:
            return Serve(*this, &CBackupKernel::GetRemoteProperties, request, reply);
        case KernelCommand::SetRemoteProperties:
            return Serve(*this, &CBackupKernel::SetRemoteProperties, request, reply);
        case KernelCommand::RemoveFromBackupSet:
            return Serve(*this, &CBackupKernel::RemoveFromBackupSet, request, reply);
        case KernelCommand::Export: return Serve(*this, &CBackupKernel::Export, request, reply);
        case KernelCommand::Import: return Serve(*this, &CBackupKernel::Import, request, reply);
        case KernelCommand::HoldsCopies: return Serve(*this, &CBackupKernel::HoldsCopies, request, reply);
        default: return ERR_INVALID_ARG;
        }
    }
    catch (const std::bad_alloc&)
    {
        // A request that asks for more than the engine can hold fails alone; the engine goes on.
        return ErrorFromWin32(ERROR_OUTOFMEMORY);
    }
}
