#pragma once
// What the engine is doing, how far it got and how long it takes, as the GUI polls it.

#include "foundation/Serialization.h"

#include <string>

enum OperationState
{
    OPERATION_READY = 0,
    OPERATION_BACKUP = 1,
    OPERATION_RESTORE = 2,
    OPERATION_REFRESH = 3,
    OPERATION_VERIFY = 4,
    OPERATION_CLEANUP = 5,
    OPERATION_FINISHED = 6,
    OPERATION_ERROR = 7,
    OPERATION_CANCELED = 8,
};

// "Ready" ... "Error" for 0 to 7; empty for any other value, Canceled included.
std::string GetOperationName(int nState);

// The remaining time of an operation that has not done enough yet to estimate it.
const int32_t REMAINING_SECONDS_UNKNOWN = -1;

class COperationStatus
{
public:
    COperationStatus();

    bool operator==(const COperationStatus& other) const;
    bool operator!=(const COperationStatus& other) const { return !(*this == other); }

    int32_t nState;              // OperationState
    SYSTEMTIME stStart;          // start of the last backup, local time
    SYSTEMTIME stFinish;         // its end, local time
    int32_t nRemainingSeconds;   // REMAINING_SECONDS_UNKNOWN while no estimate means anything
    int32_t nElapsedSeconds;
    double dProgress;            // 0 to 1
    std::string strStatus;
    double dItemProgress;        // progress of the current item, 0 to 1
    double dIdenticalRatio;      // share of the set's records that are backed up, 0 to 1
};

ErrorID WriteOperationStatus(ISerialStream64Out* pOut, int nVersion, const COperationStatus& status);
ErrorID ReadOperationStatus(ISerialStream64In* pIn, int nVersion, COperationStatus& status);
