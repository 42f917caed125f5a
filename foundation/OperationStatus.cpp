/*
 * Names, compares and serialises the status of an operation. The writer and the reader handle the
 * same fields in the same order, with nothing in the stream to mark them, so a change to one needs
 * the same change in the other. Both sides must also be given the same version.
 */
#include "foundation/OperationStatus.h"

#include <cstring>

std::string GetOperationName(int nState)
{
    // The position in the table is the state's value, so the order must follow OperationState.
    static const char* const s_names[] = {"Ready", "Backup", "Restore", "Refresh", "Verify", "Cleanup", "Finished", "Error"};
    if (nState < 0 || nState >= (int)(sizeof(s_names) / sizeof(s_names[0])))
        return std::string();
    return s_names[nState];
}

COperationStatus::COperationStatus()
    : nState(OPERATION_READY), nRemainingSeconds(0), nElapsedSeconds(0), dProgress(0), dItemProgress(0), dIdenticalRatio(0)
{
    // Zeroed times make two new objects compare equal, since operator== looks at their bytes.
    std::memset(&stStart, 0, sizeof(stStart));
    std::memset(&stFinish, 0, sizeof(stFinish));
}

bool COperationStatus::operator==(const COperationStatus& other) const
{
    // SYSTEMTIME is eight 16-bit words without padding, so comparing bytes compares the fields.
    // The doubles are compared exactly, so the smallest progress counts as a change.
    return nState == other.nState && std::memcmp(&stStart, &other.stStart, sizeof(stStart)) == 0 &&
           std::memcmp(&stFinish, &other.stFinish, sizeof(stFinish)) == 0 &&
           nRemainingSeconds == other.nRemainingSeconds && nElapsedSeconds == other.nElapsedSeconds &&
           dProgress == other.dProgress && strStatus == other.strStatus && dItemProgress == other.dItemProgress &&
           dIdenticalRatio == other.dIdenticalRatio;
}

ErrorID WriteOperationStatus(ISerialStream64Out* pOut, int nVersion, const COperationStatus& status)
{
    // Version 0 or below writes nothing and still succeeds.
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = WriteInt(pOut, status.nState);
    if (nResult == ERR_OK)
        nResult = WriteSystemTime(pOut, status.stStart);
    if (nResult == ERR_OK)
        nResult = WriteSystemTime(pOut, status.stFinish);
    if (nResult == ERR_OK)
        nResult = WriteInt(pOut, status.nRemainingSeconds);
    if (nResult == ERR_OK)
        nResult = WriteInt(pOut, status.nElapsedSeconds);
    if (nResult == ERR_OK)
        nResult = WriteDouble(pOut, status.dProgress);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, status.strStatus);
    if (nResult == ERR_OK)
        nResult = WriteDouble(pOut, status.dItemProgress);
    // Version 1 ends with dItemProgress; version 2 adds this field at the end.
    if (nResult == ERR_OK && nVersion >= 2)
        nResult = WriteDouble(pOut, status.dIdenticalRatio);
    return nResult;
}

ErrorID ReadOperationStatus(ISerialStream64In* pIn, int nVersion, COperationStatus& status)
{
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = ReadInt(pIn, status.nState);
    // After the first error the remaining reads are skipped; the fields read before it keep their
    // new values.
    if (nResult == ERR_OK)
        nResult = ReadSystemTime(pIn, status.stStart);
    if (nResult == ERR_OK)
        nResult = ReadSystemTime(pIn, status.stFinish);
    if (nResult == ERR_OK)
        nResult = ReadInt(pIn, status.nRemainingSeconds);
    if (nResult == ERR_OK)
        nResult = ReadInt(pIn, status.nElapsedSeconds);
    if (nResult == ERR_OK)
        nResult = ReadDouble(pIn, status.dProgress);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, status.strStatus);
    if (nResult == ERR_OK)
        nResult = ReadDouble(pIn, status.dItemProgress);
    // For version 1 the ratio keeps the value the caller's object had.
    if (nResult == ERR_OK && nVersion >= 2)
        nResult = ReadDouble(pIn, status.dIdenticalRatio);
    return nResult;
}
