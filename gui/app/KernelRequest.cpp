/*
 * Converts between typed objects and the byte streams of a request and its reply. The static type
 * of the argument or reply picks the overload, which is how the templates BuildKernelRequest and
 * SendKernelRequest reach the right form. Records go through at SERIAL_VERSION, while a bool or a
 * string is passed no version. Errors of the stream functions come back unchanged, except for the
 * end of data in a bool reply.
 */
#include "gui/app/KernelRequest.h"

#include "foundation/Tracer.h"
#include "model/BackupSourceRecord.h"

// Called directly with a text literal, overload resolution picks this form and not the string one,
// because pointer to bool is a standard conversion.
ErrorID WriteRequestArgument(CBufferStream& request, bool bArgument)
{
    return WriteBool(&request, bArgument);
}

ErrorID WriteRequestArgument(CBufferStream& request, const std::string& strArgument)
{
    return WriteString(&request, strArgument);
}

ErrorID WriteRequestArgument(CBufferStream& request, const CStaticProperties& props)
{
    return WriteStaticProperties(&request, SERIAL_VERSION, props);
}

ErrorID WriteRequestArgument(CBufferStream& request, const CBackupFilter& filter)
{
    return WriteBackupSource(&request, SERIAL_VERSION, filter);
}

ErrorID WriteRequestArgument(CBufferStream& request, const CRestoreTarget& target)
{
    return WriteRestoreTarget(&request, SERIAL_VERSION, target);
}

ErrorID WriteRequestArgument(CBufferStream& request, const HostInfo& host)
{
    return WriteHostInfo(&request, SERIAL_VERSION, host);
}

ErrorID WriteRequestArgument(CBufferStream& request, const FileInfoList& items)
{
    return WriteFileInfoList(&request, SERIAL_VERSION, items);
}

ErrorID ReadRequestReply(CBufferStream& reply, bool& bReply)
{
    const ErrorID nResult = ReadBool(&reply, bReply);
    return nResult == ERR_END_OF_DATA ? ERR_SHORT_TRANSFER : nResult;
}

ErrorID ReadRequestReply(CBufferStream& reply, CStaticProperties& props)
{
    return ReadStaticProperties(&reply, SERIAL_VERSION, props);
}

ErrorID ReadRequestReply(CBufferStream& reply, COperationStatus& status)
{
    return ReadOperationStatus(&reply, SERIAL_VERSION, status);
}

ErrorID ReadRequestReply(CBufferStream& reply, FileInfoReply& items)
{
    items.clear();
    int32_t nCount = 0;
    ErrorID nResult = ReadInt(&reply, nCount);
    // The count is not trusted for a reservation: records are appended as they arrive, and a
    // count beyond the reply ends at the first short record.
    for (int32_t i = 0; nResult == ERR_OK && i < nCount; ++i)
    {
        CFileInfo info;
        nResult = ReadFileInfo(&reply, SERIAL_VERSION, info);
        // Records read before a failure stay in the list: with a count of 3 and a second record
        // cut short, the caller gets one item together with the reader's error.
        if (nResult == ERR_OK)
            items.push_back(info);
    }
    return nResult;
}

ErrorID ExchangeKernelRequest(CSharedMemChannel& channel, CBufferStream& request, CBufferStream& reply)
{
    TRACED_OPERATION("ErrorID ExchangeKernelRequest(CSharedMemChannel& channel, CBufferStream& request, CBufferStream& reply)");
    return channel.Exchange(request, reply);
}
